// Enter and Return on a focused push button press it, as Space does. The windows have no default
// button, so without this Enter on a focused button would do nothing at all.
#pragma once

class QPushButton;

namespace zelmora {

// From now on, Enter or Return pressed while button has the keyboard focus clicks it, once per
// press: a key held down clicks it once, not once per repetition. Other keys reach the button
// as before.
void ActivateOnEnter(QPushButton& button);

}  // namespace zelmora

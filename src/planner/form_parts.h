// Small parts both tabs are built of.
#pragma once

class QLabel;
class QPushButton;
class QString;

namespace zelmora::planner {

// A push button that Enter or Return presses while it has the keyboard focus.
[[nodiscard]] QPushButton* EnterButton(const QString& text);

// Shows text in label; a problem in red, dark on a light window and light on a dark one, so
// that it stands out under either palette.
void ShowMessageIn(QLabel& label, const QString& text, bool problem);

}  // namespace zelmora::planner

// The windows' font as their layouts name it, and captions that fit the controls laid out for it.
#pragma once

class QAbstractButton;
class QWidget;

namespace zelmora {

// The layouts' face is not on every system. Where it is missing, a sans face of about its
// widths stands in, so that captions fit the controls laid out for it; failing those, the
// system's sans face. Controls that set only a size of their own follow.
void UseWindowFace(QWidget& window);

// The width in pixels that the style gives the caption of a check box, radio item or push
// button at the button's present size: its whole width less the indicator and the margins.
int CaptionRoom(const QAbstractButton& button);

// Where the face in use is wider than the one the layout was drawn for, widens button to the
// right until its caption fits its CaptionRoom with 3 pixels to spare, its right edge at most
// at right_limit (in its parent's coordinates); its place, height and face stay. Returns
// whether the caption fits.
bool WidenToCaption(QAbstractButton& button, int right_limit);

// Where the face in use is wider than the one the layout was drawn for, narrows the caption of
// button until it fits its CaptionRoom with 3 pixels to spare, so that it never touches a frame
// line beside the button: the button's own font is stretched narrower in steps of 5 %, down to
// 70 %, keeping its face and size. The button keeps its laid-out geometry; a
// caption that fits already is left as it is. Returns whether the caption fits.
bool FitCaption(QAbstractButton& button);

}  // namespace zelmora

// Where the program's windows stand on the screen. Each has a laid-out place and client size;
// at a scaling where the screen has no room for them, a window is moved and cut just enough for
// its outer frame to lie within the screen's available area, so that every control stays
// reachable (the settings window then scrolls).
#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>

class QWidget;

namespace zelmora {

// What the window manager's frame adds to window's size: the window's own frame once it has
// one. A window shown for the first time is framed only after it is placed, so until then the
// frame of another visible window of the program stands in, which the window manager frames
// alike; with none, nothing.
QSize FrameExtra(const QWidget& window);

// The outer frame laid out as frame, fitted into available: cut to the area's size where it is
// larger, and moved just far enough to lie within the area. A frame that lies within the area
// keeps its place.
QRect FrameWithin(QRect frame, const QRect& available);

// The available area (the screen without panels) of the screen at position, or of window's
// screen when no screen is there, in device-independent pixels.
QRect AvailableArea(const QWidget& window, QPoint position);

// Gives window a client area of size client and puts its outer frame's top-left corner at
// position, both as FrameWithin fits the frame into the available area. The size is also made
// the base of the window manager's resizing steps: at a fractional scaling Qt asks for steps of
// one scaled pixel (two screen pixels at 150 %), and the window manager would otherwise round
// the size down to a whole number of steps, one pixel short of the client area.
void PlaceWithin(QWidget& window, QPoint position, QSize client);

// Runs a window's placing when the window is first shown, and once more when the window manager
// has framed it, should its frame differ from the one the first placing assumed; place is given
// the window's size at its first showing each time. After that the window is the user's to
// move and resize. Owned by the window.
class ScreenPlacement final : public QObject {
 public:
  using Place = std::function<void(QSize size_at_first_showing)>;
  ScreenPlacement(QWidget& window, Place place);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  Place place_;
  bool placed_ = false;
  bool framed_ = false;
  QSize first_size_;
  QSize assumed_frame_;  // the frame extra that the first placing used
};

}  // namespace zelmora

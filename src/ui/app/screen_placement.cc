#include "ui/app/screen_placement.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace zelmora {
namespace {

// The start of a span of extent laid out at start, within the span of the area (which is at
// least extent long).
int StartWithin(int start, int extent, int area_start, int area_extent) {
  return std::clamp(start, area_start, area_start + area_extent - extent);
}

// What window's own frame adds to its size; nothing while it has none, or while Qt's record of
// it is between two states (a frame smaller than the window, say).
QSize OwnFrameExtra(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect client = window.geometry();
  return frame.contains(client) ? frame.size() - client.size() : QSize(0, 0);
}

}  // namespace

QSize FrameExtra(const QWidget& window) {
  const QSize own = OwnFrameExtra(window);
  if (own != QSize(0, 0)) return own;
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == &window || !other->isVisible() || other->windowType() != Qt::Window) continue;
    const QSize extra = OwnFrameExtra(*other);
    if (extra != QSize(0, 0)) return extra;
  }
  return own;
}

QRect FrameWithin(QRect frame, const QRect& available) {
  frame.setSize(frame.size().boundedTo(available.size()));
  frame.moveTo(StartWithin(frame.x(), frame.width(), available.x(), available.width()),
               StartWithin(frame.y(), frame.height(), available.y(), available.height()));
  return frame;
}

QRect AvailableArea(const QWidget& window, QPoint position) {
  const QScreen* screen = QGuiApplication::screenAt(position);
  return (screen != nullptr ? screen : window.screen())->availableGeometry();
}

void PlaceWithin(QWidget& window, QPoint position, QSize client) {
  const QSize extra = FrameExtra(window);
  const QRect frame = FrameWithin(QRect(position, client + extra), AvailableArea(window, position));
  const QSize size = frame.size() - extra;
  window.setBaseSize(size);
  window.resize(size);
  window.move(frame.topLeft());
  // A window that has its native window but no frame yet, as when it is first shown, is moved by
  // its client area, as though it had no frame: its native window is placed by its outer frame
  // instead. Both agree on the place, so showing the window leaves it there.
  if (QWindow* native = window.windowHandle()) native->setFramePosition(frame.topLeft());
}

ScreenPlacement::ScreenPlacement(QWidget& window, Place place)
    : QObject(&window), window_(window), place_(std::move(place)) {
  window.installEventFilter(this);
}

bool ScreenPlacement::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_ || framed_) return false;
  if (!placed_) {
    // Before the window is mapped: the window manager places it where it was put.
    if (event->type() == QEvent::Show && !event->spontaneous()) {
      placed_ = true;
      first_size_ = window_.size();
      assumed_frame_ = FrameExtra(window_);
      place_(first_size_);
    }
  } else {
    // The window manager frames the window after mapping it; Qt learns the frame's size some
    // time later, not always by the time the move into the frame is delivered. So each event
    // of the mapped window looks, until the frame is known; the placing waits for the event's
    // delivery to end, in case it is a paint.
    const QSize own = OwnFrameExtra(window_);
    if (own != QSize(0, 0)) {
      framed_ = true;
      if (own != assumed_frame_)
        QMetaObject::invokeMethod(
            this, [this] { place_(first_size_); }, Qt::QueuedConnection);
    }
  }
  return false;
}

}  // namespace zelmora

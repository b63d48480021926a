#include "ui/InfoUnit/about_form.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

#include "ui/app/window_font.h"
#include "ui_InfoUnit.h"

namespace zelmora {
namespace {

// What the window manager's frame adds to the size of window: the window's own frame once it
// has one. A window shown for the first time is framed only after it is placed, so until then
// the frame of another visible window of the program stands in, which the window manager
// frames alike; with none, nothing.
QSize FrameExtra(const QWidget& window) {
  const QSize own = window.frameGeometry().size() - window.size();
  if (own != QSize(0, 0)) return own;
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other == &window || !other->isVisible() || other->windowType() != Qt::Window) continue;
    const QSize extra = other->frameGeometry().size() - other->size();
    if (extra != QSize(0, 0)) return extra;
  }
  return own;
}

}  // namespace

TAboutForm::TAboutForm() : ui_(std::make_unique<Ui::TAboutForm>()) {
  ui_->setupUi(this);
  UseWindowFace(*this);
  ui_->NotesMemo->setFocus();  // takes the focus whenever the window is activated
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (placed_ || event->spontaneous()) return;
  placed_ = true;
  // The outer frame centred: each edge at half the room the screen leaves, halved towards
  // zero, and never off the screen's top or left edge.
  const QSize room = screen()->geometry().size() - (size() + FrameExtra(*this));
  move(screen()->geometry().topLeft() +
       QPoint(std::max(0, room.width() / 2), std::max(0, room.height() / 2)));
}

}  // namespace zelmora

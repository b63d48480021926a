#include "ui/InfoUnit/about_form.h"

#include <QPlainTextEdit>
#include <QScreen>
#include <algorithm>

#include "ui/app/screen_placement.h"
#include "ui/app/window_font.h"
#include "ui_InfoUnit.h"

namespace zelmora {
TAboutForm::TAboutForm() : ui_(std::make_unique<Ui::TAboutForm>()) {
  ui_->setupUi(this);
  UseWindowFace(*this);
  ui_->NotesMemo->setFocus();  // takes the focus whenever the window is activated
  // The first showing centres the outer frame on the screen: each edge at half the room the
  // screen leaves, halved towards zero, and never off the screen's top or left edge. Later
  // showings leave the window where it was.
  new ScreenPlacement(*this, [this](QSize size) {
    const QRect screen_area = screen()->geometry();
    const QSize room = screen_area.size() - (size + FrameExtra(*this));
    PlaceWithin(*this,
                screen_area.topLeft() +
                    QPoint(std::max(0, room.width() / 2), std::max(0, room.height() / 2)),
                size);
  });
}

TAboutForm::~TAboutForm() = default;

}  // namespace zelmora

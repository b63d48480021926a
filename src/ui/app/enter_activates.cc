#include "ui/app/enter_activates.h"

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QPushButton>

namespace zelmora {
namespace {

class EnterActivates final : public QObject {
 public:
  explicit EnterActivates(QPushButton& button) : QObject(&button), button_(button) {
    button.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &button_ || event->type() != QEvent::KeyPress) return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
    if (!key.isAutoRepeat()) button_.click();
    return true;
  }

 private:
  QPushButton& button_;
};

}  // namespace

void ActivateOnEnter(QPushButton& button) {
  new EnterActivates(button);
}

}  // namespace zelmora

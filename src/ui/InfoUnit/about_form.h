// The notes window: a fixed, editable text about the model, shown beside the other windows.
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TAboutForm;
}

namespace zelmora {

class TAboutForm final : public QWidget {
  Q_OBJECT

 public:
  // Created hidden, the caret at the start of the text. The first showing centres it on its
  // screen. Closing it only hides it, so the text with whatever the user typed, the caret, the
  // scroll position and the window's place stay for the next showing.
  TAboutForm();
  ~TAboutForm() override;

 private:
  std::unique_ptr<Ui::TAboutForm> ui_;
};

}  // namespace zelmora

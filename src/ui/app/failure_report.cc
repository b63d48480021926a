#include "ui/app/failure_report.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <exception>
#include <string>

#include "support/failure.h"

namespace zelmora {
namespace {

// The pixels that a title bar gives the window icon and the minimise, maximise and close
// buttons beside the caption.
constexpr int kTitleBarControls = 160;

// A window manager elides a caption that its title bar has no room for ("Ze...a"): the box is
// made wide enough for its caption in a title face up to half as wide again as the box's own,
// beside the title bar's icon and buttons. A longer message widens the box as before.
void MakeRoomForCaption(QMessageBox& box) {
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  const int caption = box.fontMetrics().horizontalAdvance(box.windowTitle());
  grid->addItem(new QSpacerItem(caption * 3 / 2 + kTitleBarControls, 0, QSizePolicy::Minimum,
                                QSizePolicy::Minimum),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace

void ReportFailure(std::string_view message) {
  QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                  QString::fromStdString(WithFullStop(message)), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  MakeRoomForCaption(box);
  // Not exec(): after a quit request (Close during a sweep) every new event loop returns at
  // once, and the box would vanish unread. Delivering events until the box is closed waits
  // for the user whatever the quit request says.
  box.show();
  while (box.isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void RunGuarded(const std::function<void()>& handler) {
  std::string message;
  try {
    handler();
    return;
  } catch (const std::exception& failure) {
    message = failure.what();
  }
  // Shown outside the handler of the exception: the box delivers events while it waits, and
  // their handlers may raise and report failures in turn.
  ReportFailure(message);
}

}  // namespace zelmora

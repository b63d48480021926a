#include "ui/app/failure_report.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <exception>
#include <filesystem>
#include <string>

#include "model/sweep.h"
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

// The results file that every sweep of the program writes, in the current folder: by its whole
// path, or where the folder is gone, by its name.
std::string ResultsFileWhere() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  if (error)
    return std::string("File: ") + kResultsFileName + " in a current folder that no longer exists";
  return "File: " + (folder / kResultsFileName).string();
}

}  // namespace

void ReportFailure(std::string_view message, std::string_view where) {
  QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(),
                  QString::fromStdString(WithFullStop(message)), QMessageBox::Ok);
  box.setInformativeText(QString::fromUtf8(where.data(), static_cast<qsizetype>(where.size())));
  box.setWindowModality(Qt::ApplicationModal);
  MakeRoomForCaption(box);
  // Not exec(): after a quit request (Close during a sweep) every new event loop returns at
  // once, and the box would vanish unread. Delivering events until the box is closed waits
  // for the user whatever the quit request says.
  box.show();
  while (box.isVisible()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void RunGuarded(const std::function<void()>& handler) {
  std::string message, where;
  try {
    handler();
    return;
  } catch (const Failure& failure) {
    message = failure.what();
    if (failure.Kind() == FailureKind::kIo) where = ResultsFileWhere();
  } catch (const std::exception& failure) {
    message = failure.what();
  }
  // Shown outside the handler of the exception: the box delivers events while it waits, and
  // their handlers may raise and report failures in turn.
  ReportFailure(message, where);
}

}  // namespace zelmora

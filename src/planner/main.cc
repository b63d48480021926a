// The planner window: studies and trial plans on the desktop.

#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QScreen>
#include <QStyleFactory>
#include <csignal>
#include <cstring>

#include "planner/planner_window.h"
#include "support/real.h"

namespace {

// A dark palette of the Fusion style, for --dark and for testing that every text stays
// readable on dark backgrounds.
void UseDarkPalette(QApplication& application) {
  application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
  QPalette dark;
  const QColor window(45, 45, 48), base(30, 30, 32), text(230, 230, 230);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, text);
  dark.setColor(QPalette::Base, base);
  dark.setColor(QPalette::AlternateBase, window);
  dark.setColor(QPalette::ToolTipBase, base);
  dark.setColor(QPalette::ToolTipText, text);
  dark.setColor(QPalette::Text, text);
  dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
  dark.setColor(QPalette::Button, window);
  dark.setColor(QPalette::ButtonText, text);
  dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  dark.setColor(QPalette::Link, QColor(120, 180, 255));
  for (const QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    dark.setColor(QPalette::Disabled, role, QColor(130, 130, 130));
  application.setPalette(dark);
}

}  // namespace

int main(int argc, char** argv) {
  // A results file beyond the file-size limit is reported as an I/O failure, not a kill.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("zelmora-planner"));
  QApplication::setApplicationDisplayName(QStringLiteral("Zelmora planner"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/zelmora-planner.svg")));
  zelmora::SetModelFloatingPointEnvironment();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--dark") == 0) UseDarkPalette(application);
  }
  zelmora::planner::PlannerWindow window;
  // Room for the values, the table and a chart, within the screen at any scaling.
  const QSize room = window.screen()->availableGeometry().size() * 0.95;
  window.resize(QSize(1200, 760).boundedTo(room));
  window.show();
  return QApplication::exec();
}

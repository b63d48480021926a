#include "planner/form_parts.h"

#include <QLabel>
#include <QPushButton>

namespace zelmora::planner {

QPushButton* EnterButton(const QString& text) {
  auto* button = new QPushButton(text);
  button->setAutoDefault(true);
  return button;
}

void ShowMessageIn(QLabel& label, const QString& text, bool problem) {
  label.setText(text);
  QPalette colours = label.parentWidget() ? label.parentWidget()->palette() : label.palette();
  if (problem) {
    const bool dark = colours.color(QPalette::Window).lightness() < 128;
    colours.setColor(QPalette::WindowText, dark ? QColor(255, 140, 140) : QColor(170, 0, 0));
  }
  label.setPalette(colours);
  label.setProperty("problem", problem);
}

}  // namespace zelmora::planner

#include "ui/app/window_font.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFont>
#include <QFontMetrics>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <algorithm>

namespace zelmora {
namespace {

// The narrowest stretch, in per cent, to which FitCaption goes, and its step.
constexpr int kNarrowestStretch = 70;
constexpr int kStretchStep = 5;
// The pixels that a caption keeps clear of its control's right edge, so that it never touches
// a frame line beside the control.
constexpr int kClearance = 3;

int CaptionWidth(const QAbstractButton& button) {
  return QFontMetrics(button.font()).horizontalAdvance(button.text());
}

}  // namespace

void UseWindowFace(QWidget& window) {
  QFont font = window.font();
  font.setFamilies(font.families() + QStringList{"Microsoft Sans Serif", "Arial", "Liberation Sans",
                                                 "Nimbus Sans", "Helvetica"});
  font.setStyleHint(QFont::SansSerif);
  window.setFont(font);
}

int CaptionRoom(const QAbstractButton& button) {
  QStyleOptionButton option;
  option.initFrom(&button);
  option.text = button.text();
  QStyle::SubElement contents = QStyle::SE_PushButtonContents;
  if (qobject_cast<const QCheckBox*>(&button)) contents = QStyle::SE_CheckBoxContents;
  if (qobject_cast<const QRadioButton*>(&button)) contents = QStyle::SE_RadioButtonContents;
  return button.style()->subElementRect(contents, &option, &button).width();
}

bool WidenToCaption(QAbstractButton& button, int right_limit) {
  const int missing = CaptionWidth(button) + kClearance - CaptionRoom(button);
  if (missing > 0)
    button.resize(std::min(button.width() + missing, right_limit - button.x() + 1),
                  button.height());
  return CaptionWidth(button) + kClearance <= CaptionRoom(button);
}

bool FitCaption(QAbstractButton& button) {
  const int room = CaptionRoom(button) - kClearance;
  QFont font = button.font();
  for (int stretch = 100 - kStretchStep;
       CaptionWidth(button) > room && stretch >= kNarrowestStretch; stretch -= kStretchStep) {
    font.setStretch(stretch);
    button.setFont(font);
  }
  return CaptionWidth(button) <= room;
}

}  // namespace zelmora

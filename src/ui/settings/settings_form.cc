#include "ui/settings/settings_form.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <optional>
#include <string>

#include "model/run_preparation.h"
#include "support/number_text.h"
#include "ui/InfoUnit/about_form.h"
#include "ui/app/decimal_separator.h"
#include "ui/app/enter_activates.h"
#include "ui/app/failure_report.h"
#include "ui/app/screen_placement.h"
#include "ui/app/window_font.h"
#include "ui/display/see_form.h"
#include "ui/settings/typed_length_limit.h"
#include "ui_settings.h"

namespace zelmora {
namespace {

// The window's outer top-left corner on the screen, beside the track viewer.
constexpr QPoint kScreenPosition{607, 0};

// A label keeps its left and top edges and takes the size of its caption, leading and trailing
// blanks included, so that a heading cuts its frame's line exactly where its text lies.
void FitToCaption(QLabel& label) {
  const QFontMetrics metrics(label.font());
  label.resize(metrics.horizontalAdvance(label.text()), metrics.height());
}

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An output field shows the beginning of a text longer than it is wide, as a density can be.
void ShowFromStart(QLineEdit& field, std::string_view text) {
  field.setText(ToQString(text));
  field.setCursorPosition(0);
}

// A value that may not fit its field shows whole in the field's tool tip: a density field
// reading "7.3751" must not hide the "E-5" that follows.
void ShowWholeValue(QLineEdit& field, std::string_view text) {
  ShowFromStart(field, text);
  field.setToolTip(ToQString(text));
}

}  // namespace

TSettingsform::TSettingsform(SimParams& params, const RegionalDecimalSeparator& decimal_separator,
                             TAboutForm& notes, TSeeForm& viewer)
    : ui_(std::make_unique<Ui::TSettingsform>()),
      params_(params),
      decimal_separator_(decimal_separator),
      notes_(notes),
      viewer_(viewer) {
  ui_->setupUi(this);
  move(kScreenPosition);
  // On a screen too low for the whole client area, the window scrolls it vertically, widened
  // by the scroll bar so that nothing is hidden across.
  new ScreenPlacement(*this, [this](QSize size) {
    if (size.height() + FrameExtra(*this).height() > AvailableArea(*this, kScreenPosition).height())
      size.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    PlaceWithin(*this, kScreenPosition, size);
  });
  UseWindowFace(*this);
  for (QLabel* label : ui_->ClientArea->findChildren<QLabel*>()) FitToCaption(*label);
  // The output fields show the beginning of their initial texts too.
  for (QLineEdit* field : {ui_->DensityEdit, ui_->CatchEdit, ui_->TTTmEdit})
    field->setCursorPosition(0);
  // "Display Tracks" has room to its right within its frame: it grows there rather than take a
  // narrower face than the captions around it.
  const QFrame& run_settings = *ui_->Bevel1;
  WidenToCaption(*ui_->DisplayOnBox,
                 run_settings.geometry().right() - run_settings.frameWidth() - 1);
  for (QAbstractButton* button : ui_->ClientArea->findChildren<QAbstractButton*>())
    FitCaption(*button);

  using F = ParamField;
  using T = TSettingsform;
  fields_ = {{
      {F::kSpeed, ui_->SpeedEdit, &T::SpeedEditChange},
      {F::kTurnInt, ui_->TurnIntEdit, &T::TurnIntEditChange},
      {F::kTurnRange, ui_->TurnRangeEdit, &T::TurnRangeEditChange},
      {F::kCompass, ui_->CompassEdit, &T::CompassEditChange},
      {F::kRisk, ui_->RiskTimeEdit, &T::RiskTimeEditChange},
      {F::kSafe, ui_->SafeEdit, &T::SafeEditChange},
      {F::kNetLength, ui_->NetLengthEdit, &T::NetLengthEditChange},
      {F::kSoakHours, ui_->SoakHrsEdit, &T::SoakHrsEditChange},
      {F::kNofTrials, ui_->NofTrialsEdit, &T::NofTrialsEditChange},
      {F::kSteps, ui_->StepsEdit, &T::StepsEditChange},
  }};
  // Bound only now that every field holds its initial text, so that no handler has run.
  // QLineEdit raises textEdited, for the user's changes only, before textChanged.
  for (FieldBinding& binding : fields_) {
    new TypedLengthLimit(*binding.edit, InfoOf(binding.field).max_typed);
    connect(binding.edit, &QLineEdit::textEdited, this,
            [&binding] { binding.being_edited = true; });
    connect(binding.edit, &QLineEdit::textChanged, this,
            Guarded([this, handler = binding.handler] { (this->*handler)(); }));
    connect(binding.edit, &QLineEdit::editingFinished, this,
            Guarded([this, &binding] { EndEditing(binding); }));
  }
  connect(ui_->RunBtn, &QPushButton::clicked, this, Guarded([this] { RunBtnClick(); }));
  connect(ui_->StopBtn, &QPushButton::clicked, this, Guarded([this] { StopBtnClick(); }));
  connect(ui_->InfoBtn, &QPushButton::clicked, this, Guarded([this] { InfoPnlClick(); }));
  connect(ui_->CloseBtn, &QPushButton::clicked, this, Guarded([this] { CloseBtnClick(); }));

  for (QRadioButton* item : AlgoItems())
    connect(item, &QRadioButton::toggled, this, [this] { KeepTabStopAtCheckedItem(); });
  KeepTabStopAtCheckedItem();
  for (QPushButton* button : ui_->ClientArea->findChildren<QPushButton*>())
    ActivateOnEnter(*button);
  // As when tabbing into it: the first character typed replaces the whole text.
  ui_->SpeedEdit->setFocus();
  ui_->SpeedEdit->selectAll();
}

TSettingsform::~TSettingsform() = default;

void TSettingsform::SpeedEditChange() {
  ApplyFieldRule(ParamField::kSpeed);
}
void TSettingsform::TurnIntEditChange() {
  ApplyFieldRule(ParamField::kTurnInt);
}
void TSettingsform::CompassEditChange() {
  ApplyFieldRule(ParamField::kCompass);
}
void TSettingsform::TurnRangeEditChange() {
  ApplyFieldRule(ParamField::kTurnRange);
}
void TSettingsform::RiskTimeEditChange() {
  ApplyFieldRule(ParamField::kRisk);
}
void TSettingsform::SafeEditChange() {
  ApplyFieldRule(ParamField::kSafe);
}
void TSettingsform::NetLengthEditChange() {
  ApplyFieldRule(ParamField::kNetLength);
}
void TSettingsform::SoakHrsEditChange() {
  ApplyFieldRule(ParamField::kSoakHours);
}
void TSettingsform::NofTrialsEditChange() {
  ApplyFieldRule(ParamField::kNofTrials);
}
void TSettingsform::StepsEditChange() {
  ApplyFieldRule(ParamField::kSteps);
}

void TSettingsform::RunBtnClick() {
  // The Run preparation reads every field as typed and shows each as it is used.
  for (FieldBinding& binding : fields_) binding.being_edited = false;
  PrepareRun(params_, *this);
  // The sweep itself is the viewer's own start, on the params as the preparation left them.
  viewer_.FormActivate();
}

void TSettingsform::StopBtnClick() {
  stop_requested_ = 1;
}

// Unlike quit(), exit() closes no window: it only makes the event loop end when control is
// back in it.
void TSettingsform::CloseBtnClick() {
  QCoreApplication::exit(0);
  if (viewer_.SweepRunning()) ShowClosingNotice();
}

// Not modal, and shown without taking the focus: Stop and every other control stay as they were.
void TSettingsform::ShowClosingNotice() {
  if (!closing_notice_) {
    closing_notice_ = std::make_unique<QMessageBox>(
        QMessageBox::Information, QCoreApplication::applicationName(),
        QStringLiteral("The program will close when the run ends."), QMessageBox::Ok, this);
    closing_notice_->setInformativeText(QStringLiteral("Stop ends the run now."));
    closing_notice_->setWindowModality(Qt::NonModal);
    closing_notice_->setAttribute(Qt::WA_ShowWithoutActivating);
  }
  closing_notice_->show();
}

void TSettingsform::InfoPnlClick() {
  if (notes_.isVisible()) return;
  notes_.show();
  notes_.raise();
  notes_.activateWindow();
}

void TSettingsform::closeEvent(QCloseEvent* event) {
  event->ignore();
  CloseBtnClick();
}

TSettingsform::FieldBinding& TSettingsform::BindingOf(ParamField field) {
  for (FieldBinding& binding : fields_)
    if (binding.field == field) return binding;
  return fields_.front();  // unreachable: every field is bound
}

void TSettingsform::ApplyFieldRule(ParamField field) {
  const FieldBinding& binding = BindingOf(field);
  QLineEdit& edit = *binding.edit;
  const std::optional<std::string> normal =
      ApplyFieldText(field, edit.text().toStdString(), params_);
  // Written back while the user types, the normalised text would have the next character
  // appended to it: "2000" typed into the net length would run 10000 m.
  if (!normal || binding.being_edited) return;
  // Writing the text the field already holds would raise no change event, but it would still
  // move the caret of a user who is typing.
  const QString text = ToQString(*normal);
  if (text != edit.text()) WriteWhole(edit, text);
}

void TSettingsform::EndEditing(FieldBinding& binding) {
  if (!binding.being_edited) return;
  binding.being_edited = false;
  // The fields that are not written back already hold their value, and running the rule again
  // would report a failure of their text a second time.
  if (InfoOf(binding.field).written_back) (this->*binding.handler)();
}

void TSettingsform::KeepTabStopAtCheckedItem() {
  for (QRadioButton* item : AlgoItems())
    item->setFocusPolicy(item->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

void TSettingsform::RepaintNow(const QRect& area) {
  ui_->ClientArea->repaint(area);
}

void TSettingsform::RunFieldHandler(ParamField field) {
  (this->*BindingOf(field).handler)();
}

std::array<QRadioButton*, 3> TSettingsform::AlgoItems() const {
  return {ui_->RandomItem, ui_->AheadBiasItem, ui_->DirectionalBiasItem};
}

int32_t TSettingsform::SelectedTurnAlgorithm() {
  const std::array<QRadioButton*, 3> items = AlgoItems();
  for (int32_t i = 0; i < static_cast<int32_t>(items.size()); ++i)
    if (items[static_cast<size_t>(i)]->isChecked()) return i;
  return -1;
}

bool TSettingsform::TracksDisplayed() {
  return ui_->DisplayOnBox->isChecked();
}

void TSettingsform::ShowCatchText(std::string_view text) {
  ShowFromStart(*ui_->CatchEdit, text);
  ui_->CatchEdit->repaint();
}

void TSettingsform::ShowRunLabel(std::string_view text) {
  QLabel& label = *ui_->RunLabel;
  const QRect before = label.geometry();
  label.setText(ToQString(text));
  FitToCaption(label);
  // The frame line that a narrower label no longer covers shows again at once.
  RepaintNow(before.united(label.geometry()));
}

void TSettingsform::ShowFileLabel(bool shown) {
  ui_->FileLabel->setVisible(shown);
  RepaintNow(ui_->FileLabel->geometry());
}

void TSettingsform::AnimalCaught(int32_t catch_count) {
  ShowCatchText(IntText(catch_count) + "  ");
}

void TSettingsform::TravelDerived(float travel) {
  ShowWholeValue(*ui_->TTTmEdit, TravelText(travel));
}

void TSettingsform::DensityDerived(float density) {
  ShowWholeValue(*ui_->DensityEdit, RealText(density, decimal_separator_.Text()));
}

void TSettingsform::SweepStarted(int32_t combinations) {
  ShowCatchText("0    ");
  ShowFileLabel(false);
  ShowRunLabel("0/" + IntText(combinations));
}

void TSettingsform::CombinationDone(int32_t combinations_left, int32_t combinations) {
  ShowRunLabel(IntText(combinations_left) + "/" + IntText(combinations));
}

void TSettingsform::SweepFinished() {
  ShowRunLabel(" Finished ");
  ShowFileLabel(true);
}

void TSettingsform::ShowViewer() {
  viewer_.show();
}
void TSettingsform::HideViewer() {
  viewer_.hide();
}

void TSettingsform::PumpEvents() {
  QCoreApplication::processEvents();
}

}  // namespace zelmora

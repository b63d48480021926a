// The planner window in-process on the offscreen platform: a study run from it leaves what the
// study library leaves, Stop and Resume give the uninterrupted study's rows, bad input and what
// the command line refuses are shown in the window, every choice of the plan form is the plan's
// settings, the plan follows the values shown (out of date meanwhile, Stop), is saved as the
// command line saves it and as a report, one tab's action leaves the other's work, the window
// fits the smallest screen, the charts are the selected row's, the window remembers, closing
// during a run asks first, and Tab follows the fields.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <optional>

#include "common/temp_dir.h"
#include "plan/results_fixture.h"
#include "plan/trial_plan.h"
#include "planner/chart_panel.h"
#include "planner/chart_view.h"
#include "planner/number_fields.h"
#include "planner/plan_form.h"
#include "planner/plan_question_form.h"
#include "planner/plan_rows_model.h"
#include "planner/planner_window.h"
#include "planner/study_form.h"
#include "planner/study_values_form.h"
#include "plots/plan_charts.h"
#include "report/plan_answer.h"
#include "report/plan_files.h"
#include "study/study_file.h"
#include "study/study_session.h"
#include "support/file_system.h"
#include "support/real.h"

namespace zelmora::planner {
namespace {

namespace fs = std::filesystem;
using report::PlanQuestion;
using zelmora::testing::ReadFile;
using zelmora::testing::TempDir;
using zelmora::testing::WriteFile;

constexpr int kRunDeadlineMs = 120'000;

// The study the window's fields are set to in these tests: three soak times × two algorithms,
// 300 animals each, in blocks of 50.
void SetSmallStudy(StudyForm& form, const fs::path& folder) {
  StudyDefinition d;
  SetStudyKey(d, "soak_hours", "6,12,24");
  SetStudyKey(d, "algorithm", "random,ahead");
  SetStudyKey(d, "trials", "300");
  SetStudyKey(d, "block", "50");
  SetStudyKey(d, "seed", "11");
  form.ShowDefinition(d);
  form.findChild<QLineEdit*>("soak_hours")->setText("6, 12,24");  // as a user types a list
  form.findChild<QLineEdit*>("folder")->setText(QString::fromStdString(folder.string()));
}

// The files the study library itself leaves for definition in folder (unsharded, or shard).
void RunDirectly(const StudyDefinition& definition, const fs::path& folder,
                 std::optional<Shard> shard = std::nullopt) {
  DiskFileSystem files;
  StudySession session(files, folder, definition, shard);
  QCOMPARE(session.Run(2, StudyEvents{}), StudyRunEnding::kComplete);
}

// A complete study of two soak times, 2000 animals each, run by the library into folder.
void RunTwoSoaks(const fs::path& folder) {
  StudyDefinition d;
  SetStudyKey(d, "soak_hours", "6,24");
  SetStudyKey(d, "trials", "2000");
  RunDirectly(d, folder);
}

bool WaitFor(QSignalSpy& spy, int count = 1) {
  for (QDeadlineTimer deadline(kRunDeadlineMs); spy.count() < count && !deadline.hasExpired();)
    spy.wait(100);
  return spy.count() >= count;
}

// Waits until the plan form shows a plan of the values shown (or says why it has none).
bool WaitForPlan(PlanForm& form) {
  for (QDeadlineTimer deadline(kRunDeadlineMs); form.Computing() && !deadline.hasExpired();)
    QTest::qWait(10);
  return !form.Computing();
}

// Settings as text, for comparing them whole: every field by the name plan.json gives it.
std::string Described(const plan::PlanSettings& s) {
  plan::TrialPlan carrier;
  carrier.settings = s;
  const std::string json = report::PlanJsonText(carrier, {}, {});
  return json.substr(json.find("\"inputs\""), json.find("\"method\"") - json.find("\"inputs\""));
}

// A temporary QSettings file, so that no test writes into the user's settings.
struct Settings {
  TempDir dir;
  QSettings settings{QString::fromStdString((dir / "planner.ini").string()), QSettings::IniFormat};
};

class PlannerWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetModelFloatingPointEnvironment(); }

  void RunFromTheWindowLeavesWhatTheLibraryLeaves() {
    TempDir dir;
    Settings settings;
    PlannerWindow window(settings.settings);
    window.show();
    StudyForm& form = window.Study();
    SetSmallStudy(form, dir / "window");
    QSignalSpy ended(&form, &StudyForm::runEnded);
    form.RunButton().setFocus();
    QTest::keyClick(&form.RunButton(), Qt::Key_Return);  // Enter on the focused button
    QVERIFY(form.Running());
    QVERIFY(WaitFor(ended));
    QVERIFY2(form.Message().startsWith("Finished: 6 combinations"), qPrintable(form.Message()));
    QCOMPARE(form.Progress().value(), 1000);

    RunDirectly(form.DefinitionFromFields(), dir / "library");
    QCOMPARE(ReadFile(dir / "window/results.csv"), ReadFile(dir / "library/results.csv"));
    // The charts the command line leaves beside a complete study's results.
    QVERIFY(fs::exists(dir / "window/caught_percent_vs_soak_hours.png"));

    // The table and the chart hold every row, in grid order.
    QCOMPARE(form.Results().rows.size(), size_t{6});
    for (size_t i = 0; i < 6; ++i) QCOMPARE(form.Results().rows[i].combination, int64_t(i + 1));
    const plots::Chart* chart = form.Charts().Shown();
    QVERIFY(chart != nullptr);
    QCOMPARE(chart->file_stem, std::string("catch_area_vs_soak_hours"));
    QCOMPARE(chart->series.size(), size_t{2});  // one line per algorithm
    QCOMPARE(chart->series[1].points[2].y, form.Results().rows[5].catch_area_km2);
    // The plan tab plans on the study's rows now, from every at-risk crossing.
    PlanForm& plan = window.Plan();
    QCOMPARE(plan.Results().table.rows.size(), size_t{6});
    QCOMPARE(plan.Question().Source(), RateSource::kStudyEveryCrossing);
    QVERIFY(WaitForPlan(plan));
    QVERIFY2(plan.UpToDate(), qPrintable(plan.Message()));
  }

  void StopThenResumeGivesTheUninterruptedStudy() {
    TempDir dir;
    StudyForm form;
    SetSmallStudy(form, dir / "window");
    form.ParameterField(StudyParameter::kSoakHours).setText("20:40:1");
    QSignalSpy ended(&form, &StudyForm::runEnded);
    form.Run();
    // Stop once the first rows are in the table.
    for (QDeadlineTimer deadline(kRunDeadlineMs);
         form.Results().rows.empty() && form.Running() && !deadline.hasExpired();)
      QTest::qWait(5);
    QTest::mouseClick(&form.StopButton(), Qt::LeftButton);
    QVERIFY(WaitFor(ended));
    // 42 combinations of 300 trials take over a second; the first row comes long before.
    QVERIFY2(form.Message().startsWith("Stopped:"), qPrintable(form.Message()));
    QVERIFY(ReadFile(dir / "window/study.json").find("\"complete\": false") != std::string::npos);
    const size_t kept = form.Results().rows.size();
    QVERIFY(kept > 0 && kept < 42);
    form.ParameterField(StudyParameter::kSoakHours).setText("1");  // Resume runs the recorded study
    form.Resume();
    QVERIFY(WaitFor(ended, 2));
    QCOMPARE(form.ParameterField(StudyParameter::kSoakHours).text().count(','), 20);
    QVERIFY2(form.Message().startsWith("Finished: 42 combinations"), qPrintable(form.Message()));
    RunDirectly(form.DefinitionFromFields(), dir / "library");
    QCOMPARE(ReadFile(dir / "window/results.csv"), ReadFile(dir / "library/results.csv"));
    QCOMPARE(form.Results().rows.size(), size_t{42});
  }

  void BadInputIsShownWithWhatToDo_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a number") << "soak_hours"
                                  << "6,x"
                                  << "Soak time (hours): 'x' is not a number.\nCorrect the "
                                     "study's values and run it again.";
    QTest::newRow("step of 0") << "net_length"
                               << "1000:2000:0"
                               << "Net length (metres): ";
    QTest::newRow("empty") << "speed"
                           << ""
                           << "Swimming speed (metres per second): ";
    // A block of long trials that Stop would wait hours for (240 h at a turn every 2 s).
    QTest::newRow("block") << "block"
                           << "1000000000000"
                           << "Trials per block: at most";
  }
  void BadInputIsShownWithWhatToDo() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    TempDir dir;
    StudyForm form;
    form.findChild<QLineEdit*>("folder")->setText(QString::fromStdString((dir / "s").string()));
    if (field == "block") {
      form.ParameterField(StudyParameter::kSoakHours).setText("240");
      form.ParameterField(StudyParameter::kTurnInterval).setText("2");
    }
    form.findChild<QLineEdit*>(field)->setText(text);
    QSignalSpy ended(&form, &StudyForm::runEnded);
    form.Run();
    if (form.Running()) QVERIFY(WaitFor(ended));
    QVERIFY2(form.Message().startsWith(message), qPrintable(form.Message()));
    QVERIFY(form.Message().endsWith("Correct the study's values and run it again."));
    QVERIFY(!fs::exists(dir / "s/results.csv"));
  }

  // What a value's field rule makes of it is said under the field, with the work the study is.
  void TheStudyTabSaysWhatItWillRunBeforeRun() {
    StudyForm form;
    StudyValuesForm& values = form.Values();
    const auto wait = [&values] {
      for (QDeadlineTimer deadline(10'000); !values.WorkUpToDate() && !deadline.hasExpired();)
        QTest::qWait(10);
      return values.WorkUpToDate();
    };
    form.ParameterField(StudyParameter::kSpeed).setText("-1");
    form.ParameterField(StudyParameter::kNetLength).setText("1000,2000");
    QVERIFY(wait());
    QCOMPARE(values.NoteOf(StudyParameter::kSpeed), QString("-1 runs as 0.01 m/s"));
    QCOMPARE(values.NoteOf(StudyParameter::kNetLength), QString());
    QVERIFY2(values.WorkLine().startsWith("2 combinations, 20 000 animals to swim (19.2 million "
                                          "legs): "),
             qPrintable(values.WorkLine()));
    form.ParameterField(StudyParameter::kNetLength).setText("1000,x");
    QVERIFY(wait());
    QVERIFY2(values.WorkLine().startsWith("Net length (metres): 'x' is not a whole number"),
             qPrintable(values.WorkLine()));
  }

  void StudyFilesSaveAndOpenAsTheCommandLineReadsThem() {
    TempDir dir;
    StudyForm form;
    form.ParameterField(StudyParameter::kNetLength).setText("1000:3000:1000");
    form.findChild<QCheckBox*>()->setChecked(true);  // random, beside ahead
    QVERIFY(form.SaveStudyFile(dir / "s.toml"));
    DiskFileSystem files;
    const StudyDefinition saved = ReadStudyFile(files, dir / "s.toml");
    QCOMPARE(saved.ValuesOf(StudyParameter::kNetLength),
             (std::vector<std::string>{"1000", "2000", "3000"}));
    QCOMPARE(saved.algorithms, (std::vector<int32_t>{TurnRandom, TurnAheadBias}));

    StudyForm other;
    QVERIFY(other.OpenStudyFile(dir / "s.toml"));
    QCOMPARE(other.ParameterField(StudyParameter::kNetLength).text(), QString("1000,2000,3000"));
    QCOMPARE(StudyIdentity(other.DefinitionFromFields()), StudyIdentity(saved));

    // What `zelmora-study run` refuses before it starts is refused here as well, and the
    // values shown stay.
    WriteFile(dir / "bad.toml", "net_length = [\n");
    WriteFile(dir / "long.toml", "soak_hours = 1e9\n");
    WriteFile(dir / "plan.toml", "[plan]\nreduction = 2\n");
    for (const char* name : {"bad.toml", "long.toml", "plan.toml"}) {
      QVERIFY(!other.OpenStudyFile(dir / name));
      QVERIFY2(other.Message().startsWith(QString::fromStdString((dir / name).string()) + ":") &&
                   other.Message().endsWith(
                       "Open a study file or a study's folder written by this program."),
               qPrintable(other.Message()));
      QCOMPARE(other.ParameterField(StudyParameter::kNetLength).text(), QString("1000,2000,3000"));
    }

    // What the form has no fields for, pingers and drawn parameters, is saved and run as opened.
    WriteFile(dir / "drawn.toml",
              "pinger_spacing = [100, 200]\n[uncertain]\ndraws = 3\nresponse_level50 = { "
              "distribution = \"uniform\", low = 85, high = 120 }\n");
    QVERIFY(other.OpenStudyFile(dir / "drawn.toml"));
    QVERIFY(other.SaveStudyFile(dir / "again.toml"));
    QCOMPARE(StudyIdentity(ReadStudyFile(files, dir / "again.toml")),
             StudyIdentity(ReadStudyFile(files, dir / "drawn.toml")));
  }

  void AStudysFolderOpensByTheChecksOfTheCommandLine() {
    TempDir dir;
    StudyDefinition d;
    SetStudyKey(d, "net_length", "1000,2000,3000");
    SetStudyKey(d, "trials", "100");
    RunDirectly(d, dir / "shards", Shard{1, 2});
    RunDirectly(d, dir / "shards", Shard{2, 2});
    RunDirectly(d, dir / "whole");
    StudyForm form;
    QSignalSpy ready(&form, &StudyForm::resultsReady);
    QVERIFY(form.OpenStudyFolder(dir / "shards"));
    QVERIFY2(form.Message().contains("its 2 shards merged"), qPrintable(form.Message()));
    QCOMPARE(ready.count(), 1);
    QCOMPARE(form.Results().rows.size(), size_t{3});
    QCOMPARE(ReadFile(dir / "shards/results.csv"), ReadFile(dir / "whole/results.csv"));
    QCOMPARE(form.ParameterField(StudyParameter::kNetLength).text(), QString("1000,2000,3000"));

    QVERIFY(!form.OpenStudyFolder(dir.Path()));
    QVERIFY2(form.Message().contains("holds no study"), qPrintable(form.Message()));
    // A record that says complete over a results file emptied: refused, as `plan` refuses it.
    const std::string results = ReadFile(dir / "whole/results.csv");
    WriteFile(dir / "whole/results.csv", results.substr(0, results.find('\n') + 1));
    QVERIFY(!form.OpenStudyFolder(dir / "whole"));
    QVERIFY2(form.Message().contains("says the study is complete, but") &&
                 form.Message().contains("holds 0 of its 3 rows"),
             qPrintable(form.Message()));
    // A row whose figures were edited: refused, as a resume refuses it.
    const size_t trials = results.rfind(",100,");
    WriteFile(dir / "whole/results.csv",
              results.substr(0, trials) + ",99," + results.substr(trials + 5));
    QVERIFY(!form.OpenStudyFolder(dir / "whole"));
    QCOMPARE(ready.count(), 1);
    QCOMPARE(form.Results().rows.size(), size_t{3});  // what was shown stays
  }

  // Every exclusive choice of the plan form, and the values it uses, are the settings it gives;
  // settings shown are given back whole.
  void EveryChoiceOfThePlanFormIsItsSettings_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("question");
    QTest::addColumn<int>("vessels");
    QTest::addColumn<int>("treatment");
    QTest::addColumn<bool>("overdispersed");
    QTest::newRow("known rate") << int(RateSource::kKnownRate) << int(PlanQuestion::kSoaksNeeded)
                                << int(VesselLayout::kNone) << int(TreatmentSoak::kAsControl)
                                << false;
    QTest::newRow("counts alone, power of a trial")
        << int(RateSource::kCountsAlone) << int(PlanQuestion::kPowerOfSoaks)
        << int(VesselLayout::kNone) << int(TreatmentSoak::kByFactor) << false;
    QTest::newRow("every crossing, smallest reduction")
        << int(RateSource::kStudyEveryCrossing) << int(PlanQuestion::kSmallestReduction)
        << int(VesselLayout::kNone) << int(TreatmentSoak::kAsStudyRow) << false;
    QTest::newRow("given chance, overdispersed")
        << int(RateSource::kStudyGivenChance) << int(PlanQuestion::kSoaksNeeded)
        << int(VesselLayout::kNone) << int(TreatmentSoak::kAsControl) << true;
    QTest::newRow("field counts, every vessel both arms")
        << int(RateSource::kStudyFieldCounts) << int(PlanQuestion::kSoaksNeeded)
        << int(VesselLayout::kBothArms) << int(TreatmentSoak::kAsControl) << false;
    QTest::newRow("field rate, whole vessels per arm")
        << int(RateSource::kStudyFieldRate) << int(PlanQuestion::kPowerOfSoaks)
        << int(VesselLayout::kWholeVessels) << int(TreatmentSoak::kAsControl) << true;
  }
  void EveryChoiceOfThePlanFormIsItsSettings() {
    QFETCH(int, source);
    QFETCH(int, question);
    QFETCH(int, vessels);
    QFETCH(int, treatment);
    QFETCH(bool, overdispersed);
    const plan::ResultsTable table = plan::ParseResultsTable(
        EarlierStudyResultsHeader() + "\n" +
            "1,random,1,60,45,0,4,1,1100,24,1440,58000,100,0.01,1000,59,5.9,4.6,7.54,5.9,4.6,7.54,"
            "\n"
            "3,directional,1,60,45,40,4,1,1100,24,1440,58000,100,0.01,200,25,12.5,8.6,17.8,12.5,"
            "8.6,17.8,\n",
        "r");
    PlanQuestionForm form;
    form.SetStudy(table, true);
    form.SourceButton(static_cast<RateSource>(source)).click();
    form.QuestionButton(static_cast<PlanQuestion>(question)).click();
    form.VesselButton(static_cast<VesselLayout>(vessels)).click();
    form.TreatmentButton(static_cast<TreatmentSoak>(treatment)).click();
    if (overdispersed) form.OverdispersedButton().click();
    form.Reductions().Box(0).setValue(40);
    form.Reductions().RemoveLast();
    form.Powers().Add(90);
    form.Densities().Box(0).setValue(0.5);
    form.ControlRate().setValue(0.07);
    form.FieldRate().setValue(0.03);
    form.CatchChance().setValue(0.2);
    form.FieldCatches().setValue(9);
    form.FieldSoaks().setValue(150);
    form.FieldDensity().setValue(0.8);
    form.MatchingRow().setCurrentIndex(1);
    form.TreatmentRow().setCurrentIndex(1);
    form.SoakFactor().setValue(2);
    form.TrialSoaks().setValue(400);
    form.VesselCv().setValue(0.4);
    form.SoaksPerVessel().setValue(10);
    form.Dispersions().Box(0).setValue(0.7);
    form.Test().setCurrentIndex(1);
    QVERIFY(form.Edited());

    plan::PlanSettings expected;
    expected.reduction = {0.4};
    expected.power = {0.8, 0.9};
    const bool study = source <= int(RateSource::kStudyFieldRate);
    const bool simulated = overdispersed || vessels != int(VesselLayout::kNone);
    if (study) {
      expected.density = {0.5};
      expected.combination = {1, 3};  // a table of at most 4 rows: every row
    }
    switch (static_cast<RateSource>(source)) {
      case RateSource::kKnownRate:
        expected.control_rate = 0.07;
        break;
      case RateSource::kStudyGivenChance:
        expected.catch_probability = 0.2;
        break;
      case RateSource::kStudyFieldRate:
        expected.observed_rate = 0.03;
        expected.observed_density = 0.8;
        expected.observed_combination = 3;
        break;
      case RateSource::kStudyFieldCounts:
        expected.observed_density = 0.8;
        expected.observed_combination = 3;
        [[fallthrough]];
      case RateSource::kCountsAlone:
        expected.observed_catches = 9;
        expected.observed_soaks = 150;
        break;
      case RateSource::kStudyEveryCrossing:
        break;
    }
    if (question != int(PlanQuestion::kSoaksNeeded)) expected.soaks = 400;
    if (overdispersed) expected.dispersion = {0.7};
    if (vessels != int(VesselLayout::kNone)) {
      expected.vessel_cv = 0.4;
      expected.soaks_per_vessel = 10;
      expected.design = vessels == int(VesselLayout::kBothArms) ? plan::VesselDesign::kWithin
                                                                : plan::VesselDesign::kBetween;
    }
    if (treatment == int(TreatmentSoak::kByFactor)) expected.treatment_soak_factor = 2;
    if (treatment == int(TreatmentSoak::kAsStudyRow)) expected.treatment_combination = 3;
    // Overdispersed or clustered catches: the plan's own test, which holds its level.
    if (!overdispersed && vessels == int(VesselLayout::kNone))
      expected.test = plan::RateTest::kScore;
    QCOMPARE(Described(form.Settings()), Described(expected));
    QCOMPARE(form.Question(), static_cast<PlanQuestion>(question));
    // The fields shown are those the choices use.
    QCOMPARE(form.FieldCatches().isVisibleTo(&form), expected.observed_catches.has_value());
    QCOMPARE(form.FieldDensity().isVisibleTo(&form), expected.observed_density.has_value());
    QCOMPARE(form.Densities().isVisibleTo(&form), study);
    QCOMPARE(form.TrialSoaks().isVisibleTo(&form), expected.soaks.has_value());
    // And each is laid out whole (a form that hides and shows rows can leave one of no height).
    form.resize(form.sizeHint());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (const QAbstractSpinBox* field : form.findChildren<QAbstractSpinBox*>()) {
      if (field->isVisible()) QVERIFY(field->height() >= field->minimumSizeHint().height());
    }
    QCOMPARE(form.Allocation().isEnabled(), !simulated);  // simulated arms are equal

    PlanQuestionForm shown;
    shown.SetStudy(table, true);
    shown.Show(expected);
    QVERIFY(!shown.Edited());
    QCOMPARE(Described(shown.Settings()), Described(expected));
    QCOMPARE(shown.Source(), static_cast<RateSource>(source));
  }

  // The plan follows the values shown: out of date, and not to be saved, from a change until
  // the plan of the new values is made; the answer in words is the selected row's.
  void ThePlanFollowsTheValuesShown() {
    PlanForm form;
    form.Question().ControlRate().setValue(0.059);
    QVERIFY(WaitForPlan(form));
    QVERIFY2(form.UpToDate(), qPrintable(form.Message()));
    QVERIFY(form.SaveButton().isEnabled() && form.ReportButton().isEnabled());
    QCOMPARE(form.Table().currentIndex().row(), 0);
    QCOMPARE(form.Answer(),
             "At 0.059 catches per control soak: " +
                 QString::fromStdString(report::AnswerSentence(*form.Plan(), form.Plan()->rows[0],
                                                               PlanQuestion::kSoaksNeeded)));
    QVERIFY(form.Answer().contains("fish 844 control and 844 treatment soaks"));

    form.Question().ControlRate().setValue(0.03);
    QVERIFY(!form.UpToDate());
    QVERIFY(!form.SaveButton().isEnabled() && !form.ReportButton().isEnabled());
    form.SavePlan(TempDir().Path());  // refused while out of date
    QVERIFY(!form.Saving());
    QVERIFY(WaitForPlan(form));
    QVERIFY(form.UpToDate());
    QCOMPARE(form.Plan()->rows[0].per_soak.value, 0.03);

    form.Table().selectRow(1);  // the 75 % reduction
    QVERIFY(form.Answer().contains("To detect a 75 % reduction"));
    form.Question().QuestionButton(PlanQuestion::kSmallestReduction).click();
    QVERIFY(WaitForPlan(form));
    QVERIFY2(form.Answer().contains("the smallest reduction detected with 80 % power"),
             qPrintable(form.Answer()));
    QCOMPARE(form.Table().currentIndex().row(), 1);  // the row chosen stays chosen
  }

  // A simulated plan shows that it is being made and stops on Stop: out of date then, and
  // made again on request.
  void APlanBeingMadeStopsOnStop() {
    PlanForm form;
    form.SetResults({plan::ParseResultsTable(plan::testing::kThreeRows, "r"), "r", true});
    QVERIFY(WaitForPlan(form));
    const double made = form.Plan()->rows[0].per_soak.value;
    form.Question().Simulations().setValue(20'000);
    form.Question().VesselButton(VesselLayout::kWholeVessels).click();
    QVERIFY(form.Computing());
    QVERIFY(form.StopButton().isEnabled());
    QTest::mouseClick(&form.StopButton(), Qt::LeftButton);
    QVERIFY(!form.Computing());
    QVERIFY(!form.UpToDate());
    QVERIFY(!form.SaveButton().isEnabled());
    QVERIFY2(form.Status().startsWith("Stopped"), qPrintable(form.Status()));
    QCOMPARE(form.Plan()->rows[0].per_soak.value, made);  // the plan shown stays
  }

  void ThePlanIsThePlanningsAndIsSavedAsTheCommandLineSavesIt() {
    TempDir dir;
    RunTwoSoaks(dir / "study");
    PlanForm form;
    QVERIFY(form.OpenResults(dir / "study/results.csv"));
    PlanQuestionForm& question = form.Question();
    QCOMPARE(question.Source(), RateSource::kStudyEveryCrossing);
    question.Densities().Box(0).setValue(0.5);
    question.Densities().Add(2);
    question.Reductions().RemoveLast();
    QVERIFY(WaitForPlan(form));
    QVERIFY2(form.UpToDate(), qPrintable(form.Message()));
    DiskFileSystem files;
    const plan::ResultsTable table = plan::ReadResultsTable(files, dir / "study/results.csv");
    const plan::TrialPlan expected = plan::MakeTrialPlan(table, question.Settings());
    QCOMPARE(plan::PlanCsvText(*form.Plan()), plan::PlanCsvText(expected));
    QCOMPARE(form.Rows().rowCount(), 4);  // 2 combinations × 2 densities × 1 reduction
    // Uncalibrated: the window says what that assumes, in words.
    QVERIFY2(form.Assumptions().contains("Every at-risk crossing of the net is taken as a catch"),
             qPrintable(form.Assumptions()));
    QVERIFY(!form.Assumptions().contains("--"));
    // Each column says what it means on hover.
    QVERIFY(form.Rows()
                .headerData(6, Qt::Horizontal, Qt::ToolTipRole)
                .toString()
                .startsWith("Soaks of control nets the trial needs"));

    QSignalSpy saved(&form, &PlanForm::planSaved);
    form.SavePlan(dir / "plan");
    QVERIFY(WaitFor(saved));
    QVERIFY2(form.Message().startsWith("Saved plan.csv, plan.json and"),
             qPrintable(form.Message()));
    QCOMPARE(ReadFile(dir / "plan/plan.csv"), plan::PlanCsvText(expected));
    QVERIFY(ReadFile(dir / "plan/plan.json").find((dir / "study/results.csv").string()) !=
            std::string::npos);
    QSignalSpy reported(&form, &PlanForm::reportSaved);
    form.SaveReport(dir / "plan/report.pdf");
    QVERIFY(WaitFor(reported));
    QVERIFY2(ReadFile(dir / "plan/report.pdf").starts_with("%PDF-"), qPrintable(form.Message()));

    // The earlier plan there is replaced only when the user says so; their own files stay.
    std::vector<std::filesystem::path> asked;
    form.SetReplacePlanQuestion([&](const std::filesystem::path& folder) {
      asked.push_back(folder);
      return asked.size() == 2;
    });
    form.SavePlan(dir / "plan");  // declined: nothing starts
    QVERIFY(!form.Saving());
    QCOMPARE(saved.count(), 1);
    form.SavePlan(dir / "plan");  // replaced, the report (not the plan's) kept
    QVERIFY(WaitFor(saved, 2));
    QVERIFY2(form.Message().startsWith("Saved plan.csv"), qPrintable(form.Message()));
    QCOMPARE(asked, (std::vector<std::filesystem::path>{dir / "plan", dir / "plan"}));
    QCOMPARE(ReadFile(dir / "plan/plan.csv"), plan::PlanCsvText(expected));
    QVERIFY(ReadFile(dir / "plan/report.pdf").starts_with("%PDF-"));

    // A folder that cannot be made: the failure and what to do, in the window.
    WriteFile(dir / "file", "");
    form.SavePlan(dir / "file/plan");
    QVERIFY(WaitFor(saved, 3));
    QVERIFY2(form.Message().endsWith("Correct the plan's values, then save again.") ||
                 form.Message().contains("Choose a folder"),
             qPrintable(form.Message()));
  }

  // With many rows, only the rows planned are made on screen; a save makes every row of the
  // study first, exactly as the command line does.
  void APlanOfSomeRowsIsSavedWhole() {
    TempDir dir;
    StudyDefinition d;
    SetStudyKey(d, "soak_hours", "6,12,24,48,96");
    SetStudyKey(d, "trials", "1000");
    RunDirectly(d, dir / "study");
    PlanForm form;
    QVERIFY(form.OpenResults(dir / "study/results.csv"));
    form.Question().Reductions().RemoveLast();
    QVERIFY(WaitForPlan(form));
    QCOMPARE(form.Plan()->rows.size(), size_t{3});  // the smallest, median and largest catch
    QSignalSpy saved(&form, &PlanForm::planSaved);
    form.SavePlan(dir / "plan");
    QVERIFY(WaitFor(saved));
    DiskFileSystem files;
    const plan::TrialPlan whole = plan::MakeTrialPlan(
        plan::ReadResultsTable(files, dir / "study/results.csv"), form.Question().Settings());
    QCOMPARE(whole.rows.size(), size_t{5});
    QCOMPARE(ReadFile(dir / "plan/plan.csv"), plan::PlanCsvText(whole));
  }

  // A stopped study's plan needs to be allowed, and its files then say so.
  void AnIncompleteStudyIsPlannedOnlyWhenAllowed() {
    TempDir dir;
    RunTwoSoaks(dir / "study");
    const std::string record = ReadFile(dir / "study/study.json");
    const size_t at = record.find("\"complete\": true");
    QVERIFY(at != std::string::npos);
    WriteFile(dir / "study/study.json",
              record.substr(0, at) + "\"complete\": false" +
                  record.substr(at + std::string("\"complete\": true").size()));
    PlanForm form;
    QVERIFY(form.OpenResults(dir / "study/results.csv"));
    QVERIFY(!form.Computing());
    QVERIFY2(form.Message().startsWith("The study has not finished"), qPrintable(form.Message()));
    QVERIFY(!form.UpToDate());

    form.Question().AllowIncomplete().setChecked(true);
    QVERIFY(WaitForPlan(form));
    QVERIFY2(form.UpToDate(), qPrintable(form.Message()));
    QVERIFY(!form.Plan()->study_complete);
    QVERIFY2(form.Assumptions().contains("The study had not finished"),
             qPrintable(form.Assumptions()));
  }

  // Refusals of the planning are said in the form's words.
  void ARefusalNamesTheFieldNotTheOption() {
    const plan::ResultsTable table = plan::ParseResultsTable(
        EarlierStudyResultsHeader() + "\n" +
            "1,random,1,60,45,0,4,1,1100,24,1440,58000,100,0.01,1000,59,5.9,4.6,7.54,5.9,4.6,7.54,"
            "\n"
            "2,ahead,1,60,45,20,4,1,1100,24,1440,58000,100,0.01,200,0,0,0,1.88,0,0,1.88,0.5\n",
        "r");
    PlanForm form;
    form.SetResults({table, "r", true});
    form.Question().TreatmentButton(TreatmentSoak::kAsStudyRow).click();
    form.Question().TreatmentRow().setCurrentIndex(1);  // combination 2 caught nothing
    QVERIFY(WaitForPlan(form));
    QVERIFY(!form.UpToDate());
    QVERIFY2(form.Message().startsWith("“treatment soak like study row” 2: the combination "
                                       "caught no animal"),
             qPrintable(form.Message()));
  }

  // No action on one tab clears the other's work: a refused run leaves the plan as it was, and a
  // study's plan values replace typed ones only when the user agrees.
  void NoActionOnOneTabClearsTheOthers() {
    TempDir dir;
    Settings settings;
    PlannerWindow window(settings.settings);
    PlanForm& plan = window.Plan();
    plan.Question().ControlRate().setValue(0.04);
    QVERIFY(WaitForPlan(plan));
    QVERIFY(plan.UpToDate());
    const std::string made = plan::PlanCsvText(*plan.Plan());

    StudyForm& study = window.Study();
    WriteFile(dir / "file", "");
    study.findChild<QLineEdit*>("folder")->setText(QString::fromStdString((dir / "file").string()));
    QSignalSpy ended(&study, &StudyForm::runEnded);
    study.Run();
    QVERIFY(WaitFor(ended));
    QVERIFY(study.Message().contains("Choose a folder"));
    QVERIFY(plan.UpToDate());
    QCOMPARE(plan::PlanCsvText(*plan.Plan()), made);

    // A study that carries plan values, opened over values typed: asked, and "no" keeps them.
    StudyDefinition d;
    SetStudyKey(d, "soak_hours", "6,24");
    SetStudyKey(d, "trials", "500");
    d.planning = {{"density", {"3"}}, {"reduction", {"0.6"}}};
    RunDirectly(d, dir / "planned");
    int asked = 0;
    bool answer = false;
    window.SetReplaceQuestion([&] {
      ++asked;
      return answer;
    });
    QVERIFY(window.Open(dir / "planned"));
    QCOMPARE(asked, 1);
    QCOMPARE(plan.Question().Reductions().Values(), (std::vector<double>{50, 75}));
    QCOMPARE(plan.Question().ControlRate().value(), 0.04);
    answer = true;
    QVERIFY(window.Open(dir / "planned"));
    QCOMPARE(asked, 2);
    QCOMPARE(plan.Question().Reductions().Values(), (std::vector<double>{60}));
    QCOMPARE(plan.Question().Densities().Values(), (std::vector<double>{3}));
    // Values not typed since: replaced without asking.
    QVERIFY(window.Open(dir / "planned"));
    QCOMPARE(asked, 2);
    QVERIFY(WaitForPlan(plan));
  }

  // At the smallest screen (1280 × 1024 at 200 %: 640 × 512 device-independent pixels, less a
  // title bar) the whole window fits; the plan table still shows 5 rows and the chart its
  // least size, the panes scrolling instead.
  void TheWindowFitsTheSmallestScreen() {
    Settings settings;
    PlannerWindow window(settings.settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.Tabs().setCurrentWidget(&window.Plan());
    QVERIFY(WaitForPlan(window.Plan()));
    const QSize least = window.minimumSizeHint().expandedTo(window.minimumSize());
    QVERIFY2(least.width() <= 640 && least.height() <= 480,
             qPrintable(QString("%1 x %2").arg(least.width()).arg(least.height())));
    window.resize(640, 480);
    QTest::qWait(50);
    QCOMPARE(window.size(), QSize(640, 480));
    QTableView& table = window.Plan().Table();
    const int row = table.verticalHeader()->defaultSectionSize();
    QVERIFY2(table.height() >= table.horizontalHeader()->height() + 5 * row,
             qPrintable(QString::number(table.height())));
    const ChartView& chart = window.Plan().Charts().View();
    QVERIFY2(chart.width() >= 300 && chart.height() >= 200,
             qPrintable(QString("%1 x %2").arg(chart.width()).arg(chart.height())));
    window.Tabs().setCurrentWidget(&window.Study());
    QTest::qWait(50);
    QVERIFY(window.Study().Charts().View().height() >= 200);
  }

  // The charts are the selected row's, named by it; hover shows a point's values; a chart saves.
  void TheChartsAreTheSelectedRowsAndShowTheirValues() {
    TempDir dir;
    PlanForm form;
    form.resize(1200, 900);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.Question().ControlRate().setValue(0.059);
    QSignalSpy charts(&form, &PlanForm::chartsShown);
    QVERIFY(WaitForPlan(form));
    QVERIFY(WaitFor(charts));
    ChartPanel& panel = form.Charts();
    QCOMPARE(panel.Caption(),
             QString("Charts of the selected row: at 0.059 catches per control soak"));
    QStringList titles;
    for (const plots::Chart& chart : panel.Charts()) titles << QString::fromStdString(chart.title);
    QCOMPARE(titles, (QStringList{"Power against net soaks per arm",
                                  "Control net soaks against the reduction to detect"}));
    QVERIFY(panel.Charts()[1].series.empty());  // drawn when chosen
    // Hovering over the 50 % curve's mark: the plan's 844 soaks and their power.
    const plots::Chart& power = panel.Charts().front();
    const plots::ChartPoint mark = power.series[0].marks.front();
    ChartView& view = panel.View();
    view.repaint();
    const plots::ChartFrame frame = view.Frame();
    const QString hover = view.HoverText(frame.At(mark.x, mark.y));
    QVERIFY2(hover.contains("net soaks per arm: 844") && hover.contains("The plan's size"),
             qPrintable(hover));
    QVERIFY(view.HoverText(frame.area.topLeft() + QPointF(2, 2)).isEmpty() ||
            !view.HoverText(frame.area.topLeft() + QPointF(2, 2)).contains("844"));
    view.Save(dir / "chart.svg");
    view.Save(dir / "chart.png");
    QVERIFY(ReadFile(dir / "chart.svg").find("Power against net soaks per arm") !=
            std::string::npos);
    QVERIFY(ReadFile(dir / "chart.png").starts_with("\x89PNG"));
  }

  void TheWindowRemembersItsSizeAndWhatWasOpened() {
    TempDir dir;
    RunTwoSoaks(dir / "study");
    Settings settings;
    {
      PlannerWindow window(settings.settings);
      window.show();
      QVERIFY(window.Open(dir / "study"));
      QVERIFY(!window.Open(dir / "nothing.toml"));
      window.resize(700, 500);
      QTest::qWait(20);
      window.close();
    }
    QCOMPARE(settings.settings.value("recent").toStringList(),
             QStringList{QString::fromStdString((dir / "study").string())});
    PlannerWindow again(settings.settings);
    QCOMPARE(again.size(), QSize(700, 500));
    QCOMPARE(again.Recent().size(), 1);
  }

  void ClosingDuringARunAsksFirst() {
    TempDir dir;
    Settings settings;
    PlannerWindow window(settings.settings);
    window.show();
    StudyForm& form = window.Study();
    SetSmallStudy(form, dir / "study");
    form.ParameterField(StudyParameter::kSoakHours).setText("20:400:1");
    int asked = 0;
    bool answer = false;
    window.SetCloseQuestion([&] {
      ++asked;
      return answer;
    });
    QSignalSpy ended(&form, &StudyForm::runEnded);
    form.Run();
    QVERIFY(form.Running());
    QVERIFY(!window.close());  // "no": the run goes on
    QCOMPARE(asked, 1);
    QVERIFY(form.Running());
    QVERIFY(window.isVisible());
    answer = true;
    window.close();
    QCOMPARE(asked, 2);
    QVERIFY(WaitFor(ended));
    for (QDeadlineTimer deadline(10'000); window.isVisible() && !deadline.hasExpired();)
      QTest::qWait(10);
    QVERIFY(!window.isVisible());
    QVERIFY(fs::exists(dir / "study/study.json"));  // the rows so far, to resume
  }

  void TabFollowsTheFieldsInOrder() {
    Settings settings;
    PlannerWindow window(settings.settings);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    StudyForm& form = window.Study();
    form.ParameterField(StudyParameter::kSpeed).setFocus();
    for (size_t i = 1; i < kStudyParameters.size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget(), &form.ParameterField(kStudyParameters[i].parameter));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(qobject_cast<QCheckBox*>(QApplication::focusWidget()) != nullptr);  // the algorithms
  }
};

}  // namespace
}  // namespace zelmora::planner

QTEST_MAIN(zelmora::planner::PlannerWindowTest)
#include "planner_window_test.moc"

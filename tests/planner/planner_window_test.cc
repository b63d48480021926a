// The planner window in-process on the offscreen platform: a study run from it leaves what the
// study library leaves, Stop and Resume give the uninterrupted study's rows, bad input is shown
// in the window, study files and shard folders open, the plan is the planning's and is saved as
// the command line saves it, closing during a run asks first, and Tab follows the fields.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <optional>

#include "common/temp_dir.h"
#include "plan/plan_options.h"
#include "plan/plan_text.h"
#include "plan/trial_plan.h"
#include "planner/chart_panel.h"
#include "planner/plan_form.h"
#include "planner/plan_rows_model.h"
#include "planner/planner_window.h"
#include "planner/study_form.h"
#include "plots/plan_charts.h"
#include "study/study_file.h"
#include "study/study_session.h"
#include "support/file_system.h"
#include "support/real.h"

namespace zelmora::planner {
namespace {

namespace fs = std::filesystem;
using zelmora::testing::ReadFile;
using zelmora::testing::TempDir;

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

bool WaitFor(QSignalSpy& spy, int count = 1) {
  for (QDeadlineTimer deadline(kRunDeadlineMs); spy.count() < count && !deadline.hasExpired();)
    spy.wait(100);
  return spy.count() >= count;
}

class PlannerWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { SetModelFloatingPointEnvironment(); }

  void RunFromTheWindowLeavesWhatTheLibraryLeaves() {
    TempDir dir;
    PlannerWindow window;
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
    // The plan tab has the rows to plan from.
    window.Plan().MakePlan();
    QVERIFY(window.Plan().Busy());
  }

  void StopThenResumeGivesTheUninterruptedStudy() {
    TempDir dir;
    PlannerWindow window;
    StudyForm& form = window.Study();
    SetSmallStudy(form, dir / "window");
    form.ParameterField(StudyParameter::kSoakHours).setText("20:40:1");
    QSignalSpy ended(&form, &StudyForm::runEnded);
    QSignalSpy rows(&form, &StudyForm::resultsChanged);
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
    StudyDefinition direct = form.DefinitionFromFields();
    RunDirectly(direct, dir / "library");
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
  }
  void BadInputIsShownWithWhatToDo() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    TempDir dir;
    StudyForm form;
    form.findChild<QLineEdit*>(field)->setText(text);
    form.Run();
    QVERIFY(!form.Running());
    QVERIFY2(form.Message().startsWith(message), qPrintable(form.Message()));
    QVERIFY(form.Message().endsWith("Correct the study's values and run it again."));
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

    zelmora::testing::WriteFile(dir / "bad.toml", "net_length = [\n");
    QVERIFY(!other.OpenStudyFile(dir / "bad.toml"));
    QVERIFY2(other.Message().contains("bad.toml:") &&
                 other.Message().endsWith(
                     "Open a study file or a study's folder written by this program."),
             qPrintable(other.Message()));
  }

  void AFolderOfShardsOpensMerged() {
    TempDir dir;
    StudyDefinition d;
    SetStudyKey(d, "net_length", "1000,2000,3000");
    SetStudyKey(d, "trials", "100");
    RunDirectly(d, dir / "shards", Shard{1, 2});
    RunDirectly(d, dir / "shards", Shard{2, 2});
    RunDirectly(d, dir / "whole");
    StudyForm form;
    QSignalSpy changed(&form, &StudyForm::resultsChanged);
    QVERIFY(form.OpenStudyFolder(dir / "shards"));
    QVERIFY2(form.Message().contains("its 2 shards merged"), qPrintable(form.Message()));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(form.Results().rows.size(), size_t{3});
    QCOMPARE(ReadFile(dir / "shards/results.csv"), ReadFile(dir / "whole/results.csv"));
    QCOMPARE(form.ParameterField(StudyParameter::kNetLength).text(), QString("1000,2000,3000"));

    QVERIFY(!form.OpenStudyFolder(dir.Path()));
    QVERIFY2(form.Message().contains("holds no study"), qPrintable(form.Message()));
  }

  void ThePlanIsThePlanningsAndIsSavedAsTheCommandLineSavesIt() {
    TempDir dir;
    StudyDefinition d;
    SetStudyKey(d, "soak_hours", "6,24");
    SetStudyKey(d, "trials", "2000");
    RunDirectly(d, dir / "study");
    PlanForm form;
    QVERIFY(form.OpenResults(dir / "study/results.csv"));
    form.Field("density").setText("0.5, 2");
    form.Field("reduction").setText("0.5");
    QSignalSpy made(&form, &PlanForm::planMade);
    form.MakeButton().setFocus();
    QTest::keyClick(&form.MakeButton(), Qt::Key_Enter);
    QVERIFY(WaitFor(made));
    QVERIFY2(form.Plan().has_value(), qPrintable(form.Message()));
    DiskFileSystem files;
    const plan::ResultsTable table = plan::ReadResultsTable(files, dir / "study/results.csv");
    const plan::TrialPlan expected = plan::MakeTrialPlan(table, plan::PlanSettingsOf(form.Texts()));
    QCOMPARE(plan::PlanCsvText(*form.Plan()), plan::PlanCsvText(expected));
    QCOMPARE(form.Plan()->rows.size(), size_t{4});  // 2 combinations × 2 densities × 1 reduction
    // Uncalibrated: the window says what that assumes.
    QVERIFY2(form.Notes().startsWith("This plan assumes every at-risk crossing of the net is a "
                                     "catch (q = 1)"),
             qPrintable(form.Notes()));
    // The table shows the size by the plan's test with its exact power and actual size, and
    // the expected catches; the first row is selected and its closed forms shown below.
    const plan::PlanRow& first = expected.rows.front();
    const auto cell = [&](const char* heading) {
      for (int c = 0; c < form.Rows().columnCount(); ++c) {
        if (form.Rows().headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == heading) {
          if (form.Table().isColumnHidden(c)) return QString("hidden");
          return form.Rows().index(0, c).data().toString();
        }
      }
      return QString("no such column");
    };
    QVERIFY(first.soaks.has_value());
    QCOMPARE(cell("control soaks"), QString::number(first.soaks->control_soaks));
    QCOMPARE(cell("attained power"), QString::number(first.soaks->power, 'g', 6));
    QCOMPARE(cell("actual size"), QString::number(first.soaks->size, 'g', 6));
    QCOMPARE(cell("expected control catches"),
             QString::number(first.ExpectedControlCatches(), 'g', 6));
    QCOMPARE(cell("α"), QString("hidden"));  // one level
    QCOMPARE(cell("power (Wald, normal approx.)"), QString("no such column"));
    QVERIFY2(form.RowDetails().contains(QString::fromStdString(plan::QuickLooksText(first))),
             qPrintable(form.RowDetails()));
    // The charts the plan's files hold, in their order.
    std::vector<std::string> stems, expected_stems;
    for (const plots::Chart& c : form.Charts().Charts()) stems.push_back(c.file_stem);
    for (const plots::Chart& c : plots::PlanCharts(table, expected))
      expected_stems.push_back(c.file_stem);
    QCOMPARE(stems, expected_stems);
    for (const char* stem : {"catch_area_vs_soak_hours", "expected_catch_vs_density",
                             "soaks_vs_reduction_c1", "power_vs_soaks_c1"}) {
      QVERIFY2(std::count(stems.begin(), stems.end(), stem) == 1, stem);
    }

    QSignalSpy saved(&form, &PlanForm::planSaved);
    form.SavePlan(dir / "plan");
    QVERIFY(WaitFor(saved));
    QVERIFY2(form.Message().startsWith("Saved plan.csv, plan.json and"),
             qPrintable(form.Message()));
    QCOMPARE(ReadFile(dir / "plan/plan.csv"), plan::PlanCsvText(expected));
    const std::string json = ReadFile(dir / "plan/plan.json");
    QVERIFY(json.find("\"study_complete\": true") != std::string::npos);
    QVERIFY(json.find((dir / "study/results.csv").string()) != std::string::npos);
    QVERIFY(fs::exists(dir / "plan/soaks_vs_reduction_c1.png"));

    // A folder that cannot be made: the failure and what to do, in the window.
    zelmora::testing::WriteFile(dir / "file", "");
    form.SavePlan(dir / "file/plan");
    QVERIFY(WaitFor(saved, 2));
    QVERIFY2(form.Message().endsWith("Choose a folder that you may write in and that has room, "
                                     "then try again."),
             qPrintable(form.Message()));

    form.Field("density").setText("-1");
    form.MakePlan();
    QVERIFY(WaitFor(made, 2));
    QVERIFY2(form.Message().startsWith("density must be more than 0 animals per km² (got -1)"),
             qPrintable(form.Message()));
  }

  // A stopped study's plan needs "Allow an incomplete study", and its files then say so.
  void AnIncompleteStudyIsPlannedOnlyWhenAllowed() {
    TempDir dir;
    StudyDefinition d;
    SetStudyKey(d, "soak_hours", "6,24");
    SetStudyKey(d, "trials", "500");
    RunDirectly(d, dir / "study");
    const std::string record = ReadFile(dir / "study/study.json");
    const size_t at = record.find("\"complete\": true");
    QVERIFY(at != std::string::npos);
    zelmora::testing::WriteFile(dir / "study/study.json",
                                record.substr(0, at) + "\"complete\": false" +
                                    record.substr(at + std::string("\"complete\": true").size()));
    PlanForm form;
    QVERIFY(form.OpenResults(dir / "study/results.csv"));
    QSignalSpy made(&form, &PlanForm::planMade);
    form.MakePlan();
    QVERIFY(!form.Busy());
    QVERIFY2(form.Message().startsWith("The study has not finished"), qPrintable(form.Message()));
    QVERIFY(!form.Plan().has_value());

    form.AllowIncomplete().setChecked(true);
    form.MakePlan();
    QVERIFY(WaitFor(made));
    QVERIFY2(form.Plan().has_value(), qPrintable(form.Message()));
    QVERIFY(!form.Plan()->study_complete);
    QVERIFY2(form.Notes().startsWith("This plan is made on an incomplete study"),
             qPrintable(form.Notes()));
    QSignalSpy saved(&form, &PlanForm::planSaved);
    form.SavePlan(dir / "plan");
    QVERIFY(WaitFor(saved));
    QVERIFY(ReadFile(dir / "plan/plan.json").find("\"study_complete\": false") !=
            std::string::npos);
  }

  // Without results the plan is sized from field counts alone, with no combination or density.
  void WithoutResultsThePlanComesFromCountsAlone() {
    PlanForm form;
    form.Field("density").clear();
    form.Field("observed_catches").setText("12");
    form.Field("observed_soaks").setText("200");
    form.Field("reduction").setText("0.5");
    QSignalSpy made(&form, &PlanForm::planMade);
    form.MakePlan();
    QVERIFY(WaitFor(made));
    QVERIFY2(form.Plan().has_value(), qPrintable(form.Message()));
    const plan::TrialPlan expected =
        plan::MakeTrialPlan(std::nullopt, plan::PlanSettingsOf(form.Texts()));
    QCOMPARE(plan::PlanCsvText(*form.Plan()), plan::PlanCsvText(expected));
    QCOMPARE(form.Rows().index(0, 0).data().toString(), QString("—"));  // no combination
    QCOMPARE(form.Charts().Charts().front().file_stem, std::string("soaks_vs_reduction"));
  }

  void APlanOfResultsSinceReplacedIsDropped() {
    TempDir dir;
    StudyDefinition d;
    SetStudyKey(d, "trials", "500");
    RunDirectly(d, dir / "study");
    PlanForm form;
    QVERIFY(form.OpenResults(dir / "study/results.csv"));
    QSignalSpy made(&form, &PlanForm::planMade);
    form.MakePlan();
    form.SetResults({}, dir / "other/results.csv", true);  // a new study opened meanwhile
    QVERIFY(WaitFor(made));
    QVERIFY(!form.Plan().has_value());
    QVERIFY2(form.Message().startsWith("The results changed"), qPrintable(form.Message()));
  }

  void ClosingDuringARunAsksFirst() {
    TempDir dir;
    PlannerWindow window;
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
    PlannerWindow window;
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

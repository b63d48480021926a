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
#include <QTest>
#include <optional>

#include "common/temp_dir.h"
#include "plan/plan_options.h"
#include "plan/trial_plan.h"
#include "planner/chart_panel.h"
#include "planner/plan_form.h"
#include "planner/planner_window.h"
#include "planner/study_form.h"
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
    const StudyDefinition saved = ReadStudyFile(dir / "s.toml");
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
    form.Field("simulations").setText("0");
    QSignalSpy made(&form, &PlanForm::planMade);
    form.MakeButton().setFocus();
    QTest::keyClick(&form.MakeButton(), Qt::Key_Enter);
    QVERIFY(WaitFor(made));
    QVERIFY(form.Plan().has_value());
    DiskFileSystem files;
    const plan::ResultsTable table = plan::ReadResultsTable(files, dir / "study/results.csv");
    const plan::TrialPlan expected = plan::MakeTrialPlan(table, plan::PlanSettingsOf(form.Texts()));
    QCOMPARE(plan::PlanCsvText(*form.Plan()), plan::PlanCsvText(expected));
    QCOMPARE(form.Plan()->rows.size(), size_t{4});  // 2 combinations × 2 densities × 1 reduction
    const std::vector<plots::Chart>& charts = form.Charts().Charts();
    QCOMPARE(charts.front().file_stem, std::string("expected_catch_vs_density"));
    QCOMPARE(charts.size(), size_t{3});  // and a power chart per combination

    QSignalSpy saved(&form, &PlanForm::planSaved);
    form.SavePlan(dir / "plan");
    QVERIFY(WaitFor(saved));
    QVERIFY2(form.Message().startsWith("Saved plan.csv"), qPrintable(form.Message()));
    QCOMPARE(ReadFile(dir / "plan/plan.csv"), plan::PlanCsvText(expected));
    QVERIFY(fs::exists(dir / "plan/power_vs_soaks_c1.png"));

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

  void APlanOfResultsSinceReplacedIsDropped() {
    TempDir dir;
    StudyDefinition d;
    SetStudyKey(d, "trials", "500");
    RunDirectly(d, dir / "study");
    PlanForm form;
    QVERIFY(form.OpenResults(dir / "study/results.csv"));
    QSignalSpy made(&form, &PlanForm::planMade);
    form.MakePlan();
    form.SetResults({}, dir.Path());  // a new study opened meanwhile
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

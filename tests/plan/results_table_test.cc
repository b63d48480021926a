#include "plan/results_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/expect_input_error.h"
#include "common/temp_dir.h"
#include "plan/results_fixture.h"
#include "support/text_split.h"

namespace zelmora::plan {
namespace {

using testing::kThreeRows;

TEST(ResultsTable, ReadsEveryColumn) {
  const ResultsTable table = ParseResultsTable(kThreeRows, "results.csv");
  ASSERT_EQ(table.rows.size(), 3u);
  const ResultRow& first = table.rows[0];
  EXPECT_EQ(first.combination, 1);
  EXPECT_EQ(first.algorithm, "random");
  EXPECT_EQ(first.speed_m_per_s, 1);
  EXPECT_EQ(first.turn_interval_s, 60);
  EXPECT_EQ(first.bias_direction_deg, 45);
  EXPECT_EQ(first.turn_percent, 0);
  EXPECT_EQ(first.risk_intervals, 4);
  EXPECT_EQ(first.safe_intervals, 1);
  EXPECT_EQ(first.net_length_m, 1100);
  EXPECT_EQ(first.soak_hours, 24);
  EXPECT_EQ(first.swim_count, 1440);
  EXPECT_EQ(first.travel_m, 58000);
  EXPECT_EQ(first.arena_km2, 100);
  EXPECT_EQ(first.density_per_km2, 0.01);
  EXPECT_EQ(first.trials, 1000);
  EXPECT_EQ(first.caught, 59);
  EXPECT_EQ(first.caught_percent, 5.9);
  EXPECT_EQ(first.caught_percent_low95, 4.6);
  EXPECT_EQ(first.caught_percent_high95, 7.54);
  EXPECT_EQ(first.catch_area_km2, 5.9);
  EXPECT_EQ(first.catch_area_low95_km2, 4.6);
  EXPECT_EQ(first.catch_area_high95_km2, 7.54);
  EXPECT_FALSE(first.straight_track_percent.has_value());
  EXPECT_EQ(table.rows[1].straight_track_percent, 0.5);
  EXPECT_EQ(table.rows[2].algorithm, "directional");
  EXPECT_EQ(table.Find(3), &table.rows[2]);
  EXPECT_EQ(table.Find(4), nullptr);
}

// A file without its last line end, one a spreadsheet saved (CR LF line ends, a byte order
// mark) and one of this format (with study_fingerprint and the pingers' columns, empty) read as
// the file of format 2 itself.
TEST(ResultsTable, ReadsTheSameRowsFromEveryFormOfTheFile) {
  std::string crlf = "\xEF\xBB\xBF";
  std::string current = StudyResultsHeader() + "\n";
  bool header = true;
  for (const std::string_view line : SplitText(kThreeRows, '\n')) {
    if (line.empty()) continue;
    crlf += std::string(line) + "\r\n";
    if (!header) current += std::string(line) + ",0123456789abcdef" + std::string(23, ',') + "\n";
    header = false;
  }
  const std::string forms[] = {kThreeRows.substr(0, kThreeRows.size() - 1), crlf, current};
  for (const std::string& form : forms) {
    const ResultsTable table = ParseResultsTable(form, "results.csv");
    ASSERT_EQ(table.rows.size(), 3u) << form;
    EXPECT_EQ(table.rows[2].catch_area_high95_km2, 17.8) << form;
    EXPECT_EQ(table.rows[1].straight_track_percent, 0.5) << form;
  }
}

// A later format may add a column or move one: its rows read the same.
TEST(ResultsTable, FindsItsColumnsByNameBesideAColumnItDoesNotKnow) {
  std::string moved = "note," + EarlierStudyResultsHeader() + "\n";
  const std::string rows = kThreeRows.substr(kThreeRows.find('\n') + 1);
  for (const std::string_view line : SplitText(rows, '\n'))
    if (!line.empty()) moved += "x," + std::string(line) + "\n";
  const ResultsTable table = ParseResultsTable(moved, "results.csv");
  const ResultsTable own = ParseResultsTable(kThreeRows, "results.csv");
  ASSERT_EQ(table.rows.size(), 3u);
  EXPECT_EQ(table.rows[2].caught, own.rows[2].caught);
  EXPECT_EQ(table.rows[2].catch_area_high95_km2, 17.8);
  EXPECT_EQ(table.rows[1].straight_track_percent, 0.5);

  // This format's rows, with the pingers' columns (empty without pingers), read the same.
  std::string current = StudyResultsHeader() + "\n";
  for (const std::string_view line : SplitText(rows, '\n'))
    if (!line.empty()) current += std::string(line) + std::string(24, ',') + "\n";
  EXPECT_EQ(ParseResultsTable(current, "results.csv").rows[2].caught, own.rows[2].caught);
}

TEST(ResultsTable, RefusesAFileThatIsNotOneOfOurs) {
  const std::string not_ours =
      "r.csv is not a results file of a study: its first line is not the results header "
      "(combination,algorithm,speed_m_per_s,...)";
  EXPECT_INPUT_ERROR(ParseResultsTable("", "r.csv"), not_ours);
  EXPECT_INPUT_ERROR(ParseResultsTable("Risk,Safe,TurnInt,TurnRange\r\n4,1,60,0\r\n", "r.csv"),
                     not_ours);
  EXPECT_INPUT_ERROR(ParseResultsTable("combination,algorithm\n1,random\n", "r.csv"), not_ours);
  EXPECT_INPUT_ERROR(ParseResultsTable(StudyResultsHeader() + "\r\n", "r.csv"),
                     "r.csv holds no combination");
  EXPECT_INPUT_ERROR(ParseResultsTable(EarlierStudyResultsHeader() + ",reduction\n", "r.csv"),
                     not_ours);  // some of the pingers' columns, not all
}

TEST(ResultsTable, RefusesABadRowNamingLineAndColumn) {
  const std::string good =
      "1,random,1,60,45,0,4,1,1100,24,1440,58000,100,0.01,1000,59,5.9,4.6,7.54,5.9,4.6,7.54,";
  struct Case {
    std::string from, to, message;
  };
  const Case cases[] = {
      {",1100,", ",1,100,", "has 24 fields, not 23"},
      {"random", "zigzag", "algorithm \"zigzag\" is not random, ahead or directional"},
      {",1100,", ",1100m,", "net_length_m \"1100m\" is not a number"},
      {",1100,", ",,", "net_length_m \"\" is not a number"},
      {",1100,",
       ",1\xc2\xa0"
       "100,",
       "net_length_m \"1\xc2\xa0"
       "100\" is not a number"},
      {",1100,", ",nan,", "net_length_m \"nan\" is not a number"},
      {",1000,59,", ",1000,-59,", "caught \"-59\" is not a whole number of 0 or more"},
      {",1000,59,", ",1000,5.9,", "caught \"5.9\" is not a whole number of 0 or more"},
      {",1000,59,", ",10,59,", "caught \"59\" is more than the trials"},
      {",1000,59,", ",0,0,", "trials \"0\" is not 1 or more"},
      {"1,random", "0,random", "combination \"0\" is not a combination index of 1 or more"},
      {",100,0.01,", ",0,0.01,", "arena_km2 \"0\" is not more than 0"},
      {"5.9,4.6,7.54,5.9", "5.9,6,7.54,5.9",
       "caught_percent and its interval are not 0 <= low95 <= estimate <= high95 <= 100"},
      {"7.54,5.9,4.6,7.54,", "7.54,5.9,4.6,700,",
       "catch_area_km2 and its interval are not 0 <= low95 <= estimate <= high95 <= "
       "arena_km2"},
      // One figure edited and not those it goes with.
      {",1000,59,", ",1000,60,", "caught_percent \"5.9\" is not 100 × caught / trials (6)"},
      {",1000,59,", ",2000,59,", "caught_percent \"5.9\" is not 100 × caught / trials (2.95)"},
      // The Wilson interval's low end as Python computes it from the formula.
      {"5.9,4.6,7.54,5.9", "5.9,5,7.54,5.9",
       "caught_percent_low95 \"5\" is not what 59 caught of 1000 trials gives "
       "(4.601429821280047)"},
      {"7.54,5.9,4.6,7.54,", "7.54,6.5,4.6,7.54,",
       "catch_area_km2 \"6.5\" is not what 59 caught of 1000 trials gives (5.8999999999999995)"},
      {",100,0.01,", ",110,0.01,",
       "catch_area_km2 \"5.9\" is not what 59 caught of 1000 trials gives (6.489999999999999)"},
  };
  for (const Case& c : cases) {
    std::string line = good;
    line.replace(line.find(c.from), c.from.size(), c.to);
    EXPECT_INPUT_ERROR(ParseResultsTable(EarlierStudyResultsHeader() + "\n" + line + "\n", "r.csv"),
                       "r.csv line 2: " + c.message);
  }
  EXPECT_INPUT_ERROR(
      ParseResultsTable(EarlierStudyResultsHeader() + "\n" + good + "\n" + good + "\n", "r.csv"),
      "r.csv line 3: combination \"1\" repeats an earlier combination");
}

// The text with one field of its second line (the first row) set to `value`.
std::string WithField(const std::string& text, ResultsColumn column, const std::string& value) {
  const size_t start = text.find('\n') + 1;
  const size_t end = text.find('\n', start);
  std::vector<std::string_view> fields =
      SplitText(std::string_view(text).substr(start, end - start), ',');
  std::array<std::string, kResultsColumnNames.size()> line;
  for (size_t i = 0; i < line.size(); ++i) line[i] = std::string(fields[i]);
  line[static_cast<size_t>(column)] = value;
  return text.substr(0, start) + ResultsLine(line) + text.substr(end);
}

// A row with pingers reads its pingered arm and the paired reduction; one whose control caught
// nothing has no reduction; every row keeps its parameters' texts.
TEST(ResultsTable, ReadsThePingeredArm) {
  const ResultsTable table = ParseResultsTable(
      testing::PingeredRowsText({{60, 15, 12, "85"}, {0, 2, 0, "95"}}), "results.csv");
  ASSERT_EQ(table.rows.size(), 2u);
  ASSERT_TRUE(table.rows[0].treatment.has_value());
  const TreatmentArm& arm = *table.rows[0].treatment;
  EXPECT_EQ(arm.caught, 15);
  EXPECT_EQ(arm.caught_both, 12);
  EXPECT_DOUBLE_EQ(arm.catch_area_km2, 1.5);
  EXPECT_DOUBLE_EQ(*arm.reduction, 0.75);
  EXPECT_LT(*arm.reduction_low95, 0.75);
  EXPECT_GT(*arm.reduction_high95, 0.75);
  EXPECT_EQ(arm.responded_percent, 40);
  EXPECT_FALSE(table.rows[1].treatment->reduction.has_value());
  const std::vector<ResultsColumn>& columns = ParameterColumns();
  const auto level = static_cast<size_t>(
      std::find(columns.begin(), columns.end(), ColumnOf(DeterrentParameter::kResponseLevel50)) -
      columns.begin());
  ASSERT_EQ(table.rows[1].parameter_texts.size(), columns.size());
  EXPECT_EQ(table.rows[1].parameter_texts[level], "95");
  EXPECT_EQ(table.rows[1].parameter_texts[0], "random");
  EXPECT_FALSE(ParseResultsTable(kThreeRows, "r.csv").rows[0].treatment.has_value());
}

TEST(ResultsTable, RefusesAPingeredArmThatItsCountsDoNotGive) {
  using C = ResultsColumn;
  const std::string good = testing::PingeredRowsText({{60, 15, 12}});
  const struct {
    C column;
    std::string value, message;
  } cases[] = {
      {C::kTreatmentCaught, "1001", "treatment_caught \"1001\" is more than the trials"},
      {C::kCaughtBoth, "16", "caught_both \"16\" is more than either arm caught"},
      {C::kCaughtBoth, "x", "caught_both \"x\" is not a whole number of 0 or more"},
      {C::kRespondedPercent, "101", "responded_percent \"101\" is not from 0 to 100"},
      {C::kTreatmentCatchArea, "1.6",
       "treatment_catch_area_km2 \"1.6\" is not what 15 caught with pingers of 1000 trials, 12 of "
       "them by both nets, gives (1.5)"},
      {C::kReduction, "0.7",
       "reduction \"0.7\" is not what 15 caught with pingers of 1000 trials, 12 of them by both "
       "nets, gives (0.75)"},
      {C::kReductionHigh, "",
       "reduction_high95 \"\" is not what 15 caught with pingers of 1000 trials, 12 of them by "
       "both nets, gives (0.8455"},
  };
  for (const auto& c : cases) {
    try {
      (void)ParseResultsTable(WithField(good, c.column, c.value), "r.csv");
      ADD_FAILURE() << "accepted " << c.message;
    } catch (const InputError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("r.csv line 2: " + c.message, 0), 0u)
          << error.what();
    }
  }
  EXPECT_INPUT_ERROR(
      (void)ParseResultsTable(
          WithField(testing::PingeredRowsText({{0, 2, 0}}), C::kReduction, "-1"), "r.csv"),
      "r.csv line 2: reduction \"-1\" is given, but the control caught nothing: there is no "
      "ratio");
}

// Rows that agree in every parameter but the drawn ones are draws of one point.
TEST(PointsOf, GroupsTheDrawsOfEachPoint) {
  ResultsTable table = ParseResultsTable(
      testing::PingeredRowsText({{60, 15, 12, "85"}, {55, 25, 20, "95"}, {62, 40, 33, "105"}}),
      "results.csv");
  EXPECT_EQ(PointsOf(table).size(), 3u);
  table.uncertain_columns = {"response_level50_db"};
  const std::vector<PointDraws> points = PointsOf(table);
  ASSERT_EQ(points.size(), 1u);
  EXPECT_EQ(points[0], (PointDraws{&table.rows[0], &table.rows[1], &table.rows[2]}));
  table.uncertain_columns = {"source_level_db"};  // the rows differ in another parameter
  EXPECT_EQ(PointsOf(table).size(), 3u);
  table.uncertain_columns = {"reduction"};
  EXPECT_INPUT_ERROR((void)PointsOf(table),
                     "the uncertain parameter \"reduction\" is not a parameter column of the "
                     "results");
}

// Rows out of order are put in combination order, and each is found by its combination.
TEST(ResultsTable, PutsRowsInCombinationOrderAndFindsEach) {
  const size_t first_row = kThreeRows.find('\n') + 1;
  const size_t second_row = kThreeRows.find('\n', first_row) + 1;
  const std::string reversed = kThreeRows.substr(0, first_row) + kThreeRows.substr(second_row) +
                               kThreeRows.substr(first_row, second_row - first_row);
  const ResultsTable table = ParseResultsTable(reversed, "results.csv");
  ASSERT_EQ(table.rows.size(), 3u);
  for (int64_t c = 1; c <= 3; ++c) {
    ASSERT_NE(table.Find(c), nullptr);
    EXPECT_EQ(table.Find(c)->combination, c);
    EXPECT_EQ(table.rows[static_cast<size_t>(c - 1)].combination, c);
  }
  EXPECT_EQ(table.Find(4), nullptr);
  EXPECT_EQ(table.Find(0), nullptr);
}

TEST(ResultsTable, ReadsAFileOrSaysItCannot) {
  const zelmora::testing::TempDir dir;
  zelmora::testing::WriteFile(dir / "results.csv", kThreeRows);
  DiskFileSystem files;
  EXPECT_EQ(ReadResultsTable(files, dir / "results.csv").rows.size(), 3u);
  EXPECT_INPUT_ERROR(
      (void)ReadResultsTable(files, dir / "missing.csv"),
      "cannot read the results file " + (dir / "missing.csv").string() + ": no such file");
  EXPECT_INPUT_ERROR((void)ReadResultsTable(files, dir.Path()),
                     dir.Path().string() + ": a folder, not a file");
}

}  // namespace
}  // namespace zelmora::plan

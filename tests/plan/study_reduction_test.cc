#include "plan/study_reduction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "plan/results_fixture.h"

namespace zelmora::plan {
namespace {

using testing::PingeredRow;
using testing::PingeredRowsText;

// The nodes of the reduction's posterior against 4e6 draws of the paired table's Dirichlet
// posterior (study_reduction_check.py, part 1; their Monte-Carlo error is below 2e-4): a row
// whose pingers took a tenth of the catch, with a real chance of none, and one whose pingered
// net caught nothing.
TEST(PairedReductionNodes, AreThePairedCountsPosteriorQuantiles) {
  const struct {
    PingeredRow counts;
    std::vector<double> expected;
  } cases[] = {
      {{58, 52, 45}, {-0.05848, -0.01535, 0.00692, 0.02289, 0.03574, 0.04675, 0.05653, 0.06546,
                      0.07385,  0.08186,  0.08959, 0.09716, 0.10469, 0.11224, 0.11989, 0.12776,
                      0.13595,  0.14466,  0.15401, 0.16441, 0.17640, 0.19096, 0.21080, 0.24705}},
      {{30, 0, 0}, {0.87300, 0.90917, 0.92593, 0.93694, 0.94516, 0.95174, 0.95719, 0.96187,
                    0.96598, 0.96961, 0.97289, 0.97588, 0.97861, 0.98113, 0.98347, 0.98566,
                    0.98772, 0.98964, 0.99146, 0.99319, 0.99483, 0.99639, 0.99788, 0.99931}},
  };
  for (const auto& c : cases) {
    const ResultsTable table = ParseResultsTable(PingeredRowsText({c.counts}), "results.csv");
    const std::vector<double> nodes = PairedReductionNodes(table.rows.at(0), 24);
    ASSERT_EQ(nodes.size(), 24u);
    EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end()));
    for (size_t i = 0; i < nodes.size(); ++i) {
      // The grid's own error: 1e-3, 2.5e-3 at the lowest node (the heavy tail of θ).
      EXPECT_NEAR(nodes[i], c.expected[i], i == 0 ? 2.5e-3 : 1e-3)
          << "control " << c.counts.control << ", node " << i;
    }
  }
}

// A single row's reduction is 1 − pingered / control catches; a point's, that of its draws' mean
// catch areas; none without a control catch or a pingered arm.
TEST(PointReduction, IsThatOfTheDrawsMeanCatches) {
  const ResultsTable table =
      ParseResultsTable(PingeredRowsText({{60, 15, 12}, {40, 25, 20}, {0, 2, 0}}), "results.csv");
  const ResultRow* rows[] = {&table.rows[0], &table.rows[1], &table.rows[2]};
  EXPECT_DOUBLE_EQ(*PointReduction({rows[0]}), 0.75);
  EXPECT_DOUBLE_EQ(*PointReduction({rows[0], rows[1]}), 0.6);            // 1 − 40 / 100
  EXPECT_DOUBLE_EQ(*PointReduction({rows[0], rows[1], rows[2]}), 0.58);  // 1 − 42 / 100
  EXPECT_FALSE(PointReduction({rows[2]}).has_value());
  const ResultsTable plain = ParseResultsTable(testing::kThreeRows, "results.csv");
  EXPECT_FALSE(PointReduction({&plain.rows[0]}).has_value());
}

}  // namespace
}  // namespace zelmora::plan

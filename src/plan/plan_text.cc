#include "plan/plan_text.h"

#include "plan/number_format.h"
#include "plan/plan_options.h"

namespace zelmora::plan {

std::string SizeText(const SizedTrial& t) {
  std::string text = std::to_string(t.control_soaks) + " control and " +
                     std::to_string(t.treatment_soaks) + " treatment soaks";
  if (t.vessels > 0) text += " (" + std::to_string(t.vessels) + " vessels)";
  text += ", power " + ReadableText(t.power);
  if (t.power95) {
    text += " (" + ReadableText(t.power95->low) + " to " + ReadableText(t.power95->high) + ")";
  }
  text += ", size " + ReadableText(t.size);
  if (t.size95) {
    text += " (" + ReadableText(t.size95->low) + " to " + ReadableText(t.size95->high) + ")";
  }
  return text;
}

std::string ExactSizesText(const PlanRow& row) {
  if (row.by_test.size() != kTestNames.size()) return {};
  std::string tests = "exact sizes:";
  for (size_t t = 0; t < row.by_test.size(); ++t) {
    const auto& by = row.by_test[t];
    tests += std::string(t ? ";" : "") + " " + std::string(kTestNames[t].first) + " " +
             (by ? std::to_string(by->control_soaks) + " (power " + ReadableText(by->power) +
                       ", size " + ReadableText(by->size) + ")"
                 : "beyond reach");
  }
  return tests;
}

std::string QuickLooksText(const PlanRow& row) {
  std::string looks = "quick looks (closed forms):";
  for (size_t m = 0; m < row.closed_forms.size(); ++m) {
    const QuickLook& look = row.closed_forms[m];
    looks += std::string(m ? ";" : "") + " method " + std::to_string(m + 1) + " " +
             (look.control_soaks ? std::to_string(*look.control_soaks) : "beyond reach");
    if (look.test_power) looks += " (exact power " + ReadableText(*look.test_power) + ")";
  }
  return looks;
}

}  // namespace zelmora::plan

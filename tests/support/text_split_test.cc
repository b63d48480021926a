#include "support/text_split.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

using Parts = std::vector<std::string_view>;

TEST(SplitText, KeepsEveryPartEmptyOnesIncluded) {
  EXPECT_EQ(SplitText("a,b,c", ','), (Parts{"a", "b", "c"}));
  EXPECT_EQ(SplitText("a,,b,", ','), (Parts{"a", "", "b", ""}));
  EXPECT_EQ(SplitText("", ','), (Parts{""}));
  EXPECT_EQ(SplitText("1:5:2", ':'), (Parts{"1", "5", "2"}));
}

TEST(TrimBlanks, DropsSpacesAtBothEndsOnly) {
  EXPECT_EQ(TrimBlanks("  a b  "), "a b");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(TrimBlanks("\tx"), "\tx");
}

}  // namespace
}  // namespace zelmora

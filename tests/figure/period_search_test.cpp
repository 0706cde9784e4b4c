// The number of horizontal cycles after which the figure closes.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>

#include "console/console.h"
#include "figure_fixture.h"

namespace figure_testing {
namespace {

struct SearchCase {
  float ratio;
  std::optional<int> found;  // none: the search gives up and asks
  friend std::ostream& operator<<(std::ostream& out, const SearchCase& c) { return out << "ratio " << c.ratio; }
};

class PeriodSearchTest : public FigureFixture, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(PeriodSearchTest, CountFoundOrFallback) {
  const SearchCase& c = GetParam();
  script({"77", enter});  // the fallback's answer
  RunResult result = run([&] {
    figure::showTitleScreen();
    console::setTextWindow(19, 24);
    st().settings.frequencyRatio = c.ratio;
    figure::searchColorCyclePeriod();
  });
  ASSERT_FALSE(result.exited);
  ASSERT_FALSE(result.scriptEnded);
  if (c.found) {
    EXPECT_EQ(st().settings.colorCyclePeriod, *c.found);
    EXPECT_EQ(rowText(19), std::string(80, ' ')) << "nothing is printed when a count is found";
  } else {
    EXPECT_EQ(st().settings.colorCyclePeriod, 77);
    EXPECT_EQ(textAt(19, 15, 33), "Can't Set Automatic Color Period,");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Ratios, PeriodSearchTest,
    ::testing::Values(SearchCase{1.0f, 1}, SearchCase{0.5f, 2}, SearchCase{1.5f, 2}, SearchCase{0.75f, 4},
                      SearchCase{1.25f, 4}, SearchCase{0.2f, 5},       // 1.49E-08 above a whole number
                      SearchCase{0.1f, 10}, SearchCase{0.333333f, 3},  // 0.999999: above the upper bound
                      SearchCase{0.6666f, 3}, SearchCase{0.9999f, 1}, SearchCase{0.0f, 1}, SearchCase{-0.5f, 2},
                      SearchCase{0.0101f, 99}, SearchCase{0.01f, {}},  // the 100th turn closes; the count decides
                      SearchCase{1.01f, {}}, SearchCase{1.0001f, {}}, SearchCase{1.618f, {}},
                      SearchCase{0.999f, {}},    // equals the upper bound: not above it
                      SearchCase{0.0001f, {}}),  // equals the lower bound: not below it
    [](const ::testing::TestParamInfo<SearchCase>& test) { return "case" + std::to_string(test.index); });

}  // namespace
}  // namespace figure_testing

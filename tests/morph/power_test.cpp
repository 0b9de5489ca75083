// Score powers from the table are the doubles std::pow gives, inside and outside it.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "morph/internal.h"

namespace pramek::testing {
namespace {

// Pairs a power function with the base it must reproduce; the name becomes part of the test name.
struct PowerCase {
  const char* name;
  double (*power)(int);
  double base;
};

class PowerTest : public ::testing::TestWithParam<PowerCase> {};

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_P(PowerTest, MatchesStdPowBitForBit) {
  const PowerCase& c = GetParam();
  // Covers both table ends and the fallback beyond them.
  for (int n = -40; n <= 40; ++n) {
    // The exponent is passed as a double so that the reference is the double overload of std::pow,
    // the result the function has to equal to the last bit.
    const double want = std::pow(c.base, static_cast<double>(n));
    EXPECT_TRUE(sameBits(c.power(n), want)) << c.name << " n=" << n << " got " << c.power(n)
                                            << " want " << want;
  }
}

INSTANTIATE_TEST_SUITE_P(Bases, PowerTest,
                         ::testing::Values(PowerCase{"five", morph::powerOfFive, 5.0},
                                           PowerCase{"twoHundred", morph::powerOf200, 200.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Whole powers of five below 2^53 fit a double without rounding, so plain equality is right here;
// 5^10 = 9,765,625 is far below that limit.
TEST(PowerTest, SmallPowersOfFiveAreExact) {
  const struct {
    int n;
    double want;
  } cases[] = {{0, 1.0}, {1, 5.0}, {2, 25.0}, {3, 125.0}, {6, 15625.0}, {10, 9765625.0}};
  for (const auto& c : cases) EXPECT_EQ(morph::powerOfFive(c.n), c.want) << "n=" << c.n;
}

}  // namespace
}  // namespace pramek::testing

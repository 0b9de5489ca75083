#include "builder/model_values.h"

#include <gtest/gtest.h>

#include <map>

namespace pramek::builder {
namespace {

std::map<std::string, int64_t> sorted(const AnalysisCounts& c) { return {c.begin(), c.end()}; }

TEST(ModelValues, SmoothWithPrior) {
  struct Case {
    const char* name;
    AnalysisCounts context, word;
    double prior;
    int64_t scale;
    std::map<std::string, int64_t> expected;
  };
  const Case cases[] = {
      {"raw counts pass through", {{"A", 3}, {"B", 1}}, {{"A", 90}, {"B", 10}}, 0, 1,
       {{"A", 3}, {"B", 1}}},
      {"scale only", {{"A", 3}}, {{"A", 90}, {"B", 10}}, 0, 10, {{"A", 30}}},
      // The word's other analysis enters with its share: 10 * (0 + 2 * 0.9) = 18, while
      // the one the context showed twice keeps 10 * (2 + 2 * 0.1) = 22.
      {"unseen analysis of the word listed", {{"B", 2}}, {{"A", 90}, {"B", 10}}, 2, 10,
       {{"A", 18}, {"B", 22}}},
      // A thin context no longer outvotes a word that is nearly always A...
      {"thin context loses", {{"B", 1}}, {{"A", 95}, {"B", 5}}, 5, 10,
       {{"A", 48}, {"B", 13}}},
      // ...a well-attested one still does.
      {"strong context wins", {{"B", 40}}, {{"A", 95}, {"B", 5}}, 5, 10,
       {{"A", 48}, {"B", 403}}},
      {"share rounding to zero left out", {{"A", 1}}, {{"A", 999}, {"B", 1}}, 1, 10,
       {{"A", 20}}},
      {"word without counts", {{"A", 2}}, {}, 5, 10, {{"A", 20}}},
      {"zero and negative word counts ignored", {{"A", 1}}, {{"A", 1}, {"B", 0}, {"C", -4}}, 1, 1,
       {{"A", 2}}},
      {"scale below 1 taken as 1", {{"A", 2}}, {}, 0, 0, {{"A", 2}}},
  };
  for (const Case& k : cases)
    EXPECT_EQ(sorted(smoothWithPrior(k.context, k.word, k.prior, k.scale)), k.expected) << k.name;
}

TEST(ModelValues, RatioValue) {
  struct Case {
    const char* name;
    int64_t pair, left, right, total;
    double scale, prior;
    int64_t expected;
  };
  const Case cases[] = {
      {"independent pair gives the scale", 10, 100, 100, 1000, 3, 0, 3},
      {"frequent morphemes no longer inflate", 1000, 10000, 10000, 100000, 3, 0, 3},
      {"associated pair", 50, 100, 100, 1000, 3, 0, 15},
      // Seen twice where 0.01 was expected: 200 times independence raw, 3 times with one
      // pseudo-count.
      {"thin pair pulled towards 1", 2, 10, 10, 10000, 3, 1, 9},
      {"thin pair without prior", 2, 10, 10, 10000, 3, 0, 600},
      {"never below 1", 1, 1000, 1000, 1000, 1, 0, 1},
      {"missing marginals", 5, 0, 10, 100, 3, 1, 1},
  };
  for (const Case& k : cases)
    EXPECT_EQ(ratioValue(k.pair, k.left, k.right, k.total, k.scale, k.prior), k.expected) << k.name;
}

}  // namespace
}  // namespace pramek::builder

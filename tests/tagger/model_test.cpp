/*
 * Pins down the parts the tagging model is built from: its weight sets, the memo for powers, the
 * parsers for record values and the record lookups. The parsers run on literal strings and need no
 * model. Most lookup tests first call use(), which sets up the model for a configuration and,
 * where given, a memory budget. A missing record shows up as a false result, whatever the reason
 * for the miss.
 */
#include "tagger/model.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/dictionary_set.h"
#include "tagger_fixture.h"

namespace pramek::test {
namespace {

// Equation 0 has a set of its own; 1, 2 and the out-of-range -1 all share the other one.
TEST(ModelWeights, TwoSetsByProbabilityEquation) {
  struct Case {
    int equation;
    double w[6];
  };
  const Case cases[] = {
      {0, {0.3, 0.6, 0.25, 0.5, 0.4, 0.15}},
      {1, {1.0, 0.2, 0.09, 0.11, 0.1, 0.13}},
      {2, {1.0, 0.2, 0.09, 0.11, 0.1, 0.13}},
      {-1, {1.0, 0.2, 0.09, 0.11, 0.1, 0.13}},
  };
  for (const Case& c : cases) {
    const ModelWeights w = weightsFor(c.equation);
    // The order here must match the columns of w in the table above, or weights would be compared
    // with the wrong numbers.
    const double got[6] = {w.pairScale,    w.adExponent,   w.ldExponent,
                           w.pairExponent, w.leftExponent, w.rightExponent};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(got[i], c.w[i]) << "equation " << c.equation << " weight " << i;
  }
}

// The memo must give pow's result bit for bit: for inputs that share a slot, for inputs
// equal as numbers but not as bits (+0 and -0), and when the exponent changes.
TEST(PowMemo, SameBitsAsPow) {
  // 0.1 + 1e-17 is not 0.1 again: doubles there lie about 1.4e-17 apart, so the sum rounds up to
  // the next one. A memo that compared inputs loosely could return its neighbour's result.
  std::vector<double> inputs = {0.0, -0.0, 1.0, 0.5, 0.1, 0.1 + 1e-17, 2.0, 1e-300, 7.25, -0.0, 0.0};
  for (int i = 1; i <= 3000; ++i) inputs.push_back(i * 0.37);  // more inputs than slots
  for (int i = 3000; i >= 1; i -= 7) inputs.push_back(i * 0.37);  // and again, after eviction
  PowMemo memo;
  // The exponent 3 makes the sign of zero visible, as pow(-0.0, 3) is -0.0 while pow(0.0, 3) is
  // +0.0. Going back to 0.6 afterwards checks that results for 3 are not reused.
  for (double exponent : {0.6, 3.0, 0.6, 0.15}) {
    for (double x : inputs) {
      const double want = std::pow(x, exponent), got = memo(x, exponent);
      // Comparing the doubles themselves would accept +0 for -0, so the bit patterns are compared.
      EXPECT_EQ(std::bit_cast<uint64_t>(got), std::bit_cast<uint64_t>(want)) << x << "^" << exponent;
    }
  }
}

// Reading stops at the first character that does not fit, so "12abc" gives 12, and text without a
// leading number gives 0.
TEST(ModelValues, ScanNumbers) {
  EXPECT_EQ(scanInt32("123"), 123);
  EXPECT_EQ(scanInt32("-45"), -45);
  EXPECT_EQ(scanInt32("+7"), 7);
  EXPECT_EQ(scanInt32("12abc"), 12);
  EXPECT_EQ(scanInt32(" 9"), 9);
  EXPECT_EQ(scanInt32("abc"), 0);
  EXPECT_EQ(scanInt32(""), 0);
  EXPECT_EQ(scanInt32("-"), 0);
  // Integers out of range are clamped to the nearest limit.
  EXPECT_EQ(scanInt32("99999999999999999999"), INT_MAX);
  EXPECT_EQ(scanInt32("-99999999999999999999"), INT_MIN);

  EXPECT_DOUBLE_EQ(scanReal("0.5"), 0.5);
  EXPECT_DOUBLE_EQ(scanReal("+2.5e1"), 25.0);
  EXPECT_DOUBLE_EQ(scanReal("-3"), -3.0);
  EXPECT_DOUBLE_EQ(scanReal("1.5x"), 1.5);
  EXPECT_EQ(scanReal("x1"), 0.0);
  EXPECT_EQ(scanReal(""), 0.0);
  EXPECT_EQ(scanReal("+"), 0.0);
  // A real that overflows reads as 0, unlike the clamped integers above.
  EXPECT_EQ(scanReal("1e999999"), 0.0);
}

TEST(ModelValues, CountListPairsInOrderOddTokenIgnored) {
  std::vector<CountEntry> out;
  // Runs of blanks, tabs and line ends separate tokens. The fifth token has no count to pair with
  // and is dropped, leaving two entries.
  parseCountList("a/NNG 3\tb/VV+c/EC  -2\r\nlonely", out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].analysis, "a/NNG");
  EXPECT_EQ(out[0].count, 3);
  EXPECT_EQ(out[1].analysis, "b/VV+c/EC");
  EXPECT_EQ(out[1].count, -2);

  // A count that is no number becomes 0 but still uses up its token, so y/NNG is paired with 5 and
  // not shifted. The same vector is reused, and each call replaces its contents.
  parseCountList("x/NNG many y/NNG 5", out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].count, 0);
  EXPECT_EQ(out[1].count, 5);

  parseCountList("", out);
  EXPECT_TRUE(out.empty());
  parseCountList("   \n", out);
  EXPECT_TRUE(out.empty());
}

TEST(ModelValues, TwoByteCharactersAreNeverSplit) {
  std::vector<CountEntry> out;
  // 0xB0 0x20 is a (corrupt) two-byte character whose second byte is a blank.
  const std::string corrupt("a\xB0 b 4");
  // If the blank inside the character ended the token, the first pair would be "a\xB0" with the
  // count "b", and 4 would be left over.
  parseCountList(corrupt, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].analysis, "a\xB0 b");
  EXPECT_EQ(out[0].count, 4);
  // A lead byte at the very end of the value.
  const std::string cut("a 1 \xB0");
  parseCountList(cut, out);
  ASSERT_EQ(out.size(), 1u);
  std::vector<WeightedEntry> left, right;
  // Here the cut byte stands where the weight of x belongs, so the pair is kept with weight 0. In
  // the count list above it was a lone token and was dropped.
  const std::string cutWeighted("1 x \xB0");
  parseWeightedList(cutWeighted, left, right);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].text, "x");
  EXPECT_EQ(left[0].weight, 0.0);
  EXPECT_TRUE(right.empty());
}

TEST(ModelValues, WeightedListLeftThenRight) {
  std::vector<WeightedEntry> left, right;
  // The leading 2 says how many pairs go left: a and b do, and c, the remaining pair, goes right.
  parseWeightedList("2 a 0.5 b 1.5 c 2", left, right);
  ASSERT_EQ(left.size(), 2u);
  ASSERT_EQ(right.size(), 1u);
  EXPECT_EQ(left[0].text, "a");
  EXPECT_EQ(left[0].weight, 0.5);
  EXPECT_EQ(left[1].text, "b");
  EXPECT_EQ(left[1].weight, 1.5);
  EXPECT_EQ(right[0].text, "c");
  EXPECT_EQ(right[0].weight, 2.0);

  parseWeightedList("0 a 1 b 2", left, right);
  EXPECT_TRUE(left.empty());
  ASSERT_EQ(right.size(), 2u);

  // N beyond the pairs: only left entries; a trailing token without weight is ignored.
  parseWeightedList("5 a 1 b 2 c", left, right);
  EXPECT_EQ(left.size(), 2u);
  EXPECT_TRUE(right.empty());

  // Malformed N and weights read as 0.
  parseWeightedList("x a w b 2", left, right);
  EXPECT_TRUE(left.empty());
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(right[0].weight, 0.0);
  EXPECT_EQ(right[1].weight, 2.0);

  parseWeightedList("", left, right);
  EXPECT_TRUE(left.empty());
  EXPECT_TRUE(right.empty());
}

class ModelLookup : public TaggerTest {};

TEST_F(ModelLookup, SameAnswersInMemoryAndOnDisk) {
  // The budgets of 1 GiB and 0 must give the same answers, hits and misses alike.
  for (uint32_t budget : {1u << 30, 0u}) {
    use(Config{}, budget);
    std::string value;
    ASSERT_TRUE(model->lookupModelRecord(ModelPair::biLD, K("는/ETM 새__01/NNG"), value)) << budget;
    EXPECT_EQ(value, "500");
    ASSERT_TRUE(model->lookupModelRecord(ModelPair::firstA, K("사과"), value));
    EXPECT_EQ(U(value), "사과__02/NNG 7 사과__03/NNG 7");
    // Keys match as a whole, so the beginning of a stored key is a miss. The next line asks for a
    // key that biLD has in another pair, where it must miss too.
    EXPECT_FALSE(model->lookupModelRecord(ModelPair::biLD, K("는/ETM 새"), value));
    EXPECT_FALSE(model->lookupModelRecord(ModelPair::biAF, K("는/ETM 새__01/NNG"), value));
  }
}

TEST_F(ModelLookup, WithStemsTriesPrefixThenStemsInOrder) {
  use(Config{});
  std::string scratch;
  std::string_view value;
  const std::vector<std::string> stems = {K("가"), K("갈"), K("돌아가")};
  // Neither the prefix 갔다 nor the stem 가 has a record with 교에, as the last check of this test
  // shows. 갈 therefore answers, although 돌아가 has a record as well.
  ASSERT_TRUE(model->lookupWithStems(ModelPair::biEF, K("교에"), K("갔다"), stems, value, scratch));
  EXPECT_EQ(U(std::string(value)), "1 에/JKB 0.5 갈__02/VV 0.8");
  // With the two stems swapped, the record of 돌아가 is returned, so the caller's order decides and
  // not the length or the stored order.
  ASSERT_TRUE(model->lookupWithStems(ModelPair::biEF, K("교에"), K("x"), {K("돌아가"), K("갈")}, value,
                                     scratch));
  EXPECT_EQ(U(std::string(value)), "1 교에/NNP 1000 돌아가__01/VV 1000");
  // The prefix form comes first.
  ASSERT_TRUE(model->lookupWithStems(ModelPair::biAF, K("그는"), K("집에"), stems, value, scratch));
  EXPECT_EQ(value.substr(0, 2), "2 ");
  EXPECT_FALSE(model->lookupWithStems(ModelPair::biEF, K("교에"), K("갔다"), {K("가")}, value, scratch));
}

TEST_F(ModelLookup, UnloadedOrMissingPairsOnlyMiss) {
  installConfig(Config{});
  installDictionarySet(nullptr);
  {
    // The inner block ends this model's life before another dictionary set is installed.
    TaggingModel noSet(fixturePairDirectory());
    std::string value;
    EXPECT_FALSE(noSet.lookupModelRecord(ModelPair::biLD, K("는/ETM 새__01/NNG"), value));
  }
  // A set whose slots were never loaded and a directory without the pair files.
  installDictionarySet(std::make_unique<DictionarySet>());
  TaggingModel empty("/nonexistent-pramek-dir/");
  std::string value;
  for (ModelPair p : {ModelPair::firstA, ModelPair::biAD, ModelPair::biLD, ModelPair::biAF,
                      ModelPair::biEF, ModelPair::biFF})
    EXPECT_FALSE(empty.lookupModelRecord(p, K("사과"), value)) << modelPairName(p);
  // Leaves no dictionary set behind for the tests that run later.
  installDictionarySet(nullptr);
}

TEST_F(ModelLookup, WeightsFollowTheConfigurationAtConstruction) {
  Config cfg;
  cfg.probability_equation = 1;
  use(cfg);
  EXPECT_EQ(model->weights().pairScale, 1.0);
  EXPECT_EQ(model->weights().rightExponent, 0.13);
  // The changed configuration takes effect through the second use(), which must replace the
  // weights of equation 1 with those of equation 0.
  cfg.probability_equation = 0;
  use(cfg);
  EXPECT_EQ(model->weights().pairScale, 0.3);
}

TEST_F(ModelLookup, ClearCachesEmptiesBoth) {
  use(Config{});
  // Both caches are filled by hand, so the test fails if clearCaches misses either of them.
  model->cacheMap["a"] = "b";
  model->cacheList.push_back("c");
  model->clearCaches();
  EXPECT_TRUE(model->cacheMap.empty());
  EXPECT_TRUE(model->cacheList.empty());
}

}  // namespace
}  // namespace pramek::test

// Compound nouns: the split order, segmentation-time candidates and the post-tagging
// splitter with its cache.
#include <cmath>

#include "morph_fixture.h"

namespace pramek::testing {
namespace {

TEST(SplitOrderTest, MiddleFirstThenMirroredPairs) {
  EXPECT_EQ(splitOrder(8), (std::vector<int>{4, 2, 6}));
  EXPECT_EQ(splitOrder(6), (std::vector<int>{2, 4}));
  EXPECT_EQ(splitOrder(10), (std::vector<int>{4, 6, 2, 8}));
  EXPECT_EQ(splitOrder(12), (std::vector<int>{6, 4, 8, 2, 10}));
  EXPECT_EQ(splitOrder(4), (std::vector<int>{2}));
  EXPECT_TRUE(splitOrder(2).empty());
}

class CompoundTest : public MorphTest {
 protected:
  void SetUp() override {
    MorphTest::SetUp();
    cfg.analyzeMore = 6;  // three syllables, stored in bytes
    cfg.analyzeMoreNNG = 0;
    cfg.analyzeMoreMiniFreq = 10;
  }
  std::string split(const std::string& analysis, bool user = false) {
    Candidate c(K(analysis), 1.0, user);
    parseMorphemes(c);
    splitCompoundNouns(*analyzer, c);
    return U(c.analysis);
  }
};

// 국립 (30) + 도서관 (60) through NNG NNG = 50 x 0.000913, both Nominal:
// 2 x 30 x 60 x u x (1.2 - 30/90) / 5.
const double kLibrary = 2 * 30 * 60 * (50 * 0.000913) * (1.2 - 30.0 / 90) / 5;

TEST_F(CompoundTest, CompoundNounAnalysisJoinsKnownNouns) {
  build();
  CandidateList out;
  compoundNounAnalysis(*analyzer, K("국립도서관"), out, 1);
  expectList(out, {{"국립/NNG+도서관/NNG", kLibrary}});
  CandidateList none;
  compoundNounAnalysis(*analyzer, K("국립도서관"), none, 0);
  EXPECT_TRUE(none.empty());
}

TEST_F(CompoundTest, SegmentationTriesCompoundBeforeAKnownEnding) {
  build();
  CandidateList out;
  EXPECT_EQ(segmentRun(*analyzer, K("도서관국립을"), out, false, false), Guessed);
  // 도서관 + 국립 (same value as above), x 1e-10, joined with 을/JKO through the tag
  // pair NNG JKO = 4 x 0.226572 and divided by 5^2; the noun guess of the whole
  // prefix (0.625 / 200^5) follows.
  const double compound = kLibrary * 1e-10 * 4 * 0.226572 * 250 / 25;
  const double guess = 0.625 / 3.2e11 * 4 * 0.226572 * std::pow(250.0, 0.075) / 5;
  expectList(out, {{"도서관/NNG+국립/NNG+을/JKO", compound}, {"도서관국립/NNG+을/JKO", guess}});
}

TEST_F(CompoundTest, SplitterRules) {
  build();
  // A long proper noun is split; its proper-noun part is split again.
  EXPECT_EQ(split("서울국립도서관/NNP+을/JKO"), "서울/NNP+국립/NNG+도서관/NNG+을/JKO");
  EXPECT_EQ(split("국립도서관/NNP"), "국립/NNG+도서관/NNG");
  // Common nouns stay whole unless analyzeMoreNNG is 1.
  EXPECT_EQ(split("국립도서관/NNG"), "국립도서관/NNG");
  // User-dictionary candidates are never split.
  EXPECT_EQ(split("국립도서관/NNP", true), "국립도서관/NNP");

  cfg.analyzeMoreNNG = 1;
  installConfig(cfg);
  analyzer->clearCaches();
  EXPECT_EQ(split("국립도서관/NNG"), "국립/NNG+도서관/NNG");

  // Shorter than analyzeMore: untouched.
  cfg.analyzeMore = 12;
  installConfig(cfg);
  EXPECT_EQ(split("국립도서관/NNP"), "국립도서관/NNP");

  // Both sides known but the left best (30) falls below the least frequency.
  cfg.analyzeMore = 6;
  cfg.analyzeMoreMiniFreq = 50;
  installConfig(cfg);
  analyzer->clearCaches();
  EXPECT_EQ(split("국립도서관/NNP"), "국립도서관/NNP");
}

TEST_F(CompoundTest, CacheHoldsAHundredNouns) {
  build();
  MorphemeList parts;
  splitNoun(*analyzer, K("국립도서관"), parts);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(U(parts[1].text), "도서관/NNG");
  EXPECT_EQ(parts[1].tag, "NNG");
  splitNoun(*analyzer, K("가"), parts);  // one syllable: no split position
  EXPECT_TRUE(parts.empty());
  for (int i = 0; i < 98; ++i) splitNoun(*analyzer, "noun" + std::to_string(i), parts);
  EXPECT_EQ(analyzer->compoundCache.size(), 100u);
  EXPECT_TRUE(analyzer->compoundCache.count(K("국립도서관")));
  splitNoun(*analyzer, "one more", parts);
  EXPECT_EQ(analyzer->compoundCache.size(), 100u);
  EXPECT_FALSE(analyzer->compoundCache.count(K("국립도서관")));
}

}  // namespace
}  // namespace pramek::testing

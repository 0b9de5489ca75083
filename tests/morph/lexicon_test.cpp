/*
 * Checks the analyzer's lexicon side: word lookups, connection values, noun similarity with its
 * cache, user-dictionary entries and missing files. Each test sets the configuration and any
 * customDic.txt first, then calls build(), because the analyzer picks both up when it is
 * constructed. The parameterised tests run once with the dictionaries in memory and once on disk
 * and expect equal results. The TEST_F cases share the fixture but have no parameter, so they must
 * not call GetParam().
 */
#include <cmath>

#include "morph_fixture.h"

namespace pramek::testing {
namespace {

class LexiconTest : public MorphTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LexiconTest, WholeAndPieceAnalysesSplitOrMergedByMaximum) {
  build(GetParam());
  CandidateList full, pieces;
  EXPECT_TRUE(analyzer->lookupLexicon(K("가아"), full, &pieces));
  expectList(full, {{"가/VV+아/EC", 30}});
  expectList(pieces, {{"가/VV+아/EC", 5}});

  // Without a pieces list both kinds land in one list, and an analysis found as both keeps the
  // larger score: max(30, 5) = 30, not the sum 35.
  CandidateList merged;
  EXPECT_TRUE(analyzer->lookupLexicon(K("가아"), merged, nullptr));
  expectList(merged, {{"가/VV+아/EC", 30}});

  CandidateList none;
  EXPECT_FALSE(analyzer->lookupLexicon(K("없는말"), none, nullptr));
  EXPECT_TRUE(none.empty());
}

TEST_P(LexiconTest, ConnectionValuesSimilarityVersionAndReference) {
  build(GetParam());
  EXPECT_DOUBLE_EQ(analyzer->connectionValue(K("책/NNG 을/JKO")), 0.5);
  EXPECT_DOUBLE_EQ(analyzer->connectionValue(K("책/NNG 를/JKO")), 0.0);
  // A record too short to hold a double reads as absent.
  EXPECT_DOUBLE_EQ(analyzer->connectionValue(K("짧")), 0.0);

  // Similarity is the cosine of the two attribute vectors. 사과 has length sqrt(9 + 16) = 5, so with
  // itself it gives 25 / (5 * 5) = 1; the tolerance covers rounding in the square roots.
  EXPECT_NEAR(analyzer->nounSimilarity(K("사과/NNG"), K("사과/NNG")), 1.0, 1e-12);
  // left {fruit 3, food 4}, right {fruit 1, ship 1}: 3 / (5 * sqrt 2)
  EXPECT_NEAR(analyzer->nounSimilarity(K("사과/NNG"), K("배/NNG")), 3 / (5 * std::sqrt(2.0)),
              1e-12);
  // The left vector is read as integers (2.5 -> 2), the right as reals.
  EXPECT_NEAR(analyzer->nounSimilarity(K("책/NNG"), K("책/NNG")),
              (2 * 2.5 + 1) / (std::sqrt(5.0) * std::sqrt(7.25)), 1e-12);
  // An unknown noun and a pair without a common attribute both give exactly 0, so no tolerance is
  // needed.
  EXPECT_EQ(analyzer->nounSimilarity(K("사과/NNG"), K("없음/NNG")), 0.0);
  EXPECT_EQ(analyzer->nounSimilarity(K("사과/NNG"), K("책/NNG")), 0.0);

  EXPECT_EQ(analyzer->learnedDictionaryVersion(), "2024");
  EXPECT_DOUBLE_EQ(analyzer->referenceScore, 250.0);
  EXPECT_TRUE(errors.empty()) << errors;
}

INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, LexiconTest, ::testing::Values(false, true));

TEST_F(LexiconTest, SimilarityCacheKeepsAHundredOldestOut) {
  build();
  analyzer->cachedSimilarity(K("사과/NNG"), K("배/NNG"));
  // One real pair plus 99 made-up ones fill the cache to 100. The next new pair must push out the
  // first one inserted, which is why that key, the two nouns joined by a blank, is checked before
  // and after.
  for (int i = 0; i < 99; ++i) analyzer->cachedSimilarity(std::to_string(i), "y");
  EXPECT_EQ(analyzer->similarityCache.size(), 100u);
  EXPECT_TRUE(analyzer->similarityCache.count(K("사과/NNG 배/NNG")));
  analyzer->cachedSimilarity("new", "y");
  EXPECT_EQ(analyzer->similarityCache.size(), 100u);
  EXPECT_FALSE(analyzer->similarityCache.count(K("사과/NNG 배/NNG")));
  analyzer->clearCaches();
  EXPECT_TRUE(analyzer->similarityCache.empty());
}

TEST_F(LexiconTest, UserDictionaryMergesIntoLookups) {
  writeCustomDic(K("파이썬 책\r\n파이썬/NNP 책/NNP\r\n"));
  build();
  // Only in the user dictionary: b = 1, whole-word value scores 500.
  CandidateList full, pieces;
  EXPECT_TRUE(analyzer->lookupLexicon(K("파이썬"), full, &pieces));
  expectList(full, {{"파이썬/NNP", 500}});
  EXPECT_TRUE(full[0].userEntry);
  EXPECT_TRUE(pieces.empty());
  // With a ckma record: b = its best score (20); the new analysis is appended.
  CandidateList book;
  // The user score is 500 x b, so 책/NNP gets 500 x 20 = 10,000, while the lexicon's own 책/NNG
  // keeps 20 and stays unflagged.
  EXPECT_TRUE(analyzer->lookupLexicon(K("책"), book, nullptr));
  expectList(book, {{"책/NNG", 20}, {"책/NNP", 500 * 20}});
  EXPECT_FALSE(book[0].userEntry);
  EXPECT_TRUE(book[1].userEntry);
}

TEST_F(LexiconTest, MissingFilesReportedAndBehaveAsEmpty) {
  cfg.Noun_Attribute = 1;
  installConfig(cfg);
  std::string errorText;
  // These slots are never loaded, so the lookups below run with no dictionary behind them.
  DictSlot a, b;
  MorphAnalyzer empty(dir + "nowhere/", &errorText, a, b);
  for (const char* name : {"ckma.dic", "ckma.idx", "nounAttributeM.dic", "nounAttributeM.idx"})
    EXPECT_NE(errorText.find("can not open file : \n" + dir + "nowhere/" + name),
              std::string::npos)
        << name;
  EXPECT_EQ(U(empty.learnedDictionaryVersion()), "모름");
  EXPECT_DOUBLE_EQ(empty.referenceScore, 100.0);
  EXPECT_EQ(empty.connectionValue("VV EP"), 0.0);
  EXPECT_EQ(empty.nounSimilarity("a/NNG", "a/NNG"), 0.0);

  // With noun attributes off, the absent attribute pair must not be reported, while the main
  // lexicon still must be.
  cfg.Noun_Attribute = 0;
  installConfig(cfg);
  std::string quiet;
  MorphAnalyzer noAttributes(dir + "nowhere/", &quiet, a, b);
  EXPECT_EQ(quiet.find("nounAttributeM"), std::string::npos);
  EXPECT_NE(quiet.find("ckma.idx"), std::string::npos);
}

}  // namespace
}  // namespace pramek::testing

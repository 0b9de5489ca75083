#include <gtest/gtest.h>

#include "batch/batch_fixture.h"
#include "morph/analyzer.h"
#include "tools/keywords.h"
#include "tools/new_words.h"

namespace pramek {
namespace {

class NewWordsTest : public testing::EngineFixture {};

TEST_F(NewWordsTest, GuessedWordsListedOnceWithTheirAnalysis) {
  start();
  // 먹방 is unknown to the fixture lexicon, three times; the rest is known.
  putCp949("in.txt", "먹방 나는 간다\n먹방\n\n너도 먹방\n");
  std::string error;
  std::string t = extractNewWords(*engine_, path("in.txt"), &error);
  EXPECT_TRUE(testing::isTimeText(t)) << t;
  EXPECT_EQ(error, "");
  EXPECT_EQ(cp949ToUtf8(slurp(path("new_word.txt"))), "먹방\n먹방/NNG\n\n");
  EXPECT_EQ(cp949ToUtf8(slurp(path("in.txt.tag"))),
            "먹방/NNG 나/NP+는/JX 가/VV+ㄴ다/EF\n먹방/NNG\n너/NP+도/JX 먹방/NNG\n");
  // The collection and the mode are left as they were found.
  EXPECT_TRUE(engine_->analyzer->newWords.empty());
  EXPECT_EQ(engine_->analyzer->newWordMode, 0);

  // Every eojeol known: an empty list replaces the old one.
  putCp949("known.txt", "나는 간다\n");
  extractNewWords(*engine_, path("known.txt"));
  EXPECT_EQ(slurp(path("new_word.txt")), "");

  put("new_word.txt", "old");
  EXPECT_EQ(extractNewWords(*engine_, path("absent.txt"), &error), "no file");
  EXPECT_NE(error.find("absent.txt"), std::string::npos);
  EXPECT_EQ(slurp(path("new_word.txt")), "old");
}

class KeywordsTest : public testing::EngineFixture {
 protected:
  // Analyses of the adnominal example for the fixture lexicon.
  void lexicon() {
    fx_.pair("ckma", {
                         {"나는", "1 나/NP+는/JX# 100"},
                         {"간다", "1 가/VV+ㄴ다/EF# 100"},
                         {"맛있는", "1 맛있/VA+는/ETM# 100"},
                         {"사과를", "1 사과/NNG+를/JKO# 100"},
                         {"먹는", "1 먹/VV+는/ETM# 100"},
                         {"사람", "1 사람/NNG# 100"},
                     });
  }
  static std::string dump(const std::map<std::string, std::vector<KeywordForm>>& map) {
    std::string out;
    for (const auto& [key, forms] : map)
      for (const KeywordForm& f : forms)
        out += cp949ToUtf8(key + " " + f.surface + " " + f.morphemes) + " " +
               std::to_string(static_cast<int>(f.count)) + "\n";
    return out;
  }
  void record(KeywordCollections& k, const char* surface, const char* analysis) {
    recordKeywords(*engine_, k, utf8ToCp949(surface), Candidate(utf8ToCp949(analysis), 1));
  }
};

TEST_F(KeywordsTest, FormsOfOneEojeol) {
  start();
  KeywordCollections k;
  record(k, "맛있는", "맛있/VA+는/ETM");
  record(k, "먹었던", "먹/VV+었/EP+던/ETM");
  record(k, "먹고", "먹/VV+고/EC");               // no adnominal ending: nothing
  record(k, "먹이는", "먹/VV+이/VX+는/ETM");       // another tag closes the form
  record(k, "학생들이", "학생/NNG+들__09/XSN+이/JKS");
  record(k, "과학적인", "과학/NNG+적/XSN+이/VCP+ㄴ/ETM");
  record(k, "한국사람", "한국/NNP+사람/NNG");
  record(k, "맛있는", "맛있/VA+는/ETM");
  record(k, "2개", "2/SN+개/NNB");                 // no noun group, no predicate
  record(k, "컴퓨터를", "컴퓨터/NNG+를/JKO+가/VV");  // the run cannot be aligned: skipped
  record(k, "A사과", "사과/NNG");                  // one run, one group
  record(k, "사과A배", "사과/NNG");                // two runs, one group: nothing
  EXPECT_EQ(dump(k.keywordPredicates),
            "맛있/VA 맛있는 맛있/VA+는/ETM 2\n"
            "먹/VV 먹었던 먹/VV+었/EP+던/ETM 1\n");
  EXPECT_EQ(dump(k.keywordNouns),
            "사과/NNG 사과 사과/NNG 1\n"
            "사람/NNG 한국사람 한국/NNP+사람/NNG 1\n"
            "적/XSN 과학적 과학/NNG+적/XSN 1\n"
            "학생/NNG 학생 학생/NNG 1\n");
}

TEST_F(KeywordsTest, StopWordsByHeadSurfaceOrMorphemes) {
  start();
  KeywordCollections k;
  k.keywordStopWords = {utf8ToCp949("먹/VV"), utf8ToCp949("사람"), utf8ToCp949("학생/NNG")};
  record(k, "먹는", "먹/VV+는/ETM");
  record(k, "먹었던", "먹/VV+었/EP+던/ETM");
  record(k, "사람", "사람/NNG");
  record(k, "한국사람", "한국/NNP+사람/NNG");
  record(k, "학생", "학생/NNG");
  record(k, "맛있는", "맛있/VA+는/ETM");
  EXPECT_EQ(dump(k.keywordPredicates), "맛있/VA 맛있는 맛있/VA+는/ETM 1\n");
  EXPECT_EQ(dump(k.keywordNouns), "사람/NNG 한국사람 한국/NNP+사람/NNG 1\n");
}

TEST_F(KeywordsTest, ListsAndScoredPairs) {
  lexicon();
  start();
  putCp949("in.txt", "맛있는 사과를 먹는 사람\n맛있는 사람\n");
  putCp949("stop.txt", "간다 ignored\n");
  KeywordCollections k;
  std::string error;
  std::string t = extractKeywords(*engine_, k, path("in.txt"), &error, path("stop.txt"));
  EXPECT_TRUE(testing::isTimeText(t)) << t;
  EXPECT_EQ(error, "");
  EXPECT_EQ(k.keywordStopWords.size(), 1u);
  // Totals decide the order, then key order.
  EXPECT_EQ(cp949ToUtf8(slurp(path("keyword_v.txt"))),
            "맛있/VA 2.000000 1\n\t맛있는 맛있/VA+는/ETM 2.000000\n"
            "먹/VV 1.000000 1\n\t먹는 먹/VV+는/ETM 1.000000\n");
  EXPECT_EQ(cp949ToUtf8(slurp(path("keyword_n.txt"))),
            "사람/NNG 2.000000 1\n\t사람 사람/NNG 2.000000\n"
            "사과/NNG 1.000000 1\n\t사과 사과/NNG 1.000000\n");
  // The fixture model has no pair evidence: (count product)^(1/4) / 1000, outcome -1,
  // largest first, ties in noun-then-predicate order.
  EXPECT_EQ(cp949ToUtf8(slurp(path("keyword2.txt"))),
            "맛있는 사람 0.001414 -1\n"
            "먹는 사람 0.001189 -1\n"
            "맛있는 사과 0.001189 -1\n"
            "먹는 사과 0.001000 -1\n");
  EXPECT_TRUE(k.keywordPredicates.empty());
  EXPECT_TRUE(k.keywordNouns.empty());
  EXPECT_NE(cp949ToUtf8(slurp(path("in.txt.tag"))).find("맛있/VA+는/ETM 사과/NNG+를/JKO"),
            std::string::npos);

  EXPECT_EQ(extractKeywords(*engine_, k, path("absent.txt"), &error, path("stop.txt")), "no file");
}

}  // namespace
}  // namespace pramek

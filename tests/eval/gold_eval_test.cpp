/*
 * Checks the evaluation of an analyzer against gold sentences, with expected counts worked out by
 * hand. The readers fill GoldSentence records; evaluate joins the surfaces of each sentence with
 * spaces, passes the text to a callback and compares the returned eojeol with the gold ones by
 * position. Lambdas stand in for the analyzer, so no dictionary is needed. Both sides are
 * normalised before they are compared, and a second, forgiving count also accepts the 아/어 and 았/었
 * swaps.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "eval/gold_eval.h"

namespace pramek::builder {
namespace {

TEST(GoldEval, HandWorkedSentence) {
  std::vector<GoldSentence> gold = {
      {"s1",
       {{"공부했다.", "공부/NNG+하/XSV+았/EP+다/EF+./SF"},
        {"먹었다", "먹/VV+었/EP+다/EF"},
        {"사과를", "사과/NNG+를/JKO"}}},
      {"s2", {{"가", "가/VV+아/EC"}, {"나", "나/NP"}}},
  };
  std::vector<std::string> seen;
  // Each returned eojeol holds the analysis, a status number and a symbol flag. The checks below
  // tie 1 to FWD, 2 to Guess and 3 to uk.
  auto analyze = [&](const std::string& text) {
    seen.push_back(text);
    std::vector<SystemEojeol> out;
    if (text == "공부했다. 먹었다 사과를") {
      out = {{"공부하/VV+였/EP+다/EF+./SF", 1, true},
             {"먹/VV+았/EP+다/EF", 2, false},
             {"사/NNG+과/NNG+를/JKO", 3, false}};
    } else {
      // With differing eojeol counts there is no pairing by position, so the whole sentence is set
      // aside with a note and adds nothing to the counts.
      out = {{"가나/NNG", 2, false}};  // one eojeol where gold has two
    }
    return out;
  };
  EvalReport r = evaluate(gold, analyze);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "공부했다. 먹었다 사과를");
  EXPECT_EQ(r.sentences, 1);
  EXPECT_EQ(r.outOfStep, 1);
  ASSERT_EQ(r.outOfStepNotes.size(), 1u);
  EXPECT_EQ(r.outOfStepNotes[0], "sentence s2: gold has 2 eojeol, system 1");

  EXPECT_EQ(r.all.eojeol, 3);
  EXPECT_EQ(r.all.exact, 1);           // the 하다 forms agree after normalisation
  EXPECT_EQ(r.all.exactForgiving, 2);  // 았/었
  // The first eojeol has five gold morphemes as written, but 공부/NNG+하/XSV is joined into one verb,
  // which leaves 4.
  EXPECT_EQ(r.all.goldMorphemes, 4 + 3 + 2);
  EXPECT_EQ(r.all.systemMorphemes, 4 + 3 + 3);
  // The first eojeol matches in full, the second in 먹 and 다, the third in 를 alone. That is 7
  // matches, so precision is 7/10 and recall 7/9.
  EXPECT_EQ(r.all.matchedMorphemes, 4 + 2 + 1);
  EXPECT_DOUBLE_EQ(r.all.precision(), 0.7);
  EXPECT_DOUBLE_EQ(r.all.recall(), 7.0 / 9.0);
  EXPECT_EQ(r.byStatus["FWD"].exact, 1);
  EXPECT_EQ(r.byStatus["Guess"].exactForgiving, 1);
  EXPECT_EQ(r.byStatus["uk"].matchedMorphemes, 1);
  EXPECT_EQ(r.withSymbol.eojeol, 1);
  EXPECT_EQ(r.withoutSymbol.eojeol, 2);
  // Confusions follow the strict comparison: the forgiven 았/었 pair is listed, while 공부했다, equal
  // after normalisation, is not.
  ASSERT_EQ(r.confusions.size(), 2u);
  EXPECT_EQ(r.confusions[0].first, "먹/VV+었/EP+다/EF => 먹/VV+았/EP+다/EF");
  EXPECT_EQ(r.confusions[1].first, "사과/NNG+를/JKO => 사/NNG+과/NNG+를/JKO");
  EXPECT_NE(formatReport(r).find("out of step (not scored): 1"), std::string::npos);
}

// The first four rows differ in notation and must agree strictly: a sense number, a root joined
// with 하, a Latin word tagged NNG or SL, and an ellipsis written as one mark or three. The others
// differ in substance, and a swapped vowel is the one difference forgiven.
TEST(GoldEval, NormalisationTable) {
  struct Case {
    const char* surface;
    const char* gold;
    const char* system;
    bool exact, forgiving;
  } cases[] = {
      {"한다", "하/VV+ㄴ다/EF", "하__01/VV+ㄴ다/EF", true, true},
      {"깨끗하다", "깨끗/XR+하/XSA+다/EF", "깨끗하/VA+다/EF", true, true},
      {"TV를", "TV/NNG+를/JKO", "TV/SL+를/JKO", true, true},
      {"와...", "와/IC+.../SE", "와/IC+./SF+./SF+./SF", true, true},
      {"잡았다", "잡/VV+았/EP+다/EF", "잡/VV+었/EP+다/EF", false, true},
      {"잡아", "잡/VV+아/EC", "잡/VV+어/EC", false, true},
      // Both slips in one eojeol are forgiven together.
      {"잡았어", "잡/VV+았/EP+어/EF", "잡/VV+었/EP+아/EF", false, true},
      {"사과", "사과/NNG", "사과/NNP", false, false},
  };
  for (const auto& c : cases) {
    // The counts cover a single eojeol, so exact and exactForgiving are each 0 or 1.
    EvalCounts e = scoreEojeol(c.surface, c.gold, c.system);
    EXPECT_EQ(e.exact == 1, c.exact) << c.gold << " / " << c.system;
    EXPECT_EQ(e.exactForgiving == 1, c.forgiving) << c.gold << " / " << c.system;
  }
  EXPECT_NE(normalisationDescription().find("sense numbers"), std::string::npos);
}

TEST(GoldEval, UnreadableGoldEojeolAreAnalyzedButNotScored) {
  std::vector<GoldSentence> gold(1);
  gold[0].id = "s";
  // The false flag marks gold eojeol without a usable analysis. They keep their place in the
  // sentence, because dropping them would shift the pairing of 수 with the system's fourth eojeol.
  gold[0].eojeol = {{"사과를", "사과/NNG+를/JKO"}, {"적응", "", false}, {"할", "", false},
                    {"수", "수/NNB"}};
  std::string seen;
  auto analyze = [&seen](const std::string& text) {
    seen = text;
    return std::vector<SystemEojeol>{{"사과/NNG+를/JKO", 1, false},
                                     {"적응/NNG", 1, false},
                                     {"하/VV+ㄹ/ETM", 1, false},
                                     {"수/NNG", 1, false}};
  };
  EvalReport r = evaluate(gold, analyze);
  EXPECT_EQ(seen, "사과를 적응 할 수");  // the whole sentence is analyzed
  EXPECT_EQ(r.sentences, 1);
  EXPECT_EQ(r.unscoredEojeol, 2);
  // Two of the four eojeol are scored: 사과를 agrees, and 수 fails on NNB against NNG.
  EXPECT_EQ(r.all.eojeol, 2);
  EXPECT_EQ(r.all.exact, 1);
  EXPECT_NE(formatReport(r).find("not scored): 2"), std::string::npos);
}

// The mapping is off by default, so the same pairs score 0 without it and 1 with it.
TEST(GoldEval, ConventionMappingIsOptional) {
  EXPECT_FALSE(EvalOptions{}.conventionMapping);
  EXPECT_EQ(scoreEojeol("다른", "다른/MM", "다르/VA+ㄴ/ETM").exact, 0);
  EXPECT_EQ(scoreEojeol("또", "또/MAG", "또/MAJ").exact, 0);
  EXPECT_EQ(scoreEojeol("다른", "다른/MM", "다르/VA+ㄴ/ETM", true).exact, 1);
  EXPECT_EQ(scoreEojeol("또", "또/MAG", "또/MAJ", true).exact, 1);
  EXPECT_EQ(scoreEojeol("현재", "현재/NNG", "현재/MAG", true).exact, 1);
  EXPECT_EQ(scoreEojeol("게", "거/NNB+이/JKS", "것__01/NNB+이/JKS", true).exact, 1);
  // The mapping covers the adnominal ending ㄴ/ETM and not any ending after 다르/VA: with ㅁ/ETN the
  // pair stays different.
  EXPECT_EQ(scoreEojeol("다른", "다른/MM", "다르/VA+ㅁ/ETN", true).exact, 0);
  EXPECT_NE(normalisationDescription().find("--conventions"), std::string::npos);
}

TEST(GoldEval, MappedSentenceFinalEndings) {
  struct Case {
    const char* in;
    // Tells whether the eojeol is the last of its sentence. The quote row shows that EC can become
    // EF without it, when a closing quote follows the ending.
    bool last;
    const char* out;
  } cases[] = {
      {"좋/VA+습니다/EC", true, "좋/VA+습니다/EF"},
      {"좋/VA+습니다/EC+./SF", true, "좋/VA+습니다/EF+./SF"},
      {"좋/VA+고/EC", false, "좋/VA+고/EC"},                      // not the sentence's end
      {"하/VV+ㄴ다/EC+\"/SS+고/JKQ", false, "하/VV+ㄴ다/EF+\"/SS+고/JKQ"},  // before a quote
      {"좋/VA+고/EC+요/JX", true, "좋/VA+고/EC+요/JX"},          // a particle after it
      {"먹/VV+다/EF", true, "먹/VV+다/EF"},
  };
  for (const auto& c : cases) EXPECT_EQ(mapFinalEnding(c.in, c.last), c.out) << c.in;

  // Only with the mapping, and only at the end of the sentence.
  std::vector<GoldSentence> gold = {{"s", {{"좋고", "좋/VA+고/EC"}, {"좋다", "좋/VA+다/EC"}}}};
  // The system gives EF for both eojeol. With the mapping, the gold 다/EC at the sentence's end
  // becomes EF and agrees, while 고/EC in the first eojeol stays EC, so exactly one matches.
  auto analyze = [](const std::string&) {
    return std::vector<SystemEojeol>{{"좋/VA+고/EF", 1, false}, {"좋/VA+다/EF", 1, false}};
  };
  EXPECT_EQ(evaluate(gold, analyze).all.exact, 0);
  EvalOptions mapped;
  mapped.conventionMapping = true;
  EXPECT_EQ(evaluate(gold, analyze, mapped).all.exact, 1);
}

TEST(GoldEval, TaggedLinesAndConllu) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(PRAMEK_BINARY_DIR) / "gold-eval-test";
  fs::create_directories(dir);
  std::ofstream(dir / "text.txt") << "사과를 먹었다\n하나 둘 셋\n\n끝\n";
  // Line n belongs to line n of the text. The second pair has three eojeol against two and is
  // skipped, and the empty pair yields no sentence.
  std::ofstream(dir / "tagged.txt") << "사과/NNG+를/JKO 먹/VV+었/EP+다/EF\n하나/NR 둘/NR\n\n끝\n";
  std::vector<GoldSentence> gold;
  ReadStats stats;
  ASSERT_TRUE(readGoldTagged((dir / "text.txt").string(), (dir / "tagged.txt").string(), gold,
                             stats, nullptr));
  ASSERT_EQ(gold.size(), 1u);  // the last line's analysis has no tag
  EXPECT_EQ(gold[0].text(), "사과를 먹었다");
  EXPECT_EQ(stats.skipped["eojeol count differs between text and tagged line"], 1);
  EXPECT_EQ(stats.skipped["malformed analysis"], 1);

  // Emptied so that the size checked next counts the CoNLL-U sentences alone.
  gold.clear();
  ASSERT_TRUE(readGoldConllu(PRAMEK_TEST_DATA "/builder/data/corpora/gsd/ko-gsd-ud-dev.conllu",
                             GoldFormat::Conllu, gold, stats, nullptr));
  ASSERT_EQ(gold.size(), 1u);
  // The final period is part of the last word's eojeol, as in the running text, and not an eojeol
  // of its own.
  EXPECT_EQ(gold[0].eojeol[3].analysis, "있/VA+다/EF+./SF");
  std::string error;
  EXPECT_FALSE(readGoldConllu((dir / "missing.conllu").string(), GoldFormat::Conllu, gold, stats,
                              &error));
  EXPECT_FALSE(error.empty());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pramek::builder

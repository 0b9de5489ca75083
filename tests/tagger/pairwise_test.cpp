#include "tagger/pairwise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tagger/model.h"
#include "tagger/tagging_driver.h"
#include "tagger_fixture.h"

namespace pramek::test {
namespace {

using std::pow;

Config pairConfig(int useAF = 1, int useEF = 1) {
  Config cfg;
  cfg.tagging = 2;
  cfg.useAF = useAF;
  cfg.useEF = useEF;
  cfg.useFF = 1;
  cfg.taggingRule = 0;
  return cfg;
}

void expectScores(const EojeolRecord& r, const std::vector<double>& want) {
  const std::vector<double> got = scores(r);
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-12) << i;
}

class Pairwise : public TaggerTest {};

TEST_F(Pairwise, AnalysisRecordReplacesLeftScoresAndScalesRight) {
  use(pairConfig());
  auto build = [](SentenceBuilder& s, const char* left) {
    const bool quoted = std::string(left) != "그는";
    const std::string q = quoted ? "“/SS+" : "";
    s.add(left, {{q + "그__01/NP+는/JX", 1.0}, {q + "그__03/NNG+는/JX", 0.9}});
    s.add("집에", {{"집__01/NNG+에/JKB", 1.0}, {"집__02/NNG+에/JKB", 0.95}});
  };
  // The record "그는 집에": left 그__03 0.5, 그__01 0.2; right 집__02 0.9.
  // An opening quotation mark is stripped for the retry and put back before the entries.
  for (const char* left : {"그는", "“그는"}) {
    SentenceBuilder s;
    build(s, left);
    TaggedSentence tagged;
    std::vector<std::string> labels;
    tagByPairs(*model, s.sentence, tagged, &labels);
    expectScores(s.records[0], {0.2, 0.5});
    expectScores(s.records[1], {0.01, 0.95 * pow(0.9, 2.5)});
    EXPECT_EQ(labels, (std::vector<std::string>{"AF"})) << left;
    const std::string q = std::string(left) == "그는" ? "" : "“/SS+";
    EXPECT_EQ(U(tagged[0].analysis), q + "그__03/NNG+는/JX");
    EXPECT_EQ(U(tagged[1].analysis), "집__02/NNG+에/JKB");
  }
  // A left exponent other than 1 raises the left weights.
  SentenceBuilder s;
  build(s, "그는");
  EXPECT_EQ(reweightPair(*model, s.records[0], s.records[1], 2.0, 0.4), PairAF);
  expectScores(s.records[0], {0.04, 0.25});
  expectScores(s.records[1], {0.01, 0.95 * 0.9});
}

TEST_F(Pairwise, AnalysisRecordListingNoLeftCandidateLeavesTheFirst) {
  use(pairConfig());
  SentenceBuilder s;
  s.add("너는", {{"너__01/NP+는/JX", 1.0}, {"너__03/NNG+는/JX", 2.0}});
  s.add("집에", {{"집__01/NNG+에/JKB", 0.5}, {"집__02/NNG+에/JKB", 1.0}});
  TaggedSentence tagged;
  tagByPairs(*model, s.sentence, tagged, nullptr);
  expectScores(s.records[0], {0.001, 0.001});
  expectScores(s.records[1], {0.5 * pow(2.0, 2.5), 0.01});
  EXPECT_EQ(analyses(tagged), (std::vector<std::string>{"너__01/NP+는/JX", "집__01/NNG+에/JKB"}));
}

// 학교에 갔다: biEF "교에 갈 x" (found through the second verb stem), then biFF "학교 가".
TEST_F(Pairwise, EndingRecordThroughStemThenNounVerbStep) {
  use(pairConfig());
  SentenceBuilder s;
  s.add("학교에", {{"학교/NNG+에/JKB", 1.0}, {"학/NNG+교에/NNP", 1.2}});
  s.add("갔다", {{"가__01/VV+았/EP+다/EF", 1.0}, {"갈__02/VV+았/EP+다/EF", 0.8}});
  TaggedSentence tagged;
  std::vector<std::string> labels;
  tagByPairs(*model, s.sentence, tagged, &labels);
  EXPECT_EQ(labels, (std::vector<std::string>{"EF"}));
  // Left: last morpheme 에/JKB x 0.5^0.6, 교에/NNP unlisted x 0.1; then the noun step
  // 학교/NNG x 2^0.45, 학/NNG unlisted x 0.5.
  expectScores(s.records[0], {pow(0.5, 0.6) * pow(2.0, 0.45), 1.2 * 0.1 * 0.5});
  // Right: 갈__02 x 0.8^1.5, 가__01 unlisted x 0.1; sorted by score; then 가__01 x
  // 100^0.45 and 갈__02 (not in the right list) x 0.5.
  EXPECT_EQ(analyses(s.records[1]),
            (std::vector<std::string>{"갈__02/VV+았/EP+다/EF", "가__01/VV+았/EP+다/EF"}));
  expectScores(s.records[1], {0.8 * pow(0.8, 1.5) * 0.5, 0.1 * pow(100.0, 0.45)});
  EXPECT_EQ(analyses(tagged), (std::vector<std::string>{"학교/NNG+에/JKB", "가__01/VV+았/EP+다/EF"}));
}

TEST_F(Pairwise, NounVerbStepAloneWhenBothKeysOff) {
  auto build = [](SentenceBuilder& s) {
    s.add("학교에", {{"학교/NNG+에/JKB", 1.2}, {"학/NNG+교에/NNP", 1.0}});
    s.add("갔다", {{"가__01/VV+았/EP+다/EF", 1.0}, {"갈__02/VV+았/EP+다/EF", 0.8}});
  };
  use(pairConfig(0, 0));
  SentenceBuilder s;
  build(s);
  TaggedSentence tagged;
  std::vector<std::string> labels;
  tagByPairs(*model, s.sentence, tagged, &labels);
  EXPECT_EQ(labels, (std::vector<std::string>{"no"}));
  expectScores(s.records[0], {1.2 * pow(2.0, 0.45), 0.5});
  expectScores(s.records[1], {pow(100.0, 0.45), 0.4});
  EXPECT_EQ(reweightPair(*model, s.records[0], s.records[1], 1, 1), PairNounVerb);

  // With useEF on, the same boundary is an ending record.
  use(pairConfig(0, 1));
  SentenceBuilder e;
  build(e);
  EXPECT_EQ(reweightPair(*model, e.records[0], e.records[1], 1, 1), PairEF);
}

TEST_F(Pairwise, NounVerbEntriesMergeAcrossStems) {
  use(pairConfig());
  SentenceBuilder s;
  s.add("친구가", {{"친구/NNG+가/JKS", 1.0}, {"친/NNG+구가/NNG", 0.5}});
  s.add("되었다", {{"되__02/VV+었/EP+다/EF", 1.0},
                   {"되__01/VV+었/EP+다/EF", 0.9},
                   {"돼/VV+었/EP+다/EF", 0.8}});
  EXPECT_EQ(reweightPair(*model, s.records[0], s.records[1], 1, 1), PairNounVerb);
  // "친구 되" and "친구 돼": 친구/NNG 1 + 1, 친/NNG 3; right 되__01 9 then 1 (first wins).
  expectScores(s.records[0], {pow(2.0, 0.45), 0.5 * pow(3.0, 0.45)});
  expectScores(s.records[1], {0.5, 0.9 * pow(9.0, 0.45), 0.4});
}

TEST_F(Pairwise, NounVerbStepNeedsParticleAndVerbs) {
  use(pairConfig());
  struct Case {
    std::vector<CandidateSpec> left, right;
  };
  const Case cases[] = {
      // The best left candidate does not end in a particle.
      {{{"친구/NNG+가/JKS", 1.0}, {"친구/NNG", 2.0}}, {{"되__01/VV+었/EP+다/EF", 1.0}}},
      // No right candidate starts with a verb.
      {{{"친구/NNG+가/JKS", 1.0}}, {{"되/NNG", 1.0}}},
  };
  for (const Case& c : cases) {
    SentenceBuilder s;
    s.add("친구가", c.left);
    s.add("되었다", c.right);
    const std::vector<double> before0 = scores(s.records[0]), before1 = scores(s.records[1]);
    EXPECT_EQ(reweightPair(*model, s.records[0], s.records[1], 1, 1), PairNone);
    EXPECT_EQ(scores(s.records[0]), before0);
    EXPECT_EQ(scores(s.records[1]), before1);
  }
}

TEST_F(Pairwise, LongVerbStemOnlyForNounVerbKeys) {
  use(pairConfig());
  SentenceBuilder s;
  s.add("학교에", {{"학교/NNG+에/JKB", 1.0}});
  s.add("돌아갔다", {{"돌아가__01/VV+았/EP+다/EF", 1.0}});
  // biEF has "교에 돌아가 x", but a three-syllable stem is not tried there.
  EXPECT_EQ(reweightPair(*model, s.records[0], s.records[1], 1, 1), PairNounVerb);
  expectScores(s.records[0], {pow(4.0, 0.45)});
  expectScores(s.records[1], {1.0});
}

TEST_F(Pairwise, ShortSurfacesAndSymbolMorphemes) {
  use(pairConfig());
  // A 3-byte surface is its own first and last 4 bytes: key "a가 b나".
  SentenceBuilder s;
  s.add("a가", {{"a/SL+가/JKS", 1.0}, {"a/SL+가/JKC", 2.0}});
  s.add("b나", {{"b/SL+나/JX", 1.0}, {"c/SL", 1.0}});
  EXPECT_EQ(reweightPair(*model, s.records[0], s.records[1], 1, 1), PairEF);
  expectScores(s.records[0], {pow(3.0, 0.6), 0.2});
  expectScores(s.records[1], {pow(2.0, 1.5), 0.1});
  // The last morpheme of 1/SN++/SW is the '+' symbol, not "/SW".
  SentenceBuilder p;
  p.add("1+", {{"1/SN++/SW", 1.0}});
  p.add("2", {{"2/SN", 1.0}});
  EXPECT_EQ(reweightPair(*model, p.records[0], p.records[1], 1, 1), PairEF);
  expectScores(p.records[0], {pow(5.0, 0.6)});
}

// 철수가 빨리 갔다: a non-adverb before an adverb is first re-weighted against the next
// non-adverb (exponents 1, 1), then against the adverb with right exponent 0.25; the
// adverb before the verb uses 0.4.
TEST_F(Pairwise, AdverbExponentsAndTheSkipAheadPair) {
  use(pairConfig());
  SentenceBuilder s;
  s.add("철수가", {{"철수/NNP+가/JKS", 1.0}, {"철수/NNP+가/JKC", 0.5}});
  s.add("빨리", {{"빨리/MAG", 1.0}});
  s.add("갔다", {{"가__01/VV+았/EP+다/EF", 1.0}, {"갈__02/VV+았/EP+다/EF", 0.9}});
  TaggedSentence tagged;
  std::vector<std::string> labels;
  tagByPairs(*model, s.sentence, tagged, &labels);
  EXPECT_EQ(labels, (std::vector<std::string>{"AF", "AF"}));
  // 빨리 갔다: 빨리 2.0; 갈__02 0.9 x 0.5^(0.4 x 2.5), 가__01 x 0.01.
  // 철수가 갔다: JKS 3.0, JKC 0.001; 가__01 x 10^2.5, 갈__02 x 0.01.
  // 철수가 빨리: JKS 0.001, JKC 4.0; 빨리 x 16^(0.25 x 2.5).
  expectScores(s.records[0], {0.001, 4.0});
  expectScores(s.records[1], {2.0 * pow(16.0, 0.625)});
  expectScores(s.records[2], {0.01 * pow(10.0, 2.5), 0.9 * 0.5 * 0.01});
  EXPECT_EQ(analyses(tagged),
            (std::vector<std::string>{"철수/NNP+가/JKC", "빨리/MAG", "가__01/VV+았/EP+다/EF"}));

  // Two adverbs in a row: exponent 1.0; a record with only right entries.
  SentenceBuilder a;
  a.add("매우", {{"매우/MAG", 1.0}});
  a.add("빨리", {{"빨리/MAG", 1.0}});
  tagByPairs(*model, a.sentence, tagged, &labels);
  EXPECT_EQ(labels, (std::vector<std::string>{"AF"}));
  expectScores(a.records[0], {0.001});
  expectScores(a.records[1], {pow(4.0, 2.5)});
}

TEST_F(Pairwise, OneEojeolTakesFirstWordCountsOnly) {
  use(pairConfig());
  SentenceBuilder s;
  s.add("사과", {{"사과__01/NNG", 3}, {"사과__02/NNG", 2}, {"사과__03/NNG", 1}});
  TaggedSentence tagged;
  std::vector<std::string> labels{"stale"};
  tagByPairs(*model, s.sentence, tagged, &labels);
  EXPECT_TRUE(labels.empty());
  expectScores(s.records[0], {0.01, 7, 7});
  EXPECT_EQ(analyses(tagged), (std::vector<std::string>{"사과__02/NNG"}));
}

TEST_F(Pairwise, DiskModeGivesTheSameResult) {
  std::vector<std::vector<double>> seen;
  for (uint32_t budget : {1u << 30, 0u}) {
    use(pairConfig(), budget);
    SentenceBuilder s;
    s.add("철수가", {{"철수/NNP+가/JKS", 1.0}, {"철수/NNP+가/JKC", 0.5}});
    s.add("빨리", {{"빨리/MAG", 1.0}});
    s.add("갔다", {{"가__01/VV+았/EP+다/EF", 1.0}, {"갈__02/VV+았/EP+다/EF", 0.9}});
    s.add("학교에", {{"학교/NNG+에/JKB", 1.0}, {"학/NNG+교에/NNP", 1.2}});
    s.add("갔다", {{"가__01/VV+았/EP+다/EF", 1.0}, {"갈__02/VV+았/EP+다/EF", 0.8}});
    TaggedSentence tagged;
    tagByPairs(*model, s.sentence, tagged, nullptr);
    std::vector<double> all;
    for (const EojeolRecord& r : s.records)
      for (double v : scores(r)) all.push_back(v);
    seen.push_back(all);
  }
  EXPECT_EQ(seen[0], seen[1]);
}

}  // namespace
}  // namespace pramek::test

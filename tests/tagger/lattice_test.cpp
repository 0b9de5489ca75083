#include "tagger/lattice.h"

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

Config latticeConfig(int useAD, int useLD, int equation = 0) {
  Config cfg;
  cfg.tagging = 1;
  cfg.useAD = useAD;
  cfg.useLD = useLD;
  cfg.probability_equation = equation;
  cfg.taggingRule = 0;
  return cfg;
}

void expectRows(const LatticeColumn& column, const std::vector<std::vector<double>>& want) {
  ASSERT_EQ(column.size(), want.size());
  for (std::size_t a = 0; a < want.size(); ++a) {
    ASSERT_EQ(column[a].row.size(), want[a].size()) << "row " << a;
    for (std::size_t b = 0; b < want[a].size(); ++b)
      EXPECT_NEAR(column[a].row[b], want[a][b], 1e-12 * std::max(1.0, want[a][b])) << a << "," << b;
  }
}

class Lattice : public TaggerTest {};

// 감기 걸렸다: the analyzer prefers the noun; biAD says the left eojeol is 감+기 before
// 걸리다.
SentenceBuilder coldSentence() {
  SentenceBuilder s;
  s.add("감기", {{"감기__01/NNG", 2.0}, {"감__01/VV+기/ETN", 1.0}});
  s.add("걸렸다", {{"걸리__01/VV+었/EP+다/EF", 1.0}});
  return s;
}

TEST_F(Lattice, AnalysisBigramOverridesBestCandidate) {
  use(latticeConfig(1, 0));
  SentenceBuilder best = coldSentence();
  TaggedSentence tagged;
  std::vector<std::string> labels;
  Config plain = latticeConfig(1, 0);
  plain.tagging = 0;
  installConfig(plain);
  tagSentence(*model, best.sentence, tagged, &labels);
  EXPECT_EQ(analyses(tagged), (std::vector<std::string>{"감기__01/NNG", "걸리__01/VV+었/EP+다/EF"}));
  EXPECT_EQ(labels, (std::vector<std::string>{"no", "zz"}));

  installConfig(latticeConfig(1, 0));
  SentenceBuilder s = coldSentence();
  tagByLattice(*model, s.sentence, tagged, &labels);
  EXPECT_EQ(analyses(tagged), (std::vector<std::string>{"감__01/VV+기/ETN", "걸리__01/VV+었/EP+다/EF"}));
  EXPECT_EQ(labels, (std::vector<std::string>{"AD"}));
  // CL = 2, CR = 1. The unlisted noun keeps its pair cell 0.3 x (2/2)^0.5, then raised
  // to 0.6 because it is below 1; the listed analysis gets 100^0.6 x 1^0.15.
  expectRows(model->scratch.lattice[0], {{pow(0.3, 0.6)}, {pow(100.0, 0.6)}});
  EXPECT_EQ(tagged[0].score, 1.0);
}

TEST_F(Lattice, AnalysisBigramWinsOverMorphemeBigram) {
  // biLD alone prefers the noun (감기__01/NNG 걸리__01/VV 100000) ...
  use(latticeConfig(0, 1));
  SentenceBuilder ld = coldSentence();
  TaggedSentence tagged;
  std::vector<std::string> labels;
  tagByLattice(*model, ld.sentence, tagged, &labels);
  EXPECT_EQ(U(tagged[0].analysis), "감기__01/NNG");
  EXPECT_EQ(labels, (std::vector<std::string>{"LD"}));
  // ... but with both switched on the biAD hit decides and biLD is not consulted.
  installConfig(latticeConfig(1, 1));
  SentenceBuilder both = coldSentence();
  tagByLattice(*model, both.sentence, tagged, &labels);
  EXPECT_EQ(U(tagged[0].analysis), "감__01/VV+기/ETN");
  EXPECT_EQ(labels, (std::vector<std::string>{"AD"}));
}

// 나는 새: biAD has a record for 나는 새__01/NNG that lists no analysis of 나는, so the
// boundary falls through to biLD (는/ETM 새__01/NNG 500, 는/JX 새__02/MM "0x10" = 0).
SentenceBuilder birdSentence() {
  SentenceBuilder s;
  s.add("나는", {{"나__01/NP+는/JX", 1.0}, {"날__01/VV+는/ETM", 0.8}});
  s.add("새", {{"새__01/NNG", 1.0}, {"새__02/MM", 0.5}});
  return s;
}

std::vector<std::vector<double>> birdRows(const ModelWeights& w) {
  auto cell = [&](double sa, double sb, double c) {
    const double v = pow(sb, w.rightExponent) * pow(sa, w.leftExponent) * pow(c, w.ldExponent);
    return v < 1.0 ? pow(v, w.ldExponent) : v;
  };
  return {{cell(1.0, 1.0, w.pairScale), cell(1.0, 0.5, 0.0)},
          {cell(0.8, 1.0, 500.0), cell(0.8, 0.5, w.pairScale)}};
}

TEST_F(Lattice, MorphemeBigramWhenAnalysisRecordListsNoLeftCandidate) {
  for (uint32_t budget : {1u << 30, 0u}) {
    use(latticeConfig(1, 1), budget);
    SentenceBuilder s = birdSentence();
    TaggedSentence tagged;
    std::vector<std::string> labels;
    tagByLattice(*model, s.sentence, tagged, &labels);
    EXPECT_EQ(analyses(tagged), (std::vector<std::string>{"날__01/VV+는/ETM", "새__01/NNG"})) << budget;
    EXPECT_EQ(labels, (std::vector<std::string>{"LD"}));
    expectRows(model->scratch.lattice[0], birdRows(weightsFor(0)));
  }
}

// Candidates that share edge morphemes share their biLD counts, found or not: every cell
// still takes its own candidate scores.
TEST_F(Lattice, MorphemeBigramCellsOfSharedEdgeMorphemes) {
  for (uint32_t budget : {1u << 30, 0u}) {
    use(latticeConfig(0, 1), budget);
    SentenceBuilder s;
    s.add("나는", {{"나__01/NP+는/JX", 1.0},
                   {"날__01/VV+는/ETM", 0.8},
                   {"날__02/VV+는/ETM", 0.6},
                   {"나__02/NP+는/JX", 0.4}});
    s.add("새가", {{"새__01/NNG", 1.0},
                   {"새__02/MM", 0.5},
                   {"새__01/NNG+가/JKS", 0.7},
                   {"새__02/MM+가/JKS", 0.3}});
    TaggedSentence tagged;
    std::vector<std::string> labels;
    tagByLattice(*model, s.sentence, tagged, &labels);
    EXPECT_EQ(labels, (std::vector<std::string>{"LD"}));
    const ModelWeights w = weightsFor(0);
    auto cell = [&](double sa, double sb, double c) {
      const double v = pow(sb, w.rightExponent) * pow(sa, w.leftExponent) * pow(c, w.ldExponent);
      return v < 1.0 ? pow(v, w.ldExponent) : v;
    };
    const double sa[] = {1.0, 0.8, 0.6, 0.4};
    const double sb[] = {1.0, 0.5, 0.7, 0.3};
    // 는/JX: 새__01/NNG unknown, 새__02/MM counted 0; 는/ETM: 새__01/NNG 500, 새__02/MM unknown.
    const bool particle[] = {true, false, false, true};
    const bool noun[] = {true, false, true, false};
    std::vector<std::vector<double>> want(4, std::vector<double>(4));
    for (int a = 0; a < 4; ++a)
      for (int b = 0; b < 4; ++b) {
        const double c = particle[a] ? (noun[b] ? w.pairScale : 0.0) : (noun[b] ? 500.0 : w.pairScale);
        want[a][b] = cell(sa[a], sb[b], c);
      }
    expectRows(model->scratch.lattice[0], want);
  }
}

TEST_F(Lattice, RowsNormalisedOnlyUnderEquationOne) {
  const std::vector<std::vector<double>> raw = birdRows(weightsFor(1));
  use(latticeConfig(0, 1, 2));
  SentenceBuilder two = birdSentence();
  TaggedSentence tagged;
  tagByLattice(*model, two.sentence, tagged, nullptr);
  expectRows(model->scratch.lattice[0], raw);

  use(latticeConfig(0, 1, 1));
  SentenceBuilder one = birdSentence();
  std::vector<std::string> labels;
  tagByLattice(*model, one.sentence, tagged, &labels);
  EXPECT_EQ(labels, (std::vector<std::string>{"LD"}));
  std::vector<std::vector<double>> normalised = raw;
  for (auto& row : normalised) {
    const double sum = row[0] + row[1];
    for (double& v : row) v /= sum;
  }
  expectRows(model->scratch.lattice[0], normalised);

  // A boundary without evidence keeps its plain pair cells: 1.0 x (sa sb / CL CR)^0.11.
  use(latticeConfig(0, 0, 1));
  SentenceBuilder none = birdSentence();
  tagByLattice(*model, none.sentence, tagged, &labels);
  EXPECT_EQ(labels, (std::vector<std::string>{"no"}));
  expectRows(model->scratch.lattice[0],
             {{1.0, pow(0.5, 0.11)}, {pow(0.8, 0.11), pow(0.4, 0.11)}});
  EXPECT_EQ(analyses(tagged), (std::vector<std::string>{"나__01/NP+는/JX", "새__01/NNG"}));
}

TEST_F(Lattice, ScoreFloorChangesTheRecords) {
  use(latticeConfig(0, 0));
  SentenceBuilder s;
  s.add("가", {{"가__01/VV", 0.0}, {"가__02/NNG", 0.05}, {"가__03/JKS", 0.1}, {"가__04/NNB", 0.2},
              {"가__05/NNG", -0.5}});
  s.add("나", {{"나/NP", 0.5}});
  TaggedSentence tagged;
  tagByLattice(*model, s.sentence, tagged, nullptr);
  const std::vector<double> got = scores(s.records[0]);
  ASSERT_EQ(got.size(), 5u);
  EXPECT_DOUBLE_EQ(got[0], 0.1);
  EXPECT_DOUBLE_EQ(got[1], 0.15);
  EXPECT_EQ(got[2], 0.1);
  EXPECT_EQ(got[3], 0.2);
  EXPECT_DOUBLE_EQ(got[4], -0.4);
  EXPECT_EQ(s.records[1].candidates[0].score, 0.5);
  // CL = CR = 1, so the pair cells follow the floored scores and 가__04 wins.
  EXPECT_EQ(U(tagged[0].analysis), "가__04/NNB");
  EXPECT_EQ(tagged[0].score, 0.2);
}

TEST_F(Lattice, FirstWordCountsWithoutColumnSetScores) {
  use(latticeConfig(0, 0));
  struct Case {
    const char* surface;
    std::vector<CandidateSpec> candidates;
    std::vector<double> after;
    const char* chosen;
  };
  const Case cases[] = {
      // Unlisted 0.01, listed their counts; equal counts keep the earlier candidate.
      {"사과", {{"사과__01/NNG", 3}, {"사과__02/NNG", 2}, {"사과__03/NNG", 1}}, {0.01, 7, 7}, "사과__02/NNG"},
      // A later pair for the same analysis overwrites.
      {"고기", {{"고기__01/NNG", 1}, {"고__01/VV+기/ETN", 1}}, {2, 5}, "고__01/VV+기/ETN"},
      // The odd last token (홀수/NNG without count) is ignored.
      {"짝수", {{"짝수/NNG", 1}, {"홀수/NNG", 2}}, {4, 0.01}, "짝수/NNG"},
      // No record: nothing changes.
      {"배", {{"배__01/NNG", 1}, {"배__02/NNG", 2}}, {1, 2}, "배__02/NNG"},
  };
  for (const Case& c : cases) {
    SentenceBuilder s;
    s.add(c.surface, c.candidates);
    TaggedSentence tagged;
    std::vector<std::string> labels{"stale"};
    tagByLattice(*model, s.sentence, tagged, &labels);
    EXPECT_EQ(scores(s.records[0]), c.after) << c.surface;
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_EQ(U(tagged[0].analysis), c.chosen) << c.surface;
    EXPECT_TRUE(labels.empty());
  }
}

TEST_F(Lattice, FirstWordCountsWithColumnMultiplyRows) {
  use(latticeConfig(0, 0));
  SentenceBuilder s;
  s.add("고기", {{"고기__01/NNG", 1}, {"고__01/VV+기/ETN", 1}, {"고기__02/NNG", 1}});
  s.add("먹었다", {{"먹__02/VV+었/EP+다/EF", 1}});
  TaggedSentence tagged;
  tagByLattice(*model, s.sentence, tagged, nullptr);
  const double plain = 0.3;  // 0.3 x (1 x 1 / 1 x 1)^0.5
  // 고기__01 once (2 x 10); 고+기 twice (3 x 10, then 5 x 10); 고기__02 unlisted.
  expectRows(model->scratch.lattice[0], {{plain * 20}, {plain * 1500}, {plain}});
  EXPECT_EQ(scores(s.records[0]), (std::vector<double>{1, 1, 1}));
  EXPECT_EQ(U(tagged[0].analysis), "고__01/VV+기/ETN");
}

TEST_F(Lattice, UserEntryInFirstEojeolSkipsFirstWordCounts) {
  use(latticeConfig(0, 0));
  for (bool user : {false, true}) {
    SentenceBuilder s;
    s.add("사과", {{"사과__01/NNG", 1, user}, {"사과__02/NNG", 1}, {"사과__03/NNG", 1}});
    s.add("먹었다", {{"먹__02/VV+었/EP+다/EF", 1}});
    TaggedSentence tagged;
    tagByLattice(*model, s.sentence, tagged, nullptr);
    EXPECT_EQ(U(tagged[0].analysis), user ? "사과__01/NNG" : "사과__02/NNG");
    EXPECT_EQ(tagged[0].userEntry, user);
  }
}

TEST_F(Lattice, AnalysisBigramReadsEachFirstMorphemeOnce) {
  use(latticeConfig(1, 0));
  SentenceBuilder s;
  EojeolRecord& left = s.add("그것은", {{"그것/NP+은/JX", 1}, {"그것/NP+은/JKS", 1}, {"그것/NP+는/JX", 1}});
  EojeolRecord& right =
      s.add("정말", {{"정말__01/MAG", 1}, {"정말__01/MAG+이/VCP+다/EF", 0.5}, {"정말__02/NNG", 1}});
  LatticeColumn column;
  prepareColumn(column, left, right);
  for (LatticeNode& n : column) n.row.assign(3, 0.5);
  ASSERT_TRUE(fillAnalysisBigram(*model, left, right, column));
  // JX: the later pair (2) overwrites the earlier (1); both 정말__01 candidates share
  // the record; 정말__02 has none and its cells, below 1, are raised to 0.6.
  const double low = pow(0.5, 0.6);
  expectRows(column, {{pow(2.0, 0.6), pow(2.0, 0.6) * pow(0.5, 0.15), low},
                      {pow(8.0, 0.6), pow(8.0, 0.6) * pow(0.5, 0.15), low},
                      {low, low, low}});

  // No record for any first morpheme: nothing found, rows untouched.
  EojeolRecord& other = s.add("배", {{"배__01/NNG", 1}});
  prepareColumn(column, left, other);
  EXPECT_FALSE(fillAnalysisBigram(*model, left, other, column));
  expectRows(column, {{0.0}, {0.0}, {0.0}});

  // The model's own entry point gives the same answer on a scratch column whose rows are
  // too short for the right eojeol.
  EojeolRecord chosen;
  chosen.surface = left.surface;
  chosen.candidates.push_back(left.candidates[1]);
  LatticeColumn scratch(1);
  scratch[0].candidate = chosen.candidates[0];
  EXPECT_TRUE(model->fillAnalysisBigram(chosen, right, scratch));
  ASSERT_EQ(scratch[0].row.size(), 3u);
  EXPECT_NEAR(scratch[0].row[0], pow(8.0, 0.6), 1e-12);
}

TEST(DecodeLattice, TiesKeepTheLowestIndex) {
  auto node = [](const char* a, double score, std::vector<double> row, double path = 0.0) {
    LatticeNode n;
    n.candidate = Candidate(a, score);
    n.row = std::move(row);
    n.pathScore = path;
    return n;
  };
  TaggedSentence tagged;

  pramek::Lattice lattice(2);
  lattice[0] = {node("a0", 1, {1, 2, 2}), node("a1", 1, {2, 2, 0})};
  lattice[1] = {node("b0", 1, {}, 1), node("b1", 1, {}, 1), node("b2", 1, {}, 1)};
  decodeLattice(lattice, tagged);
  EXPECT_EQ(lattice[0][0].back, 1);
  EXPECT_EQ(lattice[0][1].back, 0);
  EXPECT_EQ(lattice[0][0].pathScore, 2.0);
  ASSERT_EQ(tagged.size(), 2u);
  EXPECT_EQ(tagged[0].analysis, "a0");
  EXPECT_EQ(tagged[1].analysis, "b1");

  // Rows of zero or negative values: back 0, pathScore 0, still a full sentence.
  lattice[0] = {node("a0", 1, {0, -1, 0})};
  decodeLattice(lattice, tagged);
  EXPECT_EQ(lattice[0][0].back, 0);
  EXPECT_EQ(lattice[0][0].pathScore, 0.0);
  ASSERT_EQ(tagged.size(), 2u);
  EXPECT_EQ(tagged[1].analysis, "b0");

  // Three columns: the path follows the back links.
  pramek::Lattice three(3);
  three[0] = {node("a0", 1, {1, 3}), node("a1", 1, {2, 1})};
  three[1] = {node("b0", 1, {5, 1}), node("b1", 1, {1, 1})};
  three[2] = {node("c0", 1, {}, 1), node("c1", 1, {}, 1)};
  decodeLattice(three, tagged);
  // b0 -> 5, b1 -> 1 (tie, c0); a0: max(1x5, 3x1) = 5 via b0; a1: 2x5 = 10 via b0.
  EXPECT_EQ((std::vector<std::string>{tagged[0].analysis, tagged[1].analysis, tagged[2].analysis}),
            (std::vector<std::string>{"a1", "b0", "c0"}));

  // One column: the highest candidate score from 0, earliest on ties.
  struct One {
    std::vector<double> s;
    const char* chosen;
  };
  for (const One& c : {One{{0.5, 0.7, 0.7}, "n1"}, One{{0, 0}, "n0"}, One{{-2, -1}, "n0"}}) {
    pramek::Lattice single(1);
    for (std::size_t i = 0; i < c.s.size(); ++i)
      single[0].push_back(node(("n" + std::to_string(i)).c_str(), c.s[i], {}, 1));
    decodeLattice(single, tagged);
    ASSERT_EQ(tagged.size(), 1u);
    EXPECT_EQ(tagged[0].analysis, c.chosen);
  }
}

}  // namespace
}  // namespace pramek::test

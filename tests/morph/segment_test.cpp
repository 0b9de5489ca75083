// Segmentation of Hangul runs; expected scores are worked out from the fixture values.
#include <cmath>

#include "morph_fixture.h"

namespace pramek::testing {
namespace {

constexpr double kFactorNP = 0.226572;  // classFactor Nominal -> Particle
constexpr double kFactorVE = 0.858095;  // classFactor Verbal -> Ending
constexpr double kFactorJJ = 0.005831;  // classFactor Particle -> Particle

struct RunCase {
  const char* name;
  const char* run;
  EojeolStatus status;
  std::vector<Case> want;
};

class SegmentTest : public MorphTest, public ::testing::WithParamInterface<RunCase> {};

TEST_P(SegmentTest, RunGivesHandComputedCandidates) {
  build();
  const RunCase& c = GetParam();
  CandidateList out;
  EXPECT_EQ(segmentRun(*analyzer, K(c.run), out, false, false), c.status);
  expectList(out, c.want);
}

const double kGuessJKO = std::pow(250.0, 0.075);

INSTANTIATE_TEST_SUITE_P(
    Paths, SegmentTest,
    ::testing::Values(
        // Whole word x 10,000 plus the equal piece analysis added.
        RunCase{"WholeWord", "사과", Found, {{"사과/NNG", 40 * 10000 + 3}}},
        // Adjacent split: exact pair 0.5 x conN_J 1; 20 x 0.5 x 250 / 5.
        RunCase{"Adjacent", "책을", Guessed, {{"책/NNG+을/JKO", 20 * 0.5 * 250 / 5.0}}},
        // Overlap: prefix 했␣␣ (x 100) with suffix ␣␣했다; exact pair 하/VV 었/EP = 2.
        RunCase{"OverlapContracted", "했다", Guessed,
                {{"하/VV+었/EP+다/EF", 60 * 100 * 2.0 * 40 / 25}}},
        // One syllable: only the whole word and the overlap at its own end; the pair
        // falls back to the tag pair VV EC = 1 times the class factor.
        RunCase{"OneSyllableOverlap", "봐", Guessed,
                {{"보/VV+아/EC", 20 * 100 * kFactorVE * 40 / 5}}},
        // ㄴ contraction: 나/NP (50) + ㄴ/JX at a tenth.
        RunCase{"ContractedTopic", "난", Guessed, {{"나/NP+ㄴ/JX", 5}}},
        // ㅂ니다: stem 가 keeps its scores; a non-verb gets 이/VCP first.
        RunCase{"FormalEnding", "갑니다", Guessed,
                {{"가/VV+ㅂ니다/EF", 30}, {"가/JKS+이/VCP+ㅂ니다/EF", 100}}},
        // Noun guess before 을: (0.625 / 200) joined with 250^0.075 through NNG JKO = 4.
        RunCase{"NounGuess", "프라멕을", Guessed,
                {{"프라멕/NNG+을/JKO", 0.625 / 200 * 4 * kFactorNP * kGuessJKO / 5}}},
        // Last resort: four syllables, 0.5 / 200^3.
        RunCase{"LastResort", "쿄쿄쿄쿄", Guessed, {{"쿄쿄쿄쿄/NNG", 0.5 / 8e6}}},
        RunCase{"LastResortShort", "쿄", Guessed, {{"쿄/NNG", 0.5}}},
        // A bare predicate stem or pre-final ending is no whole eojeol: 맵/VA is dropped
        // and the run guessed; 묵 keeps only its noun.
        RunCase{"BareStemIsNoWord", "맵", Guessed, {{"맵/NNG", 0.5}}},
        RunCase{"BareStemsDropped", "묵", Found, {{"묵/NNG", 20 * 10000}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SegmentTest, NestedEmptyResultStaysEmpty) {
  build();
  CandidateList out;
  EXPECT_EQ(segmentRun(*analyzer, K("쿄쿄"), out, false, true), Unknown);
  EXPECT_TRUE(out.empty());
}

TEST_F(SegmentTest, AfterNumberKeepsSplittingAWholeWord) {
  build();
  CandidateList plain, after;
  EXPECT_EQ(segmentRun(*analyzer, K("가을"), plain, false, false), Found);
  expectList(plain, {{"가을/NNG", 600000}});
  EXPECT_EQ(segmentRun(*analyzer, K("가을"), after, true, false), Found);
  // 가/VV + 을/JKO: Verbal -> Particle factor 0, not produced; 가/JKS + 을/JKO through
  // JKS JKO = 1 times the Particle -> Particle factor.
  expectList(after, {{"가을/NNG", 600000}, {"가/JKS+을/JKO", 100 * kFactorJJ * 250 / 5}});
}

TEST_F(SegmentTest, RecursiveSplitJoinsKnownPiecesTheJoinsRejected) {
  cfg.recursive = 1;
  build();
  CandidateList out;
  EXPECT_EQ(segmentRun(*analyzer, K("먹을"), out, false, false), Guessed);
  // Recursive join: u = (0 + 0.1) / 1e10 with 먹/VV (10) and 을/JKO (250); then the
  // noun guess 먹/NNG (0.625) joined with 250^0.075.
  expectList(out, {{"먹/VV+을/JKO", 10 * 1e-11 * 250 / 5},
                   {"먹/NNG+을/JKO", 0.625 * 4 * kFactorNP * kGuessJKO / 5}});

  cfg.recursive = 0;
  reconfigure();
  CandidateList plain;
  segmentRun(*analyzer, K("먹을"), plain, false, false);
  expectList(plain, {{"먹/NNG+을/JKO", 0.625 * 4 * kFactorNP * kGuessJKO / 5}});
}

TEST_F(SegmentTest, NewWordModeRecordsLastResortGuesses) {
  build();
  analyzer->newWordMode = 1;
  CandidateList a, b;
  segmentRun(*analyzer, K("쿄쿄"), a, false, false);
  segmentRun(*analyzer, K("쿄쿄"), b, false, false);
  ASSERT_EQ(analyzer->newWords.size(), 1u);
  expectList(analyzer->newWords.begin()->second, {{"쿄쿄/NNG", 1.0}});
}

TEST_F(SegmentTest, LightTwoUsesClassDefaults) {
  // With light 2 every join uses the class default; the adjacent split 책 + 을 gives
  // 20 x 2.2907122032 x 250 without the morpheme-count divisor.
  cfg.light = 2;
  build();
  CandidateList out;
  segmentRun(*analyzer, K("책을"), out, false, false);
  expectList(out, {{"책/NNG+을/JKO", 20 * 2.2907122032 * 250}});
}

}  // namespace
}  // namespace pramek::testing

// joinCandidates: connection values, contractions, allomorph and class rules.
#include "morph_fixture.h"

namespace pramek::testing {
namespace {

constexpr double kDefaultNP = 2.2907122032;  // classDefault Nominal -> Particle
constexpr double kDefaultVE = 10.3935860058;
constexpr double kDefaultEE = 0.0029919506;

struct JoinCase {
  const char* name;
  int light;
  JoinMode mode;
  const char* left;
  const char* right;
  std::vector<Case> want;  // one entry, or none when the pair is not produced
};

class JoinTest : public MorphTest, public ::testing::WithParamInterface<JoinCase> {};

TEST_P(JoinTest, PairGivesHandComputedCandidate) {
  const JoinCase& c = GetParam();
  cfg.light = c.light;
  build();
  CandidateList left{{K(c.left), 2.0}}, right{{K(c.right), 3.0}}, out;
  joinCandidates(*analyzer, left, right, out, c.mode);
  expectList(out, c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, JoinTest,
    ::testing::Values(
        // light 2: the class default, no morpheme-count divisor.
        JoinCase{"ClassDefaultVerbEnding", 2, Adjacent, "먹/VV", "다/EF",
                 {{"먹/VV+다/EF", 2 * kDefaultVE * 3}}},
        JoinCase{"ClassDefaultOtherVerb", 2, Adjacent, "가/VV", "고/EC",
                 {{"가/VV+고/EC", 2 * kDefaultVE * 3}}},
        // Verbal -> Particle has class factor 0: nothing.
        JoinCase{"VerbParticleNothing", 0, Adjacent, "먹/VV", "을/JKO", {}},
        // Past-tense contractions.
        JoinCase{"EotEot", 2, Adjacent, "먹/VV+었/EP", "었/EP+다/EF",
                 {{"먹/VV+었었/EP+다/EF", 2 * kDefaultEE * 3}}},
        JoinCase{"BoAtEot", 2, Adjacent, "보__01/VX", "었/EP+다/EF",
                 {{"보__01/VX+았었/EP+다/EF", 2 * kDefaultVE * 3}}},
        JoinCase{"CompoundNoContraction", 2, Compound, "보__01/VX", "었/EP+다/EF",
                 {{"보__01/VX+었/EP+다/EF", 2 * kDefaultVE * 3}}},
        // Particle allomorphs: 가 after a final consonant, 이 after a vowel.
        JoinCase{"GaAfterConsonant", 2, Adjacent, "책/NNG", "가/JKS",
                 {{"책/NNG+가/JKS", 2 * kDefaultNP / 100 * 3}}},
        JoinCase{"IAfterVowel", 2, Adjacent, "사과/NNG", "이/JKS",
                 {{"사과/NNG+이/JKS", 2 * kDefaultNP / 100 * 3}}},
        JoinCase{"IAfterConsonant", 2, Adjacent, "책/NNG", "이/JKS",
                 {{"책/NNG+이/JKS", 2 * kDefaultNP * 3}}},
        JoinCase{"AllomorphOnlyAdjacent", 2, Overlap, "책/NNG", "가/JKS",
                 {{"책/NNG+가/JKS", 2 * kDefaultNP * 3}}},
        // 인 + 가/JKS: / 10,000, and 인 has a final consonant: / 100 more.
        JoinCase{"InGa", 2, Adjacent, "원인/NNG", "가/JKS",
                 {{"원인/NNG+가/JKS", 2 * kDefaultNP / 1e6 * 3}}},
        // Exact pair 책/NNG 을/JKO = 0.5 times conN_J (1), / 5.
        JoinCase{"ExactPair", 0, Adjacent, "책/NNG", "을/JKO",
                 {{"책/NNG+을/JKO", 2 * 0.5 * 3 / 5}}},
        // Tag-pair fallback NNG NNG = 50 x 0.000913, both Nominal:
        // 2 x 2 x 3 x u x (1.2 - 1/5) / 5.
        JoinCase{"NominalBalance", 0, Compound, "국립/NNG", "책/NNG",
                 {{"국립/NNG+책/NNG", 2 * 2 * 3 * (50 * 0.000913) * (1.2 - 1.0 / 5) / 5}}},
        // Ending before a noun in Adjacent mode: first tag VV passes, last tag NNG
        // fails: / 1e9 (Ending -> Nominal class default).
        JoinCase{"EndingBeforeNoun", 2, Adjacent, "먹/VV+은/ETM", "책/NNG",
                 {{"먹/VV+은/ETM+책/NNG", 2 * 0.0000339994 / 1e9 * 3}}},
        // Recursive mode: (u + 0.1) / 1e10 even for a zero connection.
        JoinCase{"RecursiveZero", 0, Recursive, "먹/VV", "을/JKO",
                 {{"먹/VV+을/JKO", 2 * 0.1 / 1e10 * 3 / 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JoinTest, ParametersScaleExactPairs) {
  cfg.setKey("conN_J", "3");
  build();
  CandidateList left{{K("책/NNG"), 2.0}}, right{{K("을/JKO"), 3.0}}, out;
  joinCandidates(*analyzer, left, right, out, Adjacent);
  expectList(out, {{"책/NNG+을/JKO", 2 * 0.5 * 3 * 3 / 5}});

  // A missing parameter silences the exact pair; the fallback is not tried.
  cfg.otherKeys.erase("conN_J");
  reconfigure();
  out.clear();
  joinCandidates(*analyzer, left, right, out, Adjacent);
  EXPECT_TRUE(out.empty()) << describe(out);
}

TEST_F(JoinTest, NounSimilarityShapesNounNounJoins) {
  cfg.Noun_Attribute = 1;
  build();
  // NNG NNG fallback u = 50 x 0.000913; similarity of 사과 and 배 is 3/(5 sqrt 2),
  // giving u x 5s; 사과 and 책 share nothing, giving u x 0.1.
  const double u = 50 * 0.000913;
  const double s = 3 / (5 * std::sqrt(2.0));
  CandidateList left{{K("사과/NNG"), 2.0}}, right{{K("배/NNG"), 2.0}, {K("책/NNG"), 2.0}}, out;
  joinCandidates(*analyzer, left, right, out, Compound);
  expectList(out, {{"사과/NNG+배/NNG", 2 * 2 * 2 * u * 5 * s * 1.2 / 5},
                   {"사과/NNG+책/NNG", 2 * 2 * 2 * u * 0.1 * 1.2 / 5}});
  EXPECT_EQ(analyzer->similarityCache.size(), 2u);
}

TEST_F(JoinTest, UserFlagAndOrderCarryOver) {
  cfg.light = 2;
  build();
  CandidateList left{{K("먹/VV"), 1.0, true}, {K("가/VV"), 2.0}};
  CandidateList right{{K("다/EF"), 1.0}, {K("고/EC"), 1.0}};
  CandidateList out;
  joinCandidates(*analyzer, left, right, out, Adjacent);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(U(out[1].analysis), "먹/VV+고/EC");
  EXPECT_TRUE(out[1].userEntry);
  EXPECT_EQ(U(out[2].analysis), "가/VV+다/EF");
  EXPECT_FALSE(out[2].userEntry);
}

}  // namespace
}  // namespace pramek::testing

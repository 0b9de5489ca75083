#include <gtest/gtest.h>

#include "builder/normalize.h"

namespace pramek::builder {
namespace {

std::string normalised(const std::string& analysis, HadaMap* hada = nullptr) {
  std::vector<CorpusMorpheme> ms;
  EXPECT_TRUE(splitAnalysisUtf8(analysis, ms)) << analysis;
  normaliseMorphemes(ms, {}, hada);
  return joinAnalysis(ms);
}

TEST(Normalise, OneConvention) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      // 하 stems take 였 and 여, whatever the source wrote.
      {"하/VV+았/EP+다/EF", "하__01/VV+였/EP+다/EF"},
      {"하/VV+었/EP+다/EF", "하__01/VV+였/EP+다/EF"},
      {"위하/VV+아/EC", "위하/VV+여/EC"},
      {"하/VX+어서/EC", "하__01/VX+여서/EC"},
      {"먹/VV+었/EP+다/EF", "먹/VV+었/EP+다/EF"},
      // 하다-predicates become one stem.
      {"공부/NNG+하/XSV+았/EP+다/EF", "공부하/VV+였/EP+다/EF"},
      {"깨끗/XR+하/XSA+다/EF", "깨끗하/VA+다/EF"},
      {"행복/NNG+하/XSA+ㄴ/ETM", "행복하/VA+ㄴ/ETM"},
      {"설계/NNG+되/XSV+었/EP+다/EF", "설계/NNG+되/XSV+었/EP+다/EF"},
      {"서울/NNP+하/XSV+다/EF", "서울/NNP+하/XSV+다/EF"},
      // 있다 is VV; the rule names carry their sense numbers.
      {"있/VA+다/EF", "있__01/VV+다/EF"},
      {"먹/VV+을/ETM+것/NNB+이/VCP+다/EF", "먹/VV+을/ETM+것__01/NNB+이/VCP+다/EF"},
      {"갈/VV+ㄹ/ETM+수/NNB+있/VV+다/EF", "갈/VV+ㄹ/ETM+수__02/NNB+있__01/VV+다/EF"},
      {"조/NR+원/NNB", "조__05/NR+원/NNB"},
      {"사람/NNG+들/XSN", "사람/NNG+들__09/XSN"},
      {"하__01/VV+다/EF", "하__01/VV+다/EF"},
      // Jamo endings take their vowel after a consonant, not after ㄹ or ㅂ stems.
      {"같/VA+ㄴ/ETM", "같/VA+은/ETM"},
      {"먹/VV+ㅂ니다/EF", "먹/VV+습니다/EF"},
      {"만들/VV+ㄴ/ETM", "만들/VV+ㄴ/ETM"},
      {"가깝/VA+ㄴ/ETM", "가깝/VA+ㄴ/ETM"},
      {"그렇/VA+ㄹ/ETM", "그렇/VA+ㄹ/ETM"},  // 그럴: the ㅎ drops
      {"파랗/VA+ㄴ/ETM", "파랗/VA+ㄴ/ETM"},
      {"좋/VA+ㄴ/ETM", "좋/VA+은/ETM"},
      {"놓/VV+ㄴ/ETM", "놓/VV+은/ETM"},
      {"가/VV+ㄴ/ETM", "가/VV+ㄴ/ETM"},
      // ... and after a pre-final ending that ends in a consonant.
      {"만나/VV+았/EP+ㄹ/ETM", "만나/VV+았/EP+을/ETM"},
      {"먹/VV+었/EP+ㅂ니다/EF", "먹/VV+었/EP+습니다/EF"},
      {"가/VV+시/EP+ㄴ/ETM", "가/VV+시/EP+ㄴ/ETM"},
      // So does a contracted 서, after a stem ending in ㅏ ㅓ ㅐ ㅔ ㅕ.
      {"가/VV+서/EC", "가/VV+아서/EC"},
      {"나서/VV+서/EC", "나서/VV+어서/EC"},
      {"내/VV+서는/EC", "내/VV+어서는/EC"},
      {"위하/VV+서/EC", "위하/VV+여서/EC"},
      {"가/VV+아서/EC", "가/VV+아서/EC"},
      {"되/VV+서/EC", "되__01/VV+서/EC"},
      {"이/VCP+서/EC", "이/VCP+서/EC"},
      {"먹/VV+서/EC", "먹/VV+서/EC"},
      // The honorific past is 시+었.
      {"가/VV+셨/EP+다/EF", "가/VV+시/EP+었/EP+다/EF"},
      {"하/VV+셨었/EP+다/EF", "하__01/VV+시/EP+었었/EP+다/EF"},
      // A bare ㅆ past ending gets its vowel.
      {"가/VV+ㅆ/EP+다/EF", "가/VV+았/EP+다/EF"},
      {"내/VX+ㅆ/EP+다/EF", "내/VX+었/EP+다/EF"},
      {"하/VV+ㅆ/EP+다/EF", "하__01/VV+였/EP+다/EF"},
      // An 아/어 ending merged into a vowel stem is written in full.
      {"가/VV+서/EC", "가/VV+아서/EC"},
      {"서/VV+도/EC", "서/VV+어도/EC"},
      {"내/VV+야/EC", "내/VV+어야/EC"},
      {"가/VV+도록/EC", "가/VV+도록/EC"},  // a different ending
      {"가/VV+면/EC", "가/VV+면/EC"},
      {"먹/VV+서/EC", "먹/VV+서/EC"},    // no vowel stem
      {"보__01/VV+서/EC", "보__01/VV+서/EC"},  // ㅗ contracts (봐서); sources write it in full
  };
  for (const auto& c : cases) EXPECT_EQ(normalised(c.in), c.out) << c.in;
}

TEST(Normalise, BareVowelJamoOfEndingsBecomeSyllables) {
  struct Case {
    const char* in;
    const char* out;
    bool mended;
  } cases[] = {
      {"가르치/VV+ㅓ요/EF", "가르치/VV+어요/EF", true},
      {"가냘프/VA+ㅓ/EC", "가냘프/VA+어/EC", true},
      {"가르키/VV+ㅓㅆ/EP+다/EF", "가르키/VV+었/EP+다/EF", true},
      {"가져가/VV+ㅏㅆ었/EP", "가져가/VV+았었/EP", true},
      {"보/VX+ㅏㅆ자/EC", "보__01/VX+았자/EC", true},
      // ㅕ is 여 after 하 (and the merged stem keeps it), elsewhere it harmonises.
      {"감하/VV+ㅕ서/EC", "감하/VV+여서/EC", true},
      {"곱하/VV+ㅕㅆ/EP", "곱하/VV+였/EP", true},
      {"공부/NNG+하/XSV+ㅕㅆ/EP+다/EF", "공부하/VV+였/EP+다/EF", true},
      {"그렇/VA+ㅕ/EF", "그렇/VA+어/EF", true},
      {"빨갛/VA+ㅕ/EC+지/VX+ㅓ/EC", "빨갛/VA+아/EC+지/VX+어/EC", true},
      {"놀라/VA+ㅕㅆ/EP", "놀라/VA+았/EP", true},
      // ㅔ after 시 is 어, after the copula 에; ㅣ is the particle 이.
      {"그렇/VA+시/EP+ㅔ요/EF", "그렇/VA+시/EP+어요/EF", true},
      {"이/VCP+ㅔ요/EF", "이/VCP+에요/EF", true},
      {"고거/NP+ㅣ/JKC", "고거/NP+이/JKC", true},
      // Left as they are: no rule, no ending, a past ending tagged otherwise.
      {"주/VV+ㅔ요/EF", "주/VV+ㅔ요/EF", false},
      {"주/VV+ㅓ서/VV", "주/VV+ㅓ서/VV", false},
      {"되/VV+ㅓㅆ/EC", "되__01/VV+ㅓㅆ/EC", false},
      {"뜨/VV+ㅓ/EP", "뜨/VV+ㅓ/EP", false},
      {"가/VV+ㅐ/EC", "가/VV+ㅐ/EC", false},
      // Jamo words are not endings.
      {"ㅜ/NNG+ㅜ/NNG", "ㅜ/NNG+ㅜ/NNG", true},
      {"ㅓ/EC", "ㅓ/EC", true},
  };
  for (const auto& c : cases) {
    std::vector<CorpusMorpheme> ms;
    ASSERT_TRUE(splitAnalysisUtf8(c.in, ms)) << c.in;
    auto scoring = ms;
    NormaliseOptions mend;
    mend.mendVowelJamo = true;
    EXPECT_EQ(normaliseMorphemes(ms, mend), c.mended) << c.in;
    EXPECT_EQ(joinAnalysis(ms), c.out) << c.in;
    // Off by default: scoring keeps the jamo and still says the analysis is usable.
    EXPECT_TRUE(normaliseMorphemes(scoring));
  }
  std::vector<CorpusMorpheme> ms;
  ASSERT_TRUE(splitAnalysisUtf8("끝내주/VV+ㅓ요/EF", ms));
  normaliseMorphemes(ms);
  EXPECT_EQ(joinAnalysis(ms), "끝내주/VV+ㅓ요/EF");
}

TEST(Normalise, SourceClashesTakeOneSide) {
  struct Case {
    const char* in;
    const char* training;  // oneConvention
    const char* scoring;   // oneConvention and majAsMag
  } cases[] = {
      {"다르/VA+ㄴ/ETM", "다른/MM", "다른/MM"},
      {"이렇/VA+ㄴ/ETM", "이런/MM", "이런/MM"},
      {"그렇/VA+은/ETM+,/SP", "그런/MM+,/SP", "그런/MM+,/SP"},
      {"어떻/VA+ㄴ/ETM", "어떤/MM", "어떤/MM"},
      {"다르/VA+ㄴ/ETM+데/NNB", "다르/VA+ㄴ/ETM+데__01/NNB", "다르/VA+ㄴ/ETM+데/NNB"},
      {"다르/VA+다/EF", "다르/VA+다/EF", "다르/VA+다/EF"},
      {"거/NNB+이/JKS", "것__01/NNB+이/JKS", "것/NNB+이/JKS"},
      {"거/NNB+이/JKC", "것__01/NNB+이/JKC", "것/NNB+이/JKC"},
      {"거/NNB+야/EF", "거/NNB+야/EF", "거/NNB+야/EF"},
      {"현재/NNG", "현재/MAG", "현재/MAG"},
      {"현재/NNG+의/JKG", "현재/NNG+의/JKG", "현재/NNG+의/JKG"},
      {"지금/NNG+,/SP", "지금/MAG+,/SP", "지금/MAG+,/SP"},
      {"조금/NNG+만/JX", "조금/NNG+만/JX", "조금/NNG+만/JX"},
      {"오늘/NNG", "오늘/NNG", "오늘/NNG"},
      {"내/NP", "나/NP+의/JKG", "나/NP+의/JKG"},
      {"제/NP+,/SP", "저/NP+의/JKG+,/SP", "저/NP+의/JKG+,/SP"},
      {"제/MM", "저/NP+의/JKG", "저/NP+의/JKG"},  // the reflexive determiner: 제 맛
      {"내/MM", "내/MM", "내/MM"},
      {"내/NP+가/JKS", "내/NP+가/JKS", "내/NP+가/JKS"},  // not alone
      {"먹/VV+었/EP+어/EF+요/JX+./SF", "먹/VV+었/EP+어요/EF+./SF", "먹/VV+었/EP+어요/EF+./SF"},
      {"먹/VV+는데/EC+요/JX", "먹/VV+는데/EC+요/JX", "먹/VV+는데/EC+요/JX"},
      {"먹/VV+어/EF+요/JX+만/JX", "먹/VV+어/EF+요/JX+만/JX", "먹/VV+어/EF+요/JX+만/JX"},
      {"또/MAJ", "또/MAJ", "또/MAG"},
      {"및/MAJ", "및/MAJ", "및/MAG"},
  };
  for (const auto& c : cases) {
    std::vector<CorpusMorpheme> ms;
    ASSERT_TRUE(splitAnalysisUtf8(c.in, ms));
    auto copy = ms;
    NormaliseOptions training;
    training.oneConvention = true;
    normaliseMorphemes(ms, training);
    EXPECT_EQ(joinAnalysis(ms), c.training) << c.in;
    NormaliseOptions scoring;
    scoring.addSenses = false;
    scoring.oneConvention = scoring.majAsMag = true;
    normaliseMorphemes(copy, scoring);
    EXPECT_EQ(joinAnalysis(copy), c.scoring) << c.in;
  }
  // Off by default: the source's analysis stays.
  EXPECT_EQ(normalised("다르/VA+ㄴ/ETM"), "다르/VA+ㄴ/ETM");
  EXPECT_EQ(normalised("또/MAJ"), "또/MAJ");
}

TEST(Normalise, ConjoiningJamoBecomeCompatibilityJamo) {
  // U+11AB (trailing ㄴ) and U+1105 (leading ㄹ).
  EXPECT_EQ(normalised("가/VV+\xE1\x86\xAB/ETM"), "가/VV+ㄴ/ETM");
  EXPECT_EQ(compatibilityJamo("\xE1\x84\x85"), "ㄹ");
}

TEST(Normalise, RecordsTheRootOfMergedStems) {
  HadaMap hada;
  normalised("공부/NNG+하/XSV+다/EF", &hada);
  normalised("공부/NNG+하/XSV+고/EC", &hada);
  normalised("깨끗/XR+하/XSA+다/EF", &hada);
  ASSERT_EQ(hada.size(), 2u);
  EXPECT_EQ(hada["공부하/VV"]["공부/NNG+하/XSV"], 2);
  EXPECT_EQ(hada["깨끗하/VA"]["깨끗/XR+하/XSA"], 1);
}

// A 하 stem written whole counts under itself; a one-syllable 하 and other stems do not.
TEST(Normalise, RecordsStemsWrittenWhole) {
  HadaMap hada;
  normalised("위하/VV+어/EC", &hada);
  normalised("위/NNG+하/XSV+ㄴ/ETM", &hada);
  normalised("하/VV+다/EF", &hada);
  normalised("먹/VV+다/EF", &hada);
  EXPECT_EQ(hada, (HadaMap{{"위하/VV", {{"위하/VV", 1}, {"위/NNG+하/XSV", 1}}}}));
}

TEST(Normalise, AnalysisStringsWithSymbolLemmas) {
  std::vector<CorpusMorpheme> ms;
  ASSERT_TRUE(splitAnalysisUtf8("1/SN++/SW+2/SN", ms));
  ASSERT_EQ(ms.size(), 3u);
  EXPECT_EQ(ms[1].lemma, "+");
  ASSERT_TRUE(splitAnalysisUtf8("//SP", ms));
  EXPECT_EQ(ms[0].lemma, "/");
  EXPECT_FALSE(splitAnalysisUtf8("사과", ms));
  EXPECT_FALSE(splitAnalysisUtf8("사과/", ms));
  EXPECT_EQ(stripSense("하__01"), "하");
  EXPECT_EQ(stripSense("__"), "__");
  EXPECT_EQ(stripSense("a__b"), "a__b");
}

}  // namespace
}  // namespace pramek::builder

// The builder and the analyzer cut an eojeol the same way and key a word the same way:
// what the builder counts must be what the analyzer looks up.
#include <gtest/gtest.h>

#include <algorithm>

#include "builder/keys.h"
#include "builder/normalize.h"
#include "morph/eojeol_cut.h"
#include "morph/morph_fixture.h"

namespace pramek::testing {
namespace {

using builder::cutEojeol;
using builder::deriveKeys;
using builder::eojeolAnalysis;
using builder::EojeolRun;
using builder::KeyEntry;

// Escapes stand for the characters CP949 lacks (é, ř), so every case converts.
const char* const kEojeol[] = {
    "사랑",      "좋아ㅋㅋ",  "ㅋㅋ",     "ㅠㅠ좋아", "교육ㆍ문화", "ㄱ자",   "^^",
    "*^^*",
    "♥♥사랑",    "café",      "Dvořák을", "TV를",     "A형",     "3.14",   "1,000원",
    "1,0000원",  "가.5",      "3개",      "沙果",     "沙果를",  "(사랑)", "와...",
    "100%가",    "「책」은",  "α선",      "ひらがな", "Москва",  "2024년~", "사랑-미움",
};

class SharedCut : public MorphTest {
 protected:
  void SetUp() override {
    MorphTest::SetUp();
    // The corpora spell Hanja words in Hanja; the analyzer then keeps them too.
    cfg.hanja_to_hangul = 0;
  }
};

// The analyzer's candidates of each eojeol, cut again by the builder with their
// morphemes, give the same runs: the cut lines up and the analysis comes back whole.
TEST_F(SharedCut, BuilderCutsEveryCandidateAsTheAnalyzerDid) {
  build();
  for (const char* e : kEojeol) {
    const std::string surface = K(e);
    EojeolRecord out;
    analyzeEojeol(*analyzer, surface, out);
    ASSERT_FALSE(out.candidates.empty()) << e;
    for (const auto& c : out.candidates) {
      std::vector<builder::CorpusMorpheme> ms;
      ASSERT_TRUE(builder::splitAnalysisUtf8(U(c.analysis), ms)) << e << " " << U(c.analysis);
      for (auto& m : ms) m.lemma = K(m.lemma);
      std::vector<EojeolRun> runs;
      std::string reason;
      if (!cutEojeol(surface, ms, runs, &reason)) {
        ADD_FAILURE() << e << " " << U(c.analysis) << ": " << reason;
        continue;
      }
      EXPECT_EQ(U(eojeolAnalysis(runs)), U(c.analysis)) << e;
      std::string spelled;
      for (const auto& r : runs) spelled += r.text;
      EXPECT_EQ(spelled, surface) << e;
    }
  }
}

TEST(SharedRuns, TheCutOfEachClass) {
  struct Case {
    const char* in;
    std::vector<std::pair<std::string, CharClass>> runs;
  } cases[] = {
      {"좋아ㅋㅋ", {{"좋아", Hangul}, {"ㅋㅋ", OtherSymbol}}},
      {"ㅋㅋ", {{"ㅋㅋ", OtherSymbol}}},
      {"ㄱ자", {{"ㄱ자", Hangul}}},
      {"*^^*", {{"*^^*", OtherSymbol}}},
      {"café", {{"café", Latin}}},
      {"沙果를", {{"沙果", Hanja}, {"를", Hangul}}},
      {"1,000원", {{"1,000", Digit}, {"원", Hangul}}},
      {"1,0000원", {{"1", Digit}, {",", PauseMark}, {"0000", Digit}, {"원", Hangul}}},
      {"가.5", {{"가", Hangul}, {".", FinalMark}, {"5", Digit}}},
      {"", {{"", Unclassified}}},
  };
  for (const auto& c : cases) {
    auto builderRuns = builder::splitRuns(K(c.in));
    ASSERT_EQ(builderRuns.size(), c.runs.size()) << c.in;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      EXPECT_EQ(U(builderRuns[i].text), c.runs[i].first) << c.in;
      EXPECT_EQ(builderRuns[i].cls, c.runs[i].second) << c.in;
    }
  }
}

// With the reading on, the analyzer's cut reads a Hanja word as its Hangul syllables
// (the builder never does: its corpora spell the Hanja).
TEST(SharedRuns, HanjaReadAsHangul) {
  struct R {
    std::string text;
    CharClass cls = Unclassified;
  };
  std::vector<R> runs;
  int firstHangul = -2;
  cutRuns(K("3沙果"), true, runs, &firstHangul);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].cls, Digit);
  EXPECT_EQ(U(runs[1].text), "사과");
  EXPECT_EQ(runs[1].cls, Hangul);
  EXPECT_EQ(firstHangul, 1);
  cutRuns(K("3.5"), false, runs, &firstHangul);
  EXPECT_EQ(firstHangul, -1);
}

// A word with its analysis gives the same keys and values in the builder's lexicon and
// in the analyzer's user dictionary.
TEST_F(SharedCut, BuilderKeysAreTheUserDictionaryKeys) {
  build();
  const std::pair<const char*, const char*> words[] = {
      {"먹었다", "먹/VV+었/EP+다/EF"},        {"했다", "하__01/VV+였/EP+다/EF"},
      {"간", "가/VV+ㄴ/ETM"},                   {"흘러", "흐르/VV+어/EC"},
      {"사과를", "사과/NNG+를/JKO"},            {"공부하였다", "공부/NNG+하/XSV+였/EP+다/EF"},
      {"갑니다", "가/VV+ㅂ니다/EF"},            {"사과", "사과/NNG"},
  };
  for (const auto& [word, analysis] : words) {
    std::vector<builder::CorpusMorpheme> cms;
    ASSERT_TRUE(builder::splitAnalysisUtf8(analysis, cms));
    MorphemeList ms;
    for (const auto& m : cms) {
      Morpheme x;
      x.text = K(m.lemma + "/" + m.tag);
      ASSERT_TRUE(parseMorpheme(x));
      ms.push_back(x);
    }
    std::vector<KeyEntry> entries;
    ASSERT_TRUE(deriveKeys(K(word), ms, entries)) << word;
    analyzer->userDictionary.clear();
    ASSERT_TRUE(addUserEntry(*analyzer, K(word), K(analysis)) || ms.size() == 1) << word;
    EXPECT_EQ(analyzer->userDictionary.size(), entries.size()) << word;
    for (const auto& e : entries) {
      const auto* values = analyzer->userDictionary.find(e.key);
      ASSERT_NE(values, nullptr) << word << ": " << U(e.key);
      ASSERT_EQ(values->size(), 1u) << word << ": " << U(e.key);
      EXPECT_EQ(U(values->front().text), U(e.analysis) + (e.whole ? "#" : "")) << word << ": " << U(e.key);
    }
  }
}

// The literals both sides compare against are the CP949 spellings they claim.
TEST(SharedLiterals, SpellTheirWords) {
  using namespace morph;
  const std::pair<std::string_view, const char*> literals[] = {
      {kEul, "을"},       {kVersionKey, "프라멕학습사전버전"}, {kVersionLemma, "버전"},
      {kUnknownVersion, "모름"}, {kRago, "라고"}, {kJamoN, "ㄴ"}, {kJamoL, "ㄹ"},
      {kJamoB, "ㅂ"},     {kNida, "니다"},    {kSida, "시다"},  {kI, "이"},
      {kSi, "시"},        {kIn, "인"},        {kGa, "가"},      {kA, "아"},
      {kEo, "어"},        {kEot, "었"},       {kAt, "았"},      {kWa, "와"},
      {kGwa, "과"},       {kHaXsv, "하/XSV"}, {kHaXsa, "하/XSA"}, {kDeulXsn, "들__09/XSN"},
      {kBakkNng, "밖/NNG"}, {kAnNng, "안__01/NNG"}, {kOVx, "오__01/VX"}, {kBoVx, "보__01/VX"},
  };
  for (const auto& [cp949, utf8] : literals) EXPECT_EQ(std::string(cp949), K(utf8)) << utf8;
}

}  // namespace
}  // namespace pramek::testing

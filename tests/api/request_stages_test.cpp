// What a request can leave out after tagging, and the gold scoring over the library.
#include <gtest/gtest.h>

#include <filesystem>

#include "api/engine_impl.h"
#include "api/gold_scoring.h"
#include "core/records.h"
#include "pramek/pramek.h"

using namespace pramek::api;

namespace {

// Checks which stages a request can switch off after tagging, and how an analysis is turned into
// the eojeols used for scoring. The stage tests load the shipped options, change them before
// building an engine, and compare runs over the same text as flat lists from analyses(). The
// scoring test fills an Analysis by hand, so it runs without a dictionary.
const std::string kConfig = std::string(PRAMEK_BINARY_DIR) + "/dict/vekcfg.txt";
// 공부했다 is rewritten by hadaVerb; 배 and 눈 are homographs the sentence-wide stage
// chooses among.
const std::string kText = "그는 열심히 공부했다. 배를 타고 바다를 건넜다. 눈이 내린다.";

// Sentence boundaries are dropped: two results are equal when the same analyses come in the same
// order.
std::vector<std::string> analyses(const Analysis& a) {
  std::vector<std::string> out;
  for (const Sentence& s : a.sentences)
    for (const Eojeol& e : s.eojeols) out.push_back(e.analysis);
  return out;
}

}  // namespace

class RequestStages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kConfig)) GTEST_SKIP() << "no shipped dictionary in the build";
    options = Options::fromFile(kConfig);
  }
  Options options;
};

TEST_F(RequestStages, PostProcessingOffIsTheRecordWithoutIt) {
  options.set("hadaVerb", "1");
  options.set("TAG_STYLE", "1");
  Engine rewriting(options);
  // Copied after both keys are set, so the two engines differ in these keys alone.
  Options plain = options;
  plain.set("hadaVerb", "0");
  plain.set("TAG_STYLE", "0");
  Engine untouched(plain);
  RequestOptions off;
  off.postProcess = false;
  const Analysis a = rewriting.analyze(kText, off);
  EXPECT_EQ(analyses(a), analyses(untouched.analyze(kText)));
  // The tag set name follows the request: with the stage off, TAG_STYLE 1 is not applied.
  EXPECT_EQ(a.tagSet, "sejong");
  EXPECT_EQ(rewriting.analyze(kText).tagSet, "coarse");
  // Shows that the settings do change this text, so the equality above means something.
  EXPECT_NE(analyses(a), analyses(rewriting.analyze(kText)));
}

TEST_F(RequestStages, TaggerChoiceIsWhatTheHomographStageStartedFrom) {
  options.set("sense_context", "1");
  Engine engine(options);
  RequestOptions raw;
  raw.postProcess = false;
  // All three requests leave post-processing off, so their analyses can be compared directly.
  RequestOptions tagger = raw;
  tagger.senseContext = false;
  RequestOptions both = raw;
  both.taggerChoice = true;
  const Analysis withStage = engine.analyze(kText, both);
  const std::vector<std::string> alone = analyses(engine.analyze(kText, tagger));
  // Asking for the tagger's choice must not alter the analysis itself.
  EXPECT_EQ(analyses(withStage), analyses(engine.analyze(kText, raw)));
  std::size_t i = 0, changed = 0;
  for (const Sentence& s : withStage.sentences)
    for (const Eojeol& e : s.eojeols) {
      // Stops before alone is read past its end; the check after the loop catches the opposite
      // case, too few eojeols.
      ASSERT_LT(i, alone.size());
      // Empty where the stage kept the tagger's choice, that choice where it did not.
      EXPECT_EQ(e.taggerAnalysis.empty() ? e.analysis : e.taggerAnalysis, alone[i++]);
      EXPECT_NE(e.taggerAnalysis, e.analysis);
      changed += !e.taggerAnalysis.empty();
    }
  EXPECT_EQ(i, alone.size());
  // The option alone does not guarantee that the engine holds this stage, so a change is demanded
  // only when it does.
  if (engine.impl().engine->senseContext) {
    EXPECT_GT(changed, 0u);
  }
  // Without the request field nothing is kept.
  for (const Sentence& s : engine.analyze(kText, raw).sentences)
    for (const Eojeol& e : s.eojeols) EXPECT_TRUE(e.taggerAnalysis.empty());
}

TEST(GoldScoring, EojeolOfTheAnalysisInOrderWithStatusAndSymbol) {
  Analysis a;
  a.sentences.resize(2);
  struct Case {
    const char* status;
    const char* label;
    int32_t expected;
    bool symbol;
  };
  // The "_sy" in the label marks a symbol, apart from the status: "Guess" with " Guess_sy " gives
  // Guessed and true.
  const Case cases[] = {{"FWD", " FWD ", pramek::Found, false},
                        {"Guess", " Guess_sy ", pramek::Guessed, true},
                        {"uk", " uk ", pramek::Unknown, false},
                        {"noHan", "_sy ", pramek::NoHangul, true}};
  int n = 0;
  for (const Case& c : cases) {
    Eojeol e;
    e.status = c.status;
    e.statusLabel = c.label;
    e.analysis = "a" + std::to_string(n);
    // a0 and a1 go to the first sentence, a2 and a3 to the second, so the order is checked across
    // a sentence boundary.
    a.sentences[n++ < 2 ? 0 : 1].eojeols.push_back(e);
  }
  const auto out = systemEojeols(a);
  ASSERT_EQ(out.size(), 4u);
  for (std::size_t i = 0; i < out.size(); ++i) {
    SCOPED_TRACE(cases[i].status);
    EXPECT_EQ(out[i].analysis, "a" + std::to_string(i));
    EXPECT_EQ(out[i].status, cases[i].expected);
    EXPECT_EQ(out[i].hasSymbol, cases[i].symbol);
  }
}

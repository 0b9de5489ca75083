/*
 * Starts the engine against a small throwaway dictionary directory and checks the return code, the
 * error text and the state left behind. A start-up reads the configuration, then loads dictionary
 * pairs and word lists into one shared set; the tests inspect that set directly, and some build an
 * engine over it. The code is 0 for a clean start, 1 when there is no usable configuration and 4
 * when files are missing or damaged. Configuration and set are process-wide, so a new start from a
 * path needs shutdownEngine first.
 */
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/fixture.h"
#include "morph/analyzer.h"
#include "parser/parser.h"
#include "tagger/model.h"
#include "text/codepage.h"

namespace pramek {
namespace {

class StartEngineTest : public ::testing::Test {
 protected:
  // The directory name holds the process id and the test's name, so test processes running side by
  // side do not overwrite each other's files.
  StartEngineTest()
      : fx_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    fx_.writeAll();
  }
  // The engine goes before the shared pairs it was built over. Both calls also run for tests that
  // built no engine or have already shut down, so they must accept having nothing to release.
  void TearDown() override {
    destroyEngine(engine_);
    shutdownEngine();
  }
  // The extra lines come after the base settings and win over them. startEngine replaces the text
  // in errors_ on each call, so one test can start repeatedly without clearing it; createEngine,
  // by contrast, appends to its text.
  int start(const std::string& extra = "") {
    std::string path = fx_.config(extra);
    return startEngine(&path, errors_);
  }
  // Loader lines end in CR LF, while the "can not open" lines for word lists end in LF alone.
  // Expected texts must keep that difference because they are compared whole.
  std::string loadIndexFail(const std::string& name) {
    return "loadIndex " + fx_.path(name) + ".idx fail\r\n";
  }
  std::string loadDicFail(const std::string& name) {
    return "loadDic " + fx_.path(name) + ".dic fail\r\n";
  }

  // Deletes the directory when destroyed. TearDown has released the engine and the set by then,
  // which matters with MEMORY 0, where lookups still read these files.
  testing::FixtureDir fx_;
  std::string errors_;
  std::unique_ptr<Engine> engine_;
};

TEST_F(StartEngineTest, EverythingPresent) {
  EXPECT_EQ(start("tagging 1\nuseAD 1\nuseLD 1\n"), 0);
  EXPECT_EQ(errors_, "");
  ASSERT_NE(dictionarySetOrNull(), nullptr);
  EXPECT_FALSE(dictionarySet().coarseTagMap.empty());
  EXPECT_EQ(dictionarySet().wagwaWords.count(utf8ToCp949("과")), 1u);
  // The fixture's word list is the single line "와 과", and each of its two words becomes an entry.
  EXPECT_EQ(dictionarySet().wagwaWords.size(), 2u);

  std::string engineErrors;
  engine_ = createEngine(engineErrors);
  EXPECT_EQ(engineErrors, "");
  ASSERT_TRUE(engine_);
  EXPECT_TRUE(engine_->analyzer && engine_->model && engine_->parser);
  // Model and parser point at each other while the engine holds both, so replacing one means
  // resetting the pointer in the other.
  EXPECT_EQ(engine_->model->parser, engine_->parser.get());
  EXPECT_EQ(engine_->parser->model, engine_->model.get());
  EXPECT_FALSE(engine_->numeralWords.empty());
  EXPECT_TRUE(engine_->dictionaryFiles.hanjaMappingWideIdx);
  EXPECT_EQ(learnedDictionaryVersion(engine_.get()), utf8ToCp949("모름"));
  clearEngineCaches(*engine_);
}

TEST_F(StartEngineTest, VersionTexts) {
  EXPECT_STREQ(engineVersion(), "2.2.6.0");
  EXPECT_EQ(learnedDictionaryVersion(nullptr), utf8ToCp949("ckma 로드 실패"));
}

// Which missing file gives which text and code; the start-up goes on regardless.
TEST_F(StartEngineTest, MissingFilesAreReportedInOrder) {
  fx_.remove("ckma.idx");
  fx_.remove("hadaVerb.dic");
  fx_.remove("predicate_patterns.idx");
  fx_.remove("wagwa-des-noun-verb.txt");
  // The 4 is a fixed code and not a count of the four removed files: a single missing file gives 4
  // as well.
  EXPECT_EQ(start(), 4);
  EXPECT_EQ(errors_, loadIndexFail("ckma") + loadDicFail("hadaVerb") +
                         loadIndexFail("predicate_patterns") + "can not open " +
                         fx_.path("wagwa-des-noun-verb.txt") + "\n");
  ASSERT_NE(dictionarySetOrNull(), nullptr);

  // The engine itself cannot do without its output dictionaries.
  std::string engineErrors = "before\n";
  // createEngine opens hadaVerb.dic by itself, so the file that start-up merely reported now stops
  // the engine from being built.
  engine_ = createEngine(engineErrors);
  EXPECT_FALSE(engine_);
  EXPECT_NE(engineErrors.find("before\n"), std::string::npos);
  EXPECT_NE(engineErrors.find("can not open " + fx_.path("hadaVerb.dic") + "\n"),
            std::string::npos);
}

// Which settings load which model pair, and whether they then use it: a missing file
// the settings load is reported and listed as a problem; it is needed unless the
// settings never read the pair (firstA without tagging, biAD without useAD).
TEST_F(StartEngineTest, ModelPairsFollowTheTaggingMode) {
  // The base configuration already has tagging 0, Noun_Attribute 0 and CATE 0, so a row gives just
  // the lines it adds. For example, "tagging 0" without firstA.idx must return 4 with one problem
  // that is not needed, while the same start without firstA.dic returns 0 and reports nothing.
  struct Case {
    const char* settings;
    const char* removed;
    bool reported;
    bool needed;
  };
  const Case cases[] = {
      {"tagging 0\n", "firstA.dic", false, false},
      {"tagging 1\n", "firstA.dic", true, true},
      {"tagging 0\n", "firstA.idx", true, false},  // the index is always loaded (budget 0)
      {"tagging 1\n", "firstA.idx", true, true},
      {"tagging 1\nuseAF 1\n", "biAF.idx", false, false},
      {"tagging 2\nuseAF 1\n", "biAF.idx", true, true},
      {"tagging 2\nuseAF 0\n", "biAF.dic", false, false},
      {"tagging 0\nuseLD 1\n", "biLD.idx", true, true},
      {"tagging 0\nuseLD 1\n", "biLD.dic", false, false},
      {"tagging 1\nuseLD 1\n", "biLD.dic", true, true},
      {"tagging 1\nuseAD 0\n", "biAD.idx", false, false},
      {"tagging 1\nuseAD 0\n", "biAD.dic", true, false},  // the body is loaded even without useAD
      {"tagging 1\nuseAD 1\n", "biAD.dic", true, true},
      {"tagging 2\nuseAD 1\n", "biAD.dic", false, false},
      {"Noun_Attribute 0\n", "nounAttributeM.idx", false, false},
      {"Noun_Attribute 1\n", "nounAttributeM.idx", true, true},
      {"CATE 0\n", "semantic_ctg.idx", false, false},
      {"CATE 1\n", "semantic_ctg.dic", false, false},
      {"CATE 2\n", "semantic_ctg.dic", true, true},
      {"", "ckma.dic", true, true},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(std::string(tc.settings) + tc.removed);
    // Puts back the file that the previous row removed. Otherwise missing files would pile up and
    // the count of exactly one problem would fail.
    fx_.writeAll();
    fx_.remove(tc.removed);
    int code = start(tc.settings);
    EXPECT_EQ(code, tc.reported ? 4 : 0);
    EXPECT_EQ(errors_.find(fx_.path(tc.removed)) != std::string::npos, tc.reported) << errors_;
    // Refers into the shared set, so it must not be used after the shutdownEngine at the end of
    // the round.
    const auto& problems = dictionarySet().problems;
    ASSERT_EQ(problems.size(), tc.reported ? 1u : 0u);
    if (tc.reported) {
      EXPECT_EQ(problems[0].path, fx_.path(tc.removed));
      EXPECT_FALSE(problems[0].damaged);
      EXPECT_EQ(problems[0].needed, tc.needed);
      // The pair name is the file name up to the dot: "firstA.idx" gives "firstA".
      const std::string pair = std::string(tc.removed).substr(0, std::string(tc.removed).find('.'));
      EXPECT_EQ(problems[0].pair, pair);
      EXPECT_EQ(describePairProblem(problems[0]),
                "dictionary file " + fx_.path(tc.removed) + " is missing; without it the analysis would lose " +
                    pairLoss(pair));
      EXPECT_FALSE(pairLoss(pair).empty());
      // The loader's own line is what the description replaces.
      EXPECT_EQ(withoutPairProblemLines(errors_, problems), "");
    }
    shutdownEngine();
  }
}

// A damaged pair is refused at start-up, named, and the pair is empty; the setting
// accept_damaged_dict loads it anyway.
TEST_F(StartEngineTest, DamagedPairIsRefusedUnlessAccepted) {
  const std::string body = fx_.path("ckma.dic");
  // Cuts one byte off the body and leaves the index whole, so the file still opens and the fault
  // is its length, not its absence.
  std::filesystem::resize_file(body, std::filesystem::file_size(body) - 1);
  EXPECT_EQ(start(), 4);
  EXPECT_NE(errors_.find("damaged dictionary file " + body + ": "), std::string::npos) << errors_;
  ASSERT_EQ(dictionarySet().problems.size(), 1u);
  const PairProblem& p = dictionarySet().problems[0];
  EXPECT_EQ(p.pair, "ckma");
  EXPECT_EQ(p.path, body);
  EXPECT_TRUE(p.damaged);
  EXPECT_TRUE(p.needed);
  EXPECT_NE(describePairProblem(p).find(" is damaged: it is "), std::string::npos) << describePairProblem(p);
  // Empty moduli are the sign of a pair that holds nothing; the accepted load below must leave
  // them filled.
  EXPECT_TRUE(dictionarySet().ckma.moduli.empty());
  // Drops the configuration record too, so that the next start reads the new setting. The
  // reference p ends here.
  shutdownEngine();

  ::testing::internal::CaptureStdout();
  EXPECT_EQ(start("accept_damaged_dict 1\n"), 0);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("loaded anyway"), std::string::npos);
  EXPECT_EQ(errors_, "");
  EXPECT_TRUE(dictionarySet().problems.empty());
  EXPECT_FALSE(dictionarySet().ckma.moduli.empty());
}

TEST_F(StartEngineTest, NounAttributeOffNeverOpensItsPair) {
  fx_.remove("nounAttributeM.idx");
  fx_.remove("nounAttributeM.dic");
  EXPECT_EQ(start("Noun_Attribute 0\n"), 0);
  EXPECT_EQ(errors_, "");
  // Empty paths show that the pair was never tried; a return of 0 alone could also mean a failure
  // that went unreported.
  EXPECT_EQ(dictionarySet().nounAttributeM.indexPath, "");
  EXPECT_EQ(dictionarySet().nounAttributeM.bodyPath, "");
}

TEST_F(StartEngineTest, MissingSemanticCategoriesWithCate2) {
  fx_.remove("semantic_ctg.idx");
  fx_.remove("semantic_ctg.dic");
  EXPECT_EQ(start("CATE 2\n"), 4);
  // Both lines are expected, so a failed index must not keep the loader from trying the body.
  EXPECT_EQ(errors_, loadIndexFail("semantic_ctg") + loadDicFail("semantic_ctg"));
}

TEST_F(StartEngineTest, MemoryZeroKeepsPairsOnDiskAndLookupsWork) {
  ASSERT_EQ(start("MEMORY 0\n"), 0);
  EXPECT_EQ(errors_, "");
  // Null data with a clean start means that the pair is open but its contents were not read into
  // memory.
  EXPECT_EQ(dictionarySet().ckma.indexData, nullptr);
  EXPECT_EQ(dictionarySet().ckma.bodyData, nullptr);
  // The engine builds over pairs left on disk and reads them at each lookup.
  std::string engineErrors;
  engine_ = createEngine(engineErrors);
  ASSERT_TRUE(engine_) << engineErrors;
  CandidateList full;
  // Keys are CP949, hence the conversion. The stored value "1 학교/NNG# 100" must come back as one
  // candidate whose analysis is "학교/NNG", without the numbers and the "#".
  EXPECT_TRUE(engine_->analyzer->lookupLexicon(utf8ToCp949("학교"), full, nullptr));
  ASSERT_EQ(full.size(), 1u);
  EXPECT_EQ(full[0].analysis, utf8ToCp949("학교/NNG"));
}

TEST_F(StartEngineTest, BudgetHoldsSmallPairsInMemory) {
  // 4096 MB and more would wrap to nothing in 32 bits; the budget saturates instead.
  for (const char* memory : {"MEMORY 1\n", "MEMORY 4096\n", "MEMORY 9000\n"}) {
    // 4096 MB is 2^32 bytes, which is 0 in 32 bits; 9000 MB would wrap to 808 MB.
    ASSERT_EQ(start(std::string(memory) + "tagging 0\n"), 0);
    EXPECT_NE(dictionarySet().ckma.indexData, nullptr) << memory;
    EXPECT_NE(dictionarySet().ckma.bodyData, nullptr) << memory;
    // semantic_ctg (CATE 0) and firstA (tagging 0) stay on disk whatever the budget.
    EXPECT_EQ(dictionarySet().semantic_ctg.indexData, nullptr);
    EXPECT_EQ(dictionarySet().firstA.indexData, nullptr);
    shutdownEngine();
  }
}

TEST_F(StartEngineTest, BudgetIsWhatEarlierPairsLeft) {
  // A ckma body of more than 1 MiB does not fit a budget of 1 MiB, but later pairs do.
  std::vector<std::pair<std::string, std::string>> big;
  // The values alone take 1200 * 1000 = 1,200,000 bytes, more than the 1,048,576 of the budget.
  for (int i = 0; i < 1200; ++i) big.push_back({"k" + std::to_string(i), std::string(1000, 'v')});
  fx_.pair("ckma", big);
  ASSERT_EQ(start("MEMORY 1\n"), 0);
  EXPECT_NE(dictionarySet().ckma.indexData, nullptr);
  EXPECT_EQ(dictionarySet().ckma.bodyData, nullptr);
  // The body that did not fit must not use up the budget, or this later small pair would stay on
  // disk too.
  EXPECT_NE(dictionarySet().hadaVerb.bodyData, nullptr);
}

TEST_F(StartEngineTest, ConfigurationFailures) {
  std::string missing = fx_.path("none.txt");
  ::testing::internal::CaptureStdout();
  // The failed load still leaves a record with default values behind, which the next steps depend
  // on.
  EXPECT_EQ(startEngine(&missing, errors_), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "failed load Vekcfg.txt\n");
  EXPECT_EQ(errors_, "failed load Vekcfg.txt\n");

  // A record exists now: a second start-up with a path reads nothing and fails.
  std::string path = fx_.config("tagging 2\n");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(startEngine(&path, errors_), 1);
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(errors_, "failed load Vekcfg.txt\n");
  // Still the default 0, not the 2 from the file, which proves that the second path was not read.
  EXPECT_EQ(config().tagging, 0);

  // Without a path the existing record is used (its VEK_DIR is empty, so pairs are missing).
  EXPECT_EQ(startEngine(nullptr, errors_), 4);
  // With VEK_DIR empty the file name has no directory in front of it, unlike in loadIndexFail.
  EXPECT_NE(errors_.find("loadIndex ckma.idx fail\r\n"), std::string::npos);

  shutdownEngine();
  EXPECT_EQ(configOrNull(), nullptr);
  EXPECT_EQ(dictionarySetOrNull(), nullptr);
  ::testing::internal::CaptureStdout();
  // After the shutdown there is no record to fall back on, so a null path now fails with 1 instead
  // of 4.
  EXPECT_EQ(startEngine(nullptr, errors_), 1);
  ::testing::internal::GetCapturedStdout();
}

TEST_F(StartEngineTest, DebugMsgSwitchesLoadingMessages) {
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(start("debug_msg 1\n"), 0);
  std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("loadIndex( " + fx_.path("ckma.idx")), std::string::npos) << printed;
  shutdownEngine();
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(start("debug_msg 0\n"), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(StartEngineTest, RebuildWithoutPathUsesNewBudget) {
  ASSERT_EQ(start("MEMORY 0\n"), 0);
  EXPECT_EQ(dictionarySet().ckma.bodyData, nullptr);
  // Changes the live record. A start without a path keeps that record and loads the pairs again,
  // so the budget goes from 0 to 4 MB without a shutdown in between.
  config().MEMORY = 4;
  std::string scratch;
  ASSERT_EQ(startEngine(nullptr, scratch), 0);
  EXPECT_NE(dictionarySet().ckma.bodyData, nullptr);
}

}  // namespace
}  // namespace pramek

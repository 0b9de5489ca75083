// Builds the analyzer's dictionary pairs from the readable fixture files into a fresh
// temporary directory and constructs a MorphAnalyzer over them.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/config.h"
#include "lexicon/dict_slot.h"
#include "lexicon/pair_writer.h"
#include "morph/analyzer.h"
#include "morph/fixture_pairs.h"
#include "text/codepage.h"

namespace pramek::testing {

// One expected candidate; expectList compares lists of these by position, so tests state the order
// too.
struct Case {
  std::string analysis;  // UTF-8
  double score;
};

// A test changes cfg and writes customDic.txt before calling build(); analyzer is null until then.
// Later changes to cfg take effect only through reconfigure() or another build().
class MorphTest : public ::testing::Test {
 protected:
  Config cfg;
  std::string dir;
  DictSlot ckma, attributes;
  std::unique_ptr<MorphAnalyzer> analyzer;
  std::string errors;

  void SetUp() override {
    cfg.light = 0;
    cfg.cache = 0;
    cfg.recursive = 0;
    cfg.hanja_to_hangul = 1;
    // A factor of 1 leaves exact-pair values unscaled in the expected scores. The keys have to
    // exist, since a missing parameter silences its exact pairs.
    for (const char* key : {"conN_N", "conN_J", "conV_E", "conJ_J", "conE_E", "conEC_VX",
                            "conN_XSN", "conXPN_N"})
      cfg.setKey(key, "1");
    dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
  }

  void TearDown() override {
    // The analyzer was built over the slots, so it goes before they are released, and the files go
    // last.
    analyzer.reset();
    releaseSlot(ckma);
    releaseSlot(attributes);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void writeCustomDic(const std::string& bytes) {
    // Binary mode keeps line ends and non-text bytes as given. The temporary stream closes at the
    // end of the statement, so the file is complete before build() reads it.
    std::ofstream(dir + "customDic.txt", std::ios::binary) << bytes;
  }

  // Writes the pairs, loads them (in memory unless `onDisk`) and builds the analyzer.
  void build(bool onDisk = false) {
    installConfig(cfg);
    std::string error;
    ASSERT_TRUE(writeFixturePairs(dir, &error)) << error;
    std::string loadErrors;
    loadFixturePairs(dir, ckma, attributes, onDisk ? 0 : (1u << 24), loadErrors);
    analyzer = std::make_unique<MorphAnalyzer>(dir, &errors, ckma, attributes);
  }

  // Reconfigures without rebuilding the dictionaries.
  void reconfigure() {
    installConfig(cfg);
    // This also reads customDic.txt again.
    analyzer->reloadConnectionParameters(dir);
  }

  static void expectList(const CandidateList& got, const std::vector<Case>& want) {
    // Fatal, because the loop indexes got by the positions of want.
    ASSERT_EQ(got.size(), want.size()) << describe(got);
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(U(got[i].analysis), want[i].analysis) << "entry " << i << "\n" << describe(got);
      // The tolerance is relative, so 400,003 may differ by about 0.0004, while an expected 0 must
      // match exactly.
      double tolerance = std::fabs(want[i].score) * 1e-9;
      EXPECT_NEAR(got[i].score, want[i].score, tolerance) << "entry " << i;
    }
  }

  static std::string describe(const CandidateList& list) {
    std::ostringstream os;
    for (const auto& c : list) os << U(c.analysis) << " " << c.score << "\n";
    return os.str();
  }
};

}  // namespace pramek::testing

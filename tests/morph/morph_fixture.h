// Builds the analyser's dictionary pairs from the readable fixture files into a fresh
// temporary directory and constructs a MorphAnalyser over them.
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

#include "engine/config.h"
#include "lexicon/dict_slot.h"
#include "lexicon/pair_writer.h"
#include "morph/analyser.h"
#include "text/codepage.h"

namespace pramek::testing {

// UTF-8 test text to the engine's CP949.
inline std::string K(std::string_view utf8) { return utf8ToCp949(utf8); }
inline std::string U(std::string_view cp949) { return cp949ToUtf8(cp949); }

// Fixture lines "key<TAB>value" (UTF-8); '#' starts a comment line; a value "=x" is
// stored as the 8 bytes of the double x.
inline std::vector<PairRecord> readFixture(const std::string& path) {
  std::vector<PairRecord> records;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    PairRecord r;
    r.key = K(line.substr(0, tab));
    std::string value = line.substr(tab + 1);
    if (!value.empty() && value[0] == '=') {
      double d = std::strtod(value.c_str() + 1, nullptr);
      r.value.assign(reinterpret_cast<const char*>(&d), sizeof d);
    } else {
      r.value = K(value);
    }
    records.push_back(std::move(r));
  }
  return records;
}

inline std::string fixturePath(const std::string& name) {
  return std::string(PRAMEK_TEST_DATA) + "/morph/fixtures/" + name;
}

inline std::string makeTempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pramek-morph-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  const char* made = mkdtemp(buf.data());
  return made ? std::string(made) + "/" : std::string();
}

struct Case {
  std::string analysis;  // UTF-8
  double score;
};

class MorphTest : public ::testing::Test {
 protected:
  Config cfg;
  std::string dir;
  DictSlot ckma, attributes;
  std::unique_ptr<MorphAnalyser> analyser;
  std::string errors;

  void SetUp() override {
    cfg.light = 0;
    cfg.cache = 0;
    cfg.recursive = 0;
    cfg.hanja_to_hangul = 1;
    for (const char* key : {"conN_N", "conN_J", "conV_E", "conJ_J", "conE_E", "conEC_VX",
                            "conN_XSN", "conXPN_N"})
      cfg.setKey(key, "1");
    dir = makeTempDir();
    ASSERT_FALSE(dir.empty());
  }

  void TearDown() override {
    analyser.reset();
    releaseSlot(ckma);
    releaseSlot(attributes);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  void writeCustomDic(const std::string& bytes) {
    std::ofstream(dir + "customDic.txt", std::ios::binary) << bytes;
  }

  // Writes the pairs, loads them (in memory unless `onDisk`) and builds the analyser.
  void build(bool onDisk = false, bool withAttributes = true) {
    installConfig(cfg);
    std::string error;
    ASSERT_TRUE(writePair(dir + "ckma", readFixture(fixturePath("ckma.txt")),
                          chooseModuli(64), &error))
        << error;
    if (withAttributes) {
      ASSERT_TRUE(writePair(dir + "nounAttributeM", readFixture(fixturePath("nounAttributeM.txt")),
                            chooseModuli(8), &error))
          << error;
    }
    uint32_t budget = onDisk ? 0 : (1u << 24), used = 0;
    std::string loadErrors;
    loadIndex(ckma, dir + "ckma.idx", budget, used, loadErrors);
    loadDic(ckma, dir + "ckma.dic", budget, used, loadErrors);
    if (withAttributes) {
      loadIndex(attributes, dir + "nounAttributeM.idx", budget, used, loadErrors);
      loadDic(attributes, dir + "nounAttributeM.dic", budget, used, loadErrors);
    }
    analyser = std::make_unique<MorphAnalyser>(dir, &errors, ckma, attributes);
  }

  // Reconfigures without rebuilding the dictionaries.
  void reconfigure() {
    installConfig(cfg);
    analyser->reloadConnectionParameters(dir);
  }

  static void expectList(const CandidateList& got, const std::vector<Case>& want) {
    ASSERT_EQ(got.size(), want.size()) << describe(got);
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(U(got[i].analysis), want[i].analysis) << "entry " << i << "\n" << describe(got);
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

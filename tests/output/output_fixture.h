// Shared set-up of the output tests: a fresh configuration and dictionary set per test,
// CP949 literals, fixture pairs in a temporary folder and file capture.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/dictionary_set.h"
#include "engine/engine.h"
#include "core/records.h"
#include "lexicon/dict_slot.h"
#include "lexicon/pair_writer.h"
#include "output/tagset.h"
#include "text/codepage.h"

namespace pramek::test {

// A UTF-8 literal of the test in the engine's code page.
inline std::string K(std::string_view utf8) { return utf8ToCp949(utf8); }

inline std::string readBinary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string expectedFile(const std::string& name) {
  return readBinary(std::string(PRAMEK_TEST_DATA) + "/output/expected/" + name);
}

// Everything written to a temporary FILE*.
inline std::string drain(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

inline std::string le16(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) {
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
  }
  return out;
}

class OutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    installConfig(Config{});
    auto set = std::make_unique<DictionarySet>();
    fillCoarseTagMap(set->coarseTagMap);
    installDictionarySet(std::move(set));
    char tmpl[] = "/tmp/pramek_output_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    installDictionarySet(nullptr);
    releaseConfig();
    std::filesystem::remove_all(dir_);
  }

  // Writes dir/name.{dic,idx} and loads it into `slot`; `memory` false leaves it on disk
  // and opens the handles instead.
  void pair(DictSlot& slot, FileHandle& idx, FileHandle& dic, const std::string& name,
            const std::vector<PairRecord>& records, bool memory = true) {
    std::string base = dir_ + "/" + name;
    std::string error;
    ASSERT_TRUE(writePair(base, records, chooseModuli(records.size()), &error)) << error;
    uint32_t used = 0;
    std::string errors;
    uint32_t budget = memory ? (64u << 20) : 0u;
    ASSERT_FALSE(loadIndex(slot, base + ".idx", budget, used, errors)) << errors;
    ASSERT_FALSE(loadDic(slot, base + ".dic", budget, used, errors)) << errors;
    ASSERT_TRUE(idx.open(base + ".idx"));
    ASSERT_TRUE(dic.open(base + ".dic"));
  }

  std::string dir_;
  OutputDictFiles files_;
};

// Owns the records of a hand-made sentence.
struct SentenceFixture {
  std::vector<std::unique_ptr<EojeolRecord>> records;
  Sentence sentence;
  TaggedSentence tagged;

  // The first candidate is the chosen one.
  EojeolRecord& add(const std::string& surface, std::vector<Candidate> candidates,
                    int32_t status = Found, bool symbol = false) {
    auto r = std::make_unique<EojeolRecord>();
    r->surface = surface;
    r->candidates = std::move(candidates);
    r->status = status;
    r->hasSymbol = symbol;
    tagged.push_back(r->candidates.front());
    sentence.push_back(r.get());
    records.push_back(std::move(r));
    return *records.back();
  }
};

}  // namespace pramek::test

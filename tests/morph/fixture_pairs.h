// Readable fixture files turned into dictionary pairs (shared by the analyzer tests,
// its benchmark and its fuzz target).
#pragma once
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lexicon/dict_slot.h"
#include "lexicon/pair_writer.h"
#include "text/codepage.h"

namespace pramek::testing {

// UTF-8 test text to the engine's CP949 and back.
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

// Writes ckma and nounAttributeM into `dir` (ending in '/'); false with a message.
inline bool writeFixturePairs(const std::string& dir, std::string* error) {
  return writePair(dir + "ckma", readFixture(fixturePath("ckma.txt")), chooseModuli(64), error) &&
         writePair(dir + "nounAttributeM", readFixture(fixturePath("nounAttributeM.txt")),
                   chooseModuli(8), error);
}

// Loads the two pairs written by writeFixturePairs into `ckma` and `attributes` (in
// memory within `budget` bytes; 0 reads them from disk). Messages go to `errors`.
inline void loadFixturePairs(const std::string& dir, DictSlot& ckma, DictSlot& attributes,
                             uint32_t budget, std::string& errors) {
  uint32_t used = 0;
  loadIndex(ckma, dir + "ckma.idx", budget, used, errors);
  loadDic(ckma, dir + "ckma.dic", budget, used, errors);
  loadIndex(attributes, dir + "nounAttributeM.idx", budget, used, errors);
  loadDic(attributes, dir + "nounAttributeM.dic", budget, used, errors);
}

}  // namespace pramek::testing

// Arbitrary bytes as an eojeol for the analyzer over the fixture lexicon, or as a
// user-dictionary pair (word, newline, analysis) that is added and then analyzed.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/config.h"
#include "lexicon/dict_slot.h"
#include "morph/analyzer.h"
#include "morph/fixture_pairs.h"

namespace {

using namespace pramek;

// Built once and kept for all inputs. The slots are declared before the analyzer that is built on
// them, so they are destroyed after it.
struct World {
  std::string dir;
  DictSlot ckma, attributes;
  std::unique_ptr<MorphAnalyzer> analyzer;
  World() {
    Config cfg;
    cfg.Noun_Attribute = 1;
    installConfig(cfg);
    dir = testing::makeTempDir();
    std::string error;
    if (dir.empty() || !testing::writeFixturePairs(dir, &error)) std::abort();
    testing::loadFixturePairs(dir, ckma, attributes, 1u << 24, error);
    analyzer = std::make_unique<MorphAnalyzer>(dir, nullptr, ckma, attributes);
  }
};

World& world() {
  static World w;
  return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  World& w = world();
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  Config cfg;
  // The remainder uses the whole byte and so depends on the switch bits too: 0x44 is 68, which
  // gives light 2, a cache of 8 and a user entry.
  cfg.light = mode % 3;
  cfg.cache = (mode & 0x04) ? 8 : 0;
  cfg.recursive = (mode & 0x08) ? 1 : 0;
  cfg.Noun_Attribute = 1;
  cfg.analyzeMore = 4;
  cfg.analyzeMoreNNG = 1;
  cfg.hanja_to_hangul = (mode & 0x10) ? 1 : 0;
  cfg.setKey("conN_N", "1");
  cfg.setKey("conN_J", "1");
  installConfig(cfg);
  // Entries cached under the previous input's settings would make a crash depend on the order of
  // inputs.
  w.analyzer->clearCaches();
  w.analyzer->newWordMode = (mode & 0x20) ? 1 : 0;

  std::string eojeol = text;
  if (mode & 0x40) {
    auto nl = text.find('\n');
    // Without a newline the whole text becomes the word and the analysis stays empty.
    std::string word = text.substr(0, nl);
    std::string analysis = nl == std::string::npos ? std::string() : text.substr(nl + 1);
    addUserEntry(*w.analyzer, word, analysis);
    eojeol = word;
  }
  EojeolRecord out;
  analyzeEojeol(*w.analyzer, eojeol, out);
  // Whatever the bytes, even none, the analyzer must give at least one candidate.
  if (out.candidates.empty()) std::abort();
  for (auto& c : out.candidates) splitCompoundNouns(*w.analyzer, c);

  // The analyzer outlives this input, so added words must go before the next one.
  w.analyzer->userDictionary.clear();
  w.analyzer->newWords.clear();
  w.analyzer->newWordMode = 0;
  return 0;
}

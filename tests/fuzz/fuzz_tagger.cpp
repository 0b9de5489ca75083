// Feeds arbitrary bytes to the readers of the tagging model's values, and as candidate
// analyses and surfaces to the three tagging modes and the tagging rules (without model
// pairs, so every lookup misses).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/dictionary_set.h"
#include "core/records.h"
#include "tagger/lattice.h"
#include "tagger/model.h"
#include "tagger/pairwise.h"
#include "tagger/tagging_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);

  std::vector<pramek::CountEntry> counts;
  pramek::parseCountList(input, counts);
  std::vector<pramek::WeightedEntry> left, right;
  pramek::parseWeightedList(input, left, right);
  (void)pramek::scanInt32(input);
  (void)pramek::scanReal(input);

  // Configuration and dictionary set are installed at the first input and kept; later inputs
  // change the tagging mode alone.
  static bool ready = false;
  if (!ready) {
    pramek::Config cfg;
    cfg.taggingRule = 1;
    pramek::installConfig(cfg);
    pramek::installDictionarySet(std::make_unique<pramek::DictionarySet>());
    ready = true;
  }
  static pramek::TaggingModel model("/nonexistent-pramek-fuzz/");

  // Lines are eojeol: the surface, then TAB-separated analyses.
  std::vector<pramek::EojeolRecord> records;
  std::size_t start = 0;
  // The test admits start == size, so empty input still gives one record, with an empty surface,
  // and so does the end after a final newline.
  while (start <= input.size() && records.size() < 16) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    std::string_view line(input.data() + start, end - start);
    pramek::EojeolRecord r;
    std::size_t tab = line.find('\t');
    r.surface.assign(line.substr(0, tab));
    double score = 1.0;
    while (tab != std::string_view::npos && r.candidates.size() < 8) {
      const std::size_t next = line.find('\t', tab + 1);
      // For the last analysis next is npos, and substr cuts the oversized length down to the rest
      // of the line.
      r.candidates.emplace_back(std::string(line.substr(tab + 1, next - tab - 1)), score);
      // Scores run 1, 0.4, 0.1, -0.05 and on down, so the modes also meet negative ones.
      score = score * 0.5 - 0.1;
      tab = next;
    }
    // A line without a TAB gets its surface as its one candidate, so no record reaches the tagger
    // without candidates.
    if (r.candidates.empty()) r.candidates.emplace_back(r.surface, 0.0);
    records.push_back(std::move(r));
    start = end + 1;
  }
  for (int mode : {0, 1, 2}) {
    pramek::config().tagging = mode;
    // Each mode gets a fresh copy, so changes made by one cannot reach the next. The sentence
    // points into this vector, which must not grow afterwards.
    std::vector<pramek::EojeolRecord> work = records;
    pramek::Sentence sentence;
    for (auto& r : work) sentence.push_back(&r);
    pramek::TaggedSentence tagged;
    std::vector<std::string> labels;
    pramek::tagSentence(model, sentence, tagged, &labels);
    // Every eojeol must come back with one tagged entry and one label.
    if (tagged.size() != work.size() || labels.size() != work.size()) __builtin_trap();
  }
  return 0;
}

// Parses arbitrary bytes as a record of the sentence-context sense model and, when it
// parses, scores features taken from the record itself and from the input. A damaged
// record must be refused, never read out of bounds; scores must stay finite or -inf
// free of NaN.
//
// Input: a record value (see tagger/sense_context.h). Seeds: tests/fuzz/corpus/fuzz_sense.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tagger/sense_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  pramek::SenseWeights w;
  pramek::readSenseWeights(value, w);
  pramek::SenseModel model;
  if (!pramek::parseSenseModel(value, model)) return 0;
  if (model.numbers.size() != model.examples.size() || model.numbers.size() != model.mass.size())
    __builtin_trap();
  std::vector<pramek::SenseFeature> features;
  for (uint64_t hash : model.featureHashes()) {
    const bool known = model.forEachCount(hash, [&](int h, double c) {
      if (h < 0 || static_cast<std::size_t>(h) >= model.numbers.size() || c < 0) __builtin_trap();
    });
    if (!known) __builtin_trap();
    features.push_back({"", 1.0, hash});
  }
  features.push_back({value.substr(0, 8), 0.5});
  pramek::SenseWeights defaults;
  for (const auto& [n, s] : pramek::senseScores(model, features, model.numbers.front(), defaults))
    if (std::isnan(s)) __builtin_trap();
  pramek::chooseSense(model, features, model.numbers.front(), defaults);
  return 0;
}

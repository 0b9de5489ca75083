// Tagging throughput on a synthetic model: sentences of 12 eojeol with 4 candidates each,
// model pairs holding records for about half of the neighbouring analyses, in memory.
// Reports bytes of eojeol text per second (a Hangul syllable is two bytes).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/dictionary_set.h"
#include "core/records.h"
#include "lexicon/dict_slot.h"
#include "lexicon/pair_writer.h"
#include "tagger/model.h"
#include "tagger/tagging_driver.h"

namespace {

constexpr int kSentences = 2000;
constexpr int kEojeol = 12;
constexpr int kCandidates = 4;

// Random text of n two-byte syllables, 2n bytes in all, with lead and trail bytes of 0xA1 or more,
// so it never contains the separators '+', '/' or a space.
std::string syllables(std::mt19937& rng, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) {
    s += static_cast<char>(0xB0 + rng() % 0x18);
    s += static_cast<char>(0xA1 + rng() % 0x5E);
  }
  return s;
}

// Makes the sentences and, from their neighbouring eojeol, the records of six model pairs; writes
// and loads the pairs and installs them as the current dictionary set. The seed is fixed, so each
// run starts from the same random sequence.
struct Fixture {
  std::string dir;
  std::vector<std::vector<pramek::EojeolRecord>> sentences;
  std::size_t bytes = 0;

  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pramek-tagger-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    // The slash is needed because file names are appended to dir directly.
    dir = pattern + "/";
    std::mt19937 rng(7);
    std::vector<std::string> nouns, verbs, particles, endings;
    for (int i = 0; i < 2000; ++i) nouns.push_back(syllables(rng, 2) + "/NNG");
    // The homograph number cycles through 1 to 5: i = 0 gives "__01", i = 7 gives "__03".
    for (int i = 0; i < 300; ++i) verbs.push_back(syllables(rng, 1) + "__0" + std::to_string(1 + i % 5) + "/VV");
    for (int i = 0; i < 40; ++i) particles.push_back(syllables(rng, 1) + (i % 2 ? "/JKS" : "/JKO"));
    for (int i = 0; i < 40; ++i) endings.push_back(syllables(rng, 1) + (i % 2 ? "/EC" : "/EF"));

    // Maps keep each key once; when a key is drawn again, the later record replaces the earlier
    // one.
    std::map<std::string, std::string> firstA, biAD, biLD, biAF, biEF, biFF;
    for (int s = 0; s < kSentences; ++s) {
      std::vector<pramek::EojeolRecord> sentence(kEojeol);
      for (auto& e : sentence) {
        e.surface = syllables(rng, 2 + static_cast<int>(rng() % 2));
        bytes += e.surface.size() + 1;
        for (int c = 0; c < kCandidates; ++c) {
          // About a third of the candidates are verb plus ending, the others noun plus particle.
          // Each has exactly one '+', on which the cutting below relies.
          const bool verbal = rng() % 3 == 0;
          std::string a = verbal ? verbs[rng() % verbs.size()] + "+" + endings[rng() % endings.size()]
                                 : nouns[rng() % nouns.size()] + "+" + particles[rng() % particles.size()];
          // Scores lie between 0.05 and 2.048.
          e.candidates.emplace_back(a, 0.05 + (rng() % 1000) / 500.0);
        }
      }
      firstA[sentence[0].surface] = sentence[0].candidates[1].analysis + " 12";
      for (int i = 0; i + 1 < kEojeol; ++i) {
        const auto& l = sentence[i];
        const auto& r = sentence[i + 1];
        for (const auto& rc : r.candidates) {
          // The part before '+' is the right candidate's first morpheme; the part after the last
          // '+' of a left candidate is its last one. Coin flips leave out about half of the
          // possible records.
          const std::string f = rc.analysis.substr(0, rc.analysis.find('+'));
          if (rng() % 2) biAD[l.surface + " " + f] = l.candidates[rng() % kCandidates].analysis + " 7";
          for (const auto& lc : l.candidates)
            if (rng() % 2) biLD[lc.analysis.substr(lc.analysis.rfind('+') + 1) + " " + f] = "15";
        }
        // Four bytes are two syllables. Surfaces have two or three, so neither this cut nor the
        // one four bytes from the end can leave the string.
        const std::string prefix = r.surface.substr(0, 4);
        const std::string right = r.candidates[0].analysis.substr(0, r.candidates[0].analysis.find('+'));
        // Each neighbouring pair gives one record: under the whole left surface in biAF, or under
        // its last two syllables in biEF.
        if (rng() % 2)
          biAF[l.surface + " " + prefix] = "1 " + l.candidates[2].analysis + " 0.4 " + right + " 0.7";
        else
          biEF[l.surface.substr(l.surface.size() - 4) + " " + prefix] =
              "1 " + l.candidates[1].analysis.substr(l.candidates[1].analysis.rfind('+') + 1) + " 0.5 " +
              right + " 0.9";
      }
      sentences.push_back(std::move(sentence));
    }
    // The key joins both syllables of one of the first 50 nouns with the verb's single syllable.
    for (const auto& v : verbs)
      biFF[nouns[rng() % 50].substr(0, 4) + " " + v.substr(0, 2)] = "1 " + nouns[0] + " 2 " + v + " 3";

    const pramek::DictLoading privately{.shared = false};
    auto set = std::make_unique<pramek::DictionarySet>();
    const std::pair<const char*, std::map<std::string, std::string>*> pairs[] = {
        {"firstA", &firstA}, {"biAD", &biAD}, {"biLD", &biLD}, {"biAF", &biAF}, {"biEF", &biEF}, {"biFF", &biFF}};
    // In the same order as pairs above: the loop uses one index for both, so a change to one list
    // must be made to the other.
    pramek::DictSlot* slots[] = {&set->firstA, &set->biAD, &set->biLD, &set->biAF, &set->biEF, &set->biFF};
    uint32_t used = 0;
    std::string errors;
    for (int p = 0; p < 6; ++p) {
      std::vector<pramek::PairRecord> records;
      for (const auto& [k, v] : *pairs[p].second) records.push_back({k, v});
      if (!pramek::writePair(dir + pairs[p].first, records, pramek::chooseModuli(records.size()), &errors))
        std::abort();
      pramek::loadIndex(*slots[p], dir + pairs[p].first + ".idx", UINT32_MAX, used, errors, privately);
      pramek::loadDic(*slots[p], dir + pairs[p].first + ".dic", UINT32_MAX, used, errors, privately);
    }
    // Ownership of the set passes on here, after its slots have been filled.
    pramek::installDictionarySet(std::move(set));
  }
  ~Fixture() {
    // The set is taken out of use before the files it was loaded from are deleted.
    pramek::installDictionarySet(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void runTagger(benchmark::State& state, int tagging, int rules) {
  Fixture& f = fixture();
  pramek::Config cfg;
  cfg.tagging = tagging;
  cfg.useAD = 1;
  cfg.useLD = 1;
  cfg.taggingRule = rules;
  // Installed before the model is made, so that the model is built under this run's settings.
  pramek::installConfig(cfg);
  pramek::TaggingModel model(f.dir);
  // Working copies: the taggers change scores (and in mode 2 the order) in place, so each
  // sentence is restored from the originals before it is tagged; the copy reuses storage.
  std::vector<std::vector<pramek::EojeolRecord>> work = f.sentences;
  std::vector<pramek::Sentence> views(work.size());
  // The views point at the records inside work, so work must not be resized or reassigned while
  // they are in use; the loop below only replaces candidate lists.
  for (std::size_t s = 0; s < work.size(); ++s)
    for (auto& e : work[s]) views[s].push_back(&e);
  pramek::TaggedSentence tagged;
  std::vector<std::string> labels;
  std::size_t s = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    // This copy is inside the timed loop, so its cost is part of each reported time, the same for
    // every mode.
    for (int i = 0; i < kEojeol; ++i) work[s][i].candidates = f.sentences[s][i].candidates;
    pramek::tagSentence(model, views[s], tagged, &labels);
    benchmark::DoNotOptimize(tagged.data());
    for (const auto& e : work[s]) bytes += e.surface.size() + 1;
    if (++s == work.size()) s = 0;
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  // Counts eojeol, 12 per iteration, while the byte count above adds one separator to each
  // surface.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kEojeol);
}

void BM_TagBestCandidate(benchmark::State& state) { runTagger(state, 0, 0); }
void BM_TagLattice(benchmark::State& state) { runTagger(state, 1, 0); }
// The same mode as BM_TagLattice, so the difference between the two is the cost of the rules.
void BM_TagLatticeWithRules(benchmark::State& state) { runTagger(state, 1, 1); }
void BM_TagPairwise(benchmark::State& state) { runTagger(state, 2, 0); }
BENCHMARK(BM_TagBestCandidate);
BENCHMARK(BM_TagLattice);
BENCHMARK(BM_TagLatticeWithRules);
BENCHMARK(BM_TagPairwise);

}  // namespace

BENCHMARK_MAIN();

// Eojeol analysis speed over the fixture lexicon: a fixed mixture of found words,
// pieces, contractions, contexts, guesses and symbols.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "../tests/morph/fixture_pairs.h"
#include "core/config.h"
#include "lexicon/dict_slot.h"
#include "morph/analyzer.h"

namespace {

using namespace pramek;
using pramek::testing::K;

// Holds what one benchmark run needs: a temporary fixture dictionary, the two slots loaded from
// it, the analyzer built over those slots, and the eojeol to analyze.
struct Setup {
  std::string dir;
  DictSlot ckma, attributes;
  std::unique_ptr<MorphAnalyzer> analyzer;
  std::vector<std::string> eojeol;
  std::size_t bytes = 0;

  explicit Setup(int cacheSize) {
    Config cfg;
    cfg.cache = cacheSize;
    for (const char* key : {"conN_N", "conN_J", "conV_E", "conJ_J", "conE_E", "conEC_VX",
                            "conN_XSN", "conXPN_N"})
      cfg.setKey(key, "1");
    // The settings are put in place before the slots are loaded and the analyzer is built, so both
    // steps run under them.
    installConfig(cfg);
    dir = testing::makeTempDir();
    std::string error;
    if (!testing::writeFixturePairs(dir, &error)) std::abort();
    testing::loadFixturePairs(dir, ckma, attributes, 1u << 24, error);
    analyzer = std::make_unique<MorphAnalyzer>(dir, nullptr, ckma, attributes);
    for (const char* w : {"사과", "책을", "했다", "난", "갑니다", "3개", "(사랑)", "프라멕을",
                          "국립도서관", "도서관국립을", "먹을", "가을", "1,000원", "사과\"라고",
                          "봐", "쿄쿄쿄쿄", "abc", "...", "沙果", "서울에서"})
      eojeol.push_back(K(w));
    for (const auto& e : eojeol) bytes += e.size();
  }
  ~Setup() {
    // The analyzer was built on the two slots, so it goes first, then the slots, then the folder.
    analyzer.reset();
    releaseSlot(ckma);
    releaseSlot(attributes);
    std::filesystem::remove_all(dir);
  }
};

void analyze(benchmark::State& state) {
  // Built outside the timed loop, so writing and loading the fixture doesn't count.
  Setup s(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const auto& e : s.eojeol) {
      EojeolRecord out;
      analyzeEojeol(*s.analyzer, e, out);
      benchmark::DoNotOptimize(out.candidates.data());
    }
  }
  const auto n = static_cast<double>(state.iterations());
  // One iteration is a pass over all 20 eojeol, so 1,000 iterations count as 20,000.
  state.counters["eojeol/s"] =
      benchmark::Counter(n * static_cast<double>(s.eojeol.size()), benchmark::Counter::kIsRate);
  // CP949 bytes / 2 approximates characters (Hangul and Hanja are two bytes).
  state.counters["chars/s"] =
      benchmark::Counter(n * static_cast<double>(s.bytes) / 2, benchmark::Counter::kIsRate);
}
// The argument becomes cfg.cache, giving one run with 0 and one with 20000.
BENCHMARK(analyze)->Arg(0)->Arg(20000);

}  // namespace

BENCHMARK_MAIN();

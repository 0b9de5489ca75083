// Parsing cost of the rule chain alone and with the learned attachment stage, per
// sentence, on treebank sentences (their gold analyses, so that only parsing is timed),
// on one long sentence made of them, and over growing numbers of sentences.
// Usage: parser_bench CONFIG TREEBANK.conllu [--benchmark_... flags]
// CONFIG must name a dictionary with the attachment_model pair.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/engine_impl.h"
#include "builder/dep_gold.h"
#include "parser/parser.h"
#include "pramek/pramek.h"
#include "text/codepage.h"

namespace {

// One sentence ready for the parser, both strings in CP949: the gold analyses joined by single
// spaces, the plain text, and the number of eojeol behind them.
struct Line {
  std::string tagged, raw;
  std::size_t eojeol = 0;
};

// Filled by main before any benchmark runs and only read afterwards.
std::vector<Line> g_lines;
Line g_long;  // about 300 eojeol
pramek::Engine* g_engine = nullptr;  // the parser of the library engine below

// Parses count sentences per iteration, going round the treebank when count is larger: with 1,000
// sentences, k = 1000 is sentence 0 again. g_lines must not be empty, or the modulo divides by
// zero.
void parseLines(benchmark::State& state, bool learned, std::size_t count) {
  pramek::DependencyParser& p = *g_engine->parser;
  // All the benchmarks share one parser, so each sets this flag itself and doesn't depend on which
  // ran before.
  p.useAttachmentModel = learned;
  std::size_t eojeol = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < count; ++k) {
      const Line& l = g_lines[k % g_lines.size()];
      p.parseDependencies(l.tagged, l.raw);
      eojeol += l.eojeol;
    }
    benchmark::DoNotOptimize(p.heads.data());
  }
  state.counters["sentences"] = benchmark::Counter(static_cast<double>(state.iterations() * count),
                                                   benchmark::Counter::kIsRate);
  // The inverted rate is time per sentence in seconds, which the console prints with a prefix:
  // 2,000 sentences in 0.05 s give 0.000025, shown as 25u.
  state.counters["us/sentence"] = benchmark::Counter(
      static_cast<double>(state.iterations() * count),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["eojeol"] = benchmark::Counter(static_cast<double>(eojeol), benchmark::Counter::kIsRate);
}

void BM_RuleChain(benchmark::State& state) { parseLines(state, false, g_lines.size()); }
void BM_Learned(benchmark::State& state) { parseLines(state, true, g_lines.size()); }
// The same sentences over and over: the time per sentence should not grow with the count.
void BM_LearnedSentences(benchmark::State& state) {
  parseLines(state, true, static_cast<std::size_t>(state.range(0)));
}

void longSentence(benchmark::State& state, bool learned) {
  pramek::DependencyParser& p = *g_engine->parser;
  p.useAttachmentModel = learned;
  for (auto _ : state) {
    p.parseDependencies(g_long.tagged, g_long.raw);
    benchmark::DoNotOptimize(p.heads.data());
  }
  // A plain count, not a rate: it records how long the sentence is, so that its time can be judged
  // against it.
  state.counters["eojeol"] = static_cast<double>(g_long.eojeol);
}
void BM_LongRuleChain(benchmark::State& state) { longSentence(state, false); }
void BM_LongLearned(benchmark::State& state) { longSentence(state, true); }

}  // namespace

int main(int argc, char** argv) {
  // The two file names are read by position before the benchmark library removes its own flags, so
  // they must come first on the command line.
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s CONFIG TREEBANK.conllu [benchmark flags]\n", argv[0]);
    return 2;
  }
  const std::string configPath = argv[1];
  const std::string treebank = argv[2];
  std::vector<pramek::DepGoldSentence> gold;
  pramek::builder::ReadStats stats;
  std::string error;
  // Chosen from the path alone: "kaist" in lower case anywhere in it, folder names included,
  // selects that format, and every other path is read as Sejong.
  const auto format = treebank.find("kaist") != std::string::npos ? pramek::builder::CorpusFormat::Kaist
                                                                  : pramek::builder::CorpusFormat::Sejong;
  // A file that reads well but holds no sentence is refused too, since parseLines needs at least
  // one.
  if (!pramek::readDepGoldFile(treebank, format, gold, stats, &error) || gold.empty()) {
    std::fprintf(stderr, "cannot read %s: %s\n", treebank.c_str(), error.c_str());
    return 1;
  }
  for (const auto& s : gold) {
    Line l;
    for (const auto& e : s.eojeol) {
      if (!l.tagged.empty()) l.tagged += ' ';
      l.tagged += pramek::utf8ToCp949(e.analysis);
    }
    l.raw = pramek::utf8ToCp949(s.text());
    l.eojeol = s.eojeol.size();
    g_lines.push_back(l);
    // Whole sentences are added while the total is below 300, so the last one may carry it past:
    // 295 plus 12 gives 307. A small treebank gives a shorter one.
    if (g_long.eojeol < 300) {
      g_long.tagged += (g_long.tagged.empty() ? "" : " ") + l.tagged;
      g_long.raw += (g_long.raw.empty() ? "" : " ") + l.raw;
      g_long.eojeol += l.eojeol;
    }
  }
  std::optional<pramek::api::Engine> engine;
  try {
    pramek::api::Options options = pramek::api::Options::fromFile(configPath);
    // Overrides the configuration file, and must come before the engine is made from these
    // options.
    options.set("parser_model", "1");
    engine.emplace(options);
  } catch (const pramek::api::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  // A borrowed pointer: the engine object in main owns the parser's engine and outlives the
  // benchmark run.
  g_engine = engine->impl().engine.get();
  if (!g_engine->parser->hasAttachmentModel()) {
    std::fprintf(stderr, "no engine with an attachment model on %s\n", configPath.c_str());
    return 1;
  }
  std::fprintf(stderr, "%zu sentences, long sentence of %zu eojeol\n", g_lines.size(), g_long.eojeol);
  benchmark::RegisterBenchmark("RuleChain/all", BM_RuleChain)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Learned/all", BM_Learned)->Unit(benchmark::kMillisecond);
  // The counts are 64, 256, 1024 and 4096.
  benchmark::RegisterBenchmark("LearnedSentences", BM_LearnedSentences)
      ->RangeMultiplier(4)
      ->Range(64, 4096)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LongRuleChain", BM_LongRuleChain)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LongLearned", BM_LongLearned)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

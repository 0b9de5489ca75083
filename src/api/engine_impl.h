// What the public Resources and Engine hold, for the front ends inside the project that
// speak the engine's code page (the command line) or reach its stages (the builder).
#pragma once
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/dictionary_set.h"
#include "engine/engine.h"
#include "pramek/pramek.h"

namespace pramek::api {

struct Resources::Impl {
  Config config;  // as loaded
  std::unique_ptr<DictionarySet> set;
  std::string learned;
  std::string loadErrors;  // the loader's own lines (engine text), pair problems among them
  std::vector<std::string> warnings;

  // The engine the load built to prove that one starts, kept for the first engine made
  // with the same settings instead of being built twice. `spareRecord` is the record its
  // stages read, so it travels with it.
  mutable std::mutex spareLock;
  mutable std::unique_ptr<Config> spareRecord;
  mutable std::unique_ptr<pramek::Engine> spare;
  // The spare engine and its record when `wanted` is its record; false otherwise.
  bool takeSpare(const Config& wanted, std::unique_ptr<Config>& record,
                 std::unique_ptr<pramek::Engine>& engine) const;
  ~Impl();
};

struct Engine::Impl {
  std::shared_ptr<const Resources> resources;
  Options options;
  // The options' record, which the stages read while this engine runs; held apart so
  // that an engine adopted from the resources keeps the record it was built on.
  std::unique_ptr<Config> record = std::make_unique<Config>();
  const Config& config() const { return *record; }
  std::unique_ptr<pramek::Engine> engine;

  const DictionarySet& set() const { return *resources->impl().set; }
  void build();
};

// The native result of one input line as the command line prints it, in engine text:
// the tagged line with its LF, the dependency lines, and with detail the status labels
// (one per eojeol) and "LABELS\nLISTING".
struct TextLine {
  std::string text, dependency, detail;
  std::vector<std::string> statusLabels;
};
// `line` is engine text (CP949, NUL bytes escaped) without its line end.
void analyzeTextLine(Engine& engine, std::string_view line, bool withDetail,
                     bool withDependency, TextLine& out);

// The request of the structured writers (JSON, CoNLL-U) under the configured output: the
// Hanja forms, sense labels or categories the native output would show are asked for too.
RequestOptions configuredRequest(const Config& c, bool parse);

// Engine::evaluateReport with the worker pool's start messages on `messages` (null: none).
Engine::EvaluationReport evaluateWith(Engine& engine, const std::string& testPath, int workers,
                                     std::FILE* messages);

}  // namespace pramek::api

// What the public Resources and Engine hold, for the front ends inside the project that
// speak the engine's code page (the command line) or reach its stages (the builder).
#pragma once
#include <cstdio>
#include <memory>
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
};

struct Engine::Impl {
  std::shared_ptr<const Resources> resources;
  Options options;
  Config config;  // the options' record, which the stages read while this engine runs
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

// Shared pieces of the pramek command: finding the configuration, starting the engine
// and converting between the terminal's UTF-8 and the engine's CP949.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "pramek/pramek.h"

namespace pramek::cli {

enum class Encoding { Utf8, Cp949 };

struct EngineOptions {
  std::string configPath;              // --config; empty = search
  std::vector<std::string> overrides;  // --set KEY=VALUE, in order
  int style = -1;                      // --style N, -1 = as configured
  int senseContext = -1;               // --sense-context 0|1, -1 = as configured
};

// --config, else $PRAMEK_CONFIG, else the default beside the executable or installed.
std::string findConfig(const std::string& requested, std::string& error);

// Reads the configuration, applies the overrides and makes an engine of its own over
// the shared dictionaries. Range warnings and loading messages go to standard error;
// returns null (after printing why) on failure.
std::unique_ptr<api::Engine> openEngine(const EngineOptions& options, const char* program);

// The options with the overrides that make the result one plain tagged line: one
// analysis per eojeol, Sejong tags, no separators kept, no Hanja text (for scoring).
EngineOptions plainTaggedLine(EngineOptions options);

// The --help section that explains the status and link labels of --detail and the
// relation codes of --dependency (the README's "Reading the output" says the same).
extern const char* const kOutputLabelsHelp;

// Input line (terminal encoding) -> engine text; invalid UTF-8 is reported to standard
// error with its line number and carried through unchanged; a NUL byte goes on as a
// symbol rather than ending the request.
std::string toEngine(const std::string& line, Encoding enc, std::size_t lineNumber);
std::string fromEngine(const std::string& text, Encoding enc);

}  // namespace pramek::cli

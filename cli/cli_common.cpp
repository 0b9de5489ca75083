#include "cli_common.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "api/options_impl.h"
#include "engine/config.h"
#include "engine/dictionary_set.h"
#include "lexicon/dict_slot.h"
#include "text/codepage.h"

namespace pramek::cli {
namespace fs = std::filesystem;

static fs::path executableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

std::string findConfig(const std::string& requested, std::string& error) {
  if (!requested.empty()) return requested;
  if (const char* env = std::getenv("PRAMEK_CONFIG"); env && *env) return env;
  std::vector<fs::path> candidates;
  fs::path dir = executableDir();
  if (!dir.empty()) {
    candidates.push_back(dir / "../dict/vekcfg.txt");          // build tree
    candidates.push_back(dir / "../share/pramek/vekcfg.txt");  // installed
  }
  candidates.push_back("/usr/local/share/pramek/vekcfg.txt");
  candidates.push_back("/usr/share/pramek/vekcfg.txt");
  for (const auto& c : candidates) {
    std::error_code ec;
    if (fs::is_regular_file(c, ec)) return fs::weakly_canonical(c, ec).string();
  }
  error = "no configuration file found: give --config FILE or set PRAMEK_CONFIG";
  return {};
}

std::unique_ptr<Engine> startFromOptions(const EngineOptions& options, const char* program) {
  std::string error;
  std::string path = findConfig(options.configPath, error);
  if (path.empty()) {
    std::cerr << program << ": " << error << "\n";
    return nullptr;
  }
  if (loadConfig(path) != 0) {
    std::cerr << program << ": failed load Vekcfg.txt (" << path << ")\n";
    return nullptr;
  }
  // The file keeps its reading rules; a value outside its key's range is only reported.
  for (const std::string& warning : api::rangeWarnings(config()))
    std::cerr << program << ": " << warning << "\n";
  for (const std::string& kv : options.overrides) {
    auto eq = kv.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::cerr << program << ": --set expects KEY=VALUE, got '" << kv << "'\n";
      return nullptr;
    }
    const std::string problem = api::applyOptionValue(config(), kv.substr(0, eq), kv.substr(eq + 1));
    if (!problem.empty()) {
      std::cerr << program << ": --set " << kv << ": " << problem << "\n";
      return nullptr;
    }
  }
  if (options.style >= 0) config().setKey("FILE_OUT_STYLE", std::to_string(options.style));
  if (options.senseContext >= 0) config().setKey("sense_context", std::to_string(options.senseContext));

  // Standard output carries the results; loading messages go beside the errors.
  setDictMessageStream(stderr);
  std::string errors;
  int rc = startEngine(nullptr, errors);
  if (rc == 1) {
    std::cerr << program << ": " << errors;
    return nullptr;
  }
  // A pair file that cannot be used gets one line saying what the analysis loses; the
  // command stops unless the settings in force do not use that pair.
  const std::vector<PairProblem>& problems = dictionarySet().problems;
  const std::string rest = withoutPairProblemLines(errors, problems);
  if (!rest.empty()) std::cerr << rest;
  bool stop = false;
  for (const PairProblem& p : problems) {
    std::cerr << program << ": " << describePairProblem(p)
              << (p.needed ? "" : "; not used with these settings") << "\n";
    stop = stop || p.needed;
  }
  if (stop) return nullptr;
  std::string engineErrors;
  auto engine = createEngine(engineErrors);
  if (!engine) {
    std::cerr << engineErrors;
    if (!engineErrors.empty() && engineErrors.back() != '\n') std::cerr << "\n";
    std::cerr << program << ": the engine could not be created (dictionary directory "
              << config().VEK_DIR << ")\n";
    return nullptr;
  }
  return engine;
}

EngineOptions plainTaggedLine(EngineOptions options) {
  for (const char* kv : {"FILE_OUT_STYLE=0", "preserve_spliter=0", "hangul_to_hanja=0", "TAG_STYLE=0"})
    options.overrides.push_back(kv);
  return options;
}

std::string toEngine(const std::string& line, Encoding enc, std::size_t lineNumber) {
  std::string out = line;
  if (enc == Encoding::Utf8) {
    std::vector<Utf8Problem> problems;
    out = utf8ToCp949(line, &problems);
    for (const auto& p : problems)
      std::cerr << "pramek: line " << lineNumber << ": invalid UTF-8 at byte " << p.offset + 1
                << " (passed through unchanged)\n";
  }
  escapeNulBytes(out);
  return out;
}

std::string fromEngine(const std::string& text, Encoding enc) {
  return enc == Encoding::Cp949 ? text : cp949ToUtf8(text);
}

}  // namespace pramek::cli

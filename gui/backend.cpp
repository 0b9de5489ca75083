// The backend over the library's public interface.
#include "backend.h"

#include <filesystem>
#include <optional>

#include "pramek/pramek.h"

namespace pramek::gui {

namespace api = pramek::api;

// Defined here so that the header needs no engine types. The options can be present without an
// engine, when the configuration was read but the engine could not be made; methods therefore test
// the member they use.
struct Backend::State {
  std::optional<api::Options> options;
  std::unique_ptr<api::Engine> engine;
};

namespace {

// The keys of Settings, read and written through their configuration names.
struct IntKey {
  const char* key;
  int Settings::*field;
};
// settings() and apply() both walk this table, so a new int key needs just a field and a row here.
// MEMORY is unsigned and hanjaLevel is a list, so both methods handle those two separately.
const IntKey kIntKeys[] = {
    {"TAG_STYLE", &Settings::tagStyle},
    {"hadaVerb", &Settings::hadaVerb},
    {"FILE_OUT_STYLE", &Settings::fileOutStyle},
    {"CATE", &Settings::cate},
    {"hangul_to_hanja", &Settings::hangulToHanja},
    {"hanja_to_hangul", &Settings::hanjaToHangul},
    {"analyzeMore", &Settings::analyzeMore},
    {"analyzeMoreNNG", &Settings::analyzeMoreNNG},
    {"separate_compound", &Settings::separateCompound},
    {"analyzeMoreMiniFreq", &Settings::analyzeMoreMiniFreq},
    {"ucs2le", &Settings::ucs2le},
};

// A value that cannot be read as a number becomes 0 instead of an exception, so one bad key does
// not keep the other settings from being read.
long number(const api::Options& o, const char* key) {
  try {
    return o.getInt(key);
  } catch (const std::exception&) {
    return 0;
  }
}

// Writes the indexes that are set, in rising order with single blanks: levels 0, 2 and 8 give "0 2
// 8", none gives an empty string. settings() parses the same form back.
std::string levelsText(const bool levels[9]) {
  std::string out;
  for (int i = 0; i < 9; ++i)
    if (levels[i]) out += (out.empty() ? "" : " ") + std::to_string(i);
  return out;
}

// Sets `key` only when its text changes, so that a value the file gave out of range and
// the dialog left alone is kept as it was.
void setIfChanged(api::Options& o, const char* key, const std::string& value) {
  // Trailing blanks do not count as a change: a stored "0 2 8 " equals "0 2 8" and is left as
  // written. The comparison is by text, not by number.
  std::string current = o.get(key);
  while (!current.empty() && current.back() == ' ') current.pop_back();
  if (current != value) o.set(key, value);
}

}  // namespace

Backend::Backend() : state_(std::make_unique<State>()) {}
// Defaulted here rather than in the header, because unique_ptr can delete State only where the
// type is complete.
Backend::~Backend() = default;

// Works in two stages, configuration and then engine, and a failure in either returns false.
// Warnings from both stages are added to errors_ without making the start fail, so a true result
// can come with a non-empty errors().
bool Backend::start(const std::string& configPath) {
  configPath_ = configPath;
  errors_.clear();
  try {
    state_->options = api::Options::fromFile(configPath);
  } catch (const std::exception& e) {
    errors_ = std::string("failed load Vekcfg.txt\r\n") + e.what();
    return false;
  }
  for (const std::string& w : state_->options->warnings()) errors_ += (errors_.empty() ? "" : "\r\n") + w;
  try {
    state_->engine = std::make_unique<api::Engine>(*state_->options);
  } catch (const std::exception& e) {
    errors_ += (errors_.empty() ? "" : "\r\n") + std::string(e.what());
    return false;
  }
  for (const std::string& w : state_->engine->resources().warnings())
    errors_ += (errors_.empty() ? "" : "\r\n") + w;
  return true;
}

bool Backend::ready() const { return state_->engine != nullptr; }

std::string Backend::programVersion() const { return api::Engine::version(); }

std::string Backend::learnedDictionaryVersion() const {
  return state_->engine ? state_->engine->resources().learnedVersion() : std::string();
}

std::string Backend::dictionaryFolder() const {
  if (!state_->options) return {};
  std::string dir = state_->options->dictionaryDir();
  // An empty folder name stays empty; adding the slash to it would turn it into the root
  // directory.
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

Settings Backend::settings() const {
  Settings s;
  if (!state_->options) return s;
  const api::Options& o = *state_->options;
  s.memory = static_cast<unsigned>(number(o, "MEMORY"));
  for (const IntKey& k : kIntKeys) s.*k.field = static_cast<int>(number(o, k.key));
  // "hanjaLevel" is a blank-separated list of the levels admitted.
  const std::string levels = o.get("hanjaLevel");
  // Cuts the list at each blank: "0 2 8" gives "0", "2" and "8". Double blanks give an empty
  // token, which is skipped, as are "9" and "10"; the test for one digit from 0 to 8 also keeps
  // the index inside the nine-element array.
  std::size_t i = 0;
  while (i < levels.size()) {
    std::size_t j = levels.find(' ', i);
    if (j == std::string::npos) j = levels.size();
    const std::string token = levels.substr(i, j - i);
    if (token.size() == 1 && token[0] >= '0' && token[0] <= '8') s.hanjaLevels[token[0] - '0'] = true;
    i = j + 1;
  }
  return s;
}

// The result tells whether an engine exists, not whether all values were accepted. A refused value
// ends the first block: keys set before it keep their new value, later ones are not set, and the
// engine step still runs with the options as they then stand.
bool Backend::apply(const Settings& s, bool rebuild) {
  errors_.clear();
  if (!state_->options) return false;
  api::Options& o = *state_->options;
  try {
    setIfChanged(o, "MEMORY", std::to_string(s.memory));
    for (const IntKey& k : kIntKeys) setIfChanged(o, k.key, std::to_string(s.*k.field));
    setIfChanged(o, "hanjaLevel", levelsText(s.hanjaLevels));
  } catch (const std::exception& e) {
    errors_ = e.what();
  }
  try {
    if (rebuild || !state_->engine) {
      // A new memory budget: the engine and its dictionaries are made anew.
      state_->engine.reset();
      // The old engine is released first, so that two are not held in memory at once. If the
      // constructor throws, no engine is left and the result is false.
      state_->engine = std::make_unique<api::Engine>(o);
    } else {
      state_->engine->setOptions(o);
      state_->engine->clearCaches();
    }
  } catch (const std::exception& e) {
    errors_ = e.what();
    // An engine that failed to take over the options is dropped, so ready() turns false and later
    // calls report "engine not ready" rather than run on an uncertain state.
    state_->engine.reset();
  }
  return state_->engine != nullptr;
}

// Writes to the path given to start(). The reason for a failure goes to the caller's string, and
// errors_ stays as apply() left it.
bool Backend::saveConfiguration(std::string& error) const {
  if (!state_->options) {
    error = "no configuration";
    return false;
  }
  try {
    state_->options->save(configPath_);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

void Backend::reloadUserDictionary() {
  if (!state_->engine) return;
  try {
    // Handing the engine its own options back changes no setting; the call is made for the rebuild
    // it causes. A failure is noted in errors_ and the engine is kept.
    state_->engine->setOptions(state_->engine->options());
  } catch (const std::exception& e) {
    errors_ = e.what();
  }
}

InputAnalysis Backend::analyzeInput(std::string_view utf8, bool withDependency) {
  InputAnalysis r;
  if (!state_->engine) {
    r.error = "engine not ready";
    return r;
  }
  try {
    api::TextResult t = state_->engine->analyzeText(utf8, true, withDependency);
    r.tagged = std::move(t.text);
    if (!r.tagged.empty() && r.tagged.back() == '\n') r.tagged.pop_back();
    // The listing follows the line of status labels, which the window does not show.
    std::string labels;
    for (const std::string& l : t.statusLabels) labels += l;
    r.detail = std::move(t.detail);
    // Removes the label line only when the listing really starts with it: labels of 10 bytes erase
    // 11, the LF included. A listing that is shorter or starts otherwise stays whole.
    if (r.detail.compare(0, labels.size() + 1, labels + "\n") == 0) r.detail.erase(0, labels.size() + 1);
    r.dependency = std::move(t.dependency);
  } catch (const std::exception& e) {
    r.error = e.what();
  }
  return r;
}

FileOutcome Backend::analyzeFile(const std::string& path, bool plainLines, const Progress& progress) {
  FileOutcome r;
  if (!state_->engine) {
    r.text = "no file";
    r.error = "engine not ready";
    return r;
  }
  // Returning false asks the run to stop. Bytes are reported before the cancel flag is read, so
  // the last progress still gets out. The reference to progress is good only for the length of
  // this call.
  api::ProgressCallback callback = [&progress](const api::FileProgress& p) {
    if (progress.onBytes) progress.onBytes(p.doneBytes, p.totalBytes);
    return !progress.cancelled();
  };
  try {
    api::FileRunResult run = plainLines ? state_->engine->analyzeFiles({path}, callback)
                                        : state_->engine->analyzeFile(path, {}, callback);
    r.cancelled = run.cancelled;
    if (plainLines) {
      // The entry is "result\t분석 완료..\r\n" + the driver's text + "\r\n": keep the text.
      const std::string log = run.log.empty() ? std::string() : run.log.front();
      const std::string marker = "\t분석 완료..\r\n";
      const std::size_t at = log.find(marker);
      r.text = at == std::string::npos ? log : log.substr(at + marker.size());
      while (!r.text.empty() && (r.text.back() == '\n' || r.text.back() == '\r')) r.text.pop_back();
    } else {
      r.text = run.log.empty() ? std::string() : run.log.front();
    }
    // Several failures are joined with "; ". An entry "a.txt: reason\n" for the path a.txt is cut
    // down to "reason".
    for (const std::string& f : run.failures) {
      std::string why = f;
      // The reason without the path, which the log line shows already.
      if (why.compare(0, path.size() + 2, path + ": ") == 0) why.erase(0, path.size() + 2);
      while (!why.empty() && why.back() == '\n') why.pop_back();
      r.error += (r.error.empty() ? "" : "; ") + why;
    }
    // A failed run with no driver text gets "no file", but a cancelled one keeps its empty text,
    // so that the two can be told apart.
    if (r.text.empty() && !r.error.empty() && !r.cancelled) r.text = "no file";
  } catch (const std::exception& e) {
    r.text = "no file";
    r.error = e.what();
  }
  return r;
}

bool Backend::isDocument(const std::string& path) { return api::isDocumentPath(path); }

Backend::DocumentOutcome Backend::tagDocument(const std::string& path) {
  DocumentOutcome r;
  if (!state_->engine) {
    r.error = r.detail = "engine not ready";
    return r;
  }
  try {
    r.outputPath = state_->engine->tagDocument(path);
  } catch (const api::DocumentError& e) {
    // The short message falls back to the full reason when the exception carries none, so error is
    // not left empty for want of a window message.
    r.error = e.windowMessage().empty() ? e.what() : e.windowMessage();
    r.detail = e.what();
  } catch (const std::exception& e) {
    r.error = r.detail = e.what();
  }
  return r;
}

}  // namespace pramek::gui

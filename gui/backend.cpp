// The backend over the engine library.
#include "backend.h"

#include <cstdio>
#include <filesystem>

#include "batch/file_analysis.h"
#include "batch/file_io.h"
#include "engine/config.h"
#include "engine/driver.h"
#include "engine/engine.h"
#include "morph/analyser.h"
#include "parser/parser.h"
#include "text/codepage.h"
#include "tools/evaluation.h"
#include "tools/keywords.h"
#include "tools/new_words.h"

namespace pramek::gui {

struct Backend::State {
  std::unique_ptr<Engine> engine;
  bool configLoaded = false;
};

Backend::Backend() : state_(std::make_unique<State>()) {}

Backend::~Backend() {
  destroyEngine(state_->engine);
  if (state_->configLoaded) shutdownEngine();
}

bool Backend::start(const std::string& configPath) {
  configPath_ = configPath;
  errors_.clear();
  startEngine(&configPath, errors_);
  state_->configLoaded = true;
  state_->engine = createEngine(errors_);
  return state_->engine != nullptr;
}

bool Backend::ready() const { return state_->engine != nullptr; }

std::string Backend::programVersion() const { return engineVersion(); }

std::string Backend::learnedDictionaryVersion() const {
  return cp949ToUtf8(pramek::learnedDictionaryVersion(state_->engine.get()));
}

std::string Backend::dictionaryFolder() const {
  Config* c = configOrNull();
  return c ? c->VEK_DIR : std::string();
}

Settings Backend::settings() const {
  Settings s;
  Config* c = configOrNull();
  if (!c) return s;
  s.memory = c->MEMORY;
  s.tagStyle = c->TAG_STYLE;
  s.hadaVerb = c->hadaVerb;
  s.fileOutStyle = c->FILE_OUT_STYLE;
  s.cate = c->CATE;
  s.hangulToHanja = c->hangul_to_hanja;
  s.hanjaToHangul = c->hanja_to_hangul;
  s.analyzeMore = c->analyzeMore / 2;
  s.analyzeMoreNNG = c->analyzeMoreNNG;
  s.separateCompound = c->separate_compound;
  s.analyzeMoreMiniFreq = c->analyzeMoreMiniFreq;
  s.ucs2le = c->ucs2le;
  for (int i = 0; i < 9; ++i) s.hanjaLevels[i] = c->hanjaLevels[i];
  return s;
}

bool Backend::apply(const Settings& s, bool rebuild) {
  Config* c = configOrNull();
  if (!c) return false;
  c->MEMORY = s.memory;
  c->TAG_STYLE = s.tagStyle;
  c->hadaVerb = s.hadaVerb;
  c->FILE_OUT_STYLE = s.fileOutStyle;
  c->CATE = s.cate;
  c->hangul_to_hanja = s.hangulToHanja;
  c->hanja_to_hangul = s.hanjaToHangul;
  c->analyzeMore = s.analyzeMore * 2;
  c->analyzeMoreNNG = s.analyzeMoreNNG;
  c->separate_compound = s.separateCompound;
  c->analyzeMoreMiniFreq = s.analyzeMoreMiniFreq;
  for (int i = 0; i < 9; ++i) c->hanjaLevels[i] = s.hanjaLevels[i];
  if (rebuild) {
    destroyEngine(state_->engine);
    std::string ignored;
    startEngine(nullptr, ignored);
    state_->engine = createEngine(ignored);
  } else if (state_->engine) {
    clearEngineCaches(*state_->engine);
  }
  return state_->engine != nullptr;
}

bool Backend::saveConfiguration(std::string& error) const {
  Config* c = configOrNull();
  if (!c) {
    error = "no configuration";
    return false;
  }
  // Written beside the file and renamed over it, so that a failed write leaves the old
  // file whole.
  const std::string temp = c->path + ".new";
  if (!writeConfigFile(*c, temp)) {
    error = c->path + ": " + systemError();
    std::remove(temp.c_str());
    return false;
  }
  if (std::rename(temp.c_str(), c->path.c_str()) != 0) {
    error = c->path + ": " + systemError();
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

void Backend::reloadUserDictionary() {
  if (state_->engine && state_->engine->analyser)
    state_->engine->analyser->reloadConnectionParameters(dictionaryFolder());
}

InputAnalysis Backend::analyzeInput(std::string_view utf8, bool withDependency) {
  InputAnalysis r;
  if (!state_->engine) {
    r.error = "engine not ready";
    return r;
  }
  Engine& engine = *state_->engine;
  const std::string input = utf8ToCp949(utf8);
  AnalysisExtras extras;
  std::string out;
  analyzeToText(engine, input, &extras, out);
  r.tagged = cp949ToUtf8(out);
  r.detail = cp949ToUtf8(extras.detail);
  if (withDependency && engine.parser) {
    std::string first = out.substr(0, out.find('\n'));
    DependencyParser& p = *engine.parser;
    p.parseDependencies(first, input);
    for (std::size_t i = 0; i < p.analyses.size() && i < p.heads.size(); ++i)
      r.dependency.push_back({p.heads[i] + 1, i < p.relations.size() ? p.relations[i] : 0,
                              cp949ToUtf8(p.analyses[i])});
  }
  return r;
}

FileOutcome Backend::analyzeFile(const std::string& path, bool plainLines,
                                 const Progress& progress) {
  FileOutcome r;
  if (!state_->engine) {
    r.text = "no file";
    r.error = "engine not ready";
    return r;
  }
  if (progress.cancelled()) {
    r.cancelled = true;
    return r;
  }
  TextEncoding enc = TextEncoding::Cp949;
  std::string error;
  if (!detectTextEncoding(path, enc, error)) {
    r.text = "no file";
    r.error = error;
    return r;
  }
  DriverOutcome run = runFileDriverAs(*state_->engine, path, resultPath(path),
                                      plainLines ? DriverKind::Lines : DriverKind::Full, enc);
  r.text = cp949ToUtf8(run.text);
  r.error = run.error;
  return r;
}

std::string Backend::evaluate(const std::string& testPath) {
  std::string error;
  std::string report = evaluateChosenFile(testPath, &error);
  if (!error.empty()) report += "\r\n" + error;
  return report;
}

std::string Backend::extractNewWords(const std::string& path, std::string& error) {
  if (!state_->engine) {
    error = "engine not ready";
    return {};
  }
  return pramek::extractNewWords(*state_->engine, path, &error);
}

std::string Backend::extractKeywords(const std::string& path, std::string& error) {
  if (!state_->engine) {
    error = "engine not ready";
    return {};
  }
  KeywordCollections k;
  return pramek::extractKeywords(*state_->engine, k, path, &error);
}

}  // namespace pramek::gui

namespace pramek::gui {

bool readUserDictionary(const std::string& path, std::string& utf8, std::string& error) {
  utf8.clear();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    if (!writeWholeFile(path, "", error)) return false;
  }
  std::string bytes;
  if (!readWholeFile(path, bytes, error)) return false;
  utf8 = cp949ToUtf8(bytes);
  return true;
}

bool writeUserDictionary(const std::string& path, const std::string& utf8, std::string& error) {
  const std::u16string wide = utf8ToUtf16(utf8);
  const std::string bytes = utf16ToCp949(wide);
  // The analyser reads the file in its code page: a character it lacks would be lost.
  if (cp949ToUtf16(bytes) != wide) {
    std::u16string missing;
    const std::u16string back = cp949ToUtf16(bytes);
    for (std::size_t i = 0; i < wide.size(); ++i) {
      if (i >= back.size() || back[i] != wide[i]) {
        missing = wide.substr(i, 1);
        break;
      }
    }
    error = "the character '" + utf16ToUtf8(missing) + "' cannot be stored in the dictionary's code page";
    return false;
  }
  return writeWholeFile(path, bytes, error);
}

}  // namespace pramek::gui

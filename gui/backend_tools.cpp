// The corpus tools of the extras dialog. The library's interface does not offer them
// yet, so they run as the command line runs them: on an engine of their own, started
// from the configuration file for the length of one run.
#include "backend.h"

#include <cstdio>

#include "engine/engine.h"
#include "eval/evaluation.h"
#include "tools/keywords.h"
#include "tools/new_words.h"

namespace pramek::gui {

namespace {

// The process-wide engine of one tool run.
class ToolEngine {
 public:
  explicit ToolEngine(const std::string& configPath) {
    startEngine(&configPath, errors_);
    engine_ = createEngine(errors_);
  }
  ~ToolEngine() {
    destroyEngine(engine_);
    shutdownEngine();
  }
  Engine* get() const { return engine_.get(); }
  const std::string& errors() const { return errors_; }

 private:
  std::string errors_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace

std::string Backend::evaluate(const std::string& testPath) {
  ToolEngine tool(configPath_);
  if (!tool.get()) return tool.errors();
  std::string error;
  // Eight workers, their messages on standard output as on the command line.
  std::string report = evaluateChosenFile(testPath, &error, 8, stdout);
  if (!error.empty()) report += "\r\n" + error;
  return report;
}

std::string Backend::extractNewWords(const std::string& path, std::string& error) {
  ToolEngine tool(configPath_);
  if (!tool.get()) {
    error = tool.errors();
    return {};
  }
  return pramek::extractNewWords(*tool.get(), path, &error);
}

std::string Backend::extractKeywords(const std::string& path, std::string& error) {
  ToolEngine tool(configPath_);
  if (!tool.get()) {
    error = tool.errors();
    return {};
  }
  KeywordCollections keywords;
  return pramek::extractKeywords(*tool.get(), keywords, path, &error);
}

}  // namespace pramek::gui

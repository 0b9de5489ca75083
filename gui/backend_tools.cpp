// The corpus tools of the extras dialog. Each run takes an engine of its own over the
// configuration file as saved (the dictionaries are shared with the window's engine when
// it loads the same ones), on the worker thread that calls it.
#include "backend.h"

#include "pramek/pramek.h"

namespace pramek::gui {

namespace {

api::Engine toolEngine(const std::string& configPath) {
  return api::Engine(api::Options::fromFile(configPath));
}

}  // namespace

std::string Backend::evaluate(const std::string& testPath) {
  try {
    // Eight workers, as the command line's default; the report is shown as far as it
    // got, then why it stopped.
    api::Engine::EvaluationReport r = toolEngine(configPath_).evaluateReport(testPath, 8);
    if (!r.error.empty()) r.report += "\r\n" + r.error;
    return r.report;
  } catch (const api::Error& e) {
    return e.what();
  }
}

std::string Backend::extractNewWords(const std::string& path, std::string& error) {
  try {
    return toolEngine(configPath_).extractNewWords(path);
  } catch (const api::Error& e) {
    error = e.what();
    return {};
  }
}

std::string Backend::extractKeywords(const std::string& path, std::string& error) {
  try {
    return toolEngine(configPath_).extractKeywords(path);
  } catch (const api::Error& e) {
    error = e.what();
    return {};
  }
}

}  // namespace pramek::gui

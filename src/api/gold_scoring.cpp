/*
 * Flattens an engine's analysis into eojeol records for gold scoring and wraps the engine as the
 * callback that produces them per sentence.
 */
#include "api/gold_scoring.h"

#include "core/records.h"

namespace pramek::api {

std::vector<builder::SystemEojeol> systemEojeols(const Analysis& analysis) {
  std::vector<builder::SystemEojeol> out;
  for (const Sentence& s : analysis.sentences)
    for (const Eojeol& e : s.eojeols) {
      builder::SystemEojeol se;
      se.analysis = e.analysis;
      // A status matching none of the three strings counts as NoHangul.
      se.status = e.status == "FWD" ? Found : e.status == "Guess" ? Guessed : e.status == "uk" ? Unknown : NoHangul;
      se.hasSymbol = e.statusLabel.find("_sy") != std::string::npos;
      out.push_back(std::move(se));
    }
  return out;
}

builder::AnalyzeSentence goldAnalyzer(Engine& engine, const RequestOptions& request) {
  // The engine is held by reference and must outlive the returned function; the request is copied.
  return [&engine, request](const std::string& text) {
    return systemEojeols(engine.analyze(text, request));
  };
}

}  // namespace pramek::api

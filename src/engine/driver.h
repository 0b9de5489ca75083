// The analysis driver: text to eojeol, sentences, tagging, post-processing and output.
#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/extras.h"
#include "core/records.h"
#include "output/styles.h"

namespace pramek {

class MorphAnalyzer;

// The records of one request, owned in input order.
using EojeolList = std::vector<std::unique_ptr<EojeolRecord>>;

// At most this many bytes of an eojeol are analyzed at once; a longer eojeol is analyzed
// as several pieces, cut between characters.
constexpr std::size_t kMaxEojeolBytes = 5000;

// Cuts `text` at spaces, tabs, CRs and LFs. With `separators`, it receives the blanks
// before the first eojeol, between each pair and after the last (one final LF
// removed); it is left empty when the text holds no eojeol.
void splitEojeols(std::string_view text, std::vector<std::string>& eojeols,
                  SeparatorList* separators);
// The same, with each eojeol analyzed into a record: one taken from `spare` while it has
// any (what it held is replaced), otherwise a new one.
void splitEojeols(MorphAnalyzer& analyzer, std::string_view text, EojeolList& eojeols,
                  SeparatorList* separators, EojeolList* spare = nullptr);

// Groups records into sentences closed after each eojeol whose first analysis ends in an
// SF tag. With TAG_STYLE 0, the analyses of an eojeol whose first analysis ends in
// "./SF", "?/SF" or "!/SF" all get 'F' as their last byte first.
// `options`: the engine's (null: the process-wide configuration).
void splitSentences(const EojeolList& eojeols, std::vector<Sentence>& sentences,
                    const Config* options = nullptr);

// Append the analysis of `text` (read up to its first NUL byte) to `out`; `extras`, when
// given, is cleared and filled for this request.
void analyzeToText(Engine& engine, std::string_view text, AnalysisExtras* extras,
                   std::string& out);
void analyzeToWide(Engine& engine, std::string_view text, AnalysisExtrasWide* extras,
                   std::u16string& out);

// One sentence of a request as the output styles see it: its records, one chosen
// candidate per eojeol after the stages asked for, the tagger's link label per eojeol
// and, when asked for, the tagger's choice before the sentence-wide homograph stage. The
// records live until the call returns.
using SentenceVisitor = std::function<void(const Sentence& sentence, TaggedSentence& tagged,
                                           const std::vector<std::string>& linkLabels,
                                           const TaggedSentence* taggerChoice)>;
// The stages after tagging a request runs (scoring and training ask for less).
struct RequestStages {
  bool senseContext = true;  // the sentence-wide homograph stage, when the engine has it
  bool postProcess = true;   // hadaVerb, compound separation, tag-set conversion as configured
  bool taggerChoice = false; // hand the visitor the tagger's choice as well
};
// Runs a request as analyzeToText does (the text is not cut at a NUL byte, no style
// preparation) and hands each sentence to `visit`.
void analyzeToSentences(Engine& engine, std::string_view text, const SentenceVisitor& visit,
                        const RequestStages& stages = {});

// "time %d" with the wall-clock milliseconds since `start`: the result text of the
// file commands.
std::string elapsedTimeText(std::chrono::steady_clock::time_point start);

// The dependency lines of a tagged sentence from the engine's parser (none without one),
// heads counted from 1: what the file layouts print after a line.
DependencyPrinter dependencyPrinter(Engine& engine);

}  // namespace pramek

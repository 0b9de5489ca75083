// Homograph choice from context: the dictionary entries' example sentences are
// sense-annotated text (each belongs to one homograph of its headword). The builder
// analyses the training examples with a dictionary built without them, writes the
// example's homograph number into the headword's morpheme and counts the result as
// training evidence; the held-out tenth measures how often the engine picks the right
// homograph. Example texts are UTF-8; analyses are CP949, as the engine writes them.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "builder/enrich_senses.h"

namespace pramek::builder {

// Content words take homograph numbers; particles, endings, affixes and the copula
// do not.
bool senseBearingTag(const std::string& tag);

// A (lemma, tag) the tagger has to choose a homograph for: two or more homographs and
// none whose number the engine's rules fix (those keep their one number).
bool ambiguousForTagger(const std::string& tag, const std::vector<Homograph>& homographs);

// The held-out split: a tenth of the examples, chosen by a hash of the lemma, its tag
// and the example text, so that the builder and the evaluation agree without sharing
// any state and the split does not move when entries are added elsewhere.
uint64_t exampleHash(const std::string& lemma, const std::string& tag, const std::string& text);
bool isHeldOutExample(const std::string& lemma, const std::string& tag, const std::string& text);
// For choosing weights without looking at the held-out tenth: with tuning on
// (process-wide, off by default), a second tenth is also kept out of training and is
// the one the evaluation scores.
void setSenseTuning(bool on);
bool isTuningExample(const std::string& lemma, const std::string& tag, const std::string& text);
// Outside both the held-out tenth and (with tuning on) the tuning tenth.
bool isTrainingExample(const std::string& lemma, const std::string& tag, const std::string& text);

// Sets Homograph::trainingExamples of every ambiguous (lemma, tag) from its examples
// outside the held-out tenth (0 elsewhere).
void countTrainingExamples(SenseInventory& inventory);

struct SenseExample {
  std::string lemma;  // lexicon lemma without sense (UTF-8)
  std::string tag;
  int number = 0;     // the homograph the example belongs to
  std::string text;   // UTF-8
  bool phrase = false;  // an example phrase, not a sentence
};
// The examples of the ambiguous (lemma, tag)s: the scored ones (the held-out tenth, or
// the tuning tenth with tuning on) or the training ones, in inventory order.
// With phrases, the training side also takes the entries' example phrases (배를 타다)
// outside the held-out tenth; the scored side is sentences only.
std::vector<SenseExample> senseExamples(const SenseInventory& inventory, bool heldOut,
                                        bool phrases = false);

struct AnalysedEojeol {
  std::string surface;   // CP949
  std::string analysis;  // CP949, the chosen analysis of the whole eojeol
};
using AnalysedText = std::vector<AnalysedEojeol>;
// Analyses every text (UTF-8); result i belongs to text i.
using BatchAnalyser = std::function<std::vector<AnalysedText>(const std::vector<std::string>&)>;

// The first eojeol holding a morpheme with this lemma (CP949, without sense) and tag, or
// -1; *number receives that morpheme's homograph number (0 without one).
int findHeadword(const AnalysedText& text, const std::string& lemmaCp949, const std::string& tag,
                 int* number = nullptr);
// Gives that morpheme (first match in eojeol `index`) the homograph number.
bool markHeadword(AnalysedText& text, int index, const std::string& lemmaCp949,
                  const std::string& tag, int number);

// The training examples, analysed and marked, ready to be counted.
struct SenseEvidence {
  std::vector<AnalysedText> texts;
  std::vector<int> headword;  // index of the headword's eojeol in each text
  std::vector<bool> phrase;   // whether each text is an example phrase
};
// Analyses the training examples (never the held-out ones) and marks their headwords.
// Counts examples used, skipped (characters CP949 lacks) and not found in *counts.
SenseEvidence collectSenseEvidence(const SenseInventory& inventory, const BatchAnalyser& analyse,
                                   EnrichCounts& counts, bool phrases = false);

// Analyses texts with the engine the configuration file describes: `threads` engines
// over chunks of texts, each chunk started with empty caches, so that the result does
// not depend on the number of threads. False with *error when the engine cannot start.
bool analyseWithEngine(const std::string& configPath, const std::vector<std::string>& texts,
                       int threads, std::vector<AnalysedText>& out, std::string* error);

// Engine settings of the first pass (the shipped configuration's analysis and tagging
// keys); VEK_DIR is added by the caller.
extern const char* const kSensePassSettings;

// Sibling candidates: wherever a ckma analysis holds a morpheme of an ambiguous
// (lemma, tag), the analysis with each other homograph of that morpheme is added (at
// most maxSiblings per morpheme, highest prior first) unless the record already has
// it. Its score is the analysis's score scaled by prior(sibling) / prior(morpheme) and
// by `scale`, rounded down: below the analysis it comes from, so that a sibling
// never displaces the analysis the counts prefer, and only context lifts it. Whole-word
// siblings get at least 1; a piece sibling (only single-morpheme pieces get any) whose
// score rounds to 0 is left out, so that the analyser's pruned piece lists keep
// their other analyses. Returns the number of siblings added.
using CkmaCounts = std::unordered_map<std::string, std::unordered_map<std::string, int64_t>>;
int64_t addSiblingAnalyses(CkmaCounts& ckma, const SenseInventory& inventory, double scale,
                           int maxSiblings);

// ---- evaluation over the held-out tenth ----

struct SenseEvalCounts {
  int64_t scored = 0;
  int64_t right = 0;          // the headword carries the example's number
  int64_t baselineRight = 0;  // the most frequent training homograph would be right
  void add(const SenseEvalCounts& o) {
    scored += o.scored;
    right += o.right;
    baselineRight += o.baselineRight;
  }
};
struct SenseEvalReport {
  SenseEvalCounts all;
  std::map<std::string, SenseEvalCounts> byTag;
  int64_t examples = 0;       // held-out examples of ambiguous lemmas
  int64_t notFound = 0;       // headword not in the analysis (not scored)
  int64_t unconvertible = 0;  // characters CP949 lacks (not analysed)
  // The lemmas whose training examples cover two or more homographs (the others have
  // nothing to learn from).
  SenseEvalCounts contested;
};
// `inventory` must have its training counts set (countTrainingExamples).
SenseEvalReport evaluateSenses(const SenseInventory& inventory, const BatchAnalyser& analyse);
std::string formatSenseReport(const SenseEvalReport& report);
// Reads DATA/dictionary/nikl-entries.jsonl and scores the engine that configPath
// describes on the held-out examples.
bool evaluateSensesWithEngine(const std::string& configPath, const std::string& dataDir,
                              int threads, SenseEvalReport& report, std::string* error);

}  // namespace pramek::builder

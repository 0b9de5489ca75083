// Homograph choice from context: the dictionary entries' example sentences are
// sense-annotated text (each belongs to one homograph of its headword). The builder
// analyzes the training examples with a dictionary built without them, writes the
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
#include "lexicon/pair_writer.h"
#include "tagger/sense_context.h"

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
// For choosing weights without looking at the held-out tenth: with `tuning` (off by
// default), a second tenth is also kept out of training and is the one the evaluation
// scores. The build and the evaluation of its dictionary must agree on it.
bool isTuningExample(const std::string& lemma, const std::string& tag, const std::string& text);
// Outside both the held-out tenth and (with tuning) the tuning tenth.
bool isTrainingExample(const std::string& lemma, const std::string& tag, const std::string& text,
                       bool tuning = false);

// Sets Homograph::trainingExamples of every ambiguous (lemma, tag) from its training
// examples (0 elsewhere).
void countTrainingExamples(SenseInventory& inventory, bool tuning = false);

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
                                        bool phrases = false, bool tuning = false);

struct AnalyzedEojeol {
  std::string surface;   // CP949
  std::string analysis;  // CP949, the chosen analysis of the whole eojeol
  // The tagger's own choice, before the sentence-context sense model ("": the same).
  std::string tagger = {};
};
using AnalyzedText = std::vector<AnalyzedEojeol>;
// Analyzes every text (UTF-8); result i belongs to text i.
using BatchAnalyzer = std::function<std::vector<AnalyzedText>(const std::vector<std::string>&)>;

// Where a headword stands in an analyzed text: eojeol and morpheme index (-1 when not
// found). A 하다-verb or -adjective (공부하/VV) is also found as its root and suffix
// (공부/NNG+하/XSV); `derived` then says so and the morpheme is the root, which carries
// the homograph number in that form.
struct HeadwordMatch {
  int eojeol = -1;
  int morpheme = -1;
  bool derived = false;
  int number = 0;  // the found morpheme's homograph number (0 without one)
  std::string rootTag;  // tag of the root when derived
};
// Exact matches first (the first eojeol holding the lemma and tag); the derived form
// only when there is none.
HeadwordMatch matchHeadword(const AnalyzedText& text, const std::string& lemmaCp949,
                            const std::string& tag);
// The first eojeol holding a morpheme with this lemma (CP949, without sense) and tag, or
// -1; *number receives that morpheme's homograph number (0 without one).
int findHeadword(const AnalyzedText& text, const std::string& lemmaCp949, const std::string& tag,
                 int* number = nullptr);
// The homograph number of the root (공부, tag rootTag) that stands for homograph
// `number` of the 하다-word (lemma 공부하, UTF-8): the one root homograph sharing a Hanja
// spelling with it, else the root's only homograph when both words have exactly one
// spelled alike or neither has any (0: the root has no homographs). -1 when no root
// homograph corresponds.
int derivedRootNumber(const SenseInventory& inventory, const std::string& lemma,
                      const std::string& tag, int number, const std::string& rootTag);
// Gives that morpheme (first match in eojeol `index`) the homograph number.
bool markHeadword(AnalyzedText& text, int index, const std::string& lemmaCp949,
                  const std::string& tag, int number);

// The training examples, analyzed and marked, ready to be counted.
struct SenseEvidence {
  std::vector<AnalyzedText> texts;
  std::vector<int> headword;  // index of the headword's eojeol in each text
  std::vector<bool> phrase;   // whether each text is an example phrase
  std::vector<int> morpheme;  // index of the headword's morpheme in that eojeol
  std::vector<int> number;    // the homograph number written there
  // The inventory entry whose homograph that number is (UTF-8 lemma, tag): the
  // headword's own, or its root's when it was found as root + suffix.
  std::vector<std::pair<std::string, std::string>> entry;
};
// Analyzes the training examples (never the held-out ones) and marks their headwords.
// Counts examples used, skipped (characters CP949 lacks) and not found in *counts.
SenseEvidence collectSenseEvidence(const SenseInventory& inventory, const BatchAnalyzer& analyze,
                                   EnrichCounts& counts, bool phrases = false,
                                   bool tuning = false);

// Analyzes texts with the engine the configuration file describes: `threads` engines
// over chunks of texts, each chunk started with empty caches, so that the result does
// not depend on the number of threads. False with *error when the engine cannot start.
bool analyzeWithEngine(const std::string& configPath, const std::vector<std::string>& texts,
                       int threads, std::vector<AnalyzedText>& out, std::string* error);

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
// score rounds to 0 is left out, so that the analyzer's pruned piece lists keep
// their other analyses. Returns the number of siblings added.
using CkmaCounts = std::unordered_map<std::string, std::unordered_map<std::string, int64_t>>;
int64_t addSiblingAnalyses(CkmaCounts& ckma, const SenseInventory& inventory, double scale,
                           int maxSiblings);

// ---- the sentence-context sense model (the sense_context pair) ----

struct SenseContextOptions {
  double sentenceWeight = 1.0;    // count of one example sentence's features
  double phraseWeight = 1.0;      // of one example phrase's
  double definitionWeight = 0.5;  // of a word of a homograph's definitions and categories
  int maxFeatures = 1000;         // per (lemma, tag): the most frequent features
  bool hanja = true;              // context nouns' and homographs' Hanja characters
  bool definitionClasses = true;  // the categories and Hanja of the definitions' nouns too
  SenseWeights weights;           // written into the pair for the engine
};
// The homographs' definitions (every sense) and semantic and topic categories as one
// text per homograph, for every ambiguous (lemma, tag) with training examples.
struct DefinitionText {
  std::string lemma, tag;  // UTF-8 lemma
  int number = 0;
  std::string text;        // UTF-8
};
std::vector<DefinitionText> definitionTexts(const SenseInventory& inventory);
// The pair's records: one per (lemma, tag) seen in the evidence, plus the weights
// record. `definitions` and `analyzedDefinitions` run in parallel (either may be empty).
std::vector<PairRecord> senseContextRecords(const SenseInventory& inventory, const SenseEvidence& ev,
                                            const std::vector<DefinitionText>& definitions,
                                            const std::vector<AnalyzedText>& analyzedDefinitions,
                                            const SenseContextOptions& options);

// ---- evaluation over the held-out tenth ----

struct SenseEvalCounts {
  int64_t scored = 0;
  int64_t right = 0;          // the headword carries the example's number
  int64_t taggerRight = 0;    // the tagger's own choice (before the context model) would be
  int64_t baselineRight = 0;  // the most frequent training homograph would be right
  void add(const SenseEvalCounts& o) {
    scored += o.scored;
    right += o.right;
    taggerRight += o.taggerRight;
    baselineRight += o.baselineRight;
  }
};
// A lemma's errors: how often each (right number, chosen number) occurred.
struct SenseLemmaErrors {
  SenseEvalCounts counts;
  std::map<std::pair<int, int>, int64_t> confusions;
};
struct SenseEvalReport {
  SenseEvalCounts all;
  std::map<std::string, SenseEvalCounts> byTag;
  // By the lemma's training examples (all homographs together), band name first.
  std::map<std::string, SenseEvalCounts> byBand;
  std::map<std::string, SenseLemmaErrors> byLemma;  // "lemma/TAG" (UTF-8)
  SenseEvalCounts derived;  // 하다-words found as root + suffix
  int64_t derivedUnmatched = 0;  // ... whose root has no corresponding homograph
  int64_t examples = 0;       // held-out examples of ambiguous lemmas
  int64_t notFound = 0;       // headword not in the analysis (not scored)
  int64_t unconvertible = 0;  // characters CP949 lacks (not analyzed)
  // The lemmas whose training examples cover two or more homographs (the others have
  // nothing to learn from).
  SenseEvalCounts contested;
};
// `inventory` must have its training counts set (countTrainingExamples).
SenseEvalReport evaluateSenses(const SenseInventory& inventory, const BatchAnalyzer& analyze,
                               bool tuning = false);
// `worst`: how many lemmas the confusion list shows.
std::string formatSenseReport(const SenseEvalReport& report, int worst = 20);
// Reads DATA/dictionary/nikl-entries.jsonl and scores the engine that configPath
// describes on the held-out examples.
bool evaluateSensesWithEngine(const std::string& configPath, const std::string& dataDir,
                              int threads, SenseEvalReport& report, std::string* error,
                              bool tuning = false);

}  // namespace pramek::builder

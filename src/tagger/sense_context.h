// Homograph choice from the whole sentence, applied after tagging: for a chosen morpheme
// whose (lemma, tag) has several homographs, a naive Bayes model over the sentence's
// content words, the morpheme attached to it, the predicate its eojeol depends on and
// that eojeol's dependents re-scores the sense number only. Segmentation and tags are
// never touched.
//
// The model lives in the `sense_context` pair, one record per (lemma, tag), key
// "lemma/TAG" (CP949, no sense suffix):
//
//   line 1: k, then per homograph "number examples mass"
//   then one line per feature: "feature index:count index:count ..."
//
// `examples` are the homograph's training examples (its prior), `mass` the sum of its
// feature counts; counts are reals. The record with key "#" holds the scoring weights
// as "name value" pairs. Every reader of these records tolerates damage: a record that
// does not parse reads as absent and the tagger's choice stays.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/records.h"
#include "lexicon/dict_slot.h"

namespace pramek {

// Key of the weights record.
inline constexpr const char* kSenseWeightsKey = "#";
// Records "@noun/TAG" list the semantic categories of a noun's homographs as features
// ("c" + the category, spaces written as '_', and "C" + its top level).
inline constexpr const char* kSenseCategoryPrefix = "@";

struct SenseWeights {
  double alpha = 0.03;        // additive smoothing of P(feature | homograph)
  double prior = 1.0;         // weight of log P(homograph)
  double tagger = 0.3;        // bonus (log units) of the tagger's own choice
  double decay = 0.3;         // content word at distance d > 1: 1 / (1 + decay (d - 1))
  double attached = 1.0;      // the morphemes right before and after the headword
  double head = 1.0;          // the predicate the headword's eojeol depends on
  double dependent = 1.0;     // content words of the eojeol's dependents
  double margin = 0.0;        // the model must beat the tagger's choice by this much
  double category = 0.25;     // a context noun's semantic categories, against its lemma
};
// "alpha 0.1 prior 1 ..." — unknown names and unreadable values are ignored.
void readSenseWeights(std::string_view text, SenseWeights& w);
std::string formatSenseWeights(const SenseWeights& w);

// One feature of a headword's context with its weight.
struct SenseFeature {
  std::string text;
  double weight = 1.0;
};

// Whether a tag's morphemes are content words (the context words counted).
bool senseContentTag(std::string_view tag);

// The head of every eojeol: the nearest following eojeol holding a predicate (a verb,
// adjective, copula or predicate-forming suffix; an eojeol that is only an auxiliary
// belongs to the verb before it), -1 for none. This is the dependency parser's default
// attachment, cheap enough to run on every sentence.
std::vector<int> senseHeads(const std::vector<MorphemeList>& sentence);

// The category features of a context noun, or null.
using SenseCategories = std::function<const std::vector<std::string>*(const Morpheme&)>;
// The features of morpheme `m` of eojeol `e`, distinct, each with its largest weight.
void senseFeatures(const std::vector<MorphemeList>& sentence, const std::vector<int>& heads,
                   int e, int m, const SenseWeights& w, std::vector<SenseFeature>& out,
                   const SenseCategories& categories = nullptr);

// A parsed record.
struct SenseModel {
  std::vector<int> numbers;
  std::vector<double> examples, mass;
  // feature -> (homograph index, count)
  std::unordered_map<std::string, std::vector<std::pair<int, double>>> features;
};
// False (and `out` unusable) when the value is damaged.
bool parseSenseModel(std::string_view value, SenseModel& out);

// The homograph number the model prefers for these features, given the tagger's
// number; the tagger's number when no feature is known to the model or the tagger's
// number is not among the model's homographs. `fired`, when given, receives whether any
// feature was known.
int chooseSense(const SenseModel& model, const std::vector<SenseFeature>& features,
                int taggerNumber, const SenseWeights& w, bool* fired = nullptr);
// The same with each homograph's score, for explanations (number, score), best first.
std::vector<std::pair<int, double>> senseScores(const SenseModel& model,
                                                const std::vector<SenseFeature>& features,
                                                int taggerNumber, const SenseWeights& w);

// Per-engine state: the pair's open handles (for a pair left on disk), its weights and
// a memo of parsed records.
class SenseContext {
 public:
  // `slot` is the process-wide pair; `directory` the dictionary folder (for disk mode).
  SenseContext(const DictSlot& slot, const std::string& directory);
  // Whether the pair holds anything.
  bool present() const;
  // The record of "lemma/TAG", or null when absent or damaged.
  const SenseModel* model(std::string_view key);
  const SenseWeights& weights() const { return weights_; }
  // Overrides weights for this engine ("name value ..."), for tuning.
  void overrideWeights(std::string_view text) { readSenseWeights(text, weights_); }
  // The category features of a noun ("noun/TAG"), or null.
  const std::vector<std::string>* categories(std::string_view noun);
  void clearCache() {
    cache_.clear();
    categories_.clear();
  }

 private:
  const DictSlot& slot_;
  FileHandle dic_, idx_;
  SenseWeights weights_;
  std::string scratch_;
  // A damaged record is memoised as null.
  std::unordered_map<std::string, std::unique_ptr<SenseModel>> cache_;
  std::unordered_map<std::string, std::vector<std::string>> categories_;
};

// Re-scores the sense numbers of a tagged sentence in place (see the top of this file).
// The records' candidate scores follow: when a sense changes and the record holds the
// analysis with the new number, the two candidates swap scores, so the listing ranks
// the chosen analysis where the tagger's choice stood. Returns the number of changes.
int applySenseContext(SenseContext& context, const Sentence& sentence, TaggedSentence& tagged);

}  // namespace pramek

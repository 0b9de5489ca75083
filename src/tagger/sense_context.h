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
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <array>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/records.h"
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
  double window = 0;          // content words further than this many eojeol away are not
                              // looked at (0: the whole sentence)
};
// "alpha 0.1 prior 1 ..." — unknown names and unreadable values are ignored.
void readSenseWeights(std::string_view text, SenseWeights& w);
std::string formatSenseWeights(const SenseWeights& w);

// The 64-bit hash the engine knows a feature by (FNV-1a over its text).
uint64_t senseFeatureHash(std::string_view text);

// One feature of a headword's context with its weight.
struct SenseFeature {
  std::string text;
  double weight = 1.0;
  uint64_t hash = 0;  // senseFeatureHash(text); filled by senseFeatures, 0 = work it out
};

// Whether a tag's morphemes are content words (the context words counted).
bool senseContentTag(std::string_view tag);

// The head of every eojeol: the nearest following eojeol holding a predicate (a verb,
// adjective, copula or predicate-forming suffix; an eojeol that is only an auxiliary
// belongs to the verb before it), -1 for none. This is the dependency parser's default
// attachment, cheap enough to run on every sentence.
std::vector<int> senseHeads(const std::vector<MorphemeList>& sentence);

// The category features of the context noun sentence[eojeol][morpheme], or null.
using SenseCategories = std::function<const std::vector<SenseFeature>*(int eojeol, int morpheme)>;
// The hash of every morpheme's content-word feature ("w" + lemma/TAG), per eojeol.
using SenseWords = std::vector<std::vector<uint64_t>>;
SenseWords senseWords(const std::vector<MorphemeList>& sentence);
// The features of morpheme `m` of eojeol `e`, distinct (by hash), each with its largest
// weight. Given `words` (worked out once per sentence) the features carry hashes only;
// without, their texts as well.
void senseFeatures(const std::vector<MorphemeList>& sentence, const std::vector<int>& heads,
                   int e, int m, const SenseWeights& w, std::vector<SenseFeature>& out,
                   const SenseCategories& categories = nullptr, const SenseWords* words = nullptr);

// A parsed record. The record's text is kept (viewed in place when it lives in mapped
// memory, copied otherwise) with a table of its features by hash. A feature's counts
// are packed as bytes (homograph index, twice the count) when every one fits, as the
// builder's whole and half counts nearly always do; otherwise they are read off its line
// when it is met. A record costs about 21 bytes per feature beside its text instead of a
// parsed copy of every count.
struct SenseModel {
  std::vector<int> numbers;
  std::vector<double> examples, mass;

  // Calls f(homograph index, count) for each count of the feature, in the record's order;
  // false when the record does not know it.
  template <class F>
  bool forEachCount(uint64_t hash, F&& f) const {
    std::size_t at = 0;
    if (!findCounts(hash, at)) return false;
    forEachCountAt(at, f);
    return true;
  }
  // The same in two steps, so that a caller can look up many features before reading
  // their counts: where the feature's counts begin (false when it is unknown), and the
  // counts from there.
  bool findCounts(uint64_t hash, std::size_t& at) const;
  void prefetchCounts(std::size_t at) const {
    __builtin_prefetch(packed(at) ? static_cast<const void*>(packedCounts(at)) : text().data() + at);
  }
  template <class F>
  void forEachCountAt(std::size_t at, F&& f) const {
    if (packed(at)) {
      const uint8_t* p = packedCounts(at);
      for (unsigned i = 0, n = p[0]; i < n; ++i) f(int{p[1 + 2 * i]}, double(p[2 + 2 * i]) / 2.0);
      return;
    }
    const std::string_view all = text();
    int index = 0;
    double count = 0;
    for (std::string_view t = nextCount(all, at); !t.empty(); t = nextCount(all, at))
      if (readCount(t, index, count)) f(index, count);
  }
  // The counts of a feature, empty when the record does not know it.
  std::vector<std::pair<int, double>> countsOf(std::string_view feature) const;
  // Feature lines, a feature written twice counted twice.
  std::size_t featureCount() const { return features_; }
  // The hash of every distinct feature.
  std::vector<uint64_t> featureHashes() const;

  // Where findCounts' places point: packed counts (their number, then index and twice
  // the count of each), or the record's text.
  static bool packed(std::size_t at) { return (at & kPacked) != 0; }
  const uint8_t* packedCounts(std::size_t at) const { return packed_.data() + (at & ~std::size_t{kPacked}); }
  std::string_view text() const { return inPlace_.data() ? inPlace_ : std::string_view(owned_); }
  // The next count token of the line `at` is in (empty at the line's end), `at` moved
  // past it; a line's tokens as the record's parse read them.
  static std::string_view nextCount(std::string_view text, std::size_t& at);
  // "index:count", checked when the record was parsed.
  static bool readCount(std::string_view token, int& index, double& count);

 private:
  friend bool parseSenseModel(std::string_view value, SenseModel& out, bool inPlace);
  static constexpr std::size_t kPacked = std::size_t{1} << 31;
  std::string owned_;
  std::string_view inPlace_;
  std::vector<uint8_t> packed_;
  // Open addressing on the features' hashes (0: empty slot), and where each one's counts
  // begin; a feature whose hash is 0 is kept apart.
  std::vector<uint64_t> hashes_;
  std::vector<uint32_t> countsAt_;
  uint32_t zeroHashAt_ = 0;  // + 1, 0: none
  std::size_t features_ = 0;
};
// False (and `out` unusable) when the value is damaged. With `inPlace` the model views
// `value`, which must outlive it (a record in mapped memory); otherwise it keeps a copy.
bool parseSenseModel(std::string_view value, SenseModel& out, bool inPlace = false);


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
namespace sense_detail {
struct Prepared;

// A memo keyed by 64-bit hashes: open addressing over the keys, values in a deque so
// that pointers to them stay valid while it grows.
template <class T>
class HashMemo {
 public:
  T* find(uint64_t key) {
    if (slots_.empty()) return nullptr;
    for (std::size_t at = spread(key) & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
      const uint32_t i = slots_[at];
      if (i == 0) return nullptr;
      if (keys_[i - 1] == key) return &values_[i - 1];
    }
  }
  T& insert(uint64_t key, T value) {
    if (2 * (keys_.size() + 1) > slots_.size()) grow();
    keys_.push_back(key);
    values_.push_back(std::move(value));
    place(keys_.size() - 1);
    return values_.back();
  }
  std::size_t size() const { return keys_.size(); }
  void clear() {
    slots_.clear();
    keys_.clear();
    values_.clear();
  }

 private:
  static std::size_t spread(uint64_t h) { return static_cast<std::size_t>(h ^ (h >> 29)); }
  void place(std::size_t i) {
    std::size_t at = spread(keys_[i]) & (slots_.size() - 1);
    while (slots_[at] != 0) at = (at + 1) & (slots_.size() - 1);
    slots_[at] = static_cast<uint32_t>(i + 1);
  }
  void grow() {
    slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), 0);
    for (std::size_t i = 0; i < keys_.size(); ++i) place(i);
  }
  std::vector<uint32_t> slots_;
  std::vector<uint64_t> keys_;
  std::deque<T> values_;
};
// The records (and category lists) parsed by any engine over one loaded pair, so that
// the engines of a batch run parse each record once instead of once each. Values are
// shared pointers: an engine keeps the ones it uses in its own memo, so a shard that is
// emptied for its size never pulls a record from under a sentence. A null value is a
// record known to be absent or damaged. Safe for any number of threads.
class SharedSenseMemo {
 public:
  using Model = std::shared_ptr<const SenseModel>;
  using Categories = std::shared_ptr<const std::vector<SenseFeature>>;
  static constexpr std::size_t kShards = 16;
  // Per shard, of each kind: 131,072 records in all, twice one engine's own memo.
  explicit SharedSenseMemo(std::size_t shardLimit = 8192) : shardLimit_(shardLimit) {}
  bool find(uint64_t key, Model& out) const { return findIn(models_, key, out); }
  bool find(uint64_t key, Categories& out) const { return findIn(categories_, key, out); }
  // Keeps `value` unless another engine got there first; returns the one kept.
  Model insert(uint64_t key, Model value) { return insertIn(models_, key, std::move(value)); }
  Categories insert(uint64_t key, Categories value) { return insertIn(categories_, key, std::move(value)); }
  std::size_t size() const;

 private:
  template <class V>
  struct Shard {
    mutable std::shared_mutex lock;
    std::unordered_map<uint64_t, V> values;
  };
  template <class V>
  using Shards = std::array<Shard<V>, kShards>;
  static std::size_t shardOf(uint64_t key) { return static_cast<std::size_t>((key >> 32) ^ key) % kShards; }
  template <class V>
  static bool findIn(const Shards<V>& shards, uint64_t key, V& out) {
    const Shard<V>& s = shards[shardOf(key)];
    std::shared_lock lock(s.lock);
    const auto it = s.values.find(key);
    if (it == s.values.end()) return false;
    out = it->second;
    return true;
  }
  template <class V>
  V insertIn(Shards<V>& shards, uint64_t key, V value) {
    Shard<V>& s = shards[shardOf(key)];
    std::unique_lock lock(s.lock);
    // Bounded: a long text read once cannot grow it without limit.
    if (s.values.size() >= shardLimit_) s.values.clear();
    return s.values.try_emplace(key, std::move(value)).first->second;
  }
  std::size_t shardLimit_;
  Shards<Model> models_;
  Shards<Categories> categories_;
};

// The memo of the pair loaded in `slot` (by its load generation, which a reload changes),
// made on first use and kept while an engine holds it; null for a pair not wholly in
// memory, whose records are read through each engine's own handles.
std::shared_ptr<SharedSenseMemo> sharedSenseMemo(const DictSlot& slot);
}  // namespace sense_detail

class SenseContext {
 public:
  // `slot` is the process-wide pair; `directory` the dictionary folder (for disk mode).
  SenseContext(const DictSlot& slot, const std::string& directory);
  ~SenseContext();
  // Whether the pair holds anything.
  bool present() const;
  // The record of "lemma/TAG", or null when absent or damaged. Valid until trimMemos.
  const SenseModel* model(std::string_view key);
  // The same with senseFeatureHash("lemma/TAG") worked out by the caller.
  const SenseModel* model(uint64_t keyHash, std::string_view lemma, std::string_view tag);
  const SenseWeights& weights() const { return weights_; }
  // Overrides weights for this engine ("name value ..."), for tuning.
  void overrideWeights(std::string_view text) {
    readSenseWeights(text, weights_);
    clearCache();  // parsed records carry values for the old weights
    shared_.reset();  // nor may other engines' records reach this one
  }
  // Whether records come from (and go to) the memo of every engine over the pair.
  bool sharesMemo() const { return shared_ != nullptr; }
  // The category features of a noun ("noun/TAG", hashes only), or null. Valid until
  // trimMemos.
  const std::vector<SenseFeature>* categories(std::string_view noun);
  const std::vector<SenseFeature>* categories(uint64_t nounHash, std::string_view lemma, std::string_view tag);
  // Empties the memos when they have grown too large (between sentences only).
  void trimMemos();
  void clearCache() {
    cache_.clear();
    categories_.clear();
  }

 private:
  friend int applySenseContext(SenseContext&, const Sentence&, TaggedSentence&);
  sense_detail::SharedSenseMemo* sharing() const;
  const DictSlot& slot_;
  FileHandle dic_, idx_;
  SenseWeights weights_;
  std::string scratch_;
  // A damaged record is memoised as null.
  // Both keyed by the hash of "lemma/TAG".
  // Empty category lists are memoised as null.
  sense_detail::HashMemo<sense_detail::SharedSenseMemo::Model> cache_;
  sense_detail::HashMemo<sense_detail::SharedSenseMemo::Categories> categories_;
  // Null without a pair wholly in memory, or with weights of this engine's own.
  std::shared_ptr<sense_detail::SharedSenseMemo> shared_;
  // Storage reused from sentence to sentence by applySenseContext.
  std::unique_ptr<sense_detail::Prepared> prepared_;
};

// The features the engine works out for morpheme `m` of eojeol `e` of tagged analyses
// (hashes only, no categories): the same as senseFeatures gives for the parsed
// morphemes, from views of the analyses.
void senseFeaturesOfAnalyses(const std::vector<std::string>& analyses, int e, int m, const SenseWeights& w,
                             std::vector<SenseFeature>& out);

// Re-scores the sense numbers of a tagged sentence in place (see the top of this file).
// The records' candidate scores follow: when a sense changes and the record holds the
// analysis with the new number, the two candidates swap scores, so the listing ranks
// the chosen analysis where the tagger's choice stood. Returns the number of changes.
int applySenseContext(SenseContext& context, const Sentence& sentence, TaggedSentence& tagged);

}  // namespace pramek

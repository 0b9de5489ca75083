// The morphological analyzer: from one eojeol (CP949 bytes) to its scored candidate
// analyses, over the ckma lexicon, the noun-attribute vectors and the user dictionary.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/context.h"
#include "core/records.h"
#include "lexicon/dict_slot.h"
#include "lexicon/lookup_cache.h"
#include "morph/eojeol_cache.h"

namespace pramek {

enum JoinMode : int { Overlap = 0, Compound = 1, Adjacent = 2, Recursive = 3 };
enum TagClass : int { Nominal = 0, Verbal = 1, Particle = 2, Ending = 3 };

// Class of a tag for the left side of a join (the right side also counts VCP and XSV
// as Particle, see rightTagClass).
TagClass leftTagClass(std::string_view tag);
TagClass rightTagClass(std::string_view tag);

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept {
    return std::hash<std::string_view>{}(s);
  }
};

// Fixed analyses from customDic.txt, keyed like ckma records: a whole surface, a
// surface followed by two spaces (word beginning) or two spaces and a surface (word
// ending). A value ending in '#' is a whole-word analysis.
class UserDictionary {
 public:
  struct Value {
    std::string text;
    int32_t count = 1;
  };
  void clear() {
    map_.clear();
    ++version_;
  }
  bool empty() const { return map_.empty(); }
  // Changes with every add and clear, so that memos of look-ups can tell they are stale.
  uint64_t version() const { return version_; }
  std::size_t size() const { return map_.size(); }
  // Adds a value under a key; an equal value already there has its count raised.
  void add(std::string_view key, std::string_view value);
  // The values of a key, or null.
  const std::vector<Value>* find(std::string_view key) const;

 private:
  std::unordered_map<std::string, std::vector<Value>, StringHash, std::equal_to<>> map_;
  uint64_t version_ = 0;
};

// Totals of the name model's ckma records (see names.cpp); absent when the dictionary
// has none, and the analyzer then proposes no name candidates.
struct NameModelTotals {
  bool present = false;
  double surname = 0, first = 0, last = 0, background = 0;
};

// One syllable's counts in the name model.
struct NameSyllableCounts {
  double surname = 0, first = 0, last = 0, background = 0;
};

class MorphAnalyzer {
 public:
  // `errorText` may be null. Missing files are reported there and do not stop
  // construction (the lexicon then behaves as empty).
  MorphAnalyzer(const std::string& directory, std::string* errorText, DictSlot& ckma,
                DictSlot& nounAttributeM, const StageContext& context = {});
  MorphAnalyzer(const MorphAnalyzer&) = delete;
  MorphAnalyzer& operator=(const MorphAnalyzer&) = delete;

  // The options and dictionaries of the engine this analyzer belongs to.
  StageContext context;

  // Appends the analyses of `key` (ckma record merged with the user dictionary).
  // With a piece list, whole-word analyses go to fullList and piece analyses to
  // pieceList; without one, both go to fullList (whole-word merged by maximum).
  bool lookupLexicon(std::string_view key, CandidateList& fullList, CandidateList* pieceList);
  // Only warms the cache lines a lookupLexicon of `key` will read first.
  void prefetchLexicon(std::string_view key) { prefetchKey(ckma_, key); }
  // The double stored under a pair key; 0.0 when absent.
  double connectionValue(std::string_view key);
  // Cosine of the attribute vectors of two noun morphemes (lemma/TAG or lemma).
  double nounSimilarity(std::string_view leftMorpheme, std::string_view rightMorpheme);
  // nounSimilarity through the 100-entry similarity cache.
  double cachedSimilarity(std::string_view leftMorpheme, std::string_view rightMorpheme);
  std::string learnedDictionaryVersion();
  void clearCaches();
  // Resets the class tables, reads the conN_* parameters and reloads customDic.txt.
  void reloadConnectionParameters(const std::string& directory);
  // Empties the user dictionary and reads directory + "customDic.txt".
  void loadUserDictionary(const std::string& directory);

  double classDefault[4][4] = {};
  double classFactor[4][4] = {};
  int32_t newWordMode = 0;
  double referenceScore = 100.0;
  // Best guesses of unknown runs collected while newWordMode is on (new-word
  // extraction reads and empties it).
  std::map<std::string, CandidateList> newWords;
  UserDictionary userDictionary;
  int32_t tagSetMode = 0;
  NameModelTotals nameModel;
  // The name model's counts by syllable (two CP949 bytes): most unknown runs start with
  // one of a few hundred surnames, so each syllable is read from the lexicon once. Valid
  // while the lexicon and the user dictionary are the ones of nameSyllablesFor.
  std::unordered_map<uint16_t, NameSyllableCounts> nameSyllables;
  std::pair<uint64_t, uint64_t> nameSyllablesFor{0, 0};
  // Changes whenever the lexicon pair is loaded or released.
  uint64_t lexiconGeneration() const { return ckma_.generation; }

  // conN_N, conN_J, conV_E, conJ_J, conE_E, conEC_VX, conN_XSN, conXPN_N.
  double conN_N = 0, conN_J = 0, conV_E = 0, conJ_J = 0, conE_E = 0, conEC_VX = 0,
         conN_XSN = 0, conXPN_N = 0;

  // Caches, public for the analysis functions below. The similarity and compound
  // caches keep their insertion order and drop the oldest entry when full (hits do not
  // refresh an entry). The analysis cache holds whole eojeol, `cache` entries at most
  // (see analyzeEojeol): an eojeol's runs are not kept apart, since most of what an
  // eojeol costs lies around its runs' segmentation and the short frequent runs a run
  // cache serves cost little to segment.
  EojeolCache eojeolCache;
  // The options an eojeol's analysis reads, as they were when eojeolCache was filled.
  std::vector<int> eojeolCacheOptions;
  std::unordered_map<std::string, double, StringHash, std::equal_to<>> similarityCache;
  std::deque<std::string> similarityOrder;
  std::unordered_map<std::string, MorphemeList, StringHash, std::equal_to<>> compoundCache;
  std::deque<std::string> compoundOrder;
  // segmentRun's lists, one set per level of its recursion, kept between calls so that
  // their room is reused rather than allocated for every run.
  struct SegmentScratch {
    std::vector<CandidateList> rightLists, leftLists;
    CandidateList pieces, prefix, suffix;
    std::string key;
  };
  std::vector<std::unique_ptr<SegmentScratch>> segmentScratch;
  std::size_t segmentDepth = 0;

 private:
  bool ckmaView(std::string_view key, std::string_view& value);
  bool attributeView(std::string_view key, std::string& value);

  DictSlot& ckma_;
  DictSlot& nounAttribute_;
  FileHandle ckmaBody_, ckmaIndex_, attrBody_, attrIndex_;
  std::string scratch_;
  // Connection keys (tag pairs, morpheme pairs at a seam) recur within and across
  // sentences: about half of them are answered here. Lexicon keys are not memoised;
  // too few of them recur for the memo to pay for its misses.
  LookupCache connectionMemo_{4096};
  std::string keyBuffer_;
};

// Eojeol analysis: fills out.surface, status, hasSymbol and candidates.
void analyzeEojeol(MorphAnalyzer& a, const std::string& eojeol, EojeolRecord& out);
// Re-weighting of a Hangul run's candidates by the morpheme before / after it.
void weightByLeftContext(MorphAnalyzer& a, std::string_view context, CandidateList& list);
void weightByRightContext(MorphAnalyzer& a, CandidateList& list, std::string_view context);
// Every score becomes 100 / best x score (nothing when the best is not positive).
void normaliseTo100(CandidateList& list);

// Segmentation of one Hangul run.
EojeolStatus segmentRun(MorphAnalyzer& a, std::string_view run, CandidateList& out,
                        bool afterNumber, bool nested);

// Reads the name model's totals from ckma into a.nameModel.
void loadNameModel(MorphAnalyzer& a);
// Log odds that an unknown word is a personal name (surname + one or two syllables)
// rather than a common noun; -infinity when it has not that shape or there is no model.
double nameLogOdds(MorphAnalyzer& a, std::string_view word);
// Adds proper-noun candidates for a run that starts with a likely name, alone or before
// a particle (rightLists as segmentRun fills them).
void addNameCandidates(MorphAnalyzer& a, std::string_view run,
                       std::vector<CandidateList>& rightLists, CandidateList& out);

// Candidates for a noun string as a sequence of known nouns; nothing when depth <= 0.
void compoundNounAnalysis(MorphAnalyzer& a, std::string_view noun, CandidateList& out,
                          int depth);
// The parts of one noun lemma (sense suffix removed), empty when it cannot be split.
void splitNoun(MorphAnalyzer& a, const std::string& lemma, MorphemeList& parts);
// Post-tagging pass: splits the long proper (and optionally common) nouns of a chosen
// candidate; parses its morphemes first when they are absent.
void splitCompoundNouns(MorphAnalyzer& a, Candidate& c);
// Byte positions of the split search: the middle first, then pairs outwards.
std::vector<int> splitOrder(int n);

// Appends the scored combinations of every left and right candidate.
void joinCandidates(MorphAnalyzer& a, const CandidateList& left, const CandidateList& right,
                    CandidateList& out, JoinMode mode);

// Adds a word and its analysis to the user dictionary (whole word, beginnings and
// endings); false when the analysis is malformed or cannot be aligned.
bool addUserEntry(MorphAnalyzer& a, std::string_view word, std::string_view analysis);

}  // namespace pramek

// Counting: what the corpus, the lexicons and the analyzed examples say, gathered
// into one Collector before any pair is made from it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "builder/corpus.h"
#include "builder/keys.h"
#include "builder/normalize.h"
#include "builder/sense_training.h"
#include "lexicon/pair_writer.h"

namespace pramek::builder {

using Counts = std::unordered_map<std::string, int64_t>;

struct KeyCounts {
  std::unordered_map<std::string, Counts> map;
  void add(const std::string& key, const std::string& value, int64_t w) { map[key][value] += w; }
};

struct SidedCounts {
  Counts left, right;
};

// Everything counted from the sources before the pairs are written.
struct Collector {
  KeyCounts ckma;  // key -> analysis (with '#' when whole) -> weight
  Counts morphPair, morphLeft, morphRight;
  Counts tagPair, tagLeft, tagRight;
  KeyCounts firstA, biAD;
  Counts biLD, biLDLeft, biLDRight;
  KeyCounts words;  // eojeol surface -> analysis -> weight, the prior of firstA and biAD
  std::unordered_map<std::string, SidedCounts> biAF, biEF, biFF;
  KeyCounts nounAttribute;
  HadaMap hada;
  std::unordered_map<std::string, std::pair<int64_t, int64_t>> wagwa;  // text -> (JKB, JC)
  KeyCounts patterns;
  KeyCounts hadaTails;  // ending chains re-spelled after 하, by occurrence
  std::map<std::string, int64_t> skipped;
  const SenseInventory* senses = nullptr;  // homograph numbers for every known lemma
  std::vector<PairRecord> senseContext;    // written only when the examples made any
  std::vector<PairRecord> nameModel;       // ckma records of the name model, or none
  std::vector<PairRecord> properNounCues;  // firstA records of the nouns after names
};

// A connection between two morphemes (and their tags), counted with weight w.
void addPair(Collector& c, const std::string& left, const std::string& right, int64_t w);

// The keys and connections of every Hangul run of an eojeol. A lexicon's run whose
// analysis does not line up still keeps its whole word; a corpus run is skipped.
void addEojeolToLexicon(Collector& c, const std::vector<EojeolRun>& runs, int64_t w,
                        bool lexicon);

struct PreparedEojeol {
  std::string surface;   // CP949
  std::string analysis;  // CP949, whole eojeol
  std::vector<EojeolRun> runs;
  int head = -1;
  bool ok = false;
};

// Normalises and converts one eojeol; counts the reason when it cannot be used.
PreparedEojeol prepare(const CorpusEojeol& e, const SenseInventory* senses, HadaMap* hada,
                       std::map<std::string, int64_t>& skipped);

// An eojeol as the engine analyzed it, cut into runs like a corpus eojeol (the analysis
// is already in the training convention, so it is not normalised again).
PreparedEojeol prepareAnalyzed(const AnalyzedEojeol& e);

constexpr std::size_t kNoFocus = static_cast<std::size_t>(-1);

// Counts one sentence with weight w. With a focus eojeol (an analyzed example whose
// only hand-given part is that eojeol's homograph), only the boundaries next to it
// count, and nothing that needs the rest of the sentence to be right.
void addSentenceToModel(Collector& c, const std::vector<PreparedEojeol>& es, int64_t w = 1,
                        std::size_t focus = kNoFocus);

}  // namespace pramek::builder

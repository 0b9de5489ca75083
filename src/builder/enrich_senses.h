// The homograph inventory: which sense numbers a (lemma, tag) has, read from the
// national institute's dictionary entries (JSON lines, UTF-8). Everything here is
// UTF-8; the pairs convert to CP949 when they write keys.
#pragma once
#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pramek::builder {

// Counts of skipped or repaired input, by reason ("nikl: missing field", ...).
struct EnrichCounts {
  std::map<std::string, int64_t> byReason;
  void add(const std::string& reason, int64_t n = 1) { byReason[reason] += n; }
  int64_t get(const std::string& reason) const {
    auto it = byReason.find(reason);
    return it == byReason.end() ? 0 : it->second;
  }
};

// One homograph of a (lemma, tag).
struct Homograph {
  int number = 0;            // 0: the headword has no homographs (no suffix)
  bool fixedNumber = false;  // the number the engine's rules name, not the entry's
  int entryNumber = 0;       // the number the entry itself gave
  std::vector<std::string> origins;  // Hanja (or mixed) spellings, entry order
  std::string grade;     // 초급, 중급, 고급, 없음 or ""
  std::string category;  // 의미 범주 ("식생활 > 과일") or ""
  std::string topic;     // 주제 및 상황 범주 ("음식 주문하기") or ""
  std::string definition;  // the first sense's definition
  std::vector<std::string> definitions;  // every sense's definition, entry order
  std::string wordKind;    // 고유어, 한자어, ... or ""
  std::string source;      // 한국어기초사전, 표준국어대사전, 우리말샘
  std::vector<std::string> examples;  // example sentences of every sense, entry order
  std::vector<std::string> phrases;   // example phrases (배를 타다), entry order
  int trainingExamples = 0;  // examples outside the held-out tenth (set by the builder)
};

// "__01"; three digits above 99; "" for 0.
std::string senseSuffixText(int number);

// Rank of a vocabulary grade: 0 for 초급 (most basic) up to 3 for none.
int gradeRank(const std::string& grade);

// Sejong tag of an entry's part of speech. The lemma (dashes kept, as in the entry)
// and the first definition decide affixes, particles, endings and conjunctive
// adverbs. "" when the part of speech has no Sejong counterpart.
std::string sejongTagOf(const std::string& pos, const std::string& headword,
                        const std::string& definition);

// The lexicon's lemma of an entry: dashes and spacing marks removed, the final 다 of a
// predicate dropped (먹다 -> 먹). "" when nothing is left.
std::string lexiconLemmaOf(const std::string& entryLemma, const std::string& tag);

// A sense the builder can attach to a lemma, with its prior (they sum to 1).
struct SenseCandidate {
  std::string lemma;  // with the sense suffix, or unchanged when there is none
  int number = 0;
  double prior = 1.0;
};

class SenseInventory {
 public:
  using Key = std::pair<std::string, std::string>;  // (lemma, tag)

  // Reads JSON lines. Malformed lines are skipped and counted in *counts; never throws.
  void read(std::istream& in, EnrichCounts& counts);
  bool readFile(const std::string& path, EnrichCounts& counts, std::string* error);

  // Renumbers the homographs the engine's rules name (하__01/VV, 수__02/NNB, ...) and
  // orders every list by homograph number. Called by read/readFile.
  void finish(EnrichCounts& counts);

  // The homographs of (lemma, tag) in number order, or nullptr.
  const std::vector<Homograph>* find(const std::string& lemma, const std::string& tag) const;

  // Candidates for a lexicon lemma: one per homograph, the fixed number first, then by
  // training examples (most first), vocabulary grade (most basic first) and number.
  // Priors come from the training examples (add-one) when the lemma has any, else they
  // fall off with that rank. A lemma outside the inventory gets itself (with the fixed
  // number where the convention names one).
  std::vector<SenseCandidate> attach(const std::string& lemma, const std::string& tag) const;

  const std::map<Key, std::vector<Homograph>>& entries() const { return entries_; }
  std::map<Key, std::vector<Homograph>>& mutableEntries() { return entries_; }
  std::size_t homographCount() const;

  // Kept while reading, for the compound and word-list builders: headwords written with
  // spacing marks (국가^안전^보장^회의) with their tag, and example phrases holding
  // "와 " or "과 " (친구와 싸우다.). Both sorted and unique after read().
  std::vector<std::pair<std::string, std::string>> spacedHeadwords;
  std::vector<std::string> comitativePhrases;

 private:
  std::map<Key, std::vector<Homograph>> entries_;
  // Headwords (without number) that came from the basic dictionary: their numbering
  // wins over the other sources'.
  std::map<std::string, std::string> headwordSource_;
};

}  // namespace pramek::builder

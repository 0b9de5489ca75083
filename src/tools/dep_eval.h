// Attachment accuracy of the dependency parser against treebank trees, scored per
// eojeol. Gold trees come from CoNLL-U files whose tokens are finer than eojeol
// (punctuation split off, KAIST's spaces before symbols); they are lifted to eojeol.
#pragma once
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "builder/corpus.h"

namespace pramek {

struct DepGoldEojeol {
  std::string surface;   // UTF-8, punctuation joined as the corpus readers join it
  std::string analysis;  // UTF-8 "lemma/TAG+...", normalised as the engine prints it
  int head = -1;         // index of the head eojeol, -1 for the root
  std::string relation;  // the treebank's relation of the token that gave the head
};

struct DepGoldSentence {
  std::string id;
  std::vector<DepGoldEojeol> eojeol;
  std::string text() const;  // surfaces joined by single spaces
};

// Token-level heads lifted to eojeol: an eojeol holding the root token is the root;
// otherwise its head is the eojeol of the head of its first word token whose head lies
// outside it. Punctuation decides only when no word token does, because an opening
// quote joined to the next word attaches to the quoted clause, not where the word does.
// Sentences the corpus reader drops, and those whose heads point to no token or give
// an eojeol no way out, are skipped and counted in `stats`.
std::vector<DepGoldSentence> readDepGold(std::istream& in, builder::CorpusFormat format,
                                         builder::ReadStats& stats,
                                         const std::string& idPrefix = "");
// File form; false with a message when the file cannot be opened or read.
bool readDepGoldFile(const std::string& path, builder::CorpusFormat format,
                     std::vector<DepGoldSentence>& out, builder::ReadStats& stats,
                     std::string* error);

// The treebanks make an auxiliary predicate (있다, 되다, 싶다 after -게, -고 ...) a
// dependent of its main verb; the parser makes the main verb depend on the auxiliary,
// as head-final Korean grammar does. This rewrites the gold that way: the main verb
// heads to its first auxiliary, each auxiliary to the next, the last takes the verb's
// head (the root's place included).
void auxiliariesAsHeads(DepGoldSentence& s);
// The same chain for every relation named (subtypes included: "flat" covers
// "flat:name"). With aux, conj, flat, appos and fixed it gives the head-final trees the
// parser builds for coordination, multi-word names and bound-noun phrases as well.
void rewriteHeadFinal(DepGoldSentence& s, const std::vector<std::string>& relations);

struct DepCounts {
  int64_t eojeol = 0;
  int64_t correct = 0;
  void add(bool right) {
    ++eojeol;
    if (right) ++correct;
  }
  double rate() const { return eojeol ? static_cast<double>(correct) / eojeol : 0.0; }
};

struct DepReport {
  int64_t sentences = 0;   // scored
  int64_t outOfStep = 0;   // the parse gave another eojeol count; not scored
  std::vector<std::string> outOfStepNotes;  // the first few, "id: gold N, system M"
  DepCounts all;
  DepCounts goldRoots;     // gold roots the system also made roots
  // By the last non-symbol tag of the gold eojeol: "particle" (J..), "ending" (E..),
  // "other".
  std::map<std::string, DepCounts> byClass;
  // By the gold attachment: "root", "left" (head before the eojeol), then the distance
  // to a head after it: "1", "2", "3-5", "6+". In this order.
  std::vector<std::pair<std::string, DepCounts>> byDistance;
  // Wrong heads by how they are wrong.
  int64_t tooNear = 0, tooFar = 0, otherSide = 0, missedRoot = 0, falseRoot = 0;
  // "DEP: gold HEAD, system HEAD" with the last non-symbol gold tags of the eojeol, its
  // gold head and its system head (ROOT for a root), most frequent first.
  std::vector<std::pair<std::string, int64_t>> errors;
};

// Heads of one sentence, 0-based, the root heading itself; as many as the gold has
// eojeol, or the sentence is out of step.
using ParseGoldSentence = std::function<std::vector<int>(const DepGoldSentence&)>;

DepReport scoreDependencies(const std::vector<DepGoldSentence>& gold,
                            const ParseGoldSentence& parse, std::size_t errorKinds = 30);
std::string formatDepReport(const DepReport& report);

// "particle", "ending" or "other" for a UTF-8 analysis, by its last non-symbol tag.
std::string depTagClass(const std::string& analysis);
// The last tag of an analysis that is not a symbol tag (SF SP SS SE SO SW), or the
// last tag when all are symbols.
std::string lastContentTag(const std::string& analysis);

}  // namespace pramek

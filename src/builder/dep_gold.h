// Treebank trees lifted to eojeol. Gold trees come from CoNLL-U files whose tokens are
// finer than eojeol (punctuation split off, KAIST's spaces before symbols); they are
// lifted to eojeol, and can be rewritten into the head-final form the parser builds.
#pragma once
#include <istream>
#include <string>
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
// aux, conj, flat, appos and fixed: the relations that make a treebank tree head-final.
const std::vector<std::string>& headFinalRelations();

}  // namespace pramek

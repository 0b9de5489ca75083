// Conversion of chosen candidates from the Sejong tag set into the coarse output tag set.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "core/records.h"

namespace pramek {

// Sejong tag -> coarse tag, plus the twenty auxiliary-predicate texts lemma/VX -> lemma/AX.
void fillCoarseTagMap(std::map<std::string, std::string>& map);

// The 184 numeral lemmas (sense suffix included) whose determiners and numerals
// become numeral determiners (DN).
void fillNumeralWords(std::vector<std::string>& words);
// Whether an MM or NR morpheme is one of them: by its key (lemma with sense, __00 when
// it has none), or by its lemma alone for a word listed under 00, or for an NR whose
// lemma is listed under any number (the dictionary in use numbers homographs its own way).
bool isNumeralWord(const std::vector<std::string>& numeralWords, const Morpheme& m);

// Converts the morphemes of a chosen candidate in place and rebuilds its analysis.
// `candidate` must carry a morpheme list (parseMorphemes); `previous` is the chosen
// candidate of the eojeol before it in the same sentence, already converted and still
// carrying its morpheme list, or null for the first eojeol. Reads coarseTagMap from
// `set` (null: the process-wide dictionary set).
void convertTagSet(const std::vector<std::string>& numeralWords, Candidate& candidate,
                   const Candidate* previous, const DictionarySet* set = nullptr);
inline void convertTagSet(const Engine& engine, Candidate& candidate, const Candidate* previous) {
  convertTagSet(engine.numeralWords, candidate, previous, engine.context.dictionariesOrNull());
}

}  // namespace pramek

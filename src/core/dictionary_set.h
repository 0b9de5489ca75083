// The dictionary pairs shared by every engine of the process, with the tag tables and
// the word list of wagwa-des-noun-verb.txt.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "lexicon/dict_slot.h"

namespace pramek {

// A file of a pair that start-up could not use: missing, or refused as damaged. The pair
// then behaves as an empty dictionary.
struct PairProblem {
  std::string pair;   // "ckma"
  std::string path;   // the file
  bool damaged = false;
  std::string why;    // what is wrong with a damaged file
  // The configuration in force uses the pair; a front end should not go on without it.
  bool needed = true;
};

struct DictionarySet {
  DictSlot ckma, nounAttributeM, separate_compound, hadaVerb, wsd_info, wsd_info_UCS2LE,
      semantic_ctg, hanja_mapping, hanja_mapping2_UCS2LE, predicate_patterns, firstA, biLD,
      biAD, biEF, biAF, biFF, sense_context, attachment_model;
  std::map<std::string, std::string> coarseTagMap;
  std::set<std::string> wagwaWords;
  std::vector<PairProblem> problems;  // in the order of loading
};

// One line for a problem: the file, what is wrong and what the analysis loses.
std::string describePairProblem(const PairProblem& problem);
// The start-up error text without the loader's own lines about the files of `problems`
// (for front ends that print describePairProblem lines instead).
std::string withoutPairProblemLines(const std::string& errors, const std::vector<PairProblem>& problems);
// What the analysis loses without the pair `name` ("" for a name not of the set).
std::string pairLoss(const std::string& name);

// The process-wide set, as the process-wide record above; null before start-up and
// after shut-down.
DictionarySet* dictionarySetOrNull();
DictionarySet& dictionarySet();
// Replaces the process-wide set (start-up, tests); null destroys it.
void installDictionarySet(std::unique_ptr<DictionarySet> set);

}  // namespace pramek

// The dictionary pairs shared by every engine of the process, with the tag tables and
// the word list of wagwa-des-noun-verb.txt.
#pragma once
#include <map>
#include <memory>
#include <set>
#include <string>

#include "lexicon/dict_slot.h"

namespace pramek {

struct DictionarySet {
  DictSlot ckma, nounAttributeM, separate_compound, hadaVerb, wsd_info, wsd_info_UCS2LE,
      semantic_ctg, hanja_mapping, hanja_mapping2_UCS2LE, predicate_patterns, firstA, biLD,
      biAD, biEF, biAF, biFF;
  std::map<std::string, std::string> coarseTagMap;
  std::set<std::string> wagwaWords;
};

// The process-wide set; null before start-up and after shut-down.
DictionarySet* dictionarySetOrNull();
DictionarySet& dictionarySet();
// Replaces the process-wide set (start-up, tests); null destroys it.
void installDictionarySet(std::unique_ptr<DictionarySet> set);

// While alive, dictionarySet() and dictionarySetOrNull() of this thread give `set`.
class DictionarySetScope {
 public:
  explicit DictionarySetScope(DictionarySet& set);
  ~DictionarySetScope();
  DictionarySetScope(const DictionarySetScope&) = delete;
  DictionarySetScope& operator=(const DictionarySetScope&) = delete;

 private:
  DictionarySet* previous_;
};

}  // namespace pramek

// The entry point from the analysis driver: one candidate per eojeol of a sentence by the
// configured tagging mode, boundary labels, and the tagging rules.
#pragma once
#include <string>
#include <vector>

#include "core/records.h"

namespace pramek {

struct DictionarySet;

class TaggingModel;

// `tagged` is cleared and receives one candidate per eojeol. `linkLabels`, when given, is
// cleared and receives one label per eojeol, the last being "zz". The candidate scores
// (and, in mode 2, order) of the records may change. An empty sentence gives no result.
void tagSentence(TaggingModel& model, const Sentence& sentence, TaggedSentence& tagged,
                 std::vector<std::string>* linkLabels);

// The eight correction rules on a tagged sentence (Sejong tags), in their fixed order.
// Parsed morphemes the candidates carry are released at the end.
// `set` gives the word list some rules consult (null: the process-wide set).
// `sentenceFinalEF`: a connective ending closing the sentence (nothing but symbols after
// it, no full stop) becomes final.
void applyTaggingRules(TaggedSentence& tagged, const DictionarySet* set = nullptr,
                       bool sentenceFinalEF = false);

}  // namespace pramek

// Tagging mode 2: pairwise re-weighting of neighbouring eojeol from the biAF, biEF and
// biFF tables, then the best candidate of each eojeol.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace pramek {

class TaggingModel;

enum PairOutcome : int32_t {
  PairNone = -1,      // no record found
  PairAF = 0,         // a biAF record was applied
  PairEF = 1,         // a biEF record was applied (biFF may also have been)
  PairNounVerb = 3,   // only biFF evidence
};

// `labels` (optional) receives n-1 labels "AF", "EF" or "no".
void tagByPairs(TaggingModel& model, const Sentence& sentence, TaggedSentence& tagged,
                std::vector<std::string>* labels);

// Re-weights the candidates of both eojeol in place (the right one's list may be
// reordered); x and y are the left and right exponents.
PairOutcome reweightPair(TaggingModel& model, EojeolRecord& left, EojeolRecord& right, double x,
                         double y);

// Each eojeol's highest-scoring candidate (ties keep the earlier one).
void chooseGreedy(const Sentence& sentence, TaggedSentence& tagged);

}  // namespace pramek

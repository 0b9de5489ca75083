// Learned attachment: a linear model over hashed features of a dependent eojeol and a
// candidate head to its right (their last and first morphemes, the distance, what lies
// between them, the rule chain's own head), decoded into a projective head-final tree.
// Trained by the dictionary builder from treebank trees with an averaged perceptron and
// stored as the attachment_model pair.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "lexicon/pair_writer.h"

namespace pramek {

// What the features read of one eojeol, as hashes of its morpheme texts and tags.
struct AttachmentEojeol {
  uint64_t lastTag = 0;         // tag of the last morpheme
  uint64_t lastContentTag = 0;  // tag of the last morpheme that is not punctuation
  uint64_t lastWord = 0;        // that morpheme's text when it is a particle or ending, else its tag
  uint64_t firstTag = 0;
  uint64_t firstWord = 0;       // text of the first morpheme (lemma/TAG)
  uint64_t punct = 0;           // text of a closing punctuation morpheme, else 0
  uint64_t lastTwo = 0;         // the last word with the morpheme before it (었+다+고: 다+고)
  std::string lastContentTagText;  // for the relation-code table
  bool predicate = false;       // a predicate morpheme (V.., VCP, VCN, XSV, XSA)
  bool clauseEnd = false;       // ends in an ending (E..)
  bool comma = false;           // ends in ",/SP"
  bool quote = false;           // holds a quotation mark (SS)
  bool topic = false;           // ends in JX
  bool connective = false;      // ends in EC
  bool adnominal = false;       // ends in ETM
};

struct AttachmentSentence {
  std::vector<AttachmentEojeol> eojeol;
  std::vector<int32_t> ruleHeads;      // the rule chain's heads (the prior)
  std::vector<int32_t> ruleRelations;  // and its codes
};

// The eojeol atoms of a sentence whose candidates carry their morpheme lists (an eojeol
// without them reads as empty).
AttachmentSentence makeAttachmentSentence(const TaggedSentence& sentence,
                                          const std::vector<int32_t>& ruleHeads,
                                          const std::vector<int32_t>& ruleRelations);

struct AttachmentModel {
  uint32_t bits = 0;            // the weight table has 2^bits entries
  int32_t nearWindow = 0;       // every head within this distance is a candidate
  // One byte per weight, read through a table of 256 values: a quarter of the memory of
  // floats, which is what scoring time depends on (the table lookups miss the caches).
  std::vector<uint8_t> weights;
  float levels[256] = {};
  std::map<std::string, int32_t> codeByTag;  // relation code by the dependent's last tag
  int32_t defaultCode = 1;

  bool empty() const { return weights.empty(); }
  float weight(uint32_t f) const { return levels[weights[f]]; }
  // Fills weights and levels from full-precision values: 127 levels each side of an
  // exact zero, spaced by the square root of the magnitude (fine near zero, where most
  // weights are, and reaching the largest).
  void quantise(const std::vector<float>& full);
  int32_t relationFor(const AttachmentEojeol& e) const;
};

// Longer sentences keep the rule chain's tree: the chart grows with the cube of the
// length.
inline constexpr int32_t kAttachmentMaxEojeol = 400;

// Scores of every arc i -> h (i < h), row-major n x n; arcs that are not candidates get
// kNoArc. The chart keeps every arc to the next eojeol, so a tree always exists.
inline constexpr float kNoArc = -1e30f;
void scoreArcs(const AttachmentModel& model, const AttachmentSentence& s, std::vector<float>& scores);
// The best projective tree in which every eojeol but the last heads to its right and the
// last heads itself. Scratch vectors are reused between calls.
struct ChartScratch {
  std::vector<float> best;
  std::vector<int32_t> split;
};
std::vector<int32_t> decodeHeadFinal(const std::vector<float>& scores, int32_t n,
                                     ChartScratch& scratch);

// Heads and codes for a sentence; false (output untouched) when the model is empty or
// the sentence too long or too short.
bool attachWithModel(const AttachmentModel& model, const AttachmentSentence& s,
                     std::vector<int32_t>& heads, std::vector<int32_t>& relations,
                     ChartScratch& scratch);

// Pair records and their reading. A damaged or foreign value gives false and a reason.
inline constexpr const char* kAttachmentPairName = "attachment_model";
std::vector<PairRecord> encodeAttachmentModel(const AttachmentModel& model);
bool decodeAttachmentModel(std::string_view header, std::string_view weights,
                           std::string_view codes, AttachmentModel& out, std::string* reason);
inline constexpr const char* kAttachmentHeaderKey = "format";
inline constexpr const char* kAttachmentWeightsKey = "weights";
inline constexpr const char* kAttachmentCodesKey = "codes";

struct AttachmentTrainingOptions {
  uint32_t bits = 22;
  int32_t nearWindow = 8;
  int epochs = 8;
  int gsdCopies = 3;  // the builder adds each GSD tree this many times (the smaller treebank)
  uint64_t seed = 20261231;
};

struct AttachmentTrainingStats {
  int64_t sentences = 0;
  int64_t arcs = 0;           // dependents with a usable gold head
  int64_t arcsSkipped = 0;    // gold head before the eojeol, or a gold root not last
  std::vector<double> epochAccuracy;  // training attachment share per epoch
};

// Gold heads: an index after the eojeol, or -1 where the gold gives none the model can
// learn (those dependents are not trained on). `relations` teaches the code table: the
// rule chain's code by the dependent's last tag wherever the rule chain's head was right.
class AttachmentTrainer {
 public:
  explicit AttachmentTrainer(const AttachmentTrainingOptions& options);
  void add(AttachmentSentence sentence, std::vector<int32_t> goldHeads);
  AttachmentModel train(AttachmentTrainingStats& stats);

 private:
  AttachmentTrainingOptions options_;
  std::vector<AttachmentSentence> sentences_;
  std::vector<std::vector<int32_t>> gold_;
};

}  // namespace pramek

// The statistical tagging model: six dictionary pairs of neighbour statistics, the read
// handles used when a pair stays on disk, and the weights of the lattice and pairwise
// modes.
#pragma once
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/context.h"
#include "core/records.h"
#include "lexicon/dict_slot.h"
#include "tagger/lattice.h"

namespace pramek {

class DependencyParser;  // parser/parser.h

enum class ModelPair : int { firstA = 0, biAD, biLD, biAF, biEF, biFF };
constexpr int kModelPairCount = 6;
// "firstA", "biAD", ... as the pair files are named.
const char* modelPairName(ModelPair pair);

// Chosen by probability_equation when the model is built.
struct ModelWeights {
  double pairScale = 0.3;
  double adExponent = 0.6;
  double ldExponent = 0.25;
  double pairExponent = 0.5;
  double leftExponent = 0.4;
  double rightExponent = 0.15;
};
ModelWeights weightsFor(int probabilityEquation);

// pow(x, exponent) for one exponent, with the results of recent inputs kept: the same
// eojeol, with the same candidate scores, come back sentence after sentence, and an input
// equal bit for bit gives the same result as pow. Direct-mapped, so it never grows.
class PowMemo {
 public:
  double operator()(double x, double exponent) {
    if (exponent != exponent_ || slots_.empty()) reset(exponent);
    const uint64_t bits = std::bit_cast<uint64_t>(x);
    Slot& slot = slots_[static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kBits))];
    if (slot.in != bits) {
      slot.in = bits;
      slot.out = std::pow(x, exponent);
    }
    return slot.out;
  }

 private:
  static constexpr int kBits = 10;
  struct Slot {
    uint64_t in;
    double out;
  };
  void reset(double exponent) {
    exponent_ = exponent;
    // Every slot starts as the answer for +0.
    slots_.assign(std::size_t{1} << kBits, Slot{0, std::pow(0.0, exponent)});
  }
  double exponent_ = 0.0;
  std::vector<Slot> slots_;
};

// One analysis and its count in a firstA or biAD value. The text views the value it
// was read from.
struct CountEntry {
  std::string_view analysis;
  int32_t count = 0;
};
// One entry of a biAF, biEF or biFF value; the text views the value it was read from.
struct WeightedEntry {
  std::string_view text;
  double weight = 0.0;
};

// Token readers of the model values. Whitespace is space, tab, CR and LF; a byte of
// 0x80 or more always takes the next byte with it. A token that is not a number reads
// as 0; an integer beyond 32 bits is clamped.
int32_t scanInt32(std::string_view token);
double scanReal(std::string_view token);
// Pairs "analysis count" until a token is missing (an odd last token is ignored).
void parseCountList(std::string_view value, std::vector<CountEntry>& out);
// First token N, then pairs "entry weight": the first N pairs go to `left`, the rest to
// `right`; a trailing token without its weight is ignored.
void parseWeightedList(std::string_view value, std::vector<WeightedEntry>& left,
                       std::vector<WeightedEntry>& right);

class TaggingModel {
 public:
  static constexpr double afLeftMiss = 0.001;
  static constexpr double afRightMiss = 0.01;
  static constexpr double efLeftMiss = 0.1;
  static constexpr double efRightMiss = 0.1;

  // Takes its weights from probability_equation of the context's options (the defaults
  // when there are none) and opens directory + pair + ".dic"/".idx" of each of the six
  // pairs for reading. Reports nothing; a file that does not open leaves its handle
  // empty. Lookups go through the slots of the context's dictionary set.
  explicit TaggingModel(const std::string& directory, const StageContext& context = {});
  ~TaggingModel();
  TaggingModel(const TaggingModel&) = delete;
  TaggingModel& operator=(const TaggingModel&) = delete;

  const ModelWeights& weights() const { return weights_; }

  // The options and dictionaries of the engine this model belongs to.
  StageContext context;

  // Finds `key` in the pair. On a hit `value` views the record's value: the mapped body
  // when the pair is in memory, otherwise `scratch` (valid until `scratch` changes).
  bool lookupModelRecord(ModelPair pair, std::string_view key, std::string_view& value,
                         std::string& scratch);
  bool lookupModelRecord(ModelPair pair, std::string_view key, std::string& value);
  // Tries left + " " + prefix, then left + " " + stem + " x" for each stem in order.
  bool lookupWithStems(ModelPair pair, std::string_view left, std::string_view prefix,
                       const std::vector<std::string>& stems, std::string_view& value,
                       std::string& scratch);

  // biAD evidence for one boundary; see lattice.h.
  bool fillAnalysisBigram(const EojeolRecord& left, const EojeolRecord& right,
                          LatticeColumn& column) {
    return pramek::fillAnalysisBigram(*this, left, right, column);
  }

  // Empties the two caches below.
  void clearCaches();

  DependencyParser* parser = nullptr;
  std::map<std::string, std::string> cacheMap;
  std::vector<std::string> cacheList;

  // Scratch storage reused across calls by the tagger (one thread owns a model).
  struct Scratch {
    std::string key;
    std::string value;
    std::vector<CountEntry> counts;
    std::vector<WeightedEntry> left, right;
    std::vector<double> rightPowers;
    std::vector<std::string_view> rightFirsts;  // first morphemes of the right candidates
    // Distinct edge morphemes of one boundary and the biLD factor of each pair of them.
    std::vector<std::string_view> leftKinds, rightKinds;
    std::vector<uint32_t> leftKindOf, rightKindOf;
    std::vector<double> pairFactors;
    // pow(pairScale, ldExponent), and the weights it was made from.
    double missFactor = 0.0;
    std::pair<double, double> missFactorFor{-1.0, -1.0};
    // Per eojeol of a sentence: (score / best)^pairExponent of each candidate, and
    // whether any score is negative.
    std::vector<std::vector<double>> pairPowers;
    std::vector<char> hasNegative;
    Lattice lattice;
    // Nodes of columns that shrank, kept with their storage for the next sentence.
    std::vector<LatticeNode> spareNodes;
    std::vector<LatticeColumn> spareColumns;  // emptied columns of longer sentences
    std::vector<std::size_t> chosen;  // the best path's node in each column
    // The powers the lattice raises to: pair, left and right scores, the small cells of
    // each evidence and its counts.
    PowMemo pairPow, leftPow, rightPow, adCellPow, ldCellPow, adCountPow, ldCountPow;
  };
  Scratch scratch;

 private:
  const DictSlot* slot(ModelPair pair) const;

  ModelWeights weights_;
  FileHandle dic_[kModelPairCount];
  FileHandle idx_[kModelPairCount];
};

}  // namespace pramek

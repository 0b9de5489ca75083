/*
 * Opens the model's count tables, finds records in them by key and turns the record text into
 * numbers. A lookup takes the table's slot from the current dictionary set and hands it to
 * `lookupView` together with that table's index and data files. The value comes back as text,
 * which callers then read with the list parsers or `scanInt32`. Malformed numbers become 0 instead
 * of raising an error.
 */
#include "tagger/model.h"

#include <charconv>
#include <limits>

#include "core/config.h"
#include "core/dictionary_set.h"

namespace pramek {
namespace {

bool isBlank(unsigned char b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }

// Calls `f(token)` for each whitespace-separated token; a lead byte (0x80 or more)
// always takes its trail byte, so a two-byte character is never split.
template <typename F>
void forEachToken(std::string_view s, F&& f) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    while (i < n && isBlank(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= n) break;
    const std::size_t start = i;
    while (i < n) {
      const unsigned char b = static_cast<unsigned char>(s[i]);
      if (b >= 0x80) {
        // A lone lead byte at the very end advances by one only, so `i` never passes `n`.
        i += (i + 1 < n) ? 2 : 1;
      } else if (isBlank(b)) {
        break;
      } else {
        ++i;
      }
    }
    if (!f(s.substr(start, i - start))) return;
  }
}

}  // namespace

const char* modelPairName(ModelPair pair) {
  switch (pair) {
    case ModelPair::firstA: return "firstA";
    case ModelPair::biAD: return "biAD";
    case ModelPair::biLD: return "biLD";
    case ModelPair::biAF: return "biAF";
    case ModelPair::biEF: return "biEF";
    case ModelPair::biFF: return "biFF";
  }
  return "";
}

ModelWeights weightsFor(int probabilityEquation) {
  ModelWeights w;
  // Any non-zero value selects these weights, while `tagByLattice` normalises its rows only for
  // the value 1. Zero keeps the defaults of `ModelWeights`.
  if (probabilityEquation != 0) {
    w.pairScale = 1.0;
    w.adExponent = 0.2;
    w.ldExponent = 0.09;
    w.pairExponent = 0.11;
    w.leftExponent = 0.1;
    w.rightExponent = 0.13;
  }
  return w;
}

// Reads a leading integer and ignores what follows the digits, so "12 x" gives 12; text without
// digits gives 0.
int32_t scanInt32(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isBlank(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int64_t v = 0;
  constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Clamping at 2147483648 on every digit keeps `v` from overflowing however long the number is.
    // That magnitude is valid when negative; a positive value is cut to 2147483647 on return.
    if (v > limit) v = limit;
  }
  if (negative) return static_cast<int32_t>(-v);
  return static_cast<int32_t>(v >= limit ? limit - 1 : v);
}

// Text that is not a number, or is out of range for a double, gives 0.0. A "+-" prefix is left in
// place so that it fails to parse and is not read as a negative number.
double scanReal(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && isBlank(static_cast<unsigned char>(s[i]))) ++i;
  // from_chars takes a leading '-' but not '+'.
  if (i < s.size() && s[i] == '+' && !(i + 1 < s.size() && s[i + 1] == '-')) ++i;
  double v = 0.0;
  auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
  if (r.ec != std::errc()) return 0.0;
  return v;
}

// Tokens alternate between analysis and count, and a last analysis without a count is dropped: "a
// 3 b" yields the single entry a with 3.
void parseCountList(std::string_view value, std::vector<CountEntry>& out) {
  out.clear();
  std::string_view pending;
  bool havePending = false;
  forEachToken(value, [&](std::string_view token) {
    if (!havePending) {
      pending = token;
      havePending = true;
    } else {
      out.push_back(CountEntry{pending, scanInt32(token)});
      havePending = false;
    }
    return true;
  });
}

// The first token says how many of the following pairs belong to `left`; the rest go to `right`.
// With "1 x 0.5 y 0.25", x goes left and y goes right. A count of zero or less sends every pair
// right.
void parseWeightedList(std::string_view value, std::vector<WeightedEntry>& left,
                       std::vector<WeightedEntry>& right) {
  left.clear();
  right.clear();
  bool first = true;
  int64_t leftCount = 0;
  std::string_view pending;
  bool havePending = false;
  forEachToken(value, [&](std::string_view token) {
    if (first) {
      leftCount = scanInt32(token);
      first = false;
    } else if (!havePending) {
      pending = token;
      havePending = true;
    } else {
      WeightedEntry e{pending, scanReal(token)};
      if (static_cast<int64_t>(left.size()) < leftCount)
        left.push_back(e);
      else
        right.push_back(e);
      havePending = false;
    }
    return true;
  });
}

TaggingModel::TaggingModel(const std::string& directory, const StageContext& ctx) : context(ctx) {
  weights_ = weightsFor(context.cfg().probability_equation);
  for (int p = 0; p < kModelPairCount; ++p) {
    // The file name is appended directly, so `directory` must already end in a separator. The
    // index `p` is the enumerator's value, which `lookupModelRecord` uses again to find the same
    // files.
    const std::string base = directory + modelPairName(static_cast<ModelPair>(p));
    dic_[p].open(base + ".dic");
    idx_[p].open(base + ".idx");
  }
}

TaggingModel::~TaggingModel() = default;

void TaggingModel::clearCaches() {
  cacheMap.clear();
  cacheList.clear();
}

const DictSlot* TaggingModel::slot(ModelPair pair) const {
  // Looked up each time: the set may be rebuilt while an engine lives.
  const DictionarySet* set = context.dictionariesOrNull();
  // Without a dictionary set each lookup simply reports a miss.
  if (!set) return nullptr;
  switch (pair) {
    case ModelPair::firstA: return &set->firstA;
    case ModelPair::biAD: return &set->biAD;
    case ModelPair::biLD: return &set->biLD;
    case ModelPair::biAF: return &set->biAF;
    case ModelPair::biEF: return &set->biEF;
    case ModelPair::biFF: return &set->biFF;
  }
  return nullptr;
}

bool TaggingModel::lookupModelRecord(ModelPair pair, std::string_view key,
                                     std::string_view& value, std::string& scratchValue) {
  const DictSlot* s = slot(pair);
  if (!s) return false;
  const int p = static_cast<int>(pair);
  return lookupView(*s, idx_[p].get(), dic_[p].get(), key, value, scratchValue);
}

bool TaggingModel::lookupModelRecord(ModelPair pair, std::string_view key, std::string& value) {
  std::string_view view;
  std::string buffer;
  if (!lookupModelRecord(pair, key, view, buffer)) return false;
  // The bytes are copied out while the local `buffer` is still alive, so the caller is not left
  // with a view tied to it.
  value.assign(view);
  return true;
}

bool TaggingModel::lookupWithStems(ModelPair pair, std::string_view left, std::string_view prefix,
                                   const std::vector<std::string>& stems,
                                   std::string_view& value, std::string& scratchValue) {
  // The key is rebuilt in the shared `scratch.key`, so `left`, `prefix` and `stems` must not refer
  // to that buffer. The plain prefix is tried first, then the stems in order with " x" appended,
  // and the first hit wins.
  std::string& key = scratch.key;
  key.assign(left);
  key += ' ';
  key += prefix;
  if (lookupModelRecord(pair, key, value, scratchValue)) return true;
  for (const std::string& stem : stems) {
    key.assign(left);
    key += ' ';
    key += stem;
    key += " x";
    if (lookupModelRecord(pair, key, value, scratchValue)) return true;
  }
  return false;
}

}  // namespace pramek

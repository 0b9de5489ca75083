/*
 * Chooses a head for each eojeol of a sentence by adding up weights found at hashed feature
 * indices, then searching a chart for the best head-final tree. A tagged sentence is first reduced
 * to hashed atoms. Arcs are scored from these atoms, the decoder turns the score matrix into
 * heads, and relation codes come from the rule chain or a table by tag. The trainer runs the same
 * scoring and decoding over float weights and ends by packing their average into bytes. Training
 * and use must therefore compute identical feature indices, since a stored model is only a table
 * addressed by them. The encoder and decoder at the end carry that table to and from checksummed
 * pair records.
 */
#include "parser/attachment.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <numeric>
#include <set>

#include "text/charclass.h"

namespace pramek {
namespace {

// An FNV-1a loop with a last fold that brings high bits into the low ones, which matters because
// sameEnding compares only the low byte. Stored weights are addressed through these values, so any
// change here makes existing models read the wrong entries.
uint64_t hashText(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h ^ (h >> 31);
}

// The result depends on the order of the arguments, so a pair of morphemes and its reverse hash
// apart.
inline uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

bool isPunctuationTag(std::string_view t) {
  return t == "SF" || t == "SP" || t == "SS" || t == "SE" || t == "SO" || t == "SW";
}

bool isPredicateTag(std::string_view t) {
  return t == "VV" || t == "VA" || t == "VX" || t == "VCP" || t == "VCN" || t == "XSV" ||
         t == "XSA";
}

// Short distances stay exact and longer ones share a bucket: 6 and 7 give 6, 8 to 10 give 7, 11 to
// 15 give 8, and anything longer gives 9.
int distanceBucket(int d) {
  if (d <= 5) return d;
  if (d <= 7) return 6;
  if (d <= 10) return 7;
  if (d <= 15) return 8;
  return 9;
}

// Limits a count so that rare large values share the weight of the top one; with top 3, both 3 and
// 12 give 3.
int cap(int v, int top) { return v < top ? v : top; }

// What lies strictly between a dependent and a candidate head.
struct Between {
  int predicates = 0;
  int commas = 0;
  int quotes = 0;
  int topics = 0;
  int connectives = 0;
  int adnominals = 0;
  int sameDependent = 0;  // eojeol with the dependent's own last word
  int sameEnding = 0;  // eojeol with the head's own last word (by a byte of its hash)

  // Counts eojeol `e` as lying between the dependent (whose last word is `dependentWord`)
  // and a head further on; sameEnding is the callers' own, as they look it up differently.
  void add(const AttachmentEojeol& e, uint64_t dependentWord) {
    predicates += e.predicate ? 1 : 0;
    commas += e.comma ? 1 : 0;
    quotes += e.quote ? 1 : 0;
    topics += e.topic ? 1 : 0;
    connectives += e.connective ? 1 : 0;
    adnominals += e.adnominal ? 1 : 0;
    sameDependent += e.lastWord == dependentWord ? 1 : 0;
  }
};

// Limits scoring to near heads, predicates, clause ends, the last eojeol and the rule chain's own
// choice. The last eojeol always qualifies, so no dependent is left without a scored arc. The
// trainer asks the same question before it learns from a gold head.
bool isCandidate(const AttachmentSentence& s, int32_t nearWindow, int i, int h) {
  const int n = static_cast<int>(s.eojeol.size());
  const AttachmentEojeol& e = s.eojeol[h];
  return h - i <= nearWindow || e.predicate || e.clauseEnd || h == n - 1 || s.ruleHeads[i] == h;
}

// Calls f with the table index of every feature of the arc i -> h.
template <class F>
void forEachFeature(const AttachmentSentence& s, int i, int h, const Between& b, uint32_t bits,
                    F&& f) {
  // Needs i < h: the neighbours read at h - 1 and i + 1 are then inside the sentence without
  // further checks.
  const int n = static_cast<int>(s.eojeol.size());
  const AttachmentEojeol& d = s.eojeol[i];
  const AttachmentEojeol& g = s.eojeol[h];
  const uint64_t dist = static_cast<uint64_t>(distanceBucket(h - i));
  const uint64_t last = h == n - 1 ? 1 : 0;
  const uint64_t rule = s.ruleHeads[i] == h ? 1 : 0;
  const uint64_t rel = static_cast<uint64_t>(s.ruleRelations[i] & 0xff);
  // When the head is the last eojeol there is no next tag, and the fixed value 7 takes the place
  // of its hash.
  const uint64_t next = h + 1 < n ? s.eojeol[h + 1].lastContentTag : 7;
  const uint64_t before = s.eojeol[h - 1].lastContentTag;
  const uint64_t afterDep = s.eojeol[i + 1].lastContentTag;
  const uint64_t preds = static_cast<uint64_t>(cap(b.predicates, 3));
  const uint64_t commas = static_cast<uint64_t>(cap(b.commas, 2));
  // Bit 0 is the parity of the quote-bearing eojeols in between and bit 1 tells whether the head
  // holds a quote itself. Three in between and a quote in the head give 1 | 2 = 3.
  const uint64_t quoteOpen = static_cast<uint64_t>((b.quotes & 1) | (g.quote ? 2 : 0));
  const uint64_t topics = static_cast<uint64_t>(cap(b.topics, 2));
  const uint64_t same = static_cast<uint64_t>(cap(b.sameEnding, 3));
  // The index is the top `bits` bits of the product, so with 22 bits the shift is 42 and indices
  // stay below 2^22, the size of the weight table.
  const int shift = 64 - static_cast<int>(bits);
  // Each atom is spread by its own odd multiplier and the products are folded by one
  // final multiply: a few cycles a feature, which matters at some forty per arc.
  auto emit = [&](uint64_t t, uint64_t a, uint64_t b2 = 0, uint64_t c = 0, uint64_t e = 0) {
    // The template number t keeps equal atoms in different templates apart, and an atom left at 0
    // adds nothing. Renumbering a template moves its features to other weights, so a trained model
    // no longer fits.
    uint64_t x = (t * 0x9e3779b97f4a7c15ull) ^ (a * 0xc2b2ae3d27d4eb4full) ^
                 (b2 * 0x165667b19e3779f9ull) ^ (c * 0x85ebca77c2b2ae63ull) ^
                 (e * 0x27d4eb2f165667c5ull);
    // Brings the high bits down before the multiply, which then carries them back up into the bits
    // that form the index.
    x ^= x >> 29;
    x *= 0xff51afd7ed558ccdull;
    f(static_cast<uint32_t>(x >> shift));
  };
  // The 43 templates are emitted unconditionally, so each arc has the same number of features.
  // That number must stay within kMaxFeatures, because scoreWith writes the indices to a fixed
  // array without a bounds check.
  emit(1, dist);
  emit(2, d.lastWord);
  emit(3, d.lastWord, dist);
  emit(4, g.lastContentTag, dist);
  emit(5, g.lastWord);
  emit(6, d.lastWord, g.lastContentTag);
  emit(7, d.lastWord, g.lastWord);
  emit(8, d.lastWord, g.lastWord, dist);
  emit(9, d.lastContentTag, g.lastContentTag, dist);
  emit(10, d.lastWord, g.firstTag);
  emit(11, d.lastWord, g.firstWord);
  emit(12, d.firstWord, d.lastWord, g.firstWord);
  emit(13, d.firstWord, g.firstWord);
  emit(14, d.lastWord, last, dist);
  emit(15, d.lastWord, g.lastWord, last);
  emit(16, d.lastWord, g.lastContentTag, preds);
  emit(17, d.lastWord, preds, dist);
  emit(18, d.lastWord, g.lastContentTag, commas);
  emit(19, d.lastWord, g.lastContentTag, quoteOpen);
  emit(20, d.lastWord, g.lastWord, same);
  emit(21, d.lastWord, g.lastContentTag, topics);
  emit(22, d.lastWord, g.lastContentTag, next);
  emit(23, d.lastWord, g.lastContentTag, before);
  emit(24, d.lastWord, afterDep, g.lastContentTag);
  emit(25, rule, d.lastWord);
  emit(26, rule, rel, dist);
  emit(27, rule, d.lastWord, g.lastWord);
  emit(28, d.punct, d.lastWord, g.lastContentTag, dist);
  emit(29, g.punct, d.lastWord);
  emit(30, d.firstTag, d.lastWord, g.lastContentTag);
  emit(31, d.lastWord, g.lastWord, preds);
  emit(32, d.lastWord, g.lastTag, last);
  emit(33, d.firstWord, g.lastWord);
  emit(34, rule, g.lastContentTag, last);
  const uint64_t nextFirst = h + 1 < n ? s.eojeol[h + 1].firstTag : 7;
  const uint64_t depNextFirst = s.eojeol[i + 1].firstTag;
  const uint64_t ecs = static_cast<uint64_t>(cap(b.connectives, 3));
  const uint64_t etms = static_cast<uint64_t>(cap(b.adnominals, 2));
  const uint64_t sameDep = static_cast<uint64_t>(cap(b.sameDependent, 2));
  emit(35, d.lastTwo, g.lastContentTag, dist);
  emit(36, d.lastTwo, g.lastTwo);
  emit(37, d.lastWord, g.lastTwo, last);
  emit(38, d.lastWord, g.lastWord, nextFirst);
  emit(39, d.lastWord, depNextFirst, dist);
  emit(40, d.lastWord, g.firstTag, g.lastWord);
  emit(41, d.lastWord, g.lastContentTag, ecs, etms);
  emit(42, d.lastWord, sameDep, g.lastContentTag);
  emit(43, d.lastTwo, preds, last);
}

// Recounts one arc from scratch for a training update. It must give the same counts as the running
// totals in scoreWith, down to the low-byte comparison of last words; otherwise the update would
// change weights other than those that were summed.
Between scanBetween(const AttachmentSentence& s, int i, int h) {
  Between b;
  const uint64_t ending = s.eojeol[h].lastWord;
  for (int k = i + 1; k < h; ++k) {
    const AttachmentEojeol& e = s.eojeol[k];
    b.add(e, s.eojeol[i].lastWord);
    b.sameEnding += (e.lastWord & 0xff) == (ending & 0xff) ? 1 : 0;
  }
  return b;
}

// Scores with a weight lookup: the trainer's floats or a model's byte table.
template <class Weight>
void scoreWith(const Weight& w, uint32_t bits, int32_t nearWindow, const AttachmentSentence& s,
               std::vector<float>& scores) {
  const int n = static_cast<int>(s.eojeol.size());
  // Row is the head and column the dependent, so the decoder finds all dependents of one head side
  // by side. Arcs that are never scored keep kNoArc.
  scores.assign(static_cast<std::size_t>(n) * n, kNoArc);
  // Counts of last words between i and the head, by a small hash of the word.
  uint16_t sameCount[256];
  // The feature indices of a block of arcs are computed (and their weights fetched
  // ahead) before any is summed, so that the table misses of the whole block overlap.
  constexpr int kBlock = 16;
  constexpr int kMaxFeatures = 64;
  uint32_t index[kBlock][kMaxFeatures];
  int count[kBlock];
  int blockHead[kBlock];
  int inBlock = 0;
  // Sums the waiting arcs and writes them to column i. A block holds arcs of a single dependent
  // only, so it has to be flushed before i moves on.
  auto flush = [&](int i) {
    for (int a = 0; a < inBlock; ++a) {
      float sum = 0;
      for (int k = 0; k < count[a]; ++k) sum += w(index[a][k]);
      scores[static_cast<std::size_t>(blockHead[a]) * n + i] = sum;
    }
    inBlock = 0;
  };
  for (int i = 0; i + 1 < n; ++i) {
    std::memset(sameCount, 0, sizeof sameCount);
    Between b;
    for (int h = i + 1; h < n; ++h) {
      const AttachmentEojeol& g = s.eojeol[h];
      if (isCandidate(s, nearWindow, i, h)) {
        // Read before the head itself is counted below, so only eojeol strictly in between are
        // included. Different words with the same low byte count as equal.
        b.sameEnding = sameCount[g.lastWord & 0xff];
        int& c = count[inBlock];
        c = 0;
        uint32_t* out = index[inBlock];
        forEachFeature(s, i, h, b, bits, [&](uint32_t f) {
          // Only asks for the weight to be loaded; the value is read later in flush, when the
          // loads of the block have had time to overlap.
          w.prefetch(f);
          out[c++] = f;
        });
        blockHead[inBlock++] = h;
        if (inBlock == kBlock) flush(i);
      }
      // From here on h lies between i and later heads, so it is counted even when it was no
      // candidate itself.
      b.add(g, s.eojeol[i].lastWord);
      uint16_t& c = sameCount[g.lastWord & 0xff];
      // Stops at the top of the counter instead of wrapping to 0; the feature caps the count at 3
      // anyway.
      if (c < 0xffff) ++c;
    }
    flush(i);
  }
}

// Refers to the trainer's live vector, so each sentence is scored with the updates made by those
// before it.
struct TrainingWeights {
  const std::vector<float>& w;
  float operator()(uint32_t f) const { return w[f]; }
  void prefetch(uint32_t f) const { __builtin_prefetch(&w[f]); }
};

struct ModelWeights {
  const AttachmentModel& m;
  float operator()(uint32_t f) const { return m.weight(f); }
  void prefetch(uint32_t f) const { __builtin_prefetch(&m.weights[f]); }
};

// A value read through a fixed order of decimal fields; false when one is missing.
bool readNumber(std::string_view& text, uint64_t& v) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  // Accepts digits only: a minus sign or a value too large for 64 bits fails. On success the
  // digits are consumed and the next field can be read from the same view.
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(p - text.data()));
  return true;
}

// Skips spaces and consumes the word if the text starts with it, so a chain of readWord and
// readNumber calls walks the header in its fixed order.
bool readWord(std::string_view& text, std::string_view word) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  if (text.substr(0, word.size()) != word) return false;
  text.remove_prefix(word.size());
  return true;
}

// Takes the weights eight bytes at a time, then the remaining bytes singly, then the code table.
// The weights value here includes the 256 levels, so a change in the levels shows up too.
uint64_t checksum(std::string_view weights, std::string_view codes) {
  uint64_t h = 0x84222325cbf29ce4ull;
  std::size_t k = 0;
  for (; k + 8 <= weights.size(); k += 8) {
    uint64_t v;
    std::memcpy(&v, weights.data() + k, 8);
    h = (h ^ v) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  for (; k < weights.size(); ++k) h = (h ^ static_cast<unsigned char>(weights[k])) * 0x100000001b3ull;
  for (unsigned char c : codes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

constexpr const char* kMagic = "pramek-attachment";
// The decoder accepts only this number. Raise it when hashing or feature templates change: the
// checksum covers the stored bytes and cannot tell that their indices have a new meaning.
constexpr uint64_t kFormatVersion = 2;
// 256 levels of four bytes, 1024 in all, placed before the weight bytes.
constexpr std::size_t kLevelBytes = 256 * 4;

// The relation codes a stored table may use. 19 and 20 are not among them, so a table naming
// either is refused.
const std::set<int32_t>& knownCodes() {
  static const std::set<int32_t> codes = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                          12, 13, 14, 15, 16, 17, 18, 21, 22};
  return codes;
}

// Writes one "tag code" line per entry in the map's sorted order, then the default under "*". The
// fixed order gives equal tables equal text and so equal checksums.
std::string encodeCodes(const AttachmentModel& m) {
  std::string out;
  for (const auto& [tag, code] : m.codeByTag) out += tag + " " + std::to_string(code) + "\n";
  out += "* " + std::to_string(m.defaultCode) + "\n";
  return out;
}

}  // namespace

// Turns morphemes into the atoms that the features read. Rule lists shorter than the sentence are
// padded, with head -1, which matches no eojeol, and relation 1.
AttachmentSentence makeAttachmentSentence(const TaggedSentence& sentence,
                                          const std::vector<int32_t>& ruleHeads,
                                          const std::vector<int32_t>& ruleRelations) {
  AttachmentSentence out;
  out.eojeol.resize(sentence.size());
  out.ruleHeads = ruleHeads;
  out.ruleRelations = ruleRelations;
  out.ruleHeads.resize(sentence.size(), -1);
  out.ruleRelations.resize(sentence.size(), 1);
  for (std::size_t k = 0; k < sentence.size(); ++k) {
    AttachmentEojeol& e = out.eojeol[k];
    static const MorphemeList kNone;
    const MorphemeList& ms = sentence[k].morphemes ? *sentence[k].morphemes : kNone;
    if (ms.empty()) {
      // An eojeol without morphemes gets one shared placeholder hash; its flags stay false, and
      // punct and lastTwo stay 0.
      e.lastTag = e.lastContentTag = e.lastWord = e.firstTag = e.firstWord = hashText("?");
      e.lastContentTagText = "?";
      continue;
    }
    e.firstTag = hashText(ms.front().tag);
    e.firstWord = hashText(ms.front().text);
    e.lastTag = hashText(ms.back().tag);
    const Morpheme* content = nullptr;
    // Looks backwards past closing punctuation: for 다/EF followed by ./SF the content morpheme is
    // 다/EF.
    for (auto it = ms.rbegin(); it != ms.rend(); ++it) {
      if (!isPunctuationTag(it->tag)) {
        content = &*it;
        break;
      }
    }
    // An eojeol made of punctuation alone falls back to its last mark, so content is set from here
    // on.
    if (!content) content = &ms.back();
    e.lastContentTagText = content->tag;
    e.lastContentTag = hashText(content->tag);
    const char c0 = content->tag.empty() ? 0 : content->tag[0];
    // Particles and endings keep their own text because they show how the eojeol attaches; other
    // words are reduced to their tag, which keeps rare lemmas from scattering the weights.
    e.lastWord = (c0 == 'J' || c0 == 'E') ? hashText(content->text) : e.lastContentTag;
    e.clauseEnd = c0 == 'E';
    e.topic = content->tag == "JX";
    e.connective = content->tag == "EC";
    e.adnominal = content->tag == "ETM";
    {
      // The morpheme before the last word: its text for a particle or ending, else its tag.
      const Morpheme* before = content > ms.data() ? content - 1 : nullptr;
      // The fixed value 5 means that nothing stands before the content morpheme.
      uint64_t b = 5;
      if (before) {
        const char t0 = before->tag.empty() ? 0 : before->tag[0];
        b = (t0 == 'J' || t0 == 'E') ? hashText(before->text) : hashText(before->tag);
      }
      e.lastTwo = mix(b, e.lastWord);
    }
    // An eojeol of punctuation alone leaves punct at 0, since its last mark already serves as the
    // content morpheme.
    if (isPunctuationTag(ms.back().tag) && &ms.back() != content) e.punct = hashText(ms.back().text);
    e.comma = ms.back().text == ",/SP";
    // Unlike the flags taken from the content morpheme, these two are set by a match anywhere in
    // the eojeol.
    for (const Morpheme& m : ms) {
      if (isPredicateTag(m.tag)) e.predicate = true;
      if (m.tag == "SS") e.quote = true;
    }
  }
  return out;
}

// Maps each weight to the nearest level on a square-root scale. With a largest magnitude of 4, a
// weight of 1 gives sqrt(1/4) * 127 = 63.5, rounded to 64, so it is stored as byte 192 and read
// back as about 1.016; -1 becomes byte 64.
void AttachmentModel::quantise(const std::vector<float>& full) {
  float top = 0;
  for (float v : full) top = std::max(top, std::fabs(v));
  // Level 128 + q holds sign(q) (q/127)^2 top, for q = -127 ... 127; level 0 is unused.
  for (int q = -127; q <= 127; ++q) {
    const float x = static_cast<float>(q) / 127.0f;
    levels[128 + q] = (q < 0 ? -1.0f : 1.0f) * x * x * top;
  }
  // No weight is stored as 0, but the entry is filled so that every byte value reads as a defined
  // level.
  levels[0] = levels[1];
  weights.assign(full.size(), 128);
  // With all weights zero the bytes stay at 128, the exact zero, and the division by top is
  // avoided.
  if (top == 0) return;
  for (std::size_t k = 0; k < full.size(); ++k) {
    const float r = std::sqrt(std::fabs(full[k]) / top) * 127.0f;
    const int q = std::min(127, static_cast<int>(std::lround(r)));
    weights[k] = static_cast<uint8_t>(128 + (full[k] < 0 ? -q : q));
  }
}

// The trainer leaves out tags whose usual code equals the default, so a tag not found here is an
// ordinary case.
int32_t AttachmentModel::relationFor(const AttachmentEojeol& e) const {
  auto it = codeByTag.find(e.lastContentTagText);
  return it == codeByTag.end() ? defaultCode : it->second;
}

void scoreArcs(const AttachmentModel& model, const AttachmentSentence& s, std::vector<float>& scores) {
  scoreWith(ModelWeights{model}, model.bits, model.nearWindow, s, scores);
}

std::vector<int32_t> decodeHeadFinal(const std::vector<float>& scores, int32_t n,
                                     ChartScratch& scratch) {
  std::vector<int32_t> heads(static_cast<std::size_t>(n), n - 1);
  if (n <= 1) return heads;
  const std::size_t N = static_cast<std::size_t>(n);
  // best[s * n + t] (rows) and best[n*n + t * n + s] (columns): the best tree over s..t
  // headed by t. Its leftmost dependent d heads s..d; the rest is again a tree over
  // d+1..t headed by t.
  scratch.best.assign(2 * N * N, 0.0f);
  scratch.split.assign(N * N, -1);
  float* row = scratch.best.data();
  // Holds the same values as row with the indices swapped, so that the inner loop reads all three
  // of its inputs from consecutive memory.
  float* col = scratch.best.data() + N * N;
  // A span is built from strictly shorter ones, so lengths must be handled in ascending order.
  for (int32_t len = 1; len < n; ++len) {
    for (int32_t s = 0; s + len < n; ++s) {
      const int32_t t = s + len;
      const float* rs = row + s * N;
      const float* ct = col + t * N;
      const float* st = scores.data() + t * N;
      // Lies well below even a few hundred kNoArc values added together, so a span that has only
      // unscored arcs still gets a split. On equal sums the smaller d stays.
      float best = -3e38f;
      int32_t arg = t - 1;
      for (int32_t d = s; d < t; ++d) {
        const float v = rs[d] + st[d] + ct[d + 1];
        if (v > best) {
          best = v;
          arg = d;
        }
      }
      row[s * N + t] = best;
      col[t * N + s] = best;
      scratch.split[s * N + t] = arg;
    }
  }
  // Unfolds the splits with an explicit stack: d attaches to t, s..d is a tree headed by d, and d
  // + 1..t remains headed by t. A span of one eojeol ends its branch.
  std::vector<std::pair<int32_t, int32_t>> stack{{0, n - 1}};
  while (!stack.empty()) {
    auto [s, t] = stack.back();
    stack.pop_back();
    if (s >= t) continue;
    const int32_t d = scratch.split[s * N + t];
    heads[d] = t;
    stack.push_back({s, d});
    stack.push_back({d + 1, t});
  }
  heads[n - 1] = n - 1;
  return heads;
}

// Scores, decodes and then labels each link. Where the model agrees with the rule chain's head the
// chain's more specific code is kept; a changed head takes the code usual for the dependent's tag.
bool attachWithModel(const AttachmentModel& model, const AttachmentSentence& s,
                     std::vector<int32_t>& heads, std::vector<int32_t>& relations,
                     ChartScratch& scratch) {
  const int32_t n = static_cast<int32_t>(s.eojeol.size());
  // Checked before anything is written, so on false the caller's rule heads and relations remain
  // as they were.
  if (model.empty() || n < 2 || n > kAttachmentMaxEojeol) return false;
  std::vector<float> scores;
  scoreArcs(model, s, scores);
  std::vector<int32_t> h = decodeHeadFinal(scores, n, scratch);
  heads.assign(h.begin(), h.end());
  relations.resize(static_cast<std::size_t>(n), 1);
  for (int32_t i = 0; i + 1 < n; ++i)
    relations[i] = h[i] == s.ruleHeads[i] ? s.ruleRelations[i] : model.relationFor(s.eojeol[i]);
  // The last eojeol is the root and gets no decision from the model, so its code comes from the
  // rule chain.
  relations[n - 1] = s.ruleRelations[n - 1];
  return true;
}

std::vector<PairRecord> encodeAttachmentModel(const AttachmentModel& model) {
  // The 256 levels as little-endian floats, then one byte per weight.
  std::string weights(kLevelBytes + model.weights.size(), '\0');
  // Bytes are taken out by shifting, which gives the same little-endian layout whatever the byte
  // order of the machine.
  for (int k = 0; k < 256; ++k) {
    uint32_t v;
    std::memcpy(&v, &model.levels[k], 4);
    for (int b = 0; b < 4; ++b) weights[4 * k + b] = static_cast<char>((v >> (8 * b)) & 0xff);
  }
  std::memcpy(weights.data() + kLevelBytes, model.weights.data(), model.weights.size());
  const std::string codes = encodeCodes(model);
  // Yields a text such as "pramek-attachment 2 bits 22 near 8 checksum" followed by the number.
  // The decoder reads the fields in exactly this order.
  const std::string header = std::string(kMagic) + " " + std::to_string(kFormatVersion) +
                             " bits " + std::to_string(model.bits) + " near " +
                             std::to_string(model.nearWindow) + " checksum " +
                             std::to_string(checksum(weights, codes));
  return {{kAttachmentHeaderKey, header},
          {kAttachmentWeightsKey, std::move(weights)},
          {kAttachmentCodesKey, codes}};
}

// Checks the header, then the size, then the checksum, and only then reads the contents. The model
// is built in a local object and moved to `out` at the very end, so a failure leaves `out`
// unchanged.
bool decodeAttachmentModel(std::string_view header, std::string_view weights,
                           std::string_view codes, AttachmentModel& out, std::string* reason) {
  auto fail = [reason](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  uint64_t version = 0, bits = 0, nearWindow = 0, sum = 0;
  if (!readWord(header, kMagic) || !readNumber(header, version))
    return fail("not an attachment model");
  if (version != kFormatVersion) return fail("unknown model format version");
  if (!readWord(header, "bits") || !readNumber(header, bits) || !readWord(header, "near") ||
      !readNumber(header, nearWindow) || !readWord(header, "checksum") || !readNumber(header, sum))
    return fail("damaged model header");
  // Must come before the size test, which shifts by bits. The upper limit of 26 allows a table of
  // 64 MiB at most.
  if (bits < 8 || bits > 26 || nearWindow > 1000) return fail("model header out of range");
  // Requires the exact size, 1024 + 4194304 bytes for 22 bits, so that any index of that many bits
  // falls inside the table.
  if (weights.size() != kLevelBytes + (std::size_t{1} << bits))
    return fail("weight table of the wrong size");
  if (checksum(weights, codes) != sum) return fail("model checksum does not match");
  AttachmentModel m;
  m.bits = static_cast<uint32_t>(bits);
  m.nearWindow = static_cast<int32_t>(nearWindow);
  for (int k = 0; k < 256; ++k) {
    uint32_t v = 0;
    for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(static_cast<unsigned char>(weights[4 * k + b])) << (8 * b);
    std::memcpy(&m.levels[k], &v, 4);
    // With 43 features an arc's sum stays within about 4.3e7, far from both float overflow and the
    // kNoArc mark.
    if (!std::isfinite(m.levels[k]) || std::fabs(m.levels[k]) > 1e6f)
      return fail("weight level out of range");
  }
  m.weights.assign(reinterpret_cast<const uint8_t*>(weights.data()) + kLevelBytes,
                   reinterpret_cast<const uint8_t*>(weights.data()) + weights.size());
  bool haveDefault = false;
  while (!codes.empty()) {
    const std::size_t eol = codes.find('\n');
    std::string_view line = codes.substr(0, eol);
    // Without a final newline the rest of the text is taken as the last line, and the loop still
    // ends.
    codes.remove_prefix(eol == std::string_view::npos ? codes.size() : eol + 1);
    const std::size_t sp = line.find(' ');
    if (sp == std::string_view::npos || sp == 0) return fail("damaged code table");
    std::string_view rest = line.substr(sp + 1);
    uint64_t code = 0;
    // The number must use up the line, and the code must be a known one.
    if (!readNumber(rest, code) || !rest.empty() || !knownCodes().count(static_cast<int32_t>(code)))
      return fail("damaged code table");
    const std::string tag(line.substr(0, sp));
    if (tag == "*") {
      m.defaultCode = static_cast<int32_t>(code);
      haveDefault = true;
    } else {
      m.codeByTag[tag] = static_cast<int32_t>(code);
    }
  }
  // The default is required because relationFor falls back on it for tags without an entry.
  if (!haveDefault) return fail("damaged code table");
  out = std::move(m);
  return true;
}

AttachmentTrainer::AttachmentTrainer(const AttachmentTrainingOptions& options) : options_(options) {}

// Sentence and gold heads share an index in two parallel vectors. Gold lists that are too short
// are filled with -1, which training passes over.
void AttachmentTrainer::add(AttachmentSentence sentence, std::vector<int32_t> goldHeads) {
  goldHeads.resize(sentence.eojeol.size(), -1);
  sentences_.push_back(std::move(sentence));
  gold_.push_back(std::move(goldHeads));
}

// First counts relation codes to build the table, then runs the perceptron: each epoch shuffles
// the sentences, decodes each with the current weights and corrects the arcs it got wrong. The
// returned model holds the averaged weights, not the last ones.
AttachmentModel AttachmentTrainer::train(AttachmentTrainingStats& stats) {
  AttachmentModel model;
  model.bits = options_.bits;
  model.nearWindow = options_.nearWindow;
  const std::size_t size = std::size_t{1} << options_.bits;
  std::vector<float> w(size, 0.0f);
  std::vector<double> u(size, 0.0);  // c-weighted updates, for the average
  // Counts training steps from 1, so the division at the end is defined even when no sentence was
  // used.
  double c = 1;

  // The code table: what the rule chain calls a link it got right, by the dependent's
  // last tag. Code 22 only says that a link was moved past a crossing one.
  std::map<std::string, std::map<int32_t, int64_t>> codeCounts;
  std::map<int32_t, int64_t> allCodes;
  stats = AttachmentTrainingStats{};
  for (std::size_t k = 0; k < sentences_.size(); ++k) {
    const AttachmentSentence& s = sentences_[k];
    const int n = static_cast<int>(s.eojeol.size());
    if (n < 2) continue;
    ++stats.sentences;
    for (int i = 0; i + 1 < n; ++i) {
      const int g = gold_[k][i];
      // Heads must lie to the right and inside the sentence; -1 and backward links are counted as
      // skipped.
      if (g <= i || g >= n) {
        ++stats.arcsSkipped;
        continue;
      }
      ++stats.arcs;
      if (s.ruleHeads[i] == g && s.ruleRelations[i] != 22) {
        ++codeCounts[s.eojeol[i].lastContentTagText][s.ruleRelations[i]];
        ++allCodes[s.ruleRelations[i]];
      }
    }
  }
  // The map is walked in ascending order and only a higher count replaces the choice, so ties go
  // to the smallest code. An empty map gives 1.
  auto mostFrequent = [](const std::map<int32_t, int64_t>& m) {
    int32_t best = 1;
    int64_t n = -1;
    for (const auto& [code, count] : m)
      if (count > n) best = code, n = count;
    return best;
  };
  model.defaultCode = mostFrequent(allCodes);
  for (const auto& [tag, counts] : codeCounts) {
    const int32_t code = mostFrequent(counts);
    if (code != model.defaultCode) model.codeByTag[tag] = code;
  }

  std::vector<std::size_t> order(sentences_.size());
  std::iota(order.begin(), order.end(), 0);
  // The xorshift generator below would stay at 0 forever, so the lowest bit is set. The same seed
  // and input order give the same shuffles.
  uint64_t state = options_.seed | 1;
  auto random = [&state](uint64_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state % bound;
  };
  std::vector<float> scores;
  ChartScratch scratch;
  for (int epoch = 0; epoch < options_.epochs; ++epoch) {
    // Each epoch shuffles the order left by the one before it.
    for (std::size_t k = order.size(); k > 1; --k) std::swap(order[k - 1], order[random(k)]);
    int64_t right = 0, total = 0;
    for (std::size_t idx : order) {
      const AttachmentSentence& s = sentences_[idx];
      const std::vector<int32_t>& gold = gold_[idx];
      const int n = static_cast<int>(s.eojeol.size());
      // Sentences beyond the decoder's limit are left out of weight training, as attachWithModel
      // never handles them either, though they did count for the code table.
      if (n < 2 || n > kAttachmentMaxEojeol) continue;
      scoreWith(TrainingWeights{w}, options_.bits, options_.nearWindow, s, scores);
      const std::vector<int32_t> pred = decodeHeadFinal(scores, n, scratch);
      for (int i = 0; i + 1 < n; ++i) {
        const int g = gold[i];
        if (g <= i || g >= n) continue;
        ++total;
        if (pred[i] == g) {
          ++right;
          continue;
        }
        // An arc outside the candidates is never scored, so raising its weights would teach
        // nothing usable. The miss still counts in the total.
        if (!isCandidate(s, options_.nearWindow, i, g)) continue;
        auto update = [&](int h, float delta) {
          const Between b = scanBetween(s, i, h);
          forEachFeature(s, i, h, b, options_.bits, [&](uint32_t f) {
            w[f] += delta;
            u[f] += c * delta;
          });
        };
        // Raises the gold arc and lowers the predicted one. Features the two arcs share, such as
        // the dependent's last word alone, get +1 and -1 and end up unchanged in both w and u.
        update(g, 1.0f);
        update(pred[i], -1.0f);
      }
      // Advances even after a faultless sentence, so weights that hold up longer count for more in
      // the average.
      c += 1;
    }
    // Each sentence is judged before its own updates, so this is a running share within the epoch,
    // not a score of the final weights.
    stats.epochAccuracy.push_back(total ? static_cast<double>(right) / total : 0.0);
  }
  // w - u / c is the mean of the weight over all steps without storing each one. A single +1 made
  // at c = 3 with c ending at 5 gives 1 - 3/5 = 0.4: the weight was 1 in two of five states.
  std::vector<float> average(size);
  for (std::size_t f = 0; f < size; ++f)
    average[f] = static_cast<float>(static_cast<double>(w[f]) - u[f] / c);
  model.quantise(average);
  return model;
}

}  // namespace pramek

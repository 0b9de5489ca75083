#include "tagger/sense_context.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

namespace pramek {
namespace {

bool isBlankByte(unsigned char b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }

// Calls f(token) for each blank-separated token of one line; a lead byte (0x80 or more)
// takes its trail byte with it.
template <typename F>
bool forEachToken(std::string_view s, F&& f) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  while (i < n) {
    while (i < n && isBlankByte(static_cast<unsigned char>(s[i]))) ++i;
    if (i >= n) break;
    const std::size_t start = i;
    while (i < n && !isBlankByte(static_cast<unsigned char>(s[i])))
      i += static_cast<unsigned char>(s[i]) >= 0x80 && i + 1 < n ? 2 : 1;
    if (!f(s.substr(start, i - start))) return false;
  }
  return true;
}

// A count far beyond any training set is damage; sums of such could overflow. Counts
// are written as plain decimals (3, 0.5, 1.25), read here without the general reader.
bool readNumber(std::string_view t, double& v) {
  if (t.empty() || t.size() > 24) return false;
  std::size_t i = 0;
  const bool negative = t[0] == '-';
  if (negative) ++i;
  uint64_t whole = 0, fraction = 0, scale = 1;
  bool digits = false;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, digits = true) whole = whole * 10 + uint64_t(t[i] - '0');
  if (i < t.size() && t[i] == '.') {
    for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, digits = true)
      if (scale < 1000000000000ull) fraction = fraction * 10 + uint64_t(t[i] - '0'), scale *= 10;
  }
  if (i == t.size() && digits && whole < 1000000000000ull) {
    v = (double(whole) + double(fraction) / double(scale)) * (negative ? -1 : 1);
    return true;
  }
  // Anything else (an exponent) through the general reader.
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && p == t.data() + t.size() && std::isfinite(v) && std::fabs(v) < 1e12;
}

bool readIndex(std::string_view t, int& v) {
  if (t.empty()) return false;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && p == t.data() + t.size();
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The count token at `at` when it has the form the builder writes, "index:count" with
// up to three index digits and a count of up to nine whole and nine fraction digits,
// ending at a blank or the text's end: `at` moved past it, the count the value
// readNumber gives. Anything else is left to the general readers (false, `at` kept).
[[gnu::always_inline]] inline bool plainCount(std::string_view s, std::size_t& at, int& index, double& count) {
  const char* const begin = s.data() + at;
  const char* const end = s.data() + s.size();
  const char* q = begin;
  int i = 0;
  while (q < end && q - begin < 3 && isDigit(*q)) i = i * 10 + (*q++ - '0');
  if (q == begin || q == end || *q != ':') return false;
  const char* const wholeAt = ++q;
  uint64_t whole = 0, fraction = 0, scale = 1;
  while (q < end && q - wholeAt < 9 && isDigit(*q)) whole = whole * 10 + uint64_t(*q++ - '0');
  if (q == wholeAt) return false;
  if (q < end && *q == '.') {
    const char* const fractionAt = ++q;
    while (q < end && q - fractionAt < 9 && isDigit(*q)) fraction = fraction * 10 + uint64_t(*q++ - '0'), scale *= 10;
  }
  if (q < end && !isBlankByte(static_cast<unsigned char>(*q))) return false;
  index = i;
  count = double(whole) + double(fraction) / double(scale);
  at = static_cast<std::size_t>(q - s.data());
  return true;
}

// What an eojeol offers as a predicate: its first verb or adjective, else its first
// auxiliary, else the word before a predicate-forming suffix or the copula. Over
// morphemes when training and over the engine's views of them when choosing.
template <class M>
const M* predicateOf(const std::vector<M>& ms) {
  for (const auto& m : ms)
    if (m.tag == "VV" || m.tag == "VA") return &m;
  for (const auto& m : ms)
    if (m.tag == "VX") return &m;
  for (std::size_t i = 1; i < ms.size(); ++i)
    if (ms[i].tag == "XSV" || ms[i].tag == "XSA" || ms[i].tag == "VCP") return &ms[i - 1];
  return nullptr;
}

// The last content word of an eojeol (the noun of an argument, the stem of a clause).
template <class M>
const M* lastContent(const std::vector<M>& ms) {
  for (std::size_t i = ms.size(); i-- > 0;)
    if (senseContentTag(ms[i].tag)) return &ms[i];
  return nullptr;
}

// Features are told apart by their hash: the few per sentence make a scan cheaper than
// comparing texts.
void addFeature(std::vector<SenseFeature>& out, uint64_t hash, const std::string* text, double weight) {
  if (weight <= 0) return;
  out.push_back({text ? *text : std::string(), weight, hash});
}

}  // namespace

namespace sense_detail {
// The engine's own form of a feature: a hash and a weight, a quarter of a SenseFeature,
// so that building, de-duplicating and scoring a headword's features stay in cache.
struct Feat {
  uint64_t hash;
  double weight;
};
}  // namespace sense_detail

namespace {

void addFeature(std::vector<sense_detail::Feat>& out, uint64_t hash, const std::string*, double weight) {
  if (weight <= 0) return;
  out.push_back({hash, weight});
}

// One feature per hash, with the largest weight it was given, in the order first given.
// A sentence gives a few dozen features: an open-addressing table on the stack.
template <class F>
void distinctFeatures(std::vector<F>& out) {
  if (out.size() < 2) return;
  constexpr std::size_t kSlots = 512;
  if (out.size() > kSlots / 2) {
    // A very long sentence: compare pairwise.
    std::size_t n = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
      std::size_t j = 0;
      while (j < n && out[j].hash != out[i].hash) ++j;
      if (j < n) {
        out[j].weight = std::max(out[j].weight, out[i].weight);
      } else {
        if (n != i) out[n] = std::move(out[i]);
        ++n;
      }
    }
    out.resize(n);
    return;
  }
  uint16_t slots[kSlots];
  std::size_t size = 16;
  while (size < 2 * out.size()) size *= 2;
  std::fill(slots, slots + size, uint16_t(0));
  std::size_t n = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const uint64_t h = out[i].hash;
    std::size_t at = (h ^ (h >> 31)) & (size - 1);
    while (slots[at] != 0 && out[slots[at] - 1].hash != h) at = (at + 1) & (size - 1);
    if (slots[at] != 0) {
      F& kept = out[slots[at] - 1];
      kept.weight = std::max(kept.weight, out[i].weight);
      continue;
    }
    if (n != i) out[n] = std::move(out[i]);
    slots[at] = static_cast<uint16_t>(n + 1);
    ++n;
  }
  out.resize(n);
}

void addFeature(std::vector<SenseFeature>& out, std::string text, double weight, bool keepText) {
  addFeature(out, senseFeatureHash(text), keepText ? &text : nullptr, weight);
}

}  // namespace

uint64_t senseFeatureHash(std::string_view text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

namespace {
// Slot of a hash in a table of `size` slots: the hash mixed (the low bits of the text
// hash are weak) and its top half scaled to the size, so that a table need not be a
// power of two.
std::size_t homeSlot(uint64_t hash, std::size_t size) {
  const uint64_t mixed = (hash ^ (hash >> 32)) * 0x9e3779b97f4a7c15ull;
  return static_cast<std::size_t>(((mixed >> 32) * size) >> 32);
}
}  // namespace

std::string_view SenseModel::nextCount(std::string_view text, std::size_t& at) {
  // As forEachToken reads the line: a lead byte takes the next byte with it unless the
  // line ends there.
  const std::size_t n = text.size();
  auto blank = [&](std::size_t i) { return text[i] != '\n' && isBlankByte(static_cast<unsigned char>(text[i])); };
  while (at < n && blank(at)) ++at;
  const std::size_t start = at;
  while (at < n && !isBlankByte(static_cast<unsigned char>(text[at])))
    at += static_cast<unsigned char>(text[at]) >= 0x80 && at + 1 < n && text[at + 1] != '\n' ? 2 : 1;
  return text.substr(start, at - start);
}

bool SenseModel::readCount(std::string_view t, int& index, double& count) {
  const std::size_t colon = t.find(':');
  return colon != std::string_view::npos && readIndex(t.substr(0, colon), index) &&
         readNumber(t.substr(colon + 1), count);
}

bool SenseModel::findCounts(uint64_t hash, std::size_t& at) const {
  if (hash == 0) {
    at = zeroHashAt_ - std::size_t{1};
    return zeroHashAt_ != 0;
  }
  const std::size_t size = hashes_.size();
  if (size == 0) return false;
  for (std::size_t i = homeSlot(hash, size);; i = i + 1 == size ? 0 : i + 1) {
    if (hashes_[i] == hash) {
      at = countsAt_[i];
      return true;
    }
    if (hashes_[i] == 0) return false;
  }
}

std::vector<uint64_t> SenseModel::featureHashes() const {
  std::vector<uint64_t> out;
  if (zeroHashAt_ != 0) out.push_back(0);
  for (uint64_t h : hashes_)
    if (h != 0) out.push_back(h);
  return out;
}

std::vector<std::pair<int, double>> SenseModel::countsOf(std::string_view feature) const {
  std::vector<std::pair<int, double>> out;
  forEachCount(senseFeatureHash(feature), [&](int h, double c) { out.emplace_back(h, c); });
  return out;
}

void readSenseWeights(std::string_view text, SenseWeights& w) {
  std::string name;
  bool haveName = false;
  forEachToken(text, [&](std::string_view t) {
    if (!haveName) {
      name.assign(t);
      haveName = true;
      return true;
    }
    haveName = false;
    double v = 0;
    if (!readNumber(t, v)) return true;
    if (name == "alpha" && v > 0) w.alpha = v;
    else if (name == "prior") w.prior = v;
    else if (name == "tagger") w.tagger = v;
    else if (name == "decay" && v >= 0) w.decay = v;
    else if (name == "attached") w.attached = v;
    else if (name == "head") w.head = v;
    else if (name == "dependent") w.dependent = v;
    else if (name == "margin") w.margin = v;
    else if (name == "category") w.category = v;
    else if (name == "window" && v >= 0) w.window = v;
    return true;
  });
}

std::string formatSenseWeights(const SenseWeights& w) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "alpha %g prior %g tagger %g decay %g attached %g head %g dependent %g margin %g "
                "category %g window %g",
                w.alpha, w.prior, w.tagger, w.decay, w.attached, w.head, w.dependent, w.margin,
                w.category, w.window);
  return buf;
}

bool senseContentTag(std::string_view t) {
  if (t.empty()) return false;
  switch (t[0]) {
    case 'N':
    case 'M': return true;
    case 'V': return t != "VCP" && t != "VCN";
    default: return t == "IC" || t == "XR" || t == "SL" || t == "SH";
  }
}

std::vector<int> senseHeads(const std::vector<MorphemeList>& sentence) {
  // An eojeol that is only an auxiliary (거두고 "있다") belongs to the verb before it,
  // so it heads nothing here: the arguments attach to the main predicate.
  std::vector<int> heads(sentence.size(), -1);
  int next = -1;
  for (std::size_t i = sentence.size(); i-- > 0;) {
    heads[i] = next;
    const Morpheme* p = predicateOf(sentence[i]);
    if (p && p->tag != "VX") next = static_cast<int>(i);
  }
  return heads;
}

void senseFeatures(const std::vector<MorphemeList>& sentence, const std::vector<int>& heads,
                   int e, int m, const SenseWeights& w, std::vector<SenseFeature>& out,
                   const SenseCategories& categories, const SenseWords* words) {
  out.clear();
  if (e < 0 || static_cast<std::size_t>(e) >= sentence.size()) return;
  const MorphemeList& own = sentence[e];
  if (m < 0 || static_cast<std::size_t>(m) >= own.size()) return;
  // With the words worked out once per sentence only hashes are kept (the engine);
  // without, the feature texts too (the builder writes them).
  const bool keepText = words == nullptr;
  // Attached morphemes: what follows inside the eojeol (particle, ending, suffix), or
  // the eojeol's end, and what precedes (a prefix or the first part of a compound).
  addFeature(out, static_cast<std::size_t>(m) + 1 < own.size() ? "p" + plainText(own[m + 1]) : "p#",
             w.attached, keepText);
  if (m > 0) addFeature(out, "q" + plainText(own[m - 1]), w.attached, keepText);
  // The predicate the eojeol depends on, and the dependents of the eojeol.
  if (static_cast<std::size_t>(e) < heads.size() && heads[e] >= 0 &&
      static_cast<std::size_t>(heads[e]) < sentence.size())
    if (const Morpheme* p = predicateOf(sentence[heads[e]]))
      addFeature(out, "h" + plainText(*p), w.head, keepText);
  for (std::size_t k = 0; k < sentence.size() && k < heads.size(); ++k)
    if (heads[k] == e)
      if (const Morpheme* d = lastContent(sentence[k]))
        addFeature(out, "d" + plainText(*d), w.dependent, keepText);
  // Content words of the whole sentence, by distance in eojeol.
  for (std::size_t k = 0; k < sentence.size(); ++k) {
    const int d = std::abs(static_cast<int>(k) - e);
    if (w.window > 0 && d > w.window) continue;
    const double weight = d <= 1 ? 1.0 : 1.0 / (1.0 + w.decay * (d - 1));
    for (std::size_t j = 0; j < sentence[k].size(); ++j) {
      if (static_cast<int>(k) == e && static_cast<int>(j) == m) continue;
      const Morpheme& c = sentence[k][j];
      if (!senseContentTag(c.tag)) continue;
      if (words && k < words->size() && j < (*words)[k].size())
        addFeature(out, (*words)[k][j], nullptr, weight);
      else
        addFeature(out, "w" + plainText(c), weight, keepText);
      if (c.tag[0] != 'N' || !categories) continue;
      if (const std::vector<SenseFeature>* cs = categories(static_cast<int>(k), static_cast<int>(j)))
        for (const auto& category : *cs)
          addFeature(out, category.hash, keepText ? &category.text : nullptr, weight * w.category);
    }
  }
  distinctFeatures(out);
}

std::vector<std::vector<uint64_t>> senseWords(const std::vector<MorphemeList>& sentence) {
  std::vector<std::vector<uint64_t>> out(sentence.size());
  std::string text;
  for (std::size_t k = 0; k < sentence.size(); ++k)
    for (const Morpheme& c : sentence[k]) {
      if (!senseContentTag(c.tag)) {
        out[k].push_back(0);
        continue;
      }
      text = "w";
      text += plainText(c);
      out[k].push_back(senseFeatureHash(text));
    }
  return out;
}

bool parseSenseModel(std::string_view value, SenseModel& out, bool inPlace) {
  out = SenseModel();
  // Offsets are kept in 31 bits.
  if (value.size() >= SenseModel::kPacked) return false;
  std::size_t eol = value.find('\n');
  std::string_view head = value.substr(0, eol);
  int k = -1, field = 0;
  bool ok = true;
  forEachToken(head, [&](std::string_view t) {
    if (k < 0) {
      if (!readIndex(t, k) || k < 1 || k > 999) return ok = false;
      return true;
    }
    double v = 0;
    if (!readNumber(t, v) || v < 0) return ok = false;
    if (field % 3 == 0) out.numbers.push_back(static_cast<int>(v));
    else if (field % 3 == 1) out.examples.push_back(v);
    else out.mass.push_back(v);
    ++field;
    return true;
  });
  if (!ok || k < 1 || field != 3 * k) return false;
  // About two slots in three filled at most: probes stay short and the table small.
  const std::size_t lines = static_cast<std::size_t>(std::count(value.begin(), value.end(), '\n'));
  const std::size_t size = lines + lines / 2 + 1;
  out.hashes_.assign(size, 0);
  out.countsAt_.assign(size, 0);
  // Every line is checked here, so that reading a feature's counts later cannot fail.
  while (eol != std::string_view::npos) {
    const std::size_t start = eol + 1;
    eol = value.find('\n', start);
    std::string_view line = value.substr(start, eol == std::string_view::npos ? std::string_view::npos : eol - start);
    uint64_t hash = 0;
    std::size_t featureEnd = std::string_view::npos;
    forEachToken(line, [&](std::string_view t) {
      hash = senseFeatureHash(t);
      featureEnd = static_cast<std::size_t>(t.data() + t.size() - line.data());
      return false;
    });
    if (featureEnd == std::string_view::npos) continue;  // a blank line
    std::size_t countsAt = start + featureEnd;
    // The counts, cut as forEachToken cuts a line; packed when each fits a byte.
    std::vector<uint8_t>& bytes = out.packed_;
    const std::size_t packedAt = bytes.size();
    bool packs = packedAt < SenseModel::kPacked / 2;
    if (packs) bytes.push_back(0);
    for (std::size_t at = featureEnd;;) {
      while (at < line.size() && isBlankByte(static_cast<unsigned char>(line[at]))) ++at;
      if (at >= line.size()) break;
      int index = 0;
      double c = 0;
      if (!plainCount(line, at, index, c)) {
        const std::size_t from = at;
        while (at < line.size() && !isBlankByte(static_cast<unsigned char>(line[at])))
          at += static_cast<unsigned char>(line[at]) >= 0x80 && at + 1 < line.size() ? 2 : 1;
        if (!SenseModel::readCount(line.substr(from, at - from), index, c)) return false;
      }
      if (index < 0 || index >= k || c < 0) return false;
      const double twice = c * 2;
      const auto whole = static_cast<unsigned>(twice < 256 ? twice : 0);
      if (packs && index < 256 && twice < 256 && double(whole) == twice && bytes[packedAt] < 255) {
        ++bytes[packedAt];
        bytes.push_back(static_cast<uint8_t>(index));
        bytes.push_back(static_cast<uint8_t>(whole));
      } else if (packs) {
        packs = false;
        bytes.resize(packedAt);
      }
    }
    ++out.features_;
    // A feature written twice (or two sharing a hash) is found by its first line.
    if (packs) countsAt = packedAt | SenseModel::kPacked;
    const bool repeated = [&] {
      if (hash == 0) return out.zeroHashAt_ != 0;
      std::size_t at = homeSlot(hash, size);
      while (out.hashes_[at] != 0 && out.hashes_[at] != hash) at = at + 1 == size ? 0 : at + 1;
      return out.hashes_[at] != 0;
    }();
    if (repeated) {
      if (packs) bytes.resize(packedAt);
      continue;
    }
    if (hash == 0) {
      out.zeroHashAt_ = static_cast<uint32_t>(countsAt + 1);
      continue;
    }
    std::size_t at = homeSlot(hash, size);
    while (out.hashes_[at] != 0) at = at + 1 == size ? 0 : at + 1;
    out.hashes_[at] = hash;
    out.countsAt_[at] = static_cast<uint32_t>(countsAt);
  }
  out.packed_.shrink_to_fit();
  if (inPlace) out.inPlace_ = value;
  else out.owned_.assign(value);
  return true;
}

std::vector<std::pair<int, double>> senseScores(const SenseModel& model,
                                                const std::vector<SenseFeature>& features,
                                                int taggerNumber, const SenseWeights& w) {
  const std::size_t k = model.numbers.size();
  double examples = 0;
  for (double e : model.examples) examples += e;
  const double vocabulary = static_cast<double>(model.featureCount()) + 1.0;
  // Every known feature adds w (log(c + alpha) - log(mass + alpha V)) for each homograph;
  // the part of a count of 0 is the same log(alpha) for all, so only the counts that are
  // there need a logarithm of their own.
  const double logAlpha = std::log(w.alpha);
  std::vector<double> score(k, 0.0);
  double known = 0;  // summed weight of the known features
  for (const auto& f : features) {
    const bool hit = model.forEachCount(f.hash ? f.hash : senseFeatureHash(f.text), [&](int h, double c) {
      score[static_cast<std::size_t>(h)] += f.weight * (std::log(c + w.alpha) - logAlpha);
    });
    if (hit) known += f.weight;
  }
  for (std::size_t h = 0; h < k; ++h) {
    score[h] += known * (logAlpha - std::log(model.mass[h] + w.alpha * vocabulary));
    score[h] += w.prior * std::log((model.examples[h] + 1.0) / (examples + double(k)));
    if (model.numbers[h] == taggerNumber) score[h] += w.tagger;
  }
  std::vector<std::pair<int, double>> out;
  for (std::size_t h = 0; h < k; ++h) out.emplace_back(model.numbers[h], score[h]);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

namespace {
uint64_t featureHash(const SenseFeature& f) { return f.hash ? f.hash : senseFeatureHash(f.text); }
// A Feat has no text: a hash of 0 is that of the empty text, as for a SenseFeature.
uint64_t featureHash(const sense_detail::Feat& f) { return f.hash ? f.hash : senseFeatureHash({}); }

// log(c + alpha) - log(alpha) of the counts c = n / 2 below kLiftCounts / 2, for one
// alpha: the builder's counts are whole and half numbers, nearly all small.
constexpr std::size_t kLiftCounts = 128;
struct Lifts {
  double alpha = 0;  // 0: not worked out
  double logAlpha = 0;
  double values[kLiftCounts];
  void prepare(double a) {
    if (alpha == a) return;
    logAlpha = std::log(a);
    for (std::size_t n = 0; n < kLiftCounts; ++n) values[n] = std::log(double(n) / 2.0 + a) - logAlpha;
    alpha = a;
  }
};

// Calls f(homograph index, count) for each count of the line from `at`, as
// SenseModel::forEachCountAt does, reading the usual plain tokens directly.
template <class F>
void forEachCountFast(std::string_view text, std::size_t at, F&& f) {
  int index = 0;
  double count = 0;
  for (;;) {
    while (at < text.size() && text[at] != '\n' && isBlankByte(static_cast<unsigned char>(text[at]))) ++at;
    if (at >= text.size() || text[at] == '\n') return;
    if (plainCount(text, at, index, count)) {
      f(index, count);
      continue;
    }
    const std::string_view t = SenseModel::nextCount(text, at);
    if (t.empty()) return;
    if (SenseModel::readCount(t, index, count)) f(index, count);
  }
}

template <class F>
int chooseSenseOf(const SenseModel& model, const std::vector<F>& features, int taggerNumber,
                  const SenseWeights& w, bool* fired, const Lifts* lifts = nullptr) {
  // One pass over the features: the scores as senseScores gives them, on the stack for
  // the usual few homographs.
  const std::size_t k = model.numbers.size();
  std::size_t own = k;
  for (std::size_t h = 0; h < k; ++h)
    if (model.numbers[h] == taggerNumber) own = h;
  constexpr std::size_t kSmall = 16;
  double small[kSmall];
  std::vector<double> large;
  double* score = small;
  if (k > kSmall) {
    large.assign(k, 0.0);
    score = large.data();
  } else {
    std::fill(small, small + k, 0.0);
  }
  const bool tabled = lifts != nullptr && lifts->alpha == w.alpha;
  const double logAlpha = tabled ? lifts->logAlpha : std::log(w.alpha);
  double known = 0;
  // All the features are looked up first and their lines fetched, then read in order:
  // the lookups do not wait on one another's cache misses.
  constexpr std::size_t kHits = 256;
  struct Hit {
    uint32_t feature;
    std::size_t at;  // where its counts are
  };
  Hit hitsHere[kHits];  // left unset: only the first nHits are read
  std::vector<Hit> hitsElsewhere;
  auto* hits = hitsHere;
  if (features.size() > kHits) {
    hitsElsewhere.resize(features.size());
    hits = hitsElsewhere.data();
  }
  std::size_t nHits = 0;
  for (std::size_t i = 0; i < features.size(); ++i) {
    std::size_t at = 0;
    if (!model.findCounts(featureHash(features[i]), at)) continue;
    model.prefetchCounts(at);
    hits[nHits++] = Hit{static_cast<uint32_t>(i), at};
  }
  const std::string_view text = model.text();
  for (std::size_t n = 0; n < nHits; ++n) {
    const auto& f = features[hits[n].feature];
    known += f.weight;
    const std::size_t at = hits[n].at;
    if (SenseModel::packed(at)) {
      const uint8_t* p = model.packedCounts(at);
      for (unsigned i = 0, count = p[0]; i < count; ++i) {
        const unsigned twice = p[2 + 2 * i];
        const double lift = tabled && twice < kLiftCounts ? lifts->values[twice]
                                                          : std::log(double(twice) / 2.0 + w.alpha) - logAlpha;
        score[p[1 + 2 * i]] += f.weight * lift;
      }
      continue;
    }
    forEachCountFast(text, at, [&](int h, double c) {
      const double twice = c * 2;
      const auto half = static_cast<std::size_t>(twice);
      const double lift = tabled && twice < double(kLiftCounts) && double(half) == twice
                              ? lifts->values[half]
                              : std::log(c + w.alpha) - logAlpha;
      score[static_cast<std::size_t>(h)] += f.weight * lift;
    });
  }
  if (fired) *fired = known > 0;
  if (known <= 0 || own == k) return taggerNumber;
  double examples = 0;
  for (double e : model.examples) examples += e;
  const double vocabulary = static_cast<double>(model.featureCount()) + 1.0;
  std::size_t best = own;
  for (std::size_t h = 0; h < k; ++h) {
    score[h] += known * (logAlpha - std::log(model.mass[h] + w.alpha * vocabulary));
    score[h] += w.prior * std::log((model.examples[h] + 1.0) / (examples + double(k)));
    if (h == own) score[h] += w.tagger;
  }
  // The earliest of equal scores, as senseScores orders them.
  for (std::size_t h = 0; h < k; ++h)
    if (score[h] > score[best] || (score[h] == score[best] && h < best)) best = h;
  if (best != own && score[best] - score[own] > w.margin) return model.numbers[best];
  return taggerNumber;
}
}  // namespace

int chooseSense(const SenseModel& model, const std::vector<SenseFeature>& features,
                int taggerNumber, const SenseWeights& w, bool* fired) {
  return chooseSenseOf(model, features, taggerNumber, w, fired);
}

namespace sense_detail {

std::size_t SharedSenseMemo::size() const {
  std::size_t n = 0;
  for (const auto& s : models_) {
    std::shared_lock lock(s.lock);
    n += s.values.size();
  }
  for (const auto& s : categories_) {
    std::shared_lock lock(s.lock);
    n += s.values.size();
  }
  return n;
}

namespace {
std::mutex g_memosLock;
std::map<uint64_t, std::weak_ptr<SharedSenseMemo>> g_memos;
}  // namespace

std::shared_ptr<SharedSenseMemo> sharedSenseMemo(const DictSlot& slot) {
  // Generations are never reused, so a memo can never serve another load's records.
  if (slot.generation == 0 || slot.bodyData == nullptr || slot.indexData == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(g_memosLock);
  std::erase_if(g_memos, [](const auto& entry) { return entry.second.expired(); });
  std::weak_ptr<SharedSenseMemo>& entry = g_memos[slot.generation];
  std::shared_ptr<SharedSenseMemo> memo = entry.lock();
  if (!memo) {
    memo = std::make_shared<SharedSenseMemo>();
    entry = memo;
  }
  return memo;
}

}  // namespace sense_detail

using sense_detail::SharedSenseMemo;
using sense_detail::sharedSenseMemo;

SenseContext::SenseContext(const DictSlot& slot, const std::string& directory) : slot_(slot) {
  // A pair on disk is read through these; one that does not open reads as absent.
  if (slot_.bodyData == nullptr) dic_.open(directory + "sense_context.dic");
  if (slot_.indexData == nullptr) idx_.open(directory + "sense_context.idx");
  std::string_view v;
  if (present() && lookupView(slot_, idx_.get(), dic_.get(), kSenseWeightsKey, v, scratch_))
    readSenseWeights(v, weights_);
  if (present()) shared_ = sharedSenseMemo(slot_);
}

bool SenseContext::present() const {
  return (slot_.bodyData != nullptr || dic_) && (slot_.indexData != nullptr || idx_) &&
         !slot_.moduli.empty();
}

SharedSenseMemo* SenseContext::sharing() const {
  // A lone engine gains nothing from the shared memo and would pay its locks.
  return shared_ != nullptr && shared_.use_count() > 1 ? shared_.get() : nullptr;
}

const SenseModel* SenseContext::model(uint64_t h, std::string_view lemma, std::string_view tag) {
  if (auto* found = cache_.find(h)) return found->get();
  std::string key(lemma);
  key += '/';
  key += tag;
  return model(key);
}

const SenseModel* SenseContext::model(std::string_view key) {
  const uint64_t h = senseFeatureHash(key);
  if (auto* found = cache_.find(h)) return found->get();
  SharedSenseMemo* shared = sharing();
  SharedSenseMemo::Model kept;
  if (!shared || !shared->find(h, kept)) {
    std::shared_ptr<SenseModel> m;
    std::string_view v;
    if (lookupView(slot_, idx_.get(), dic_.get(), key, v, scratch_)) {
      m = std::make_shared<SenseModel>();
      // A record of a pair in memory is viewed where it lies; one read from disk is copied.
      if (!parseSenseModel(v, *m, slot_.bodyData != nullptr && v.data() != scratch_.data())) m.reset();
    }
    kept = shared ? shared->insert(h, std::move(m)) : SharedSenseMemo::Model(std::move(m));
  }
  return cache_.insert(h, std::move(kept)).get();
}

const std::vector<SenseFeature>* SenseContext::categories(uint64_t h, std::string_view lemma,
                                                         std::string_view tag) {
  if (weights_.category == 0) return nullptr;
  if (auto* found = categories_.find(h)) return found->get();
  std::string noun(lemma);
  noun += '/';
  noun += tag;
  return categories(noun);
}

const std::vector<SenseFeature>* SenseContext::categories(std::string_view noun) {
  if (weights_.category == 0) return nullptr;
  const uint64_t h = senseFeatureHash(noun);
  if (auto* found = categories_.find(h)) return found->get();
  SharedSenseMemo* shared = sharing();
  SharedSenseMemo::Categories kept;
  if (!shared || !shared->find(h, kept)) {
    std::vector<SenseFeature> list;
    std::string_view v;
    const std::string key = kSenseCategoryPrefix + std::string(noun);
    if (lookupView(slot_, idx_.get(), dic_.get(), key, v, scratch_))
      forEachToken(v, [&](std::string_view t) {
        list.push_back({std::string(), 1.0, senseFeatureHash(t)});
        return list.size() < 4;
      });
    if (!list.empty()) kept = std::make_shared<const std::vector<SenseFeature>>(std::move(list));
    if (shared) kept = shared->insert(h, std::move(kept));
  }
  return categories_.insert(h, std::move(kept)).get();
}

void SenseContext::trimMemos() {
  // Bounded: a long text cannot grow them without limit. Only between sentences, since
  // a sentence holds pointers into them.
  if (cache_.size() >= 65536) cache_.clear();
  if (categories_.size() >= 65536) categories_.clear();
}

namespace sense_detail {

// The engine's side of the features, on views of the tagged analyses: the same
// features as senseFeatures (the same hashes), without building morpheme records.
struct MView {
  std::string_view piece, lemma, tag;  // lemma without its sense suffix
  int sense = -1;
  // What the tag is, worked out once: the feature builders ask it of every morpheme
  // for every headword.
  enum : uint8_t { kContent = 1, kNoun = 2, kVerb = 4, kAuxiliary = 8, kPredicateSuffix = 16 };
  uint8_t kind = 0;
};

void classify(MView& v) {
  const std::string_view t = v.tag;
  v.kind = 0;
  if (senseContentTag(t)) v.kind |= MView::kContent | (t[0] == 'N' ? MView::kNoun : 0);
  if (t == "VV" || t == "VA") v.kind |= MView::kVerb;
  else if (t == "VX") v.kind |= MView::kAuxiliary;
  else if (t == "XSV" || t == "XSA" || t == "VCP") v.kind |= MView::kPredicateSuffix;
}

// predicateOf and lastContent on the kinds.
const MView* predicateOf(const std::vector<MView>& ms) {
  for (const auto& m : ms)
    if (m.kind & MView::kVerb) return &m;
  for (const auto& m : ms)
    if (m.kind & MView::kAuxiliary) return &m;
  for (std::size_t i = 1; i < ms.size(); ++i)
    if (ms[i].kind & MView::kPredicateSuffix) return &ms[i - 1];
  return nullptr;
}

const MView* lastContent(const std::vector<MView>& ms) {
  for (std::size_t i = ms.size(); i-- > 0;)
    if (ms[i].kind & MView::kContent) return &ms[i];
  return nullptr;
}

// As parseMorpheme and lemmaWithoutSense read a morpheme text.
MView viewOf(std::string_view piece) {
  MView v;
  v.piece = piece;
  if (piece.size() <= 3) {
    v.lemma = "error";
    v.tag = "error";
    return v;
  }
  const std::size_t slash = piece.rfind('/');
  if (slash == 0 || slash == std::string_view::npos) {
    v.lemma = piece;
  } else {
    v.lemma = piece.substr(0, slash);
    v.tag = piece.substr(slash + 1);
  }
  if (v.tag.empty()) v.tag = "error";
  classify(v);
  const std::size_t n = v.lemma.size();
  std::size_t suffix = 0;
  if (n > 4 && v.lemma[n - 4] == '_' && v.lemma[n - 3] == '_') suffix = 4;
  else if (n > 5 && v.lemma[n - 5] == '_' && v.lemma[n - 4] == '_') suffix = 5;
  if (suffix) {
    std::string_view digits = v.lemma.substr(n - suffix + 2);
    bool negative = false;
    std::size_t i = 0;
    if (i < digits.size() && (digits[i] == '+' || digits[i] == '-')) negative = digits[i++] == '-';
    int number = 0;
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '9'; ++i) number = number * 10 + (digits[i] - '0');
    v.sense = negative ? -number : number;
    v.lemma = v.lemma.substr(0, n - suffix);
  }
  return v;
}

uint64_t hashOf(char prefix, const MView& v) {
  uint64_t h = 1469598103934665603ull;
  auto feed = [&](unsigned char c) {
    h ^= c;
    h *= 1099511628211ull;
  };
  if (prefix) feed(static_cast<unsigned char>(prefix));
  for (unsigned char c : v.lemma) feed(c);
  feed('/');
  for (unsigned char c : v.tag) feed(c);
  return h;
}

using Views = std::vector<std::vector<MView>>;

void headsOf(const Views& sentence, std::size_t count, std::vector<int>& heads) {
  heads.assign(count, -1);
  int next = -1;
  for (std::size_t i = count; i-- > 0;) {
    heads[i] = next;
    const MView* p = predicateOf(sentence[i]);
    if (p && !(p->kind & MView::kAuxiliary)) next = static_cast<int>(i);
  }
}

// Per sentence: views, heads, and the content morphemes with their word and category
// features.
struct Prepared {
  std::size_t count = 0;  // eojeol of this sentence (the vectors may be longer)
  Views views;
  std::vector<int> heads;
  // The content morphemes in sentence order: the word feature of each and, for a noun,
  // its category features. Every headword of the sentence walks this list.
  struct Word {
    uint32_t eojeol, morpheme;
    uint64_t hash;
    const std::vector<SenseFeature>* categories;
  };
  std::vector<Word> words;
  std::vector<Feat> features;  // of the headword being scored
  Lifts lifts;
  // applySenseContext's own, kept for their storage.
  std::vector<std::string_view> analyses;
  std::vector<MView> own;
  struct Change {
    std::size_t eojeol;
    std::string_view piece;
    std::string text;
  };
  std::vector<Change> changes;
};

template <class F>
void fastFeatures(const Prepared& s, int e, int m, const SenseWeights& w, std::vector<F>& out) {
  out.clear();
  const auto& own = s.views[static_cast<std::size_t>(e)];
  static const uint64_t endOfEojeol = senseFeatureHash("p#");
  if (static_cast<std::size_t>(m) + 1 < own.size()) addFeature(out, hashOf('p', own[m + 1]), nullptr, w.attached);
  else addFeature(out, endOfEojeol, nullptr, w.attached);
  if (m > 0) addFeature(out, hashOf('q', own[m - 1]), nullptr, w.attached);
  const int head = s.heads[static_cast<std::size_t>(e)];
  if (head >= 0)
    if (const MView* p = predicateOf(s.views[static_cast<std::size_t>(head)])) addFeature(out, hashOf('h', *p), nullptr, w.head);
  for (std::size_t k = 0; k < s.count; ++k)
    if (s.heads[k] == e)
      if (const MView* d = lastContent(s.views[k])) addFeature(out, hashOf('d', *d), nullptr, w.dependent);
  // The weight of an eojeol is worked out when its first content word is met.
  std::size_t weightOf = std::size_t(-1);
  bool outside = false;
  double weight = 0;
  for (const Prepared::Word& word : s.words) {
    if (word.eojeol != weightOf) {
      weightOf = word.eojeol;
      const int d = std::abs(static_cast<int>(word.eojeol) - e);
      outside = w.window > 0 && d > w.window;
      weight = d <= 1 ? 1.0 : 1.0 / (1.0 + w.decay * (d - 1));
    }
    if (outside) continue;
    if (static_cast<int>(word.eojeol) == e && static_cast<int>(word.morpheme) == m) continue;
    addFeature(out, word.hash, nullptr, weight);
    if (const auto* cs = word.categories)
      for (const auto& c : *cs) addFeature(out, c.hash, nullptr, weight * w.category);
  }
  distinctFeatures(out);
}

// Keeps the storage of `s` from sentence to sentence.
void prepare(SenseContext* context, const std::vector<std::string_view>& analyses, Prepared& s) {
  auto fit = [&](auto& v) {
    if (v.size() < analyses.size()) v.resize(analyses.size());
    for (std::size_t i = 0; i < analyses.size(); ++i) v[i].clear();
  };
  fit(s.views);
  for (std::size_t i = 0; i < analyses.size(); ++i)
    forEachAnalysisPiece(analyses[i], [&](std::string_view piece) {
      s.views[i].push_back(viewOf(piece));
      return true;
    });
  s.count = analyses.size();
  headsOf(s.views, s.count, s.heads);
  s.words.clear();
  for (std::size_t k = 0; k < s.count; ++k)
    for (std::size_t j = 0; j < s.views[k].size(); ++j) {
      const MView& v = s.views[k][j];
      if (!(v.kind & MView::kContent)) continue;
      const uint64_t hash = hashOf('w', v);
      const std::vector<SenseFeature>* categories =
          v.kind & MView::kNoun && context ? context->categories(hashOf(0, v), v.lemma, v.tag) : nullptr;
      if (hash != 0) s.words.push_back({static_cast<uint32_t>(k), static_cast<uint32_t>(j), hash, categories});
    }
}

}  // namespace sense_detail

using namespace sense_detail;

void senseFeaturesOfAnalyses(const std::vector<std::string>& analyses, int e, int m, const SenseWeights& w,
                             std::vector<SenseFeature>& out) {
  std::vector<std::string_view> views(analyses.begin(), analyses.end());
  Prepared s;
  prepare(nullptr, views, s);
  out.clear();
  if (e < 0 || static_cast<std::size_t>(e) >= s.count || m < 0 ||
      static_cast<std::size_t>(m) >= s.views[static_cast<std::size_t>(e)].size())
    return;
  fastFeatures(s, e, m, w, out);
}

int applySenseContext(SenseContext& context, const Sentence& sentence, TaggedSentence& tagged) {
  if (!context.present() || tagged.empty()) return 0;
  context.trimMemos();
  // Only a morpheme with a sense suffix can be a homograph the model knows.
  bool numbered = false;
  for (const Candidate& c : tagged)
    if (c.analysis.find("__") != std::string::npos) {
      numbered = true;
      break;
    }
  if (!numbered) return 0;
  if (!context.prepared_) context.prepared_ = std::make_unique<Prepared>();
  Prepared& s = *context.prepared_;
  std::vector<std::string_view>& analyses = s.analyses;
  analyses.clear();
  for (const Candidate& c : tagged) analyses.push_back(c.analysis);
  bool prepared = false;
  std::vector<Feat>& features = s.features;
  std::vector<Prepared::Change>& changes = s.changes;
  changes.clear();
  std::vector<MView>& own = s.own;
  for (std::size_t i = 0; i < analyses.size(); ++i) {
    if (analyses[i].find("__") == std::string_view::npos) continue;
    // Once the sentence is prepared its views serve; before, this eojeol's own.
    const std::vector<MView>* views = prepared ? &s.views[i] : &own;
    if (!prepared) {
      own.clear();
      forEachAnalysisPiece(analyses[i], [&](std::string_view piece) {
        own.push_back(viewOf(piece));
        return true;
      });
    }
    for (std::size_t j = 0; j < views->size(); ++j) {
      const MView& m = (*views)[j];
      if (m.sense < 0) continue;
      const SenseModel* model = context.model(hashOf(0, m), m.lemma, m.tag);
      if (!model) continue;
      if (!prepared) {
        prepare(&context, analyses, s);
        prepared = true;
      }
      fastFeatures(s, static_cast<int>(i), static_cast<int>(j), context.weights(), features);
      s.lifts.prepare(context.weights().alpha);
      const int chosen = chooseSenseOf(*model, features, m.sense, context.weights(), nullptr, &s.lifts);
      if (chosen == m.sense) continue;
      char suffix[16];
      std::snprintf(suffix, sizeof suffix, chosen > 99 ? "__%03d" : "__%02d", chosen);
      changes.push_back({i, m.piece, std::string(m.lemma) + suffix + "/" + std::string(m.tag)});
    }
  }
  // Decisions are made on the tagger's choices throughout; the changes are written after.
  for (std::size_t c = 0; c < changes.size();) {
    const std::size_t e = changes[c].eojeol;
    Candidate& chosen = tagged[e];
    std::string rebuilt;
    std::size_t next = c;
    forEachAnalysisPiece(chosen.analysis, [&](std::string_view piece) {
      if (!rebuilt.empty()) rebuilt += '+';
      if (next < changes.size() && changes[next].eojeol == e && changes[next].piece.data() == piece.data())
        rebuilt += changes[next++].text;
      else
        rebuilt += piece;
      return true;
    });
    while (next < changes.size() && changes[next].eojeol == e) ++next;  // (never: every piece was met)
    c = next;
    const std::string before = chosen.analysis;
    chosen.analysis = std::move(rebuilt);
    chosen.morphemes.reset();
    if (e >= sentence.size() || !sentence[e]) continue;
    CandidateList& list = sentence[e]->candidates;
    auto from = std::find_if(list.begin(), list.end(), [&](const Candidate& x) { return x.analysis == before; });
    auto to = std::find_if(list.begin(), list.end(), [&](const Candidate& x) { return x.analysis == chosen.analysis; });
    if (from != list.end() && to != list.end()) std::swap(from->score, to->score);
  }
  return static_cast<int>(changes.size());
}

SenseContext::~SenseContext() = default;

}  // namespace pramek

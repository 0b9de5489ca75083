#include "tagger/sense_context.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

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

// A count far beyond any training set is damage; sums of such could overflow.
bool readNumber(std::string_view t, double& v) {
  if (t.empty()) return false;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && p == t.data() + t.size() && std::isfinite(v) && std::fabs(v) < 1e12;
}

bool readIndex(std::string_view t, int& v) {
  if (t.empty()) return false;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && p == t.data() + t.size();
}

// What an eojeol offers as a predicate: its first verb or adjective, else its first
// auxiliary, else the word before a predicate-forming suffix or the copula.
const Morpheme* predicateOf(const MorphemeList& ms) {
  for (const auto& m : ms)
    if (m.tag == "VV" || m.tag == "VA") return &m;
  for (const auto& m : ms)
    if (m.tag == "VX") return &m;
  for (std::size_t i = 1; i < ms.size(); ++i)
    if (ms[i].tag == "XSV" || ms[i].tag == "XSA" || ms[i].tag == "VCP") return &ms[i - 1];
  return nullptr;
}

// The last content word of an eojeol (the noun of an argument, the stem of a clause).
const Morpheme* lastContent(const MorphemeList& ms) {
  for (std::size_t i = ms.size(); i-- > 0;)
    if (senseContentTag(ms[i].tag)) return &ms[i];
  return nullptr;
}

void addFeature(std::vector<SenseFeature>& out, std::string text, double weight) {
  if (weight <= 0) return;
  for (auto& f : out)
    if (f.text == text) {
      f.weight = std::max(f.weight, weight);
      return;
    }
  out.push_back({std::move(text), weight});
}

}  // namespace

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
    return true;
  });
}

std::string formatSenseWeights(const SenseWeights& w) {
  char buf[256];
  std::snprintf(buf, sizeof buf,
                "alpha %g prior %g tagger %g decay %g attached %g head %g dependent %g margin %g "
                "category %g",
                w.alpha, w.prior, w.tagger, w.decay, w.attached, w.head, w.dependent, w.margin,
                w.category);
  return buf;
}

bool senseContentTag(std::string_view t) {
  if (t.empty() || t == "VCP" || t == "VCN") return false;
  return t[0] == 'N' || t[0] == 'V' || t[0] == 'M' || t == "IC" || t == "XR" || t == "SL" ||
         t == "SH";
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
                   const SenseCategories& categories) {
  out.clear();
  if (e < 0 || static_cast<std::size_t>(e) >= sentence.size()) return;
  const MorphemeList& own = sentence[e];
  if (m < 0 || static_cast<std::size_t>(m) >= own.size()) return;
  // Attached morphemes: what follows inside the eojeol (particle, ending, suffix), or
  // the eojeol's end, and what precedes (a prefix or the first part of a compound).
  addFeature(out, static_cast<std::size_t>(m) + 1 < own.size() ? "p" + plainText(own[m + 1]) : "p#",
             w.attached);
  if (m > 0) addFeature(out, "q" + plainText(own[m - 1]), w.attached);
  // The predicate the eojeol depends on, and the dependents of the eojeol.
  if (static_cast<std::size_t>(e) < heads.size() && heads[e] >= 0 &&
      static_cast<std::size_t>(heads[e]) < sentence.size())
    if (const Morpheme* p = predicateOf(sentence[heads[e]])) addFeature(out, "h" + plainText(*p), w.head);
  for (std::size_t k = 0; k < sentence.size() && k < heads.size(); ++k)
    if (heads[k] == e)
      if (const Morpheme* d = lastContent(sentence[k])) addFeature(out, "d" + plainText(*d), w.dependent);
  // Content words of the whole sentence, by distance in eojeol.
  for (std::size_t k = 0; k < sentence.size(); ++k) {
    const int d = std::abs(static_cast<int>(k) - e);
    const double weight = d <= 1 ? 1.0 : 1.0 / (1.0 + w.decay * (d - 1));
    for (std::size_t j = 0; j < sentence[k].size(); ++j) {
      if (static_cast<int>(k) == e && static_cast<int>(j) == m) continue;
      const Morpheme& c = sentence[k][j];
      if (!senseContentTag(c.tag)) continue;
      addFeature(out, "w" + plainText(c), weight);
      if (c.tag[0] != 'N' || !categories) continue;
      if (const std::vector<std::string>* cs = categories(c))
        for (const auto& category : *cs) addFeature(out, category, weight * w.category);
    }
  }
}

bool parseSenseModel(std::string_view value, SenseModel& out) {
  out = SenseModel();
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
  while (eol != std::string_view::npos) {
    const std::size_t start = eol + 1;
    eol = value.find('\n', start);
    std::string_view line = value.substr(start, eol == std::string_view::npos ? std::string_view::npos : eol - start);
    std::string name;
    std::vector<std::pair<int, double>> counts;
    bool first = true;
    forEachToken(line, [&](std::string_view t) {
      if (first) {
        name.assign(t);
        first = false;
        return true;
      }
      const std::size_t colon = t.find(':');
      int index = 0;
      double c = 0;
      if (colon == std::string_view::npos || !readIndex(t.substr(0, colon), index) || index < 0 ||
          index >= k || !readNumber(t.substr(colon + 1), c) || c < 0)
        return ok = false;
      counts.emplace_back(index, c);
      return true;
    });
    if (!ok) return false;
    if (!name.empty()) out.features[std::move(name)] = std::move(counts);
  }
  return true;
}

std::vector<std::pair<int, double>> senseScores(const SenseModel& model,
                                                const std::vector<SenseFeature>& features,
                                                int taggerNumber, const SenseWeights& w) {
  const std::size_t k = model.numbers.size();
  double examples = 0;
  for (double e : model.examples) examples += e;
  const double vocabulary = static_cast<double>(model.features.size()) + 1.0;
  std::vector<double> score(k, 0.0);
  for (std::size_t h = 0; h < k; ++h) {
    score[h] = w.prior * std::log((model.examples[h] + 1.0) / (examples + double(k)));
    if (model.numbers[h] == taggerNumber) score[h] += w.tagger;
  }
  std::vector<double> count(k);
  for (const auto& f : features) {
    auto it = model.features.find(f.text);
    if (it == model.features.end()) continue;
    std::fill(count.begin(), count.end(), 0.0);
    for (const auto& [h, c] : it->second) count[static_cast<std::size_t>(h)] += c;
    for (std::size_t h = 0; h < k; ++h)
      score[h] += f.weight * std::log((count[h] + w.alpha) / (model.mass[h] + w.alpha * vocabulary));
  }
  std::vector<std::pair<int, double>> out;
  for (std::size_t h = 0; h < k; ++h) out.emplace_back(model.numbers[h], score[h]);
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

int chooseSense(const SenseModel& model, const std::vector<SenseFeature>& features,
                int taggerNumber, const SenseWeights& w, bool* fired) {
  bool any = false;
  for (const auto& f : features)
    if (model.features.count(f.text)) {
      any = true;
      break;
    }
  if (fired) *fired = any;
  if (!any) return taggerNumber;
  if (std::find(model.numbers.begin(), model.numbers.end(), taggerNumber) == model.numbers.end())
    return taggerNumber;
  auto scores = senseScores(model, features, taggerNumber, w);
  double own = 0;
  for (const auto& [n, s] : scores)
    if (n == taggerNumber) own = s;
  if (scores.front().first != taggerNumber && scores.front().second - own > w.margin)
    return scores.front().first;
  return taggerNumber;
}

SenseContext::SenseContext(const DictSlot& slot, const std::string& directory) : slot_(slot) {
  // A pair on disk is read through these; one that does not open reads as absent.
  if (slot_.bodyData == nullptr) dic_.open(directory + "sense_context.dic");
  if (slot_.indexData == nullptr) idx_.open(directory + "sense_context.idx");
  std::string_view v;
  if (present() && lookupView(slot_, idx_.get(), dic_.get(), kSenseWeightsKey, v, scratch_))
    readSenseWeights(v, weights_);
}

bool SenseContext::present() const {
  return (slot_.bodyData != nullptr || dic_) && (slot_.indexData != nullptr || idx_) &&
         !slot_.moduli.empty();
}

const SenseModel* SenseContext::model(std::string_view key) {
  auto it = cache_.find(std::string(key));
  if (it != cache_.end()) return it->second.get();
  // Bounded memo: the few hundred frequent lemmas stay, a long text cannot grow it
  // without limit.
  if (cache_.size() >= 4096) cache_.clear();
  std::unique_ptr<SenseModel> m;
  std::string_view v;
  if (lookupView(slot_, idx_.get(), dic_.get(), key, v, scratch_)) {
    m = std::make_unique<SenseModel>();
    if (!parseSenseModel(v, *m)) m.reset();
  }
  const SenseModel* result = m.get();
  cache_.emplace(std::string(key), std::move(m));
  return result;
}

const std::vector<std::string>* SenseContext::categories(std::string_view noun) {
  if (weights_.category == 0) return nullptr;
  std::string key = kSenseCategoryPrefix + std::string(noun);
  auto it = categories_.find(key);
  if (it != categories_.end()) return it->second.empty() ? nullptr : &it->second;
  if (categories_.size() >= 8192) categories_.clear();
  std::vector<std::string> list;
  std::string_view v;
  if (lookupView(slot_, idx_.get(), dic_.get(), key, v, scratch_))
    forEachToken(v, [&](std::string_view t) {
      list.emplace_back(t);
      return list.size() < 4;
    });
  auto [at, added] = categories_.emplace(std::move(key), std::move(list));
  return at->second.empty() ? nullptr : &at->second;
}

int applySenseContext(SenseContext& context, const Sentence& sentence, TaggedSentence& tagged) {
  if (!context.present() || tagged.empty()) return 0;
  // Only a morpheme with a sense suffix can be a homograph the model knows.
  bool numbered = false;
  for (const Candidate& c : tagged)
    if (c.analysis.find("__") != std::string::npos) {
      numbered = true;
      break;
    }
  if (!numbered) return 0;
  std::vector<MorphemeList> ms(tagged.size());
  for (std::size_t i = 0; i < tagged.size(); ++i) {
    for (std::string_view piece : splitAnalysis(tagged[i].analysis)) {
      Morpheme m;
      m.text.assign(piece);
      parseMorpheme(m);
      ms[i].push_back(std::move(m));
    }
  }
  std::vector<int> heads;
  std::vector<SenseFeature> features;
  struct Change {
    std::size_t eojeol, morpheme;
    int number;
  };
  std::vector<Change> changes;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    for (std::size_t j = 0; j < ms[i].size(); ++j) {
      const Morpheme& m = ms[i][j];
      if (m.sense < 0) continue;
      const SenseModel* model = context.model(plainText(m));
      if (!model) continue;
      if (heads.empty()) heads = senseHeads(ms);
      senseFeatures(ms, heads, static_cast<int>(i), static_cast<int>(j), context.weights(), features,
                    [&](const Morpheme& noun) { return context.categories(plainText(noun)); });
      const int chosen = chooseSense(*model, features, m.sense, context.weights());
      if (chosen != m.sense) changes.push_back({i, j, chosen});
    }
  }
  // Decisions are made on the tagger's choices throughout; the changes are written after.
  for (const Change& c : changes) {
    Morpheme& m = ms[c.eojeol][c.morpheme];
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, c.number > 99 ? "__%03d" : "__%02d", c.number);
    m.lemma = lemmaWithoutSense(m) + suffix;
    m.sense = c.number;
    rebuildText(m);
  }
  std::size_t last = static_cast<std::size_t>(-1);
  for (const Change& c : changes) {
    if (c.eojeol == last) continue;
    last = c.eojeol;
    Candidate& chosen = tagged[c.eojeol];
    const std::string before = chosen.analysis;
    chosen.analysis = joinMorphemeTexts(ms[c.eojeol]);
    chosen.morphemes.reset();
    if (c.eojeol >= sentence.size() || !sentence[c.eojeol]) continue;
    CandidateList& list = sentence[c.eojeol]->candidates;
    auto from = std::find_if(list.begin(), list.end(), [&](const Candidate& x) { return x.analysis == before; });
    auto to = std::find_if(list.begin(), list.end(), [&](const Candidate& x) { return x.analysis == chosen.analysis; });
    if (from != list.end() && to != list.end()) std::swap(from->score, to->score);
  }
  return static_cast<int>(changes.size());
}

}  // namespace pramek

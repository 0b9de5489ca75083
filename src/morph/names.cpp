// Name candidates: an unknown run that starts with a surname and one or two syllables
// typical of given names is offered as a proper noun, scored by the name model's
// syllable statistics (ckma records "name:" + syllable, written by the builder from the
// lexicons' people against the syllables of common nouns).
#include <cmath>
#include <limits>

#include "morph/analyzer.h"
#include "morph/internal.h"

namespace pramek {

using namespace morph;

namespace {

constexpr std::string_view kNamePrefix = "name:";
// Add-half smoothing over about as many syllables as names and nouns use.
constexpr double kSmoothing = 0.5;
constexpr double kSyllables = 2000;
// Least log odds for a proposal: a two-syllable word is far more often a common noun.
constexpr double kThreeSyllableOdds = 3.0;
constexpr double kTwoSyllableOdds = 6.0;
// A proposed name scores this many times the run's best analysis (measured on the dev
// sets: 1 and 2 left most split names split, 8 read more compounds as names).
constexpr double kNameWeight = 4.0;

using SyllableCounts = NameSyllableCounts;

SyllableCounts readCounts(MorphAnalyzer& a, std::string_view key) {
  SyllableCounts out;
  CandidateList list;
  a.lookupLexicon(key, list, nullptr);
  for (const auto& c : list) {
    if (c.analysis == "S") out.surname = c.score;
    else if (c.analysis == "F") out.first = c.score;
    else if (c.analysis == "L") out.last = c.score;
    else if (c.analysis == "B") out.background = c.score;
  }
  return out;
}

double share(double n, double total) {
  return (n + kSmoothing) / (total + kSmoothing * kSyllables);
}

// A Hangul run is syllables and compatibility jamo (row 0xA4); names are syllables.
bool syllablesOnly(std::string_view w) {
  if (w.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < w.size(); i += 2) {
    const auto lead = static_cast<unsigned char>(w[i]);
    if (lead < 0x81 || lead == 0xA4) return false;
  }
  return true;
}

// The suffixes that follow people in the training treebanks (씨, 님, 측, 들); others
// (제, 경) would read the end of a compound as a name.
bool personSuffix(std::string_view morpheme) {
  if (tagOf(morpheme) != "XSN") return false;
  const std::string_view lemma = stripSense(lemmaOf(morpheme));
  return lemma == "\xBE\xBE" || lemma == "\xB4\xD4" || lemma == "\xC3\xF8" ||  // 씨 님 측
         lemma == "\xB5\xE9";                                                  // 들
}

}  // namespace

void loadNameModel(MorphAnalyzer& a) {
  a.nameModel = {};
  const SyllableCounts t = readCounts(a, kNamePrefix);
  if (t.surname <= 0 || t.background <= 0) return;
  a.nameModel = {true, t.surname, t.first, t.last, t.background};
}

double nameLogOdds(MorphAnalyzer& a, std::string_view word) {
  constexpr double none = -std::numeric_limits<double>::infinity();
  const NameModelTotals& m = a.nameModel;
  if (!m.present || (word.size() != 4 && word.size() != 6) || !syllablesOnly(word)) return none;
  const std::pair<uint64_t, uint64_t> state{a.lexiconGeneration(), a.userDictionary.version()};
  if (a.nameSyllablesFor != state) {
    a.nameSyllables.clear();
    a.nameSyllablesFor = state;
  }
  std::string key(kNamePrefix);
  auto counts = [&](std::size_t at) {
    const auto code = static_cast<uint16_t>(static_cast<unsigned char>(word[at]) << 8 |
                                            static_cast<unsigned char>(word[at + 1]));
    auto it = a.nameSyllables.find(code);
    if (it != a.nameSyllables.end()) return it->second;
    key.resize(kNamePrefix.size());
    key.append(word.substr(at, 2));
    return a.nameSyllables.emplace(code, readCounts(a, key)).first->second;
  };
  const SyllableCounts s = counts(0);
  if (s.surname <= 0) return none;
  // A syllable no name or hardly any holds (했, 되) says nothing for a name, however
  // rare it is among nouns too.
  constexpr double kLeastSeen = 2;
  auto background = [&](const SyllableCounts& c) { return share(c.background, m.background); };
  double odds = std::log(share(s.surname, m.surname) / background(s));
  if (word.size() == 6) {
    const SyllableCounts g1 = counts(2), g2 = counts(4);
    if (g1.first < kLeastSeen || g2.last < kLeastSeen) return none;
    odds += std::log(share(g1.first, m.first) / background(g1));
    odds += std::log(share(g2.last, m.last) / background(g2));
  } else {
    // A one-syllable given name: either position of a two-syllable one.
    const SyllableCounts g = counts(2);
    if (g.first + g.last < kLeastSeen) return none;
    odds += std::log((share(g.first, m.first) + share(g.last, m.last)) / 2 / background(g));
  }
  return odds;
}

void addNameCandidates(MorphAnalyzer& a, std::string_view w,
                       std::vector<CandidateList>& rightLists, CandidateList& out) {
  if (!a.nameModel.present || out.empty()) return;
  const std::size_t n = w.size();
  const double base = bestScore(out);
  CandidateList added;
  for (std::size_t cut : {std::size_t{6}, std::size_t{4}}) {
    if (cut > n) continue;
    const std::string_view name = w.substr(0, cut);
    if (nameLogOdds(a, name) < (cut == 6 ? kThreeSyllableOdds : kTwoSyllableOdds)) continue;
    // A word of the lexicon is that word, not a new name; a noun piece is that noun (or
    // already the name).
    CandidateList whole, pieces;
    a.lookupLexicon(name, whole, &pieces);
    if (!whole.empty()) continue;
    bool known = false;
    for (const auto& c : pieces)
      known = known || (c.analysis.find('+') == std::string::npos && startsWith(tagOf(c.analysis), "NN"));
    if (known) continue;
    CandidateList joined;
    if (cut == n) {
      joined.emplace_back(std::string(name) + "/NNP", 1.0);
    } else {
      const std::size_t k = (n - cut) / 2 - 1;
      CandidateList right = rightLists[k];
      if (right.empty()) a.lookupLexicon(w.substr(cut), right, nullptr);
      CandidateList qualifying;
      for (const auto& c : right) {
        const std::string_view t = tagOf(firstMorpheme(c.analysis));
        // The copula only where it is written (a dropped one reads a verb form as a name).
        const bool copula = t == "VCP" && startsWith(w.substr(cut), kI);
        if (!startsWith(t, "J") && !copula && !personSuffix(firstMorpheme(c.analysis))) continue;
        Candidate q = c;
        q.score = std::pow(std::max(0.0, c.score), 0.075);
        qualifying.push_back(std::move(q));
      }
      if (qualifying.empty()) continue;
      // Joined as a common noun, as the other guessed nouns are, then tagged NNP.
      CandidateList noun;
      noun.emplace_back(std::string(name) + "/NNG", 1.0);
      joinCandidates(a, noun, qualifying, joined, Adjacent);
      for (auto& c : joined)
        if (startsWith(c.analysis, noun.front().analysis)) c.analysis.replace(cut + 1, 3, "NNP");
    }
    // Scored against the run's best analysis so far: the tagger chooses between them.
    const double top = bestScore(joined);
    if (top <= 0) continue;
    const double scaleTo = base * kNameWeight / top;
    for (auto& c : joined) {
      c.score *= scaleTo;
      added.push_back(std::move(c));
    }
  }
  for (auto& c : added) out.push_back(std::move(c));
}

}  // namespace pramek

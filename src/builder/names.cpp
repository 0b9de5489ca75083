#include "builder/names.h"

#include <array>
#include <fstream>
#include <set>
#include <string_view>
#include <unordered_set>

#include "builder/corpus.h"
#include "builder/keys.h"
#include "tagger/name_context.h"
#include "text/hangul.h"

namespace pramek::builder {

namespace {

// The syllables of a word made only of Hangul syllables (UTF-8), or nothing.
std::vector<std::string> hangulSyllables(const std::string& utf8) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < utf8.size(); i += 3) {
    if (i + 3 > utf8.size()) return {};
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
    const auto b2 = static_cast<unsigned char>(utf8[i + 2]);
    if ((b0 & 0xF0) != 0xE0 || (b1 & 0xC0) != 0x80 || (b2 & 0xC0) != 0x80) return {};
    const unsigned cp = (b0 & 0x0Fu) << 12 | (b1 & 0x3Fu) << 6 | (b2 & 0x3Fu);
    if (cp < 0xAC00 || cp > 0xD7A3) return {};
    out.push_back(utf8.substr(i, 3));
  }
  return out;
}

// A UTF-8 syllable that is one of the common surnames.
bool isSurname(const std::string& syllable) {
  std::string cp949;
  return toCp949(syllable, cp949) && isCommonSurname(cp949);
}

// Surfaces of the seed lexicon's proper nouns that are not people (places, stations,
// addresses, groups, works and other names): an entry of KOMORAN spelled like one of
// them is not counted as a person.
std::unordered_set<std::string> otherProperNouns(const std::string& seedDir) {
  std::unordered_set<std::string> out;
  for (const char* file : {"Place.csv", "Place-station.csv", "Place-address.csv", "Group.csv",
                           "NNP.csv", "Wikipedia.csv"}) {
    std::ifstream in(seedDir + file);
    std::string line;
    while (std::getline(in, line)) {
      const auto cols = splitOn(line, ',');
      // Column 6 is the semantic class; the few person entries of the lists stay people.
      if (cols.size() < 6 || cols[0].empty() || cols[5] == "인명") continue;
      out.insert(cols[0]);
    }
  }
  return out;
}

std::string countsValue(int64_t s, int64_t f, int64_t l, int64_t b) {
  return "4 S " + std::to_string(s) + " F " + std::to_string(f) + " L " + std::to_string(l) +
         " B " + std::to_string(b);
}

// True when a CP949 spelling is a known noun of ckma: an analysis of one morpheme whose
// tag starts with NN, as a word or a piece.
bool knownNoun(const KeyCounts& ckma, std::string_view key) {
  const auto it = ckma.map.find(std::string(key));
  if (it == ckma.map.end()) return false;
  for (const auto& [analysis, n] : it->second) {
    std::string_view a = analysis;
    if (!a.empty() && a.back() == '#') a.remove_suffix(1);
    const std::size_t slash = a.rfind('/');
    if (a.find('+') == std::string_view::npos && slash != std::string_view::npos &&
        a.substr(slash + 1, 2) == "NN")
      return true;
  }
  return false;
}

// True when a CP949 Hangul spelling is a sequence of known nouns of two syllables or
// more each (경제자유구역, 종교개혁): the compound analysis finds those parts, and the
// treebanks write such names as their nouns.
bool knownNounSequence(const KeyCounts& ckma, std::string_view key) {
  const std::size_t n = key.size();
  std::vector<bool> reach(n + 1, false);
  reach[0] = true;
  for (std::size_t i = 0; i < n; i += 2) {
    if (!reach[i]) continue;
    for (std::size_t j = i + 4; j <= n; j += 2)
      if (!(i == 0 && j == n) && knownNoun(ckma, key.substr(i, j - i))) reach[j] = true;
  }
  return reach[n];
}

}  // namespace

bool addPersonEntry(NameCounts& counts, const std::string& utf8) {
  const auto s = hangulSyllables(utf8);
  if (s.size() != 3 || !isSurname(s[0])) return false;
  counts.surname[s[0]]++;
  counts.first[s[1]]++;
  counts.last[s[2]]++;
  counts.people++;
  return true;
}

bool addBackgroundNoun(NameCounts& counts, const std::string& utf8) {
  const auto s = hangulSyllables(utf8);
  if (s.size() < 2 || s.size() > 4) return false;
  for (const auto& syllable : s) counts.background[syllable]++;
  counts.nouns++;
  return true;
}

NameCounts countNames(const std::string& komoranWordPath, const std::string& seedDir,
                      std::map<std::string, int64_t>& skipped) {
  NameCounts counts;
  std::ifstream in(komoranWordPath);
  if (!in) return counts;
  const auto others = otherProperNouns(seedDir);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const auto cols = splitOn(line, '\t');
    if (cols.size() < 2 || cols[0].empty()) continue;
    for (std::size_t i = 1; i < cols.size(); ++i) {
      const std::string& tc = cols[i];
      if (tc.rfind("NNP:", 0) == 0) {
        if (others.count(cols[0])) {
          if (hangulSyllables(cols[0]).size() == 3) skipped["name model: not a person"]++;
          continue;
        }
        addPersonEntry(counts, cols[0]);
      } else if (tc.rfind("NNG:", 0) == 0) {
        addBackgroundNoun(counts, cols[0]);
      }
    }
  }
  return counts;
}

std::vector<PairRecord> nameModelRecords(const NameCounts& counts) {
  std::vector<PairRecord> out;
  if (counts.people == 0) return out;
  std::map<std::string, std::array<int64_t, 4>> rows;
  for (const auto& [k, n] : counts.surname) rows[k][0] = n;
  for (const auto& [k, n] : counts.first) rows[k][1] = n;
  for (const auto& [k, n] : counts.last) rows[k][2] = n;
  // Background counts only matter for syllables a name can hold.
  for (auto& [k, r] : rows) {
    auto it = counts.background.find(k);
    r[3] = it == counts.background.end() ? 0 : it->second;
  }
  int64_t backgroundTotal = 0;
  for (const auto& [k, n] : counts.background) backgroundTotal += n;
  out.push_back({"name:", countsValue(counts.people, counts.people, counts.people,
                                      backgroundTotal)});
  for (const auto& [k, r] : rows) {
    std::string key;
    if (!toCp949(k, key)) continue;
    out.push_back({"name:" + key, countsValue(r[0], r[1], r[2], r[3])});
  }
  return out;
}

std::map<std::string, CueCounts> countProperNounCues(const std::vector<CorpusSentence>& corpus) {
  std::map<std::string, CueCounts> out;
  for (const auto& s : corpus) {
    for (std::size_t e = 0; e + 1 < s.eojeol.size(); ++e) {
      const auto& ms = s.eojeol[e].morphemes;
      if (ms.size() != 1 || (ms[0].tag != "NNP" && ms[0].tag != "NNG")) continue;
      const auto syllables = hangulSyllables(s.eojeol[e].surface);
      if (syllables.empty() || ms[0].lemma != s.eojeol[e].surface) continue;
      const auto& next = s.eojeol[e + 1].morphemes;
      if (next.empty() || (next[0].tag != "NNG" && next[0].tag != "NNB" && next[0].tag != "XSN"))
        continue;
      std::string lemma = next[0].lemma;
      if (const auto sense = lemma.find("__"); sense != std::string::npos && sense > 0)
        lemma.resize(sense);
      CueCounts& c = out[lemma];
      if (ms[0].tag != "NNP") {
        c.common++;
        continue;
      }
      c.proper++;
      if ((syllables.size() == 1 || syllables.size() == 3) && isSurname(syllables[0])) c.people++;
    }
  }
  return out;
}

std::vector<PairRecord> properNounCueRecords(const std::map<std::string, CueCounts>& counts) {
  std::vector<PairRecord> out;
  CueCounts total;
  for (const auto& [lemma, c] : counts) {
    total.proper += c.proper;
    total.people += c.people;
    total.common += c.common;
    if (c.people < kLeastCue || 2 * c.people < c.proper || c.proper < c.common) continue;
    std::string key;
    if (!toCp949(lemma, key)) continue;
    out.push_back({std::string(kProperNounCuePrefix) + key,
                   "P " + std::to_string(c.proper) + " N " + std::to_string(c.people) + " G " +
                       std::to_string(c.common)});
  }
  if (out.empty()) return out;
  out.push_back({std::string(kProperNounCuePrefix),
                 "P " + std::to_string(total.proper) + " N " + std::to_string(total.people) +
                     " G " + std::to_string(total.common)});
  return out;
}

int64_t addSeedProperNouns(KeyCounts& ckma, const std::string& seedDir, int64_t w,
                           std::map<std::string, int64_t>& skipped) {
  // Judged against the other sources only, then added: the order of the lists does not
  // matter.
  std::set<std::string> added;
  for (const char* file : kSeedProperNounFiles) {
    std::ifstream in(seedDir + file);
    const std::string src = std::string("mecab-ko-dic-seed/") + file;
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const auto cols = splitOn(line, ',');
      if (cols.size() < 5 || cols[0].empty()) {
        skipped[src + ": wrong column count"]++;
        continue;
      }
      if (cols[4] != "NNP") continue;
      // One syllable (강, 섬) is far more often something else than a proper noun.
      if (hangulSyllables(cols[0]).size() < 2) {
        skipped[src + ": not two or more Hangul syllables"]++;
        continue;
      }
      std::string key;
      if (!toCp949(cols[0], key)) continue;
      // A spelling the corpora or KOMORAN already analyze keeps their evidence alone.
      if (ckma.map.count(key)) continue;
      if (knownNounSequence(ckma, key)) {
        skipped["seed proper nouns: a sequence of known nouns"]++;
        continue;
      }
      added.insert(key);
    }
  }
  for (const std::string& key : added) ckma.add(key, key + "/NNP", w);
  return static_cast<int64_t>(added.size());
}

}  // namespace pramek::builder

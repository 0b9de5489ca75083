#include "builder/builder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "builder/attachment_training.h"
#include "builder/enrich_pairs.h"
#include "builder/keys.h"
#include "builder/model_values.h"
#include "builder/normalize.h"
#include "builder/sense_training.h"
#include "io/output_file.h"
#include "lexicon/pair_writer.h"
#include "text/codepage.h"

namespace pramek::builder {

namespace fs = std::filesystem;

namespace {

using Counts = std::unordered_map<std::string, int64_t>;

struct KeyCounts {
  std::unordered_map<std::string, Counts> map;
  void add(const std::string& key, const std::string& value, int64_t w) { map[key][value] += w; }
};

struct SidedCounts {
  Counts left, right;
};

// Everything counted from the sources before the pairs are written.
struct Collector {
  KeyCounts ckma;  // key -> analysis (with '#' when whole) -> weight
  Counts morphPair, morphLeft, morphRight;
  Counts tagPair, tagLeft, tagRight;
  KeyCounts firstA, biAD;
  Counts biLD, biLDLeft, biLDRight;
  KeyCounts words;  // eojeol surface -> analysis -> weight, the prior of firstA and biAD
  std::unordered_map<std::string, SidedCounts> biAF, biEF, biFF;
  KeyCounts nounAttribute;
  HadaMap hada;
  std::unordered_map<std::string, std::pair<int64_t, int64_t>> wagwa;  // text -> (JKB, JC)
  KeyCounts patterns;
  KeyCounts hadaTails;  // ending chains re-spelled after 하, by occurrence
  std::map<std::string, int64_t> skipped;
  const SenseInventory* senses = nullptr;  // homograph numbers for every known lemma
  std::vector<PairRecord> senseContext;    // written only when the examples made any
};

std::string cp(const char* utf8) {
  std::string out;
  toCp949(utf8, out);
  return out;
}

struct Literals {
  std::string fir = "FIR/FIR", fin = "FIN/FIN";
  std::string rago = cp("라고");
  std::string ha = cp("하");
  std::string xsvHa = cp("하/XSV"), xsaHa = cp("하/XSA");
  std::string wa = cp("와"), gwa = cp("과");
  std::string versionKey = cp("프라멕학습사전버전");
  std::string versionLemma = cp("버전");
};

const Literals& lit() {
  static const Literals l;
  return l;
}

void addPair(Collector& c, const std::string& left, const std::string& right, int64_t w) {
  c.morphPair[left + " " + right] += w;
  c.morphLeft[left] += w;
  c.morphRight[right] += w;
  std::string tl = tagOf(left), tr = tagOf(right);
  c.tagPair[tl + " " + tr] += w;
  c.tagLeft[tl] += w;
  c.tagRight[tr] += w;
}

// The root form of a merged 하다 stem inside a run: 공부하/VV -> 공부/NNG + 하/XSV.
bool rootMorphemes(const MorphemeList& ms, const HadaMap& hada, MorphemeList& out,
                   std::size_t& suffixIndex) {
  out.clear();
  suffixIndex = 0;
  bool any = false;
  for (const auto& m : ms) {
    if ((m.tag == "VV" || m.tag == "VA") && !any) {
      std::string utf8 = cp949ToUtf8(m.text);
      auto it = hada.find(utf8);
      if (it != hada.end() && !it->second.empty()) {
        // Most frequent root form.
        const std::string* best = nullptr;
        int64_t bestCount = -1;
        for (const auto& [root, n] : it->second)
          if (n > bestCount) best = &root, bestCount = n;
        std::vector<CorpusMorpheme> parts;
        std::string cpRoot;
        if (splitAnalysisUtf8(*best, parts) && parts.size() == 2) {
          for (const auto& p : parts) {
            Morpheme pm;
            if (!toCp949(p.lemma + "/" + p.tag, pm.text) || !parseMorpheme(pm)) return false;
            out.push_back(std::move(pm));
          }
          suffixIndex = out.size() - 1;
          any = true;
          continue;
        }
      }
    }
    out.push_back(m);
  }
  return any;
}

bool isPredicateTag(const std::string& t) {
  return t == "VV" || t == "VA" || t == "VX" || t == "XSV" || t == "XSA" || t == "VCN";
}

// The endings (and particles after them) that close a run behind a predicate stem ending
// on a syllable boundary, re-spelled after 하 as the key shapes the analyser looks up.
void addHadaTails(Collector& c, const MorphemeList& ms, const std::vector<KeyEntry>& entries) {
  std::size_t p = ms.size();
  for (std::size_t k = ms.size(); k-- > 0;) {
    const std::string& t = ms[k].tag;
    if (isPredicateTag(t)) {
      p = k;
      break;
    }
    if (t.empty() || (t[0] != 'E' && t[0] != 'J')) return;
  }
  if (p + 1 >= ms.size() || ms[p + 1].tag[0] != 'E') return;
  MorphemeList endings(ms.begin() + static_cast<std::ptrdiff_t>(p) + 1, ms.end());
  std::string joined;
  for (const auto& m : endings) joined += (joined.empty() ? "" : "+") + m.text;
  const KeyEntry* tail = nullptr;
  for (const auto& e : entries)
    if (!e.whole && e.analysis == joined) tail = &e;
  if (!tail || tail->key.rfind("  ", 0) == 0) return;
  const bool adjective = ms[p].tag == "VA" || ms[p].tag == "XSA";
  const std::string& ha = adjective ? lit().xsaHa : lit().xsvHa;
  for (const auto& f : hadaTailForms(tail->key, endings)) {
    c.hadaTails.add(f.surface, ha + "+" + f.analysis, 1);
    if (f.shared) c.hadaTails.add("  " + f.surface, f.analysis, 1);
  }
}

void addRun(Collector& c, const std::vector<EojeolRun>& runs, std::size_t i, int64_t w,
            bool lexicon) {
  const EojeolRun& r = runs[i];
  std::vector<KeyEntry> entries;
  if (!deriveKeys(r.text, r.morphemes, entries)) {
    // In the corpus that is an annotation slip (기대작이다 as 기대+작/VA+다): the run
    // teaches nothing. A lexicon's contractions (놔라, 길러놨) keep their whole word.
    c.skipped["analysis not aligned with its run"]++;
    if (!lexicon) return;
  }
  for (const auto& e : entries) c.ckma.add(e.key, e.whole ? e.analysis + "#" : e.analysis, w);
  if (!lexicon) addHadaTails(c, r.morphemes, entries);
  if (i > 0 && r.text != lit().rago)
    c.ckma.add(runs[i - 1].context + " " + r.text, r.analysis + "#", w);

  // Endings in the root form, so that an unseen noun + 하다 still splits at the suffix.
  MorphemeList root;
  std::size_t suffix = 0;
  if (rootMorphemes(r.morphemes, c.hada, root, suffix)) {
    std::vector<KeyEntry> rootEntries;
    deriveKeys(r.text, root, rootEntries);
    for (const auto& e : rootEntries) {
      if (e.whole) continue;
      if (e.analysis.rfind(lit().xsvHa, 0) == 0 || e.analysis.rfind(lit().xsaHa, 0) == 0)
        c.ckma.add(e.key, e.analysis, w);
    }
    addPair(c, root[suffix - 1].text, root[suffix].text, w);
  }

  // Connections inside the run and to its neighbours.
  const auto& ms = r.morphemes;
  addPair(c, i == 0 ? lit().fir : runs[i - 1].generalised, ms.front().text, w);
  for (std::size_t k = 0; k + 1 < ms.size(); ++k) addPair(c, ms[k].text, ms[k + 1].text, w);
  bool nextIsSymbol = i + 1 < runs.size() && runs[i + 1].cls != Hangul;
  addPair(c, ms.back().text, nextIsSymbol ? runs[i + 1].generalised : lit().fin, w);
  (void)lexicon;
}

void addEojeolToLexicon(Collector& c, const std::vector<EojeolRun>& runs, int64_t w,
                        bool lexicon) {
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (runs[i].cls == Hangul) addRun(c, runs, i, w, lexicon);
}

struct PreparedEojeol {
  std::string surface;   // CP949
  std::string analysis;  // CP949, whole eojeol
  std::vector<EojeolRun> runs;
  int head = -1;
  bool ok = false;
};

// Normalises and converts one eojeol; counts the reason when it cannot be used.
PreparedEojeol prepare(const CorpusEojeol& e, const SenseInventory* senses, HadaMap* hada,
                       std::map<std::string, int64_t>& skipped) {
  PreparedEojeol p;
  p.head = e.head;
  std::vector<CorpusMorpheme> ms = e.morphemes;
  NormaliseOptions opt;
  opt.oneConvention = true;
  opt.mendVowelJamo = true;
  opt.senses = senses;
  if (!normaliseMorphemes(ms, opt, hada)) {
    skipped["vowel jamo ending not mended"]++;
    return p;
  }
  if (!toCp949(e.surface, p.surface)) {
    skipped["characters CP949 lacks"]++;
    return p;
  }
  std::vector<CorpusMorpheme> cms;
  for (const auto& m : ms) {
    CorpusMorpheme x;
    if (!toCp949(m.lemma, x.lemma)) {
      skipped["characters CP949 lacks"]++;
      return p;
    }
    x.tag = m.tag;
    cms.push_back(std::move(x));
  }
  std::string reason;
  if (!cutEojeol(p.surface, cms, p.runs, &reason)) {
    skipped[reason]++;
    return p;
  }
  p.analysis = eojeolAnalysis(p.runs);
  p.ok = true;
  return p;
}

constexpr std::size_t kNoFocus = static_cast<std::size_t>(-1);

// Counts one sentence with weight w. With a focus eojeol (an analysed example whose
// only hand-given part is that eojeol's homograph), only the boundaries next to it
// count, and nothing that needs the rest of the sentence to be right.
void addSentenceToModel(Collector& c, const std::vector<PreparedEojeol>& es, int64_t w = 1,
                        std::size_t focus = kNoFocus) {
  auto sided = [w](std::unordered_map<std::string, SidedCounts>& t, const std::string& key,
                   const std::string& l, const std::string& r) {
    auto& s = t[key];
    s.left[l] += w;
    s.right[r] += w;
  };
  if (!es.empty() && es[0].ok && (focus == kNoFocus || focus == 0))
    c.firstA.add(es[0].surface, es[0].analysis, w);
  for (std::size_t k = 0; k < es.size(); ++k)
    if (es[k].ok && (focus == kNoFocus || k == focus)) c.words.add(es[k].surface, es[k].analysis, w);
  for (std::size_t k = 0; k + 1 < es.size(); ++k) {
    const auto& L = es[k];
    const auto& R = es[k + 1];
    if (!L.ok || !R.ok) continue;
    if (focus != kNoFocus && k != focus && k + 1 != focus) continue;
    std::string f = firstMorphemeOf(R.analysis);
    std::string l = lastMorphemeOf(L.analysis);
    // An example teaches only what its homograph number says: keys without the numbered
    // morpheme would repeat the first pass's own choices as evidence.
    const bool numbered = focus == kNoFocus || k == focus ? true : f.find("__") != std::string::npos;
    const bool numberedLD = focus == kNoFocus || (k == focus ? l : f).find("__") != std::string::npos;
    if (!numbered) continue;
    c.biAD.add(L.surface + " " + f, L.analysis, w);
    if (numberedLD) {
      c.biLD[l + " " + f] += w;
      c.biLDLeft[l] += w;
      c.biLDRight[f] += w;
    }
    std::string prefix = firstBytes(R.surface, 4);
    sided(c.biAF, L.surface + " " + prefix, L.analysis, f);
    sided(c.biEF, lastBytes(L.surface, 4) + " " + prefix, l, f);
    std::string ft = tagOf(f);
    if (!ft.empty() && ft[0] == 'V') {
      std::string stem = verbStemOf(f);
      if (stem.size() <= 4) {
        sided(c.biAF, L.surface + " " + stem + " x", L.analysis, f);
        sided(c.biEF, lastBytes(L.surface, 4) + " " + stem + " x", l, f);
      }
      // Noun before a particle, then the verb.
      std::string lt = tagOf(L.analysis);
      if (!lt.empty() && lt[0] == 'J') {
        const auto& runs = L.runs;
        // Morphemes of the whole eojeol in order.
        std::vector<const Morpheme*> all;
        for (const auto& r : runs)
          for (const auto& m : r.morphemes) all.push_back(&m);
        for (std::size_t x = all.size() >= 2 ? all.size() - 1 : 0; x-- > 0;) {
          const Morpheme& m = *all[x];
          if (!m.tag.empty() && (m.tag[0] == 'N' || m.tag[0] == 'X')) {
            sided(c.biFF, lemmaWithoutSense(m) + " " + stem, m.text, f);
            break;
          }
        }
      }
    }
    // 와/과 ending an eojeol: which following words take it as a case particle.
    std::string lastLemma = l.substr(0, l.rfind('/'));
    std::string lastTag = tagOf(l);
    if (focus == kNoFocus && (lastLemma == lit().wa || lastLemma == lit().gwa) &&
        (lastTag == "JKB" || lastTag == "JC") &&
        (ft == "NNG" || ft == "VV" || ft == "VA")) {
      auto& n = c.wagwa[f];
      (lastTag == "JKB" ? n.first : n.second) += w;
    }
  }
  if (focus != kNoFocus) return;
  // Noun attributes: the morphemes around each noun.
  for (std::size_t k = 0; k < es.size(); ++k) {
    if (!es[k].ok) continue;
    std::vector<const Morpheme*> all;
    for (const auto& r : es[k].runs)
      for (const auto& m : r.morphemes) all.push_back(&m);
    for (std::size_t x = 0; x < all.size(); ++x) {
      const Morpheme& m = *all[x];
      if (m.tag != "NNG" && m.tag != "NNP") continue;
      std::string next = x + 1 < all.size() ? all[x + 1]->text : std::string("$");
      c.nounAttribute.add(m.lemma, ">" + next, 1);
      if (x > 0) c.nounAttribute.add(m.lemma, "<" + all[x - 1]->text, 1);
      if (x + 1 == all.size() && k + 1 < es.size() && es[k + 1].ok)
        c.nounAttribute.add(m.lemma, "^" + firstMorphemeOf(es[k + 1].analysis), 1);
    }
  }
  // Predicate patterns: which particles the arguments of a verb end in.
  for (std::size_t k = 0; k < es.size(); ++k) {
    int h = es[k].head;
    if (!es[k].ok || h < 0 || static_cast<std::size_t>(h) >= es.size() || !es[h].ok) continue;
    std::string l = lastMorphemeOf(es[k].analysis);
    std::string lt = tagOf(l);
    if (lt.empty() || lt[0] != 'J') continue;
    for (const auto& r : es[h].runs) {
      bool done = false;
      for (const auto& m : r.morphemes) {
        if (m.tag == "VV") {
          c.patterns.add(m.text, l.substr(0, l.rfind('/')), 1);
          done = true;
          break;
        }
      }
      if (done) break;
    }
  }
}

// ---- values ---------------------------------------------------------------------

std::string candidateText(const Counts& analyses) {
  std::vector<std::pair<std::string, int64_t>> v(analyses.begin(), analyses.end());
  std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::string out = std::to_string(v.size());
  for (const auto& [a, n] : v) {
    out += ' ';
    out += a;
    out += ' ';
    out += std::to_string(n);
  }
  return out;
}

std::string countList(const Counts& analyses) {
  std::vector<std::pair<std::string, int64_t>> v(analyses.begin(), analyses.end());
  std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::string out;
  for (const auto& [a, n] : v) {
    if (!out.empty()) out += ' ';
    out += a;
    out += ' ';
    out += std::to_string(n);
  }
  return out;
}

std::string formatWeight(double w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", w);
  return buf;
}

std::string weightedList(const SidedCounts& s) {
  auto sorted = [](const Counts& c) {
    std::vector<std::pair<std::string, int64_t>> v(c.begin(), c.end());
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
      return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return v;
  };
  auto l = sorted(s.left), r = sorted(s.right);
  int64_t lt = 0, rt = 0;
  for (const auto& x : l) lt += x.second;
  for (const auto& x : r) rt += x.second;
  std::string out = std::to_string(l.size());
  for (const auto& [e, n] : l) out += " " + e + " " + formatWeight(double(n) / double(lt));
  for (const auto& [e, n] : r) out += " " + e + " " + formatWeight(double(n) / double(rt));
  return out;
}

std::string doubleBytes(double v) {
  std::string out(8, '\0');
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return out;
}

// Observed over expected: N * c(x,y) / (c(x,.) * c(.,y)).
void connectionRecords(const Counts& pairs, const Counts& left, const Counts& right,
                       std::vector<PairRecord>& out) {
  double n = 0;
  for (const auto& [k, v] : pairs) n += double(v);
  for (const auto& [k, v] : pairs) {
    std::size_t sp = k.find(' ');
    double cl = double(left.at(k.substr(0, sp)));
    double cr = double(right.at(k.substr(sp + 1)));
    out.push_back({k, doubleBytes(n * double(v) / (cl * cr))});
  }
}

// Connection records for pairs that were never seen although independence predicts
// them: a frequent noun before a frequent verb- or adjective-forming suffix.
void unseenPairRecords(const Counts& pairs, const Counts& left, const Counts& right,
                       double count, double minExpected, std::vector<PairRecord>& out) {
  if (count <= 0) return;
  double n = 0;
  for (const auto& [k, v] : pairs) n += double(v);
  std::vector<std::pair<const std::string*, double>> lefts, rights;
  for (const auto& [m, v] : left) {
    std::string t = tagOf(m);
    if (t == "NNG" || t == "NNP" || t == "XR") lefts.push_back({&m, double(v)});
  }
  for (const auto& [m, v] : right) {
    std::string t = tagOf(m);
    if (t == "XSV" || t == "XSA") rights.push_back({&m, double(v)});
  }
  auto byName = [](const auto& a, const auto& b) { return *a.first < *b.first; };
  std::sort(lefts.begin(), lefts.end(), byName);
  std::sort(rights.begin(), rights.end(), byName);
  for (const auto& [r, cr] : rights)
    for (const auto& [l, cl] : lefts) {
      if (cl * cr / n < minExpected) continue;
      std::string key = *l + " " + *r;
      if (pairs.count(key)) continue;
      out.push_back({key, doubleBytes(n * count / (cl * cr))});
    }
}

void sortRecords(std::vector<PairRecord>& r) {
  std::sort(r.begin(), r.end(), [](const PairRecord& a, const PairRecord& b) { return a.key < b.key; });
  // Keys are unique by construction except where a pair key and a word key meet; keep
  // the first (writePair does the same).
}

// ---- sources --------------------------------------------------------------------

int64_t lexiconScore(int64_t freq) {
  int64_t s = 1;
  while (freq >= 10 && s < 9) freq /= 10, ++s;
  return s;
}

bool allHangulText(const std::string& cp949) {
  if (cp949.empty()) return false;
  const char* p = cp949.data();
  const char* end = p + cp949.size();
  while (p < end) {
    int len = 1;
    if (classifyChar(p, end, &len) != Hangul) return false;
    p += len;
  }
  return true;
}

// An (eojeol or piece, analysis) pair from a lexicon, in the corpus convention.
void addLexiconForm(Collector& c, const std::string& surface, std::vector<CorpusMorpheme> ms,
                    int64_t w, bool wholeWord, const std::string& source, BuildSummary& summary) {
  CorpusEojeol e{surface, std::move(ms), -1};
  PreparedEojeol p = prepare(e, c.senses, &c.hada, c.skipped);
  if (!p.ok) {
    c.skipped[source + ": unusable entry"]++;
    return;
  }
  summary.lexiconEntries[source]++;
  if (wholeWord) {
    // A whole word stops the analyser from looking at the pieces: when the lexicons
    // bring the first whole-word analysis of a spelling that is also a noun (치키+ㄴ for
    // 치킨), the noun becomes a whole-word analysis too, with its piece score.
    if (p.runs.size() == 1 && p.runs[0].cls == Hangul) {
      auto it = c.ckma.map.find(p.runs[0].text);
      if (it != c.ckma.map.end()) {
        std::vector<std::pair<std::string, int64_t>> nouns;
        bool anyWhole = false;
        for (const auto& [a, n] : it->second) {
          if (a.back() == '#') anyWhole = true;
          else if (a.find('+') == std::string::npos && tagOf(a).rfind('N', 0) == 0)
            nouns.emplace_back(a, n);
        }
        if (!anyWhole)
          for (const auto& [a, n] : nouns) it->second[a + "#"] = n;
      }
    }
    addEojeolToLexicon(c, p.runs, w, true);
    return;
  }
  // A piece: only its single-run analysis as a plain key, plus what it splits into.
  if (p.runs.size() != 1 || p.runs[0].cls != Hangul) return;
  std::vector<KeyEntry> entries;
  deriveKeys(p.runs[0].text, p.runs[0].morphemes, entries);
  for (const auto& k : entries) c.ckma.add(k.key, k.analysis, w);
  const auto& rm = p.runs[0].morphemes;
  for (std::size_t k = 0; k + 1 < rm.size(); ++k) addPair(c, rm[k].text, rm[k + 1].text, w);
}

bool endsAsWord(const std::vector<CorpusMorpheme>& ms) {
  if (ms.empty()) return false;
  const std::string& t = ms.back().tag;
  return !t.empty() && (t[0] == 'E' || t[0] == 'J');
}

void readKomoranWords(Collector& c, const std::string& path, int64_t scale, BuildSummary& s) {
  std::ifstream in(path);
  if (!in) return;
  std::string line;
  const std::string src = "komoran/dic.word";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto cols = splitOn(line, '\t');
    if (cols.size() < 2 || cols[0].empty()) {
      c.skipped[src + ": wrong column count"]++;
      continue;
    }
    for (std::size_t i = 1; i < cols.size(); ++i) {
      std::size_t colon = cols[i].rfind(':');
      if (colon == std::string::npos || colon == 0) {
        c.skipped[src + ": malformed tag:count"]++;
        continue;
      }
      std::string tag = cols[i].substr(0, colon);
      int64_t freq = std::atoll(cols[i].c_str() + colon + 1);
      if (!isSejongTag(tag) || tag == "NA" || tag[0] == 'S') {
        c.skipped[src + ": tag outside tag set"]++;
        continue;
      }
      std::vector<CorpusMorpheme> ms{{cols[0], tag}};
      NormaliseOptions no;
      no.senses = c.senses;
      normaliseMorphemes(ms, no);
      std::string key, lemma;
      if (!toCp949(cols[0], key) || !toCp949(ms[0].lemma, lemma)) {
        c.skipped["characters CP949 lacks"]++;
        continue;
      }
      if (!allHangulText(key)) {
        c.skipped[src + ": not a Hangul morpheme"]++;
        continue;
      }
      c.ckma.add(key, lemma + "/" + ms[0].tag, scale * lexiconScore(freq));
      s.lexiconEntries[src]++;
    }
  }
}

bool parseSpacedAnalysis(const std::string& text, char sep, std::vector<CorpusMorpheme>& ms) {
  ms.clear();
  for (std::string piece : splitOn(text, sep)) {
    while (!piece.empty() && piece.front() == ' ') piece.erase(piece.begin());
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    if (piece.empty()) continue;
    std::size_t slash = piece.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == piece.size()) return false;
    ms.push_back({piece.substr(0, slash), piece.substr(slash + 1)});
    if (!isSejongTag(ms.back().tag)) return false;
  }
  return !ms.empty();
}

void readKomoranIrregular(Collector& c, const std::string& path, int64_t scale,
                          BuildSummary& s) {
  std::ifstream in(path);
  if (!in) return;
  std::string line;
  const std::string src = "komoran/dic.irregular";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto cols = splitOn(line, '\t');
    if (cols.size() < 2) {
      c.skipped[src + ": wrong column count"]++;
      continue;
    }
    // Alternatives are tab-separated; the first (most frequent) one is taken.
    std::string a = cols[1];
    std::size_t colon = a.rfind(':');
    int64_t freq = 1;
    if (colon != std::string::npos) {
      freq = std::atoll(a.c_str() + colon + 1);
      a.resize(colon);
    }
    std::vector<CorpusMorpheme> ms;
    if (!parseSpacedAnalysis(a, ' ', ms)) {
      c.skipped[src + ": malformed analysis"]++;
      continue;
    }
    addLexiconForm(c, cols[0], ms, scale * lexiconScore(freq), false, src, s);
  }
}

void readPreanalysed(Collector& c, const std::string& path, int64_t w, BuildSummary& s) {
  std::ifstream in(path);
  if (!in) return;
  std::string line;
  const std::string src = "khaiii/preanal.auto";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto cols = splitOn(line, '\t');
    if (cols.size() != 2 || cols[0].empty()) {
      c.skipped[src + ": wrong column count"]++;
      continue;
    }
    // A '*' marks an eojeol beginning, not a whole eojeol; its analysis is partial.
    if (cols[0].back() == '*') continue;
    std::vector<CorpusMorpheme> ms;
    if (!parseSpacedAnalysis(cols[1], '+', ms)) {
      c.skipped[src + ": malformed analysis"]++;
      continue;
    }
    addLexiconForm(c, cols[0], ms, w, true, src, s);
  }
}

void readInflections(Collector& c, const std::string& path, int64_t w, BuildSummary& s) {
  std::ifstream in(path);
  if (!in) return;
  std::string line;
  const std::string src = "mecab-ko-dic-seed/Inflect.csv";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto cols = splitOn(line, ',');
    if (cols.size() != 12 || cols[0].empty()) {
      c.skipped[src + ": wrong column count"]++;
      continue;
    }
    std::vector<CorpusMorpheme> ms;
    bool ok = true;
    for (const std::string& piece : splitOn(cols[11], '+')) {
      auto f = splitOn(piece, '/');
      if (f.size() < 2 || f[0].empty() || !isSejongTag(f[1])) {
        ok = false;
        break;
      }
      ms.push_back({f[0], f[1]});
    }
    if (!ok || ms.empty()) {
      c.skipped[src + ": malformed decomposition"]++;
      continue;
    }
    // A morpheme written twice in a row is a slip of the table (부터 as 부터/JX+부터/JX).
    bool repeated = false;
    for (std::size_t i = 1; i < ms.size(); ++i)
      repeated = repeated || (ms[i].lemma == ms[i - 1].lemma && ms[i].tag == ms[i - 1].tag);
    if (repeated) {
      c.skipped[src + ": morpheme repeated"]++;
      continue;
    }
    addLexiconForm(c, cols[0], ms, w, endsAsWord(ms), src, s);
  }
}

// ---- writing --------------------------------------------------------------------

bool writeOne(const std::string& dir, const std::string& name, std::vector<PairRecord> records,
              PairSummary& ps, std::string* error) {
  sortRecords(records);
  ps.name = name;
  ps.records = records.size();
  std::string base = dir + "/" + name;
  if (!writePair(base, records, chooseModuli(records.size()), error)) return false;
  std::error_code ec;
  ps.bodyBytes = fs::file_size(base + ".dic", ec);
  ps.indexBytes = fs::file_size(base + ".idx", ec);
  return true;
}

std::vector<PairRecord> keyCountRecords(const KeyCounts& k, bool candidate, int64_t minTotal) {
  std::vector<PairRecord> out;
  out.reserve(k.map.size());
  for (const auto& [key, counts] : k.map) {
    int64_t total = 0;
    for (const auto& [a, n] : counts) total += n;
    if (total < minTotal) continue;
    out.push_back({key, candidate ? candidateText(counts) : countList(counts)});
  }
  return out;
}

std::vector<PairRecord> sidedRecords(const std::unordered_map<std::string, SidedCounts>& t,
                                     int64_t minTotal) {
  std::vector<PairRecord> out;
  for (const auto& [key, s] : t) {
    int64_t total = 0;
    for (const auto& [a, n] : s.left) total += n;
    if (total < minTotal) continue;
    out.push_back({key, weightedList(s)});
  }
  return out;
}

// Whole-word analyses of a word in the lexicon, by weight (the '#' mark removed).
Counts wholeWordAnalyses(const Collector& c, std::string_view word) {
  Counts out;
  auto it = c.ckma.map.find(std::string(word));
  if (it == c.ckma.map.end()) return out;
  for (const auto& [a, n] : it->second)
    if (!a.empty() && a.back() == '#') out[a.substr(0, a.size() - 1)] += n;
  return out;
}

// The corpus analysis counts of a whole eojeol surface (empty when never seen).
const Counts& wordAnalysisCounts(const Collector& c, const std::string& surface) {
  static const Counts none;
  auto w = c.words.map.find(surface);
  return w == c.words.map.end() ? none : w->second;
}

std::vector<PairRecord> contextRecords(const Collector& c, const BuildOptions& opt) {
  std::vector<PairRecord> out;
  out.reserve(c.biAD.map.size());
  for (const auto& [key, counts] : c.biAD.map) {
    int64_t total = 0;
    for (const auto& [a, n] : counts) total += n;
    if (total < opt.adMinCount) continue;
    std::size_t space = key.rfind(' ');
    if (space == std::string::npos) space = key.size();
    const std::string word = key.substr(0, space);
    if (opt.adDropLexiconBest && counts.size() == 1) {
      Counts lexicon = wholeWordAnalyses(c, word);
      const std::string* best = nullptr;
      int64_t bestN = -1;
      for (const auto& [a, n] : lexicon)
        if (n > bestN || (n == bestN && a < *best)) best = &a, bestN = n;
      if (best && *best == counts.begin()->first) continue;
    }
    if (opt.adPrior > 0 || opt.adScale > 1) {
      out.push_back({key, countList(smoothWithPrior(counts, wordAnalysisCounts(c, word),
                                                    opt.adPrior, opt.adScale))});
    } else {
      out.push_back({key, countList(counts)});
    }
  }
  return out;
}

std::vector<PairRecord> firstWordRecords(const Collector& c, const BuildOptions& opt) {
  if (opt.firstPrior <= 0 && opt.firstScale <= 1) return keyCountRecords(c.firstA, false, 0);
  std::vector<PairRecord> out;
  out.reserve(c.firstA.map.size());
  for (const auto& [key, counts] : c.firstA.map) {
    out.push_back({key, countList(smoothWithPrior(counts, wordAnalysisCounts(c, key),
                                                  opt.firstPrior, opt.firstScale))});
  }
  return out;
}

std::vector<PairRecord> morphemeContextRecords(const Collector& c, const BuildOptions& opt) {
  std::vector<PairRecord> out;
  int64_t total = 0;
  if (opt.ldRatioScale > 0)
    for (const auto& [k, n] : c.biLD) total += n;
  for (const auto& [k, n] : c.biLD) {
    if (n < opt.ldMinCount) continue;
    if (opt.ldRatioScale <= 0) {
      out.push_back({k, std::to_string(n)});
      continue;
    }
    std::size_t space = k.find(' ');
    auto l = c.biLDLeft.find(k.substr(0, space)), r = c.biLDRight.find(k.substr(space + 1));
    out.push_back({k, std::to_string(ratioValue(n, l == c.biLDLeft.end() ? 0 : l->second,
                                                r == c.biLDRight.end() ? 0 : r->second, total,
                                                opt.ldRatioScale, opt.ldRatioPrior))});
  }
  return out;
}

void progress(std::ostream* log, const std::string& text) {
  if (log) *log << "pramek-dict: " << text << std::endl;
}

// Every pair and word list the counts give (the enrichment pairs stay empty here).
std::map<std::string, std::vector<PairRecord>> makeTables(const Collector& c, const BuildOptions& opt,
                                                         const std::string& version) {
  std::map<std::string, std::vector<PairRecord>> tables;
  {
    auto& r = tables["ckma"];
    r = keyCountRecords(c.ckma, true, 0);
    connectionRecords(c.morphPair, c.morphLeft, c.morphRight, r);
    unseenPairRecords(c.morphPair, c.morphLeft, c.morphRight, opt.unseenPairCount,
                      opt.unseenPairMinExpected, r);
    connectionRecords(c.tagPair, c.tagLeft, c.tagRight, r);
    r.push_back({lit().versionKey, "1 " + lit().versionLemma + version + "/NNG# 1"});
  }
  tables["firstA"] = firstWordRecords(c, opt);
  if (!c.senseContext.empty()) tables["sense_context"] = c.senseContext;
  tables["biAD"] = contextRecords(c, opt);
  tables["biLD"] = morphemeContextRecords(c, opt);
  if (opt.afPrior > 0) {
    // Mixed counts at a fine scale; the list is normalised when written.
    std::unordered_map<std::string, SidedCounts> mixed;
    for (const auto& [key, s] : c.biAF) {
      int64_t total = 0;
      for (const auto& [a, n] : s.left) total += n;
      if (total < 2) continue;
      SidedCounts m{smoothWithPrior(s.left, wordAnalysisCounts(c, key.substr(0, key.find(' '))),
                                    opt.afPrior, 1000),
                    s.right};
      mixed.emplace(key, std::move(m));
    }
    tables["biAF"] = sidedRecords(mixed, 2);
  } else {
    tables["biAF"] = sidedRecords(c.biAF, 2);
  }
  tables["biEF"] = sidedRecords(c.biEF, 2);
  tables["biFF"] = sidedRecords(c.biFF, 2);
  {
    auto& r = tables["nounAttributeM"];
    for (const auto& [noun, attrs] : c.nounAttribute.map) {
      std::vector<std::pair<std::string, int64_t>> v(attrs.begin(), attrs.end());
      int64_t total = 0;
      for (const auto& a : v) total += a.second;
      if (total < 3) continue;
      std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
      });
      if (v.size() > 30) v.resize(30);
      std::string val;
      for (const auto& [a, n] : v) val += (val.empty() ? "" : " ") + a + " " + std::to_string(n);
      r.push_back({noun, val});
    }
  }
  {
    auto& r = tables["hadaVerb"];
    for (const auto& [stem, roots] : c.hada) {
      const std::string* best = nullptr;
      int64_t bestCount = -1;
      for (const auto& [root, n] : roots)
        if (n > bestCount) best = &root, bestCount = n;
      std::string k, v;
      if (toCp949(stem, k) && toCp949(*best, v)) r.push_back({k, v});
    }
  }
  {
    auto& r = tables["predicate_patterns"];
    for (const auto& [verb, words] : c.patterns.map) {
      std::vector<std::pair<std::string, int64_t>> v;
      for (const auto& [w, n] : words)
        if (n >= 2) v.push_back({w, n});
      if (v.empty()) continue;
      std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
      });
      std::string val;
      for (const auto& [w, n] : v) val += (val.empty() ? "" : " ") + w;
      r.push_back({verb, val});
    }
  }
  for (const char* name : {"separate_compound", "wsd_info", "wsd_info_UCS2LE", "semantic_ctg",
                           "hanja_mapping", "hanja_mapping2_UCS2LE"})
    tables[name];

  return tables;
}

bool writeTables(const fs::path& tmp, std::map<std::string, std::vector<PairRecord>> tables,
                 const Collector& c, const BuildOptions& opt, std::vector<PairSummary>& pairs,
                 std::string* error) {
  std::vector<std::pair<std::string, std::vector<PairRecord>>> jobs(
      std::make_move_iterator(tables.begin()), std::make_move_iterator(tables.end()));
  std::vector<PairSummary> sums(jobs.size());
  std::vector<std::string> errs(jobs.size());
  std::vector<char> oks(jobs.size(), 0);
  unsigned threads = opt.threads > 0 ? unsigned(opt.threads) : std::max(1u, std::thread::hardware_concurrency());
  {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::min<unsigned>(threads, unsigned(jobs.size())); ++t) {
      pool.emplace_back([&] {
        for (std::size_t j; (j = next.fetch_add(1)) < jobs.size();)
          oks[j] = writeOne(tmp.string(), jobs[j].first, std::move(jobs[j].second), sums[j], &errs[j]);
      });
    }
    for (auto& th : pool) th.join();
  }
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    if (!oks[j]) {
      if (error) *error = "writing " + jobs[j].first + ": " + errs[j];
      return false;
    }
    pairs.push_back(sums[j]);
  }
  // Word lists.
  {
    std::ostringstream w, h;
    std::map<std::string, std::pair<int64_t, int64_t>> sorted(c.wagwa.begin(), c.wagwa.end());
    for (const auto& [text, n] : sorted)
      if (n.first >= 2 && n.first > n.second) w << text << "\n";
    for (const auto& [stem, roots] : c.hada) {
      for (const auto& [root, n] : roots) {
        std::vector<CorpusMorpheme> parts;
        if (!splitAnalysisUtf8(root, parts) || parts.size() != 2 || parts[1].tag != "XSV") continue;
        std::string k, f;
        if (toCp949(parts[0].lemma + "/" + parts[0].tag, k) && toCp949(stem, f)) h << k << " " << f << "\n";
      }
    }
    std::string why;
    if (!writeOutputFile((tmp / "wagwa-des-noun-verb.txt").string(), w.str(), why) ||
        !writeOutputFile((tmp / "hadaNNG2.txt").string(), h.str(), why)) {
      if (error) *error = "cannot write the word lists in " + tmp.string() + ": " + why;
      return false;
    }
  }
  return true;
}

// An eojeol as the engine analysed it, cut into runs like a corpus eojeol (the analysis
// is already in the training convention, so it is not normalised again).
PreparedEojeol prepareAnalysed(const AnalysedEojeol& e) {
  PreparedEojeol p;
  p.surface = e.surface;
  std::vector<CorpusMorpheme> ms;
  if (!splitAnalysisUtf8(e.analysis, ms)) return p;  // the byte rules hold for CP949 too
  if (!cutEojeol(p.surface, ms, p.runs, nullptr)) return p;
  p.analysis = eojeolAnalysis(p.runs);
  p.ok = true;
  return p;
}

// The first pass: today's dictionary into a scratch folder, the engine on it over the
// training examples, and the marked examples counted into c. Then the sibling
// candidates. Counts go to summary.skipped.
bool addSenseTraining(Collector& c, const BuildOptions& opt, BuildSummary& summary,
                      std::ostream* log, std::string* error) {
  if (!c.senses) return true;
  if (opt.senseModelWeight > 0 || opt.senseLexiconWeight > 0) {
    fs::path pass = fs::absolute(opt.outDir).lexically_normal();
    if (pass.filename().empty()) pass = pass.parent_path();
    pass += ".sense-pass";
    std::error_code ec;
    fs::remove_all(pass, ec);
    fs::create_directories(pass / "data", ec);
    if (ec) {
      if (error) *error = "cannot create " + pass.string() + ": " + ec.message();
      return false;
    }
    progress(log, "homograph examples: first pass into " + pass.string());
    std::vector<PairSummary> ignored;
    if (!writeTables(pass / "data", makeTables(c, opt, summary.version), c, opt, ignored, error)) {
      fs::remove_all(pass, ec);
      return false;
    }
    const std::string cfg = (pass / "vekcfg.txt").string();
    {
      std::string why;
      if (!writeOutputFile(cfg, std::string(kSensePassSettings) + "VEK_DIR " + (pass / "data").string() + "/\n",
                           why)) {
        if (error) *error = "cannot write " + cfg + ": " + why;
        fs::remove_all(pass, ec);
        return false;
      }
    }
    std::string engineError;
    bool engineOk = true;
    BatchAnalyser analyse = [&](const std::vector<std::string>& texts) {
      std::vector<AnalysedText> out;
      if (!analyseWithEngine(cfg, texts, opt.threads, out, &engineError)) engineOk = false;
      return out;
    };
    EnrichCounts counts;
    SenseEvidence ev = collectSenseEvidence(*c.senses, analyse, counts, opt.sensePhrases);
    if (engineOk && opt.senseContext) {
      std::vector<DefinitionText> defs = definitionTexts(*c.senses);
      std::vector<std::string> defTexts;
      for (const auto& d : defs) defTexts.push_back(d.text);
      std::vector<AnalysedText> analysedDefs = opt.senseContextDefinitionWeight > 0 ? analyse(defTexts)
                                                                                   : std::vector<AnalysedText>();
      SenseContextOptions so;
      so.phraseWeight = opt.senseContextPhraseWeight;
      so.definitionWeight = opt.senseContextDefinitionWeight;
      so.maxFeatures = opt.senseContextMaxFeatures;
      so.hanja = opt.senseContextHanja;
      so.definitionClasses = opt.senseContextDefinitionClasses;
      readSenseWeights(opt.senseContextWeights, so.weights);
      c.senseContext = senseContextRecords(*c.senses, ev, defs, analysedDefs, so);
      progress(log, "sentence-context sense model: " + std::to_string(c.senseContext.size() - 1) +
                        " lemmas, " + std::to_string(defs.size()) + " definitions");
    }
    fs::remove_all(pass, ec);
    if (!engineOk) {
      if (error) *error = "homograph examples: " + engineError;
      return false;
    }
    for (std::size_t i = 0; i < ev.texts.size(); ++i) {
      std::vector<PreparedEojeol> es;
      for (const auto& e : ev.texts[i]) es.push_back(prepareAnalysed(e));
      const auto focus = static_cast<std::size_t>(ev.headword[i]);
      if (!es[focus].ok) {
        counts.add("sense examples: headword eojeol not aligned with its analysis");
        continue;
      }
      const bool phrase = ev.phrase[i];
      const int64_t lexiconWeight = phrase ? opt.sensePhraseLexiconWeight : opt.senseLexiconWeight;
      const int64_t modelWeight = phrase ? opt.sensePhraseModelWeight : opt.senseModelWeight;
      if (lexiconWeight > 0) addEojeolToLexicon(c, es[focus].runs, lexiconWeight, true);
      if (modelWeight > 0) addSentenceToModel(c, es, modelWeight, focus);
    }
    for (const auto& [k, v] : counts.byReason) summary.senseTraining[k] += v;
    progress(log, "homograph examples: " + std::to_string(ev.texts.size()) + " analysed examples counted");
  }
  if (opt.siblingScale > 0 && opt.siblingLimit > 0) {
    int64_t n = addSiblingAnalyses(c.ckma.map, *c.senses, opt.siblingScale, opt.siblingLimit);
    summary.senseTraining["sibling analyses added"] += n;
    progress(log, "homograph siblings: " + std::to_string(n) + " analyses added");
  }
  return true;
}

}  // namespace

bool loadTrainingCorpus(const std::string& dataDir, std::vector<CorpusSentence>& out,
                        BuildSummary& summary, std::string* error) {
  const std::string gsd = dataDir + "/corpora/gsd/";
  std::vector<CorpusSentence> train;
  std::string err;
  bool haveGsd = readConlluFile(gsd + "ko-gsd-ud-train.conllu", CorpusFormat::Sejong, train,
                                summary.reading, &err);
  if (haveGsd) {
    const auto heldText = gsdHeldOutTexts(gsd);
    for (auto& s : train) {
      if (heldText.count(sentenceText(s))) {
        summary.excludedOverlap++;
        continue;
      }
      out.push_back(std::move(s));
    }
  }
  const std::string kaist = dataDir + "/corpora/kaist/";
  std::error_code ec;
  if (fs::is_directory(kaist, ec)) {
    for (const auto& f : kaistTrainingFiles(kaist)) readConlluFile(f, CorpusFormat::Kaist, out, summary.reading, nullptr);
  }
  if (out.empty()) {
    if (error) *error = "no training sentences under " + dataDir + "/corpora" + (err.empty() ? "" : " (" + err + ")");
    return false;
  }
  return true;
}

std::vector<MissingSource> missingSources(const BuildOptions& opt) {
  std::vector<MissingSource> missing;
  auto need = [&](const std::string& path, const std::string& gives) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) missing.push_back({path, gives});
  };
  const std::string data = opt.dataDir + "/";
  need(data + "dictionary/nikl-entries.jsonl", "homograph numbers, sense descriptions and their training examples");
  if (opt.useLexicons) {
    if (opt.komoranWordScale > 0) need(data + "lexicons/komoran/dic.word", "KOMORAN morphemes for the lexicon");
    if (opt.komoranIrregularScale > 0)
      need(data + "lexicons/komoran/dic.irregular", "KOMORAN irregular forms for the lexicon");
    if (opt.preanalysedWeight > 0) need(data + "lexicons/khaiii/preanal.auto", "pre-analysed eojeol for the lexicon");
    if (opt.inflectionWeight > 0)
      need(data + "lexicons/mecab-ko-dic-seed/Inflect.csv", "inflected forms for the lexicon");
  }
  if (opt.enrich) {
    const EnrichOptions e;
    need(data + "semantic/wn-wikt-kor.tab", "Korean WordNet lemmas for the semantic categories");
    need(e.wordnetNouns, "WordNet's noun classes for the semantic categories (Debian package wordnet-base)");
    need(e.hanjaWordList, "the Hanja word list for the Hanja mapping (Debian package libhangul-data)");
    need(e.unihanMappings, "the education Hanja levels for the Hanja mapping (Debian package unicode-data)");
    if (!fs::is_directory(data + "lexicons/mecab-ko-dic-seed"))
      missing.push_back({data + "lexicons/mecab-ko-dic-seed", "the seed compounds for the compound splits"});
  }
  return missing;
}

std::string dictionaryFolderSettings() {
  static const char kShipped[] = {
#include "default_settings.inc"
  };
  std::string settings(kShipped, sizeof kShipped - 1);
  std::string out;
  std::istringstream in(settings);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("VEK_DIR ", 0) == 0) line = "VEK_DIR ./";
    out += line + "\n";
  }
  return out;
}

bool buildDictionary(const BuildOptions& opt, BuildSummary& summary, std::string* error,
                     std::ostream* log) {
  // Every source is looked for first, so that a missing one stops the build before the
  // work rather than leaving a dictionary without its pairs.
  std::map<std::string, int64_t> leftOut;
  for (const MissingSource& m : missingSources(opt)) {
    if (!opt.allowMissing) {
      if (error)
        *error = "cannot read " + m.path + " (" + m.gives +
                 "); install it (scripts/setup.sh) or give --allow-missing to build without it";
      return false;
    }
    leftOut["source missing, built without it: " + m.path + " (" + m.gives + ")"]++;
  }
  std::vector<CorpusSentence> corpus;
  progress(log, "reading corpora under " + opt.dataDir);
  if (!loadTrainingCorpus(opt.dataDir, corpus, summary, error)) return false;
  if (opt.limitSentences > 0 && static_cast<int64_t>(corpus.size()) > opt.limitSentences)
    corpus.resize(static_cast<std::size_t>(opt.limitSentences));
  summary.trainingSentences = static_cast<int64_t>(corpus.size());

  Collector c;
  // The corpus and the lexicons name each lemma with the same homograph number the
  // enrichment pairs are keyed by.
  SenseInventory senses;
  {
    const std::string nikl = opt.dataDir + "/dictionary/nikl-entries.jsonl";
    std::error_code ec;
    if (fs::exists(nikl, ec)) {
      EnrichCounts counts;
      std::string err;
      if (senses.readFile(nikl, counts, &err)) c.senses = &senses;
      else c.skipped["sense numbers not attached (" + err + ")"]++;
      // Malformed entries, counted by reason; the homograph order for the corpus comes
      // from the training examples.
      for (const auto& [k, v] : counts.byReason)
        if (k.rfind("nikl: ", 0) == 0 && k != "nikl: lines read") c.skipped[k] += v;
      if (c.senses) countTrainingExamples(senses);
    }
  }
  // Corpus first, so that the 하다 roots it teaches are known to the lexicon readers.
  progress(log, "counting " + std::to_string(corpus.size()) + " training sentences");
  for (const auto& s : corpus) {
    std::vector<PreparedEojeol> es;
    es.reserve(s.eojeol.size());
    for (const auto& e : s.eojeol) es.push_back(prepare(e, c.senses, &c.hada, c.skipped));
    for (const auto& p : es) {
      if (!p.ok) continue;
      summary.trainingEojeol++;
      addEojeolToLexicon(c, p.runs, kCorpusWeight, false);
    }
    addSentenceToModel(c, es);
  }
  if (opt.useLexicons) {
    const std::string lex = opt.dataDir + "/lexicons/";
    progress(log, "reading lexicons");
    if (opt.komoranWordScale > 0)
      readKomoranWords(c, lex + "komoran/dic.word", opt.komoranWordScale, summary);
    if (opt.komoranIrregularScale > 0)
      readKomoranIrregular(c, lex + "komoran/dic.irregular", opt.komoranIrregularScale, summary);
    if (opt.preanalysedWeight > 0)
      readPreanalysed(c, lex + "khaiii/preanal.auto", opt.preanalysedWeight, summary);
    if (opt.inflectionWeight > 0)
      readInflections(c, lex + "mecab-ko-dic-seed/Inflect.csv", opt.inflectionWeight, summary);
  }
  if (opt.hadaTailWeight > 0)
    for (const auto& [key, analyses] : c.hadaTails.map)
      for (const auto& [a, n] : analyses) c.ckma.add(key, a, n * opt.hadaTailWeight);
  summary.skipped = c.skipped;
  summary.skipped.insert(leftOut.begin(), leftOut.end());
  summary.version = "1.0-" + std::to_string(summary.trainingSentences);

  // ---- records ----
  progress(log, "making records");
  // Homograph choice: a first pass over the examples, then the siblings of every
  // numbered analysis.
  if (!addSenseTraining(c, opt, summary, log, error)) return false;
  std::map<std::string, std::vector<PairRecord>> tables = makeTables(c, opt, summary.version);

  // ---- write into a temporary folder, then swap it in ----
  fs::path out = fs::absolute(opt.outDir).lexically_normal();
  if (out.filename().empty()) out = out.parent_path();
  fs::path tmp = out;
  tmp += ".building";
  std::error_code ec;
  fs::remove_all(tmp, ec);
  fs::create_directories(tmp, ec);
  if (ec) {
    if (error) *error = "cannot create " + tmp.string() + ": " + ec.message();
    return false;
  }
  progress(log, "writing " + std::to_string(tables.size()) + " pairs into " + tmp.string());
  if (!writeTables(tmp, std::move(tables), c, opt, summary.pairs, error)) {
    fs::remove_all(tmp, ec);
    return false;
  }
  // Sense descriptions, semantic categories, Hanja forms, compound splits and the
  // dictionary-informed word lists replace the placeholders above where their sources
  // are present.
  if (opt.enrich) {
    EnrichOptions eo;
    eo.dataDir = opt.dataDir;
    eo.outDir = tmp.string();
    eo.progress = log;
    eo.corpus = &corpus;
    EnrichSummary es;
    std::string enrichError;
    if (buildEnrichmentPairs(eo, es, enrichError)) {
      for (const auto& p : es.pairs) {
        auto it = std::find_if(summary.pairs.begin(), summary.pairs.end(),
                               [&](const PairSummary& x) { return x.name == p.name; });
        PairSummary ps{p.name, p.records, p.bodyBytes, p.indexBytes};
        if (it != summary.pairs.end()) *it = ps;
        else summary.pairs.push_back(ps);
      }
    } else if (opt.allowMissing) {
      summary.skipped["enrichment pairs not built (" + enrichError + ")"]++;
    } else {
      if (error) *error = "enrichment pairs: " + enrichError;
      fs::remove_all(tmp, ec);
      return false;
    }
  }
  {
    std::string why;
    const std::string cfg = (tmp / "vekcfg.txt").string();
    if (!writeOutputFile(cfg, dictionaryFolderSettings(), why)) {
      if (error) *error = "cannot write " + cfg + ": " + why;
      fs::remove_all(tmp, ec);
      return false;
    }
  }
  // Last, because it runs the rule chain on the finished dictionary.
  if (opt.attachmentModel) {
    AttachmentBuildSummary as;
    if (!buildAttachmentModel(opt, tmp.string(), summary, as, error, log)) {
      fs::remove_all(tmp, ec);
      return false;
    }
  }
  fs::path old = out;
  old += ".old";
  fs::remove_all(old, ec);
  if (fs::exists(out, ec)) {
    fs::rename(out, old, ec);
    if (ec) {
      if (error) *error = "cannot move the previous " + out.string() + " aside: " + ec.message();
      fs::remove_all(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, out, ec);
  if (ec) {
    if (error) *error = "cannot rename " + tmp.string() + " to " + out.string() + ": " + ec.message();
    std::error_code ec2;
    fs::rename(old, out, ec2);
    return false;
  }
  fs::remove_all(old, ec);
  progress(log, "done: " + out.string());
  return true;
}

std::string formatSummary(const BuildSummary& s) {
  std::ostringstream o;
  o << "dictionary version " << s.version << "\n";
  o << "training: " << s.trainingSentences << " sentences, " << s.trainingEojeol
    << " eojeol used; " << s.excludedOverlap << " GSD train sentences dropped (also in dev/test)\n";
  o << "read: " << s.reading.sentences << " sentences, " << s.reading.eojeol << " eojeol\n";
  for (const auto& [k, v] : s.reading.skipped) o << "  skipped (reading) " << k << ": " << v << "\n";
  for (const auto& [k, v] : s.skipped) o << "  skipped " << k << ": " << v << "\n";
  for (const auto& [k, v] : s.lexiconEntries) o << "lexicon " << k << ": " << v << " entries\n";
  for (const auto& [k, v] : s.senseTraining) o << k << ": " << v << "\n";
  for (const auto& [k, v] : s.attachmentTraining) o << "attachment model: " << k << ": " << v << "\n";
  std::vector<PairSummary> pairs = s.pairs;
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const auto& p : pairs) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%-24s %10zu records %12llu + %10llu bytes\n", p.name.c_str(),
                  p.records, static_cast<unsigned long long>(p.bodyBytes),
                  static_cast<unsigned long long>(p.indexBytes));
    o << buf;
  }
  return o.str();
}

}  // namespace pramek::builder

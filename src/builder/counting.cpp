/*
 * Turns corpus sentences, lexicon entries and analyzed examples into weighted counts in one
 * Collector. An eojeol is first normalised, converted to CP949 and cut into runs by prepare, or
 * just split and cut by prepareAnalyzed; its ok flag tells the later steps whether the result may
 * be counted. addEojeolToLexicon then counts within an eojeol (keys, endings, morpheme
 * connections), while addSentenceToModel counts across eojeol boundaries and along head links. The
 * root forms of 하다 stems are looked up in Collector::hada, so that map has to be filled before
 * runs are counted.
 */
#include "builder/counting.h"

#include "builder/model_values.h"
#include "morph/eojeol_cut.h"
#include "text/codepage.h"

namespace pramek::builder {

namespace {

// The root form of a merged 하다 stem inside a run: 공부하/VV -> 공부/NNG + 하/XSV.
bool rootMorphemes(const MorphemeList& ms, const HadaMap& hada, MorphemeList& out,
                   std::size_t& suffixIndex) {
  out.clear();
  suffixIndex = 0;
  bool any = false;
  for (const auto& m : ms) {
    // Once any is set, later predicates are copied unchanged, so suffixIndex names a single
    // suffix.
    if ((m.tag == "VV" || m.tag == "VA") && !any) {
      std::string utf8 = cp949ToUtf8(m.text);
      auto it = hada.find(utf8);
      if (it != hada.end() && !it->second.empty()) {
        // Most frequent root form.
        const std::string* best = nullptr;
        // Starting at -1 lets a root counted 0 be chosen too. The test against utf8 passes over an
        // entry that merely repeats the merged stem.
        int64_t bestCount = -1;
        for (const auto& [root, n] : it->second)
          if (n > bestCount && root != utf8) best = &root, bestCount = n;
        std::vector<CorpusMorpheme> parts;
        std::string cpRoot;
        // Exactly two parts are required because the caller reads root[suffix - 1] and
        // root[suffix] as noun and suffix.
        if (best && splitAnalysisUtf8(*best, parts) && parts.size() == 2) {
          for (const auto& p : parts) {
            Morpheme pm;
            if (!toCp949(p.lemma + "/" + p.tag, pm.text) || !parseMorpheme(pm)) return false;
            out.push_back(std::move(pm));
          }
          // For 공부하/VV + 었/EP, out holds 공부/NNG and 하/XSV at this point, so suffixIndex is 1 and
          // 었/EP follows at index 2.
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
// on a syllable boundary, re-spelled after 하 as the key shapes the analyzer looks up.
void addHadaTails(Collector& c, const MorphemeList& ms, const std::vector<KeyEntry>& entries) {
  // Walks back over endings and particles to the nearest predicate; another tag on the way, such
  // as a noun or VCP, ends the search. If nothing is found, p stays at ms.size() and the length
  // test below returns.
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
  // For 먹/VV + 었/EP + 다/EF this gives 었/EP+다/EF, which has to equal the analysis of a partial key
  // exactly.
  std::string joined;
  for (const auto& m : endings) joined += (joined.empty() ? "" : "+") + m.text;
  const KeyEntry* tail = nullptr;
  for (const auto& e : entries)
    if (!e.whole && e.analysis == joined) tail = &e;
  if (!tail || tail->key.rfind(kSharedSyllable, 0) == 0) return;
  const bool adjective = ms[p].tag == "VA" || ms[p].tag == "XSA";
  const std::string ha(adjective ? morph::kHaXsa : morph::kHaXsv);
  for (const auto& f : hadaTailForms(tail->key, endings)) {
    // Tails are counted by occurrence with weight 1, not with the weight of the run. A shared form
    // is stored twice: here with 하 in its analysis, and below under its shared key without it.
    c.hadaTails.add(f.surface, ha + "+" + f.analysis, 1);
    if (f.shared) {
      std::string key;
      sharedEndingKey(key, f.surface);
      c.hadaTails.add(key, f.analysis, 1);
    }
  }
}

// Counts one Hangul run: its keys, the whole run after its neighbour, the endings of its root
// form, and its connections. A corpus run that deriveKeys rejects adds to none of them, while a
// lexicon run goes on with the entries it got. The run must have at least one morpheme, since
// front() and back() are read.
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
  // The '#' keeps a whole-word analysis apart from a partial one with the same text under the same
  // key.
  for (const auto& e : entries) c.ckma.add(e.key, e.whole ? e.analysis + "#" : e.analysis, w);
  if (!lexicon) addHadaTails(c, r.morphemes, entries);
  if (i > 0 && r.text != morph::kRago) {
    std::string key;
    contextKey(key, runs[i - 1].context, r.text);
    c.ckma.add(key, r.analysis + "#", w);
  }

  // Endings in the root form, so that an unseen noun + 하다 still splits at the suffix.
  MorphemeList root;
  std::size_t suffix = 0;
  if (rootMorphemes(r.morphemes, c.hada, root, suffix)) {
    std::vector<KeyEntry> rootEntries;
    deriveKeys(r.text, root, rootEntries);
    for (const auto& e : rootEntries) {
      if (e.whole) continue;
      if (e.analysis.rfind(morph::kHaXsv, 0) == 0 || e.analysis.rfind(morph::kHaXsa, 0) == 0)
        c.ckma.add(e.key, e.analysis, w);
    }
    // The connections below use the merged morphemes, so the pair of noun and suffix has to be
    // counted here.
    addPair(c, root[suffix - 1].text, root[suffix].text, w);
  }

  // Connections inside the run and to its neighbours.
  const auto& ms = r.morphemes;
  addPair(c, i == 0 ? std::string(morph::kSentenceStart) : runs[i - 1].generalised, ms.front().text, w);
  for (std::size_t k = 0; k + 1 < ms.size(); ++k) addPair(c, ms[k].text, ms[k + 1].text, w);
  // A following Hangul run is not used as the right neighbour; the run then closes with
  // kSentenceEnd, as the last one does.
  bool nextIsSymbol = i + 1 < runs.size() && runs[i + 1].cls != Hangul;
  addPair(c, ms.back().text, nextIsSymbol ? runs[i + 1].generalised : std::string(morph::kSentenceEnd), w);
  (void)lexicon;
}

}  // namespace

// Keeps pair and side totals in step, so that a pair can later be set against either side. For
// 먹/VV and 었/EP with w = 2, the morpheme pair, both morphemes, the tag pair VV EP and both tags
// grow by 2.
void addPair(Collector& c, const std::string& left, const std::string& right, int64_t w) {
  c.morphPair[left + " " + right] += w;
  c.morphLeft[left] += w;
  c.morphRight[right] += w;
  std::string tl = tagOf(left), tr = tagOf(right);
  c.tagPair[tl + " " + tr] += w;
  c.tagLeft[tl] += w;
  c.tagRight[tr] += w;
}

void addEojeolToLexicon(Collector& c, const std::vector<EojeolRun>& runs, int64_t w,
                        bool lexicon) {
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (runs[i].cls == Hangul) addRun(c, runs, i, w, lexicon);
}

PreparedEojeol prepare(const CorpusEojeol& e, const SenseInventory* senses, HadaMap* hada,
                       std::map<std::string, int64_t>& skipped) {
  PreparedEojeol p;
  // The head is set before anything can fail, so an unusable eojeol can keep its place in the
  // sentence and the head indices of the others stay valid.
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

// The surface is taken as it is, already in CP949. A failure is not counted anywhere and shows in
// ok alone; head stays -1, so no predicate pattern comes from such an eojeol.
PreparedEojeol prepareAnalyzed(const AnalyzedEojeol& e) {
  PreparedEojeol p;
  p.surface = e.surface;
  std::vector<CorpusMorpheme> ms;
  if (!splitAnalysisUtf8(e.analysis, ms)) return p;  // the byte rules hold for CP949 too
  if (!cutEojeol(p.surface, ms, p.runs, nullptr)) return p;
  p.analysis = eojeolAnalysis(p.runs);
  p.ok = true;
  return p;
}

// Counts one sentence with weight w. With a focus eojeol (an analyzed example whose
void addSentenceToModel(Collector& c, const std::vector<PreparedEojeol>& es, int64_t w,
                        std::size_t focus) {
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
    // One unusable eojeol drops both boundaries it touches: in A B C with B not ok, neither A-B
    // nor B-C is counted.
    if (!L.ok || !R.ok) continue;
    if (focus != kNoFocus && k != focus && k + 1 != focus) continue;
    std::string f = firstMorphemeOf(R.analysis);
    std::string l = lastMorphemeOf(L.analysis);
    // An example teaches only what its homograph number says: keys without the numbered
    // morpheme would repeat the first pass's own choices as evidence.
    const bool numbered = focus == kNoFocus || k == focus ? true : f.find("__") != std::string::npos;
    // For the morpheme pair the number must be in the pair itself. With the focus 배__01/NNG +
    // 를/JKO on the left, l is 를/JKO, so biLD is left alone while biAD, which stores the whole
    // analysis, is still counted.
    const bool numberedLD = focus == kNoFocus || (k == focus ? l : f).find("__") != std::string::npos;
    if (!numbered) continue;
    c.biAD.add(L.surface + " " + f, L.analysis, w);
    if (numberedLD) {
      c.biLD[l + " " + f] += w;
      c.biLDLeft[l] += w;
      c.biLDRight[f] += w;
    }
    // Four bytes hold two Hangul syllables in CP949, so words with the same start or end pool
    // their counts.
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
        // Begins one before the final particle. For 학교/NNG + 에서/JKB + 는/JX, x starts at 2 and the
        // body sees 1 (에서), then 0 (학교), where it counts and stops.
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
    if (focus == kNoFocus && (lastLemma == morph::kWa || lastLemma == morph::kGwa) &&
        (lastTag == "JKB" || lastTag == "JC") &&
        (ft == "NNG" || ft == "VV" || ft == "VA")) {
      auto& n = c.wagwa[f];
      (lastTag == "JKB" ? n.first : n.second) += w;
    }
  }
  // What follows relies on the whole sentence being tagged and parsed correctly, and counts
  // occurrences with weight 1 instead of w.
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
      // The marks tell the positions apart: '>' the next morpheme or '$' at the eojeol's end, '<'
      // the one before, '^' the first morpheme of the next eojeol, taken when the noun ends its
      // own.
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
      // Leaves both loops after the first VV, so a head eojeol with two verbs credits the particle
      // to the first one.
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

}  // namespace pramek::builder

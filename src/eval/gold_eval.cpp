/*
 * Reads gold analyses, has an analyzer process the same text and measures how well the two agree.
 * The readers turn corpora or paired text and tagged files into GoldSentence lists; evaluate
 * passes the text of each to the analyzer callback and compares by eojeol position. Gold and
 * system strings go through the same normalisation before comparison, so differences of notation
 * are not counted as errors. scoreEojeol returns the counts of one eojeol, evaluate sums them into
 * groups, and rates are worked out from the sums when asked for.
 */
#include "eval/gold_eval.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "builder/keys.h"
#include "builder/normalize.h"
#include "text/codepage.h"

namespace pramek::builder {

// One blank between surfaces is what lets the analyzer's eojeol line up with the gold ones;
// evaluate drops the sentence when the counts differ.
std::string GoldSentence::text() const {
  std::string t;
  for (const auto& e : eojeol) {
    if (!t.empty()) t += ' ';
    t += e.surface;
  }
  return t;
}

// Unreadable eojeol are kept and marked as not scored. Dropping them would change the text given
// to the analyzer and shift the positions after them.
std::vector<GoldSentence> goldFromCorpus(const std::vector<CorpusSentence>& corpus) {
  std::vector<GoldSentence> out;
  out.reserve(corpus.size());
  for (const auto& s : corpus) {
    GoldSentence g;
    g.id = s.id;
    for (const auto& e : s.eojeol)
      g.eojeol.push_back({e.surface, joinAnalysis(e.morphemes), !e.unreadable});
    out.push_back(std::move(g));
  }
  return out;
}

// Appends to `out`, so several files can be read into one list. The corpus is read into a local
// list first, and a failed read leaves `out` as it was.
bool readGoldConllu(const std::string& path, GoldFormat format, std::vector<GoldSentence>& out,
                    ReadStats& stats, std::string* error) {
  std::vector<CorpusSentence> corpus;
  if (!readConlluFile(path, format == GoldFormat::Kaist ? CorpusFormat::Kaist : CorpusFormat::Sejong,
                      corpus, stats, error, /*keepUnreadable=*/true))
    return false;
  auto g = goldFromCorpus(corpus);
  for (auto& s : g) out.push_back(std::move(s));
  return true;
}

namespace {

std::vector<std::string> blankTokens(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string t;
  while (in >> t) out.push_back(t);
  return out;
}

// 았/였 -> 었 in EP, a leading 아/여 -> 어 in other endings.
std::string forgive(const std::string& normalised) {
  std::vector<CorpusMorpheme> ms;
  // An analysis that cannot be split is returned unchanged and can then match only an identical
  // string.
  if (!splitAnalysisUtf8(normalised, ms)) return normalised;
  for (auto& m : ms) {
    if (m.tag.empty() || m.tag[0] != 'E') continue;
    // rfind with position 0 tests for a prefix, and 3 is the UTF-8 length of one Hangul syllable.
    // So 하/VV+였/EP becomes 하/VV+었/EP.
    for (const char* from : {"았", "였"})
      if (m.tag == "EP" && m.lemma.rfind(from, 0) == 0) m.lemma = "었" + m.lemma.substr(3);
    // The rest of the ending is kept: 아서/EC and 여서/EC both become 어서/EC. EP is left out because
    // the loop above deals with it.
    for (const char* from : {"아", "여"})
      if (m.tag != "EP" && m.lemma.rfind(from, 0) == 0) m.lemma = "어" + m.lemma.substr(3);
  }
  return joinAnalysis(ms);
}

// An analysis that cannot be split counts as a single morpheme, so it still weighs in precision or
// recall; an empty one counts as none.
std::vector<std::string> morphemeTexts(const std::string& analysis) {
  std::vector<CorpusMorpheme> ms;
  std::vector<std::string> out;
  if (!splitAnalysisUtf8(analysis, ms)) {
    if (!analysis.empty()) out.push_back(analysis);
    return out;
  }
  for (const auto& m : ms) out.push_back(m.lemma + "/" + m.tag);
  return out;
}

}  // namespace

// The two files correspond line by line, and within a line token by token. Lines that do not fit
// are noted in `stats` and passed over, while a file that cannot be opened ends the call with
// false.
bool readGoldTagged(const std::string& textPath, const std::string& taggedPath,
                    std::vector<GoldSentence>& out, ReadStats& stats, std::string* error) {
  std::ifstream text(textPath, std::ios::binary), tagged(taggedPath, std::ios::binary);
  if (!text || !tagged) {
    if (error) *error = "cannot open " + (!text ? textPath : taggedPath);
    return false;
  }
  std::string a, b;
  int64_t line = 0;
  while (std::getline(text, a)) {
    // Counted before any line is skipped, so the sentence id is its line number in the text file.
    ++line;
    if (!std::getline(tagged, b)) {
      stats.skip("tagged file shorter than text file");
      break;
    }
    auto surfaces = blankTokens(a), analyses = blankTokens(b);
    // Lines blank in both files are separators and are not recorded as skipped.
    if (surfaces.empty() && analyses.empty()) continue;
    if (surfaces.empty() || surfaces.size() != analyses.size()) {
      stats.skip("eojeol count differs between text and tagged line");
      continue;
    }
    GoldSentence g;
    g.id = std::to_string(line);
    // Receives the split result just to test that an analysis can be read; the sentence keeps the
    // original string.
    std::vector<CorpusMorpheme> ms;
    bool bad = false;
    for (std::size_t i = 0; i < surfaces.size(); ++i) {
      if (!splitAnalysisUtf8(analyses[i], ms)) {
        bad = true;
        break;
      }
      g.eojeol.push_back({surfaces[i], analyses[i]});
    }
    // One malformed analysis drops the whole sentence, and nothing has been added to `out` or the
    // sentence counts by then.
    if (bad) {
      stats.skip("malformed analysis");
      continue;
    }
    stats.sentences++;
    stats.eojeol += static_cast<int64_t>(g.eojeol.size());
    out.push_back(std::move(g));
  }
  return true;
}

// Rewrites EC as EF where the ending closes a clause. In the last eojeol 좋/VA+습니다/EC+./SF becomes
// 좋/VA+습니다/EF+./SF; elsewhere an EC is changed if the very next morpheme is SS.
std::string mapFinalEnding(const std::string& analysis, bool lastInSentence) {
  std::vector<CorpusMorpheme> ms;
  if (!splitAnalysisUtf8(analysis, ms)) return analysis;
  bool changed = false;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    if (ms[i].tag != "EC") continue;
    bool beforeQuote = i + 1 < ms.size() && ms[i + 1].tag == "SS";
    bool closes = lastInSentence;
    // Stays true while each following tag begins with S, or when nothing follows. That takes in SN
    // and SL as well as punctuation; a particle or another ending stops it.
    for (std::size_t j = i + 1; closes && j < ms.size(); ++j) closes = !ms[j].tag.empty() && ms[j].tag[0] == 'S';
    if (beforeQuote || closes) {
      ms[i].tag = "EF";
      changed = true;
    }
  }
  // Without a change the original string is returned, not a rejoined one.
  return changed ? joinAnalysis(ms) : analysis;
}
// Works in two stages: the morphemes are normalised as UTF-8, then converted to CP949 and cut
// along the surface so that symbol and number runs take the analyzer's form. Gold and system must
// be given the same surface, or their runs would not be comparable.
std::string normaliseForScoring(const std::string& surface, const std::string& analysis,
                                bool conventionMapping) {
  std::vector<CorpusMorpheme> ms;
  if (!splitAnalysisUtf8(analysis, ms)) return analysis;
  NormaliseOptions opt;
  // Senses are left out so that a sense number on one side cannot cause a mismatch.
  opt.addSenses = false;
  // One switch drives both options, since evaluate offers convention mapping as a whole.
  opt.oneConvention = opt.majAsMag = conventionMapping;
  normaliseMorphemes(ms, opt, nullptr);
  // Symbol, number and foreign runs as the analyzer writes them from the surface.
  std::string cpSurface;
  std::vector<CorpusMorpheme> cms;
  // A surface or lemma with a character outside CP949 cannot take the second stage. `ok` then
  // stays false and the result is the joined form of the first stage.
  bool ok = toCp949(surface, cpSurface);
  for (const auto& m : ms) {
    CorpusMorpheme x;
    x.tag = m.tag;
    if (!ok || !toCp949(m.lemma, x.lemma)) {
      ok = false;
      break;
    }
    cms.push_back(std::move(x));
  }
  std::vector<EojeolRun> runs;
  // When the morphemes cannot be laid along the surface, the joined form below is used as well, so
  // the caller gets a string to compare in either case.
  if (ok && cutEojeol(cpSurface, cms, runs, nullptr)) return cp949ToUtf8(eojeolAnalysis(runs));
  return joinAnalysis(ms);
}

// States in words what normaliseForScoring, forgive and mapFinalEnding do, for readers of a
// report. A change to their rules needs a change here.
std::string normalisationDescription() {
  return "Gold and system analyses are compared after the same normalisation:\n"
         "  - sense numbers are removed (하__01/VV -> 하/VV);\n"
         "  - 하다-predicates are compared in one form: noun or root + 하/XSV|XSA is joined\n"
         "    into one stem (공부/NNG+하/XSV -> 공부하/VV, 깨끗/XR+하/XSA -> 깨끗하/VA);\n"
         "  - after a 하 stem the past ending is 였 and a leading 아/어 of an ending is 여;\n"
         "  - an 아/어 ending merged into a vowel stem is written in full (가+서 -> 가+아서);\n"
         "  - 있다 is VV; conjoining jamo are written as compatibility jamo (ㄴ ㄹ ㅂ);\n"
         "  - numbers, symbols and foreign letters are written as the analyzer writes them\n"
         "    from the surface (one morpheme per run: 3.14/SN, ./SF, TV/SL).\n"
         "An eojeol is an exact match when the normalised strings are equal; the forgiving\n"
         "match also treats 았/였 as 었 in EP and a leading 아/여 as 어 in other endings.\n"
         "Morpheme precision and recall count the morphemes (lemma/TAG) common to gold and\n"
         "system in each eojeol. A sentence whose eojeol counts differ is reported, not scored.\n"
         "A gold token that gives only the stem as lemma of stem + ending (싶/VX+EF for\n"
         "싶습니다) takes its ending from the surface; an eojeol whose gold analysis still\n"
         "cannot be read (or a word split by a typing space) is analyzed but not scored.\n"
         "KAIST gold is read as the builder reads KAIST: its common nouns are cut into\n"
         "known nouns and affixes, or joined, and its verb chains joined, as the\n"
         "Sejong-convention sources of the data folder write them (생산수단 ->\n"
         "생산/NNG+수단/NNG, 대규모 -> 대/XPN+규모/NNG, 노동/NNG+조합/NNG -> 노동조합/NNG,\n"
         "이루/VV+어/EC+지/VX -> 이루어지/VV).\n"
         "Convention mapping (off unless asked for, pramek-dict eval --conventions): gold and\n"
         "system are also rewritten to the one convention the dictionary is trained on where\n"
         "the sources disagree (다르/VA+ㄴ/ETM -> 다른/MM, likewise 이런 그런 저런 어떤;\n"
         "거/NNB+이 -> 것/NNB+이; 현재, 지금, 조금, 다소/NNG alone -> MAG;\n"
         "내, 제, 네 alone -> 나/저/너 + 의/JKG), MAJ is compared as MAG, and a connective\n"
         "ending that closes the sentence or stands before a quotation mark is compared as\n"
         "final (GSD writes 좋습니다 at the end of a sentence without a full stop, and\n"
         "한다\"고, with EC).\n";
}

// Adds raw counts, not rates, so long eojeol weigh more in the morpheme figures: 1 of 1 and 1 of 3
// matched give 2 of 4, or 50%, not the mean of 100% and 33%.
void EvalCounts::add(const EvalCounts& o) {
  eojeol += o.eojeol;
  exact += o.exact;
  exactForgiving += o.exactForgiving;
  goldMorphemes += o.goldMorphemes;
  systemMorphemes += o.systemMorphemes;
  matchedMorphemes += o.matchedMorphemes;
}
// An empty group gives 0 here and in the other rates, so a report never prints NaN.
double EvalCounts::exactRate() const { return eojeol ? double(exact) / double(eojeol) : 0.0; }
double EvalCounts::forgivingRate() const {
  return eojeol ? double(exactForgiving) / double(eojeol) : 0.0;
}
double EvalCounts::precision() const {
  return systemMorphemes ? double(matchedMorphemes) / double(systemMorphemes) : 0.0;
}
double EvalCounts::recall() const {
  return goldMorphemes ? double(matchedMorphemes) / double(goldMorphemes) : 0.0;
}
double EvalCounts::f1() const {
  double p = precision(), r = recall();
  return p + r > 0 ? 2 * p * r / (p + r) : 0.0;
}

// Counts for a single eojeol, ready to be added to a group.
EvalCounts scoreEojeol(const std::string& surface, const std::string& gold,
                       const std::string& system, bool conventionMapping) {
  EvalCounts c;
  c.eojeol = 1;
  std::string g = normaliseForScoring(surface, gold, conventionMapping);
  std::string s = normaliseForScoring(surface, system, conventionMapping);
  c.exact = g == s;
  // An exact match also counts as forgiving, so the forgiving rate is never below the exact one.
  c.exactForgiving = c.exact || forgive(g) == forgive(s);
  auto gm = morphemeTexts(g), sm = morphemeTexts(s);
  c.goldMorphemes = static_cast<int64_t>(gm.size());
  c.systemMorphemes = static_cast<int64_t>(sm.size());
  // set_intersection needs sorted input. It also respects repeats: a morpheme found twice in the
  // gold and once in the system is matched once. Order within the eojeol plays no part.
  std::sort(gm.begin(), gm.end());
  std::sort(sm.begin(), sm.end());
  std::vector<std::string> common;
  std::set_intersection(gm.begin(), gm.end(), sm.begin(), sm.end(), std::back_inserter(common));
  c.matchedMorphemes = static_cast<int64_t>(common.size());
  return c;
}

// Fills the overall, status and symbol groups in one pass. `errorLines`, when given, receives each
// inexact eojeol in full, while the report keeps no more than confusionLimit kinds.
EvalReport evaluate(const std::vector<GoldSentence>& gold, const AnalyzeSentence& analyze,
                    const EvalOptions& options, std::vector<std::string>* errorLines) {
  const bool mapConventions = options.conventionMapping;
  const std::size_t confusionLimit = options.confusionLimit;
  // The position is the status number the analyzer returns, 0 to 3; other values are grouped as
  // "other".
  static const char* labels[] = {"noHan", "FWD", "Guess", "uk"};
  EvalReport r;
  std::map<std::string, int64_t> confusions;
  for (const auto& g : gold) {
    std::vector<SystemEojeol> sys = analyze(g.text());
    // Without equal counts there is no telling which eojeol belong together, so the sentence is
    // left out of all groups. Notes stop at twenty, the counter does not.
    if (sys.size() != g.eojeol.size()) {
      r.outOfStep++;
      if (r.outOfStepNotes.size() < 20)
        r.outOfStepNotes.push_back("sentence " + g.id + ": gold has " +
                                   std::to_string(g.eojeol.size()) + " eojeol, system " +
                                   std::to_string(sys.size()));
      continue;
    }
    r.sentences++;
    for (std::size_t i = 0; i < sys.size(); ++i) {
      // The eojeol was part of the analyzed text, so its neighbours had their full context, but it
      // enters no group.
      if (!g.eojeol[i].scored) {
        r.unscoredEojeol++;
        continue;
      }
      std::string goldAnalysis = g.eojeol[i].analysis, systemAnalysis = sys[i].analysis;
      if (mapConventions) {
        // mapFinalEnding sees one eojeol at a time and has to be told whether it ends the
        // sentence. Both sides get the same answer.
        const bool last = i + 1 == sys.size();
        goldAnalysis = mapFinalEnding(goldAnalysis, last);
        systemAnalysis = mapFinalEnding(systemAnalysis, last);
      }
      EvalCounts c = scoreEojeol(g.eojeol[i].surface, goldAnalysis, systemAnalysis, mapConventions);
      r.all.add(c);
      int32_t st = sys[i].status;
      r.byStatus[st >= 0 && st <= 3 ? labels[st] : "other"].add(c);
      (sys[i].hasSymbol ? r.withSymbol : r.withoutSymbol).add(c);
      if (!c.exact) {
        // scoreEojeol returns counts alone, so the normalised strings are built again here, for
        // wrong eojeol only. They show the difference as it was compared, not as it was written in
        // the source.
        std::string ng = normaliseForScoring(g.eojeol[i].surface, goldAnalysis, mapConventions);
        std::string ns = normaliseForScoring(g.eojeol[i].surface, systemAnalysis, mapConventions);
        confusions[ng + " => " + ns]++;
        if (errorLines) {
          errorLines->push_back(g.id + "\t" + g.eojeol[i].surface + "\t" +
                                (st >= 0 && st <= 3 ? labels[st] : "other") + "\t" + ng + "\t" + ns);
        }
      }
    }
  }
  r.confusions.assign(confusions.begin(), confusions.end());
  // The map delivered the pairs in alphabetical order, and a stable sort keeps that order among
  // equal counts, which makes reports repeatable. The cut comes after it, so rare kinds go first.
  std::stable_sort(r.confusions.begin(), r.confusions.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (r.confusions.size() > confusionLimit) r.confusions.resize(confusionLimit);
  return r;
}

// Lays the report out as text. Status groups appear in the alphabetical order of their map, and a
// group without eojeol has no line, unlike the two symbol groups, which are printed even when
// empty.
std::string formatReport(const EvalReport& r) {
  std::ostringstream o;
  auto line = [&](const std::string& name, const EvalCounts& c) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "%-16s eojeol %8lld  exact %6.2f%%  forgiving %6.2f%%  morpheme P %6.2f%% R %6.2f%% "
                  "F1 %6.2f%%\n",
                  name.c_str(), static_cast<long long>(c.eojeol), 100 * c.exactRate(),
                  100 * c.forgivingRate(), 100 * c.precision(), 100 * c.recall(), 100 * c.f1());
    o << buf;
  };
  o << "sentences scored: " << r.sentences << ", out of step (not scored): " << r.outOfStep << "\n";
  for (const auto& n : r.outOfStepNotes) o << "  " << n << "\n";
  if (r.unscoredEojeol)
    o << "eojeol without a usable gold analysis (analyzed, not scored): " << r.unscoredEojeol
      << "\n";
  line("all", r.all);
  for (const auto& [k, c] : r.byStatus) line("status " + k, c);
  line("with symbol", r.withSymbol);
  line("without symbol", r.withoutSymbol);
  if (!r.confusions.empty()) o << "most frequent errors (gold => system):\n";
  // Written straight to the stream, because a pair of analyses can be longer than the fixed buffer
  // used for the count lines.
  for (const auto& [k, n] : r.confusions) o << "  " << n << "  " << k << "\n";
  return o.str();
}

}  // namespace pramek::builder

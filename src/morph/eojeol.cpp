// Eojeol analysis: character-class runs, Hangul runs analyzed with the help of their
// neighbours, and the run lists multiplied out into the eojeol's candidates.
#include <algorithm>
#include <numeric>

#include "core/config.h"
#include "morph/analyzer.h"
#include "morph/eojeol_cut.h"
#include "morph/internal.h"
#include "text/charclass.h"
#include "text/codepage.h"

namespace pramek {

using namespace morph;

namespace {

struct Run {
  std::string text;
  CharClass cls = Unclassified;
  std::string rendered;  // generalised rendering, filled on first use
  bool renderedSet = false;
};

const std::string& generalised(std::vector<Run>& runs, std::size_t j, int firstHangul) {
  Run& r = runs[j];
  if (!r.renderedSet) {
    renderRun(r.text, r.cls, r.rendered, firstHangul < static_cast<int>(j), true);
    r.renderedSet = true;
  }
  return r.rendered;
}

// True when the best candidate ends in a particle, a final ending or an adnominal one:
// what a word before a space ends in, unlike the verb forms (가야, 이면) that begin
// unknown compound nouns and names.
bool closesWord(const CandidateList& t) {
  if (t.empty()) return false;
  const Candidate* best = &t.front();
  for (const auto& c : t)
    if (c.score > best->score) best = &c;
  const std::string_view tag = finalTag(best->analysis);
  return startsWith(tag, "J") || tag == "EF" || tag == "ETM";
}

// True when the best candidate ends in an adnominal ending after a verb or adjective,
// a final ending, or a particle other than 의 and the conjunctive ones.
bool endsClauseOrPhrase(const CandidateList& t) {
  if (t.empty()) return false;
  const Candidate* best = &t.front();
  for (const auto& c : t)
    if (c.score > best->score) best = &c;
  const std::string_view last = lastMorpheme(best->analysis);
  const std::string_view tag = tagOf(last);
  if (tag == "EF") return true;
  if (startsWith(tag, "J")) return tag != "JKG" && tag != "JC";
  if (tag != "ETM" || last.size() == best->analysis.size()) return false;
  const std::string_view stem =
      tagOf(lastMorpheme(std::string_view(best->analysis).substr(0, best->analysis.size() - last.size() - 1)));
  return stem == "VV" || stem == "VA" || stem == "VX" || stem == "EP";
}

// Whether the lexicon has a morpheme of one of the tags beginning the text: one to three
// syllables as a piece (두, 버리) or as a word beginning sharing its last syllable (놨 of
// 놨다). Cheap lookups that spare the full analysis of most texts.
bool mayStartWith(MorphAnalyzer& a, std::string_view text,
                  std::initializer_list<std::string_view> tags) {
  CandidateList found;
  std::string key;
  for (std::size_t len = 2; len <= 6 && len <= text.size(); len += 2) {
    found.clear();
    a.lookupLexicon(text.substr(0, len), found, nullptr);
    sharedBeginningKey(key, text.substr(0, len));
    a.lookupLexicon(key, found, nullptr);
    for (const auto& c : found) {
      const std::string_view t = tagOf(firstMorpheme(c.analysis));
      if (std::find(tags.begin(), tags.end(), t) != tags.end()) return true;
    }
  }
  return false;
}

const Candidate& bestOf(const CandidateList& t) {
  const Candidate* best = &t.front();
  for (const auto& c : t)
    if (c.score > best->score) best = &c;
  return *best;
}

bool isCaseParticle(std::string_view tag) {
  return tag == "JKS" || tag == "JKO" || tag == "JKB" || tag == "JX";
}

// Whether the text's last one or two syllables are a particle piece of the lexicon: the
// cheap test before a left side built from pieces is analyzed.
bool mayEndInCaseParticle(MorphAnalyzer& a, std::string_view text) {
  CandidateList found;
  for (std::size_t len = 2; len <= 4 && len < text.size(); len += 2) {
    found.clear();
    a.lookupLexicon(text.substr(text.size() - len), found, nullptr);
    for (const auto& c : found)
      if (firstMorpheme(c.analysis).size() == c.analysis.size() && isCaseParticle(tagOf(c.analysis)))
        return true;
  }
  return false;
}

bool endsInCaseParticle(const CandidateList& t) {
  if (t.empty()) return false;
  return isCaseParticle(tagOf(lastMorpheme(bestOf(t).analysis)));
}

bool startsWithPredicate(const CandidateList& t) {
  if (t.empty()) return false;
  const std::string_view tag = tagOf(firstMorpheme(bestOf(t).analysis));
  return tag == "VV" || tag == "VA";
}

// The two best of each side joined into `t`, skipping analyses it already has; with
// `shares` each is scored by its shares of its side's best, else by its own scores.
void addJoinedCandidates(CandidateList& t, CandidateList& lefts, CandidateList& rights, bool shares) {
  pruneCandidates(lefts, 2);
  pruneCandidates(rights, 2);
  const double l0 = shares ? bestScore(lefts) : 1.0, r0 = shares ? bestScore(rights) : 1.0;
  for (const auto& l : lefts)
    for (const auto& r : rights) {
      const std::string analysis = l.analysis + "+" + r.analysis;
      if (std::any_of(t.begin(), t.end(), [&](const Candidate& c) { return c.analysis == analysis; }))
        continue;
      t.emplace_back(analysis, (l.score / l0) * (r.score / r0));
    }
}

// Missing spaces (web text): a run the analyzer could only guess (its best candidate
// starts with an unknown noun) that cuts into two runs each found whole in the lexicon
// gets the cut's analyses too, above the guesses: the two best of each side, scored by
// their shares of their side's best. The cut whose sides score best wins; only cuts
// of two syllables or more on either side count, so that a word does not lose its
// first or last syllable to a one-syllable word.
void addSpacingCandidates(MorphAnalyzer& a, const std::string& run, CandidateList& t,
                          bool nested = false) {
  const std::size_t n = run.size();
  if (n < 8 || n > 24 || bestScore(t) >= 1) return;
  double bestValue = 0;
  CandidateList bestLeft, bestRight;
  CandidateList left, right, pieces;
  for (std::size_t cut = 4; cut + 4 <= n; cut += 2) {
    left.clear();
    right.clear();
    pieces.clear();
    // A left side found whole needs a whole entry: one lookup spares most analyses.
    a.lookupLexicon(std::string_view(run).substr(0, cut), left, &pieces);
    const bool whole = !left.empty();
    left.clear();
    if (!whole && !(mayEndInCaseParticle(a, std::string_view(run).substr(0, cut)) &&
                    mayStartWith(a, std::string_view(run).substr(cut), {"VV", "VA"})))
      continue;
    const EojeolStatus leftStatus = segmentRun(a, run.substr(0, cut), left, false, false);
    const bool piecesBeforePredicate = !whole && bestScore(left) >= 1 && endsInCaseParticle(left);
    if (leftStatus != Found && !piecesBeforePredicate) continue;
    if (!closesWord(left)) continue;
    // A right side built from known pieces (수있다, 놀았어) counts too, after a word that
    // ends as a clause or a phrase does; after 의, 과 or the copula's 인 the run is mostly
    // a compound noun (공동의식, 문학과학, 출판사인업).
    const EojeolStatus rightStatus = segmentRun(a, run.substr(cut), right, false, false);
    if (rightStatus != Found && !endsClauseOrPhrase(left)) continue;
    if (rightStatus != Found && bestScore(right) < 1) {
      // Three words run together: the right side cut once more (태도라는|것이|다).
      if (nested) continue;
      const std::size_t guesses = right.size();
      addSpacingCandidates(a, run.substr(cut), right, true);
      if (right.size() == guesses) continue;
      right.erase(right.begin(), right.begin() + static_cast<std::ptrdiff_t>(guesses));
    }
    if (leftStatus != Found && !startsWithPredicate(right)) continue;
    const double value = bestScore(left) * bestScore(right);
    if (value > bestValue) {
      bestValue = value;
      bestLeft = left;
      bestRight = right;
    }
  }
  if (bestValue > 0) addJoinedCandidates(t, bestLeft, bestRight, true);
}

// A predicate and the connective ending that links it to an auxiliary verb (달아 놓다,
// 사다 주다, 먹고 싶다, 하게 되다, 가지 않다).
bool linksToAuxiliary(std::string_view analysis) {
  static const std::vector<std::string> endings = [] {
    std::vector<std::string> out;
    for (const char* u : {"아", "어", "여", "아다", "어다", "다", "고", "게", "지"})
      out.push_back(utf8ToCp949(u) + "/EC");
    return out;
  }();
  const std::string_view last = lastMorpheme(analysis);
  if (last.size() == analysis.size()) return false;
  if (std::find(endings.begin(), endings.end(), last) == endings.end()) return false;
  const std::string_view stem = tagOf(lastMorpheme(analysis.substr(0, analysis.size() - last.size() - 1)));
  return stem == "VV" || stem == "VA" || stem == "VX" || stem == "XSV" || stem == "XSA";
}

// An auxiliary verb with its endings and at most particles after them (버리/VX+니까/EC,
// 보/VX+고/EC+는/JX), not another word run on (나/VX+아서/EC+처음/NNG).
bool isAuxiliaryForm(std::string_view analysis) {
  bool first = true, particles = false;
  bool ok = true;
  forEachAnalysisPiece(analysis, [&](std::string_view m) {
    const std::string_view t = tagOf(m);
    if (first) {
      ok = t == "VX";
    } else if (startsWith(t, "J")) {
      particles = true;
    } else {
      ok = startsWith(t, "E") && !particles;
    }
    first = false;
    return ok;
  });
  return ok && !first;
}

// Verb chains the lexicon lacks as a whole (달아놓으니까, 먹어버리니까): a run the
// analyzer could only guess that cuts into a predicate with a linking ending and an
// auxiliary verb form gets the joined analyses, the two best of each side that have
// that shape, scored by their shares of their side's best. Either side may be one
// syllable (써버리니까, 달아줘): the shapes asked for are narrow.
void addVerbChainCandidates(MorphAnalyzer& a, const std::string& run, CandidateList& t) {
  const std::size_t n = run.size();
  if (n < 6 || n > 24 || bestScore(t) >= 1) return;
  double bestValue = 0;
  CandidateList bestLeft, bestRight;
  CandidateList left, right, keptLeft, keptRight, pieces;
  for (std::size_t cut = 2; cut + 2 <= n; cut += 2) {
    left.clear();
    keptLeft.clear();
    // The left side is a whole word of the lexicon: one that is itself a guess is mostly
    // words run together (한국으로돌아|와).
    pieces.clear();
    a.lookupLexicon(std::string_view(run).substr(0, cut), left, &pieces);
    for (const auto& c : left)
      if (linksToAuxiliary(c.analysis)) keptLeft.push_back(c);
    if (keptLeft.empty() || !mayStartWith(a, std::string_view(run).substr(cut), {"VX"})) continue;
    right.clear();
    keptRight.clear();
    segmentRun(a, run.substr(cut), right, false, false);
    for (const auto& c : right)
      if (isAuxiliaryForm(c.analysis)) keptRight.push_back(c);
    if (keptRight.empty()) continue;
    const double l0 = bestScore(left), r0 = bestScore(right);
    if (l0 <= 0 || r0 <= 0) continue;
    for (auto& c : keptLeft) c.score /= l0;
    for (auto& c : keptRight) c.score /= r0;
    const double value = bestScore(keptLeft) * bestScore(keptRight);
    if (value > bestValue) {
      bestValue = value;
      bestLeft = keptLeft;
      bestRight = keptRight;
    }
  }
  // The sides' scores are already shares of their side's best.
  if (bestValue > 0) addJoinedCandidates(t, bestLeft, bestRight, false);
}

bool containsNa(const Candidate& c) { return c.analysis.find("/NA") != std::string::npos; }

// The eojeol list times the run list, best seven kept. Only the combinations that can
// survive the cut are spelled out.
void combine(CandidateList& eojeol, CandidateList& run) {
  if (run.size() > 4) pruneCandidates(run, 4);
  const std::size_t c = eojeol.size(), t = run.size();
  if (c == 0 || t == 0) {
    eojeol.clear();
    return;
  }
  const std::size_t total = c * t;
  // Scratch kept between calls (combine does not recurse).
  static thread_local std::vector<double> scores;
  static thread_local std::vector<std::size_t> order;
  static thread_local CandidateList result;
  scores.resize(total);
  for (std::size_t j = 0; j < t; ++j)
    for (std::size_t k = 0; k < c; ++k) scores[j * c + k] = eojeol[k].score * run[j].score;
  // Ranking key: NaN (only from corrupt data) ranks last instead of breaking the sort.
  auto rank = [&](std::size_t x) { return scores[x] == scores[x] ? scores[x] : -1e308; };
  auto build = [&](std::size_t index) {
    const std::size_t j = index / c, k = index % c;
    Candidate out;
    out.analysis.reserve(eojeol[k].analysis.size() + 1 + run[j].analysis.size());
    out.analysis.append(eojeol[k].analysis).append("+").append(run[j].analysis);
    out.score = scores[index];
    out.userEntry = eojeol[k].userEntry;
    return out;
  };
  // The result trades buffers with `eojeol`, as in pruneCandidates.
  result.clear();
  if (total <= 7) {
    result.reserve(total);
    for (std::size_t i = 0; i < total; ++i) result.push_back(build(i));
    eojeol.swap(result);
    result.clear();
    return;
  }
  // pruneCandidates sorts stably and may keep up to two X-final extras from ranks
  // n..9, so the ten best (in stable order) are all it can ever look at.
  order.resize(total);
  std::iota(order.begin(), order.end(), 0);
  const std::size_t keep = std::min<std::size_t>(total, 10);
  std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(keep),
                    order.end(), [&](std::size_t x, std::size_t y) {
                      if (rank(x) != rank(y)) return rank(x) > rank(y);
                      return x < y;
                    });
  result.reserve(keep);
  for (std::size_t i = 0; i < keep; ++i) result.push_back(build(order[i]));
  pruneCandidates(result, 7);
  eojeol.swap(result);
  result.clear();
}

// The options an eojeol's analysis depends on, with the analyzer's own modes.
std::vector<int> analysisOptions(const MorphAnalyzer& a, const Config& cfg) {
  return {cfg.light,          cfg.recursive,      cfg.hanja_to_hangul, cfg.Noun_Attribute,
          cfg.analyzeMore,    cfg.analyzeMoreNNG, cfg.analyzeMoreMiniFreq, a.tagSetMode};
}

bool sameOptions(const std::vector<int>& kept, const MorphAnalyzer& a, const Config& cfg) {
  const int now[] = {cfg.light,          cfg.recursive,      cfg.hanja_to_hangul, cfg.Noun_Attribute,
                     cfg.analyzeMore,    cfg.analyzeMoreNNG, cfg.analyzeMoreMiniFreq, a.tagSetMode};
  return kept.size() == std::size(now) && std::equal(kept.begin(), kept.end(), now);
}

void analyzeEojeolFresh(MorphAnalyzer& a, const std::string& eojeol, EojeolRecord& out);

}  // namespace

void normaliseTo100(CandidateList& list) {
  if (list.empty()) return;
  double best = bestScore(list);
  if (!(best > 0)) return;
  for (auto& c : list) c.score = 100.0 / best * c.score;
}

void weightByLeftContext(MorphAnalyzer& a, std::string_view context, CandidateList& list) {
  const int light = a.context.cfg().light;
  if (light == 2) return;
  const bool wordEdge = startsWith(context, "(") || startsWith(context, "F");
  std::string key;
  for (auto& c : list) {
    std::string_view m = firstMorpheme(c.analysis);
    double factor = 0.0;
    if (wordEdge) {
      key.assign(tagOf(context)).append(" ").append(tagOf(m));
      factor = a.connectionValue(key);
    } else if (light == 1) {
      factor = 0.0;
    } else {
      key.assign(context).append(" ").append(m);
      double v = a.connectionValue(key);
      if (v == 0) {
        key.assign(tagOf(context)).append(" ").append(tagOf(m));
        v = a.connectionValue(key) / 10000;
      }
      factor = v * v;
    }
    if (factor != 0)
      c.score *= factor;
    else
      c.score /= 1e8;
  }
}

void weightByRightContext(MorphAnalyzer& a, CandidateList& list, std::string_view context) {
  const int light = a.context.cfg().light;
  if (light == 2) return;
  std::string key;
  for (auto& c : list) {
    std::string_view m = lastMorpheme(c.analysis);
    double v = 0.0;
    if (light == 0) {
      key.assign(m).append(" ").append(context);
      v = a.connectionValue(key);
    }
    if (v == 0) {
      key.assign(tagOf(m)).append(" ").append(tagOf(context));
      v = a.connectionValue(key) / 10;
    }
    if (v != 0)
      c.score *= v;
    else
      c.score /= 1e8;
  }
}

void analyzeEojeol(MorphAnalyzer& a, const std::string& eojeol, EojeolRecord& out) {
  const Config& cfg = a.context.cfg();
  // New-word extraction collects its guesses while analyzing, so it sees every eojeol.
  if (cfg.cache <= 0 || a.newWordMode != 0) {
    analyzeEojeolFresh(a, eojeol, out);
    return;
  }
  EojeolCache& cache = a.eojeolCache;
  cache.setCapacity(static_cast<std::size_t>(cfg.cache));
  if (!sameOptions(a.eojeolCacheOptions, a, cfg)) {
    cache.clear();
    a.eojeolCacheOptions = analysisOptions(a, cfg);
  }
  const uint64_t h = EojeolCache::hash(eojeol);
  if (cache.find(eojeol, h, out)) return;
  analyzeEojeolFresh(a, eojeol, out);
  cache.insert(eojeol, h, out);
}

namespace {

void analyzeEojeolFresh(MorphAnalyzer& a, const std::string& eojeol, EojeolRecord& out) {
  const Config& cfg = a.context.cfg();
  int firstHangul = -1;
  // Kept between eojeol: nothing below analyzes another eojeol.
  static thread_local std::vector<Run> runs;
  static thread_local CandidateList temporary;
  static thread_local std::string token, key;
  cutRuns(eojeol, cfg.hanja_to_hangul != 0, runs, &firstHangul);

  out.surface = eojeol;
  out.status = NoHangul;
  out.hasSymbol = false;
  out.candidates.clear();

  for (std::size_t i = 0; i < runs.size(); ++i) {
    CandidateList& t = i == 0 ? out.candidates : temporary;
    t.clear();
    const Run& run = runs[i];
    if (run.cls != Hangul) {
      out.hasSymbol = true;
      std::string text;
      renderRun(run.text, run.cls, text, firstHangul < static_cast<int>(i), false);
      t.emplace_back(std::move(text), 1.0);
    } else {
      int32_t status = NoHangul;
      bool contextHit = false;
      if (i >= 1 && run.text == kRago) {
        t.emplace_back(std::string(kRago) + "/JKQ", 1.0);
        status = Found;
        contextHit = true;
      } else if (i >= 1) {
        const Run& prev = runs[i - 1];
        token.clear();
        contextToken(prev.text, firstHangul < static_cast<int>(i) - 1, prev.cls, token);
        contextKey(key, token, run.text);
        if (a.lookupLexicon(key, t, nullptr)) {
          if (t.size() == 1 && containsNa(t.front())) {
            t.clear();
          } else {
            status = Found;
            contextHit = true;
            if (token == "(") {
              CandidateList whole, pieces;
              a.lookupLexicon(run.text, whole, &pieces);
              if (whole.size() > 4) pruneCandidates(whole, 4);
              for (auto& c : whole) {
                bool present = std::any_of(t.begin(), t.end(), [&](const Candidate& x) {
                  return x.analysis == c.analysis;
                });
                if (present) continue;
                c.score = 0.1;
                t.push_back(std::move(c));
              }
            }
          }
        }
        if (!contextHit && startsWith(token, "1") && cfg.light == 0)
          status = segmentRun(a, run.text, t, true, false);
      }
      if (t.empty()) status = segmentRun(a, run.text, t, false, false);
      if (status == Guessed && !contextHit && bestScore(t) < 1) {
        const std::size_t before = t.size();
        addSpacingCandidates(a, run.text, t);
        // Two words run together are not also read as one verb chain.
        if (t.size() == before) addVerbChainCandidates(a, run.text, t);
      }
      out.status = std::max(out.status, status);

      if (!contextHit) {
        std::string left, right;
        bool hasLeft = false, hasRight = false;
        if (i == 0) {
          if (status == Guessed) {
            left = kSentenceStart;
            hasLeft = true;
          }
        } else {
          left = generalised(runs, i - 1, firstHangul);
          hasLeft = true;
        }
        if (i + 1 >= runs.size() || runs[i + 1].cls == Hangul) {
          if (status == Guessed) {
            right = kSentenceEnd;
            hasRight = true;
          }
        } else {
          right = generalised(runs, i + 1, firstHangul);
          hasRight = true;
        }
        if (hasLeft) weightByLeftContext(a, left, t);
        if (hasRight) weightByRightContext(a, t, right);
        if (hasLeft || hasRight) normaliseTo100(t);
        if (t.empty()) t.emplace_back(run.text + "/NA", 1.0);
      }
    }
    if (i > 0) {
      combine(out.candidates, t);
      if (out.candidates.size() > 7) pruneCandidates(out.candidates, 7);
    }
  }
}

}  // namespace

}  // namespace pramek

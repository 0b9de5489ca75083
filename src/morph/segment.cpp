// Segmentation of one Hangul run into scored candidate analyses.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/config.h"
#include "morph/analyzer.h"
#include "morph/internal.h"
#include "text/codepage.h"
#include "text/hangul.h"

namespace pramek {

using namespace morph;

namespace {

struct Limits {
  int pruneSize;
  int stopCount;
};

Limits limitsFor(int light) {
  if (light == 1) return {4, 3};
  if (light == 2) return {3, 2};
  return {5, 4};
}

void pruneTo(CandidateList& list, int n) {
  if (static_cast<int>(list.size()) > n) pruneCandidates(list, n);
}

void scale(CandidateList& list, double factor) {
  for (auto& c : list) c.score *= factor;
}

// Equal analyses merged into the first one, keeping the larger score.
void mergeEqual(CandidateList& list) {
  if (list.size() < 2) return;
  // Pruned lists are short: a scan over the earlier entries costs less than a map.
  constexpr std::size_t kScanLimit = 16;
  std::unordered_map<std::string_view, std::size_t> first;
  if (list.size() > kScanLimit) first.reserve(list.size());
  static thread_local std::vector<bool> drop;
  drop.assign(list.size(), false);
  bool any = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    std::size_t earlier = i;
    if (list.size() > kScanLimit) {
      earlier = first.emplace(list[i].analysis, i).first->second;
    } else {
      // The first equal entry is never dropped, so it is the first one met.
      for (std::size_t j = 0; j < i; ++j) {
        if (list[j].analysis == list[i].analysis) {
          earlier = j;
          break;
        }
      }
    }
    if (earlier == i) continue;
    Candidate& keep = list[earlier];
    keep.score = std::max(keep.score, list[i].score);
    keep.userEntry = keep.userEntry || list[i].userEntry;
    drop[i] = any = true;
  }
  if (!any) return;
  CandidateList kept;
  kept.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i)
    if (!drop[i]) kept.push_back(std::move(list[i]));
  list = std::move(kept);
}

bool tagIn(std::string_view tag, std::initializer_list<std::string_view> set) {
  for (auto t : set)
    if (tag == t) return true;
  return false;
}

// An unknown three-syllable noun that starts with a common surname is most often a name.
bool looksLikePersonName(MorphAnalyzer& a, std::string_view noun) {
  if (noun.size() != 6) return false;
  for (std::size_t i = 0; i < noun.size(); i += 2)
    if (static_cast<unsigned char>(noun[i]) < 0xB0) return false;  // syllables only
  if (!isCommonSurname(noun.substr(0, 2))) return false;
  // 인쇄본, 배추밭: a known word and one more syllable is a compound, not a name.
  CandidateList whole, pieces;
  a.lookupLexicon(noun.substr(0, 4), whole, &pieces);
  for (const auto& c : whole)
    if (c.analysis.find('+') == std::string::npos && tagOf(c.analysis) == "NNG") return false;
  return true;
}

// Tag of a guessed noun: a person's name (NNP) or a common noun.
const char* guessedNounTag(MorphAnalyzer& a, std::string_view noun) {
  return looksLikePersonName(a, noun) ? "/NNP" : "/NNG";
}

// A whole eojeol never ends in a predicate stem or a pre-final ending: such entries
// (맵/VA, 이/VCP, 먹/VV) only begin words, and taken whole they hide the noun reading.
bool endsInStem(std::string_view analysis) {
  const std::string_view t = finalTag(analysis);
  // Most final tags are nouns and particles: one look at the first byte rules them out.
  if (t.size() < 2 || t.size() > 3 || (t[0] != 'V' && t[0] != 'X' && t[0] != 'E')) return false;
  return tagIn(t, {"VV", "VA", "VX", "VCP", "VCN", "XSV", "XSA", "EP"});
}

void dropBareStems(CandidateList& list, std::size_t from) {
  auto first = std::remove_if(list.begin() + static_cast<std::ptrdiff_t>(from), list.end(),
                              [](const Candidate& c) { return endsInStem(c.analysis); });
  list.erase(first, list.end());
}

double guessFactor(std::size_t length) {
  if (length <= 5) return 1.0;
  // 200^-16 is far below the floor; the cut also keeps the exponent an int.
  if (length - 5 >= 16) return 1e-16;
  return std::max(1e-16, powerOf200(-static_cast<int>(length - 5)));
}

}  // namespace

EojeolStatus segmentRun(MorphAnalyzer& a, std::string_view w, CandidateList& out,
                        bool afterNumber, bool nested) {
  const Config& cfg = a.context.cfg();
  const Limits lim = limitsFor(cfg.light);
  const std::size_t n = w.size();
  const std::size_t slots = n / 2;
  if (a.segmentDepth == a.segmentScratch.size())
    a.segmentScratch.push_back(std::make_unique<MorphAnalyzer::SegmentScratch>());
  MorphAnalyzer::SegmentScratch& scratch = *a.segmentScratch[a.segmentDepth];
  struct Level {
    std::size_t& depth;
    explicit Level(std::size_t& d) : depth(d) { ++depth; }
    ~Level() { --depth; }
  } level(a.segmentDepth);
  // Only the first `slots` lists are used: a longer earlier run's extra ones keep their
  // room for the next long run.
  std::vector<CandidateList>& rightLists = scratch.rightLists;
  std::vector<CandidateList>& leftLists = scratch.leftLists;
  if (rightLists.size() < slots) rightLists.resize(slots);
  if (leftLists.size() < slots) leftLists.resize(slots);
  for (std::size_t k = 0; k < slots; ++k) {
    rightLists[k].clear();
    leftLists[k].clear();
  }
  bool found = false;

  // 1. Main loop over split positions e from the end of the run.
  if (n > 1) {
    int productive = 0;
    std::size_t largest = 0;
    bool ec = false;
    std::string& key = scratch.key;
    CandidateList& prefix = scratch.prefix;
    CandidateList& suffix = scratch.suffix;
    for (std::size_t e = n; e >= 2; e -= 2) {
      if (e == n) {
        CandidateList& pieces = scratch.pieces;
        pieces.clear();
        const std::size_t before = out.size();
        a.lookupLexicon(w, out, &pieces);
        if (!nested) {
          dropBareStems(out, before);
          dropBareStems(pieces, 0);
        }
        if (out.size() > before) {
          found = true;
          scale(out, 10000.0);
          for (auto& p : pieces) mergeCandidate(out, p, true);
          if (!afterNumber) break;
        } else if (!pieces.empty()) {
          out = std::move(pieces);
          scale(out, 1000000.0);
        }
        // The cuts below look up a dozen keys, each a likely cache miss: start them all now,
        // the overlap's word beginnings too (each cut tries one).
        for (std::size_t c = n; c >= 2 && n - c <= 16; c -= 2) {
          if (c < n) {
            a.prefetchLexicon(w.substr(c));
            a.prefetchLexicon(w.substr(0, c));
          }
          sharedBeginningKey(key, w.substr(0, c));
          a.prefetchLexicon(key);
        }
      } else {
        const std::size_t k = (n - e) / 2 - 1;
        if (a.lookupLexicon(w.substr(e), rightLists[k], nullptr) &&
            a.lookupLexicon(w.substr(0, e), leftLists[k], nullptr)) {
          pruneTo(leftLists[k], lim.pruneSize);
          pruneTo(rightLists[k], lim.pruneSize);
          const double saved = a.classDefault[Nominal][Nominal];
          if (a.newWordMode) a.classDefault[Nominal][Nominal] = saved / 200;
          joinCandidates(a, leftLists[k], rightLists[k], out, Adjacent);
          a.classDefault[Nominal][Nominal] = saved;
          if (!leftLists[k].empty() && finalTag(leftLists[k].front().analysis) == "EC") ec = true;
        }
      }
      if (n - e > 15) break;

      // Overlap: a word beginning and a word ending sharing the syllable before e.
      prefix.clear();
      sharedBeginningKey(key, w.substr(0, e));
      if (a.lookupLexicon(key, prefix, nullptr)) {
        suffix.clear();
        sharedEndingKey(key, w.substr(e - 2));
        if (a.lookupLexicon(key, suffix, nullptr)) {
          pruneTo(prefix, lim.pruneSize);
          pruneTo(suffix, lim.pruneSize);
          scale(prefix, 100.0);
          joinCandidates(a, prefix, suffix, out, Overlap);
          ec = !prefix.empty() && finalTag(prefix.front().analysis) == "EC";
        }
      }

      if (out.size() > largest) {
        if (!ec) ++productive;
        largest = out.size();
        if (productive >= lim.stopCount) break;
      }
    }
  }

  // 2. The run's beginning as a compound noun before a known ending piece.
  if (bestScore(out) <= 0.001 && n <= kLongRun) {
    int visited = 0;
    for (std::size_t k = slots; k-- > 0 && visited < 3;) {
      if (rightLists[k].empty()) continue;
      ++visited;
      const std::size_t rightLength = 2 * (k + 1);
      if (rightLength > n) continue;
      std::string_view rest = w.substr(0, n - rightLength);
      if (rest.size() < 3) continue;
      CandidateList compound;
      compoundNounAnalysis(a, rest, compound, 1);
      scale(compound, 1e-10);
      if (!compound.empty()) joinCandidates(a, compound, rightLists[k], out, Adjacent);
    }
  }

  // 3. A particle or ending contracted into the last syllable.
  if (bestScore(out) < 1 && !nested && n >= 2) {
    std::string_view last = w.substr(n - 2);
    const int fc = finalCode(last);
    if (fc == 5 || fc == 9) {
      std::string stem(w.substr(0, n - 2));
      stem += dropFinalConsonant(last);
      CandidateList found0, nouns;
      a.lookupLexicon(stem, found0, nullptr);
      filterByFinalTag(found0, nouns, 0);
      for (auto& c : nouns) {
        c.analysis += fc == 5 ? "+\xA4\xA4/JX" : "+\xA4\xA9/JKO";  // ㄴ/JX, ㄹ/JKO
        c.score *= 0.1;
        out.push_back(std::move(c));
      }
    } else if (n >= 6 && (endsWith(w, kNida) || endsWith(w, kSida)) &&
               finalCode(w.substr(n - 6, 2)) == 19) {
      std::string stem(w.substr(0, n - 6));
      stem += dropFinalConsonant(w.substr(n - 6, 2));
      CandidateList stems;
      a.lookupLexicon(stem, stems, nullptr);
      for (auto& c : stems) {
        if (!startsWith(finalTag(c.analysis), "V")) c.analysis += "+\xC0\xCC/VCP";  // 이/VCP
        // The contracted ending ㅂ니다 / ㅂ시다 closes the sentence: tagged EF.
        c.analysis += "+";
        c.analysis += kJamoB;
        c.analysis += w.substr(n - 4);
        c.analysis += "/EF";
        out.push_back(std::move(c));
      }
    }
  }

  // 4. Recursive split of a run nothing else explained.
  if (out.empty() && cfg.recursive == 1 && !nested && n <= kLongRun && n >= 4) {
    double bestValue = -1.0;
    CandidateList bestLeft, bestRight;
    for (std::size_t cut = n - 2; cut >= 2; cut -= 2) {
      const std::size_t k = (n - cut) / 2 - 1;
      CandidateList leftAll;
      if (!leftLists[k].empty()) {
        leftAll = leftLists[k];
      } else {
        if (rightLists[k].empty()) a.lookupLexicon(w.substr(0, cut), leftAll, nullptr);
        if (leftAll.empty()) segmentRun(a, w.substr(0, cut), leftAll, afterNumber, true);
      }
      CandidateList leftKept;
      for (auto& c : leftAll) {
        std::string_view t = tagOf(firstMorpheme(c.analysis));
        if (tagIn(t, {"VV", "VA", "XSN", "JKB"}) || startsWith(t, "N") || startsWith(t, "M"))
          leftKept.push_back(std::move(c));
      }
      CandidateList rightAll;
      if (!rightLists[k].empty())
        rightAll = rightLists[k];
      else
        segmentRun(a, w.substr(cut), rightAll, afterNumber, true);
      CandidateList rightKept;
      for (auto& c : rightAll) {
        std::string_view t = finalTag(c.analysis);
        if (startsWith(t, "J") || startsWith(t, "N") || startsWith(t, "M") ||
            tagIn(t, {"EC", "EF", "ETM", "XPN"}))
          rightKept.push_back(std::move(c));
      }
      double value = (leftKept.empty() || rightKept.empty())
                         ? 0.0
                         : bestScore(leftKept) * bestScore(rightKept);
      // Later positions have longer right pieces and win ties.
      if (value >= bestValue) {
        bestValue = value;
        bestLeft = std::move(leftKept);
        bestRight = std::move(rightKept);
      }
      if (cut == 2) break;
    }
    if (bestValue > 0) joinCandidates(a, bestLeft, bestRight, out, Recursive);
  }

  if (bestScore(out) < 1 || out.empty()) {
    // 6. Unknown noun before a known particle, suffix or ending.
    bool guessed = false;
    if (!nested) {
      for (std::size_t cut = n >= 2 ? n - 2 : 0; cut >= 2 && n - cut <= 9; cut -= 2) {
        const std::size_t k = (n - cut) / 2 - 1;
        CandidateList qualifying;
        for (const auto& c : rightLists[k]) {
          std::string_view ft = finalTag(c.analysis);
          std::string_view first = firstMorpheme(c.analysis);
          bool shape = startsWith(ft, "J") || ft == "VCP" || ft == "XSV" || first == kDeulXsn ||
                       first == kBakkNng || first == kAnNng;
          if (!shape || !(c.score >= a.referenceScore / 5000 || ft == "XSV")) continue;
          Candidate q = c;
          // Scores are counts; a negative one (corrupt data) must not become NaN.
          q.score = ft == "XSV" ? std::pow(std::max(0.0, a.referenceScore * 0.5 + c.score), 0.075)
                                : std::pow(std::max(0.0, c.score), 0.075);
          qualifying.push_back(std::move(q));
        }
        if (!qualifying.empty()) {
          CandidateList noun;
          noun.emplace_back(std::string(w.substr(0, cut)) + "/NNG",
                            (0.5 + static_cast<double>(n - cut) * 0.0625) * guessFactor(cut));
          const std::size_t before = out.size();
          joinCandidates(a, noun, qualifying, out, Adjacent);
          // A name is joined as a common noun (the particles after an unknown name are
          // those after any unknown noun) and tagged NNP afterwards.
          if (looksLikePersonName(a, w.substr(0, cut)))
            for (std::size_t i = before; i < out.size(); ++i)
              if (startsWith(out[i].analysis, noun.front().analysis))
                out[i].analysis.replace(cut + 1, 3, "NNP");
          guessed = guessed || out.size() > before;
        }
        if (cut == 2) break;
      }
    }
    // 7. Last resort: the whole run as an unknown common noun.
    if (!nested && !guessed) {
      out.emplace_back(std::string(w) + guessedNounTag(a, w), 0.5 * guessFactor(n));
      if (a.newWordMode) {
        const Candidate* best = &out.front();
        for (const auto& c : out)
          if (c.score > best->score) best = &c;
        mergeCandidate(a.newWords[std::string(w)], *best, true);
      }
    }
  }

  // 7b. A likely personal name at the start of a run that is not a word of the lexicon.
  if (!nested && !found) addNameCandidates(a, w, rightLists, out);

  // 8. Finish.
  if (!out.empty() && !found) {
    if (!afterNumber) pruneTo(out, lim.pruneSize);
    mergeEqual(out);
  }
  for (auto& c : out)
    if (c.analysis.find("/NA") != std::string::npos) c.score /= 10000;
  if (found) return Found;
  if (!out.empty()) return Guessed;
  if (!nested) out.emplace_back(std::string(w) + "/NA", 1.0);
  return Unknown;
}

}  // namespace pramek

#include "core/records.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace pramek {
namespace {

// Reads up to `n` bytes from `s` as a decimal number the way atoi does (digits after an
// optional sign; anything else ends it).
int32_t readSuffixNumber(std::string_view s) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int32_t v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = v * 10 + (s[i] - '0');
  return negative ? -v : v;
}

// Length of the sense suffix of a lemma: 4 for "__NN", 5 for "__NNN", 0 for none.
std::size_t senseSuffixLength(std::string_view lemma) {
  const std::size_t n = lemma.size();
  if (n > 4 && lemma[n - 4] == '_' && lemma[n - 3] == '_') return 4;
  if (n > 5 && lemma[n - 5] == '_' && lemma[n - 4] == '_') return 5;
  return 0;
}

bool hasByteFromEnd(const std::string& s, std::size_t back, char c) {
  return s.size() >= back && s[s.size() - back] == c;
}

}  // namespace

const char* statusLabel(int32_t status) {
  switch (status) {
    case NoHangul:
      return "noHan";
    case Found:
      return "FWD";
    case Guessed:
      return "Guess";
    case Unknown:
      return "uk";
    default:
      return "";
  }
}

bool parseMorpheme(Morpheme& m) {
  m.sense = -1;
  if (m.text.size() <= 3) {
    m.lemma = "error";
    m.tag = "error";
    return false;
  }
  std::size_t slash = m.text.rfind('/');
  if (slash == 0 || slash == std::string::npos) {
    // No '/' after the first byte: the whole text is the lemma and the tag is missing.
    m.lemma = m.text;
    m.tag.clear();
  } else {
    m.lemma.assign(m.text, 0, slash);
    m.tag.assign(m.text, slash + 1);
  }
  std::size_t suffix = senseSuffixLength(m.lemma);
  if (suffix) m.sense = readSuffixNumber(std::string_view(m.lemma).substr(m.lemma.size() - suffix + 2));
  if (m.tag.empty()) {
    m.tag = "error";
    return false;
  }
  return true;
}

std::string lemmaWithoutSense(const Morpheme& m) {
  return m.lemma.substr(0, m.lemma.size() - senseSuffixLength(m.lemma));
}

std::string plainText(const Morpheme& m) { return lemmaWithoutSense(m) + "/" + m.tag; }

void rebuildText(Morpheme& m) { m.text = m.lemma + "/" + m.tag; }

std::vector<std::string_view> splitAnalysis(std::string_view analysis) {
  std::vector<std::string_view> pieces;
  forEachAnalysisPiece(analysis, [&](std::string_view piece) {
    pieces.push_back(piece);
    return true;
  });
  return pieces;
}

std::size_t analysisPieceCount(std::string_view analysis) {
  std::size_t n = 0;
  forEachAnalysisPiece(analysis, [&](std::string_view) {
    ++n;
    return true;
  });
  return n;
}

std::string_view finalTag(std::string_view analysis) {
  std::size_t slash = analysis.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : analysis.substr(slash + 1);
}

bool parseMorphemes(Candidate& c) {
  c.morphemes = std::make_unique<MorphemeList>();
  c.morphemes->reserve(analysisPieceCount(c.analysis));
  bool ok = true;
  forEachAnalysisPiece(c.analysis, [&](std::string_view piece) {
    Morpheme& m = c.morphemes->emplace_back();  // built in place: no move of three strings
    m.text.assign(piece);
    ok = parseMorpheme(m);
    return ok;
  });
  return ok;
}

std::string joinMorphemeTexts(const std::vector<Morpheme>& ms) {
  std::string joined;
  for (const Morpheme& m : ms) {
    if (!joined.empty()) joined += '+';
    joined += m.text;
  }
  return joined;
}

void rebuildAnalysis(Candidate& c) {
  if (!c.morphemes || c.morphemes->empty()) return;
  c.analysis = joinMorphemeTexts(*c.morphemes);
}

void releaseMorphemes(Candidate& c) { c.morphemes.reset(); }

void mergeCandidate(CandidateList& list, const Candidate& c, bool addScores) {
  for (Candidate& e : list) {
    if (e.analysis == c.analysis) {
      e.userEntry = e.userEntry || c.userEntry;
      if (addScores) e.score += c.score;
      return;
    }
  }
  list.push_back(c);
}

void pruneCandidates(CandidateList& list, int n) {
  if (n < 0) n = 0;
  const std::size_t keep = static_cast<std::size_t>(n);
  if (list.size() <= keep) return;
  // Only the first `look` places of the stably sorted list are kept or set aside, so
  // only they are ordered: by score, then by position, which is what a stable sort
  // gives. NaN scores have no such order and take the full sort.
  const std::size_t look =
      n < 10 ? std::max(keep, std::min<std::size_t>(10, list.size())) : keep;
  bool unordered = false;
  for (const Candidate& c : list) unordered = unordered || std::isnan(c.score);
  if (unordered || list.size() > UINT32_MAX) {
    std::stable_sort(list.begin(), list.end(), scoreBefore);
  } else {
    static thread_local std::vector<std::pair<double, uint32_t>> order;
    order.clear();
    for (std::size_t i = 0; i < list.size(); ++i)
      order.emplace_back(list[i].score, static_cast<uint32_t>(i));
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(look), order.end(),
                      [](const auto& a, const auto& b) {
                        return a.first > b.first || (a.first == b.first && a.second < b.second);
                      });
    // The kept ones go to a list that trades buffers with `list`, so that neither is
    // allocated again once both are large enough.
    static thread_local CandidateList best;
    best.clear();
    best.reserve(look);
    for (std::size_t k = 0; k < look; ++k) best.push_back(std::move(list[order[k].second]));
    list.swap(best);
    best.clear();
  }

  CandidateList setAside;
  if (n < 10) {
    const std::size_t head = std::min<std::size_t>(3, list.size());
    for (std::size_t i = 0; i < head; ++i) {
      if (!hasByteFromEnd(list[i].analysis, 3, 'N')) continue;
      for (std::size_t j = keep; j < 10 && j < list.size() && setAside.size() < 2; ++j)
        if (hasByteFromEnd(list[j].analysis, 3, 'X')) setAside.push_back(std::move(list[j]));
      break;
    }
  }
  list.resize(keep);
  for (Candidate& c : setAside) list.push_back(std::move(c));
}

void filterByFinalTag(const CandidateList& in, CandidateList& out, int mode) {
  for (const Candidate& c : in) {
    std::string_view tag = finalTag(c.analysis);
    bool pass = false;
    if (mode == 0)
      pass = (!tag.empty() && tag[0] == 'N') || tag == "XSN" || tag == "XPN";
    else if (mode == 1)
      pass = (!tag.empty() && (tag[0] == 'N' || tag[0] == 'D')) || tag == "AD" || tag == "IJ";
    if (pass) out.push_back(c);
  }
}

}  // namespace pramek

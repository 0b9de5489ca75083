// The analysis records passed between all engine stages and their shared operations.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pramek {

struct Morpheme {
  std::string text;   // lemma/TAG as written in the analysis string
  std::string lemma;  // before the last '/', sense suffix included
  std::string tag;    // after the last '/'
  int32_t sense = -1;
};
using MorphemeList = std::vector<Morpheme>;

struct Candidate {
  double score = 0.0;
  std::string analysis;
  // Built on demand by parseMorphemes; a copy of a candidate never carries it.
  std::unique_ptr<MorphemeList> morphemes;
  bool userEntry = false;

  Candidate() = default;
  Candidate(std::string a, double s, bool user = false)
      : score(s), analysis(std::move(a)), userEntry(user) {}
  Candidate(const Candidate& o) : score(o.score), analysis(o.analysis), userEntry(o.userEntry) {}
  Candidate& operator=(const Candidate& o) {
    if (this != &o) {
      score = o.score;
      analysis = o.analysis;
      userEntry = o.userEntry;
      morphemes.reset();
    }
    return *this;
  }
  Candidate(Candidate&&) noexcept = default;
  Candidate& operator=(Candidate&&) noexcept = default;
};
using CandidateList = std::vector<Candidate>;

enum EojeolStatus : int32_t { NoHangul = 0, Found = 1, Guessed = 2, Unknown = 3 };
// "noHan", "FWD", "Guess", "uk"; "" for any other value.
const char* statusLabel(int32_t status);

struct EojeolRecord {
  std::string surface;
  CandidateList candidates;
  int32_t status = NoHangul;
  bool hasSymbol = false;
};

// A sentence refers to records owned by the request that made them.
using Sentence = std::vector<EojeolRecord*>;
using TaggedSentence = CandidateList;
using SeparatorList = std::vector<std::string>;

bool parseMorpheme(Morpheme& m);
std::string lemmaWithoutSense(const Morpheme& m);
std::string plainText(const Morpheme& m);
void rebuildText(Morpheme& m);
bool parseMorphemes(Candidate& c);
void rebuildAnalysis(Candidate& c);
// The texts of the morphemes joined by '+': the analysis string they make.
std::string joinMorphemeTexts(const std::vector<Morpheme>& ms);
void releaseMorphemes(Candidate& c);
void mergeCandidate(CandidateList& list, const Candidate& c, bool addScores);
void pruneCandidates(CandidateList& list, int n);
void filterByFinalTag(const CandidateList& in, CandidateList& out, int mode);
inline bool scoreBefore(const Candidate& a, const Candidate& b) { return a.score > b.score; }

// Cuts an analysis string into its morpheme texts by the '+' rule (a '+' ends a morpheme
// only where it is not the morpheme's first byte nor the trail byte of a two-byte
// character).
std::vector<std::string_view> splitAnalysis(std::string_view analysis);
// The pieces of splitAnalysis handed to `f` one by one, without building the list;
// `f` returns false to stop early.
template <class F>
void forEachAnalysisPiece(std::string_view analysis, F&& f) {
  if (analysis.empty()) return;
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < analysis.size()) {
    const unsigned char b = static_cast<unsigned char>(analysis[i]);
    if (b >= 0x80) {
      i += 2;  // a lead byte takes its trail byte, whatever it is
    } else if (b == '+' && i != start) {
      if (!f(analysis.substr(start, i - start))) return;
      start = ++i;
    } else {
      ++i;
    }
  }
  // A separating '+' at the very end leaves an empty last piece, which parses as malformed.
  f(analysis.substr(start));
}
// The first and the last of those pieces ("" for an empty analysis).
inline std::string_view firstAnalysisPiece(std::string_view analysis) {
  std::string_view first;
  forEachAnalysisPiece(analysis, [&](std::string_view piece) {
    first = piece;
    return false;
  });
  return first;
}
inline std::string_view lastAnalysisPiece(std::string_view analysis) {
  std::string_view last;
  forEachAnalysisPiece(analysis, [&](std::string_view piece) {
    last = piece;
    return true;
  });
  return last;
}
// Lemma without its homograph number, and tag, of one piece ("보__01/VV" -> 보, VV);
// false when the piece has no tag.
inline bool pieceLemmaAndTag(std::string_view piece, std::string_view& lemma, std::string_view& tag) {
  const std::size_t slash = piece.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  lemma = piece.substr(0, slash);
  tag = piece.substr(slash + 1);
  const std::size_t sense = lemma.find("__");
  if (sense != std::string_view::npos && sense > 0) lemma = lemma.substr(0, sense);
  return true;
}
// How many pieces splitAnalysis would give.
std::size_t analysisPieceCount(std::string_view analysis);
// Text after the last '/' of a string (the final tag of an analysis).
std::string_view finalTag(std::string_view analysis);

// Appends to `of` the index of m among `kinds`, adding m when it is new. Candidates of
// one eojeol share few edge morphemes, so a scan beats a hash map here.
inline void indexDistinct(std::vector<std::string_view>& kinds, std::vector<uint32_t>& of,
                          std::string_view m) {
  std::size_t k = 0;
  while (k < kinds.size() && kinds[k] != m) ++k;
  if (k == kinds.size()) kinds.push_back(m);
  of.push_back(static_cast<uint32_t>(k));
}

}  // namespace pramek

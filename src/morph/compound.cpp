// Compound nouns: candidates for an unknown noun string during segmentation, and the
// post-tagging split of long nouns into the nouns they are made of.
#include "core/config.h"
#include "morph/analyzer.h"
#include "morph/internal.h"

namespace pramek {

using namespace morph;

// Gives 4, 2, 6 for n = 8 and 2, 4 for n = 6, where the half is odd and so is not a cut itself.
// For even n each position is even, so the two-byte syllables stay whole; n below 4 gives no
// position.
std::vector<int> splitOrder(int n) {
  std::vector<int> order;
  if (n < 2) return order;
  const int half = n / 2;
  int p;
  if (half % 2 == 0) {
    order.push_back(half);
    p = half - 2;
  } else {
    p = half - 1;
  }
  for (; p > 0; p -= 2) {
    order.push_back(p);
    order.push_back(n - p);
  }
  return order;
}

namespace {

// Groups of the split order: the middle alone, then each position with its mirror.
template <typename Visit>
void searchSplits(int n, CandidateList& list, Visit visit) {
  const std::vector<int> order = splitOrder(n);
  // Starts from the caller's size, so candidates already in the list do not count as an
  // enlargement.
  std::size_t largest = list.size();
  int enlargements = 0;
  std::size_t i = 0;
  const bool middleFirst = (n / 2) % 2 == 0 && !order.empty();
  while (i < order.size()) {
    const std::size_t groupSize = (i == 0 && middleFirst) ? 1 : 2;
    for (std::size_t g = 0; g < groupSize && i < order.size(); ++g, ++i) visit(order[i]);
    if (list.size() > largest) {
      largest = list.size();
      // Counted per group, so a position and its mirror are both tried before the search stops.
      // The second group that adds candidates ends it, leaving the outer cuts untried.
      if (++enlargements >= 2) break;
    }
  }
}

void nounCandidates(MorphAnalyzer& a, std::string_view piece, CandidateList& nouns) {
  CandidateList found;
  a.lookupLexicon(piece, found, nullptr);
  filterByFinalTag(found, nouns, 0);
}

// Proper nouns qualify under any setting, common nouns only when the option is exactly 1.
bool splittable(const Morpheme& m, int nng) {
  return m.tag == "NNP" || (m.tag == "NNG" && nng == 1);
}

}  // namespace

void compoundNounAnalysis(MorphAnalyzer& a, std::string_view noun, CandidateList& out,
                          int depth) {
  if (depth <= 0 || noun.size() < 2 || noun.size() > 4 * kLongRun) return;
  const int n = static_cast<int>(noun.size());
  searchSplits(n, out, [&](int q) {
    CandidateList left;
    std::string_view lp = noun.substr(0, static_cast<std::size_t>(q));
    nounCandidates(a, lp, left);
    // A side is cut again only when the lexicon yields no noun for it and it is longer than one
    // syllable. Depth 1 therefore accepts just two known nouns, while depth 2 lets either side be
    // a compound itself.
    if (left.empty() && lp.size() > 2 && depth >= 2) compoundNounAnalysis(a, lp, left, depth - 1);
    if (left.empty()) return;
    CandidateList right;
    std::string_view rp = noun.substr(static_cast<std::size_t>(q));
    nounCandidates(a, rp, right);
    if (right.empty() && rp.size() > 2 && depth >= 2)
      compoundNounAnalysis(a, rp, right, depth - 1);
    if (right.empty()) return;
    // Both sides are cut down before the join, which multiplies them.
    if (left.size() > 3) pruneCandidates(left, 3);
    if (right.size() > 3) pruneCandidates(right, 3);
    joinCandidates(a, left, right, out, Compound);
  });
}

void splitNoun(MorphAnalyzer& a, const std::string& lemma, MorphemeList& parts) {
  parts.clear();
  auto cached = a.compoundCache.find(lemma);
  if (cached != a.compoundCache.end()) {
    // An empty list is a valid hit too: it records that the lemma cannot be split.
    parts = cached->second;
    return;
  }
  const Config& cfg = a.context.cfg();
  if (lemma.size() >= 3 && lemma.size() <= kLongRun) {
    CandidateList list;
    const double least = cfg.analyzeMoreMiniFreq;
    searchSplits(static_cast<int>(lemma.size()), list, [&](int q) {
      CandidateList left, right;
      nounCandidates(a, std::string_view(lemma).substr(0, static_cast<std::size_t>(q)), left);
      if (left.empty()) return;
      nounCandidates(a, std::string_view(lemma).substr(static_cast<std::size_t>(q)), right);
      if (right.empty()) return;
      if (left.size() > 3) pruneCandidates(left, 3);
      if (right.size() > 3) pruneCandidates(right, 3);
      // Each side must reach the minimum by itself, so a strong noun cannot carry a weak one.
      if (bestScore(left) >= least && bestScore(right) >= least)
        joinCandidates(a, left, right, list, Compound);
    });
    if (!list.empty()) {
      if (list.size() > 1) pruneCandidates(list, 1);
      Candidate& best = list.front();
      parseMorphemes(best);
      if (best.morphemes) {
        for (auto& m : *best.morphemes) {
          if (!splittable(m, cfg.analyzeMoreNNG)) {
            parts.push_back(m);
            continue;
          }
          std::string plain = lemmaWithoutSense(m);
          MorphemeList sub;
          // Recursing only on a strictly shorter lemma guarantees that the recursion ends.
          if (plain.size() < lemma.size() &&
              static_cast<long long>(plain.size()) >= static_cast<long long>(cfg.analyzeMore))
            splitNoun(a, plain, sub);
          if (sub.empty())
            parts.push_back(m);
          else
            parts.insert(parts.end(), sub.begin(), sub.end());
        }
      }
    }
  }
  // Makes room after the recursion, whose calls insert entries of their own.
  while (a.compoundCache.size() >= 100 && !a.compoundOrder.empty()) {
    a.compoundCache.erase(a.compoundOrder.front());
    a.compoundOrder.pop_front();
  }
  // The order queue grows only on a real insertion, so it holds each cached key once.
  if (a.compoundCache.emplace(lemma, parts).second) a.compoundOrder.push_back(lemma);
}

void splitCompoundNouns(MorphAnalyzer& a, Candidate& c) {
  // Analyses from user entries stay as they were given.
  if (c.userEntry) return;
  if (!c.morphemes) parseMorphemes(c);
  if (!c.morphemes || c.morphemes->empty()) return;
  const Config& cfg = a.context.cfg();
  MorphemeList& ms = *c.morphemes;
  bool changed = false;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    if (!splittable(ms[i], cfg.analyzeMoreNNG)) continue;
    std::string plain = lemmaWithoutSense(ms[i]);
    if (static_cast<long long>(plain.size()) < static_cast<long long>(cfg.analyzeMore)) continue;
    MorphemeList parts;
    splitNoun(a, plain, parts);
    if (parts.empty()) continue;
    ms[i] = parts.front();
    ms.insert(ms.begin() + static_cast<std::ptrdiff_t>(i) + 1, parts.begin() + 1, parts.end());
    // Moves to the last inserted part, so the loop resumes behind it: three parts at index 1 end
    // at 3, and 4 is next. splitNoun has already split the parts as far as it can.
    i += parts.size() - 1;
    changed = true;
  }
  if (changed) rebuildAnalysis(c);
}

}  // namespace pramek

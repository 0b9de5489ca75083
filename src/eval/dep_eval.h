// Attachment accuracy of the dependency parser against treebank trees lifted to eojeol
// (builder/dep_gold.h), scored per eojeol.
#pragma once
#include <cstdint>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "builder/dep_gold.h"

namespace pramek {

struct DepCounts {
  int64_t eojeol = 0;
  int64_t correct = 0;
  void add(bool right) {
    ++eojeol;
    if (right) ++correct;
  }
  double rate() const { return eojeol ? static_cast<double>(correct) / eojeol : 0.0; }
};

struct DepReport {
  int64_t sentences = 0;   // scored
  int64_t outOfStep = 0;   // the parse gave another eojeol count; not scored
  std::vector<std::string> outOfStepNotes;  // the first few, "id: gold N, system M"
  DepCounts all;
  DepCounts goldRoots;     // gold roots the system also made roots
  // By the last non-symbol tag of the gold eojeol: "particle" (J..), "ending" (E..),
  // "other".
  std::map<std::string, DepCounts> byClass;
  // By the last non-symbol tag of the gold eojeol itself (JKS, EC, NNG, ...).
  std::map<std::string, DepCounts> byTag;
  // By the gold attachment: "root", "left" (head before the eojeol), then the distance
  // to a head after it: "1", "2", "3-5", "6+". In this order.
  std::vector<std::pair<std::string, DepCounts>> byDistance;
  // Wrong heads by how they are wrong.
  int64_t tooNear = 0, tooFar = 0, otherSide = 0, missedRoot = 0, falseRoot = 0;
  // "DEP: gold HEAD, system HEAD" with the last non-symbol gold tags of the eojeol, its
  // gold head and its system head (ROOT for a root), most frequent first.
  std::vector<std::pair<std::string, int64_t>> errors;
};

// Heads of one sentence, 0-based, the root heading itself; as many as the gold has
// eojeol, or the sentence is out of step.
using ParseGoldSentence = std::function<std::vector<int>(const DepGoldSentence&)>;

DepReport scoreDependencies(const std::vector<DepGoldSentence>& gold,
                            const ParseGoldSentence& parse, std::size_t errorKinds = 30);
std::string formatDepReport(const DepReport& report);

// Several reports side by side, one column each (the reports of one gold file set for
// different parsers or gold forms): the shares of the summary, by the gold eojeol's
// class and last tag (tags with at least `minTagCount` eojeol in the first report), and
// by distance, each with the eojeol count of the first column's gold.
struct DepColumn {
  std::string label;
  const DepReport* report = nullptr;
};
std::string formatDepComparison(const std::vector<DepColumn>& columns,
                                int64_t minTagCount = 100);

// "particle", "ending" or "other" for a UTF-8 analysis, by its last non-symbol tag.
std::string depTagClass(const std::string& analysis);
// The last tag of an analysis that is not a symbol tag (SF SP SS SE SO SW), or the
// last tag when all are symbols.
std::string lastContentTag(const std::string& analysis);

}  // namespace pramek

// Internal to the parser: the state of one parse, the driver steps and the rule chain.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "parser/parser.h"

namespace pramek::dep {

bool contains(std::string_view s, std::string_view part);
// Substring test on the analysis string for any of VV, VA, VX, VCP, VCN, XSV, XSA.
bool passesPredicateTest(std::string_view analysis);
// Whole-tag classes.
bool isNominalTag(std::string_view tag);
bool isSymbolTag(std::string_view tag);
bool isPredicateTag(std::string_view tag);
bool isVerbTag(std::string_view tag);

struct ParseState {
  DependencyParser& parser;
  TaggedSentence& sentence;
  int32_t n = 0;
  std::vector<int32_t> clauseHeads;
  std::vector<int32_t> commaClauseHeads;
  int32_t root = 0;

  // Re-running the chain for an eojeol from the same inputs repeats what it did. A run
  // that changed nothing and wrote nowhere else is remembered so that an identical
  // rerun can be skipped, which saves most of the chain work on long sentences. The
  // inputs are the eojeol's own head, the range end and mode, and the morphemes
  // (versioned: only noun predicate trials change them); eojeol whose rules read other
  // heads through crossingHead are always re-run.
  struct NoOpRun {
    int32_t end = 0;
    int32_t head = 0;
    uint32_t morphVersion = 0;
    bool remaining = false;
    bool valid = false;
  };
  std::vector<NoOpRun> noOpRuns;
  uint32_t morphVersion = 0;
  int32_t chainIndex = -1;   // eojeol whose chain is running, -1 outside the chain
  bool chainTouched = false;  // the running chain changed something or wrote elsewhere

  ParseState(DependencyParser& p, TaggedSentence& s)
      : parser(p), sentence(s), n(static_cast<int32_t>(s.size())), noOpRuns(s.size()) {}

  // Driver (parse_driver.cpp).
  void run();
  void collectClauseHeads();
  void attachLexically();
  void findRoot();
  void resolveMarkers();
  void breakCycles();
  void attachByPattern(int32_t i, int32_t e);
  void attachByHadaForm(int32_t i, int32_t e, const std::vector<std::string>& forms);
  // Steps 1-4 of the pattern attachment with the given right-eojeol candidates as
  // evidence; true when step 4 was reached (a verb morpheme was there to look up).
  bool patternTrial(int32_t i, int32_t e, const CandidateList& right, bool requireVV,
                    int32_t code);
  bool hasEvidence(int32_t i, const CandidateList& right);

  // Rule chain (rules.cpp).
  void attachInRange(int32_t start, int32_t end);
  void attachRemaining(int32_t end);
  void runChainOnce(int32_t i, int32_t end, bool remaining);
  void runChain(int32_t i, int32_t end, bool remaining);
  void rangeDefault(int32_t i, int32_t end);

  // Accessors; every one tolerates a missing morpheme.
  const std::string& A(int32_t k) const { return sentence[k].analysis; }
  const MorphemeList& morphemes(int32_t k) const;
  const Morpheme* at(int32_t k, std::size_t m) const;
  const Morpheme* last(int32_t k) const;
  std::string_view tagAt(int32_t k, std::size_t m) const;
  std::string_view textAt(int32_t k, std::size_t m) const;
  std::string_view lastTag(int32_t k) const;
  std::string_view lastText(int32_t k) const;
  std::size_t size(int32_t k) const { return morphemes(k).size(); }
  bool caseMarked(int32_t k) const;
  const std::string& token(int32_t k) const;
  const std::vector<std::string>* hadaFormsOf(int32_t k) const;
  void set(int32_t i, int32_t h, int32_t code);
  void setHead(int32_t i, int32_t h);
  void setRelation(int32_t i, int32_t code);
  int32_t head(int32_t i) const { return parser.heads[i]; }
  void reparse(int32_t k, const std::string& analysis);
};

}  // namespace pramek::dep

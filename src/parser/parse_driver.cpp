// The parse driver: clause heads, lexical attachment, clause ranges, the root and the
// resolution of the deferred heads.
#include <algorithm>

#include "parser/rules.h"
#include "tagger/lattice.h"
#include "tagger/model.h"

namespace pramek::dep {

namespace {

bool beginsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

bool hasVerbOrCopula(std::string_view a) { return contains(a, "VV") || contains(a, "VCP"); }

// 되다 and 것 after a connective do not take over the clause: the clause stays with the
// eojeol before them.
bool beginsWithDoeOrGeot(std::string_view a) {
  return beginsWith(a, "\xB5\xC7__01/VV") ||   // 되__01/VV
         beginsWith(a, "\xB0\xCD__01/NNB");    // 것__01/NNB
}

}  // namespace

void ParseState::run() {
  DependencyParser& p = parser;
  p.relations.clear();
  p.analyses.reserve(n);
  for (int32_t k = 0; k < n; ++k) {
    p.analyses.push_back(A(k));
    p.heads.push_back(kHeadUnattached);
    p.relations.push_back(1);
  }
  p.heads[n - 1] = n - 1;

  collectClauseHeads();
  attachLexically();

  if (passesPredicateTest(A(n - 1))) {
    attachInRange(0, n - 1);
  } else {
    attachRemaining(n - 1);
  }

  findRoot();

  if (n > 1 && tagAt(0, 0) == "MAJ") {
    set(0, commaClauseHeads.empty() ? kHeadToRoot : commaClauseHeads.front(), 16);
  }

  resolveMarkers();
  breakCycles();
}

void ParseState::collectClauseHeads() {
  auto add = [this](int32_t g) {
    if (contains(A(g), ",/SP")) commaClauseHeads.push_back(g);
    clauseHeads.push_back(g);
  };
  for (int32_t g = 0; g + 1 < n; ++g) {
    const std::string& a = A(g);
    if (passesPredicateTest(a)) {
      if (!contains(a, "EC") || hasVerbOrCopula(a)) {
        add(g);
      } else if (hasVerbOrCopula(A(g + 1))) {
        // An auxiliary-like connective hands the clause to the verb that follows.
        if (beginsWithDoeOrGeot(A(g + 1))) {
          add(g);
        } else {
          add(g + 1);
        }
      } else {
        add(g);
      }
    } else if (tagAt(g, 0) == "NNG" && hadaFormsOf(g)) {
      clauseHeads.push_back(g);
    }
  }

  const int32_t L = n - 1;
  const std::string& a = A(L);
  if (passesPredicateTest(a)) {
    if (n >= 2 && passesPredicateTest(A(n - 2))) {
      if (contains(A(n - 2), "VA") && contains(a, "VA")) clauseHeads.push_back(L);
      if (hasVerbOrCopula(a) && !beginsWithDoeOrGeot(a)) clauseHeads.push_back(L);
    } else {
      clauseHeads.push_back(L);
    }
  } else if (tagAt(L, 0) == "NNG" && hadaFormsOf(L)) {
    clauseHeads.push_back(L);
  }
}

void ParseState::attachLexically() {
  for (std::size_t c = 0; c < clauseHeads.size(); ++c) {
    const int32_t e = clauseHeads[c];
    for (int32_t i = e - 1; i >= 0; --i) {
      if (caseMarked(i) && head(i) == kHeadUnattached) {
        if (passesPredicateTest(A(e))) {
          attachByPattern(i, e);
        } else if (const std::vector<std::string>* forms = hadaFormsOf(e)) {
          attachByHadaForm(i, e, *forms);
        }
      }
      if (passesPredicateTest(A(e)) && (i == 0 || caseMarked(i))) attachInRange(i, e);
    }
  }
}

void ParseState::findRoot() {
  root = n - 1;
  if (clauseHeads.empty()) return;
  // An auxiliary or bound construction before the predicate moves the root left:
  // 수 skips the eojeol it belongs to, a VX / 하다 / copula connective one eojeol.
  auto stepLeft = [this](int32_t& e) {
    const int32_t p = e - 1;
    if (textAt(p, 0) == "\xBC\xF6__02/NNB") {  // 수__02/NNB
      e -= 2;
      return true;
    }
    std::string_view lastT = lastTag(p);
    if ((lastT == "EC" || lastT == "ETM") &&
        (tagAt(p, 0) == "VX" || textAt(p, 0) == "\xC7\xCF__01/VV" ||  // 하__01/VV
         tagAt(p, 1) == "VCP")) {
      e -= 1;
      return true;
    }
    return false;
  };
  int32_t e = clauseHeads.back();
  // Each step moves e left, so the walk ends within n steps.
  while (e > 0) {
    if (passesPredicateTest(A(e))) {
      if (stepLeft(e)) continue;
      root = e;
      return;
    }
    if (e == n - 1 && passesPredicateTest(A(e - 1))) {
      if (stepLeft(e)) continue;
      return;
    }
    return;
  }
}

void ParseState::resolveMarkers() {
  const bool endsInLoneComma = size(n - 1) == 1 && tagAt(n - 1, 0) == "SP";
  auto resolve = [&](int32_t i) {
    if (i != n - 2 && endsInLoneComma) {
      setHead(i, n - 2);
    } else if (i == root) {
      setHead(i, n - 1);
    } else {
      const int32_t c = parser.crossingHead(i, root);
      if (c != -1) {
        set(i, c, 22);
      } else {
        setHead(i, root);
      }
    }
  };
  for (int32_t i = 0; i < n; ++i) {
    if (head(i) == kHeadUnattached) resolve(i);
    if (head(i) == kHeadToRoot || head(i) == kHeadClosingQuote) resolve(i);
  }
}

// The rule chain can leave an eojeol heading itself (the conjunct and paired-symbol
// rules) or links that lead round in a loop (2 -> 3 -> 2). The result must be a tree
// whose one root is the last eojeol, so every such loop is broken at its rightmost
// eojeol, which is attached to the root predicate when that already reaches the last
// eojeol, otherwise to the last eojeol itself. The relation code stays the rule's.
void ParseState::breakCycles() {
  std::vector<int32_t>& h = parser.heads;
  h[n - 1] = n - 1;
  enum : uint8_t { Unseen, OnWalk, Reaches };
  std::vector<uint8_t> state(n);
  std::vector<int32_t> walk;
  for (bool broken = true; broken;) {
    broken = false;
    std::fill(state.begin(), state.end(), Unseen);
    state[n - 1] = Reaches;
    // The root predicate's own walk first, so that it can take the broken links.
    for (int32_t k = -1; k < n && !broken; ++k) {
      int32_t v = k < 0 ? root : k;
      if (v < 0 || v >= n) continue;
      walk.clear();
      while (v >= 0 && v < n && state[v] == Unseen) {
        state[v] = OnWalk;
        walk.push_back(v);
        v = h[v];
      }
      if (v >= 0 && v < n && state[v] == Reaches) {
        for (int32_t w : walk) state[w] = Reaches;
        continue;
      }
      // A loop through v (or a head out of range): break it at its rightmost eojeol.
      auto from = v >= 0 && v < n ? std::find(walk.begin(), walk.end(), v) : walk.end() - 1;
      const int32_t at = *std::max_element(from, walk.end());
      h[at] = root >= 0 && root < n && root != at && state[root] == Reaches ? root : n - 1;
      broken = true;
    }
  }
}

bool ParseState::hasEvidence(int32_t i, const CandidateList& right) {
  if (!parser.model) return false;
  EojeolRecord leftEojeol;
  leftEojeol.surface = token(i);
  leftEojeol.candidates.push_back(sentence[i]);
  EojeolRecord rightEojeol;
  rightEojeol.candidates = right;
  LatticeColumn column;
  prepareColumn(column, leftEojeol, rightEojeol);
  return parser.model->fillAnalysisBigram(leftEojeol, rightEojeol, column);
}

bool ParseState::patternTrial(int32_t i, int32_t e, const CandidateList& right, bool requireVV,
                              int32_t code) {
  if (head(i) >= 0 || lastTag(i) == "JX") return false;
  if (requireVV && !contains(A(e), "VV")) return false;
  if (!hasEvidence(i, right)) return false;
  if (parser.crossingHead(i, e) != -1) return false;
  const Morpheme* verb = nullptr;
  for (const Morpheme& m : morphemes(e)) {
    if (isVerbTag(m.tag)) {
      verb = &m;
      break;
    }
  }
  if (!verb) return false;
  const Morpheme* argument = last(i);
  if (argument && parser.lemmaInPattern(verb->text, argument->lemma)) set(i, e, code);
  return true;
}

void ParseState::attachByPattern(int32_t i, int32_t e) {
  CandidateList right{sentence[e]};
  patternTrial(i, e, right, true, 21);
}

void ParseState::attachByHadaForm(int32_t i, int32_t e, const std::vector<std::string>& forms) {
  if (forms.empty()) return;
  const Candidate saved = sentence[e];

  // First trial: the preferred form, evidenced by the noun as it stands. A trial that
  // reaches the pattern lookup keeps its form for the rest of the parse.
  reparse(e, forms.size() >= 2 ? forms[1] : forms[0]);
  if (patternTrial(i, e, CandidateList{saved}, false, 18)) return;

  CandidateList tried;
  for (const std::string& form : forms) {
    reparse(e, form);
    tried.push_back(saved);
    tried.back().analysis = form;
    if (patternTrial(i, e, tried, false, 18)) break;
  }
  reparse(e, saved.analysis);
}

}  // namespace pramek::dep

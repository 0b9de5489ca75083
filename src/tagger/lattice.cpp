#include "tagger/lattice.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/config.h"
#include "tagger/model.h"

namespace pramek {
namespace {

// In the lattice the first morpheme ends at the first '+' byte and the last begins after
// the last one.
std::string_view firstMorpheme(std::string_view analysis) {
  return analysis.substr(0, std::min(analysis.find('+'), analysis.size()));
}

std::string_view lastMorpheme(std::string_view analysis) {
  const std::size_t plus = analysis.rfind('+');
  return plus == std::string_view::npos ? analysis : analysis.substr(plus + 1);
}

double highestScore(const EojeolRecord& e) {
  double best = 1.0;
  for (const Candidate& c : e.candidates) best = std::max(best, c.score);
  return best;
}

// Nodes of `column` that stand for candidates of `left`, with rows long enough for
// `right`.
std::size_t usableRows(LatticeColumn& column, const EojeolRecord& left, const EojeolRecord& right) {
  const std::size_t rows = std::min(column.size(), left.candidates.size());
  for (std::size_t a = 0; a < rows; ++a)
    if (column[a].row.size() < right.candidates.size()) column[a].row.resize(right.candidates.size(), 0.0);
  return rows;
}

void raiseSmallCells(LatticeColumn& column, double exponent, PowMemo& raise) {
  for (LatticeNode& node : column)
    for (double& v : node.row)
      if (v < 1.0) v = raise(v, exponent);
}

// Sets the number of nodes, moving them to and from `spare` rather than destroying and
// making them again: their analysis strings and rows keep their storage.
void resizeColumn(LatticeColumn& column, std::size_t n, std::vector<LatticeNode>& spare) {
  while (column.size() > n) {
    spare.push_back(std::move(column.back()));
    column.pop_back();
  }
  if (column.size() < n) column.reserve(n);
  while (column.size() < n) {
    if (spare.empty()) {
      column.emplace_back();
    } else {
      column.push_back(std::move(spare.back()));
      spare.pop_back();
    }
  }
}


}  // namespace

void prepareColumn(LatticeColumn& column, const EojeolRecord& left, const EojeolRecord& right) {
  column.resize(left.candidates.size());
  for (std::size_t a = 0; a < column.size(); ++a) {
    LatticeNode& node = column[a];
    node.candidate = left.candidates[a];
    node.back = 0;
    node.pathScore = 0.0;
    node.row.assign(right.candidates.size(), 0.0);
  }
}

bool fillAnalysisBigram(TaggingModel& model, const EojeolRecord& left, const EojeolRecord& right,
                        LatticeColumn& column) {
  const std::size_t rows = usableRows(column, left, right);
  const ModelWeights& w = model.weights();
  std::string& key = model.scratch.key;
  std::vector<CountEntry>& counts = model.scratch.counts;
  bool found = false;
  const std::size_t nRight = right.candidates.size();
  std::vector<double>& rightPowers = model.scratch.rightPowers;
  rightPowers.resize(nRight);
  for (std::size_t b = 0; b < nRight; ++b)
    rightPowers[b] = model.scratch.rightPow(right.candidates[b].score, w.rightExponent);
  // The right candidates' first morphemes, cut once: the loops below compare them often.
  std::vector<std::string_view>& firsts = model.scratch.rightFirsts;
  firsts.resize(nRight);
  for (std::size_t b = 0; b < nRight; ++b) firsts[b] = firstMorpheme(right.candidates[b].analysis);
  for (std::size_t b = 0; b < nRight; ++b) {
    const std::string_view f = firsts[b];
    // A first morpheme is looked up once per call: the right candidates sharing it are
    // all filled when it is first met.
    bool seen = false;
    for (std::size_t p = 0; p < b && !seen; ++p) seen = firsts[p] == f;
    if (seen) continue;
    key.assign(left.surface);
    key += ' ';
    key += f;
    std::string_view value;
    if (!model.lookupModelRecord(ModelPair::biAD, key, value, model.scratch.value)) continue;
    parseCountList(value, counts);
    if (counts.empty()) continue;
    for (std::size_t a = 0; a < rows; ++a) {
      const std::string& analysis = left.candidates[a].analysis;
      const CountEntry* hit = nullptr;
      for (const CountEntry& e : counts)  // a later pair overwrites an earlier one
        if (e.analysis == analysis) hit = &e;
      if (!hit) continue;
      const double weight = model.scratch.adCountPow(static_cast<double>(hit->count), w.adExponent);
      for (std::size_t q = b; q < nRight; ++q) {
        if (q != b && firsts[q] != f) continue;
        column[a].row[q] = weight * rightPowers[q];
        found = true;
      }
    }
  }
  if (found) raiseSmallCells(column, w.adExponent, model.scratch.adCellPow);
  return found;
}

namespace {

// fillMorphemeBigram; `rightPowersReady` says that scratch.rightPowers already holds
// score^rightExponent of the right candidates (fillAnalysisBigram leaves them there).
bool fillMorphemeBigramWith(TaggingModel& model, const EojeolRecord& left,
                            const EojeolRecord& right, LatticeColumn& column,
                            bool rightPowersReady) {
  const std::size_t rows = usableRows(column, left, right);
  const ModelWeights& w = model.weights();
  TaggingModel::Scratch& s = model.scratch;
  std::string& key = s.key;
  bool found = false;
  const std::size_t nRight = right.candidates.size();
  std::vector<double>& rightPowers = s.rightPowers;
  if (!rightPowersReady || rightPowers.size() != nRight) {
    rightPowers.resize(nRight);
    for (std::size_t b = 0; b < nRight; ++b) rightPowers[b] = s.rightPow(right.candidates[b].score, w.rightExponent);
  }
  if (s.missFactorFor != std::make_pair(w.pairScale, w.ldExponent)) {
    s.missFactorFor = {w.pairScale, w.ldExponent};
    s.missFactor = std::pow(w.pairScale, w.ldExponent);
  }
  const double missFactor = s.missFactor;
  // Candidates share their edge morphemes, so each distinct pair is looked up once.
  s.rightKinds.clear();
  s.rightKindOf.clear();
  // fillAnalysisBigram, when it ran on this boundary, left the first morphemes cut.
  const bool firstsReady = rightPowersReady && s.rightFirsts.size() == nRight;
  for (std::size_t b = 0; b < nRight; ++b)
    indexDistinct(s.rightKinds, s.rightKindOf,
                  firstsReady ? s.rightFirsts[b] : firstMorpheme(right.candidates[b].analysis));
  s.leftKinds.clear();
  s.leftKindOf.clear();
  for (std::size_t a = 0; a < rows; ++a)
    indexDistinct(s.leftKinds, s.leftKindOf, lastMorpheme(left.candidates[a].analysis));
  const std::size_t nKinds = s.rightKinds.size();
  // count^ldExponent of each pair, or -1 while the pair has not been looked up.
  s.pairFactors.assign(s.leftKinds.size() * nKinds, -1.0);
  for (std::size_t a = 0; a < rows; ++a) {
    const Candidate& lc = left.candidates[a];
    const std::size_t l = s.leftKindOf[a];
    const double leftFactor = s.leftPow(lc.score, w.leftExponent);
    for (std::size_t b = 0; b < nRight; ++b) {
      double& factor = s.pairFactors[l * nKinds + s.rightKindOf[b]];
      if (factor < 0.0) {
        key.assign(s.leftKinds[l]);
        key += ' ';
        key += s.rightKinds[s.rightKindOf[b]];
        std::string_view value;
        if (model.lookupModelRecord(ModelPair::biLD, key, value, s.value)) {
          factor = s.ldCountPow(static_cast<double>(scanInt32(value)), w.ldExponent);
          found = true;
        } else {
          factor = missFactor;
        }
      }
      column[a].row[b] = rightPowers[b] * leftFactor * factor;
    }
  }
  if (found) raiseSmallCells(column, w.ldExponent, s.ldCellPow);
  return found;
}

}  // namespace

bool fillMorphemeBigram(TaggingModel& model, const EojeolRecord& left, const EojeolRecord& right,
                        LatticeColumn& column) {
  return fillMorphemeBigramWith(model, left, right, column, false);
}

void applyFirstWordCounts(TaggingModel& model, EojeolRecord& eojeol, LatticeColumn* column) {
  std::string_view value;
  if (!model.lookupModelRecord(ModelPair::firstA, eojeol.surface, value, model.scratch.value)) return;
  if (!column)
    for (Candidate& c : eojeol.candidates) c.score = 0.01;
  std::vector<CountEntry>& counts = model.scratch.counts;
  parseCountList(value, counts);
  for (const CountEntry& e : counts) {
    for (std::size_t a = 0; a < eojeol.candidates.size(); ++a) {
      if (eojeol.candidates[a].analysis != e.analysis) continue;
      if (column) {
        if (a >= column->size()) continue;
        const double factor = static_cast<double>(int64_t{e.count} * 10);
        for (double& v : (*column)[a].row) v *= factor;
      } else {
        eojeol.candidates[a].score = e.count;
      }
    }
  }
}

namespace {

// The node chosen in each column, in `chosen`: the best path backwards, ties keeping the
// lowest index; a one-column lattice takes the best of `score(j)`. An index may be past
// its column's end (an eojeol without candidates).
template <class Score>
void bestPath(Lattice& lattice, std::vector<std::size_t>& chosen, Score score) {
  chosen.clear();
  if (lattice.empty()) return;
  if (lattice.size() == 1) {
    double best = 0.0;
    std::size_t at = 0;
    for (std::size_t j = 0; j < lattice[0].size(); ++j) {
      if (score(j) > best) {
        best = score(j);
        at = j;
      }
    }
    chosen.push_back(at);
    return;
  }
  for (std::size_t i = lattice.size() - 1; i-- > 0;) {
    const LatticeColumn& next = lattice[i + 1];
    for (LatticeNode& node : lattice[i]) {
      double best = 0.0;
      int32_t index = 0;
      const std::size_t width = std::min(node.row.size(), next.size());
      for (std::size_t k = 0; k < width; ++k) {
        const double v = node.row[k] * next[k].pathScore;
        if (v > best) {
          best = v;
          index = static_cast<int32_t>(k);
        }
      }
      node.back = index;
      node.pathScore = best;
    }
  }
  double best = 0.0;
  std::size_t at = 0;
  for (std::size_t j = 0; j < lattice[0].size(); ++j) {
    if (lattice[0][j].pathScore > best) {
      best = lattice[0][j].pathScore;
      at = j;
    }
  }
  chosen.push_back(at);
  for (std::size_t i = 1; i < lattice.size(); ++i) {
    const LatticeColumn& previous = lattice[i - 1];
    at = at < previous.size() ? static_cast<std::size_t>(previous[at].back) : 0;
    chosen.push_back(at);
  }
}

}  // namespace

void decodeLattice(Lattice& lattice, TaggedSentence& tagged) {
  tagged.clear();
  std::vector<std::size_t> chosen;
  bestPath(lattice, chosen, [&](std::size_t j) { return lattice[0][j].candidate.score; });
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    if (chosen[i] < lattice[i].size())
      tagged.push_back(lattice[i][chosen[i]].candidate);
    else
      tagged.emplace_back();  // an eojeol without candidates
  }
}

void tagByLattice(TaggingModel& model, const Sentence& sentence, TaggedSentence& tagged,
                  std::vector<std::string>* labels) {
  tagged.clear();
  if (labels) labels->clear();
  const std::size_t n = sentence.size();
  if (n == 0) return;
  const Config& cfg = model.context.cfg();
  const ModelWeights& w = model.weights();

  for (EojeolRecord* e : sentence)
    for (Candidate& c : e->candidates)
      if (c.score < 0.1) c.score += 0.1;

  Lattice& lattice = model.scratch.lattice;
  std::vector<LatticeNode>& spare = model.scratch.spareNodes;
  // Columns beyond this sentence are kept, emptied, with their storage for a longer one.
  std::vector<LatticeColumn>& spareColumns = model.scratch.spareColumns;
  for (std::size_t i = n; i < lattice.size(); ++i) {
    resizeColumn(lattice[i], 0, spare);
    spareColumns.push_back(std::move(lattice[i]));
  }
  if (lattice.size() > n) lattice.resize(n);
  while (lattice.size() < n) {
    if (spareColumns.empty()) {
      lattice.emplace_back();
    } else {
      lattice.push_back(std::move(spareColumns.back()));
      spareColumns.pop_back();
    }
  }
  // (sa sb / CL CR)^e as (sa / CL)^e (sb / CR)^e: one power per candidate and eojeol,
  // which serves both boundaries the eojeol takes part in. A negative score takes the
  // product form so that its sign is not lost.
  std::vector<std::vector<double>>& ownPowers = model.scratch.pairPowers;
  std::vector<char>& hasNegative = model.scratch.hasNegative;
  if (n > 1) {
    if (ownPowers.size() < n) ownPowers.resize(n);
    hasNegative.assign(n, 0);
    for (std::size_t j = 0; j < n; ++j) {
      const EojeolRecord& e = *sentence[j];
      const double best = highestScore(e);
      std::vector<double>& powers = ownPowers[j];
      powers.resize(e.candidates.size());
      for (std::size_t k = 0; k < powers.size(); ++k) {
        const double score = e.candidates[k].score;
        hasNegative[j] = hasNegative[j] || score < 0.0;
        powers[k] = model.scratch.pairPow(score / best, w.pairExponent);
      }
    }
  }
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const EojeolRecord& left = *sentence[i];
    const EojeolRecord& right = *sentence[i + 1];
    const double cl = highestScore(left);
    const double cr = highestScore(right);
    const std::vector<double>& leftPowers = ownPowers[i];
    const std::vector<double>& rightPowers = ownPowers[i + 1];
    const bool negative = hasNegative[i + 1] != 0;
    LatticeColumn& column = lattice[i];
    resizeColumn(column, left.candidates.size(), spare);
    for (std::size_t a = 0; a < column.size(); ++a) {
      LatticeNode& node = column[a];
      const Candidate& lc = left.candidates[a];
      node.back = 0;
      node.pathScore = 0.0;
      node.row.resize(right.candidates.size());
      if (negative || lc.score < 0.0) {
        for (std::size_t b = 0; b < node.row.size(); ++b)
          node.row[b] = w.pairScale * std::pow((lc.score * right.candidates[b].score) / (cl * cr),
                                               w.pairExponent);
      } else {
        const double leftPower = w.pairScale * leftPowers[a];
        for (std::size_t b = 0; b < node.row.size(); ++b) node.row[b] = leftPower * rightPowers[b];
      }
    }
    const char* label = "no";
    if (cfg.useAD && fillAnalysisBigram(model, left, right, column))
      label = "AD";
    else if (cfg.useLD && fillMorphemeBigramWith(model, left, right, column, cfg.useAD != 0))
      label = "LD";
    if (label[0] != 'n' && cfg.probability_equation == 1) {
      for (LatticeNode& node : column) {
        double sum = 0.0;
        for (double v : node.row) sum += v;
        if (sum != 0.0)
          for (double& v : node.row) v /= sum;
      }
    }
    if (labels) labels->emplace_back(label);
  }

  EojeolRecord& first = *sentence[0];
  bool user = false;
  for (const Candidate& c : first.candidates) user = user || c.userEntry;
  if (!user) applyFirstWordCounts(model, first, n > 1 ? &lattice[0] : nullptr);

  const EojeolRecord& last = *sentence[n - 1];
  LatticeColumn& end = lattice[n - 1];
  resizeColumn(end, last.candidates.size(), spare);
  for (std::size_t a = 0; a < end.size(); ++a) {
    end[a].back = 0;
    end[a].pathScore = 1.0;
    end[a].row.clear();
  }

  // The nodes carry no copies of the candidates: a column has one node per candidate of
  // its eojeol, so the choice is read off the records.
  std::vector<std::size_t>& chosen = model.scratch.chosen;
  bestPath(lattice, chosen, [&](std::size_t j) { return last.candidates[j].score; });
  tagged.reserve(chosen.size());
  for (std::size_t i = 0; i < chosen.size(); ++i) {
    const CandidateList& candidates = sentence[i]->candidates;
    if (chosen[i] < candidates.size())
      tagged.push_back(candidates[chosen[i]]);
    else
      tagged.emplace_back();
  }
}

}  // namespace pramek

// Tagging mode 1: a lattice over the candidates of adjacent eojeol, filled from the
// biAD / biLD tables and firstA, decoded backwards from the end of the sentence.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/records.h"

namespace pramek {

class TaggingModel;

struct LatticeNode {
  Candidate candidate;      // score, analysis and userEntry only; for decodeLattice (the
                            // tagger's own lattice leaves it empty and reads its records)
  int32_t back = 0;         // best next node
  double pathScore = 0.0;   // best path from here to the end
  std::vector<double> row;  // transition value to each candidate of the next eojeol
};
using LatticeColumn = std::vector<LatticeNode>;
using Lattice = std::vector<LatticeColumn>;

// A column for the boundary left -> right: one node per left candidate, each row sized
// to the right eojeol's candidates and zero-filled (a scratch column for callers that
// only want the evidence test).
void prepareColumn(LatticeColumn& column, const EojeolRecord& left, const EojeolRecord& right);

// The tagger proper. `labels` (optional) receives n-1 boundary labels "AD", "LD", "no".
// Floors the candidate scores of the records; a single-eojeol sentence also keeps the
// firstA scores.
void tagByLattice(TaggingModel& model, const Sentence& sentence, TaggedSentence& tagged,
                  std::vector<std::string>* labels);

// biAD evidence: sets T[a][b] from the count of left analysis a given the first morpheme
// of right candidate b. True when any cell was set. Rows shorter than the right eojeol's
// candidate list are extended with zeros; nodes beyond the left candidates are left alone.
bool fillAnalysisBigram(TaggingModel& model, const EojeolRecord& left, const EojeolRecord& right,
                        LatticeColumn& column);
// biLD evidence: last morpheme of a left candidate next to the first morpheme of a right
// one; overwrites every cell. True when any key was found.
bool fillMorphemeBigram(TaggingModel& model, const EojeolRecord& left, const EojeolRecord& right,
                        LatticeColumn& column);
// firstA evidence for the first eojeol: with a column multiplies the rows of listed
// candidates by count x 10; without one sets the scores (0.01 for unlisted candidates).
void applyFirstWordCounts(TaggingModel& model, EojeolRecord& eojeol, LatticeColumn* column);
// Best path, backwards; ties keep the lowest index.
void decodeLattice(Lattice& lattice, TaggedSentence& tagged);

}  // namespace pramek

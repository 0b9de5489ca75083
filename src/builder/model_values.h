// Values of the tagging-model pairs, computed from the raw context counts.
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>

namespace pramek::builder {

using AnalysisCounts = std::unordered_map<std::string, int64_t>;

// Counts of a context record (firstA, biAD) mixed with the word's own analysis shares:
// value(a) = round(scale * (n(a) + prior * share(a))), share(a) = word(a) / sum(word).
// A context seen a few times then no longer overrides a word that is almost always
// something else, while a context seen often still does. Analyses of the word that the
// context never showed are listed with their prior part; values that round to 0 are left
// out. prior 0 (or a word without counts) only scales the context counts.
AnalysisCounts smoothWithPrior(const AnalysisCounts& context, const AnalysisCounts& word,
                               double prior, int64_t scale);

// A morpheme-pair count as observed over expected, times scale and rounded (at least 1):
// scale * (pair + prior) / (expected + prior), expected = left * right / total. Raw
// counts favour frequent morphemes, which the candidates' own scores already reward;
// the prior pulls a pair seen only a few times towards independence (ratio 1).
int64_t ratioValue(int64_t pair, int64_t left, int64_t right, int64_t total, double scale,
                   double prior = 0);

}  // namespace pramek::builder

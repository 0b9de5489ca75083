/*
 * Turns raw tagging counts into integer values, blending a context's counts with the word's own
 * shares or scoring a pair against chance. Both functions compute in double and round last.
 */
#include "builder/model_values.h"

#include <algorithm>
#include <cmath>

namespace pramek::builder {

AnalysisCounts smoothWithPrior(const AnalysisCounts& context, const AnalysisCounts& word,
                               double prior, int64_t scale) {
  scale = std::max<int64_t>(scale, 1);
  int64_t wordTotal = 0;
  for (const auto& [a, n] : word) wordTotal += std::max<int64_t>(n, 0);
  AnalysisCounts out;
  const bool mix = prior > 0 && wordTotal > 0;
  auto put = [&](const std::string& a, double v) {
    // With scale 10, a count of 2 plus prior 1 times share 0.75 gives 27.5, stored as 28.
    auto r = static_cast<int64_t>(std::llround(v * double(scale)));
    if (r >= 1) out[a] = r;
  };
  for (const auto& [a, n] : context) {
    double v = double(n);
    if (mix) {
      auto it = word.find(a);
      if (it != word.end() && it->second > 0) v += prior * double(it->second) / double(wordTotal);
    }
    put(a, v);
  }
  if (mix)
    for (const auto& [a, n] : word)
      if (n > 0 && !context.count(a)) put(a, prior * double(n) / double(wordTotal));
  return out;
}

int64_t ratioValue(int64_t pair, int64_t left, int64_t right, int64_t total, double scale,
                   double prior) {
  // Keeps expected above 0, so the division below is defined even with prior 0.
  if (pair <= 0 || left <= 0 || right <= 0 || total <= 0) return 1;
  const double expected = double(left) * double(right) / double(total);
  double v = scale * (double(pair) + prior) / (expected + prior);
  return std::max<int64_t>(1, static_cast<int64_t>(std::llround(v)));
}

}  // namespace pramek::builder

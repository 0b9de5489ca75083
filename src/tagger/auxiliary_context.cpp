/*
 * Rereads an eojeol's leading VV morpheme as VX when the eojeol before it ends in a linking
 * ending. One left-to-right pass compares neighbours in `tagged` and replaces entries in place.
 * The replacement comes whole from the candidates at the same position in `sentence`, so both
 * lists must describe the same eojeol in the same order, and an analysis that was not listed is
 * never put together here.
 */
#include "tagger/auxiliary_context.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace pramek {
namespace {

// CP949.
// 아 어 여, and 아다 어다 (가져다 주다).
constexpr std::string_view kLinking[] = {"\xBE\xC6/EC", "\xBE\xEE/EC", "\xBF\xA9/EC",
                                         "\xBE\xC6\xB4\xD9/EC", "\xBE\xEE\xB4\xD9/EC"};
constexpr std::string_view kAuxiliaries[] = {
    "\xBA\xB8",          // 보
    "\xC1\xD6",          // 주
    "\xBF\xC0",          // 오
    "\xB0\xA1",          // 가
    "\xB9\xF6\xB8\xAE",  // 버리
    "\xB3\xF5",          // 놓
    "\xB5\xCE",          // 두
    "\xB3\xBB",          // 내
    "\xC1\xF6",          // 지
    "\xB5\xE5\xB8\xAE",  // 드리
};

}  // namespace

void auxiliariesAfterLinkingEnding(const Sentence& sentence, TaggedSentence& tagged) {
  const std::size_t n = std::min(sentence.size(), tagged.size());
  for (std::size_t e = 1; e < n; ++e) {
    const std::string_view before = lastAnalysisPiece(tagged[e - 1].analysis);
    if (std::find(std::begin(kLinking), std::end(kLinking), before) == std::end(kLinking)) continue;
    const std::string& chosen = tagged[e].analysis;
    const std::string_view first = firstAnalysisPiece(chosen);
    std::string_view lemma, tag;
    if (!pieceLemmaAndTag(first, lemma, tag) || tag != "VV") continue;
    if (std::find(std::begin(kAuxiliaries), std::end(kAuxiliaries), lemma) == std::end(kAuxiliaries))
      continue;
    // Everything after the first piece has to match byte for byte, so only the verb's own reading
    // can change. This view points into `tagged[e]`, which the assignment below overwrites, so the
    // loop must stop there.
    const std::string_view rest = std::string_view(chosen).substr(first.size());
    // The candidates come best first; the auxiliary's own homograph number may differ.
    for (const Candidate& c : sentence[e]->candidates) {
      const std::string_view f = firstAnalysisPiece(c.analysis);
      std::string_view l, t;
      if (!pieceLemmaAndTag(f, l, t) || t != "VX" || l != lemma) continue;
      if (std::string_view(c.analysis).substr(f.size()) != rest) continue;
      tagged[e] = c;
      break;
    }
  }
}

}  // namespace pramek

#include "tagger/name_context.h"

#include <string>

#include "tagger/model.h"
#include "text/hangul.h"

namespace pramek {

namespace {

// True when firstA holds a cue record for the noun.
bool isCue(TaggingModel& model, std::string_view lemma) {
  std::string key(kProperNounCuePrefix);
  key.append(lemma);
  std::string value;
  return model.lookupModelRecord(ModelPair::firstA, key, value);
}

constexpr std::string_view kSsi = "\xBE\xBE";  // 씨

// The first morpheme of an analysis as lemma (homograph number removed) and tag.
bool firstMorpheme(std::string_view analysis, std::string_view& lemma, std::string_view& tag) {
  std::string_view first;
  forEachAnalysisPiece(analysis, [&](std::string_view piece) {
    first = piece;
    return false;
  });
  const std::size_t slash = first.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return false;
  lemma = first.substr(0, slash);
  tag = first.substr(slash + 1);
  const std::size_t sense = lemma.find("__");
  if (sense != std::string_view::npos && sense > 0) lemma = lemma.substr(0, sense);
  return true;
}

}  // namespace

void properNounsByContext(TaggingModel& model, const Sentence& sentence, TaggedSentence& tagged) {
  const std::size_t n = std::min(sentence.size(), tagged.size());
  for (std::size_t e = 0; e + 1 < n; ++e) {
    Candidate& c = tagged[e];
    const std::string& surface = sentence[e]->surface;
    // One common noun spelling the whole eojeol (no particle, no symbol), with or
    // without a homograph number (신__04/NNG).
    std::string_view a = c.analysis;
    if (a.size() < surface.size() + 4 || a.compare(0, surface.size(), surface) != 0 ||
        a.substr(a.size() - 4) != "/NNG")
      continue;
    const std::string_view sense = a.substr(surface.size(), a.size() - 4 - surface.size());
    if (!sense.empty() && (sense.size() < 3 || sense.substr(0, 2) != "__" ||
                           sense.find_first_not_of("0123456789", 2) != std::string_view::npos))
      continue;
    const bool guessed = sentence[e]->status == Guessed && surface.size() >= 4;
    const bool surname = isCommonSurname(surface);
    if (!guessed && !surname) continue;
    std::string_view lemma, tag;
    if (!firstMorpheme(tagged[e + 1].analysis, lemma, tag)) continue;
    if (tag != "NNG" && tag != "NNB" && tag != "XSN") continue;
    const bool address = surname && lemma == kSsi && tag == "NNB";
    // The address rule needs only the records' presence (the totals under the bare prefix).
    if (!(address ? isCue(model, "") : guessed && isCue(model, lemma))) continue;
    // A proper noun has no homograph number.
    c.analysis = surface + "/NNP";
    c.morphemes.reset();
  }
}

}  // namespace pramek

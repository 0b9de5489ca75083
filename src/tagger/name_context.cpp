#include "tagger/name_context.h"

#include <iterator>
#include <string>
#include <vector>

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

// Title brackets (CP949): 《》 〈〉 「」 『』.
constexpr std::string_view kTitleOpen[] = {"\xA1\xB6", "\xA1\xB4", "\xA1\xB8", "\xA1\xBA"};
constexpr std::string_view kTitleClose[] = {"\xA1\xB7", "\xA1\xB5", "\xA1\xB9", "\xA1\xBB"};

// A guessed noun of two syllables or more alone between matching title brackets, at the
// start of the analysis and followed by particles only, becomes NNP.
void titleInBrackets(Candidate& c) {
  std::vector<std::string_view> pieces;
  forEachAnalysisPiece(c.analysis, [&](std::string_view p) {
    pieces.push_back(p);
    return true;
  });
  if (pieces.size() < 3) return;
  std::size_t kind = std::size(kTitleOpen);
  for (std::size_t k = 0; k < std::size(kTitleOpen); ++k)
    if (pieces[0] == std::string(kTitleOpen[k]) + "/SS") kind = k;
  if (kind == std::size(kTitleOpen) || pieces[2] != std::string(kTitleClose[kind]) + "/SS") return;
  const std::string_view noun = pieces[1];
  if (noun.size() < 8 || noun.substr(noun.size() - 4) != "/NNG" ||
      noun.find("__") != std::string_view::npos)
    return;
  for (std::size_t i = 3; i < pieces.size(); ++i) {
    const std::size_t slash = pieces[i].rfind('/');
    if (slash == std::string_view::npos || pieces[i].substr(slash + 1, 1) != "J") return;
  }
  const std::size_t at = static_cast<std::size_t>(noun.data() - c.analysis.data()) + noun.size() - 3;
  c.analysis.replace(at, 3, "NNP");
  c.morphemes.reset();
}

}  // namespace

void properNounsByContext(TaggingModel& model, const Sentence& sentence, TaggedSentence& tagged) {
  const std::size_t n = std::min(sentence.size(), tagged.size());
  bool present = false, checked = false;
  for (std::size_t e = 0; e < n; ++e) {
    // Every title bracket is a two-byte mark of row 0xA1.
    if (sentence[e]->status != Guessed || tagged[e].analysis.rfind("\xA1", 0) != 0) continue;
    if (!checked) present = isCue(model, ""), checked = true;
    if (!present) break;
    titleInBrackets(tagged[e]);
  }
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
    if (!pieceLemmaAndTag(firstAnalysisPiece(tagged[e + 1].analysis), lemma, tag)) continue;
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

// Guessed nouns that their context shows to be proper nouns.
#pragma once
#include <string_view>

#include "core/records.h"

namespace pramek {

class TaggingModel;

// firstA records "nnp:" + a noun's lemma (CP949, no homograph number) hold
// "P n N n G n": how often, in training, an eojeol that is one noun alone stood before an
// eojeol starting with that noun as a proper noun (P; shaped like a person, N) and as a
// common noun (G). The builder writes them only for nouns that follow people (대통령,
// 감독 …); the bare prefix holds the totals over all nouns.
inline constexpr std::string_view kProperNounCuePrefix = "nnp:";

// Before such a noun, an eojeol tagged as one common noun alone that the analyzer guessed
// (no word of the lexicon) becomes a proper noun; so does a guessed noun alone inside
// title brackets (《쿠르츠바흐》를: a work's title); and a surname syllable alone before the
// bound noun of address 씨 (신 씨, 전 씨) is the surname. Without the records nothing
// changes.
void properNounsByContext(TaggingModel& model, const Sentence& sentence, TaggedSentence& tagged);

}  // namespace pramek

// One convention for every source (UTF-8 morphemes):
//  - jamo endings are compatibility jamo (ㄴ ㄹ ㅂ ...), never conjoining jamo;
//  - an ending never starts with a bare vowel jamo: 가르치+ㅓ요 -> 가르치+어요,
//    가르키+ㅓㅆ -> 가르키+었, 그렇+시+ㅔ요 -> 그렇+시+어요, 거+ㅣ -> 거+이;
//  - the honorific and the past ending are two morphemes (셨 -> 시+었);
//  - after a 하 stem the past ending is 였 and a leading 아/어 of an ending is 여
//    (하+였, 하+여서; sources that write 하+았, 하+어, 위하+아 are rewritten);
//  - an 아/어 ending merged into a vowel stem is written in full (가+서 -> 가+아서);
//  - 있다 is VV (the convention of the large lexicon frequencies); 없다 stays VA;
//  - a 하다-predicate is one stem morpheme: 공부/NNG+하/XSV -> 공부하/VV,
//    깨끗/XR+하/XSA -> 깨끗하/VA; the hadaVerb pair gives the root form back;
//  - the morphemes the engine's rules name carry their sense numbers (하__01/VV,
//    것__01/NNB, 수__02/NNB, the numeral words of the coarse tag set, ...);
//  - with a homograph inventory, every other (lemma, tag) it knows carries the number
//    of its most probable homograph (none when the headword has no homographs); the
//    builder then lists the other homographs beside it for the tagger to choose.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "builder/corpus.h"

namespace pramek::builder {

class SenseInventory;

// Stem-form text ("공부하/VV") -> root-form analysis ("공부/NNG+하/XSV"), with counts;
// the stem written whole as one morpheme counts under the stem itself ("위하/VV").
using HadaMap = std::map<std::string, std::map<std::string, int64_t>>;

struct NormaliseOptions {
  bool mergeHada = true;
  bool addSenses = true;
  // With addSenses: the homograph numbers of the lemmas the rules do not name, one per
  // (lemma, tag); the siblings and the examples' evidence are added by the builder.
  const SenseInventory* senses = nullptr;
  // Where the sources disagree, GSD's choice (see oneConvention in normalize.cpp).
  bool oneConvention = false;
  // Scoring only: MAJ is compared as MAG (the sources and GSD itself mix the two for
  // 또, 또한, 및 ...).
  bool majAsMag = false;
  // Bare vowel jamo of endings become syllables (the training sources); off for
  // scoring, so that an analysis the engine writes that way still counts as wrong.
  bool mendVowelJamo = false;
};

// Rewrites the morphemes of one eojeol in place; merged 하다-predicates are recorded
// in *hada when given. With mendVowelJamo, false when an ending or particle that
// starts with a bare vowel jamo (가르치+ㅓ요) could not be written as its syllable;
// the rest is still rewritten.
bool normaliseMorphemes(std::vector<CorpusMorpheme>& ms, const NormaliseOptions& opt = {},
                        HadaMap* hada = nullptr);

// The sense number the convention gives (lemma, tag), or "" when none.
std::string senseSuffix(const std::string& lemma, const std::string& tag);

// Removes a trailing __NN sense suffix.
std::string stripSense(const std::string& lemma);

// Conjoining jamo (U+1100..U+11FF) in a UTF-8 string become compatibility jamo.
std::string compatibilityJamo(const std::string& s);

// "lemma/TAG+lemma/TAG" of UTF-8 morphemes.
std::string joinAnalysis(const std::vector<CorpusMorpheme>& ms);
// Parses "a/T+b/U" (a '+' or '/' lemma allowed); false when a piece has no tag.
bool splitAnalysisUtf8(const std::string& analysis, std::vector<CorpusMorpheme>& out);

}  // namespace pramek::builder

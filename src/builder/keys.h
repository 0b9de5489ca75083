// From one eojeol with its analysis (CP949) to the pieces the analyzer looks up: the
// character-class runs, the analysis of each run, and the ckma keys of a Hangul run.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "builder/corpus.h"
#include "core/records.h"
#include "text/charclass.h"

namespace pramek::builder {

// UTF-8 -> CP949; false when the text holds a character CP949 lacks.
bool toCp949(std::string_view utf8, std::string& out);

struct Run {
  std::string text;
  CharClass cls = Unclassified;
};

// The analyzer's cut of an eojeol into runs (cutRuns, morph/eojeol_cut.h), Hanja left
// as Hanja: the corpora spell Hanja words in Hanja.
std::vector<Run> splitRuns(std::string_view eojeol);

struct EojeolRun {
  std::string text;
  CharClass cls = Unclassified;
  // Hangul: the run's analysis; otherwise the run's own morpheme (3/SN, ./SF).
  std::string analysis;
  MorphemeList morphemes;   // Hangul runs only
  std::string generalised;  // non-Hangul: the rendering used as context (1/SN, (/SS)
  std::string context;      // non-Hangul: the context token (1, a, ()
};

// Cuts a CP949 eojeol and its CP949 morphemes into runs with their analyses. Fails
// (with *reason) when the morphemes do not line up with the runs.
bool cutEojeol(const std::string& surface, const std::vector<CorpusMorpheme>& morphemes,
               std::vector<EojeolRun>& runs, std::string* reason);

// The analysis string of the whole eojeol as the analyzer writes it.
std::string eojeolAnalysis(const std::vector<EojeolRun>& runs);

struct KeyEntry {
  std::string key;
  std::string analysis;
  bool whole = false;  // written with the '#' mark
  bool operator==(const KeyEntry&) const = default;
};

// The word entry (run -> analysis#) and every word beginning and ending of a Hangul run
// with its morphemes: plain keys where a piece ends on a syllable boundary, "X  " and
// "  X" keys where a syllable holds two morphemes. Returns false (only the word entry
// given) when the analysis cannot be aligned with the run.
bool deriveKeys(std::string_view run, const MorphemeList& ms, std::vector<KeyEntry>& out);

// The ending chain that follows a stem on a syllable boundary (`tail`, CP949, e.g.
// 어야겠지요 with 어야/EC+겠/EP+지요/EF) rewritten as it follows 하: 해야겠지요 and
// 하여야겠지요 with 여야/EC+…, 은 -> 한 (ㄴ/ETM), 으면 -> 하면 (면/EC), 습니다 -> 합니다
// (ㅂ니다/EF), 고 -> 하고. Each form's surface includes the 하 syllable; `shared` is set
// when that syllable also holds the first ending (해, 한, 합), the shape of a "  X" key.
struct HadaTail {
  std::string surface;   // CP949
  std::string analysis;  // CP949, the endings only
  bool shared = false;
  bool operator==(const HadaTail&) const = default;
};
std::vector<HadaTail> hadaTailForms(std::string_view tail, const MorphemeList& endings);

// First / last morpheme texts of an analysis string.
std::string firstMorphemeOf(std::string_view analysis);
std::string lastMorphemeOf(std::string_view analysis);
// Text after the last '/'.
std::string tagOf(std::string_view morpheme);
// Leading run of two-byte characters.
std::string verbStemOf(std::string_view morpheme);
// First / last n bytes of a surface (whole when shorter), never splitting a character.
std::string firstBytes(std::string_view s, std::size_t n);
std::string lastBytes(std::string_view s, std::size_t n);

}  // namespace pramek::builder

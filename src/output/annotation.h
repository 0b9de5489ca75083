// Dictionary-driven post-processing: predicate and compound rewriting, Hanja rendering
// of eojeol and sense / semantic-category labels for the detail listing.
//
// The slots and the switches come from the context of the files' engine; the file
// handles serve pairs left on disk.
#pragma once
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "core/records.h"

namespace pramek {

// Replaces VV/VA morphemes found in hadaVerb by their value; when anything changed the
// analysis is rebuilt and parsed again (a value may hold several morphemes).
// `candidate` must carry a morpheme list.
void applyHadaVerb(const OutputDictFiles& files, Candidate& candidate);
// Whether applyHadaVerb would find anything to rewrite, read off the analysis string
// without parsing it: most eojeol have no listed verb, and parsing them costs more than
// the pass.
bool hadaVerbMayRewrite(const OutputDictFiles& files, const Candidate& candidate);
// Same with separate_compound for N*/X* morphemes longer than 3 bytes; user-dictionary
// candidates are left whole.
void applyCompoundSeparation(const OutputDictFiles& files, Candidate& candidate);

// The eojeol's surface in Hanja according to the candidate's morphemes (hangul_to_hanja
// 1: converted in place, 2: Hanja in parentheses after each converted run). Parses the
// candidate's morphemes and releases them again.
std::string hanjaText(const OutputDictFiles& files, Candidate& candidate,
                      const std::string& eojeol);
// The same under options other than the engine's (Hanja asked for per request).
std::string hanjaText(const OutputDictFiles& files, const Config& cfg, Candidate& candidate,
                      const std::string& eojeol);
std::u16string hanjaTextWide(const OutputDictFiles& files, Candidate& candidate,
                             const std::string& eojeol);

// An analysis string with "[label]" inserted before the '/' of each labelled morpheme:
// CATE 1 sense labels from wsd_info, CATE 2 semantic categories of nouns from
// semantic_ctg; any other CATE returns the analysis unchanged.
std::string annotate(const OutputDictFiles& files, std::string_view analysis);
// UTF-16 form; handles CATE 1 only (wsd_info_UCS2LE), else the converted analysis.
std::u16string annotateWide(const OutputDictFiles& files, std::string_view analysis);

// One morpheme's annotations, as the listing and Hanja styles find them: its Hanja form
// (levels and eligible tags as for hanjaText), its sense label (wsd_info) and its semantic
// category (semantic_ctg, nouns only). False when there is none.
bool morphemeHanja(const OutputDictFiles& files, const Config& cfg, const Morpheme& m,
                   std::string& form);
bool morphemeSenseLabel(const OutputDictFiles& files, const Morpheme& m, std::string& label);
bool morphemeCategory(const OutputDictFiles& files, const Morpheme& m, std::string& category);

inline void applyHadaVerb(const Engine& e, Candidate& c) { applyHadaVerb(e.dictionaryFiles, c); }
inline bool hadaVerbMayRewrite(const Engine& e, const Candidate& c) {
  return hadaVerbMayRewrite(e.dictionaryFiles, c);
}
inline void applyCompoundSeparation(const Engine& e, Candidate& c) {
  applyCompoundSeparation(e.dictionaryFiles, c);
}
inline std::string hanjaText(const Engine& e, Candidate& c, const std::string& eojeol) {
  return hanjaText(e.dictionaryFiles, c, eojeol);
}
inline std::u16string hanjaTextWide(const Engine& e, Candidate& c, const std::string& eojeol) {
  return hanjaTextWide(e.dictionaryFiles, c, eojeol);
}
inline std::string annotate(const Engine& e, std::string_view analysis) {
  return annotate(e.dictionaryFiles, analysis);
}
inline std::u16string annotateWide(const Engine& e, std::string_view analysis) {
  return annotateWide(e.dictionaryFiles, analysis);
}

}  // namespace pramek

/*
 * Changes and decorates analyses with values looked up in dictionaries: morphemes are replaced,
 * Hangul surfaces turned into Hanja, and labels put into analysis text. Each operation takes its
 * slot from the engine's dictionary set and the matching index and data files from
 * OutputDictFiles, while the configuration decides which tags, levels and label kinds apply. The
 * rewriting functions alter the candidate itself; the Hanja functions parse its morphemes at the
 * start, release them at the end and return a new string. Wide versions convert text with
 * outputWide before the lookup and use slots of their own, so their positions count UTF-16 units,
 * not bytes. The last three functions apply the lookups to a single morpheme and return the value
 * without placing it in any text.
 */
#include "output/annotation.h"

#include <cctype>
#include <vector>

#include "core/config.h"
#include "core/dictionary_set.h"
#include "output/korean_text.h"
#include "output/styles.h"

namespace pramek {
namespace {

// Also called with plain char. A byte of 0x80 or above, sign-extended or not, cannot become one of
// these four values, so multi-byte text is not split inside a character.
bool isBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// Whitespace-separated fields of a dictionary value.
template <class Str>
std::vector<Str> fields(const Str& value) {
  std::vector<Str> out;
  std::size_t i = 0;
  while (i < value.size()) {
    while (i < value.size() && isBlank(value[i])) ++i;
    std::size_t start = i;
    while (i < value.size() && !isBlank(value[i])) ++i;
    // Trailing blanks leave an empty run, which is dropped. The fields returned are therefore not
    // empty, and a blank value gives an empty list.
    if (i > start) out.push_back(value.substr(start, i - start));
  }
  return out;
}

// A level field read as a decimal integer (optional sign, digits); false when it
// holds no number.
template <class Str>
bool readLevel(const Str& field, long& level) {
  std::size_t i = 0;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  std::size_t digits = i;
  long v = 0;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9') {
    // Stops growing once v reaches 1,000,000, so a long digit string cannot overflow; the result
    // is at most 9,999,999, still far outside the levels that can block.
    if (v < 1000000) v = v * 10 + (field[i] - '0');
    ++i;
  }
  // A lone sign or a field starting with other text is no number, and level keeps its old value.
  // Text after the digits is ignored: "3a" reads as 3.
  if (i == digits) return false;
  level = negative ? -v : v;
  return true;
}

// A level 0..8 that the configuration does not admit blocks the conversion.
bool levelBlocks(const Config& cfg, bool present, long level) {
  // The range test must come before the array access, since the level is read from dictionary
  // text. A missing level or one outside 0..8 does not block.
  return present && level >= 0 && level <= 8 && !cfg.hanjaLevels[level];
}

// Mostly decided by the first letter, so one test covers a family: N under style 0 admits NNG, NNP
// and NR alike. Style 1 admits AD only as a whole tag. Any other style converts nothing.
bool eligibleForHanja(const Config& cfg, const std::string& tag) {
  if (tag.empty()) return false;
  switch (cfg.TAG_STYLE) {
    case 0:
      return tag[0] == 'N' || tag[0] == 'X' || tag[0] == 'M';
    case 1:
      return tag[0] == 'N' || tag[0] == 'P' || tag[0] == 'S' || tag == "AD";
    default:
      return false;
  }
}

// The surface with "(" + Hanja + ")" after each maximal run of converted units.
template <class Str>
Str withParentheses(const Str& surface, const Str& converted, const std::vector<bool>& flags) {
  // All three arguments share one index, so converted and flags must cover every unit of surface.
  // With ABCD, converted XYCD and the first two units flagged, the result is AB(XY)CD.
  // Neighbouring converted morphemes form one run and share one pair of parentheses.
  Str out;
  std::size_t i = 0;
  while (i < surface.size()) {
    if (!flags[i]) {
      out.push_back(surface[i++]);
      continue;
    }
    std::size_t start = i;
    while (i < surface.size() && flags[i]) ++i;
    out.append(surface, start, i - start);
    out.push_back('(');
    out.append(converted, start, i - start);
    out.push_back(')');
  }
  return out;
}

// Mode 2 shows the Hangul and the Hanja together; the other modes return the text with the Hanja
// in place of the Hangul.
template <class Str>
Str finishHanja(const Config& cfg, const Str& surface, const Str& converted,
                const std::vector<bool>& flags) {
  if (cfg.hangul_to_hanja == 2) return withParentheses(surface, converted, flags);
  return converted;
}

// Rewrites morphemes chosen by `wanted` with the values of `slot`; re-parses the
// candidate when anything changed.
template <class Pred>
void rewriteMorphemes(const DictSlot& slot, std::FILE* idx, std::FILE* dic, Candidate& candidate,
                      Pred wanted) {
  // Without parsed morphemes nothing is rewritten, so the caller must parse first.
  if (!candidate.morphemes) return;
  bool changed = false;
  std::string value;
  for (Morpheme& m : *candidate.morphemes) {
    if (!wanted(m)) continue;
    if (lookup(slot, idx, dic, m.text, value)) {
      m.text = value;
      changed = true;
    }
  }
  // Only the text of a morpheme was replaced, so its lemma and tag are out of date. The analysis
  // string has to be rebuilt from the texts before parsing it again brings all fields back in
  // line.
  if (changed) {
    rebuildAnalysis(candidate);
    parseMorphemes(candidate);
  }
}

// The dictionary set of the files' engine; an empty one when there is none.
const DictionarySet& setOf(const OutputDictFiles& files) {
  if (const DictionarySet* set = files.context.dictionariesOrNull()) return *set;
  // Static because a reference to it is returned.
  static const DictionarySet empty;
  return empty;
}

}  // namespace

void applyHadaVerb(const OutputDictFiles& files, Candidate& candidate) {
  rewriteMorphemes(setOf(files).hadaVerb, files.hadaVerbIdx.get(), files.hadaVerbDic.get(),
                   candidate, [](const Morpheme& m) { return m.tag == "VA" || m.tag == "VV"; });
}

// Tells whether applyHadaVerb would find something to replace, without parsing or changing the
// candidate. The tags tested here must stay the same as in applyHadaVerb, or the answer no longer
// matches it.
bool hadaVerbMayRewrite(const OutputDictFiles& files, const Candidate& candidate) {
  const DictSlot& slot = setOf(files).hadaVerb;
  bool found = false;
  // The morphemes parseMorphemes gives, which end at the first malformed one.
  forEachAnalysisPiece(candidate.analysis, [&](std::string_view piece) {
    if (piece.size() <= 3) return false;
    const std::size_t slash = piece.rfind('/');
    if (slash == 0 || slash == std::string_view::npos || slash + 1 == piece.size()) return false;
    const std::string_view tag = piece.substr(slash + 1);
    if (tag != "VA" && tag != "VV") return true;
    int32_t offset = 0;
    found = findRecord(slot, files.hadaVerbIdx.get(), files.hadaVerbDic.get(), piece, offset);
    // Returning false ends the walk, so the first match is enough; true moves on to the next
    // piece.
    return !found;
  });
  return found;
}

// An analysis that came from a user entry is left as the user gave it.
void applyCompoundSeparation(const OutputDictFiles& files, Candidate& candidate) {
  if (candidate.userEntry) return;
  rewriteMorphemes(setOf(files).separate_compound, files.separateCompoundIdx.get(),
                   files.separateCompoundDic.get(), candidate, [](const Morpheme& m) {
                     // The length is in bytes: with two-byte Hangul, more than 3 means at least
                     // two syllables, so single-syllable morphemes are not looked up.
                     return !m.tag.empty() && (m.tag[0] == 'N' || m.tag[0] == 'X') &&
                            lemmaWithoutSense(m).size() > 3;
                   });
}

std::string hanjaText(const OutputDictFiles& files, Candidate& candidate,
                      const std::string& eojeol) {
  return hanjaText(files, files.context.cfg(), candidate, eojeol);
}

// Overlays Hanja on a copy of the eojeol. p is the byte position of the current morpheme, found by
// adding up the lemma lengths before it and not by searching: lemmas of 4 and 2 bytes cover bytes
// 0..3 and 4..5. The configuration is a parameter, so a caller can use settings other than the
// context's.
std::string hanjaText(const OutputDictFiles& files, const Config& cfg, Candidate& candidate,
                      const std::string& eojeol) {
  const DictSlot& slot = setOf(files).hanja_mapping;
  parseMorphemes(candidate);
  std::string result = eojeol;
  std::vector<bool> flags(eojeol.size(), false);
  std::size_t p = 0;
  std::string value;
  for (const Morpheme& m : *candidate.morphemes) {
    std::string s = lemmaWithoutSense(m);
    if (s.empty()) continue;
    if (eligibleForHanja(cfg, m.tag) &&
        lookup(slot, files.hanjaMappingIdx.get(), files.hanjaMappingDic.get(), m.lemma, value)) {
      std::vector<std::string> f = fields(value);
      long level = 0;
      // The level is the second field here, but the fifth in the wide dictionary. A missing or
      // unreadable level does not block.
      bool hasLevel = f.size() > 1 && readLevel(f[1], level);
      // The form field is what gets copied; a form shorter than the lemma is not used.
      if (!f.empty() && !levelBlocks(cfg, hasLevel, level) && f[0].size() >= s.size()) {
        // Copies only as many bytes as the lemma has, so a longer form is cut and the later
        // positions stay in step. The second bound stops at the end of the eojeol.
        for (std::size_t j = 0; j < s.size() && p + j < result.size(); ++j) {
          result[p + j] = f[0][j];
          flags[p + j] = true;
        }
      }
    }
    // Advances for unconverted morphemes too, or the next one would be written over the wrong
    // bytes.
    p += s.size();
  }
  releaseMorphemes(candidate);

  // Puts back a converted character that has no converted neighbour. Steps are two bytes, one
  // double-byte character. Clearing flags on the way does not disturb later tests: a character is
  // cleared only when its right neighbour is not converted.
  if (cfg.one_length_hanja_word_no_trans == 1) {
    auto converted = [&](std::size_t i) { return i < flags.size() && flags[i]; };
    for (std::size_t i = 0; i + 1 < result.size(); i += 2) {
      if (!flags[i]) continue;
      bool left = i >= 2 && converted(i - 2);
      bool right = converted(i + 2);
      if (!left && !right) {
        result[i] = eojeol[i];
        result[i + 1] = eojeol[i + 1];
        // Both bytes are cleared before finishHanja runs, otherwise the restored Hangul would be
        // repeated in parentheses.
        flags[i] = flags[i + 1] = false;
      }
    }
  }
  return finishHanja(cfg, eojeol, result, flags);
}

// Follows the same course as hanjaText, but with positions in UTF-16 units and with up to four
// alternative forms per dictionary value.
std::u16string hanjaTextWide(const OutputDictFiles& files, Candidate& candidate,
                             const std::string& eojeol) {
  const Config& cfg = files.context.cfg();
  const DictSlot& slot = setOf(files).hanja_mapping2_UCS2LE;
  const std::u16string surface = outputWide(eojeol);
  parseMorphemes(candidate);
  std::u16string result = surface;
  std::vector<bool> flags(surface.size(), false);
  std::size_t p = 0;
  std::u16string value;
  for (const Morpheme& m : *candidate.morphemes) {
    std::string s = lemmaWithoutSense(m);
    if (s.empty()) continue;
    // Its length in the surface's units, counted by the same conversion as the surface.
    const std::size_t units = outputWide(s).size();
    if (eligibleForHanja(cfg, m.tag) &&
        lookupWide(slot, files.hanjaMappingWideIdx.get(), files.hanjaMappingWideDic.get(),
                   outputWide(m.lemma), value)) {
      std::vector<std::u16string> f = fields(value);
      long level = 0;
      bool hasLevel = f.size() > 4 && readLevel(f[4], level);
      // Settings 1..4 choose fields 0..3, so 3 reads the third form; any other setting means the
      // first. The next line also falls back to the first when the chosen form is missing or
      // marked "-".
      std::size_t choice = cfg.hanja_UCS2 >= 1 && cfg.hanja_UCS2 <= 4 ? cfg.hanja_UCS2 - 1 : 0;
      if (choice >= f.size() || f[choice].empty() || f[choice][0] == u'-') choice = 0;
      // A "-" form marks a missing alternative and is never written out.
      if (!f.empty() && f[choice][0] != u'-' && !levelBlocks(cfg, hasLevel, level) &&
          f[choice].size() * 2 >= s.size()) {
        // The test above compares units with bytes, counting two bytes per unit: a two-unit form
        // is accepted for a lemma of up to 4 bytes.
        const std::u16string& form = f[choice];
        for (std::size_t j = 0; j < form.size() && p + j < result.size(); ++j) {
          result[p + j] = form[j];
          flags[p + j] = true;
        }
      }
    }
    p += units;
  }
  releaseMorphemes(candidate);
  return finishHanja(cfg, surface, result, flags);
}

namespace {

// Inserts "[label]" before the '/' of each morpheme for which `label` yields one.
// The '/' of a morpheme is the first one after its first byte; its tag runs to the next
// '+' or the end.
template <class Str, class LabelFn>
Str insertLabels(const Str& analysis, LabelFn label) {
  // Given "a/NNG+b/JKS" and the label X for the first morpheme only, the result is
  // "a[X]/NNG+b/JKS".
  Str out;
  std::size_t segment = 0;
  while (segment < analysis.size()) {
    // Searching from the second character lets a slash be a lemma itself: in "//SP" the lemma is
    // "/" and the tag "SP".
    std::size_t slash = analysis.find('/', segment + 1);
    if (slash == Str::npos) break;
    std::size_t end = analysis.find('+', slash + 1);
    if (end == Str::npos) end = analysis.size();
    Str lemma = analysis.substr(segment, slash - segment);
    Str tag = analysis.substr(slash + 1, end - slash - 1);
    Str morpheme = analysis.substr(segment, end - segment);
    Str text;
    out.append(lemma);
    if (label(morpheme, lemma, tag, text)) {
      out.push_back('[');
      out.append(text);
      out.push_back(']');
    }
    out.append(analysis, slash, end - slash);
    if (end < analysis.size()) out.push_back('+');
    segment = end + 1;
  }
  // Text left without a slash is copied unchanged. After a complete last morpheme, segment is
  // already past the end and nothing is added.
  if (segment < analysis.size()) out.append(analysis, segment, Str::npos);
  return out;
}

// Keeps the part before the first colon, not counting one in first position: "ab:cd" gives "ab".
// Without a colon the whole value is the label.
template <class Str>
Str senseLabel(const Str& value) {
  return value.substr(0, value.find(':', 1));
}

}  // namespace

// CATE 1 looks up the whole morpheme, tag included, and labels it with the shortened sense value.
// CATE 2 looks up the lemma of N tags and inserts the value whole. Any other setting returns the
// analysis unchanged.
std::string annotate(const OutputDictFiles& files, std::string_view analysisView) {
  const int cate = files.context.cfg().CATE;
  std::string analysis(analysisView);
  if (cate == 1) {
    const DictSlot& slot = setOf(files).wsd_info;
    return insertLabels(analysis, [&](const std::string& morpheme, const std::string&,
                                      const std::string&, std::string& text) {
      std::string value;
      if (!lookup(slot, files.wsdInfoIdx.get(), files.wsdInfoDic.get(), morpheme, value))
        return false;
      text = senseLabel(value);
      return true;
    });
  }
  if (cate == 2) {
    const DictSlot& slot = setOf(files).semantic_ctg;
    return insertLabels(analysis, [&](const std::string&, const std::string& lemma,
                                      const std::string& tag, std::string& text) {
      if (tag.empty() || tag[0] != 'N') return false;
      return lookup(slot, files.semanticCtgIdx.get(), files.semanticCtgDic.get(), lemma, text);
    });
  }
  return analysis;
}

// Only CATE 1 adds labels here; every other setting, 2 included, returns the converted text alone.
// Converting first lets the pieces serve directly as keys of the wide dictionary.
std::u16string annotateWide(const OutputDictFiles& files, std::string_view analysis) {
  std::u16string wide = outputWide(analysis);
  if (files.context.cfg().CATE != 1) return wide;
  const DictSlot& slot = setOf(files).wsd_info_UCS2LE;
  return insertLabels(wide, [&](const std::u16string& morpheme, const std::u16string&,
                                const std::u16string&, std::u16string& text) {
    std::u16string value;
    if (!lookupWide(slot, files.wsdInfoWideIdx.get(), files.wsdInfoWideDic.get(), morpheme,
                    value))
      return false;
    text = senseLabel(value);
    return true;
  });
}

// Applies the tag and level rules of hanjaText, but returns the first field in full, without
// comparing its length to the lemma, since nothing is laid over a surface. form is set only when
// the result is true.
bool morphemeHanja(const OutputDictFiles& files, const Config& cfg, const Morpheme& m,
                   std::string& form) {
  if (lemmaWithoutSense(m).empty() || !eligibleForHanja(cfg, m.tag)) return false;
  std::string value;
  if (!lookup(setOf(files).hanja_mapping, files.hanjaMappingIdx.get(),
              files.hanjaMappingDic.get(), m.lemma, value))
    return false;
  std::vector<std::string> f = fields(value);
  long level = 0;
  bool hasLevel = f.size() > 1 && readLevel(f[1], level);
  if (f.empty() || f[0].empty() || levelBlocks(cfg, hasLevel, level)) return false;
  form = f[0];
  return true;
}

// Looks up the full morpheme text, the same kind of key annotate uses for CATE 1.
bool morphemeSenseLabel(const OutputDictFiles& files, const Morpheme& m, std::string& label) {
  std::string value;
  if (!lookup(setOf(files).wsd_info, files.wsdInfoIdx.get(), files.wsdInfoDic.get(), m.text,
              value))
    return false;
  label = senseLabel(value);
  return true;
}

// The key is the lemma without its tag, so the N test has to be made here, as annotate does for
// CATE 2.
bool morphemeCategory(const OutputDictFiles& files, const Morpheme& m, std::string& category) {
  if (m.tag.empty() || m.tag[0] != 'N') return false;
  return lookup(setOf(files).semantic_ctg, files.semanticCtgIdx.get(),
                files.semanticCtgDic.get(), m.lemma, category);
}

}  // namespace pramek

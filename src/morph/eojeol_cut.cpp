/*
 * Matches the syllables of a word with the morphemes of its analysis and turns the match into
 * lexicon keys for parts of the word. alignAnalysis comes first and writes two morpheme indexes
 * per two-byte syllable; forEachPieceKey reads that array, without a bounds check, to see which
 * morpheme boundaries fall inside a syllable.
 */
#include "morph/eojeol_cut.h"

#include "text/hangul.h"

namespace pramek {

using namespace morph;

// 갔다 with 가/VV+았/EP+다/EF gives {0, 1, 2, 2}: 갔 starts in morpheme 0 and ends in 1. On false,
// `result` may be partly filled.
bool alignAnalysis(std::string_view word, const MorphemeList& morphemes,
                   std::vector<int32_t>& result) {
  std::string c;
  std::vector<int32_t> owner;
  for (std::size_t j = 0; j < morphemes.size(); ++j) {
    std::string lemma = lemmaWithoutSense(morphemes[j]);
    c += lemma;
    owner.insert(owner.end(), lemma.size(), static_cast<int32_t>(j));
  }
  result.assign(word.size(), -1);
  if (word.empty()) return false;
  // Equal lengths are paired byte for byte without comparing the spelling.
  if (c.size() == word.size()) {
    for (std::size_t x = 0; x < word.size(); ++x) result[x] = owner[x];
    return true;
  }
  // The loop reads owner[b] before it tests a bound, so empty lemma text must stop here.
  if (c.empty()) return false;

  auto syllable = [](std::string_view s, std::size_t at) {
    return at < s.size() ? s.substr(at, 2) : std::string_view();
  };
  auto tagLetter = [&](int32_t j) {
    const std::string& t = morphemes[static_cast<std::size_t>(j)].tag;
    return t.empty() ? '\0' : t[0];
  };
  std::size_t b = 0, d = 0;
  bool done = false;
  auto setEntry = [&](std::size_t at, int32_t v) {
    if (at < result.size()) result[at] = v;
  };
  auto advance = [&] {
    setEntry(d + 1, owner[b]);
    b += 2;
    if (b >= c.size()) {
      done = true;
      return;
    }
    d += 2;
    if (d >= word.size()) done = true;
  };
  // One word syllable stands for two lexicon syllables and ends in the owner of the second; with
  // no second one its end stays unset.
  auto skip = [&] {
    b += 2;
    if (b >= c.size()) {
      done = true;
      return;
    }
    advance();
  };
  // (word syllable, lexicon syllable) pairs of an ending that changed its first sound.
  static const std::pair<std::string_view, std::string_view> kEndingPairs[] = {
      {"\xB6\xF3", "\xBE\xC6"},  // 라, 아
      {"\xB7\xAF", "\xBE\xEE"},  // 러, 어
      {"\xBF\xF6", "\xBE\xEE"},  // 워, 어
      {"\xB7\xB6", "\xBE\xFA"},  // 렀, 었
      {"\xB6\xFA", "\xBE\xD2"},  // 랐, 았
  };

  while (!done) {
    int32_t j = owner[b];
    char t = tagLetter(j);
    setEntry(d, j);
    bool hasNext = b + 2 < c.size();
    std::string_view next = hasNext ? syllable(c, b + 2) : std::string_view();
    std::string_view w = syllable(word, d), l = syllable(c, b);
    // A bare ㄴ or ㄹ is the final consonant of the syllable before it, as 가+ㄴ in 간, so one word
    // syllable takes both.
    if (hasNext && (next == kJamoN || next == kJamoL)) {
      skip();
    } else if (w == l) {
      if (hasNext && t == 'V' && tagLetter(owner[b + 2]) == 'E' && c.size() - b >= 4 &&
          vowelAbsorbs(std::string_view(c).substr(b)))
        skip();
      else
        advance();
    } else if (t == 'E') {
      bool changed = false;
      for (const auto& [ws, cs] : kEndingPairs) changed = changed || (w == ws && l == cs);
      if (changed)
        advance();
      else
        skip();
    } else if (t == 'V') {
      if (!hasNext) {
        advance();
      } else if (owner[b + 2] != j) {
        // An open stem syllable merges with what follows (가+았 in 갔); a closed one is taken as
        // changed on its own.
        if (!hasFinalConsonant(l))
          skip();
        else
          advance();
      } else {
        if (b > 0 && owner[b - 1] == j)
          skip();
        else
          advance();
      }
    } else {
      skip();
    }
  }

  // The word ran out with one lexicon syllable left: a final 아 or 어 ending counts as absorbed into
  // the last syllable.
  if (b + 2 == c.size()) {
    const Morpheme& last = morphemes.back();
    if ((last.lemma == kA || last.lemma == kEo) && !last.tag.empty() && last.tag[0] == 'E') {
      result.back() = owner[b];
      b = c.size();
    }
  }
  return result.back() != -1 && b >= c.size();
}

void forEachPieceKey(std::string_view word, const MorphemeList& ms,
                     const std::vector<int32_t>& align,
                     const std::function<void(std::string, const std::string&)>& add) {
  const std::size_t syllables = word.size() / 2;
  auto sAt = [&](std::size_t k) { return align[2 * k]; };
  auto eAt = [&](std::size_t k) { return align[2 * k + 1]; };
  auto syl = [&](std::size_t k) { return word.substr(2 * k, 2); };
  const int32_t m = static_cast<int32_t>(ms.size());
  std::string prefix, joined, key;
  auto emit = [&](const std::string& k) {
    if (!k.empty()) add(k, joined);
  };

  // Beginnings: morphemes 0..i against the syllables they cover.
  std::size_t pos = 0;
  // Stops before the last morpheme, so no beginning carries the whole analysis; `pos` and `prefix`
  // carry over between rounds. 갔다 gives "갔  " for 가/VV, then "갔" for 가/VV+았/EP.
  for (int32_t i = 0; i <= m - 2; ++i) {
    if (i > 0) joined += '+';
    joined += ms[static_cast<std::size_t>(i)].text;
    bool added = false;
    while (pos < syllables && sAt(pos) <= i) {
      prefix.append(syl(pos));
      ++pos;
      if (eAt(pos - 1) > i) {
        sharedBeginningKey(key, prefix);
        emit(key);
        added = true;
        break;
      }
    }
    if (added) continue;
    if (pos >= syllables || sAt(pos) > i) emit(prefix);
  }

  // Endings: morphemes i..m-1 against the syllables from the end.
  std::string suffix;
  std::size_t left = syllables;  // syllables [0, left) not yet taken
  for (int32_t i = m - 1; i >= 1; --i) {
    joined.clear();
    for (int32_t x = i; x < m; ++x) {
      if (x > i) joined += '+';
      joined += ms[static_cast<std::size_t>(x)].text;
    }
    bool added = false;
    while (left > 0) {
      std::size_t k = left - 1;
      // A syllable that ends before morpheme i waits for a later round: 갔다 gives "다" at i = 2,
      // then "  갔다" at i = 1.
      if (eAt(k) < i) {
        emit(suffix);
        added = true;
        break;
      }
      suffix.insert(0, syl(k));
      --left;
      if (sAt(k) < i) {
        sharedEndingKey(key, suffix);
        emit(key);
        added = true;
        break;
      }
    }
    if (!added) emit(suffix);
  }
}

}  // namespace pramek

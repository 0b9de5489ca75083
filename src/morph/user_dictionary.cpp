// customDic.txt: fixed analyses given by the user, stored as whole-word, word-beginning
// and word-ending entries so they are found inside longer eojeol too.
#include <cstdio>
#include <vector>

#include "morph/analyser.h"
#include "morph/internal.h"
#include "text/codepage.h"
#include "text/hangul.h"

namespace pramek {

using namespace morph;

namespace {

// Reads like fgets with a 99,999-byte buffer: a line longer than 99,998 bytes comes in
// pieces, each counting as a line. False at the end of the file.
bool readPiece(std::FILE* f, std::string& line) {
  constexpr std::size_t kPiece = 99998;
  line.clear();
  int ch;
  while (line.size() < kPiece && (ch = std::fgetc(f)) != EOF) {
    line.push_back(static_cast<char>(ch));
    if (ch == '\n') break;
  }
  return !line.empty();
}

std::vector<std::string_view> tokens(std::string_view line) {
  std::vector<std::string_view> out;
  TokenReader reader(line);
  std::string_view t;
  while (reader.next(t)) out.push_back(t);
  return out;
}

}  // namespace

// The user dictionary as CP949: a file saved in UTF-8 (a byte-order mark, or valid
// UTF-8 holding Hangul) or in UTF-16 with its mark is converted first.
static std::string userDictionaryText(std::FILE* f) {
  std::string bytes;
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
  auto units = [&](bool bigEndian) {
    std::u16string u;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const unsigned a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
      u.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : a | (b << 8)));
    }
    return u;
  };
  if (bytes.compare(0, 2, "\xFF\xFE") == 0) return utf16ToCp949Escaped(units(false));
  if (bytes.compare(0, 2, "\xFE\xFF") == 0) return utf16ToCp949Escaped(units(true));
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return utf8ToCp949(std::string_view(bytes).substr(3));
  if (looksLikeUtf8(bytes)) return utf8ToCp949(bytes);
  return bytes;
}

void MorphAnalyser::loadUserDictionary(const std::string& directory) {
  userDictionary.clear();
  std::FILE* file = std::fopen((directory + "customDic.txt").c_str(), "rb");
  if (!file) return;
  std::string text = userDictionaryText(file);
  std::fclose(file);
  std::FILE* f = text.empty() ? nullptr : ::fmemopen(text.data(), text.size(), "rb");
  if (!f) return;
  std::string surface, analyses;
  while (readPiece(f, surface)) {
    auto words = tokens(surface);
    if (words.empty()) continue;
    if (!readPiece(f, analyses)) break;
    auto parts = tokens(analyses);
    for (std::size_t i = 0; i < words.size() && i < parts.size(); ++i)
      addUserEntry(*this, words[i], parts[i]);
  }
  std::fclose(f);
}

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
  if (c.size() == word.size()) {
    for (std::size_t x = 0; x < word.size(); ++x) result[x] = owner[x];
    return true;
  }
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

  // Beginnings: morphemes 0..i against the syllables they cover.
  std::string prefix, joined;
  std::size_t pos = 0;
  for (int32_t i = 0; i <= m - 2; ++i) {
    if (i > 0) joined += '+';
    joined += ms[static_cast<std::size_t>(i)].text;
    bool added = false;
    while (pos < syllables && sAt(pos) <= i) {
      prefix.append(syl(pos));
      ++pos;
      if (eAt(pos - 1) > i) {
        add(prefix + "  ", joined);
        added = true;
        break;
      }
    }
    if (added) continue;
    if (pos >= syllables || sAt(pos) > i) add(prefix, joined);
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
      if (eAt(k) < i) {
        add(suffix, joined);
        added = true;
        break;
      }
      suffix.insert(0, syl(k));
      --left;
      if (sAt(k) < i) {
        add("  " + suffix, joined);
        added = true;
        break;
      }
    }
    if (!added) add(suffix, joined);
  }
}

bool addUserEntry(MorphAnalyser& a, std::string_view word, std::string_view analysis) {
  Candidate cand(std::string(analysis), 0.0);
  if (!parseMorphemes(cand) || !cand.morphemes || cand.morphemes->empty()) return false;
  const MorphemeList& ms = *cand.morphemes;
  a.userDictionary.add(word, std::string(analysis) + "#");

  std::vector<int32_t> align;
  if (!alignAnalysis(word, ms, align)) return false;
  // A word with a single-byte character has no whole syllables to key on.
  if (word.size() % 2 != 0) return false;
  forEachPieceKey(word, ms, align, [&a](std::string key, const std::string& value) {
    a.userDictionary.add(key, value);
  });
  return true;
}

}  // namespace pramek

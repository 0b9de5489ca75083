// customDic.txt: fixed analyses given by the user, stored as whole-word, word-beginning
// and word-ending entries so they are found inside longer eojeol too.
#include <cstdio>
#include <vector>

#include "morph/analyzer.h"
#include "morph/eojeol_cut.h"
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

void MorphAnalyzer::loadUserDictionary(const std::string& directory) {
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

bool addUserEntry(MorphAnalyzer& a, std::string_view word, std::string_view analysis) {
  Candidate cand(std::string(analysis), 0.0);
  if (!parseMorphemes(cand) || !cand.morphemes || cand.morphemes->empty()) return false;
  const MorphemeList& ms = *cand.morphemes;
  // Kept eojeol analyses may be ones this entry changes.
  a.eojeolCache.clear();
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

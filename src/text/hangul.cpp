#include "text/hangul.h"

#include <array>
#include <cstring>
#include <memory>

#include "text/codepage.h"

namespace pramek {
namespace {

// Johab 5-bit codes indexed by the Unicode jamo index of a precomposed syllable.
constexpr std::array<std::uint16_t, 21> kMedialCode = {3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 15,
                                                       18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
constexpr std::uint16_t finalFromIndex(int t) { return t == 0 ? 1 : (t <= 16 ? t + 1 : t + 2); }

// Final-consonant code of the compatibility consonant letters 0xA4A1..0xA4BE; 0 marks the
// three letters (ㄸ ㅃ ㅉ) that cannot be finals.
constexpr std::array<std::uint16_t, 30> kConsonantLetterFinal = {
    2, 3, 4, 5, 6, 7, 8, 0, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 0, 20, 21, 22, 23, 24, 0, 25, 26, 27, 28, 29};
// Vowel letters 0xA4BF..0xA4D3 in order; the compound ones live in the vowel-letter table.
constexpr std::array<bool, 21> kCompoundVowelLetter = {false, true,  false, true,  false, true,  false,
                                                       true,  false, true,  true,  true,  false, false,
                                                       true,  true,  true,  false, false, true,  false};

// Johab codes from here on are symbols and Hanja; below are jamo and syllables.
constexpr std::uint16_t kFirstJohabSymbol = 0xD800;

struct Row {
  std::uint16_t ks;
  std::uint16_t johab;
};
struct SymbolRow {
  std::uint16_t ksFirst, ksLast, johabFirst, johabLast;
};

std::uint16_t johabOfSyllableIndex(int s) {
  const int l = s / 588, v = (s % 588) / 28, t = s % 28;
  return static_cast<std::uint16_t>(0x8000 | ((l + 2) << 10) | (kMedialCode[v] << 5) | finalFromIndex(t));
}

// Index 0..11171 of the precomposed syllable a Johab code stands for, or -1 when the code
// is not a complete syllable (fill initial or medial, or an unused 5-bit value).
int syllableIndexOfJohab(std::uint16_t j) {
  if (!(j & 0x8000)) return -1;
  const int ini = (j >> 10) & 0x1F, med = (j >> 5) & 0x1F, fin = j & 0x1F;
  if (ini < 2 || ini > 20) return -1;
  int v = -1;
  for (int i = 0; i < 21; ++i)
    if (kMedialCode[i] == med) v = i;
  if (v < 0) return -1;
  int t;
  if (fin == 1) t = 0;
  else if (fin >= 2 && fin <= 17) t = fin - 1;
  else if (fin >= 19 && fin <= 29) t = fin - 2;
  else return -1;
  return (ini - 2) * 588 + v * 28 + t;
}

// Direct 64K maps for two-byte codes (lead byte >= 0x80). A code absent from the
// conversion tables maps to itself, which is the copy rule of both walks.
struct Tables {
  std::array<std::uint16_t, 65536> toJ{};
  std::array<std::uint16_t, 65536> fromJ{};
  std::array<bool, 65536> converted{};  // toJohab changes the code (or maps it by table)
};

std::uint16_t unicodeOfKs(std::uint16_t code) {
  const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  const std::u16string u = cp949ToUtf16(std::string_view(bytes, 2));
  return u.size() == 1 ? static_cast<std::uint16_t>(u[0]) : 0;
}

std::uint16_t ksOfUnicode(char16_t unit) {
  const std::string s = utf16ToCp949(std::u16string_view(&unit, 1));
  if (s.size() != 2) return 0;
  return static_cast<std::uint16_t>((static_cast<unsigned char>(s[0]) << 8) | static_cast<unsigned char>(s[1]));
}

std::unique_ptr<Tables> buildTables() {
  auto t = std::make_unique<Tables>();

  // SyllableTable: 37 compatibility jamo, then the 2,350 KS X 1001 syllables.
  std::array<Row, 2387> syllables{};
  std::array<Row, 11> vowels{};
  std::size_t ns = 0, nv = 0;
  for (int i = 0; i < 30; ++i)
    if (kConsonantLetterFinal[i] != 0)
      syllables[ns++] = {static_cast<std::uint16_t>(0xA4A1 + i),
                         static_cast<std::uint16_t>(0x8440 | kConsonantLetterFinal[i])};
  for (int i = 0; i < 21; ++i) {
    const Row row{static_cast<std::uint16_t>(0xA4BF + i),
                  static_cast<std::uint16_t>(0x8401 | (kMedialCode[i] << 5))};
    if (kCompoundVowelLetter[i]) vowels[nv++] = row;
    else syllables[ns++] = row;
  }
  for (int lead = 0xB0; lead <= 0xC8; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      const auto ks = static_cast<std::uint16_t>((lead << 8) | trail);
      const std::uint16_t u = unicodeOfKs(ks);
      // Without a working CP949 converter the syllable rows stay unconverted.
      if (u >= 0xAC00 && u <= 0xD7A3) syllables[ns++] = {ks, johabOfSyllableIndex(u - 0xAC00)};
    }

  // SymbolRowTable from the row-pair rule.
  std::array<SymbolRow, 99> symbols{};
  std::size_t nr = 0;
  auto addPair = [&](int firstRow, int secondRow, int johabLead) {
    const auto f = static_cast<std::uint16_t>(firstRow << 8), j = static_cast<std::uint16_t>(johabLead << 8);
    symbols[nr++] = {static_cast<std::uint16_t>(f | 0xA1), static_cast<std::uint16_t>(f | 0xEE),
                     static_cast<std::uint16_t>(j | 0x31), static_cast<std::uint16_t>(j | 0x7E)};
    symbols[nr++] = {static_cast<std::uint16_t>(f | 0xEF), static_cast<std::uint16_t>(f | 0xFE),
                     static_cast<std::uint16_t>(j | 0x91), static_cast<std::uint16_t>(j | 0xA0)};
    if (secondRow) {
      const auto s = static_cast<std::uint16_t>(secondRow << 8);
      symbols[nr++] = {static_cast<std::uint16_t>(s | 0xA1), static_cast<std::uint16_t>(s | 0xFE),
                       static_cast<std::uint16_t>(j | 0xA1), static_cast<std::uint16_t>(j | 0xFE)};
    }
  };
  for (int row = 0xA1; row <= 0xAB; row += 2) addPair(row, row + 1, 0xD9 + (row - 0xA1) / 2);
  addPair(0xC9, 0xFE, 0xD8);
  for (int row = 0xCA; row <= 0xFC; row += 2) addPair(row, row + 1, 0xE0 + (row - 0xCA) / 2);

  for (std::uint32_t c = 0; c < 65536; ++c) {
    t->toJ[c] = static_cast<std::uint16_t>(c);
    t->fromJ[c] = static_cast<std::uint16_t>(c);
  }
  // toJohab: the Hangul range is searched in the syllable and vowel-letter tables only;
  // the symbol rows serve the codes outside it.
  for (std::size_t i = 0; i < ns; ++i) t->toJ[syllables[i].ks] = syllables[i].johab, t->converted[syllables[i].ks] = true;
  for (std::size_t i = 0; i < nv; ++i) t->toJ[vowels[i].ks] = vowels[i].johab, t->converted[vowels[i].ks] = true;
  for (std::uint32_t c = 0xA1A1; c <= 0xFEFE; ++c) {
    if (c >= 0xA4A1 && c <= 0xC8FE) continue;
    if (!((c > 0xA1A0 && c < 0xACFF) || (c > 0xC9A0 && c < 0xFEFF))) continue;
    for (std::size_t r = 0; r < nr; ++r)
      if (symbols[r].ksFirst <= c && c <= symbols[r].ksLast) {
        t->toJ[c] = static_cast<std::uint16_t>(symbols[r].johabLast - (symbols[r].ksLast - c));
        t->converted[c] = true;
        break;
      }
  }
  // fromJohab: the syllable range searches the two tables, the symbol range the rows.
  for (std::size_t i = 0; i < ns; ++i) t->fromJ[syllables[i].johab] = syllables[i].ks;
  for (std::size_t i = 0; i < nv; ++i) t->fromJ[vowels[i].johab] = vowels[i].ks;
  for (std::uint32_t c = 0xD8A1; c <= 0xF9FE; ++c)
    for (std::size_t r = 0; r < nr; ++r)
      if (symbols[r].johabFirst <= c && c <= symbols[r].johabLast) {
        t->fromJ[c] = static_cast<std::uint16_t>(symbols[r].ksLast - (symbols[r].johabLast - c));
        break;
      }

  // CP949 extension syllables have no row in the tables and would be copied unchanged,
  // which hides their jamo; compose their Johab code from the Unicode syllable instead.
  // Only codes the tables leave unconverted are touched, so KS X 1001 results stay.
  std::array<bool, 11172> inKs{};
  for (std::size_t i = 0; i < ns; ++i) {
    const int s = syllableIndexOfJohab(syllables[i].johab);
    if (s >= 0) inKs[s] = true;
  }
  for (int s = 0; s < 11172; ++s) {
    if (inKs[s]) continue;
    const std::uint16_t ks = ksOfUnicode(static_cast<char16_t>(0xAC00 + s));
    if (ks < 0x8100 || t->converted[ks]) continue;
    const std::uint16_t j = johabOfSyllableIndex(s);
    t->toJ[ks] = j;
    t->converted[ks] = true;
    t->fromJ[j] = ks;
  }
  return t;
}

const Tables& tables() {
  static const std::unique_ptr<Tables> t = buildTables();
  return *t;
}

inline std::uint16_t codeAt(std::string_view s, std::size_t i) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(s[i]) << 8) | static_cast<unsigned char>(s[i + 1]));
}

std::string convert(std::string_view s, const std::array<std::uint16_t, 65536>& map) {
  std::string out(s.size(), '\0');
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80 || i + 1 == s.size()) {
      out[i] = s[i];
      ++i;
      continue;
    }
    const std::uint16_t c = map[codeAt(s, i)];
    out[i] = static_cast<char>(c >> 8);
    out[i + 1] = static_cast<char>(c & 0xFF);
    i += 2;
  }
  return out;
}

// The first two bytes of `syllable` as toJohab leaves them; a single byte pairs with 0.
inline std::uint16_t johabPair(std::string_view syllable) {
  if (syllable.empty()) return 0;
  const auto b0 = static_cast<unsigned char>(syllable[0]);
  const auto b1 = syllable.size() > 1 ? static_cast<unsigned char>(syllable[1]) : 0;
  const auto code = static_cast<std::uint16_t>((b0 << 8) | b1);
  return b0 >= 0x80 && syllable.size() > 1 ? tables().toJ[code] : code;
}

}  // namespace

std::string toJohab(std::string_view s) { return convert(s, tables().toJ); }

std::string fromJohab(std::string_view s) { return convert(s, tables().fromJ); }

int finalCode(std::string_view syllable) { return johabPair(syllable) & 0x1F; }

bool hasFinalConsonant(std::string_view syllable) { return finalCode(syllable) != 1; }

std::string dropFinalConsonant(std::string_view syllable) {
  if (syllable.size() < 2 || static_cast<unsigned char>(syllable[0]) < 0x80) return std::string(syllable.substr(0, 2));
  const Tables& t = tables();
  const std::uint16_t code = codeAt(syllable, 0);
  // Only Hangul has a final consonant. The bit operation on any other character would
  // turn a symbol or Hanja (or the Johab reading of bytes the tables copy) into an
  // unrelated character, so those are returned unchanged.
  const std::uint16_t johab = t.toJ[code];
  if (!t.converted[code] || johab >= kFirstJohabSymbol) return std::string(syllable.substr(0, 2));
  const std::uint16_t back = t.fromJ[(johab & ~0x1Fu) | 0x01u];
  const char out[2] = {static_cast<char>(back >> 8), static_cast<char>(back & 0xFF)};
  return std::string(out, 2);
}

bool vowelAbsorbs(std::string_view s) {
  if (s.size() < 4) return false;
  const std::uint16_t second = codeAt(s, 2);
  if (second != 0xBEC6 && second != 0xBEEE) return false;  // 아, 어
  const std::uint16_t a = johabPair(s.substr(0, 2));
  const std::uint16_t b = tables().toJ[second];
  return (a & 0x3FF) == (b & 0x3FF);
}

bool isCommonSurname(std::string_view syllable) {
  static const std::string all = utf8ToCp949(
      "김이박최정강조윤장임한오서신권황안송류전홍고문양손배백허유남심노하곽성차주우구민진"
      "나지엄채원천방공현함변염여추도소석선설마길연위표명기반왕금옥육인맹제모탁국");
  if (syllable.size() != 2 || static_cast<unsigned char>(syllable[0]) < 0xB0) return false;
  for (std::size_t i = 0; i + 1 < all.size(); i += 2)
    if (all.compare(i, 2, syllable) == 0) return true;
  return false;
}

}  // namespace pramek

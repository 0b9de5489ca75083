#include "text/hangul.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/codepage.h"
#include "text_test_util.h"

namespace pramek {
namespace {

using test::bytes;
using test::code;
using test::ks;

std::uint16_t johabOf(std::uint16_t c) { return code(toJohab(bytes(c))); }

TEST(ToJohab, CharacterTable) {
  struct Case {
    std::uint16_t ks, johab;
  };
  const Case cases[] = {
      {0xB0A1, 0x8861},  // 가
      {0xC8FE, 0xD3B7},  // 힝, last syllable row
      // consonant letters take the final-consonant form
      {0xA4A1, 0x8442}, {0xA4A2, 0x8443}, {0xA4A3, 0x8444}, {0xA4A4, 0x8445},
      {0xA4B1, 0x8451}, {0xA4B2, 0x8453}, {0xA4BE, 0x845D},
      // ㄸ ㅃ ㅉ cannot be finals and stay as they are
      {0xA4A8, 0xA4A8}, {0xA4B3, 0xA4B3}, {0xA4B9, 0xA4B9},
      // simple vowel letters
      {0xA4BF, 0x8461}, {0xA4C1, 0x84A1}, {0xA4C3, 0x84E1}, {0xA4C5, 0x8561}, {0xA4C7, 0x85A1},
      {0xA4CB, 0x8661}, {0xA4CC, 0x8681}, {0xA4D0, 0x8741}, {0xA4D1, 0x8761}, {0xA4D3, 0x87A1},
      // compound vowel letters
      {0xA4C0, 0x8481}, {0xA4C2, 0x84C1}, {0xA4C4, 0x8541}, {0xA4C6, 0x8581}, {0xA4C8, 0x85C1},
      {0xA4C9, 0x85E1}, {0xA4CA, 0x8641}, {0xA4CD, 0x86A1}, {0xA4CE, 0x86C1}, {0xA4CF, 0x86E1},
      {0xA4D2, 0x8781},
      // symbol rows by the row-pair rule
      {0xA1A1, 0xD931}, {0xA1EE, 0xD97E}, {0xA1EF, 0xD991}, {0xA1FE, 0xD9A0}, {0xA2A1, 0xD9A1},
      {0xA3A1, 0xDA31}, {0xC9A1, 0xD831}, {0xFEA1, 0xD8A1}, {0xCAA1, 0xE031}, {0xEAA1, 0xF031},
      {0xFDFE, 0xF9FE},
      // inside the Hangul range but in no table: copied
      {0xA4D4, 0xA4D4}, {0xA4FE, 0xA4FE}, {0xA5A1, 0xA5A1}, {0xACA1, 0xACA1},
      // not CP949 at all: copied
      {0xC941, 0xC941}, {0xFF41, 0xFF41},
  };
  for (const Case& c : cases) EXPECT_EQ(johabOf(c.ks), c.johab) << std::hex << c.ks;
}

TEST(ToJohab, LeavesSingleBytesAndConvertsOnlyPairs) {
  EXPECT_EQ(toJohab("abc 123\t"), "abc 123\t");
  EXPECT_EQ(toJohab(""), "");
  EXPECT_EQ(toJohab("a" + ks("가") + "b"), "a\x88\x61" "b");
  // A lead byte at the very end has no partner and is copied alone.
  EXPECT_EQ(toJohab(ks("가") + "\xB0"), "\x88\x61\xB0");
  EXPECT_EQ(fromJohab("\x88\x61\xB0"), ks("가") + "\xB0");
}

// The Johab code of every precomposed syllable must be the bit field of its own jamo,
// whether KS X 1001 has it or CP949 adds it as an extension syllable (똠, 뷁, 힣).
TEST(ToJohab, EverySyllableComposesItsJamo) {
  static const int medial[21] = {3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
  int checked = 0;
  for (char32_t u = 0xAC00; u <= 0xD7A3; ++u) {
    const std::string cp = utf16ToCp949(std::u16string(1, static_cast<char16_t>(u)));
    ASSERT_EQ(cp.size(), 2u) << std::hex << static_cast<unsigned>(u);
    const int s = u - 0xAC00, l = s / 588, v = (s % 588) / 28, t = s % 28;
    const int fin = t == 0 ? 1 : (t <= 16 ? t + 1 : t + 2);
    const auto expected = static_cast<std::uint16_t>(0x8000 | ((l + 2) << 10) | (medial[v] << 5) | fin);
    const std::string j = toJohab(cp);
    ASSERT_EQ(code(j), expected) << std::hex << static_cast<unsigned>(u);
    ASSERT_EQ(fromJohab(j), cp) << std::hex << static_cast<unsigned>(u);
    ++checked;
  }
  EXPECT_EQ(checked, 11172);
}

TEST(FromJohab, InvertsToJohabOverKsX1001) {
  std::vector<std::uint16_t> codes;
  for (int lead = 0xB0; lead <= 0xC8; ++lead)
    for (int t = 0xA1; t <= 0xFE; ++t) codes.push_back(static_cast<std::uint16_t>(lead << 8 | t));
  for (int c = 0xA4A1; c <= 0xA4D3; ++c)
    if (c != 0xA4A8 && c != 0xA4B3 && c != 0xA4B9) codes.push_back(static_cast<std::uint16_t>(c));
  for (int lead : {0xA1, 0xA2, 0xA3})
    for (int t = 0xA1; t <= 0xFE; ++t) codes.push_back(static_cast<std::uint16_t>(lead << 8 | t));
  for (int lead = 0xCA; lead <= 0xFD; ++lead)
    for (int t = 0xA1; t <= 0xFE; ++t) codes.push_back(static_cast<std::uint16_t>(lead << 8 | t));
  for (std::uint16_t c : codes) {
    const std::string j = toJohab(bytes(c));
    ASSERT_EQ(fromJohab(j), bytes(c)) << std::hex << c;
  }
  // A whole string converts character by character.
  const std::string text = ks("한글 ㄱㅘ「漢字」 abc");
  EXPECT_EQ(fromJohab(toJohab(text)), text);
}

TEST(FromJohab, CodesOutsideTheTablesAreCopied) {
  // Between the syllable range and the symbol range nothing is converted; the six codes
  // right after 힝 (0xD3B7) are the extension syllables 힞..힣 and convert to them.
  for (std::uint32_t c = 0xD3BE; c <= 0xD8A0; ++c)
    ASSERT_EQ(fromJohab(bytes(static_cast<std::uint16_t>(c))), bytes(static_cast<std::uint16_t>(c))) << std::hex << c;
  EXPECT_EQ(fromJohab(bytes(0xD3BD)), ks("힣"));
  EXPECT_EQ(fromJohab(bytes(0xD3B8)), ks("힞"));
  // Above the Hanja lead bytes, and fill-only codes, are copied.
  EXPECT_EQ(fromJohab(bytes(0xFA31)), bytes(0xFA31));
  EXPECT_EQ(fromJohab(bytes(0x8441)), bytes(0x8441));
  EXPECT_EQ(fromJohab("plain"), "plain");
}

TEST(SyllableTests, FinalCode) {
  struct Case {
    const char* syllable;
    int final;
  };
  const Case cases[] = {
      {"가", 1}, {"간", 5}, {"갈", 9}, {"갑", 19}, {"값", 20}, {"힝", 23}, {"ㄱ", 2}, {"ㅎ", 29},
      {"ㅏ", 1}, {"ㅢ", 1},
      // extension syllables, which the tables alone would read from their raw bytes
      {"똠", 17}, {"뷁", 10}, {"힣", 29}, {"꺄", 1}, {"쌰", 1},
  };
  for (const Case& c : cases) {
    const std::string s = ks(c.syllable);
    EXPECT_EQ(finalCode(s), c.final) << c.syllable;
    EXPECT_EQ(hasFinalConsonant(s), c.final != 1) << c.syllable;
  }
  // Only the first character counts.
  EXPECT_EQ(finalCode(ks("간다")), 5);
  // A character the tables leave alone is read from its own second byte.
  EXPECT_EQ(finalCode(bytes(0xA5A1)), 0xA1 & 0x1F);
  EXPECT_EQ(finalCode("ab"), 'b' & 0x1F);
  EXPECT_EQ(finalCode(""), 0);
  EXPECT_EQ(finalCode("\xB0"), 0);
}

TEST(SyllableTests, DropFinalConsonant) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"갑", "가"}, {"난", "나"}, {"할", "하"}, {"입", "이"}, {"가", "가"}, {"값", "가"},
      {"힝", "히"}, {"똠", "또"}, {"뷁", "붸"}, {"힣", "히"}, {"갔다", "가"},
  };
  for (const Case& c : cases) EXPECT_EQ(dropFinalConsonant(ks(c.in)), ks(c.out)) << c.in;
  // Characters that are no syllable pass through unchanged: symbols and Hanja (which the
  // symbol rows convert), characters the tables copy, single bytes.
  for (const std::string& s : {bytes(0xA1A1), ks("漢"), ks("「"), bytes(0xA5A1), bytes(0xA4A8), std::string("A"),
                               std::string("ab")})
    EXPECT_EQ(dropFinalConsonant(s), s.substr(0, 2));
}

TEST(SyllableTests, VowelAbsorbs) {
  struct Case {
    const char* s;
    bool absorbs;
  };
  const Case cases[] = {
      {"가아", true}, {"서어", true}, {"하아", true}, {"아아", true}, {"가아서", true},
      {"해어", false},  // different vowels
      {"간아", false},  // final consonant
      {"가어", false}, {"거아", false}, {"가다", false}, {"가", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(vowelAbsorbs(ks(c.s)), c.absorbs) << c.s;
}

}  // namespace
}  // namespace pramek

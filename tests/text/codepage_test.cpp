#include "text/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "text/charclass.h"
#include "text_test_util.h"

namespace pramek {
namespace {

using test::bytes;

std::string utf8Of(char32_t cp) { return utf16ToUtf8(cp < 0x10000 ? std::u16string(1, static_cast<char16_t>(cp))
                                                                   : std::u16string{static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)),
                                                                                    static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF))}); }

// Every character of a CP949 string, classified as the engine walks it.
std::vector<CharClass> classes(const std::string& cp) {
  std::vector<CharClass> out;
  for (const char* p = cp.data(); p < cp.data() + cp.size();) {
    int len = 0;
    out.push_back(classifyChar(p, cp.data() + cp.size(), &len));
    p += len;
  }
  return out;
}

TEST(Cp949ToUtf16, ValidTextAndSignExtendedBytes) {
  struct Case {
    std::string in;
    std::u16string out;
  };
  const Case cases[] = {
      {"", u""},
      {"abc\n", u"abc\n"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
      {"\xB0\xA1\xC8\xFE", u"가힝"},
      {"\x81\x41", u"갂"},  // extension syllable
      {"\xA1\xA1", u"\u3000"},
      {"\xB0", u"\uFFB0"},                          // lead byte cut off at the end
      {"\xB0 x", u"\uFFB0 x"},                       // lead byte before an ASCII byte
      {"\x80\xB0\xA1", u"\uFF80\uFFB0\uFFA1"},       // the bad lead byte takes its partner along
      {"\xFE\xA1\xB0\xA1", u"\uFFFE\uFFA1가"},       // user-defined row
      {"\xFF\xFF", u"\uFFFF\uFFFF"},
      {"\xB0\xA1\xB0", u"가\uFFB0"},
  };
  for (const Case& c : cases) EXPECT_EQ(cp949ToUtf16(c.in), c.out) << c.in;
}

TEST(Utf16ToCp949, MissingCharactersBecomeQuestionMarks) {
  EXPECT_EQ(utf16ToCp949(u"가 a"), "\xB0\xA1 a");
  EXPECT_EQ(utf16ToCp949(u"é"), "?");
  EXPECT_EQ(utf16ToCp949(u"x\U0001F600y"), "x?y");  // one mark for the pair
  EXPECT_EQ(utf16ToCp949(std::u16string(u"\xD800" "a", 2)), "?a");
  EXPECT_EQ(utf16ToCp949(std::u16string(1, u'\xDC80')), "?");
  EXPECT_EQ(utf16ToCp949(u""), "");
}

TEST(Utf16ToCp949Escaped, RestoresArbitraryUnits) {
  const std::u16string cases[] = {
      u"가é\U0001F600",
      std::u16string(u"\xD800", 1),           // lone high surrogate
      std::u16string(u"\xDC80\xDFFF\xD83D", 3),
      std::u16string(u"\xE000\xF8FF\xFFFF", 3),  // private use and the last unit
      std::u16string(u"\0", 1),
  };
  for (const std::u16string& u : cases) {
    const std::string cp = utf16ToCp949Escaped(u);
    EXPECT_EQ(cp949ToUtf16(cp), u);
  }
}

TEST(Utf8Bridge, EscapeFormat) {
  // é is U+00E9 = 0 * 8836 + 2 * 94 + 45.
  EXPECT_EQ(utf8ToCp949("é"), "\xC9\xA1\xC9\xA3\xC9\xCE");
  // U+FFFF, the largest unit: 7 * 8836 + 39 * 94 + 17.
  EXPECT_EQ(utf8ToCp949(utf8Of(0xFFFF)), "\xC9\xA8\xC9\xC8\xC9\xB2");
  // A supplementary character is two triples.
  EXPECT_EQ(utf8ToCp949("😀").size(), 12u);
  // An invalid byte is the lone surrogate U+DC00 + byte.
  const std::string u = utf16ToCp949Escaped(std::u16string(1, u'\xDCFF'));
  EXPECT_EQ(utf8ToCp949("\xFF"), u);
}

TEST(Utf8Bridge, RoundTripsAndEscapesAreUnclassified) {
  struct Case {
    std::string utf8;
    std::size_t escapedChars;  // two-byte characters of row 0xC9 in the CP949 form
  };
  const Case cases[] = {
      {"한국어 텍스트", 0},
      {"😀", 6},
      {"가😀나", 6},
      {"café", 3},
      {"é", 3},
      {"𠀀", 6},
      {"漢字𠀀漢字", 6},
      {"\xFF", 3},
      {"가\xB0나", 3},         // invalid byte inside an eojeol
      {"\xE2\x82", 6},         // cut-off sequence: every byte travels
      {"\xED\xA0\x80", 9},     // encoded surrogate is invalid UTF-8
      {"\xC0\xAF", 6},         // overlong
      {std::string("a\0b", 3), 0},
      {std::string("\0😀\0", 6), 6},
      {"\xEE\x80\x80\xEF\xA3\xBF", 6},  // private use U+E000, U+F8FF
      {"\xEF\xBF\xBF", 3},              // U+FFFF
      {"ﾡ", 3},                          // U+FFA1, the sign-extended look-alike
  };
  for (const Case& c : cases) {
    std::vector<Utf8Problem> problems;
    const std::string cp = utf8ToCp949(c.utf8, &problems);
    EXPECT_EQ(cp949ToUtf8(cp), c.utf8) << c.utf8;
    std::size_t escaped = 0;
    for (std::size_t i = 0; i + 1 < cp.size(); ++i)
      if (static_cast<unsigned char>(cp[i]) >= 0x80) {
        if (static_cast<unsigned char>(cp[i]) == 0xC9) {
          ++escaped;
          int len = 0;
          EXPECT_EQ(classifyChar(cp.data() + i, cp.data() + cp.size(), &len), Unclassified);
          EXPECT_EQ(len, 2);
        }
        ++i;
      }
    EXPECT_EQ(escaped, c.escapedChars) << c.utf8;
    EXPECT_EQ(problems.empty(), isValidUtf8(c.utf8)) << c.utf8;
  }
}

TEST(Utf8Bridge, ManyDistinctCharacters) {
  std::string utf8;
  for (char32_t cp = 0x1F300; cp < 0x1F300 + 1000; ++cp) utf8 += utf8Of(cp) + " ";
  const std::string cp = utf8ToCp949(utf8);
  EXPECT_EQ(cp.size(), 1000u * 13);
  EXPECT_EQ(cp949ToUtf8(cp), utf8);
  for (CharClass c : classes(cp)) ASSERT_TRUE(c == Unclassified || c == OtherSymbol);
}

TEST(Utf8Bridge, EveryCodePointRoundTrips) {
  std::size_t missing = 0;
  for (char32_t cp = 1; cp < 0x30000; ++cp) {
    if (cp >= 0xD800 && cp < 0xE000) continue;
    if (cp >= 0x10000 && (cp & 0xFF) != 0) continue;  // a sample of the other planes
    const std::string u = utf8Of(cp);
    const std::string k = utf8ToCp949(u);
    ASSERT_EQ(cp949ToUtf8(k), u) << std::hex << static_cast<unsigned>(cp);
    const auto lead = static_cast<unsigned char>(k[0]);
    if (lead == 0xC9) {
      ++missing;
    } else {
      // Ordinary conversion never yields the user-defined rows.
      ASSERT_NE(lead, 0xFE) << std::hex << static_cast<unsigned>(cp);
      ASSERT_LE(k.size(), 2u) << std::hex << static_cast<unsigned>(cp);
    }
  }
  EXPECT_GT(missing, 40000u);
}

TEST(Utf8Bridge, EveryCp949CharacterRoundTrips) {
  int valid = 0;
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x41; trail <= 0xFE; ++trail) {
      const std::string k = bytes(static_cast<std::uint16_t>(lead << 8 | trail));
      const std::u16string u = cp949ToUtf16(k);
      if (u.size() != 1) continue;  // not CP949: two sign-extended units
      ++valid;
      ASSERT_EQ(utf8ToCp949(cp949ToUtf8(k)), k) << std::hex << lead << trail;
      ASSERT_EQ(utf16ToCp949(u), k);
    }
  EXPECT_EQ(valid, 17048);  // 8,822 extension syllables + 8,226 KS X 1001 characters
}

// Text of characters both sides have is converted in one step; the result must be what
// the two steps through UTF-16 give, also when a character that needs them comes late.
TEST(Utf8Bridge, OneStepAgreesWithTheUtf16Step) {
  auto viaUtf16ToUtf8 = [](const std::string& k) { return utf16ToUtf8(cp949ToUtf16(k)); };
  auto viaUtf16ToCp949 = [](const std::string& u) { return utf16ToCp949Escaped(utf8ToUtf16(u)); };
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x00; trail <= 0xFF; ++trail) {
      const std::string k = "a" + bytes(static_cast<std::uint16_t>(lead << 8 | trail));
      ASSERT_EQ(cp949ToUtf8(k), viaUtf16ToUtf8(k)) << std::hex << lead << trail;
    }
  for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
    if (cp >= 0xD800 && cp < 0xE000) continue;
    const std::string u = "a" + utf8Of(cp);
    ASSERT_EQ(utf8ToCp949(u), viaUtf16ToCp949(u)) << std::hex << static_cast<unsigned>(cp);
  }
  const std::string mixedUtf8[] = {
      "가나다 😀", "가\xFF나", "가•나", "가나\xE0\x80", "\xED\xA0\x80가", std::string("가\0나", 7), "",
  };
  for (const std::string& u : mixedUtf8) {
    EXPECT_EQ(utf8ToCp949(u), viaUtf16ToCp949(u)) << u;
    const std::string k = viaUtf16ToCp949(u);
    EXPECT_EQ(cp949ToUtf8(k), viaUtf16ToUtf8(k)) << u;
  }
  const std::string mixedCp949[] = {"\xB0\xA1\x81", "\xB0\xA1\xC9\xA1\xB0\xA1", "\xB0\xA1\xA2\xE8"};
  for (const std::string& k : mixedCp949) EXPECT_EQ(cp949ToUtf8(k), viaUtf16ToUtf8(k));
}

TEST(Utf8Bridge, BrokenEscapesDecodeByteByByte) {
  const std::string triple = utf8ToCp949("😀").substr(0, 6);  // U+D83D
  auto ext = [](char b) { return static_cast<char16_t>(0xFF00 | static_cast<unsigned char>(b)); };
  struct Case {
    std::string cp;
    std::u16string u;
  };
  const Case cases[] = {
      {triple.substr(0, 2), {u'\xFFC9', ext(triple[1])}},
      {triple.substr(0, 4) + "x", {u'\xFFC9', ext(triple[1]), u'\xFFC9', ext(triple[3]), u'x'}},
      {"\xC9\xFE\xC9\xFE\xC9\xFE", u"\uFFC9\uFFFE\uFFC9\uFFFE\uFFC9\uFFFE"},  // above U+FFFF
      {"\xC9\xA1\xB0\xA1\xC9\xA1", u"\uFFC9\uFFA1가\uFFC9\uFFA1"},
      {"\xC9", u"\uFFC9"},
      {"\xC9" "A", u"\uFFC9" "A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cp949ToUtf16(c.cp), c.u);
    EXPECT_EQ(cp949ToUtf8(c.cp), utf16ToUtf8(c.u));
  }
  // Half of a supplementary character: its first triple alone is a lone high surrogate.
  EXPECT_EQ(cp949ToUtf8(triple), "\xEF\xBF\xBD");
}

TEST(Utf8Bridge, ProblemsGiveLineAndOffset) {
  std::vector<Utf8Problem> problems;
  utf8ToCp949("ok\xFF\nline two\xE2\x82 \xC3\nabc\xF0\x9F\x98", &problems);
  ASSERT_EQ(problems.size(), 4u);
  const std::size_t expected[4][2] = {{1, 2}, {2, 8}, {2, 11}, {3, 3}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(problems[i].line, expected[i][0]) << i;
    EXPECT_EQ(problems[i].offset, expected[i][1]) << i;
  }
  problems.clear();
  utf8ToCp949("가나다 😀", &problems);
  EXPECT_TRUE(problems.empty());
}

TEST(Utf8Utf16, RoundTripAndEscapes) {
  EXPECT_EQ(utf8ToUtf16("a가😀"), u"a가😀");
  EXPECT_EQ(utf8ToUtf16("a\xFF"), std::u16string(u"a\xDCFF", 2));
  EXPECT_EQ(utf16ToUtf8(std::u16string(u"a\xDCFF", 2)), "a\xFF");
  const std::string broken = "x\xE2\x82\xF5\xC0\x80y";
  EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(broken)), broken);
  // Lone surrogates that are no byte escape have no UTF-8 form.
  EXPECT_EQ(utf16ToUtf8(std::u16string(u"\xD800x\xDC10", 3)), "\xEF\xBF\xBDx\xEF\xBF\xBD");
  // A pair whose low half lies in the byte-escape range is still one character.
  EXPECT_EQ(utf16ToUtf8(std::u16string(u"\xD800\xDC80", 2)), utf8Of(0x10080));
}

TEST(Utf8Checks, ValidityAndDetection) {
  struct Case {
    std::string text;
    bool valid, looks;
  };
  const Case cases[] = {
      {"", true, false},
      {"plain ascii", true, false},
      {"가나", true, true},
      {"\xC2\x80", true, true},
      {"\xF4\x8F\xBF\xBF", true, true},
      {"\xC0\x80", false, false},          // overlong
      {"\xE0\x9F\xBF", false, false},      // overlong
      {"\xED\xA0\x80", false, false},      // surrogate
      {"\xF4\x90\x80\x80", false, false},  // above U+10FFFF
      {"\xE2\x82", false, false},          // cut off
      {"\xB0\xA1", false, false},          // CP949 가
      {"ok \xFF", false, false},
      // Past a run of eight ASCII bytes and through three-byte sequences, as whole
      // files are tested.
      {"0123456789\xFF", false, false},
      {"abcdefgh\xED\xA0\x80", false, false},  // surrogate
      {"abcdefgh\xED\x9F\xBF", true, true},    // last before the surrogates
      {"abcdefghij\xEA\xB0", false, false},     // cut off
      {"\xEA\xB0\x41 abcdefgh", false, false},  // third byte not a continuation
      {"\xEA\x41\x80 abcdefgh", false, false},  // second byte not a continuation
      {"\xEF\xBF\xBF\xEE\x80\x80" "abcdefgh\xEA\xB0\x80", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
    EXPECT_EQ(looksLikeUtf8(c.text), c.looks) << c.text;
  }
}

TEST(ControlBytes, NulTravelsAsASymbol) {
  std::string text("a\0b\0", 4);
  escapeNulBytes(text);
  EXPECT_EQ(text.find('\0'), std::string::npos);
  EXPECT_EQ(cp949ToUtf8(text), std::string("a\0b\0", 4));  // given back unchanged
  std::string plain = "abc";
  escapeNulBytes(plain);
  EXPECT_EQ(plain, "abc");
}

TEST(Codepage, ThreadsConvertIndependently) {
  std::string utf8;
  for (int i = 0; i < 200; ++i) utf8 += "분석기 😀 é \xFF ";
  const std::string cp = utf8ToCp949(utf8);
  std::vector<int> ok(8, 0);
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t)
    workers.emplace_back([&, t] {
      for (int i = 0; i < 50; ++i)
        ok[t] += utf8ToCp949(utf8) == cp && cp949ToUtf8(cp) == utf8 && utf16ToCp949Escaped(cp949ToUtf16(cp)) == cp;
    });
  for (std::thread& w : workers) w.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(ok[t], 50) << t;
}

}  // namespace
}  // namespace pramek

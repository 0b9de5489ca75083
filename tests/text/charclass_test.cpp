/*
 * Pins down how CP949 text is classified character by character, and how runs of one class are
 * then tagged, generalised and split into words. Tables of inputs and expected results drive most
 * of it, with Korean literals converted from UTF-8 by ks and 16-bit codes turned into lead and
 * trail byte by bytes. Classification and bracket lookup are checked both with an explicit end
 * pointer and on null-terminated text, because the two forms must agree even when a character is
 * cut short.
 */
#include "text/charclass.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text_test_util.h"

namespace pramek {
namespace {

using test::bytes;
using test::ks;

TEST(ClassifyChar, SingleBytes) {
  struct Case {
    const char* chars;
    CharClass c;
  };
  const Case cases[] = {
      {"0123456789", Digit},
      {"AZaz", Latin},
      {"!.?", FinalMark},
      {",/:;", PauseMark},
      {"\"'()<>[]{}", Bracket},
      {"-~", Dash},
      {" #$%&*+=\\^_|@`\x01\x1F\x7F", OtherSymbol},
  };
  for (const Case& c : cases)
    for (const char* p = c.chars; *p; ++p) {
      // Reset for each character, so a length of 1 proves that this call wrote it.
      int len = 0;
      EXPECT_EQ(classifyChar(p, p + 1, &len), c.c) << *p;
      EXPECT_EQ(len, 1);
    }
  // The loop above stops at the NUL that ends each string, so this byte needs a range of its own.
  const char nul = '\0';
  EXPECT_EQ(classifyChar(&nul, &nul + 1), OtherSymbol);
}

// The rows sit mostly at the edges of ranges, where an off-by-one would show: 0xACF1 is still
// Cyrillic and 0xACF2 already a symbol. The lead byte alone does not settle the class. With lead
// 0xA1, trail 0x41 gives Hangul, 0xA1 gives Latin and 0xA4 a pause mark. Single exceptions inside
// a range have their own rows, such as 0xA3D8 between the Latin 0xA3C1 and 0xA3DA.
TEST(ClassifyChar, TwoByteCharacters) {
  struct Case {
    std::uint16_t code;
    CharClass c;
  };
  const Case cases[] = {
      {0x8041, Latin},       {0x80FE, Latin},
      {0x8141, Hangul},      {0xA0FE, Hangul},   {0xA141, Hangul},  {0xACA0, Hangul},  // extension syllables
      {0xA1A1, Latin},       // ideographic space
      {0xA1A4, PauseMark},   {0xA1A6, Ellipsis}, {0xA1AD, Dash},
      {0xA1A9, Bracket},     {0xA1AA, Bracket},  {0xA1AE, Bracket}, {0xA1BD, Bracket},
      {0xA1EC, Bracket},     {0xA1ED, Bracket},
      {0xA1A2, OtherSymbol}, {0xA1A5, OtherSymbol}, {0xA1BE, OtherSymbol}, {0xA1FE, OtherSymbol},
      {0xA2A6, Dash},        {0xA2A1, OtherSymbol}, {0xA2E5, OtherSymbol}, {0xA2E6, Latin},
      {0xA2FE, Latin},
      {0xA3B0, Digit},       {0xA3B9, Digit},    {0xA3C1, Latin},   {0xA3DA, Latin},
      {0xA3E1, Latin},       {0xA3FA, Latin},
      {0xA3D8, OtherSymbol},  // full-width X
      {0xA3A1, FinalMark},   {0xA3AE, FinalMark}, {0xA3BF, FinalMark},
      {0xA3AC, PauseMark},   {0xA3AF, PauseMark}, {0xA3BA, PauseMark}, {0xA3BB, PauseMark},
      {0xA3A2, Bracket},     {0xA3A7, Bracket},  {0xA3A8, Bracket}, {0xA3A9, Bracket},
      {0xA3AD, Bracket},     // full-width hyphen
      {0xA3BC, Bracket},     {0xA3BE, Bracket},  {0xA3DB, Bracket}, {0xA3DD, Bracket},
      {0xA3FB, Bracket},     {0xA3FD, Bracket},
      {0xA3A3, OtherSymbol}, {0xA3AA, OtherSymbol}, {0xA3BD, OtherSymbol}, {0xA3C0, OtherSymbol},
      {0xA3DC, OtherSymbol}, {0xA3DE, OtherSymbol}, {0xA3DF, OtherSymbol}, {0xA3E0, OtherSymbol},
      {0xA3FC, OtherSymbol}, {0xA3FE, OtherSymbol},
      {0xA4A1, Hangul},      {0xA4FE, Hangul},   {0xA4FD, PauseMark},
      {0xA5A1, OtherSymbol}, {0xA7A1, OtherSymbol}, {0xA9FE, OtherSymbol},
      {0xA6A1, Bracket},     {0xA6A2, OtherSymbol},
      {0xAAA2, Kana},        {0xABF6, Kana},
      {0xACA1, Cyrillic},    {0xACF1, Cyrillic}, {0xACF2, OtherSymbol}, {0xACFE, OtherSymbol},
      {0xADA1, Hangul},      {0xB0A1, Hangul},   {0xC8FE, Hangul},  {0xC652, Hangul},
      {0xC941, Unclassified}, {0xC9A1, Unclassified}, {0xC9FE, Unclassified},
      {0xCAA1, Hanja},       {0xFDFE, Hanja},
      {0xCA41, OtherSymbol}, {0xF7A0, OtherSymbol}, {0xF841, Dash},  {0xF8A0, Dash},
      {0xF941, OtherSymbol}, {0xFA41, PauseMark}, {0xFB41, OtherSymbol},
      {0xFEA1, OtherSymbol}, {0xFE41, OtherSymbol},
      {0xFF41, Unclassified}, {0xFFFF, Unclassified},
  };
  for (const Case& c : cases) {
    const std::string s = bytes(c.code);
    int len = 0;
    EXPECT_EQ(classifyChar(s.data(), s.data() + 2, &len), c.c) << std::hex << c.code;
    EXPECT_EQ(len, 2) << std::hex << c.code;
    // Without an end pointer the terminator bounds the text, and the class must come out the same.
    EXPECT_EQ(classifyChar(s.c_str()), c.c) << std::hex << c.code;
  }
}

// A lead byte without its trail gets a class of its own, which can differ from that of the full
// characters it starts: 0xB0A1 is Hangul, but 0xB0 alone is Unclassified. The length must be 1, or
// a walk over the text would step past its end.
TEST(ClassifyChar, LoneLeadByteAtTheEnd) {
  struct Case {
    unsigned char b;
    CharClass c;
  };
  const Case cases[] = {
      {0x80, Latin}, {0xA8, Latin}, {0xA9, Bracket}, {0xAA, Bracket}, {0xAE, Bracket}, {0xAF, Bracket},
      {0xF9, Bracket}, {0xFA, Bracket}, {0xAB, OtherSymbol}, {0xAD, OtherSymbol}, {0xFE, OtherSymbol},
      {0xF8, Dash}, {0xB0, Unclassified}, {0xC9, Unclassified}, {0xFF, Unclassified},
  };
  for (const Case& c : cases) {
    // Followed by more bytes the buffer is not terminated: `end` alone decides.
    const char buf[3] = {static_cast<char>(c.b), '\xA1', '\xA1'};
    int len = 0;
    EXPECT_EQ(classifyChar(buf, buf + 1, &len), c.c) << std::hex << int(c.b);
    EXPECT_EQ(len, 1);
    // Here the NUL right after the lead byte marks the end. It must not be taken as a trail byte,
    // which would give length 2.
    const char z[2] = {static_cast<char>(c.b), '\0'};
    len = 0;
    EXPECT_EQ(classifyChar(z, &len), c.c) << std::hex << int(c.b);
    EXPECT_EQ(len, 1);
  }
}

// Walks a buffer the way a caller does, using the returned length as the step. The four ASCII
// characters take one byte each, then the ideographic space and the syllable take two each, so the
// walk ends exactly at the 8th byte. A length of 0 would keep this loop from ending.
TEST(ClassifyChar, WalkingText) {
  const std::string text = "3.14" + ks("　가");
  std::vector<CharClass> got;
  std::vector<int> lengths;
  for (const char* p = text.data(); p < text.data() + text.size();) {
    int len = 0;
    got.push_back(classifyChar(p, text.data() + text.size(), &len));
    lengths.push_back(len);
    p += len;
  }
  EXPECT_EQ(got, (std::vector<CharClass>{Digit, FinalMark, Digit, Digit, Latin, Hangul}));
  EXPECT_EQ(lengths, (std::vector<int>{1, 1, 1, 1, 2, 2}));
}

// Web text: jamo runs and symbol runs are one member, Latin letters CP949 lacks are Latin.
TEST(ClassifyRunMember, WebText) {
  struct C {
    const char* text;
    bool afterHangul;
    CharClass c;
    const char* member;  // the bytes of the first member, UTF-8
  } cases[] = {
      {"ㅋㅋㅋ가", false, OtherSymbol, "ㅋㅋㅋ"},
      {"ㅠㅠ", false, OtherSymbol, "ㅠㅠ"},
      {"ㅎ", true, OtherSymbol, "ㅎ"},      // one jamo after a syllable
      {"ㄱ자", false, Hangul, "ㄱ"},        // one jamo before a syllable stays Hangul
      {"^^;", false, OtherSymbol, "^^"},    // the pause mark is not part of it
      {"♥♥♥", false, OtherSymbol, "♥♥♥"},
      {"é", false, Latin, "é"},
      {"éa", true, Latin, "é"},
      {"😀", false, Unclassified, ""},      // not a letter: the escape stays a symbol
      {"!!", false, FinalMark, "!"},        // marks stay one a member each
      {"가", false, Hangul, "가"},
  };
  for (const C& c : cases) {
    const std::string text = ks(c.text);
    int len = 0;
    EXPECT_EQ(classifyRunMember(text.data(), text.data() + text.size(), c.afterHangul, &len), c.c)
        << c.text;
    // The Unclassified row is compared with the first two bytes of its own converted text instead
    // of this value, since there the member is only a part of the converted character.
    const std::string member = ks(c.member);
    // An escape is classified one CP949 character at a time.
    EXPECT_EQ(text.substr(0, static_cast<std::size_t>(len)),
              c.c == Unclassified ? text.substr(0, 2) : member)
        << c.text;
  }
}

TEST(ClassTag, EveryClass) {
  // Indexed by the numeric value of the class, so the entries must follow the order of the
  // enumerators. A class inserted in the middle shifts the tags after it.
  const char* expected[] = {"SN", "SL", "SH", "SL", "", "SF", "SP", "SS", "SE", "SO", "SL", "SW", "SW"};
  for (int c = Digit; c <= Unclassified; ++c) EXPECT_STREQ(classTag(static_cast<CharClass>(c)), expected[c]) << c;
}

// Kind 1 opens, 2 closes and 0 is neither. Straight quotes are 0 because the character alone does
// not tell its side; rendering decides that from the preceding text. Kind and class are separate
// questions: the full-width （ is 0xA3A8, which classifyChar puts in Bracket, yet its kind is 0.
TEST(BracketKind, Pairs) {
  struct Case {
    std::string ch;
    int kind;
  };
  const Case cases[] = {
      {"(", 1}, {")", 2}, {"<", 1}, {">", 2}, {"[", 1}, {"]", 2}, {"{", 1}, {"}", 2},
      {ks("「"), 1}, {ks("」"), 2}, {ks("『"), 1}, {ks("』"), 2}, {ks("《"), 1}, {ks("》"), 2},
      {ks("〔"), 1}, {ks("〕"), 2}, {ks("【"), 1}, {ks("】"), 2}, {ks("‘"), 1}, {ks("’"), 2},
      {ks("“"), 1}, {ks("”"), 2},
      {"\"", 0}, {"'", 0}, {ks("가"), 0}, {ks("〈"), 0}, {ks("（"), 0}, {"a", 0},
      {"(x", 1},  // single-byte brackets look at the first byte only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bracketKind(c.ch.data(), c.ch.data() + c.ch.size()), c.kind) << c.ch;
    EXPECT_EQ(bracketKind(c.ch.c_str()), c.kind) << c.ch;
  }
  // The lead byte of 「 with its trail byte cut off is no bracket.
  const std::string open = ks("「");
  EXPECT_EQ(bracketKind(open.data(), open.data() + 1), 0);
  // The temporary string lives until the end of the full expression, so the pointer stays valid
  // during the call.
  EXPECT_EQ(bracketKind(open.substr(0, 1).c_str()), 0);
}

TEST(RenderRun, PlainAndGeneralised) {
  struct Case {
    std::string run;
    CharClass c;
    bool afterHangul;
    std::string plain, general, context;
  };
  const Case cases[] = {
      {ks("１２"), Digit, false, ks("１２") + "/SN", "1/SN", "1"},
      {"2024", Digit, true, "2024/SN", "1/SN", "1"},
      {"abc", Latin, false, "abc/SL", "abc/SL", "a"},
      {ks("漢字"), Hanja, false, ks("漢字") + "/SH", ks("申") + "/SH", ks("申")},
      {ks("カナ"), Kana, false, ks("カナ") + "/SL", ks("カナ") + "/SL", ks("あ")},
      {"?!", FinalMark, false, "?!/SF", "?!/SF", "."},
      {",", PauseMark, false, ",/SP", ",/SP", ","},
      {"\"", Bracket, true, "\"/SS", ")/SS", ")"},
      {"\"", Bracket, false, "\"/SS", "(/SS", "("},
      {"'", Bracket, true, "'/SS", ")/SS", ")"},
      {"'", Bracket, false, "'/SS", "(/SS", "("},
      {"(", Bracket, true, "(/SS", "(/SS", "("},
      {"(", Bracket, false, "(/SS", "(/SS", "("},
      {")", Bracket, false, ")/SS", ")/SS", ")"},
      {ks("「"), Bracket, false, ks("「") + "/SS", "(/SS", "("},
      {ks("」"), Bracket, true, ks("」") + "/SS", ")/SS", ")"},
      {ks("―"), Bracket, false, ks("―") + "/SS", ")/SS", ")"},  // no pair: closing
      {"\"\"", Bracket, false, "\"\"/SS", ")/SS", ")"},           // not exactly one quote
      {ks("…"), Ellipsis, false, ks("…") + "/SE", ks("…") + "/SE", ks("…")},
      {"-", Dash, false, "-/SO", "-/SO", "-"},
      {ks("Жж"), Cyrillic, false, ks("Жж") + "/SL", ks("Жж") + "/SL", ks("Жж")},
      {"#", OtherSymbol, false, "#/SW", "#/SW", "#"},
      {"\xC9\xA1", Unclassified, false, "\xC9\xA1/SW", "\xC9\xA1/SW", "\xC9\xA1"},
  };
  for (const Case& c : cases) {
    // Starts with old text to show that the result replaces the content and is not appended to it.
    std::string out = "old";
    renderRun(c.run, c.c, out, c.afterHangul, false);
    EXPECT_EQ(out, c.plain) << c.run;
    renderRun(c.run, c.c, out, c.afterHangul, true);
    EXPECT_EQ(out, c.general) << c.run;
    // Takes the flag before the class, the reverse of renderRun.
    contextToken(c.run, c.afterHangul, c.c, out);
    EXPECT_EQ(out, c.context) << c.run;
  }
}

// For a Hangul run neither function writes to the output, in plain or general mode. A caller that
// reuses one string therefore still finds the previous result in it and must handle Hangul itself.
// All three calls share one string, so a write by any of them that changes it shows up in the
// final check.
TEST(RenderRun, HangulLeavesOutputAlone) {
  std::string out = "kept";
  renderRun(ks("가"), Hangul, out, false, false);
  renderRun(ks("가"), Hangul, out, true, true);
  contextToken(ks("가"), false, Hangul, out);
  EXPECT_EQ(out, "kept");
}

// Blanks at either end and runs of blanks produce no empty words, so "a\r\nb" gives two words and
// a text of blanks gives none. NUL is an ordinary character here, not an end: the five bytes of
// the last row split into a three-byte word and "c". That row passes explicit sizes because a
// string built from the bare literal would stop after "a".
TEST(SplitOnBlanks, Cases) {
  struct Case {
    std::string text;
    std::vector<std::string> words;
  };
  // 0x8120 and 0xA109 hold a space and a tab as trail bytes; they must stay whole.
  const Case cases[] = {
      {"  " + ks("가") + " " + ks("나") + "\t\n", {ks("가"), ks("나")}},
      {"", {}},
      {" \t\r\n ", {}},
      {"one", {"one"}},
      {"a\r\nb", {"a", "b"}},
      {"x\x81 y", {"x\x81 y"}},
      {"\xA1\t \xB0", {"\xA1\t", "\xB0"}},  // a lead byte at the very end stands alone
      {std::string("a\0b c", 5), {std::string("a\0b", 3), "c"}},
  };
  for (const Case& c : cases) EXPECT_EQ(splitOnBlanks(c.text), c.words) << c.text;
}

}  // namespace
}  // namespace pramek

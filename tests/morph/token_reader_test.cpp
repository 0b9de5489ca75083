// The reader of blank-separated lexicon values: tokens end at a blank, except that a byte
// of 0x80 or above takes the next byte along, blank or not. The reader looks for the end
// eight bytes at a time; these cases put blanks, lead bytes and control bytes on either
// side of those eight-byte steps and of the value's end.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "morph/internal.h"

namespace pramek::testing {
namespace {

using morph::TokenReader;

std::vector<std::string> tokens(std::string_view text) {
  TokenReader reader(text);
  std::vector<std::string> out;
  std::string_view t;
  while (reader.next(t)) out.emplace_back(t);
  return out;
}

// The rule read one byte at a time.
std::vector<std::string> byByte(std::string_view s) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (true) {
    while (p < s.size() && morph::isBlank(static_cast<unsigned char>(s[p]))) ++p;
    if (p >= s.size()) return out;
    const std::size_t start = p;
    while (p < s.size() && !morph::isBlank(static_cast<unsigned char>(s[p])))
      p = static_cast<unsigned char>(s[p]) >= 0x80 ? std::min(p + 2, s.size()) : p + 1;
    out.emplace_back(s.substr(start, p - start));
  }
}

TEST(TokenReader, CutsAtBlanksButNotAfterALeadByte) {
  struct Case {
    std::string text;
    std::vector<std::string> want;
  } cases[] = {
      {"", {}},
      {"  \t\r\n", {}},
      {"2 \xB0\xA1/NNG 17 \xB0\xA1/JKS# 4", {"2", "\xB0\xA1/NNG", "17", "\xB0\xA1/JKS#", "4"}},
      // A token of exactly eight bytes, and one running to the end past eight bytes.
      {"abcdefgh ijklmnopqrstu", {"abcdefgh", "ijklmnopqrstu"}},
      // A lead byte before a blank takes the blank: at the start, in and after a step.
      {"\xB0 x", {"\xB0 x"}},
      {"abcdefg\xB0 x", {"abcdefg\xB0 x"}},
      {"abcdefghijklmno\xB0\tx y", {"abcdefghijklmno\xB0\tx", "y"}},
      // A trail byte at or above 0x80 before a blank ends the token where the blank is.
      {"abcde\xB0\xA1 f", {"abcde\xB0\xA1", "f"}},
      // A trail byte below 0x80 is still a trail byte.
      {"\x81\x41 z", {"\x81\x41", "z"}},
      // A lead byte as the last byte.
      {"ab \xB0", {"ab", "\xB0"}},
      // Control bytes are not blanks.
      {"a\x01" "b c\x1F", {"a\x01" "b", "c\x1F"}},
      {"\x01\x02 x", {"\x01\x02", "x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens(c.text), c.want) << c.text;
}

TEST(TokenReader, AgreesWithTheByteRuleOnMixedBytes) {
  const char alphabet[] = {' ', '\t', '\n', 'a', '1', '/', '\x01', '\x41', '\xB0', '\xA1', '\xFE'};
  std::mt19937 random(19);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 41, ' ');
    for (char& c : text) c = alphabet[random() % sizeof alphabet];
    ASSERT_EQ(tokens(text), byByte(text)) << ::testing::PrintToString(text);
  }
}

}  // namespace
}  // namespace pramek::testing

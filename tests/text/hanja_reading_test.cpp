#include "text/hanja_reading.h"

#include <gtest/gtest.h>

#include <string>

#include "text/charclass.h"
#include "text_test_util.h"

namespace pramek {
namespace {

using test::bytes;
using test::code;
using test::ks;

TEST(HanjaReading, KnownReadings) {
  struct Case {
    const char* hanja;
    const char* hangul;
  };
  const Case cases[] = {
      {"伽", "가"}, {"佳", "가"}, {"羲", "희"}, {"詰", "힐"}, {"漢", "한"}, {"字", "자"},
      {"學", "학"}, {"國", "국"}, {"李", "리"},
  };
  for (const Case& c : cases) {
    std::string s = ks(c.hanja);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_TRUE(hanjaToHangul(s.data())) << c.hanja;
    EXPECT_EQ(s, ks(c.hangul)) << c.hanja;
  }
}

// A Hanja with several readings stands in KS X 1001 once under each; the reading is the
// one of the place, not of the character.
TEST(HanjaReading, DuplicatesReadByTheirPlace) {
  struct Case {
    std::uint16_t hanja;
    const char* hangul;
  };
  const Case cases[] = {
      {0xD0DD, "금"}, {0xD1D1, "김"},                                // 金
      {0xD1E2, "낙"}, {0xD5A5, "락"}, {0xE4C5, "악"}, {0xE8F9, "요"},  // 樂
  };
  for (const Case& c : cases) {
    std::string s = bytes(c.hanja);
    EXPECT_TRUE(hanjaToHangul(s.data()));
    EXPECT_EQ(s, ks(c.hangul)) << std::hex << c.hanja;
  }
}

TEST(HanjaReading, EveryHanjaHasAMonotonicHangulReading) {
  std::uint16_t previous = 0;
  int count = 0;
  for (int lead = 0xCA; lead <= 0xFD; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      std::string s = bytes(static_cast<std::uint16_t>(lead << 8 | trail));
      ASSERT_TRUE(hanjaToHangul(s.data())) << std::hex << lead << trail;
      const std::uint16_t reading = code(s);
      ASSERT_GE(reading, 0xB0A1);
      ASSERT_LE(reading, 0xC8FE);
      ASSERT_EQ(classifyChar(s.data(), s.data() + 2), Hangul);
      // KS X 1001 arranges its Hanja by reading.
      ASSERT_GE(reading, previous) << std::hex << lead << trail;
      previous = reading;
      ++count;
    }
  EXPECT_EQ(count, 4888);
  // The first Hanja read 가, the last 힐 (詰 and its group close the table).
  std::string first = bytes(0xCAA1), last = bytes(0xFDFE);
  hanjaToHangul(first.data());
  hanjaToHangul(last.data());
  EXPECT_EQ(first, ks("가"));
  EXPECT_EQ(last, ks("힐"));
}

TEST(HanjaReading, OtherCharactersAreLeftAlone) {
  const std::string others[] = {ks("가"), ks("「"), "ab", bytes(0xCA41), bytes(0xC9A1), bytes(0xFEA1),
                                bytes(0xCAFF), std::string("\xCA\x00", 2)};
  for (const std::string& o : others) {
    std::string s = o;
    EXPECT_FALSE(hanjaToHangul(s.data()));
    EXPECT_EQ(s, o);
  }
}

TEST(HanjaReading, WholeText) {
  EXPECT_EQ(hanjaTextToHangul(ks("漢字 文化 abc 가나")), ks("한자 문화 abc 가나"));
  EXPECT_EQ(hanjaTextToHangul(""), "");
  // Pairing follows the lead bytes: a Hanja's trail byte never starts a character, and a
  // lead byte cut off at the end stays as it is.
  EXPECT_EQ(hanjaTextToHangul("\xB0\xCA\xA1\xA1"), "\xB0\xCA\xA1\xA1");
  EXPECT_EQ(hanjaTextToHangul(ks("漢") + "\xCA"), ks("한") + "\xCA");
}

}  // namespace
}  // namespace pramek

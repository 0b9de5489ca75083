// Any byte string is a valid eojeol: no crash, no endless loop, a record always filled.
#include <cmath>

#include "morph_fixture.h"

namespace pramek::testing {
namespace {

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class BadInputTest : public MorphTest, public ::testing::WithParamInterface<int> {};

TEST_P(BadInputTest, EveryByteStringGivesAFilledRecord) {
  cfg.light = GetParam();
  cfg.recursive = 1;
  // Entries are capped at this number, and the 17 inputs are all different, so they outnumber the
  // room in the cache.
  cfg.cache = 3;
  cfg.Noun_Attribute = 1;
  build();
  // Inputs are raw CP949 bytes, two per Hangul syllable, so 2500 of them make 5000 bytes. Strings
  // with a NUL pass their length, since a plain literal would end there.
  const std::vector<std::string> inputs = {
      "",
      repeat(K("가"), 2500),
      repeat(K("가을"), 40) + repeat(K("을"), 30),
      "\xB0",
      "\xB0\xA1\xB0",
      std::string("\x80\xFF\x80\xFF", 4),
      std::string("a\0b", 3),
      std::string("\0", 1),
      "\x01\x02\x1f\x7f",
      K("3개(사랑)...1,000원沙果abc-~") + "\xA1\xA6\xAA\xA2\xAC\xA1",
      "\xC9\xA1\xC9\xA2\xC9\xA3" + K("가"),
      repeat(K("가."), 800),
      repeat("(", 3000),
      K("ㄴㄹㅂ") + "\xA4\xFD",
      repeat(K("갑니다"), 60),
      repeat(K("했다"), 100),
      K("1") + repeat(K("쿄"), 200),
  };
  for (const auto& input : inputs) {
    SCOPED_TRACE(::testing::PrintToString(input.substr(0, 40)));
    // A new record each time, so candidates of the previous input cannot pass for this one's.
    EojeolRecord out;
    analyzeEojeol(*analyzer, input, out);
    EXPECT_EQ(out.surface, input);
    // Stops here on an empty list, which the score loop below would pass without checking
    // anything.
    ASSERT_FALSE(out.candidates.empty());
    EXPECT_LE(out.candidates.size(), 9u);
    for (const auto& c : out.candidates) EXPECT_FALSE(std::isnan(c.score)) << U(c.analysis);
  }
}

INSTANTIATE_TEST_SUITE_P(Light, BadInputTest, ::testing::Values(0, 1, 2));

}  // namespace
}  // namespace pramek::testing

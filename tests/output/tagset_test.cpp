#include <algorithm>
#include <set>

#include "output/tagset.h"
#include "output_fixture.h"

namespace pramek::test {
namespace {

class TagSetTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    fillNumeralWords(numerals_);
  }
  // Converts a sentence of analyses (UTF-8) eojeol by eojeol, as the driver does.
  std::vector<std::string> convert(const std::vector<std::string>& analyses) {
    std::vector<Candidate> cands;
    for (const auto& a : analyses) cands.emplace_back(K(a), 1.0);
    for (std::size_t j = 0; j < cands.size(); ++j) {
      parseMorphemes(cands[j]);
      convertTagSet(numerals_, cands[j], j ? &cands[j - 1] : nullptr);
    }
    std::vector<std::string> out;
    for (auto& c : cands) {
      out.push_back(cp949ToUtf8(c.analysis));
      releaseMorphemes(c);
    }
    return out;
  }
  std::vector<std::string> numerals_;
};

TEST_F(TagSetTest, TablesHoldEveryEntry) {
  EXPECT_EQ(numerals_.size(), 184u);
  EXPECT_EQ(std::set<std::string>(numerals_.begin(), numerals_.end()).size(), 184u);
  for (const char* w : {"간__12", "다섯__00", "열__03", "사__27", "홀__03"})
    EXPECT_NE(std::find(numerals_.begin(), numerals_.end(), K(w)), numerals_.end()) << w;

  const auto& map = dictionarySet().coarseTagMap;
  EXPECT_EQ(map.size(), 41u + 20u);
  EXPECT_EQ(map.at(K("듯싶/VX")), K("듯싶/AX"));
  EXPECT_EQ(map.at(K("푸__04/VX")), K("푸__04/AX"));
  EXPECT_EQ(map.at("XSB"), "SA");
  EXPECT_EQ(map.count("VV"), 0u);
  EXPECT_EQ(map.count("NP"), 0u);
}

TEST_F(TagSetTest, ConvertsSentences) {
  struct Case {
    std::vector<std::string> in, out;
  } cases[] = {
      {{"학교/NNG+에/JKB"}, {"학교/NN+에/JO"}},
      // Numerals: the sense-less lemma is looked up with __00.
      {{"다섯/NR"}, {"다섯/DN"}},
      {{"세/MM"}, {"세/DT"}},
      {{"열__03/NR+을/JKO"}, {"열__03/DN+을/JO"}},
      {{"사__13/MM"}, {"사__13/DN"}},
      // The shipped dictionary numbers its homographs its own way: a word listed under 00
      // is a numeral with any number, one listed with a number is a numeral as NR.
      {{"다섯__01/NR"}, {"다섯__01/DN"}},
      {{"다섯__00/NR"}, {"다섯__00/DN"}},
      {{"여섯__02/MM"}, {"여섯__02/DN"}},
      {{"열/NR"}, {"열/DN"}},
      {{"열__01/NR"}, {"열__01/DN"}},
      {{"이__05/MM"}, {"이__05/DT"}},  // "this": the list's 이 is 이__23
      {{"이__05/NR"}, {"이__05/DN"}},
      {{"다섯째__01/NNG"}, {"다섯째__01/NN"}},
      // Only determiners and numerals become DN.
      {{"다섯/NNG"}, {"다섯/NN"}},
      {{"먹/VV+고/EC+싶/VX+다/EF"}, {"먹/VV+고/EM+싶/AX+다/EM"}},
      {{"빠지__02/VX+었/EP+다/EF"}, {"빠지__02/AX+었/EP+다/EM"}},
      {{"빠지__01/VX"}, {"빠지__01/VX"}},
      {{"나/NP+는/JX", "어디/NP+에/JKB"}, {"나/NP+는/JO", "어디/NP+에/JO"}},
      {{"1/SN+./SF"}, {"1/NU+./SY"}},
      {{"하/VV+ㄴ가/EC+보__01/VX+다/EF"}, {"하/VV+ㄴ가/EM+보__01/AX+다/EM"}},
      {{"먹/VV+고/EC+보__01/VX+다/EF"}, {"먹/VV+고/EM+보__01/VX+다/EM"}},
      {{"하/VV+나/EC+보__02/VX"}, {"하/VV+나/EM+보__02/VX"}},
      // At the start of an eojeol the previous eojeol's last morpheme decides.
      {{"가/VV+을까/EC", "보__01/VX+다/EF"}, {"가/VV+을까/EM", "보__01/AX+다/EM"}},
      {{"가/VV+어/EC", "보__01/VX+다/EF"}, {"가/VV+어/EM", "보__01/VX+다/EM"}},
      {{"보__01/VX+다/EF"}, {"보__01/VX+다/EM"}},
  };
  for (const auto& c : cases) EXPECT_EQ(convert(c.in), c.out) << c.in.front();
}

TEST_F(TagSetTest, AuxiliaryKeepsSejongFieldsBehindItsText) {
  Candidate c(K("싶/VX"), 1.0);
  parseMorphemes(c);
  convertTagSet(numerals_, c, nullptr);
  ASSERT_EQ(c.morphemes->size(), 1u);
  EXPECT_EQ(c.morphemes->front().text, K("싶/AX"));
  EXPECT_EQ(c.morphemes->front().tag, "VX");
  EXPECT_EQ(c.analysis, K("싶/AX"));
}

}  // namespace
}  // namespace pramek::test

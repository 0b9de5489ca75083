// customDic.txt: alignment, the entries derived from each pair, and odd files.
#include "morph/eojeol_cut.h"
#include "morph_fixture.h"

namespace pramek::testing {
namespace {

// Returns two numbers per surface syllable, the index of the morpheme it starts in and of the one
// it ends in. A failed alignment puts -99 in front, so a single vector shows both the outcome and
// the indices.
std::vector<int32_t> align(const char* word, const char* analysis) {
  Candidate c(K(analysis), 0);
  parseMorphemes(c);
  std::vector<int32_t> result;
  bool ok = alignAnalysis(K(word), *c.morphemes, result);
  if (!ok) result.insert(result.begin(), -99);
  return result;
}

TEST(AlignTest, SyllablesMapToStartAndEndMorphemes) {
  // 흘 lies wholly in morpheme 0, giving 0, 0; 러 begins in the stem and ends in the ending, giving
  // 0, 1.
  EXPECT_EQ(align("흘러", "흐르/VV+어/EC"), (std::vector<int32_t>{0, 0, 0, 1}));
  EXPECT_EQ(align("간", "가/VV+ㄴ/ETM"), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(align("먹었다", "먹/VV+었/EP+다/EF"), (std::vector<int32_t>{0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(align("했다", "하/VV+었/EP+다/EF"), (std::vector<int32_t>{0, 1, 2, 2}));
  EXPECT_EQ(align("갔다", "가/VV+았/EP+다/EF"), (std::vector<int32_t>{0, 1, 2, 2}));
  // 가 + 아: the ending's vowel is absorbed by the stem.
  EXPECT_EQ(align("가", "가/VV+아/EC"), (std::vector<int32_t>{0, 1}));
  // Nothing in common with the surface (equal lengths align byte for byte).
  EXPECT_EQ(align("사과", "배/NNG").front(), -99);
  // Three syllables against two with none shared cannot be aligned, whereas 배를 and 사과 have equal
  // lengths and so succeed without a match.
  EXPECT_EQ(align("엉뚱이", "사과/NNG").front(), -99);
  EXPECT_EQ(align("배를", "사과/NNG").front(), 0);
}

using Entries = std::vector<std::pair<std::string, std::string>>;

class UserDictionaryTest : public MorphTest {
 protected:
  // Every value (UTF-8) stored under each key.
  Entries values(const std::vector<std::string>& keys) {
    // Keys without entries are skipped, so a test proves a key absent by asking for it and leaving
    // it out of the expected list. Results follow the order of the keys.
    Entries out;
    for (const auto& k : keys) {
      const auto* list = analyzer->userDictionary.find(K(k));
      if (!list) continue;
      for (const auto& v : *list) out.emplace_back(k, U(v.text));
    }
    return out;
  }
};

TEST_F(UserDictionaryTest, PairsBecomeWholeBeginningAndEndingEntries) {
  // Blank lines are skipped; otherwise a line of words is followed by a line of analyses, matched
  // by position.
  writeCustomDic(K("\n  \n사과를 먹었다\n사과/NNG+를/JKO 먹/VV+었/EP+다/EF\n했다\n하/VV+었/EP+다/EF\n"));
  build();
  // The # marks the whole-word entry; the partial entries have none. The padded keys are requested
  // to show that they are absent when a morpheme boundary falls between syllables.
  EXPECT_EQ(values({"사과를", "사과", "사과  ", "를", "  를"}),
            (Entries{{"사과를", "사과/NNG+를/JKO#"}, {"사과", "사과/NNG"}, {"를", "를/JKO"}}));
  EXPECT_EQ(values({"먹었다", "먹", "먹었", "었다", "다", "  었다"}),
            (Entries{{"먹었다", "먹/VV+었/EP+다/EF#"},
                     {"먹", "먹/VV"},
                     {"먹었", "먹/VV+었/EP"},
                     {"었다", "었/EP+다/EF"},
                     {"다", "다/EF"}}));
  // A contracted syllable is keyed as a beginning (했␣␣) and an ending (␣␣했다).
  EXPECT_EQ(values({"했다", "했  ", "했", "  했다", "다"}),
            (Entries{{"했다", "하/VV+었/EP+다/EF#"},
                     {"했  ", "하/VV"},
                     {"했", "하/VV+었/EP"},
                     {"  했다", "었/EP+다/EF"},
                     {"다", "다/EF"}}));
  // Both 먹었다 and 했다 yield 다/EF, which is stored once with a count of 2.
  EXPECT_EQ(analyzer->userDictionary.find(K("다"))->front().count, 2);
}

TEST_F(UserDictionaryTest, Utf8AndUtf16FilesAreConverted) {
  const std::string text = "사과를 먹었다\n사과/NNG+를/JKO 먹/VV+었/EP+다/EF\n";
  auto utf16 = [&](bool bigEndian) {
    // The byte order mark comes first, in the same byte order as the code units that follow.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t u : utf8ToUtf16(text)) {
      const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
      out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
  };
  // The plain CP949 and UTF-8 files carry no mark, so they have to be told apart by their bytes.
  const std::pair<const char*, std::string> files[] = {
      {"CP949", K(text)}, {"UTF-8", text}, {"UTF-8 with its mark", "\xEF\xBB\xBF" + text},
      {"UTF-16LE", utf16(false)}, {"UTF-16BE", utf16(true)}};
  for (const auto& [name, bytes] : files) {
    writeCustomDic(bytes);
    build();
    EXPECT_EQ(values({"사과를", "먹었다"}),
              (Entries{{"사과를", "사과/NNG+를/JKO#"}, {"먹었다", "먹/VV+었/EP+다/EF#"}}))
        << name;
  }
}

TEST_F(UserDictionaryTest, OddFilesLoadWhatTheyCan) {
  std::string file;
  // Words and analyses pair up by position, so 셋 is left without an analysis and gets no entry.
  file += K("하나 둘 셋\r\n하나/NR 둘/NR\r\n");           // three words, two analyses
  file += K("좋다\n좋/VA+다\n");                          // malformed analysis
  file += K("같은\n같/VA+은/ETM\n같은\n같/VA+은/ETM\n");  // the same pair twice
  file += std::string(200000, 'x') + "\n";                // a line read in pieces
  const char garbage[] = "\x01\xff\xfe\x80\x00 garbage\n";
  // The explicit length keeps the bytes after the embedded NUL, and the - 1 drops the literal's
  // terminator.
  file.append(garbage, sizeof garbage - 1);
  file += K("엉뚱이\n사과/NNG\n");                        // cannot be aligned
  file += K("마지막");                                     // surface line at the end
  writeCustomDic(file);
  build();
  auto& dict = analyzer->userDictionary;
  ASSERT_NE(dict.find(K("하나")), nullptr);
  ASSERT_NE(dict.find(K("둘")), nullptr);
  EXPECT_EQ(dict.find(K("셋")), nullptr);
  EXPECT_EQ(dict.find(K("좋다")), nullptr);
  ASSERT_NE(dict.find(K("같은")), nullptr);
  // A repeated pair raises the count instead of adding a second value.
  EXPECT_EQ(dict.find(K("같은"))->size(), 1u);
  EXPECT_EQ(dict.find(K("같은"))->front().count, 2);
  ASSERT_NE(dict.find(K("엉뚱이")), nullptr);
  // Failed alignment costs only the beginning and ending entries; the whole-word entry is still
  // stored.
  EXPECT_EQ(U(dict.find(K("엉뚱이"))->front().text), "사과/NNG#");
  EXPECT_EQ(dict.find(K("마지막")), nullptr);
}

TEST_F(UserDictionaryTest, AddUserEntryResults) {
  build();
  EXPECT_TRUE(addUserEntry(*analyzer, K("갔다"), K("가/VV+았/EP+다/EF")));
  EXPECT_FALSE(addUserEntry(*analyzer, K("갔다"), "x"));
  EXPECT_FALSE(addUserEntry(*analyzer, K("갔다"), ""));
  // False here does not mean nothing was stored: the alignment fails, yet the whole word is
  // entered, as the next check shows.
  EXPECT_FALSE(addUserEntry(*analyzer, K("엉뚱이"), K("사과/NNG")));
  EXPECT_NE(analyzer->userDictionary.find(K("엉뚱이")), nullptr);
  // 갔 is split between stem and ending, so the first call also stored it as a padded beginning.
  EXPECT_NE(analyzer->userDictionary.find(K("갔  ")), nullptr);
}

TEST_F(UserDictionaryTest, UserWordInsideLongerEojeol) {
  writeCustomDic(K("파이썬\n파이썬/NNP\n"));
  build();
  EojeolRecord out;
  analyzeEojeol(*analyzer, K("파이썬을"), out);
  // 파이썬 (500, user) + 을/JKO (250) through NNP JKO = 2 x 0.226572, / 5; as the
  // only candidate it is normalised to 100.
  CandidateList run;
  EXPECT_EQ(segmentRun(*analyzer, K("파이썬을"), run, false, false), Guessed);
  // The raw score is 500 x 2 x 0.226572 x 250 / 5 = 11,328.6; segmentRun returns it as it is,
  // while analyzeEojeol scales it to 100.
  expectList(run, {{"파이썬/NNP+을/JKO", 500 * 2 * 0.226572 * 250 / 5}});
  // One user piece is enough to flag the joined candidate, although 을/JKO comes from the lexicon.
  EXPECT_TRUE(run[0].userEntry);
  expectList(out.candidates, {{"파이썬/NNP+을/JKO", 100}});
  EXPECT_TRUE(out.candidates[0].userEntry);

  // Reloading reads the file again from scratch.
  writeCustomDic("");
  analyzer->reloadConnectionParameters(dir);
  EXPECT_TRUE(analyzer->userDictionary.empty());
}

}  // namespace
}  // namespace pramek::testing

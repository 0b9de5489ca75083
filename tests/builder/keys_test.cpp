/*
 * Checks how an analysed word becomes dictionary keys, respelled 하 endings and typed runs of
 * characters. Expectations are written in UTF-8, while the functions under test work on CP949, so
 * small helpers convert the input on the way in and the results back before comparing. Key lists
 * are compared as sorted text; 하 forms and runs are compared in the order they are returned.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "builder/keys.h"
#include "builder/normalize.h"
#include "text/codepage.h"

namespace pramek::builder {
namespace {

// EXPECT rather than ASSERT, because ASSERT needs a function returning void. After a failed
// conversion the test therefore goes on with whatever is in out.
std::string cp(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(toCp949(utf8, out)) << utf8;
  return out;
}

MorphemeList morphemes(const std::string& analysisUtf8) {
  std::vector<CorpusMorpheme> ms;
  EXPECT_TRUE(splitAnalysisUtf8(analysisUtf8, ms));
  MorphemeList out;
  for (const auto& m : ms) {
    Morpheme x;
    // The text has to be in place before parseMorpheme, which works on the same object. 사과/NNG
    // goes in as one CP949 string, lemma, slash and tag together.
    x.text = cp(m.lemma + "/" + m.tag);
    EXPECT_TRUE(parseMorpheme(x));
    out.push_back(x);
  }
  return out;
}

// Entries as readable UTF-8 lines "key|analysis" with '#' for whole words, sorted.
std::vector<std::string> keys(const std::string& word, const std::string& analysis, bool* aligned = nullptr) {
  std::vector<KeyEntry> entries;
  bool ok = deriveKeys(cp(word), morphemes(analysis), entries);
  if (aligned) *aligned = ok;
  std::vector<std::string> out;
  for (const auto& e : entries)
    out.push_back(cp949ToUtf8(e.key) + "|" + cp949ToUtf8(e.analysis) + (e.whole ? "#" : ""));
  // Sorting leaves the order in which deriveKeys emits entries untested; expected lists pass
  // through sorted() to match.
  std::sort(out.begin(), out.end());
  return out;
}

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Keys cover the whole word and the morpheme sequences that touch its start or end. For 먹+었+다
// these are 먹, 먹었, 었다 and 다, so the middle 었 alone gets no key.
TEST(DeriveKeys, CleanBoundariesGivePlainKeys) {
  EXPECT_EQ(keys("먹었다", "먹/VV+었/EP+다/EF"),
            sorted({"먹었다|먹/VV+었/EP+다/EF#", "먹|먹/VV", "먹었|먹/VV+었/EP", "다|다/EF",
                    "었다|었/EP+다/EF"}));
  EXPECT_EQ(keys("사과를", "사과/NNG+를/JKO"),
            sorted({"사과를|사과/NNG+를/JKO#", "사과|사과/NNG", "를|를/JKO"}));
}

// When a cut falls inside a syllable, both sides keep that syllable and two spaces mark the side
// where the neighbour continues. 간 from 가+ㄴ gives "간  " for 가 and "  간" for ㄴ. Two spaces are as
// wide as one Hangul syllable in CP949.
TEST(DeriveKeys, ContractedSyllablesGiveSpacedKeys) {
  EXPECT_EQ(keys("했다", "하__01/VV+였/EP+다/EF"),
            sorted({"했다|하__01/VV+였/EP+다/EF#", "했  |하__01/VV", "했|하__01/VV+였/EP",
                    "다|다/EF", "  했다|였/EP+다/EF"}));
  EXPECT_EQ(keys("간", "가/VV+ㄴ/ETM"), sorted({"간|가/VV+ㄴ/ETM#", "간  |가/VV", "  간|ㄴ/ETM"}));
  EXPECT_EQ(keys("흘러", "흐르/VV+어/EC"),
            sorted({"흘러|흐르/VV+어/EC#", "흘러  |흐르/VV", "  러|어/EC"}));
}

TEST(DeriveKeys, SingleMorphemeAndUnalignable) {
  bool aligned = false;
  EXPECT_EQ(keys("사과", "사과/NNG", &aligned), std::vector<std::string>{"사과|사과/NNG#"});
  EXPECT_TRUE(aligned);
  // A lemma that shares nothing with the surface keeps only the word entry.
  EXPECT_EQ(keys("줄어듬", "줄어들/VV+ㅁ/ETN", &aligned).size(), 1u);
  // False does not mean an empty result: the whole-word entry is still delivered.
  EXPECT_FALSE(aligned);
}

// After 하 an ending starting with 어 or 었 turns into 여 or 였 and yields two spellings, fused (했다)
// and open (하였다). Endings starting with 은, 을 or 습 lose that syllable to a final consonant, as in
// 한, 할까요 and 합니다, and 으면 drops its 으.
TEST(HadaTailForms, EndingChainsRespelledAfterHa) {
  struct Case {
    const char* tail;
    const char* endings;
    std::vector<std::string> forms;  // surface|analysis, '*' when the 하 syllable is shared
  };
  const std::vector<Case> cases = {
      {"어야겠지요", "어야/EC+겠/EP+지요/EF",
       {"해야겠지요|여야/EC+겠/EP+지요/EF*", "하여야겠지요|여야/EC+겠/EP+지요/EF"}},
      {"었다", "었/EP+다/EF", {"했다|였/EP+다/EF*", "하였다|였/EP+다/EF"}},
      {"은", "은/ETM", {"한|ㄴ/ETM*"}},
      {"을까요", "을까요/EF", {"할까요|ㄹ까요/EF*"}},
      {"으면", "으면/EC", {"하면|면/EC"}},
      {"습니다", "습니다/EF", {"합니다|ㅂ니다/EF*"}},
      {"고는", "고/EC+는/JX", {"하고는|고/EC+는/JX"}},
      // Not spelled by its lemma, or a vowel the analyzer does not rewrite: nothing.
      {"어", "아/EC", {}},
      {"에", "에/EC", {}},
      {"으", "으/EC", {}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const auto& f : hadaTailForms(cp(c.tail), morphemes(c.endings)))
      got.push_back(cp949ToUtf8(f.surface) + "|" + cp949ToUtf8(f.analysis) + (f.shared ? "*" : ""));
    // Compared unsorted, so the fused form must come before the open one.
    EXPECT_EQ(got, c.forms) << c.tail;
  }
}

// A comma stays inside a number only with a proper group of three digits after it: 1,000 is one
// run, but 1,0000 splits into 1, the comma and 0000. A point needs digits on both sides, and
// repeated marks become one run each.
TEST(SplitRuns, NumbersAndMarks) {
  struct Case {
    const char* in;
    std::vector<std::pair<std::string, CharClass>> runs;
  } cases[] = {
      {"3.14", {{"3.14", Digit}}},
      {"가.5", {{"가", Hangul}, {".", FinalMark}, {"5", Digit}}},
      {"1,000원", {{"1,000", Digit}, {"원", Hangul}}},
      {"1,0000원", {{"1", Digit}, {",", PauseMark}, {"0000", Digit}, {"원", Hangul}}},
      {"...", {{".", FinalMark}, {".", FinalMark}, {".", FinalMark}}},
      {"TV를", {{"TV", Latin}, {"를", Hangul}}},
  };
  for (const auto& c : cases) {
    auto runs = splitRuns(cp(c.in));
    // Must stop here on a mismatch, since the loop below indexes both lists by the same i.
    ASSERT_EQ(runs.size(), c.runs.size()) << c.in;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      EXPECT_EQ(cp949ToUtf8(runs[i].text), c.runs[i].first) << c.in;
      EXPECT_EQ(runs[i].cls, c.runs[i].second) << c.in;
    }
  }
}

std::vector<CorpusMorpheme> cpMorphemes(const std::string& analysis) {
  std::vector<CorpusMorpheme> ms;
  EXPECT_TRUE(splitAnalysisUtf8(analysis, ms));
  // Only lemmas are converted; the tags are plain ASCII and read the same in both encodings.
  for (auto& m : ms) m.lemma = cp(m.lemma);
  return ms;
}

TEST(CutEojeol, RunsTakeTheirMorphemes) {
  std::vector<EojeolRun> runs;
  ASSERT_TRUE(cutEojeol(cp("3개"), cpMorphemes("3/SN+개/NNB"), runs, nullptr));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].analysis, "3/SN");
  // The generalised form replaces the digit with 1, so 3/SN becomes 1/SN, while analysis keeps the
  // real number.
  EXPECT_EQ(runs[0].generalised, "1/SN");
  EXPECT_EQ(runs[0].context, "1");
  EXPECT_EQ(cp949ToUtf8(runs[1].analysis), "개/NNB");
  EXPECT_EQ(cp949ToUtf8(eojeolAnalysis(runs)), "3/SN+개/NNB");

  // A foreign word the source tagged NNG is written as the analyzer writes it.
  ASSERT_TRUE(cutEojeol(cp("TV를"), cpMorphemes("TV/NNG+를/JKO"), runs, nullptr));
  EXPECT_EQ(cp949ToUtf8(eojeolAnalysis(runs)), "TV/SL+를/JKO");

  ASSERT_TRUE(cutEojeol(cp("(사랑)"), cpMorphemes("(/SS+사랑/NNG+)/SS"), runs, nullptr));
  // runs still held two entries from the previous call, so a size of three shows that cutEojeol
  // replaces the list instead of appending.
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].generalised, "(/SS");
  EXPECT_EQ(runs[0].context, "(");
  EXPECT_EQ(runs[2].generalised, ")/SS");

  // One symbol morpheme for three marks is still the same text.
  ASSERT_TRUE(cutEojeol(cp("와..."), cpMorphemes("와/IC+.../SF"), runs, nullptr));
  EXPECT_EQ(cp949ToUtf8(eojeolAnalysis(runs)), "와/IC+./SF+./SF+./SF");

  // Jamo tagged as a symbol is the symbol run the analyzer cuts it into; jamo tagged
  // as a word is not the analyzer's cut.
  ASSERT_TRUE(cutEojeol(cp("좋아ㅋㅋ"), cpMorphemes("좋/VA+아/EC+ㅋㅋ/SW"), runs, nullptr));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[1].cls, OtherSymbol);
  EXPECT_EQ(cp949ToUtf8(eojeolAnalysis(runs)), "좋/VA+아/EC+ㅋㅋ/SW");
  std::string reason;
  EXPECT_FALSE(cutEojeol(cp("ㅎㅎ"), cpMorphemes("ㅎ/NNG+ㅎ/NNG"), runs, &reason));
  EXPECT_EQ(reason, "runs and morphemes differ");
  EXPECT_FALSE(cutEojeol(cp("3개"), cpMorphemes("개/NNB"), runs, &reason));
  EXPECT_EQ(reason, "runs and morphemes differ");
  // One morpheme spanning a Latin and a Hangul run cannot be assigned to either, so the word is
  // refused with its own reason.
  EXPECT_FALSE(cutEojeol(cp("A형"), cpMorphemes("A형/NNG"), runs, &reason));
  EXPECT_EQ(reason, "mixed-script morpheme");
}

TEST(MorphemeText, PiecesOfAnalysisStrings) {
  std::string a = cp("먹/VV+었/EP+다/EF+./SF");
  EXPECT_EQ(cp949ToUtf8(firstMorphemeOf(a)), "먹/VV");
  EXPECT_EQ(lastMorphemeOf(a), "./SF");
  // The plus sign is both separator and lemma here: in 1/SN++/SW the first joins the morphemes and
  // the second belongs to the symbol.
  EXPECT_EQ(lastMorphemeOf(cp("1/SN++/SW")), "+/SW");
  EXPECT_EQ(tagOf(cp("되__01/VV")), "VV");
  // The sense suffix goes along with the tag, leaving the bare stem.
  EXPECT_EQ(cp949ToUtf8(verbStemOf(cp("되__01/VV"))), "되");
  // Asking for more bytes than there are returns the whole string.
  EXPECT_EQ(firstBytes("abc", 4), "abc");
  EXPECT_EQ(lastBytes("abcdef", 4), "cdef");
  std::string out;
  EXPECT_FALSE(toCp949("😀", out));
  EXPECT_TRUE(toCp949("가a", out));
}

}  // namespace
}  // namespace pramek::builder

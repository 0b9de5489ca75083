/*
 * Checks the path from raw text to tagged output, first in its parts and then as a whole. The
 * first tests call splitEojeols and splitSentences directly on small hand-made data. The
 * DriverTest cases write dictionary and configuration files, start an engine on them and compare
 * what analyzeToText or analyzeToWide returns. The engine works on CP949 bytes, so readable Korean
 * is converted on the way in and out. Configuration is shared state outside the engine object, and
 * each run goes through start, create, destroy and shutdown in that order.
 */
#include "engine/driver.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/fixture.h"
#include "text/codepage.h"

namespace pramek {
namespace {

// With n eojeols there are n + 1 separators, counting those before the first and after the last,
// and blank text gives two empty lists. One final line feed is dropped from the last separator:
// "a\n\n" leaves "\n".
TEST(SplitEojeols, Table) {
  struct Case {
    std::string text;
    std::vector<std::string> eojeols;
    SeparatorList separators;
  };
  const std::vector<Case> cases = {
      {"  a  b ", {"a", "b"}, {"  ", "  ", " "}},
      {"a b", {"a", "b"}, {"", " ", ""}},
      {"\ta\r\n", {"a"}, {"\t", "\r"}},
      {"a\n\n", {"a"}, {"", "\n"}},
      {"a \t\nb\n", {"a", "b"}, {"", " \t\n", ""}},
      {"", {}, {}},
      {" \t\r\n ", {}, {}},
      {"\xB0\xA1\xB3\xAA x", {"\xB0\xA1\xB3\xAA", "x"}, {"", " ", ""}},
  };
  for (const Case& tc : cases) {
    // The stale values show that both output lists are replaced and not appended to.
    std::vector<std::string> eojeols = {"stale"};
    SeparatorList separators = {"stale"};
    splitEojeols(tc.text, eojeols, &separators);
    EXPECT_EQ(eojeols, tc.eojeols) << tc.text;
    EXPECT_EQ(separators, tc.separators) << tc.text;
    // The separators are optional; without them the eojeols must come out the same.
    splitEojeols(tc.text, eojeols, nullptr);
    EXPECT_EQ(eojeols, tc.eojeols) << tc.text;
  }
}

// A piece holds at most 5000 bytes, and the cut moves back rather than split a character or an
// escape triple. With "x" and 2600 syllables, 5201 bytes, a cut at 5000 would halve a syllable, so
// the pieces are 4999 and 202.
TEST(SplitEojeols, LongEojeolGoesOnAsFurtherPieces) {
  const std::string ga = "\xB0\xA1";        // 가
  // The triple is three two-byte characters, six bytes. After 4996 letters it ends at 5002, so all
  // of it moves to the second piece.
  const std::string escape = "\xC9\xA1\xC9\xA8\xC9\xE7";  // one escape triple
  auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    std::string name, word;
    std::vector<std::size_t> sizes;
  };
  const Case cases[] = {
      {"ASCII", std::string(6000, 'x'), {5000, 1000}},
      {"exactly the limit", std::string(5000, 'x'), {5000}},
      {"Hangul, the issue's 3000 syllables + 를", repeat(ga, 3000) + "\xB8\xA6", {5000, 1002}},
      {"a two-byte character across the limit", "x" + repeat(ga, 2600), {4999, 202}},
      {"an escape triple across the limit", std::string(4996, 'x') + escape, {4996, 6}},
      {"three pieces", std::string(12000, 'x'), {5000, 5000, 2000}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> eojeols;
    SeparatorList separators;
    splitEojeols(" " + c.word + " y", eojeols, &separators);
    // Stops here on a wrong count, because the loop below indexes the pieces.
    ASSERT_EQ(eojeols.size(), c.sizes.size() + 1) << c.name;
    std::string joined;
    for (std::size_t i = 0; i < c.sizes.size(); ++i) {
      EXPECT_EQ(eojeols[i].size(), c.sizes[i]) << c.name << " piece " << i;
      joined += eojeols[i];
    }
    EXPECT_EQ(joined, c.word) << c.name;  // nothing dropped, nothing doubled
    EXPECT_EQ(eojeols.back(), "y") << c.name;
    // The pieces follow each other with nothing between them.
    SeparatorList expected{" "};
    // Starts at 1 because n pieces have n - 1 gaps. Three pieces give " ", "", "", " ", "".
    for (std::size_t i = 1; i < c.sizes.size(); ++i) expected.push_back("");
    expected.push_back(" ");
    expected.push_back("");
    EXPECT_EQ(separators, expected) << c.name;
  }
}

// Builds a record by hand, with the same number for each candidate; an empty list gives a record
// without candidates.
std::unique_ptr<EojeolRecord> record(std::vector<std::string> analyses) {
  auto r = std::make_unique<EojeolRecord>();
  for (auto& a : analyses) r->candidates.emplace_back(a, 1.0);
  return r;
}

// An eojeol ending in /SF closes a sentence. With TAG_STYLE 0 its other candidates also get SF as
// their last tag, so "a/VV+./SW" becomes "a/VV+./SF".
TEST(SplitSentences, SplitsAfterSfAndMarksFinalCandidates) {
  Config c;
  c.TAG_STYLE = 0;
  installConfig(c);
  EojeolList eojeols;
  eojeols.push_back(record({"a/VV+./SF", "a/VV+./SW"}));
  eojeols.push_back(record({"b/NNG"}));
  eojeols.push_back(record({"SF"}));  // too short to close a sentence
  eojeols.push_back(record({}));      // no candidate at all
  eojeols.push_back(record({"c/VV+?/SF", "c/NNG+?/SS"}));
  eojeols.push_back(record({"d/NNG"}));
  eojeols.push_back(record({"e/VV+!/SF"}));

  std::vector<Sentence> sentences;
  splitSentences(eojeols, sentences);
  ASSERT_EQ(sentences.size(), 3u);
  // Sentences are compared by the addresses of the records, which the eojeol list owns; the list
  // has to outlive them.
  EXPECT_EQ(sentences[0], (Sentence{eojeols[0].get()}));
  EXPECT_EQ(sentences[1],
            (Sentence{eojeols[1].get(), eojeols[2].get(), eojeols[3].get(), eojeols[4].get()}));
  EXPECT_EQ(sentences[2], (Sentence{eojeols[5].get(), eojeols[6].get()}));
  EXPECT_EQ(eojeols[0]->candidates[1].analysis, "a/VV+./SF");
  EXPECT_EQ(eojeols[4]->candidates[1].analysis, "c/NNG+?/SF");

  // The coarse tag set keeps every candidate as it is.
  c.TAG_STYLE = 1;
  installConfig(c);
  // Clearing destroys the records that the sentences still point to, so they must not be read
  // until the next split replaces them.
  eojeols.clear();
  eojeols.push_back(record({"a/VV+./SF", "a/VV+./SW"}));
  eojeols.push_back(record({"b/NNG+./SF"}));
  splitSentences(eojeols, sentences);
  EXPECT_EQ(sentences.size(), 2u);
  EXPECT_EQ(eojeols[0]->candidates[1].analysis, "a/VV+./SW");

  eojeols.clear();
  splitSentences(eojeols, sentences);
  EXPECT_TRUE(sentences.empty());
  releaseConfig();
}

// Each test gets its own FixtureDir and must call start before analyze. Dictionary files that a
// test adds have to be written before that call.
class DriverTest : public ::testing::Test {
 protected:
  DriverTest() : fx_(::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    fx_.writeAll();
  }
  // The engine goes first, then the shared state that startEngine set up.
  void TearDown() override {
    destroyEngine(engine_);
    shutdownEngine();
  }
  // The extra text is whole configuration lines, each ending in a line feed. The function returns
  // void because the ASSERT macros need that.
  void start(const std::string& extra = "") {
    std::string path = fx_.config(extra);
    std::string errors;
    ASSERT_EQ(startEngine(&path, errors), 0) << errors;
    engine_ = createEngine(errors);
    ASSERT_TRUE(engine_) << errors;
  }
  // UTF-8 in, UTF-8 out.
  std::string analyze(const std::string& utf8, AnalysisExtras* extras = nullptr) {
    std::string out;
    analyzeToText(*engine_, utf8ToCp949(utf8), extras, out);
    return cp949ToUtf8(out);
  }

  testing::FixtureDir fx_;
  std::unique_ptr<Engine> engine_;
};

// Blanks, tabs and line feeds in the input do not show in the output; single blanks separate the
// eojeols.
TEST_F(DriverTest, NativeStyle) {
  start();
  EXPECT_EQ(analyze("나는 간다"), "나/NP+는/JX 가/VV+ㄴ다/EF");
  EXPECT_EQ(analyze("  나는\t간다\n"), "나/NP+는/JX 가/VV+ㄴ다/EF");
}

// The separators come back as they were, apart from one final line feed, and blank input still
// gives an empty result.
TEST_F(DriverTest, PreserveSpliterKeepsTheInputWhitespace) {
  start("preserve_spliter 1\n");
  EXPECT_EQ(analyze("  나는  간다 "), "  나/NP+는/JX  가/VV+ㄴ다/EF ");
  EXPECT_EQ(analyze("\t나는  간다\n"), "\t나/NP+는/JX  가/VV+ㄴ다/EF");
  EXPECT_EQ(analyze("   "), "");
}

TEST_F(DriverTest, SentencesAreTaggedApart) {
  start();
  AnalysisExtras extras;
  std::string out = analyze("나는 간다. 너도 와.", &extras);
  EXPECT_EQ(out, "나/NP+는/JX 가/VV+ㄴ다/EF+./SF 너/NP+도/JX 오/VV+아/EF+./SF");
  // The labels are those of the last sentence only; the status labels cover the request.
  EXPECT_EQ(extras.linkLabels, (std::vector<std::string>{"no", "zz"}));
  // One label for each of the four eojeols, whereas linkLabels holds two, for "너도 와." alone.
  EXPECT_EQ(extras.statusLabels.size(), 4u);
  EXPECT_EQ(extras.statusLabels[0], " FWD ");
  EXPECT_EQ(extras.statusLabels[1], " FWD_sy ");
  EXPECT_NE(cp949ToUtf8(extras.detail).find("나는 FWD no\r\n"), std::string::npos);

  // A second request starts with fresh extras.
  analyze("나는", &extras);
  EXPECT_EQ(extras.statusLabels.size(), 1u);
  EXPECT_EQ(extras.linkLabels, (std::vector<std::string>{"zz"}));
}

TEST_F(DriverTest, FinalMarkBecomesAnEojeolInStyle1) {
  start("FILE_OUT_STYLE 1\n");
  AnalysisExtras extras;
  std::string out = analyze("나는 간다.\n", &extras);
  // The rfind call with position 0 tests for a prefix. The full stop stands apart in the echoed
  // line, which makes three eojeols out of two.
  EXPECT_EQ(out.rfind(";; 나는 간다 . \r\n", 0), 0u) << out;
  EXPECT_EQ(extras.statusLabels.size(), 3u);
  EXPECT_EQ(analyze(""), "");
}

// The 6000 letters exceed the 5000-byte limit and are analyzed in two pieces; the following word
// must still be tagged.
TEST_F(DriverTest, LongEojeolDoesNotHideTheRest) {
  start();
  std::string out = analyze(std::string(6000, 'a') + " 나는");
  EXPECT_EQ(out.substr(out.size() - std::string(" 나/NP+는/JX").size()), " 나/NP+는/JX");
  // All 6,000 letters reach the output, in the pieces the engine analyzed.
  EXPECT_EQ(std::count(out.begin(), out.end(), 'a'), 6000) << out.size();
}

// Bad input gives a result (perhaps empty) and never a crash.
TEST_F(DriverTest, BadInput) {
  start("preserve_spliter 1\n");
  // Raw bytes go straight to the engine here, without the conversion in analyze. The string with a
  // NUL needs its length, 5, or it would end after two bytes.
  const std::vector<std::string> inputs = {
      "",
      " \t\r\n",
      std::string(100000, '\xB0'),
      std::string(100000, 'a'),
      std::string("\xB0\xA1\0\xB3\xAA", 5),
      "\xFF\xFF\x80",
      "\xB0",
      "a\xB0 \xB0",
      std::string(20000, '.'),
  };
  for (const std::string& in : inputs) {
    for (int style : {0, 1, 2, 3, 5, 6}) {
      // Changes the shared configuration in place, so one running engine goes through six styles.
      // Nine inputs in two output forms make 108 calls.
      config().FILE_OUT_STYLE = style;
      std::string out;
      AnalysisExtras extras;
      analyzeToText(*engine_, in, &extras, out);
      std::u16string wide;
      AnalysisExtrasWide wideExtras;
      analyzeToWide(*engine_, in, &wideExtras, wide);
      if (in.find_first_not_of(" \t\r\n") == std::string::npos) {
        EXPECT_EQ(out, "");
        EXPECT_EQ(wide, u"");
      }
    }
  }
  // Text after a NUL byte is not part of the request.
  config().FILE_OUT_STYLE = 0;
  // The loop ended with style 6, hence the reset above. The request is joined from parts to get a
  // real NUL into it.
  std::string out;
  analyzeToText(*engine_, utf8ToCp949("나는") + std::string(1, '\0') + utf8ToCp949(" 간다"),
                nullptr, out);
  EXPECT_EQ(cp949ToUtf8(out), "나/NP+는/JX");
}

TEST_F(DriverTest, WideFormMatchesTheTextForm) {
  start();
  std::u16string wide;
  AnalysisExtrasWide extras;
  analyzeToWide(*engine_, utf8ToCp949("나는 간다"), &extras, wide);
  EXPECT_EQ(utf16ToUtf8(wide), "나/NP+는/JX 가/VV+ㄴ다/EF");
  EXPECT_EQ(extras.statusLabels.size(), 2u);
}

// Checks that the word stays and its tag is no longer NNG, without fixing the new tag.
TEST_F(DriverTest, PostProcessingConvertsTags) {
  start("TAG_STYLE 1\n");
  std::string out = analyze("학교");
  EXPECT_NE(out, "학교/NNG");
  EXPECT_EQ(out.rfind("학교/", 0), 0u) << out;
}

// The sentence-context sense model after tagging: on by default when its pair is there,
// sense_context 0 gives the tagger's own choice, and without the pair nothing changes.
TEST_F(DriverTest, SenseContextRescoresTheHomographAfterTagging) {
  // The tagger alone prefers 배__01, whose count is 100 against 50, as the run with sense_context 0
  // shows.
  fx_.pair("ckma", {{"배를", "2 배__01/NNG+를/JKO# 100 배__02/NNG+를/JKO# 50"},
                    {"타고", "1 타/VV+고/EC# 100"},
                    {"먹고", "1 먹/VV+고/EC# 100"}});
  // 1 belly, 2 boat: 타다 goes with the boat.
  fx_.pair("sense_context", {{"#", "tagger 0.1"}, {"배/NNG", "2 1 5 5 2 5 5\nw타/VV 1:5\nw먹/VV 0:5"}});
  start();
  AnalysisExtras extras;
  EXPECT_EQ(analyze("배를 타고", &extras), "배__02/NNG+를/JKO 타/VV+고/EC");
  // The listing follows: the chosen analysis carries the tagger's winning score.
  const std::size_t boat = extras.detail.find(utf8ToCp949("배__02/NNG+를/JKO --- 1000000."));
  // The searched text stops at the decimal point, so the digits after it may vary.
  EXPECT_NE(boat, std::string::npos) << cp949ToUtf8(extras.detail);
  // The same homograph with another verb keeps sense 01, so the change above comes from the
  // context.
  EXPECT_EQ(analyze("배를 먹고"), "배__01/NNG+를/JKO 먹/VV+고/EC");
  // The running engine must be taken down before start is called again with other settings.
  destroyEngine(engine_);
  shutdownEngine();

  start("sense_context 0\n");
  EXPECT_EQ(analyze("배를 타고", &extras), "배__01/NNG+를/JKO 타/VV+고/EC");
  EXPECT_NE(extras.detail.find(utf8ToCp949("배__01/NNG+를/JKO --- 1000000.")), std::string::npos);
  destroyEngine(engine_);
  shutdownEngine();

  // Without the pair the engine starts without complaint and behaves as with the key 0.
  fx_.remove("sense_context.dic");
  // A pair is two files, and both are removed before the restart.
  fx_.remove("sense_context.idx");
  start();
  EXPECT_EQ(analyze("배를 타고"), "배__01/NNG+를/JKO 타/VV+고/EC");
}

}  // namespace
}  // namespace pramek

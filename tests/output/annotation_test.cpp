/*
 * Tests the passes that rewrite or label an analysis before it is printed: Hangul to Hanja
 * conversion, the splitting of compounds and 하다 verbs, and the sense or category labels in
 * brackets. Each fixture first runs the shared set-up, which installs a new configuration and
 * dictionary set, then loads small dictionary pairs into that set. The tests switch modes through
 * the global configuration and call the passes through helpers that turn UTF-8 literals into
 * CP949. The sentence and detail writers are run as well, to show that the same settings reach the
 * printed text.
 */
#include "output/annotation.h"
#include "output/styles.h"
#include "output_fixture.h"

namespace pramek::test {
namespace {

PairRecord rec(std::string_view keyUtf8, std::string_view valueUtf8) {
  return {K(keyUtf8), K(valueUtf8)};
}
// The wide dictionaries hold raw UTF-16LE bytes in the key as well as in the value, so neither
// side goes through CP949.
PairRecord wideRec(std::u16string_view key, std::u16string_view value) {
  return {utf16leBytes(std::u16string(key)), utf16leBytes(std::u16string(value))};
}

// Hanja forms: the memory/disk mode of the pair is the test parameter.
class HanjaTest : public OutputTest, public ::testing::WithParamInterface<bool> {
 protected:
  // The base set-up has to come first, because it installs the dictionary set and configuration
  // that are filled in here. GetParam() decides the loading budget in pair(): 64 MiB for true, and
  // 0 for false, which leaves the records on disk to be read through the handles in files_.
  void SetUp() override {
    OutputTest::SetUp();
    DictionarySet& d = dictionarySet();
    // A value is the Hanja form with an optional level behind it. 국어 has level 1, 학생 level 3 and
    // 학교 none, which is what the level cases tell apart.
    pair(d.hanja_mapping, files_.hanjaMappingIdx, files_.hanjaMappingDic, "hanja_mapping",
         {rec("학교", "學校"), rec("학생", "學生 3"), rec("국어", "國語 1"), rec("문", "門"),
          rec("과학", "科學 1"), rec("적", "的"), rec("한", "韓 9"), rec("사과__01", "謝過"),
          rec("사과__02", "沙果"), rec("짧은", "短"), rec("가", "歌"),
          rec("학원", "學院 abc"), rec("병원", ""), rec("의원", "   ")},
         GetParam());
    // A wide value has four forms separated by blanks and then a level, with "-" for a form that
    // is missing. 학교 thus has 學校, 斈校, no third form and 學挍, at level 1.
    pair(d.hanja_mapping2_UCS2LE, files_.hanjaMappingWideIdx, files_.hanjaMappingWideDic,
         "hanja_mapping2_UCS2LE",
         {wideRec(u"학교", u"學校 斈校 - 學挍 1"), wideRec(u"학생", u"學生 - - - 3"),
          wideRec(u"과학", u"科學 - - -"), wideRec(u"적", u"的 - - -"), wideRec(u"문", u"門 - - -"),
          wideRec(u"병원", u""), wideRec(u"학원", u"- - - - 1"), wideRec(u"의원", u"醫院 - - - x")},
         GetParam());
    // Level 1 is admitted and level 3 is not, so 國語 passes and 學生 is held back. A record without a
    // level, such as 學校, passes regardless of these switches.
    config().hanjaLevels[1] = true;
    config().hangul_to_hanja = 1;
  }
  // The candidate goes in without a morpheme list and must come out without one, so a list built
  // for the conversion may not be left behind.
  std::string hanja(std::string_view surface, std::string_view analysis) {
    Candidate c(K(analysis), 1.0);
    std::string out = hanjaText(files_, c, K(surface));
    EXPECT_FALSE(c.morphemes);
    return cp949ToUtf8(out);
  }
  std::u16string wide(std::string_view surface, std::string_view analysis) {
    Candidate c(K(analysis), 1.0);
    return hanjaTextWide(files_, c, K(surface));
  }
};

// The result follows the surface, not the lemmas: for 새/MM+학교/NNG the 새 is copied, the position
// moves past it, and 學校 replaces the two syllables after it. In 한국 the first morpheme becomes 韓,
// while 국 has no record and stays.
TEST_P(HanjaTest, ConvertsEligibleMorphemesByLevel) {
  struct Case {
    const char* surface;
    const char* analysis;
    const char* out;
  } cases[] = {
      {"학교에", "학교/NNG+에/JKB", "學校에"},
      {"학생이", "학생/NNG+이/JKS", "학생이"},    // level 3 not admitted
      {"국어를", "국어/NNG+를/JKO", "國語를"},    // level 1 admitted
      {"한국", "한/NNG+국/NNG", "韓국"},          // level 9 is no level
      {"사과를", "사과__02/NNG+를/JKO", "沙果를"},  // the sense picks the record
      {"사과를", "사과__01/NNG+를/JKO", "謝過를"},
      {"가는", "가/VV+는/ETM", "가는"},           // verbs are not eligible
      {"짧은", "짧은/NNG", "짧은"},                // form shorter than the lemma
      {"새학교", "새/MM+학교/NNG", "새學校"},      // position advances over unconverted
      {"과학적", "과학/NNG+적/XSN", "科學的"},
      {"학교", "학교/NNG+에/JKB+는/JX", "學校"},   // morphemes beyond the surface
      // Damaged values: a level that is no number is no level; empty values do nothing.
      {"학원", "학원/NNG", "學院"},
      {"병원", "병원/NNG", "병원"},
      {"의원", "의원/NNG", "의원"},
  };
  // The analysis identifies a failing case, since the surface 사과를 occurs twice with different
  // senses.
  for (const auto& c : cases) EXPECT_EQ(hanja(c.surface, c.analysis), c.out) << c.analysis;
}

// The set of eligible tags depends on TAG_STYLE at the time of the call. 학교/XR is tried under
// styles 1 and 0 with the same dictionary, so the tag set alone explains why one stays Hangul and
// the other becomes 學校.
TEST_P(HanjaTest, TagStyleChoosesEligibleTags) {
  config().TAG_STYLE = 1;
  EXPECT_EQ(hanja("과학적", "과학/NN+적/SF"), "科學的");
  EXPECT_EQ(hanja("가", "가/AD"), "歌");
  EXPECT_EQ(hanja("학교", "학교/XR"), "학교");  // coarse set: X is not eligible
  config().TAG_STYLE = 0;
  EXPECT_EQ(hanja("학교", "학교/XR"), "學校");
  // NNG converts in the other tests, but under style 2 even this plain noun stays Hangul.
  config().TAG_STYLE = 2;
  EXPECT_EQ(hanja("학교", "학교/NNG"), "학교");
}

// With the switch on, 문 stays Hangul although it has a record without a level. 적 is one syllable
// too, yet it still becomes 的 behind 과학, so the length of a single morpheme is not enough to hold
// it back.
TEST_P(HanjaTest, OneLengthWordsStayHangul) {
  config().one_length_hanja_word_no_trans = 1;
  EXPECT_EQ(hanja("문에", "문/NNG+에/JKB"), "문에");
  EXPECT_EQ(hanja("학교에", "학교/NNG+에/JKB"), "學校에");
  EXPECT_EQ(hanja("과학적", "과학/NNG+적/XSN"), "科學的");
  config().one_length_hanja_word_no_trans = 0;
  EXPECT_EQ(hanja("문에", "문/NNG+에/JKB"), "門에");
}

// Mode 2 keeps the Hangul and puts the Hanja behind it in parentheses. Neighbouring converted
// morphemes share one pair, as in 과학적(科學的), and an unconverted morpheme ends the run, so 한국 gives
// 한(韓)국. The parentheses never include an unconverted neighbour such as 새.
TEST_P(HanjaTest, ParenthesisedRuns) {
  config().hangul_to_hanja = 2;
  EXPECT_EQ(hanja("학교에", "학교/NNG+에/JKB"), "학교(學校)에");
  EXPECT_EQ(hanja("과학적", "과학/NNG+적/XSN"), "과학적(科學的)");
  EXPECT_EQ(hanja("새학교", "새/MM+학교/NNG"), "새학교(學校)");
  EXPECT_EQ(hanja("한국", "한/NNG+국/NNG"), "한(韓)국");
  EXPECT_EQ(wide("과학적", "과학/NNG+적/XSN"), u"과학적(科學的)");
}

TEST_P(HanjaTest, WideFormsByChoiceAndLevel) {
  struct Case {
    // Goes into hanja_UCS2. Values 2 to 4 pick that form of the record; 0 and 5 give the first
    // form.
    int choice;
    const char* surface;
    const char* analysis;
    std::u16string out;
  } cases[] = {
      {0, "학교에", "학교/NNG+에/JKB", u"學校에"}, {2, "학교에", "학교/NNG+에/JKB", u"斈校에"},
      {3, "학교에", "학교/NNG+에/JKB", u"學校에"},  // "-" falls back to the first form
      {4, "학교에", "학교/NNG+에/JKB", u"學挍에"}, {5, "학교에", "학교/NNG+에/JKB", u"學校에"},
      {0, "학생이", "학생/NNG+이/JKS", u"학생이"},  // level 3 not admitted
      {0, "과학적", "과학/NNG+적/XSN", u"科學的"},
      {0, "문에", "문/NNG+에/JKB", u"門에"},       // no one-length rule in UTF-16
      {0, "병원", "병원/NNG", u"병원"},            // empty value
      {2, "학원", "학원/NNG", u"학원"},            // every form missing
      {0, "의원", "의원/NNG", u"醫院"},            // level that is no number
  };
  // Left on for the whole table, so that 문 becoming 門 shows the wide conversion does not follow
  // this switch.
  config().one_length_hanja_word_no_trans = 1;
  for (const auto& c : cases) {
    config().hanja_UCS2 = c.choice;
    EXPECT_EQ(wide(c.surface, c.analysis), c.out) << c.choice << " " << c.analysis;
  }
}

TEST_P(HanjaTest, TextStyleAndDetailUseHanja) {
  SentenceFixture s;
  // The first two candidates differ in one tag and both read 學校에 once converted. The listing shows
  // that text once, with 0.7, the higher of the two scores. 학 and 교 have no records of their own,
  // so the third candidate stays 학교에 and keeps its own line.
  s.add(K("학교에"), {Candidate(K("학교/NNG+에/JKB"), 0.5), Candidate(K("학교/NNP+에/JKB"), 0.7),
                     Candidate(K("학/NNG+교/NNG+에/JKB"), 0.2)});
  s.add(K("간다"), {Candidate(K("가/VV+ㄴ다/EF"), 1.0)});
  config().FILE_OUT_STYLE = 3;  // Hanja output overrides the style
  OutputCursor cursor;
  std::string out;
  appendSentenceText(files_, s.sentence, s.tagged, cursor, true, out);
  EXPECT_EQ(out, K("學校에 간다"));
  OutputCursor wideCursor;
  std::u16string wideOut;
  appendSentenceWide(files_, s.sentence, s.tagged, wideCursor, true, wideOut);
  EXPECT_EQ(wideOut, u"學校에 간다");

  AnalysisExtras extras;
  // Labels belong to the eojeols by position and are printed as given, so "zz" appears unchanged
  // behind 간다.
  extras.linkLabels = {"AD", "zz"};
  appendSentenceDetail(files_, s.sentence, extras);
  EXPECT_EQ(extras.detail, K("학교에 FWD AD\r\n"
                             "    [  1] 學校에 --- 0.70000000 \r\n"
                             "    [  2] 학교에 --- 0.20000000 \r\n\r\n"
                             "간다 FWD zz\r\n"
                             "    [  1] 간다 --- 1.00000000 \r\n\r\n"));
  for (const Candidate& c : s.records[0]->candidates) EXPECT_FALSE(c.morphemes);

  // No link labels are set here, so the heading ends right after the blank that closes the status
  // label.
  AnalysisExtrasWide wextras;
  appendSentenceDetailWide(files_, s.sentence, wextras);
  const std::u16string head = u"학교에 FWD \r\n    [  1] 學校에 --- 0.70000000 \r\n";
  EXPECT_EQ(wextras.detail.substr(0, head.size()), head);
}

// Runs the Hanja tests once per loading mode, so reading from disk has to give the same results as
// reading from memory.
INSTANTIATE_TEST_SUITE_P(MemoryAndDisk, HanjaTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "memory" : "disk"; });

class RewriteTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    DictionarySet& d = dictionarySet();
    // Being listed does not guarantee a split: 책/NNG and 공부하/VV have records here, and the test
    // expects both to stay whole.
    pair(d.separate_compound, files_.separateCompoundIdx, files_.separateCompoundDic,
         "separate_compound",
         {rec("한국어교육/NNG", "한국어/NNG+교육/NNG"), rec("책/NNG", "채/NNG+ㄱ/NNG"),
          rec("공부하/VV", "공부/NNG+하/XSV")});
    pair(d.hadaVerb, files_.hadaVerbIdx, files_.hadaVerbDic, "hadaVerb",
         {rec("공부하/VV", "공부/NNG+하/XSV"), rec("학교/NNG", "학/NNG+교/NNG"),
          rec("착하/VA", "착/XR+하/XSA")});
  }
  // The passes work on the parsed list, so parsing comes first. The candidate is taken by value,
  // and `morphemes` receives the length of the list after the pass, or 0 if there is none.
  std::string run(void (*pass)(const OutputDictFiles&, Candidate&), Candidate c,
                  std::size_t* morphemes = nullptr) {
    parseMorphemes(c);
    pass(files_, c);
    if (morphemes) *morphemes = c.morphemes ? c.morphemes->size() : 0;
    return cp949ToUtf8(c.analysis);
  }
};

TEST_F(RewriteTest, CompoundSeparation) {
  std::size_t n = 0;
  EXPECT_EQ(run(applyCompoundSeparation, Candidate(K("한국어교육/NNG+을/JKO"), 1), &n),
            "한국어/NNG+교육/NNG+을/JKO");
  EXPECT_EQ(n, 3u);  // re-parsed after the rewrite
  // The same analysis with the third constructor argument set to true is not split, and its list
  // keeps the two morphemes it was parsed into.
  EXPECT_EQ(run(applyCompoundSeparation, Candidate(K("한국어교육/NNG+을/JKO"), 1, true), &n),
            "한국어교육/NNG+을/JKO");
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(run(applyCompoundSeparation, Candidate(K("책/NNG+을/JKO"), 1)), "책/NNG+을/JKO");
  EXPECT_EQ(run(applyCompoundSeparation, Candidate(K("공부하/VV+다/EF"), 1)), "공부하/VV+다/EF");
}

TEST_F(RewriteTest, HadaVerb) {
  std::size_t n = 0;
  EXPECT_EQ(run(applyHadaVerb, Candidate(K("공부하/VV+었/EP+다/EF"), 1), &n),
            "공부/NNG+하/XSV+었/EP+다/EF");
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(run(applyHadaVerb, Candidate(K("착하/VA+다/EF"), 1)), "착/XR+하/XSA+다/EF");
  // 학교/NNG has a record in this dictionary too, but only the verb and the adjective are rewritten,
  // so text and list stay as parsed.
  EXPECT_EQ(run(applyHadaVerb, Candidate(K("학교/NNG+에/JKB"), 1), &n), "학교/NNG+에/JKB");
  EXPECT_EQ(n, 2u);
}

// The check that lets the driver skip parsing must say yes whenever the pass rewrites,
// including where a malformed morpheme ends the parsed list.
TEST_F(RewriteTest, HadaVerbMayRewriteMatchesThePass) {
  struct Case {
    const char* analysis;
    bool rewrites;
  } cases[] = {
      {"공부하/VV+었/EP+다/EF", true},
      {"학교/NNG+에/JKB+착하/VA", true},     // a listed adjective last
      {"학교/NNG+에/JKB", false},            // listed, but not a verb
      {"가/VV+았/EP+다/EF", false},          // a verb the list lacks
      {"공부하/VX+다/EF", false},            // the text is looked up with its tag
      {"공부하/VV/EF", false},               // the tag is what follows the last '/'
      {"학교/+공부하/VV", false},            // an empty tag ends the parse before the verb
      {"가/VV+a/b+공부하/VV", false},        // so does a piece of three bytes or fewer
      {"", false},
  };
  for (const auto& c : cases) {
    Candidate cand(K(c.analysis), 1);
    // The check is asked before parseMorphemes, as it has to answer from the analysis text alone.
    // The real pass then runs on the same candidate, and a changed text counts as a rewrite.
    EXPECT_EQ(hadaVerbMayRewrite(files_, cand), c.rewrites) << c.analysis;
    const std::string before = cand.analysis;
    parseMorphemes(cand);
    applyHadaVerb(files_, cand);
    EXPECT_EQ(cand.analysis != before, c.rewrites) << c.analysis;
  }
}

class AnnotateTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    DictionarySet& d = dictionarySet();
    // A sense label ends at the first ':' after the first byte, so 행하다:무엇을 하다 gives 행하다. 끝맺음 has
    // no colon and is used whole. The keys include the tag.
    pair(d.wsd_info, files_.wsdInfoIdx, files_.wsdInfoDic, "wsd_info",
         {rec("하__01/VV", "행하다:무엇을 하다"), rec("학교/NNG", ":배움:터"),
          rec("자/EF", "끝맺음")});
    // 자/EF is left out of the wide pair, which is why the wide results show it without a label.
    pair(d.wsd_info_UCS2LE, files_.wsdInfoWideIdx, files_.wsdInfoWideDic, "wsd_info_UCS2LE",
         {wideRec(u"하__01/VV", u"행하다:무엇을 하다")});
    // Category keys are the bare text without a tag, and the whole value becomes the label, colon
    // included.
    pair(d.semantic_ctg, files_.semanticCtgIdx, files_.semanticCtgDic, "semantic_ctg",
         {rec("학교", "기관:교육"), rec("가", "이동"), rec("+", "기호")});
  }
  std::string ann(std::string_view analysis) {
    return cp949ToUtf8(annotate(files_, K(analysis)));
  }
};

TEST_F(AnnotateTest, SenseLabels) {
  config().CATE = 1;
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"하__01/VV+자/EF+./SF", "하__01[행하다]/VV+자[끝맺음]/EF+./SF"},
      {"학교/NNG+에/JKB", "학교[:배움]/NNG+에/JKB"},  // ':' is sought from the second byte
      {"하__02/VV", "하__02/VV"},
      {"//SP+하__01/VV", "//SP+하__01[행하다]/VV"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ann(c.in), c.out) << c.in;
  EXPECT_EQ(annotateWide(files_, K("하__01/VV+자/EF")), u"하__01[행하다]/VV+자/EF");
}

TEST_F(AnnotateTest, SemanticCategoriesOnNounsOnly) {
  config().CATE = 2;
  EXPECT_EQ(ann("학교/NNG+에/JKB"), "학교[기관:교육]/NNG+에/JKB");
  EXPECT_EQ(ann("가/VV+ㄴ다/EF"), "가/VV+ㄴ다/EF");
  // The middle morpheme is a literal "+" between two separators, so the analysis cannot simply be
  // cut at each plus sign. It has a record, 기호, but SW is no noun tag and it stays bare. 가 gets
  // its label here as NNG, though not as VV above.
  EXPECT_EQ(ann("가/NNG++/SW+학교/NNP"), "가[이동]/NNG++/SW+학교[기관:교육]/NNP");
  // The set-up loads no wide category pair, and the wide text stays plain under CATE 2.
  EXPECT_EQ(annotateWide(files_, K("학교/NNG")), u"학교/NNG");
  config().CATE = 0;
  EXPECT_EQ(ann("하__01/VV"), "하__01/VV");
}

TEST_F(AnnotateTest, DetailListingIsAnnotated) {
  config().CATE = 1;
  SentenceFixture s;
  s.add(K("하자"), {Candidate(K("하__01/VV+자/EF"), 0.5)});
  AnalysisExtras extras;
  appendSentenceDetail(files_, s.sentence, extras);
  EXPECT_EQ(extras.detail,
            K("하자 FWD \r\n    [  1] 하__01[행하다]/VV+자[끝맺음]/EF --- 0.50000000 \r\n\r\n"));
  AnalysisExtrasWide wextras;
  appendSentenceDetailWide(files_, s.sentence, wextras);
  EXPECT_EQ(wextras.detail, u"하자 FWD \r\n    [  1] 하__01[행하다]/VV+자/EF --- 0.50000000 \r\n\r\n");
}

}  // namespace
}  // namespace pramek::test

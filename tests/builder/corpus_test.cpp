/*
 * Checks how CoNLL-U treebank text turns into sentences made of eojeol, which carry a surface,
 * tagged morphemes and a head. Input comes from fixture files or from strings, in two corpus
 * formats with different columns and tag sets. morphs() flattens an eojeol to one string, so a
 * whole analysis is compared at once. ReadStats is checked beside the output, because the reason
 * for leaving something out is recorded there. The last test calls the KAIST tag conversion
 * directly, with no reader around it.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "builder/corpus.h"

namespace pramek::builder {
namespace {

// Nothing is escaped when the pieces are joined, so a plus sign that is itself a lemma shows up
// doubled: 1/SN, +/SW and 1/SN print as 1/SN++/SW+1/SN. An eojeol without morphemes gives an empty
// string.
std::string morphs(const CorpusEojeol& e) {
  std::string s;
  for (const auto& m : e.morphemes) s += (s.empty() ? "" : "+") + m.lemma + "/" + m.tag;
  return s;
}

TEST(SejongReader, RebuildsEojeolFromSpaceAfterAndCountsBadLines) {
  std::vector<CorpusSentence> out;
  ReadStats stats;
  ASSERT_TRUE(readConlluFile(PRAMEK_TEST_DATA "/builder/data/corpora/gsd/ko-gsd-ud-train.conllu",
                             CorpusFormat::Sejong, out, stats, nullptr));
  // Seven sentences: three malformed ones are dropped with their reason.
  ASSERT_EQ(out.size(), 4u);
  // One bad row costs its whole sentence: three reasons with one hit each match the three dropped
  // sentences, and 7 - 3 leaves the 4 that were read.
  EXPECT_EQ(stats.skipped["lemma/tag count mismatch"], 1);
  EXPECT_EQ(stats.skipped["wrong column count"], 1);
  EXPECT_EQ(stats.skipped["tag outside tag set"], 1);
  EXPECT_EQ(stats.skipped["sentence dropped"], 3);

  const auto& s1 = out[0];
  EXPECT_EQ(s1.id, "train-1");
  ASSERT_EQ(s1.eojeol.size(), 2u);
  EXPECT_EQ(s1.eojeol[1].surface, "먹었다.");
  EXPECT_EQ(morphs(s1.eojeol[1]), "먹/VV+었/EP+다/EF+./SF");
  // Heads are zero-based positions in the eojeol list, not the one-based token ids of the file,
  // and -1 marks the root.
  EXPECT_EQ(s1.eojeol[0].head, 1);
  EXPECT_EQ(s1.eojeol[1].head, -1);

  const auto& s7 = out[3];
  ASSERT_EQ(s7.eojeol.size(), 2u);
  EXPECT_EQ(s7.eojeol[0].surface, "3개(사과)를");
  EXPECT_EQ(morphs(s7.eojeol[0]), "3/SN+개/NNB+(/SS+사과/NNG+)/SS+를/JKO");
  EXPECT_EQ(s7.eojeol[0].head, 1);
  EXPECT_EQ(sentenceText(s7), "3개(사과)를 샀다");
}

TEST(SejongReader, PlusLemmaAndTruncatedInput) {
  // Lemmas are joined with plus signs, so 1, + and 1 become 1+++1. Splitting at every plus would
  // give empty pieces; the three tags call for exactly three lemmas.
  std::istringstream in(
      "1\t1+1\t1+++1\tNUM\tSN+SW+SN\t_\t0\troot\t_\t_\n"
      "\n"
      "1\t끝\t끝\tNOUN\tNNG\t_\t0\troot\t_");  // truncated: nine columns, no newline
  ReadStats stats;
  auto out = readConllu(in, CorpusFormat::Sejong, stats);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(morphs(out[0].eojeol[0]), "1/SN++/SW+1/SN");
  EXPECT_EQ(stats.skipped["wrong column count"], 1);
}

// recoverEnding() appends what the surface has beyond the lemma as a second lemma. It has to look
// inside syllables: 한다 against 하 leaves the final ㄴ of 한 plus 다, hence ㄴ다. One leftover can serve
// one missing lemma, so 싶었다 with three tags fails, and a failure must leave the list at its single
// entry.
TEST(SejongReader, RecoversTheEndingOfAStemOnlyLemma) {
  struct Case {
    const char* form;
    const char* lemma;
    std::size_t tags;
    const char* ending;  // nullptr: not recoverable
  };
  const Case cases[] = {
      {"싶습니다", "싶", 2, "습니다"},  // the ending follows the stem
      {"한다", "하", 2, "ㄴ다"},        // the stem's syllable took a final consonant
      {"할", "하", 2, "ㄹ"},
      {"해", "하", 2, "여"},            // contracted 하+여
      {"해요", "하", 2, "여요"},
      {"않는", "않", 2, "는"},
      {"싶", "싶", 2, nullptr},         // nothing left for the ending
      {"돼", "되", 2, nullptr},         // a contraction the surface does not show
      {"한국어도", "한국어도", 2, nullptr},
      {"싶었다", "싶", 3, nullptr},     // one surface rest, two tags
      {"가", "가다", 2, nullptr},       // lemma longer than the surface
  };
  for (const auto& c : cases) {
    std::vector<std::string> lemmas{c.lemma};
    const bool ok = recoverEnding(c.form, lemmas, c.tags);
    EXPECT_EQ(ok, c.ending != nullptr) << c.form;
    if (ok && c.ending) {
      ASSERT_EQ(lemmas.size(), 2u) << c.form;
      EXPECT_EQ(lemmas[0], c.lemma) << c.form;
      EXPECT_EQ(lemmas[1], c.ending) << c.form;
    } else {
      EXPECT_EQ(lemmas.size(), 1u) << c.form;
    }
  }
}

TEST(SejongReader, KeepsUnreadableEojeolWhenAsked) {
  // Three sentences: the first lacks an ending that can be recovered, the second has a goeswith
  // row without lemma or tag, and the third has two tags for one lemma that equals the whole
  // surface.
  const std::string text =
      "1\t싶습니다\t싶\tAUX\tVX+EF\t_\t0\troot\t_\t_\n"
      "\n"
      "1\t적응\t적응+하+ㄹ\tADJ\tNNG+VV+ETM\t_\t3\tacl\t_\t_\n"
      "2\t할\t_\tX\t_\t_\t1\tgoeswith\t_\t_\n"
      "3\t수\t수\tNOUN\tNNB\t_\t0\troot\t_\t_\n"
      "\n"
      "1\t빨리\t빨리\tADV\tMAG\t_\t2\tadvmod\t_\t_\n"
      "2\t한국어도\t한국어도\tNOUN\tNNG+JX\t_\t0\troot\t_\tSpaceAfter=No\n"
      "3\t.\t.\tPUNCT\tSF\t_\t2\tpunct\t_\t_\n";
  {
    std::istringstream in(text);
    ReadStats stats;
    auto out = readConllu(in, CorpusFormat::Sejong, stats);
    // Training reading: the recovered sentence stays, the other two are dropped.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(morphs(out[0].eojeol[0]), "싶/VX+습니다/EF");
    EXPECT_EQ(stats.skipped["sentence dropped"], 2);
  }
  std::istringstream in(text);
  ReadStats stats;
  auto out = readConllu(in, CorpusFormat::Sejong, stats, "", /*keepUnreadable=*/true);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(stats.skipped.count("sentence dropped"), 0u);
  // Three eojeol are flagged below, two in the second sentence and one in the third, yet the
  // counter stands at 2, so it does not count flags one for one.
  EXPECT_EQ(stats.skipped["eojeol kept unreadable"], 2);
  ASSERT_EQ(out[1].eojeol.size(), 3u);
  // The goeswith token and the word it continues are both unreadable; 수 is not.
  EXPECT_TRUE(out[1].eojeol[0].unreadable);
  EXPECT_TRUE(out[1].eojeol[1].unreadable);
  EXPECT_TRUE(out[1].eojeol[1].morphemes.empty());
  EXPECT_FALSE(out[1].eojeol[2].unreadable);
  EXPECT_EQ(morphs(out[1].eojeol[2]), "수/NNB");
  // Joined with its punctuation, the eojeol stays unreadable.
  ASSERT_EQ(out[2].eojeol.size(), 2u);
  EXPECT_EQ(out[2].eojeol[1].surface, "한국어도.");
  EXPECT_TRUE(out[2].eojeol[1].unreadable);
  EXPECT_FALSE(out[2].eojeol[0].unreadable);
}

TEST(SejongReader, EmptyInputGivesNothing) {
  // Blank lines and a comment with no token rows under it must not produce an empty sentence.
  std::istringstream in("\n\n# sent_id = x\n\n");
  ReadStats stats;
  EXPECT_TRUE(readConllu(in, CorpusFormat::Sejong, stats).empty());
  EXPECT_EQ(stats.sentences, 0);
}

TEST(KaistReader, ConvertsTagsAndAttachesPunctuation) {
  std::vector<CorpusSentence> out;
  ReadStats stats;
  ASSERT_TRUE(readConlluFile(PRAMEK_TEST_DATA "/builder/data/corpora/kaist/DOC_A.conllu",
                             CorpusFormat::Kaist, out, stats, nullptr));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(stats.skipped["tag outside tag set"], 1);  // 이/zzz

  const auto& s1 = out[0];
  // The id is the file name without its extension, followed by a number.
  EXPECT_EQ(s1.id, "DOC_A:1");
  ASSERT_EQ(s1.eojeol.size(), 3u);
  EXPECT_EQ(s1.eojeol[0].surface, "그는");
  EXPECT_EQ(morphs(s1.eojeol[0]), "그/NP+는/JX");
  // Opening quote to the next word, closing quote and the particle after it back.
  EXPECT_EQ(s1.eojeol[1].surface, "\"학교\"에");
  EXPECT_EQ(morphs(s1.eojeol[1]), "\"/SS+학교/NNG+\"/SS+에/JKB");
  EXPECT_EQ(s1.eojeol[2].surface, "갔다.");
  EXPECT_EQ(morphs(s1.eojeol[2]), "가/VV+았/EP+다/EF+./SF");
  // Heads are counted after punctuation has been attached, so both point at position 2, 갔다.,
  // whatever ids the rows had.
  EXPECT_EQ(s1.eojeol[0].head, 2);
  EXPECT_EQ(s1.eojeol[1].head, 2);

  const auto& s2 = out[1];
  ASSERT_EQ(s2.eojeol.size(), 3u);
  EXPECT_EQ(morphs(s2.eojeol[0]), "깨끗히/MAG");
  EXPECT_EQ(morphs(s2.eojeol[1]), "공부/NNG+하/XSV+ㄴ다고/EC");
  EXPECT_EQ(morphs(s2.eojeol[2]), "하/VV+ㄴ다/EF+./SF");
}

TEST(KaistConversion, Table) {
  // The input tag alone does not settle the result. The lemma decides between 한/MM and 하나/NR for
  // nnc, and the script between TV/SL and 프롤레타리아/NNG for f. Neighbours matter as well: 라/ef before
  // 고/jcr fuses into 라고/EC, 라고/jcr right after a noun gains the copula 이/VCP, 이/ecs makes an
  // adverb after 없 but stays an ending after 먹, and 되/px with nothing before it becomes a main
  // verb.
  struct Case {
    std::vector<CorpusMorpheme> in;
    std::string expected;
  } cases[] = {
      {{{"한", "nnc"}}, "한/MM"},
      {{{"한", "nnc"}, {"번", "nbu"}}, "한/MM+번/NNB"},
      {{{"하나", "nnc"}}, "하나/NR"},
      {{{"1991", "nno"}}, "1991/SN"},
      {{{"TV", "f"}}, "TV/SL"},
      {{{"프롤레타리아", "f"}}, "프롤레타리아/NNG"},
      {{{"아니", "paa"}, {"다", "ef"}}, "아니/VCN+다/EF"},
      {{{"이", "jp"}, {"라", "ef"}, {"고", "jcr"}}, "이/VCP+라고/EC"},
      {{{"이념", "ncn"}, {"이", "jp"}, {"라고", "ecs"}}, "이념/NNG+이/VCP+라고/EC"},
      {{{"이데올로기", "ncn"}, {"라고", "jcr"}}, "이데올로기/NNG+이/VCP+라고/EC"},
      {{{"친구", "ncn"}, {"와", "jct"}}, "친구/NNG+와/JKB"},
      {{{"%", "su"}}, "%/SW"},
      {{{"없", "paa"}, {"이", "ecs"}}, "없이/MAG"},
      {{{"먹", "pvg"}, {"이", "ecs"}}, "먹/VV+이/EC"},
      {{{"되", "px"}, {"었", "ep"}}, "되/VV+었/EP"},
  };
  for (const auto& c : cases) {
    std::vector<CorpusMorpheme> out;
    ASSERT_TRUE(convertKaist(c.in, out, nullptr)) << c.expected;
    // morphs() looks at the morphemes alone, so the surface can be empty and the head -1.
    CorpusEojeol e{"", out, -1};
    EXPECT_EQ(morphs(e), c.expected);
  }
  // Spelled as the surface has it: the adverb of an irregular stem, 건 and 걸.
  struct FormCase {
    // The form is an extra argument that the table above leaves out. It supplies spellings the
    // lemmas cannot: 다르 plus 이 would join to 다르이, while the surface shows 달리. In 가까이서 the adverb
    // has to stop before 서, and in 예외없이 it has to start after the noun.
    const char* form;
    std::vector<CorpusMorpheme> in;
    std::string expected;
  } formCases[] = {
      {"달리", {{"다르", "paa"}, {"이", "ecs"}}, "달리/MAG"},
      {"가까이서", {{"가깝", "paa"}, {"이", "ecs"}, {"서", "jca"}}, "가까이/MAG+서/JKB"},
      {"같이", {{"같", "paa"}, {"이", "ecs"}}, "같이/MAG"},
      {"예외없이", {{"예외", "ncn"}, {"없", "paa"}, {"이", "ecs"}}, "예외/NNG+없이/MAG"},
      // 건 and 걸 hold the jamo particle; 것은 spells it out.
      {"건", {{"것", "nbn"}, {"은", "jxt"}}, "것/NNB+ㄴ/JX"},
      {"걸", {{"것", "nbn"}, {"을", "jco"}}, "것/NNB+ㄹ/JKO"},
      {"것은", {{"것", "nbn"}, {"은", "jxt"}}, "것/NNB+은/JX"},
  };
  for (const auto& c : formCases) {
    std::vector<CorpusMorpheme> out;
    ASSERT_TRUE(convertKaist(c.in, out, nullptr, c.form)) << c.expected;
    CorpusEojeol e{"", out, -1};
    EXPECT_EQ(morphs(e), c.expected);
  }
  std::vector<CorpusMorpheme> out;
  std::string reason;
  EXPECT_FALSE(convertKaist({{"가", "qq"}}, out, &reason));
  EXPECT_EQ(reason, "tag outside tag set");
}

}  // namespace
}  // namespace pramek::builder

#include <gtest/gtest.h>

#include <sstream>

#include "builder/corpus.h"

namespace pramek::builder {
namespace {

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
  EXPECT_EQ(stats.skipped["lemma/tag count mismatch"], 1);
  EXPECT_EQ(stats.skipped["wrong column count"], 1);
  EXPECT_EQ(stats.skipped["tag outside tag set"], 1);
  EXPECT_EQ(stats.skipped["sentence dropped"], 3);

  const auto& s1 = out[0];
  EXPECT_EQ(s1.id, "train-1");
  ASSERT_EQ(s1.eojeol.size(), 2u);
  EXPECT_EQ(s1.eojeol[1].surface, "먹었다.");
  EXPECT_EQ(morphs(s1.eojeol[1]), "먹/VV+었/EP+다/EF+./SF");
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

TEST(SejongReader, EmptyInputGivesNothing) {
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
  EXPECT_EQ(s1.id, "DOC_A:1");
  ASSERT_EQ(s1.eojeol.size(), 3u);
  EXPECT_EQ(s1.eojeol[0].surface, "그는");
  EXPECT_EQ(morphs(s1.eojeol[0]), "그/NP+는/JX");
  // Opening quote to the next word, closing quote and the particle after it back.
  EXPECT_EQ(s1.eojeol[1].surface, "\"학교\"에");
  EXPECT_EQ(morphs(s1.eojeol[1]), "\"/SS+학교/NNG+\"/SS+에/JKB");
  EXPECT_EQ(s1.eojeol[2].surface, "갔다.");
  EXPECT_EQ(morphs(s1.eojeol[2]), "가/VV+았/EP+다/EF+./SF");
  EXPECT_EQ(s1.eojeol[0].head, 2);
  EXPECT_EQ(s1.eojeol[1].head, 2);

  const auto& s2 = out[1];
  ASSERT_EQ(s2.eojeol.size(), 3u);
  EXPECT_EQ(morphs(s2.eojeol[0]), "깨끗히/MAG");
  EXPECT_EQ(morphs(s2.eojeol[1]), "공부/NNG+하/XSV+ㄴ다고/EC");
  EXPECT_EQ(morphs(s2.eojeol[2]), "하/VV+ㄴ다/EF+./SF");
}

TEST(KaistConversion, Table) {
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
      {{{"친구", "ncn"}, {"와", "jct"}}, "친구/NNG+와/JKB"},
      {{{"%", "su"}}, "%/SW"},
      {{{"없", "paa"}, {"이", "ecs"}}, "없이/MAG"},
      {{{"먹", "pvg"}, {"이", "ecs"}}, "먹/VV+이/EC"},
      {{{"되", "px"}, {"었", "ep"}}, "되/VV+었/EP"},
  };
  for (const auto& c : cases) {
    std::vector<CorpusMorpheme> out;
    ASSERT_TRUE(convertKaist(c.in, out, nullptr)) << c.expected;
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

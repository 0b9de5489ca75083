#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "builder/convention.h"
#include "builder/normalize.h"

namespace pramek::builder {
namespace {

std::vector<CorpusMorpheme> parsed(const std::string& analysis) {
  std::vector<CorpusMorpheme> ms;
  EXPECT_TRUE(splitAnalysisUtf8(analysis, ms)) << analysis;
  return ms;
}

// A few eojeol as the Sejong-convention sources write them.
SegmentationEvidence fixture() {
  SegmentationEvidence ev;
  for (const char* a : {
           // Written apart: a prefix before a noun, a compound of two nouns.
           "대/XPN+규모/NNG+의/JKG", "생산/NNG+수단/NNG+을/JKO",
           // Written whole more often than apart.
           "전날/NNG", "전날/NNG+에/JKB", "전/NNG+날/NNG",
           // 성 is written apart after three nouns; 객관 and 수단 are known nouns.
           "가능/NNG+성/XSN", "필요/NNG+성/XSN+이/JKS", "중요/NNG+성/XSN", "객관/NNG+이/JKS",
           // 감 is written apart three times but whole inside four nouns of known stems.
           "책임/NNG+감/XSN", "긴장/NNG+감/XSN", "만족/NNG+감/XSN", "책임감/NNG", "긴장감/NNG",
           "만족감/NNG", "만족감/NNG", "책임/NNG", "긴장/NNG", "만족/NNG",
           // Known nouns for the compounds.
           "자본/NNG+을/JKO", "독점/NNG", "가치/NNG", "판단/NNG", "관계/NNG", "서울/NNP"})
    ev.addSejong(parsed(a));
  ev.addLexicalised("가치관계");
  ev.finish();
  return ev;
}

TEST(Segmentation, NounsCutAsTheEvidenceSays) {
  const auto ev = fixture();
  struct Case {
    const char* in;
    const char* out;  // "" when the noun stays whole
  } cases[] = {
      {"대규모/NNG", "대/XPN+규모/NNG"},       // as the sources write it
      {"생산수단/NNG", "생산/NNG+수단/NNG"},
      {"전날/NNG", ""},                        // written whole more often
      {"객관성/NNG", "객관/NNG+성/XSN"},       // a productive affix after a known noun
      {"수단성/NNG", "수단/NNG+성/XSN"},
      {"판단감/NNG", ""},                      // 감 mostly stays inside its noun
      {"객관성격/NNG", ""},                    // 성격 is not a known noun
      {"독점자본/NNG", "독점/NNG+자본/NNG"},  // two known nouns
      {"서울자본/NNG", "서울/NNP+자본/NNG"},
      {"가치관계/NNG", ""},                    // listed whole by the lexicon
      {"가치판/NNG", ""},                      // a one-syllable part is no compound
      {"독점자본/NNP", ""},                    // names are left to the name rules
      {"독점TV/NNG", ""},
  };
  for (const auto& c : cases) {
    auto parts = ev.split({parsed(c.in)[0]});
    EXPECT_EQ(joinAnalysis(parts), c.out) << c.in;
  }
}

TEST(Segmentation, RewritesATokenInPlace) {
  const auto ev = fixture();
  auto ms = parsed("독점자본/NNG+과/JC");
  EXPECT_EQ(applySegmentation(ms, ev), 1);
  EXPECT_EQ(joinAnalysis(ms), "독점/NNG+자본/NNG+과/JC");
  ms = parsed("대규모/NNG+객관성/NNG+을/JKO");
  EXPECT_EQ(applySegmentation(ms, ev), 2);
  EXPECT_EQ(joinAnalysis(ms), "대/XPN+규모/NNG+객관/NNG+성/XSN+을/JKO");
  ms = parsed("전날/NNG+에/JKB");
  EXPECT_EQ(applySegmentation(ms, ev), 0);
  EXPECT_EQ(joinAnalysis(ms), "전날/NNG+에/JKB");
}

// KAIST's pieces of a noun the sources write whole at least as often as apart are
// joined.
TEST(Segmentation, PiecesJoinedAsTheSourcesWriteThem) {
  const auto ev = fixture();
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"전/NNG+날/NNG+에/JKB", "전날/NNG+에/JKB"},          // whole 2, apart 1
      {"생산/NNG+수단/NNG+을/JKO", "생산/NNG+수단/NNG+을/JKO"},  // written apart
      {"책임/NNG+감/XSN", "책임감/NNG"},                      // a tie is whole, as for the cut
      {"만족/NNG+감/XSN+을/JKO", "만족감/NNG+을/JKO"},        // an affix too
      {"서울/NNP+자본/NNG", "서울/NNP+자본/NNG"},             // unseen together
  };
  for (const auto& c : cases) {
    auto ms = parsed(c.in);
    applySegmentation(ms, ev);
    EXPECT_EQ(joinAnalysis(ms), c.out) << c.in;
  }
}

// Verb chains: the sources write some whole (이루어지, 가져오, 올라가), the productive
// auxiliaries apart (알리+어+지).
TEST(Segmentation, VerbChainsAsTheSourcesWriteThem) {
  SegmentationEvidence ev;
  for (const char* a : {"이루어지/VV+었/EP+다/EF", "이루어지/VV+ㄴ/ETM", "가져오/VV+았/EP+다/EF",
                        "올라가/VV+ㄴ/ETM", "알리/VV+어/EC+지/VX+ㄴ/ETM",
                        "알리/VV+어/EC+지/VX+었/EP+다/EF", "알려지/VV+ㄴ/ETM",
                        "들어가/VV+아/EC"})
    ev.addSejong(parsed(a));
  ev.finish();
  struct Case {
    const char* form;
    const char* in;
    const char* out;
  } cases[] = {
      {"이루어졌다", "이루/VV+어/EC+지/VX+었/EP+다/EF", "이루어지/VV+었/EP+다/EF"},
      {"가져왔다", "가지/VV+어/EC+오/VX+았/EP+다/EF", "가져오/VV+았/EP+다/EF"},    // merged
      {"올라간", "오르/VV+아/EC+가/VX+ㄴ/ETM", "올라가/VV+ㄴ/ETM"},                 // 르 stem
      {"알려진", "알리/VV+어/EC+지/VX+ㄴ/ETM", "알리/VV+어/EC+지/VX+ㄴ/ETM"},       // apart more often
      {"들어가", "들/VV+어/EC+가/VX", "들어가/VV"},
      {"이루어", "이루/VV+어/EC", "이루/VV+어/EC"},                                 // no auxiliary
      {"만들어지고", "만들/VV+어/EC+지/VX+고/EC", "만들/VV+어/EC+지/VX+고/EC"},     // unseen whole
      {"", "이루/VV+어/EC+지/VX", "이루/VV+어/EC+지/VX"},                           // no surface
  };
  for (const auto& c : cases) {
    auto ms = parsed(c.in);
    applySegmentation(ms, ev, c.form);
    EXPECT_EQ(joinAnalysis(ms), c.out) << c.form;
  }
}

// The KAIST reader finds the evidence in the data folder its file sits in, so that
// training and the KAIST gold read alike; without GSD train beside it nothing changes.
TEST(Segmentation, KaistReaderUsesTheDataFolder) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("pramek-seg-" + std::to_string(::getpid()));
  fs::create_directories(root / "with" / "corpora" / "gsd");
  fs::create_directories(root / "with" / "corpora" / "kaist");
  fs::create_directories(root / "without" / "corpora" / "kaist");
  {
    std::ofstream gsd(root / "with" / "corpora" / "gsd" / "ko-gsd-ud-train.conllu");
    gsd << "# sent_id = t1\n# text = 생산 수단을\n"
           "1\t생산\t생산\tNOUN\tNNG\t_\t2\tcompound\t_\t_\n"
           "2\t수단을\t수단+을\tNOUN\tNNG+JKO\t_\t0\troot\t_\t_\n\n";
  }
  const std::string doc =
      "# 생산수단을 .\n"
      "1\t생산수단을\t생산수단+을\tNOUN\t_\t0\troot\t_\t_\t생산수단/ncn+을/jco\n"
      "2\t.\t.\tPUNCT\t_\t1\tpunct\t_\t_\t./sf\n\n";
  for (const char* where : {"with", "without"}) {
    std::ofstream(root / where / "corpora" / "kaist" / "D.conllu") << doc;
  }
  for (const auto& [where, expected] :
       {std::pair<const char*, const char*>{"with", "생산/NNG+수단/NNG+을/JKO+./SF"},
        {"without", "생산수단/NNG+을/JKO+./SF"}}) {
    std::vector<CorpusSentence> out;
    ReadStats stats;
    ASSERT_TRUE(readConlluFile((root / where / "corpora" / "kaist" / "D.conllu").string(),
                               CorpusFormat::Kaist, out, stats, nullptr));
    ASSERT_EQ(out.size(), 1u) << where;
    ASSERT_EQ(out[0].eojeol.size(), 1u) << where;
    EXPECT_EQ(joinAnalysis(out[0].eojeol[0].morphemes), expected) << where;
  }
  fs::remove_all(root);
}

// Damaged evidence files cost only the damaged lines: a truncated GSD train, a
// pre-analyzed list and a noun list with malformed lines around good ones.
TEST(Segmentation, DamagedEvidenceFilesAreSurvived) {
  namespace fs = std::filesystem;
  const fs::path root =
      fs::temp_directory_path() / ("pramek-seg-damaged-" + std::to_string(::getpid()));
  fs::create_directories(root / "corpora" / "gsd");
  fs::create_directories(root / "corpora" / "kaist");
  fs::create_directories(root / "lexicons" / "khaiii");
  fs::create_directories(root / "lexicons" / "komoran");
  std::ofstream(root / "corpora" / "gsd" / "ko-gsd-ud-train.conllu")
      << "# sent_id = t1\n# text = 생산 수단을\n"
         "1\t생산\t생산\tNOUN\tNNG\t_\t2\tcompound\t_\t_\n"
         "2\t수단을\t수단+을\tNOUN\tNNG+JKO\t_\t0\troot\t_\t_\n\n"
         "# sent_id = t2\n1\t대규모의\t대+규";  // cut inside a row
  std::ofstream(root / "lexicons" / "khaiii" / "preanal.auto")
      << "\t\n이루어지며\t/\n이루어지며\t이루어지/\n\xff\xfe\t\xff/VV\n"
         "이루어지며\t이루어지/VV + 며/EC\n이루어지며*\t이루/VV\n이루어";
  std::ofstream(root / "lexicons" / "komoran" / "dic.word")
      << "생산\n\tNNG:3\n생산\tNNG\n\xff\tNNG:1\n수단\tNNG:";
  std::ofstream(root / "corpora" / "kaist" / "D.conllu")
      << "# 생산수단을 이루어지며 .\n"
         "1\t생산수단을\t생산수단+을\tNOUN\t_\t2\tobj\t_\t_\t생산수단/ncn+을/jco\n"
         "2\t이루어지며\t이루+어+지+며\tVERB\t_\t0\troot\t_\t_\t"
         "이루/pvg+어/ecx+지/px+며/ecc\n"
         "3\t.\t.\tPUNCT\t_\t2\tpunct\t_\t_\t./sf\n\n";
  std::vector<CorpusSentence> out;
  ReadStats stats;
  ASSERT_TRUE(readConlluFile((root / "corpora" / "kaist" / "D.conllu").string(),
                             CorpusFormat::Kaist, out, stats, nullptr));
  ASSERT_EQ(out.size(), 1u);
  ASSERT_EQ(out[0].eojeol.size(), 2u);
  EXPECT_EQ(joinAnalysis(out[0].eojeol[0].morphemes), "생산/NNG+수단/NNG+을/JKO");
  EXPECT_EQ(joinAnalysis(out[0].eojeol[1].morphemes), "이루어지/VV+며/EC+./SF");
  fs::remove_all(root);
}

}  // namespace
}  // namespace pramek::builder

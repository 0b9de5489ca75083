#include "parser/parser.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/config.h"
#include "engine/driver.h"
#include "engine/engine.h"
#include "tagger/tagging_driver.h"
#include "text/codepage.h"
#include "core/dictionary_set.h"
#include "lexicon/dict_slot.h"
#include "lexicon/pair_writer.h"
#include "parser/attachment.h"
#include "tagger/model.h"

namespace pramek {
namespace {

namespace fs = std::filesystem;

// Test texts are written in UTF-8; the engine works in CP949.
std::string K(const std::string& utf8) {
  iconv_t cd = iconv_open("CP949", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "";
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* dst = out.data();
  std::size_t outLeft = out.size();
  const std::size_t rc = iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  EXPECT_NE(rc, static_cast<std::size_t>(-1)) << utf8;
  out.resize(out.size() - outLeft);
  return out;
}

// A data directory with the parser's own files and a biAD table:
//  - predicate patterns for 읽/VV and 공부하/VV (the particles their arguments end in);
//  - 공부/NNG as a noun predicate with two verb forms;
//  - biAD evidence for "책을" and "영어를" before the first morpheme of the verb as
//    written, and for "수학을" only before the verb form 공부하/VV.
class ParserFiles {
 public:
  ParserFiles() {
    dir_ = fs::temp_directory_path() /
           ("pramek_parser_" + std::to_string(::getpid()) + "_" + std::to_string(counter_++));
    fs::create_directories(dir_);
    std::string error;
    const std::vector<PairRecord> patterns = {
        {K("읽/VV"), K("을 를")},
        {K("공부하/VV"), K("를 을")},
    };
    EXPECT_TRUE(writePair(path("predicate_patterns"), patterns, chooseModuli(patterns.size()), &error))
        << error;
    const std::vector<PairRecord> biAD = {
        {K("책을 읽/VV"), K("책/NNG+을/JKO 5")},
        {K("영어를 공부/NNG"), K("영어/NNG+를/JKO 3")},
        {K("수학을 공부하/VV"), K("수학/NNG+을/JKO 2")},
    };
    EXPECT_TRUE(writePair(path("biAD"), biAD, chooseModuli(biAD.size()), &error)) << error;
    std::ofstream hada(path("hadaNNG2.txt"), std::ios::binary);
    hada << K("공부/NNG 공부/NNG+하/XSV+다/EF\n공부/NNG\t공부하/VV+다/EF\n");
  }
  ~ParserFiles() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string directory() const { return dir_.string() + "/"; }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  static inline int counter_ = 0;
  fs::path dir_;
};

// Installs a configuration and a dictionary set with the pattern pair loaded and, when
// `withAD` is set, the biAD pair (as start-up does when useAD is on).
void installDictionaries(const ParserFiles& files, bool withAD) {
  const DictLoading privately{.shared = false};
  Config c;
  c.useAD = withAD ? 1 : 0;
  c.tagging = 1;
  c.VEK_DIR = files.directory();
  installConfig(c);
  auto set = std::make_unique<DictionarySet>();
  std::string errors;
  uint32_t used = 0;
  const uint32_t budget = 1u << 24;
  loadIndex(set->predicate_patterns, files.path("predicate_patterns.idx"), budget, used, errors, privately);
  loadDic(set->predicate_patterns, files.path("predicate_patterns.dic"), budget, used, errors, privately);
  if (withAD) {
    loadIndex(set->biAD, files.path("biAD.idx"), budget, used, errors, privately);
    loadDic(set->biAD, files.path("biAD.dic"), budget, used, errors, privately);
  }
  EXPECT_EQ(errors, "");
  installDictionarySet(std::move(set));
}

class DependencyParserTest : public ::testing::Test {
 protected:
  void SetUp() override { useDictionaries(true); }
  void TearDown() override {
    parser_.reset();
    model_.reset();
    installDictionarySet(nullptr);
  }
  void useDictionaries(bool withAD) {
    parser_.reset();
    model_.reset();
    installDictionaries(files_, withAD);
    std::string errors;
    parser_ = std::make_unique<DependencyParser>(files_.directory(), errors);
    ASSERT_EQ(errors, "");
    model_ = std::make_unique<TaggingModel>(files_.directory());
    parser_->model = model_.get();
    model_->parser = parser_.get();
  }

  ParserFiles files_;
  std::unique_ptr<TaggingModel> model_;
  std::unique_ptr<DependencyParser> parser_;
};

struct SentenceCase {
  const char* name;
  const char* tagged;  // analyses separated by single spaces (UTF-8)
  const char* raw;     // the input line
  std::vector<int32_t> heads;
  std::vector<int32_t> relations;
};

// Whole sentences through the parser, compared on every head and relation code.
TEST_F(DependencyParserTest, SentenceTable) {
  const SentenceCase cases[] = {
      {"auxiliary chain: root walks back from 했다 to 싶어",
       "그/NP+는/JX 가/VV+고/EC 싶/VX+어/EC 하__01/VV+였/EP+다/EF", "그는 가고 싶어 했다",
       {2, 2, 3, 3}, {12, 10, 1, 1}},
      {"VX-final sentence: 싶다 is no clause head, root 보고",
       "먹/VV+어/EC 보/VX+고/EC 싶/VX+다/EF", "먹어 보고 싶다", {1, 2, 2}, {1, 1, 1}},
      {"single eojeol heads itself", "가/VV+ㄴ다/EF", "간다", {0}, {1}},
      {"잠시 before 후: rule 3 overrides the lone-adverb link",
       "잠시/MAG 후__08/NNG+에/JKB 먹/VV+었/EP+다/EF", "잠시 후에 먹었다", {1, 2, 2}, {4, 1, 1}},
      {"lone adverb before nouns only goes to the root with code 3",
       "매우/MAG 학교/NNG 친구/NNG", "매우 학교 친구", {2, 2, 2}, {3, 17, 1}},
      {"결국 keeps code 5 and is resolved to the root",
       "결국/NNG 그/NP+가/JKS 떠나/VV+았/EP+다/EF", "결국 그가 떠났다", {2, 2, 2}, {5, 1, 1}},
      {"genitive passes the adnominal form and stops at the noun",
       "학교/NNG+의/JKG 크/VA+ㄴ/ETM 건물/NNG+에서/JKB 놀/VV+았/EP+다/EF",
       "학교의 큰 건물에서 놀았다", {2, 2, 3, 3}, {7, 6, 1, 1}},
      {"comma series to its last noun",
       "사과/NNG+,/SP 배/NNG+,/SP 감/NNG+을/JKO 먹/VV+었/EP+다/EF", "사과, 배, 감을 먹었다",
       {2, 2, 3, 3}, {9, 9, 1, 1}},
      {"부터 attached to 까지 from position 2 on",
       "우리/NP+는/JX 내일/NNG 서울/NNP+부터/JX 부산/NNP+까지/JX 기차/NNG+로/JKB 가/VV+ㄴ다/EF",
       "우리는 내일 서울부터 부산까지 기차로 간다", {5, 2, 3, 5, 5, 5}, {12, 5, 12, 12, 1, 1}},
      {"부터 and 까지 at positions 0 and 1 both go to the root",
       "서울/NNP+부터/JX 부산/NNP+까지/JX 기차/NNG+로/JKB 가/VV+ㄴ다/EF",
       "서울부터 부산까지 기차로 간다", {3, 3, 3, 3}, {12, 12, 1, 1}},
      {"quotation marks: opening to closing, closing forward",
       "그/NP+가/JKS \"/SS 안녕/NNG \"/SS 크/VA+게/EC 말하/VV+였/EP+다/EF",
       "그가 \" 안녕 \" 크게 말했다", {5, 3, 3, 4, 5, 5}, {1, 13, 8, 13, 1, 1}},
      {"sentence ending in a lone comma collects the deferred heads at n-2",
       "나/NP+는/JX 밥/NNG+을/JKO 먹/VV+고/EC ,/SP", "나는 밥을 먹고 ,", {2, 3, 3, 3},
       {12, 17, 17, 1}},
      {"sentence-initial MAJ without a comma clause goes to the root with 16",
       "그러나/MAJ 비/NNG+가/JKS 오/VV+ㄴ다/EF", "그러나 비가 온다", {2, 2, 2}, {16, 1, 1}},
      {"conjunctive particle to the next case-marked conjunct",
       "사과/NNG+와/JC 배/NNG+를/JKO 먹/VV+었/EP+다/EF", "사과와 배를 먹었다", {1, 2, 2},
       {11, 1, 1}},
      {"connective with a comma is deferred to the root with 15",
       "비/NNG+가/JKS 오/VV+고/EC+,/SP 바람/NNG+이/JKS 불/VV+ㄴ다/EF", "비가 오고, 바람이 분다",
       {3, 3, 3, 3}, {1, 15, 1, 1}},
      {"lone adverb whose link would cross takes the crossing head with 22",
       "작/VA+은/ETM 정말/MAG 아주/MAG 집/NNG+에서/JKB 놀/VV+았/EP+다/EF",
       "작은 정말 아주 집에서 놀았다", {3, 2, 3, 4, 4}, {6, 3, 22, 1, 1}},
      // The rule chain links 느껴질 and 수도 to each other; the loop is broken at its
      // rightmost eojeol, attached to the last one as the root predicate 느껴질 is on it.
      {"a loop of two links is broken",
       "지루/XR+하/XSA+게/EC 느끼__02/VV+어/EC+지__05/VX+ㄹ/ETM 수__02/NNB+도/JX 있__01/VV+다/EF+./SF",
       "지루하게 느껴질 수도 있다.", {1, 2, 3, 3}, {1, 6, 1, 1}},
      // The conjunct rule would make 사과와 head itself.
      {"an eojeol heading itself is attached to the root predicate",
       "사과/NNG+와/JC 등__05/NNB 먹/VV+었/EP+다/EF", "사과와 등 먹었다", {2, 2, 2}, {11, 1, 1}},
      {"topic before a connective predicate goes to the clause head",
       "어제/NNG 학교/NNG+에서/JKB 철수/NNP+는/JX 웃/VV+고/EC 떠나/VV+았/EP+다/EF",
       "어제 학교에서 철수는 웃고 떠났다", {1, 4, 4, 4, 4}, {5, 1, 12, 1, 1}},
  };
  for (const SentenceCase& tc : cases) {
    SCOPED_TRACE(tc.name);
    parser_->parseDependencies(K(tc.tagged), K(tc.raw));
    EXPECT_EQ(parser_->heads, tc.heads);
    EXPECT_EQ(parser_->relations, tc.relations);
  }
}

// A line of several sentences gives each its own tree, as if parsed alone.
TEST_F(DependencyParserTest, LineIsParsedSentenceBySentence) {
  const std::string first = K("그/NP+는/JX 가/VV+고/EC 싶/VX+어/EC 하__01/VV+였/EP+다/EF+./SF");
  const std::string second = K("사과/NNG+와/JC 배/NNG+를/JKO 먹/VV+었/EP+다/EF");
  parser_->parseDependencies(first, K("그는 가고 싶어 했다."));
  std::vector<int32_t> heads = parser_->heads, relations = parser_->relations;
  parser_->parseDependencies(second, K("사과와 배를 먹었다"));
  for (int32_t h : parser_->heads) heads.push_back(h + 4);
  relations.insert(relations.end(), parser_->relations.begin(), parser_->relations.end());
  parser_->parseDependenciesBySentence(first + " " + second, K("그는 가고 싶어 했다. 사과와 배를 먹었다"));
  EXPECT_EQ(parser_->heads, heads);
  EXPECT_EQ(parser_->relations, relations);
  EXPECT_EQ(parser_->analyses.size(), 7u);
  EXPECT_EQ(parser_->heads[3], 3);  // the first sentence's last eojeol heads itself
}

TEST_F(DependencyParserTest, PatternAttachmentNeedsBiADEvidence) {
  parser_->parseDependencies(K("책/NNG+을/JKO 읽/VV+었/EP+다/EF"), K("책을 읽었다"));
  EXPECT_EQ(parser_->heads, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(parser_->relations, (std::vector<int32_t>{21, 1}));

  // A token that biAD does not know gives no evidence; the range default then links the
  // argument because the pattern of 읽/VV lists 을.
  parser_->parseDependencies(K("책/NNG+을/JKO 읽/VV+었/EP+다/EF"), K("글을 읽었다"));
  EXPECT_EQ(parser_->relations, (std::vector<int32_t>{1, 1}));

  useDictionaries(false);
  parser_->parseDependencies(K("책/NNG+을/JKO 읽/VV+었/EP+다/EF"), K("책을 읽었다"));
  EXPECT_EQ(parser_->heads, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(parser_->relations, (std::vector<int32_t>{1, 1}));
}

TEST_F(DependencyParserTest, HadaFormFirstTrialIsKept) {
  TaggedSentence s = taggedSentenceFromLine(K("영어/NNG+를/JKO 공부/NNG"));
  parser_->parseDependencies(s, K("영어를 공부"));
  EXPECT_EQ(parser_->heads, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(parser_->relations, (std::vector<int32_t>{18, 1}));
  // The printers show the analysis as it came in; the sentence keeps the trial form.
  EXPECT_EQ(parser_->analyses[1], K("공부/NNG"));
  EXPECT_EQ(s[1].analysis, K("공부하/VV+다/EF"));
  EXPECT_FALSE(s[0].morphemes);
  EXPECT_FALSE(s[1].morphemes);
}

TEST_F(DependencyParserTest, HadaFormLoopRestoresTheNoun) {
  // Evidence only for the verb form: the first trial (evidenced by the noun) fails, the
  // loop finds it at the second form, attaches and puts the noun back.
  TaggedSentence s = taggedSentenceFromLine(K("수학/NNG+을/JKO 공부/NNG"));
  parser_->parseDependencies(s, K("수학을 공부"));
  EXPECT_EQ(parser_->heads, (std::vector<int32_t>{1, 1}));
  EXPECT_EQ(parser_->relations, (std::vector<int32_t>{18, 1}));
  EXPECT_EQ(s[1].analysis, K("공부/NNG"));
}

TEST_F(DependencyParserTest, HadaFormWithoutBiADNeverGives18) {
  useDictionaries(false);
  const std::pair<const char*, const char*> cases[] = {
      {"영어/NNG+를/JKO 공부/NNG", "영어를 공부"},
      {"수학/NNG+을/JKO 공부/NNG", "수학을 공부"},
  };
  for (const auto& [tagged, raw] : cases) {
    TaggedSentence s = taggedSentenceFromLine(K(tagged));
    parser_->parseDependencies(s, K(raw));
    EXPECT_EQ(parser_->heads, (std::vector<int32_t>{1, 1})) << raw;
    EXPECT_EQ(parser_->relations, (std::vector<int32_t>{17, 1})) << raw;
    EXPECT_EQ(s[1].analysis, K("공부/NNG")) << raw;
  }
}

TEST_F(DependencyParserTest, CallerMorphemesAreKept) {
  TaggedSentence s = taggedSentenceFromLine(K("먹/VV+어/EC 보/VX+고/EC 싶/VX+다/EF"));
  parseMorphemes(s[1]);
  parser_->parseDependencies(s, K("먹어 보고 싶다"));
  EXPECT_EQ(parser_->heads, (std::vector<int32_t>{1, 2, 2}));
  EXPECT_FALSE(s[0].morphemes);
  ASSERT_TRUE(s[1].morphemes);
  EXPECT_EQ(s[1].morphemes->size(), 2u);
}

TEST_F(DependencyParserTest, EmptySentenceKeepsPreviousRelations) {
  parser_->parseDependencies(K("먹/VV+어/EC 보/VX+고/EC 싶/VX+다/EF"), K("먹어 보고 싶다"));
  TaggedSentence empty;
  parser_->parseDependencies(empty, "");
  EXPECT_TRUE(parser_->analyses.empty());
  EXPECT_TRUE(parser_->heads.empty());
  EXPECT_EQ(parser_->relations, (std::vector<int32_t>{1, 1, 1}));
  EXPECT_EQ(formatDependencyLines(*parser_), "");
}

TEST_F(DependencyParserTest, CrossingHead) {
  struct Case {
    std::vector<int32_t> heads;
    int32_t i, j, expected;
  };
  const Case cases[] = {
      {{3, -1, -1, -1, -1, 5}, 2, 5, 3},   // k = i-2 with a head strictly inside
      {{-1, 3, -1, -1, -1, 5}, 2, 5, -1},  // k = i-1 is not examined
      {{5, -1, -1, -1, -1, 5}, 2, 5, -1},  // a head at j itself does not cross
      {{-1, -1, -1, 5, -1, 5}, 2, 4, 5},   // inside the span, beyond j
      {{4, -1, -1, 5, -1, 5}, 2, 5, 4},    // the left scan comes first
      {{-1, -1, -1, -3, -2, 5}, 2, 5, -1}, // markers never cross
  };
  for (const Case& tc : cases) {
    parser_->heads = tc.heads;
    EXPECT_EQ(parser_->crossingHead(tc.i, tc.j), tc.expected) << tc.i << "->" << tc.j;
  }
}

TEST_F(DependencyParserTest, Printers) {
  parser_->parseDependencies(K("먹/VV+어/EC 보/VX+고/EC 싶/VX+다/EF"), K("먹어 보고 싶다"));
  EXPECT_EQ(formatDependencyLines(*parser_),
            " 1  2\t" + K("먹/VV+어/EC") + "\n" + " 2  3\t" + K("보/VX+고/EC") + "\n" + " 3 \t" +
                K("싶/VX+다/EF") + "\n");
  parser_->relations[0] = 21;
  EXPECT_EQ(formatDependencyLinesWithRelations(*parser_),
            " 1  2 21\t" + K("먹/VV+어/EC") + "\r\n" + " 2  3  1\t" + K("보/VX+고/EC") + "\r\n" +
                " 3 \t" + K("싶/VX+다/EF") + "\r\n");
  EXPECT_EQ(formatDependencyLinesWithRelations(*parser_, "\n").substr(0, 9), " 1  2 21\t");
}

TEST(DependencyParserFiles, MissingFilesAreReported) {
  const std::string dir = "/nonexistent-pramek-dir/";
  std::string errors;
  DependencyParser parser(dir, errors);
  EXPECT_EQ(errors, "can not open file : \n" + dir + "predicate_patterns.dic" +
                        "can not open file : \n" + dir + "predicate_patterns.idx" +
                        "can not open file : \n" + dir + "hadaNNG2.txt");
  EXPECT_TRUE(parser.hadaForms().empty());
}

// The workers of a batch run each build a parser: they share what one file gave, and a
// file written anew is read anew.
TEST(DependencyParserFiles, HadaFormsAreSharedUntilTheFileChanges) {
  ParserFiles files;
  auto write = [&](const char* text) {
    std::ofstream hada(files.path("hadaNNG2.txt"), std::ios::binary | std::ios::trunc);
    hada << text;
  };
  write("a/NNG f1\n");
  std::string errors;
  DependencyParser one(files.directory(), errors), two(files.directory(), errors);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(&one.hadaForms(), &two.hadaForms());
  write("a/NNG f1 b/NNG g1\n");
  DependencyParser three(files.directory(), errors);
  EXPECT_EQ(three.hadaForms().size(), 2u);
  EXPECT_EQ(one.hadaForms().size(), 1u);
}

TEST(DependencyParserFiles, HadaFormsKeepOrderAndDropATrailingKey) {
  ParserFiles files;
  {
    std::ofstream hada(files.path("hadaNNG2.txt"), std::ios::binary | std::ios::trunc);
    hada << "a/NNG f1\r\nb/NNG g1 a/NNG f2\n\n a/NNG";
  }
  std::string errors;
  DependencyParser parser(files.directory(), errors);
  EXPECT_EQ(errors, "");
  EXPECT_EQ(parser.hadaForms().size(), 2u);
  EXPECT_EQ(parser.hadaForms().at("a/NNG"), (std::vector<std::string>{"f1", "f2"}));
  EXPECT_EQ(parser.hadaForms().at("b/NNG"), (std::vector<std::string>{"g1"}));
}

// Damaged pattern and hadaNNG2 files: construction and parsing go on without reading
// past any buffer, in memory and from disk.
TEST(DependencyParserFiles, DamagedFiles) {
  const DictLoading privately{.shared = false};
  for (const uint32_t budget : {0u, 1u << 24}) {
    ParserFiles files;
    for (const char* name : {"predicate_patterns.dic", "predicate_patterns.idx"}) {
      const std::string path = files.path(name);
      fs::resize_file(path, fs::file_size(path) / 2 + 1);
    }
    {
      std::ofstream hada(files.path("hadaNNG2.txt"), std::ios::binary | std::ios::trunc);
      hada << K("공부/NNG") << std::string_view(" \xB0\xA1\x00\xFF\t", 6)
           << K("공부하/VV+다/EF") << " \xB0";
    }
    Config c;
    installConfig(c);
    auto set = std::make_unique<DictionarySet>();
    std::string loadErrors;
    uint32_t used = 0;
    loadIndex(set->predicate_patterns, files.path("predicate_patterns.idx"), budget, used,
              loadErrors, privately);
    loadDic(set->predicate_patterns, files.path("predicate_patterns.dic"), budget, used,
            loadErrors, privately);
    installDictionarySet(std::move(set));

    std::string errors;
    DependencyParser parser(files.directory(), errors);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(parser.hadaForms().at(K("공부/NNG")).size(), 1u);
    for (const char* tagged : {"책/NNG+을/JKO 읽/VV+었/EP+다/EF", "영어/NNG+를/JKO 공부/NNG",
                               "책/NNG+을/JKO 공부하/VV+ㄴ다/EF"}) {
      parser.parseDependencies(K(tagged), "");
      ASSERT_EQ(parser.heads.size(), 2u) << tagged;
      EXPECT_EQ(parser.heads, (std::vector<int32_t>{1, 1})) << tagged;
    }
    installDictionarySet(nullptr);
  }
}

// A tree: every head inside the sentence, the last eojeol the one eojeol heading
// itself, and every eojeol reaching it (no cycle).
bool isTree(const std::vector<int32_t>& heads) {
  const int32_t n = static_cast<int32_t>(heads.size());
  if (n == 0) return true;
  for (int32_t k = 0; k < n; ++k) {
    if (heads[k] < 0 || heads[k] >= n) return false;
    if (heads[k] == k && k != n - 1) return false;
  }
  if (heads[n - 1] != n - 1) return false;
  for (int32_t k = 0; k < n; ++k) {
    int32_t v = k;
    for (int32_t steps = 0; v != n - 1; ++steps) {
      if (steps > n) return false;
      v = heads[v];
    }
  }
  return true;
}

// Every sentence the tagger can hand over must parse to a tree over the sentence.
class ParserRobustness : public DependencyParserTest {
 protected:
  void expectWellFormed(size_t n, const std::string& what) {
    static const std::set<int32_t> codes = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                            12, 13, 14, 15, 16, 17, 18, 21, 22};
    ASSERT_EQ(parser_->heads.size(), n) << what;
    ASSERT_EQ(parser_->relations.size(), n) << what;
    ASSERT_EQ(parser_->analyses.size(), n) << what;
    for (size_t k = 0; k < n; ++k) {
      EXPECT_GE(parser_->heads[k], 0) << what << " eojeol " << k;
      EXPECT_LT(parser_->heads[k], static_cast<int32_t>(n)) << what << " eojeol " << k;
      EXPECT_TRUE(codes.count(parser_->relations[k])) << what << " code " << parser_->relations[k];
    }
    if (n) {
      EXPECT_EQ(parser_->heads[n - 1], static_cast<int32_t>(n - 1)) << what;
    }
    EXPECT_TRUE(isTree(parser_->heads)) << what;
  }
};

TEST_F(ParserRobustness, OddSentences) {
  struct Case {
    const char* name;
    std::string tagged;
    std::string raw;
  };
  std::string longTagged, longRaw;
  for (int k = 0; k < 300; ++k) {
    longTagged += K(k % 3 == 0 ? "학생/NNG+이/JKS " : k % 3 == 1 ? "책/NNG+을/JKO " : "읽/VV+고/EC ");
    longRaw += K(k % 3 == 0 ? "학생이 " : k % 3 == 1 ? "책을 " : "읽고 ");
  }
  longTagged += K("끝나/VV+ㄴ다/EF");
  const Case cases[] = {
      {"only symbols", K("./SF ,/SP \"/SS */SW ./SF"), ". , \" * ."},
      {"single symbol", K("./SF"), "."},
      {"fewer tokens than eojeol", K("책/NNG+을/JKO 읽/VV+었/EP+다/EF ./SF"), ""},
      {"empty and malformed analyses", std::string(" ") + K("a/N ,/SP") + "  x", "a b"},
      {"nested quotes and pairs", K("\"/SS \"/SS */SW \"/SS */SW \"/SS ./SF"), ""},
      {"hundreds of eojeol", longTagged, longRaw},
      {"등 right after a conjunctive particle makes it head itself",
       K("사과/NNG+와/JC 등__05/NNB 먹/VV+었/EP+다/EF"), K("사과와 등 먹었다")},
      {"수 constructions", K("수__02/NNB 수__02/NNB 하__01/VV+ㄹ/ETM 수__02/NNB+가/JKS 있/VA+다/EF"), ""},
  };
  for (const Case& tc : cases) {
    TaggedSentence s;
    // Split on single spaces so that empty analyses survive.
    std::size_t from = 0;
    while (true) {
      const std::size_t sp = tc.tagged.find(' ', from);
      s.emplace_back(tc.tagged.substr(from, sp - from), 0.0);
      if (sp == std::string::npos) break;
      from = sp + 1;
    }
    TaggedSentence copy = s;
    parser_->reuseNoOpRuns = false;
    parser_->parseDependencies(copy, tc.raw);
    const std::vector<int32_t> heads = parser_->heads, relations = parser_->relations;
    parser_->reuseNoOpRuns = true;
    parser_->parseDependencies(s, tc.raw);
    expectWellFormed(s.size(), tc.name);
    EXPECT_EQ(parser_->heads, heads) << tc.name;
    EXPECT_EQ(parser_->relations, relations) << tc.name;
  }
}

// Random tag sequences built from morphemes that trigger every rule and marker, with
// their raw lines.
void randomSentence(std::mt19937& rng, TaggedSentence& s, std::string& raw) {
  static const std::vector<std::string> morphemes = {
      K("학교/NNG"), K("것__01/NNB"), K("수__02/NNB"), K("등__05/NNB"), K("서울/NNP"),
      K("셋/NR"),    K("그/NP"),      K("하__01/VV"), K("되__01/VV"), K("읽/VV"),
      K("보/VX"),    K("크/VA"),      K("이/VCP"),    K("아니/VCN"),  K("하/XSV"),
      K("하/XSA"),   K("들/XSN"),     K("제/XPN"),    K("그러나/MAJ"), K("잠시/MAG"),
      K("더__01/MAG"), K("매우/MAG"), K("후__08/NNG"), K("결국/NNG"), K("공부/NNG"),
      K("이/MM"),    K("가/JKS"),     K("를/JKO"),    K("의/JKG"),    K("에/JKB"),
      K("는/JX"),    K("까지/JX"),    K("부터/JX"),   K("와/JC"),     K("고/EC"),
      K("라/EC"),    K("ㄴ/ETM"),     K("기/ETN"),    K("다/EF"),     K("었/EP"),
      ",/SP",        "./SF",          "\"/SS",        "*/SW",         "(/SO",
      "3/SN",        "abc/SL",        "x",            "",
  };
  // Whole eojeol with the tokens that the biAD and pattern fixtures know, so that the
  // lexical attachments and the noun-predicate trials run too.
  static const std::vector<std::pair<std::string, std::string>> known = {
      {K("책/NNG+을/JKO"), K("책을")},       {K("읽/VV+었/EP+다/EF"), K("읽었다")},
      {K("영어/NNG+를/JKO"), K("영어를")},   {K("수학/NNG+을/JKO"), K("수학을")},
      {K("공부/NNG"), K("공부")},            {K("공부/NNG+를/JKO"), K("공부를")},
  };
  s.clear();
  raw.clear();
  const int n = 1 + static_cast<int>(rng() % 40);
  std::vector<std::string> tokens;
  for (int k = 0; k < n; ++k) {
    if (rng() % 4 == 0) {
      const auto& [analysis, token] = known[rng() % known.size()];
      s.emplace_back(analysis, 1.0);
      tokens.push_back(token);
      continue;
    }
    std::string a;
    const int parts = 1 + static_cast<int>(rng() % 4);
    for (int p = 0; p < parts; ++p) {
      if (p) a += '+';
      a += morphemes[rng() % morphemes.size()];
    }
    s.emplace_back(a, 1.0);
    tokens.push_back("w");
  }
  // Sometimes fewer tokens than eojeol.
  tokens.resize(rng() % 3 == 0 ? rng() % (n + 1) : n);
  for (const std::string& t : tokens) raw += t + " ";
}

TEST_F(ParserRobustness, RandomSentences) {
  std::mt19937 rng(20240611);
  for (int round = 0; round < 3000; ++round) {
    TaggedSentence s;
    std::string raw;
    randomSentence(rng, s, raw);
    const std::string what = "round " + std::to_string(round);
    TaggedSentence copy = s;
    parser_->reuseNoOpRuns = false;
    parser_->parseDependencies(copy, raw);
    const std::vector<int32_t> heads = parser_->heads, relations = parser_->relations;
    parser_->reuseNoOpRuns = true;
    parser_->parseDependencies(s, raw);
    expectWellFormed(s.size(), what);
    EXPECT_EQ(parser_->heads, heads) << what;
    EXPECT_EQ(parser_->relations, relations) << what;
    if (HasFailure()) break;
  }
}

// Real text through the shipped dictionary: every sentence of the treebank test and dev
// texts parses to a tree. Skipped where the dictionary or the corpus is not there.
TEST(ParserOnRealText, EverySentenceIsATree) {
  const std::string config = std::string(PRAMEK_BINARY_DIR) + "/dict/vekcfg.txt";
  const char* env = std::getenv("PRAMEK_DATA");
  const std::string data = env && *env ? env : std::string(PRAMEK_SOURCE_DIR) + "/../shared/data";
  const std::string corpus = data + "/corpora/gsd/ko-gsd-ud-";
  if (!fs::exists(config) || !fs::exists(corpus + "test.conllu")) GTEST_SKIP() << "no dictionary or corpus";
  shutdownEngine();  // whatever an earlier test of this process left installed
  std::string errors;
  std::string path = config;
  ASSERT_NE(startEngine(&path, errors), 1) << errors;
  auto engine = createEngine(errors);
  ASSERT_TRUE(engine && engine->parser) << errors;
  std::size_t sentences = 0;
  for (const char* part : {"test", "dev"}) {
    std::ifstream in(corpus + part + ".conllu");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("# text = ", 0) != 0) continue;
      const std::string text = utf8ToCp949(line.substr(9));
      EojeolList eojeols;
      splitEojeols(*engine->analyzer, text, eojeols, nullptr);
      std::vector<Sentence> cut;
      splitSentences(eojeols, cut);
      for (const Sentence& s : cut) {
        TaggedSentence tagged;
        tagSentence(*engine->model, s, tagged, nullptr);
        std::string raw;
        for (const EojeolRecord* r : s) raw += (raw.empty() ? "" : " ") + r->surface;
        engine->parser->parseDependencies(tagged, raw);
        ++sentences;
        EXPECT_TRUE(isTree(engine->parser->heads)) << cp949ToUtf8(raw);
      }
    }
  }
  EXPECT_GT(sentences, 1500u);
  destroyEngine(engine);
  shutdownEngine();
}

// The learned stage over the same random sentences, with a model trained on random
// trees: every output is a head-final tree (each eojeol but the last heads to its right,
// no arcs cross, so there is no cycle and one root), with the codes the rules use.
TEST_F(ParserRobustness, RandomSentencesLearnedStage) {
  std::mt19937 rng(77);
  AttachmentTrainingOptions options;
  options.bits = 16;
  options.epochs = 2;
  AttachmentTrainer trainer(options);
  for (int k = 0; k < 200; ++k) {
    TaggedSentence s;
    std::string raw;
    randomSentence(rng, s, raw);
    AttachmentSentence input;
    parser_->captureAttachmentInput = &input;
    parser_->parseDependencies(s, raw);
    parser_->captureAttachmentInput = nullptr;
    std::vector<int32_t> gold(s.size(), -1);
    for (std::size_t i = 0; i + 1 < s.size(); ++i)
      gold[i] = rng() % 5 == 0 ? -1 : static_cast<int32_t>(i + 1 + rng() % (s.size() - i - 1));
    trainer.add(std::move(input), std::move(gold));
  }
  AttachmentTrainingStats stats;
  parser_->setAttachmentModel(std::make_unique<AttachmentModel>(trainer.train(stats)));
  ASSERT_TRUE(parser_->useAttachmentModel);

  for (int round = 0; round < 2000; ++round) {
    TaggedSentence s;
    std::string raw;
    randomSentence(rng, s, raw);
    parser_->parseDependencies(s, raw);
    const std::string what = "round " + std::to_string(round);
    expectWellFormed(s.size(), what);
    const int32_t n = static_cast<int32_t>(s.size());
    for (int32_t i = 0; i + 1 < n; ++i) {
      if (n < 2) break;
      EXPECT_GT(parser_->heads[i], i) << what;
      for (int32_t k = i + 1; k < parser_->heads[i]; ++k)
        EXPECT_LE(parser_->heads[k], parser_->heads[i]) << what << ": arcs cross";
    }
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace pramek

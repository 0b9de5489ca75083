#include <functional>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <fstream>
#include <map>
#include <sstream>

#include "builder/builder.h"
#include "core/config.h"
#include "builder/keys.h"
#include "builder/tables.h"
#include "text/codepage.h"

namespace pramek::builder {
namespace {

namespace fs = std::filesystem;

const std::string kData = PRAMEK_TEST_DATA "/builder/data";

std::string cp(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(toCp949(utf8, out)) << utf8;
  return out;
}

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Records of a .dic body, read by its layout (lengths little-endian).
std::map<std::string, std::string> readBody(const fs::path& dic) {
  std::string b = readFile(dic);
  std::map<std::string, std::string> out;
  std::size_t p = 0;
  auto len = [&](int32_t& n) {
    if (p + 4 > b.size()) return false;
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i) u |= uint32_t(static_cast<unsigned char>(b[p + i])) << (8 * i);
    n = static_cast<int32_t>(u);
    p += 4;
    return n >= 0 && p + std::size_t(n) <= b.size();
  };
  while (p < b.size()) {
    int32_t k = 0, v = 0;
    if (!len(k)) break;
    std::string key = b.substr(p, std::size_t(k));
    p += std::size_t(k);
    if (!len(v)) break;
    out[key] = b.substr(p, std::size_t(v));
    p += std::size_t(v);
  }
  return out;
}

double asDouble(const std::string& v) {
  EXPECT_EQ(v.size(), 8u);
  uint64_t bits = 0;
  for (int i = 0; i < 8 && i < int(v.size()); ++i)
    bits |= uint64_t(static_cast<unsigned char>(v[i])) << (8 * i);
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

class BuilderTest : public ::testing::Test {
 protected:
  // ctest runs each test in its own process, several at once: one folder per test.
  fs::path root = fs::path(PRAMEK_BINARY_DIR) / "builder-test" /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
  void SetUp() override {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }

  BuildSummary build(const fs::path& out, int64_t limit = 0, bool lexicons = true,
                     const std::function<void(BuildOptions&)>& tweak = {}) {
    BuildOptions o;
    // The fixture data holds only the sources these tests need.
    o.allowMissing = true;
    if (tweak) tweak(o);
    o.dataDir = kData;
    o.outDir = out.string();
    o.limitSentences = limit;
    o.useLexicons = lexicons;
    BuildSummary s;
    std::string error;
    EXPECT_TRUE(buildDictionary(o, s, &error)) << error;
    return s;
  }
};

TEST_F(BuilderTest, WritesEveryFileTheEngineOpens) {
  fs::path out = root / "dict";
  BuildSummary s = build(out);
  for (const char* name : {"ckma", "nounAttributeM", "separate_compound", "hadaVerb", "wsd_info",
                           "wsd_info_UCS2LE", "semantic_ctg", "hanja_mapping",
                           "hanja_mapping2_UCS2LE", "predicate_patterns", "firstA", "biAD",
                           "biLD", "biAF", "biEF", "biFF", "attachment_model"}) {
    EXPECT_TRUE(fs::exists(out / (std::string(name) + ".dic"))) << name;
    EXPECT_TRUE(fs::exists(out / (std::string(name) + ".idx"))) << name;
  }
  EXPECT_TRUE(fs::exists(out / "wagwa-des-noun-verb.txt"));
  EXPECT_TRUE(fs::exists(out / "hadaNNG2.txt"));
  EXPECT_FALSE(fs::exists(root / "dict.building"));
  EXPECT_EQ(s.pairs.size(), 17u);
  // The attachment model learns from the same training trees, GSD's three times over.
  EXPECT_EQ(s.attachmentTraining.at("training trees"), 3 * 3 + 2);
  EXPECT_GT(s.attachmentTraining.at("dependents trained"), 0);
  // GSD train 3 is also in dev; KAIST DOC_T is a test document.
  EXPECT_EQ(s.excludedOverlap, 1);
  EXPECT_EQ(s.trainingSentences, 3 + 2);
  EXPECT_EQ(s.reading.skipped.at("sentence dropped"), 4);
  EXPECT_EQ(s.lexiconEntries.at("komoran/dic.word"), 6);
  EXPECT_EQ(s.skipped.at("komoran/dic.word: tag outside tag set"), 1);
  EXPECT_EQ(s.skipped.at("komoran/dic.word: wrong column count"), 1);
  EXPECT_NE(formatSummary(s).find("ckma"), std::string::npos);
}

TEST_F(BuilderTest, LexiconRecordsFromCorpusAndLexicon) {
  fs::path out = root / "dict";
  build(out);
  auto ckma = readBody(out / "ckma.dic");
  auto value = [&](const std::string& key) { return cp949ToUtf8(ckma[cp(key)]); };
  // Whole words, endings, context keys: corpus occurrences weigh 10.
  EXPECT_EQ(value("먹었다"), "1 먹/VV+었/EP+다/EF# 10");
  EXPECT_EQ(value("를"), "2 를/JKO 10 를/JKO# 10");
  EXPECT_EQ(value(") 를"), "1 를/JKO# 10");
  EXPECT_EQ(value("1 개"), "1 개/NNB# 10");
  EXPECT_EQ(value("공부했다"), "1 공부하/VV+였/EP+다/EF# 10");
  // 10 from 공부했다, 1 from the ending of 먹었다 re-spelled after 하.
  EXPECT_EQ(value("  했다"), "1 였/EP+다/EF 11");
  // The root-form ending lets an unseen noun + 하다 split at the suffix.
  EXPECT_EQ(value("했다"), "1 하/XSV+였/EP+다/EF 11");
  EXPECT_EQ(value("하였다"), "1 하/XSV+였/EP+다/EF 1");
  EXPECT_EQ(value("갔다"), "1 가/VV+았/EP+다/EF# 10");
  // Lexicon entries count 1 to 9 by their frequency and never mark whole words.
  // 사과/NNG: 10 from the corpus ending plus 3 from the lexicon.
  EXPECT_EQ(value("사과"), "3 사과/NNG 13 사과/NNG# 10 사과/NNP 1");
  EXPECT_EQ(value("가"), "2 가/JKS 4 가/VV 4");
  // Held-out sentences and documents are not learnt.
  EXPECT_EQ(ckma.count(cp("문장은")), 0u);
  EXPECT_EQ(ckma.count(cp("문서이다")), 0u);
  // Version: the lemma after its first four bytes is the version text.
  std::string version = value("프라멕학습사전버전");
  EXPECT_EQ(version.rfind("1 버전1.0-5/NNG# 1", 0), 0u) << version;
}

TEST_F(BuilderTest, InflectedFormsFromTheInflectionTable) {
  fs::path out = root / "dict";
  BuildSummary s = build(out);
  auto ckma = readBody(out / "ckma.dic");
  auto value = [&](const std::string& key) { return cp949ToUtf8(ckma[cp(key)]); };
  // The vowel the table writes as a bare jamo is the ending's syllable.
  EXPECT_EQ(value("가르쳐요"), "1 가르치/VV+어요/EF# 1");
  // The noun spelled like the inflected word stays a whole-word reading, by its score.
  EXPECT_EQ(value("치킨"), "3 치킨/NNG 2 치킨/NNG# 2 치키/VV+ㄴ/ETM# 1");
  // 주+ㅓ서/VV has no ending to mend: left out and counted.
  EXPECT_EQ(s.lexiconEntries.at("mecab-ko-dic-seed/Inflect.csv"), 2);
  EXPECT_EQ(s.skipped.at("vowel jamo ending not mended"), 1);
  EXPECT_EQ(ckma.count(cp("줘서")), 0u);
  // 부터/JX+부터/JX spells the morpheme twice for one 부터: left out and counted.
  EXPECT_EQ(s.skipped.at("mecab-ko-dic-seed/Inflect.csv: morpheme repeated"), 1);
  EXPECT_EQ(value("부터").find("부터/JX+부터/JX"), std::string::npos) << value("부터");
}

TEST_F(BuilderTest, CorpusAnalysesThatDoNotAlignTeachNothing) {
  // 기대작이다 annotated 기대+작/VA+다: no whole word, no pieces, counted.
  fs::path out = root / "dict";
  BuildSummary s = build(out);
  auto ckma = readBody(out / "ckma.dic");
  EXPECT_EQ(ckma.count(cp("기대작이다")), 0u);
  EXPECT_EQ(ckma.count(cp("기대/NNG 작/VA")), 0u);
  EXPECT_EQ(s.skipped.at("analysis not aligned with its run"), 1);
  EXPECT_NE(ckma.count(cp("공부했다")), 0u);
}

TEST_F(BuilderTest, ConnectionValuesAreObservedOverExpected) {
  // One sentence, 사과를 먹었다. : seven joins of weight 10 (N = 70).
  fs::path out = root / "dict";
  build(out, 1, false);
  auto ckma = readBody(out / "ckma.dic");
  EXPECT_DOUBLE_EQ(asDouble(ckma[cp("먹/VV 었/EP")]), 7.0);
  EXPECT_DOUBLE_EQ(asDouble(ckma[cp("FIR/FIR 사과/NNG")]), 3.5);
  EXPECT_DOUBLE_EQ(asDouble(ckma["FIR NNG"]), 3.5);
  EXPECT_DOUBLE_EQ(asDouble(ckma[cp("다/EF ./SF")]), 7.0);
  EXPECT_DOUBLE_EQ(asDouble(ckma[cp("를/JKO FIN/FIN")]), 7.0);
  EXPECT_DOUBLE_EQ(asDouble(ckma["EF SF"]), 7.0);
  EXPECT_EQ(ckma.count(cp("공부했다")), 0u);  // beyond the limit
}

TEST_F(BuilderTest, NounsNeverSeenBeforeASuffixGetALowConnection) {
  // 공부 is seen with 하/XSV (공부했다); 사과 never is.
  const std::string seen = cp("공부/NNG 하/XSV"), unseen = cp("사과/NNG 하/XSV");
  fs::path on = root / "on", off = root / "off";
  build(on, 0, false, [](BuildOptions& o) {
    o.unseenPairCount = 0.5;
    o.unseenPairMinExpected = 0;
  });
  build(off, 0, false, [](BuildOptions& o) { o.unseenPairCount = 0; });
  auto a = readBody(on / "ckma.dic"), b = readBody(off / "ckma.dic");
  ASSERT_TRUE(a.count(unseen));
  ASSERT_TRUE(a.count(seen));
  EXPECT_GT(asDouble(a[unseen]), 0.0);
  EXPECT_LT(asDouble(a[unseen]), asDouble(a[seen]));
  EXPECT_DOUBLE_EQ(asDouble(a[seen]), asDouble(b[seen]));  // observed pairs are unchanged
  EXPECT_EQ(b.count(unseen), 0u);
  // Suffixes only: a noun before an unseen particle gets nothing.
  EXPECT_EQ(a.count(cp("공부/NNG 를/JKO")), 0u);
}

TEST_F(BuilderTest, ModelPairs) {
  fs::path out = root / "dict";
  build(out, 0, true, [](BuildOptions& o) {
    o.adMinCount = o.ldMinCount = 1;
    o.firstPrior = 0;
    o.firstScale = 1;
    o.ldRatioScale = 0;
  });
  auto firstA = readBody(out / "firstA.dic");
  auto biAD = readBody(out / "biAD.dic");
  auto biLD = readBody(out / "biLD.dic");
  auto hada = readBody(out / "hadaVerb.dic");
  EXPECT_EQ(cp949ToUtf8(firstA[cp("사과를")]), "사과/NNG+를/JKO 1");
  EXPECT_EQ(cp949ToUtf8(firstA[cp("3개(사과)를")]), "3/SN+개/NNB+(/SS+사과/NNG+)/SS+를/JKO 1");
  EXPECT_EQ(cp949ToUtf8(biAD[cp("사과를 먹/VV")]), "사과/NNG+를/JKO 1");
  EXPECT_EQ(biLD[cp("를/JKO 먹/VV")], "1");
  EXPECT_EQ(biLD[cp(")/SS+를/JKO 사/VV")], "");  // the last morpheme is 를/JKO alone
  EXPECT_EQ(biLD[cp("를/JKO 사/VV")], "1");
  EXPECT_EQ(cp949ToUtf8(hada[cp("공부하/VV")]), "공부/NNG+하/XSV");
  EXPECT_EQ(cp949ToUtf8(readFile(out / "hadaNNG2.txt")), "공부/NNG 공부하/VV\n");
  // Pairs seen once are too thin for the pairwise tables (kept from two on).
  EXPECT_TRUE(readBody(out / "biAF.dic").empty());
}

// The hadaVerb pair gives a stem its root form only where the sources split it more
// often than they write it whole.
TEST(HadaVerbTable, StemsWrittenWholeStayWhole) {
  Collector c;
  c.hada["공부하/VV"] = {{"공부/NNG+하/XSV", 3}, {"공부하/VV", 1}};
  c.hada["위하/VV"] = {{"위/NNG+하/XSV", 9}, {"위하/VV", 255}};
  c.hada["대하/VV"] = {{"대/NNG+하/XSV", 2}, {"대하/VV", 2}};
  c.hada["말하/VV"] = {{"말하/VV", 4}};
  c.hada["깨끗하/VA"] = {{"깨끗/XR+하/XSA", 1}};
  std::map<std::string, std::string> got;
  Tables tables = makeTables(c, BuildOptions{}, "test");
  for (const auto& r : tables["hadaVerb"])
    got[cp949ToUtf8(r.key)] = cp949ToUtf8(r.value);
  EXPECT_EQ(got, (std::map<std::string, std::string>{{"공부하/VV", "공부/NNG+하/XSV"},
                                                      {"깨끗하/VA", "깨끗/XR+하/XSA"}}));
}

TEST_F(BuilderTest, ContextTablesLeaveOutThinKeys) {
  struct Case {
    const char* name;
    int64_t adMin, ldMin;
    bool dropLexiconBest;
    const char* ad;  // biAD value of 사과를 먹/VV ("" when left out)
    const char* ld;  // biLD value of 를/JKO 먹/VV
  };
  const Case cases[] = {
      {"defaults", 2, 2, false, "", ""},
      {"seen once kept", 1, 1, false, "사과/NNG+를/JKO 1", "1"},
      {"only biLD kept", 2, 1, false, "", "1"},
      // The one analysis of 사과를 is also its best lexicon analysis.
      {"repeats the lexicon", 1, 1, true, "", "1"},
  };
  for (const Case& k : cases) {
    fs::path out = root / k.name;
    build(out, 0, true, [&](BuildOptions& o) {
      o.adMinCount = k.adMin;
      o.ldMinCount = k.ldMin;
      o.adDropLexiconBest = k.dropLexiconBest;
      o.ldRatioScale = 0;
    });
    auto biAD = readBody(out / "biAD.dic");
    auto biLD = readBody(out / "biLD.dic");
    EXPECT_EQ(cp949ToUtf8(biAD[cp("사과를 먹/VV")]), k.ad) << k.name;
    EXPECT_EQ(biLD[cp("를/JKO 먹/VV")], k.ld) << k.name;
  }
  BuildOptions defaults;
  EXPECT_EQ(defaults.adMinCount, 2);
  EXPECT_EQ(defaults.ldMinCount, 2);
}

TEST_F(BuilderTest, ModelValuesFromTheCounts) {
  // Seven training boundaries; two end in 를/JKO (사과를 먹었다, 3개(사과)를 샀다), every
  // other last morpheme and every first morpheme occurs at one boundary.
  struct Case {
    const char* name;
    std::function<void(BuildOptions&)> tweak;
    const char* first;   // firstA of 사과를
    const char* ld;      // biLD of 를/JKO 먹/VV
    const char* ldOnce;  // biLD of 에/JKB 가/VV
    const char* ad;      // biAD of 사과를 먹/VV
  };
  const Case cases[] = {
      {"raw counts", [](BuildOptions& o) {
         o.adMinCount = 1;
         o.firstPrior = 0;
         o.firstScale = 1;
         o.ldRatioScale = 0;
       },
       "사과/NNG+를/JKO 1", "1", "1", "사과/NNG+를/JKO 1"},
      // 사과를 is always 사과/NNG+를/JKO: 10 * (1 + 2 * 1). Ratios 3 * 7 / (2 * 1) = 10.5 and
      // 3 * 7 / (1 * 1): the left total counts both boundaries ending in 를/JKO. The biAD
      // key, seen once, is left out at the default least count of 2.
      {"defaults, ratio without pseudo-count", [](BuildOptions& o) { o.ldRatioPrior = 0; },
       "사과/NNG+를/JKO 30", "11", "21", ""},
      // 10 * (1 + 1 * 1); biLD (1 + 1) / (2/7 + 1) * 3 and (1 + 1) / (1/7 + 1) * 3, rounded.
      {"biAD mixed and scaled", [](BuildOptions& o) {
         o.adMinCount = 1;
         o.adPrior = 1;
         o.adScale = 10;
       },
       "사과/NNG+를/JKO 30", "5", "5", "사과/NNG+를/JKO 20"},
  };
  for (const Case& k : cases) {
    fs::path out = root / k.name;
    build(out, 0, true, [&](BuildOptions& o) {
      o.ldMinCount = 1;
      k.tweak(o);
    });
    auto firstA = readBody(out / "firstA.dic");
    auto biLD = readBody(out / "biLD.dic");
    auto biAD = readBody(out / "biAD.dic");
    EXPECT_EQ(cp949ToUtf8(firstA[cp("사과를")]), k.first) << k.name;
    EXPECT_EQ(biLD[cp("를/JKO 먹/VV")], k.ld) << k.name;
    EXPECT_EQ(biLD[cp("에/JKB 가/VV")], k.ldOnce) << k.name;
    EXPECT_EQ(cp949ToUtf8(biAD[cp("사과를 먹/VV")]), k.ad) << k.name;
  }
}

TEST_F(BuilderTest, SameSourcesSameBytes) {
  build(root / "a");
  build(root / "b");
  std::size_t files = 0;
  for (const auto& e : fs::directory_iterator(root / "a")) {
    ++files;
    EXPECT_EQ(readFile(e.path()), readFile(root / "b" / e.path().filename()))
        << e.path().filename();
  }
  EXPECT_EQ(files, 17u * 2 + 2 + 1);
}

TEST_F(BuilderTest, RebuildReplacesAndFailureKeepsThePrevious) {
  fs::path out = root / "dict";
  build(out, 1);
  build(out);
  EXPECT_NE(readBody(out / "ckma.dic").count(cp("공부했다")), 0u);
  EXPECT_FALSE(fs::exists(root / "dict.old"));

  BuildOptions o;
  o.allowMissing = true;
  o.dataDir = (root / "no-such-data").string();
  o.outDir = out.string();
  BuildSummary s;
  std::string error;
  EXPECT_FALSE(buildDictionary(o, s, &error));
  EXPECT_NE(error.find("no training sentences"), std::string::npos);
  EXPECT_NE(readBody(out / "ckma.dic").count(cp("공부했다")), 0u);
}

// A source the options call for that is missing stops the build before anything is
// written, naming it; --allow-missing builds without it and the summary says so.
TEST_F(BuilderTest, MissingSourceFailsUnlessAllowed) {
  const fs::path out = root / "dict";
  BuildOptions o;
  o.dataDir = kData;
  o.outDir = out.string();
  const std::vector<MissingSource> missing = missingSources(o);
  ASSERT_FALSE(missing.empty());
  std::set<std::string> paths;
  for (const auto& m : missing) {
    paths.insert(m.path);
    EXPECT_FALSE(m.gives.empty()) << m.path;
  }
  // The fixture has KOMORAN's word list and the inflections, nothing else.
  EXPECT_EQ(paths.count(kData + "/lexicons/komoran/dic.word"), 0u);
  EXPECT_EQ(paths.count(kData + "/lexicons/komoran/dic.irregular"), 1u);
  EXPECT_EQ(paths.count(kData + "/dictionary/nikl-entries.jsonl"), 1u);
  EXPECT_EQ(paths.count(kData + "/semantic/wn-wikt-kor.tab"), 1u);
  // Sources the options do not call for are not looked for.
  BuildOptions lean = o;
  lean.useLexicons = false;
  lean.enrich = false;
  EXPECT_EQ(missingSources(lean).size(), 1u);  // the entries are always read

  BuildSummary s;
  std::string error;
  EXPECT_FALSE(buildDictionary(o, s, &error));
  EXPECT_EQ(error.rfind("cannot read " + missing[0].path + " (", 0), 0u) << error;
  EXPECT_NE(error.find("--allow-missing"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(out));

  o.allowMissing = true;
  BuildSummary allowed;
  ASSERT_TRUE(buildDictionary(o, allowed, &error)) << error;
  for (const auto& m : missing)
    EXPECT_EQ(allowed.skipped.count("source missing, built without it: " + m.path + " (" + m.gives + ")"), 1u)
        << m.path;
}

// The built folder carries a configuration that uses it, wherever the folder goes.
TEST_F(BuilderTest, BuiltFolderHasItsConfiguration) {
  const fs::path out = root / "dict";
  build(out);
  const std::string settings = readFile(out / "vekcfg.txt");
  EXPECT_EQ(settings, dictionaryFolderSettings());
  // The shipped settings, with VEK_DIR naming the folder itself.
  std::string shipped = readFile(fs::path(PRAMEK_SOURCE_DIR) / "dict" / "vekcfg.txt");
  shipped.replace(shipped.find("VEK_DIR data/"), 13, "VEK_DIR ./");
  EXPECT_EQ(settings, shipped);
  const fs::path moved = root / "moved";
  fs::rename(out, moved);
  Config c;
  ASSERT_TRUE(readConfigFile((moved / "vekcfg.txt").string(), c));
  EXPECT_TRUE(fs::exists(fs::path(c.VEK_DIR) / "ckma.idx")) << c.VEK_DIR;
  EXPECT_EQ(c.tagging, 1);
}

}  // namespace
}  // namespace pramek::builder

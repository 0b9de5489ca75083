/*
 * Checks the records and word lists built from dictionary entries, WordNet, Hanja lists, compound
 * seeds and a treebank. The fixture loads the entries into a SenseInventory before each of its
 * tests, and the builders under test turn that inventory into key and value records. Expected text
 * is written in UTF-8 and converted by cp() or wide(), because records hold CP949 or UTF-16LE
 * bytes. Rejected input is followed through the counters in EnrichCounts, which readers and
 * builders share. The last test runs the whole build into temporary folders and reads the files
 * back.
 */
#include "builder/enrich_pairs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "builder/keys.h"
#include "text/codepage.h"

namespace pramek::builder {
namespace {

namespace fs = std::filesystem;

// Ends in a slash because file names are appended directly. Some sources sit below data/, which
// serves as the data folder of the full build, and others beside it.
const std::string kFixtures = std::string(PRAMEK_TEST_DATA) + "/builder/enrich_fixtures/";

// A character that CP949 lacks fails the test here, so a wrong expected string is not mistaken for
// a wrong record.
std::string cp(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(toCp949(utf8, out)) << utf8;
  return out;
}
std::string wide(const std::string& utf8) { return utf16leBytes(utf8ToUtf16(utf8)); }

// key -> value, keys in CP949 (or UTF-16LE) as the pair holds them.
std::map<std::string, std::string> asMap(const std::vector<PairRecord>& rs) {
  std::map<std::string, std::string> m;
  // emplace keeps the first value of a repeated key, so duplicates vanish in the map. Tests that
  // care about the number of records compare sizes separately.
  for (const auto& r : rs) m.emplace(r.key, r.value);
  return m;
}

// The records of a written body file, read front to back.
std::vector<PairRecord> readBody(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string b = ss.str();
  std::vector<PairRecord> out;
  std::size_t i = 0;
  // A record is a 4-byte key length, the key, a 4-byte value length and the value, with no
  // padding: a 6-byte key with a 2-byte value takes 4 + 6 + 4 + 2 = 16 bytes. The length is copied
  // with memcpy because it may start at an unaligned offset, and a negative or overlong one is
  // refused before substr uses it.
  auto len = [&](int32_t& n) {
    if (i + 4 > b.size()) return false;
    std::memcpy(&n, b.data() + i, 4);
    i += 4;
    return n >= 0 && i + std::size_t(n) <= b.size();
  };
  while (i < b.size()) {
    int32_t kl, vl;
    if (!len(kl)) break;
    std::string k = b.substr(i, std::size_t(kl));
    i += std::size_t(kl);
    if (!len(vl)) break;
    out.push_back({k, b.substr(i, std::size_t(vl))});
    i += std::size_t(vl);
  }
  EXPECT_EQ(i, b.size()) << path;
  return out;
}

std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class EnrichFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // A fatal failure in SetUp keeps the test body from running, so no test works on a half-filled
    // inventory.
    ASSERT_TRUE(senses.readFile(kFixtures + "data/dictionary/nikl-entries.jsonl", counts, &error)) << error;
  }
  SenseInventory senses;
  // googletest creates a new fixture object for each test, so the exact counts expected below
  // start from zero every time.
  EnrichCounts counts;
};

TEST_F(EnrichFixture, WsdInfoKeysCarrySenseAndTagValuesLabelThenDefinition) {
  auto rs = wsdInfoRecords(senses, counts);
  auto m = asMap(rs);
  // The label is the Hanja spelling where it fits the reading, and otherwise the first two words
  // of the definition: 어떤 행동이나 동작을 행하다. gives 어떤 행동이나. The tag belongs to the key because 하__01
  // has one meaning as VV and another as VX.
  struct Case {
    const char* key;
    const char* value;
  } cases[] = {
      {"사과__01/NNG", "沙果:모양이 둥글고 단맛이 나는 과일."},
      {"사과__02/NNG", "謝過:자신의 잘못을 인정하며 용서해 달라고 빎."},
      {"하__01/VV", "어떤 행동이나:어떤 행동이나 동작을 행하다."},
      {"하__01/VX", "앞말이 뜻하는:앞말이 뜻하는 행동을 하게 함을 나타내는 말."},
      {"것__01/NNB", "사물이나 사실을:사물이나 사실을 가리키는 말."},
      {"수__02/NNB", "어떤 일을:어떤 일을 할 만한 능력이나 가능성."},
      {"수__10/NNB", "手:바둑이나 장기를 두는 횟수를 세는 단위."},
      {"등__05/NNB", "等:앞에서 말한 것 외에도 같은 종류의 것이 더 있음을 나타내는 말."},
      {"후__08/NNG", "後:얼마만큼 시간이 지난 다음."},
      // A Hanja spelling longer than the reading is no label.
      {"학교/NNG", "학생을 가르치는:학생을 가르치는 기관."},
      {"그리고/MAJ", "앞의 내용에:앞의 내용에 이어 뒤의 내용을 단순히 나열할 때 쓰는 말."},
      {"고__01/EC", "두 가지:두 가지 이상의 사실을 나열하는 연결 어미."},
      {"와__01/JC", "앞말과 뒷말을:앞말과 뒷말을 같은 자격으로 이어 주는 조사."},
      {"공부하/VV", "工夫하:학문이나 기술을 배우고 익히다."},  // origin 工夫하다 spells the headword
      {"스럽/XSA", "‘그러한 성질이:‘그러한 성질이 있음’의 뜻을 더하고 형용사로 만드는 접미사."},
  };
  for (const auto& c : cases) {
    auto it = m.find(cp(c.key));
    ASSERT_NE(it, m.end()) << c.key;
    EXPECT_EQ(it->second, cp(c.value)) << c.key;
  }
  // A numbered key replaces the bare one: 하__01/VV exists, so 하/VV must not.
  EXPECT_EQ(m.count(cp("하/VV")), 0u);
  EXPECT_EQ(m.count(cp("수__03/NNB")), 0u);
  // The label is what stands before the first ':' after the first character.
  for (const auto& r : rs) {
    ASSERT_GT(r.value.size(), 1u);
    std::size_t colon = r.value.find(':', 1);
    ASSERT_NE(colon, std::string::npos);
    EXPECT_GT(colon, 0u);
  }
  // The two cases end differently: a headword outside CP949 cannot form a key, while a definition
  // with such a character is kept in escaped form.
  EXPECT_EQ(counts.get("wsd_info: lemma outside CP949"), 1);
  EXPECT_EQ(counts.get("wsd_info: definition characters escaped"), 1);
  // The order is that of the raw CP949 key bytes, not of the UTF-8 text.
  EXPECT_TRUE(std::is_sorted(rs.begin(), rs.end(), [](const PairRecord& a, const PairRecord& b) { return a.key < b.key; }));
}

TEST_F(EnrichFixture, WideTwinIsTheUtf16OfEveryCp949Record) {
  auto rs = wsdInfoRecords(senses, counts);
  auto ws = wideTwin(rs);
  ASSERT_EQ(ws.size(), rs.size());
  for (std::size_t i = 0; i < rs.size(); ++i) {
    // The twin is derived from the finished CP949 record, so equal positions must hold the same
    // entry.
    EXPECT_EQ(ws[i].key, utf16leBytes(cp949ToUtf16(rs[i].key)));
    EXPECT_EQ(ws[i].value, utf16leBytes(cp949ToUtf16(rs[i].value)));
  }
  // A character CP949 lacks travels escaped in the CP949 pair and comes back whole.
  auto m = asMap(ws);
  auto it = m.find(wide("이모지/NNG"));
  ASSERT_NE(it, m.end());
  EXPECT_EQ(it->second, wide("웃는 얼굴:웃는 얼굴 😀 같은 그림 문자."));
}

TEST_F(EnrichFixture, SemanticCategoriesFromTheEntriesThenWordNet) {
  std::map<std::string, std::string> wn;
  {
    // The tab file links words to synsets and data.noun gives the class of a synset, so a word
    // gets a class only if its synset is found in both. Broken lines are counted and the rest is
    // still read.
    std::ifstream tab(kFixtures + "data/semantic/wn-wikt-kor.tab"), noun(kFixtures + "data.noun");
    readWordnetClasses(tab, noun, wn, counts);
  }
  EXPECT_EQ(wn, (std::map<std::string, std::string>{{"능금", "noun.food"}, {"컴퓨터", "noun.artifact"}, {"학생", "noun.Tops"}}));
  EXPECT_EQ(counts.get("wordnet: malformed data line"), 1);
  EXPECT_EQ(counts.get("wordnet: malformed link line"), 1);
  EXPECT_EQ(counts.get("wordnet: synset not in data.noun"), 1);

  auto m = asMap(semanticRecords(senses, wn, nullptr, counts));
  // These keys carry a sense number where there is one, but no tag, unlike the wsd_info keys.
  // Class names such as noun.food are plain ASCII and need no conversion to CP949.
  std::map<std::string, std::string> expected = {
      {cp("사과__01"), cp("식생활 > 과일")},    // 의미 범주
      {cp("사과__02"), cp("인간관계")},         // 주제 및 상황 범주 when there is no 의미 범주
      {cp("후__08"), cp("개념 > 순서")},
      {cp("학교"), cp("교육 > 교육 기관")},
      {cp("학생"), "noun.Tops"},                // one noun homograph without a category
      {cp("능금"), "noun.food"},                // only in WordNet
      {cp("컴퓨터"), "noun.artifact"},
  };
  EXPECT_EQ(m, expected);

  // With a lexicon, words known only to WordNet must be in it.
  std::set<std::string> lexicon = {"컴퓨터"};
  // The lexicon restricts the WordNet words alone: 사과__01 is not in the set either, yet it stays
  // because it comes from the entries.
  auto limited = asMap(semanticRecords(senses, wn, &lexicon, counts));
  EXPECT_EQ(limited.count(cp("컴퓨터")), 1u);
  EXPECT_EQ(limited.count(cp("능금")), 0u);
  EXPECT_EQ(limited.count(cp("사과__01")), 1u);
}

TEST(HanjaForms, ReadingMatchAndLevel) {
  // A form matches when every Hanja reads as the syllable in its place and every Hangul syllable
  // equals it. 學校長 has one character too many for 학교, 木 does not read 나무, and 배추김치 equals its
  // reading but holds no Hanja at all.
  struct Case {
    const char* form;
    const char* reading;
    bool match;
  } cases[] = {
      {"學校", "학교", true},       {"學校長", "학교", false}, {"木", "나무", false},
      {"報恩대추", "보은대추", true}, {"배추김치", "배추김치", false}, {"學교", "학생", false},
      {"", "", false},              {"Ab", "학교", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(formMatchesReading(utf8ToUtf16(c.form), utf8ToUtf16(c.reading)), c.match) << c.form;
  std::set<char32_t> basic = {0x5B78, 0x6821};  // 學 校
  // Level 3 needs every Hanja to be in the basic set. Hangul is passed over, so 學생 still gets 3,
  // while 生 is missing from the set and turns 學生 into -1.
  EXPECT_EQ(hanjaLevel(utf8ToUtf16("學校"), basic), 3);
  EXPECT_EQ(hanjaLevel(utf8ToUtf16("學생"), basic), 3);
  EXPECT_EQ(hanjaLevel(utf8ToUtf16("學生"), basic), -1);
}

TEST_F(EnrichFixture, HanjaPairsFromOriginsThenTheWordList) {
  std::map<std::string, std::vector<std::string>> list;
  std::set<char32_t> basic;
  {
    std::ifstream l(kFixtures + "hanja.txt"), u(kFixtures + "unihan.txt");
    readHanjaWordList(l, list, counts);
    readEducationHanja(u, basic, counts);
  }
  EXPECT_EQ(basic.size(), 9u);
  EXPECT_EQ(counts.get("unihan: malformed code point"), 1);
  EXPECT_EQ(counts.get("hanja list: malformed line"), 1);
  EXPECT_EQ(list.count("가"), 0u);  // single characters are not words
  EXPECT_EQ(list["사과"], (std::vector<std::string>{"沙果", "謝過"}));

  std::vector<PairRecord> narrow, wideRs;
  hanjaRecords(senses, list, basic, nullptr, narrow, wideRs, counts);
  // A value is one spelling, followed by a space and the level if there is one. 사과 is also in the
  // word list, but the entries already cover it, so no bare 사과 key appears.
  std::map<std::string, std::string> expected = {
      {cp("사과__01"), cp("沙果 3")},  // both characters basic
      {cp("사과__02"), cp("謝過")},    // 謝 is not: no level
      {cp("수__10"), cp("手")},
      {cp("등__03"), cp("等")},
      {cp("등__05"), cp("等")},
      {cp("후__08"), cp("後 3")},
      {cp("학생"), cp("學生 3")},
      {cp("국가"), cp("國家 3")},
      {cp("안전"), cp("安全 3")},
      {cp("국가안전"), cp("國家安全 3")},
      {cp("공부"), cp("工夫")},
      {cp("국제선"), cp("國際線")},      // word list, one spelling
      {cp("보은대추"), cp("報恩대추")},  // mixed spelling, syllable for syllable
  };
  EXPECT_EQ(asMap(narrow), expected);
  // The wide value has four places for spellings, filled up with dashes, and then the level if
  // there is one. 사과__01 has two spellings and level 3, which gives 沙果 砂果 - - 3; the narrow value
  // keeps just the first of them.
  std::map<std::string, std::string> expectedWide = {
      {wide("사과__01"), wide("沙果 砂果 - - 3")},
      {wide("사과__02"), wide("謝過 - - -")},
      {wide("수__10"), wide("手 - - -")},
      {wide("등__03"), wide("等 - - -")},
      {wide("등__05"), wide("等 - - -")},
      {wide("후__08"), wide("後 - - - 3")},
      {wide("학생"), wide("學生 - - - 3")},
      {wide("국가"), wide("國家 - - - 3")},
      {wide("안전"), wide("安全 - - - 3")},
      {wide("국가안전"), wide("國家安全 - - - 3")},
      {wide("공부"), wide("工夫 - - -")},
      {wide("국제선"), wide("國際線 - - -")},
      {wide("보은대추"), wide("報恩대추 - - -")},
  };
  EXPECT_EQ(asMap(wideRs), expectedWide);
  // 學校長 (entry) and 木, 배추김치 (word list) do not spell their readings.
  EXPECT_EQ(counts.get("hanja_mapping: form does not match the reading"), 3);
  EXPECT_EQ(counts.get("hanja_mapping: form from the word list"), 2);
}

TEST_F(EnrichFixture, CompoundSplitsFromSeedsAndSpacedHeadwords) {
  std::vector<CompoundSource> seeds;
  {
    std::ifstream in(kFixtures + "data/lexicons/mecab-ko-dic-seed/NNP.csv");
    readSeedCompounds(in, seeds, counts);
  }
  EXPECT_EQ(counts.get("seed csv: short row"), 1);
  EXPECT_EQ(counts.get("seed csv: unterminated quote"), 1);
  // Malformed rows take up no place in the list, so the index used below counts good rows only.
  ASSERT_EQ(seeds.size(), 5u);
  EXPECT_EQ(seeds[2].word, "쉼표,이름");  // a quoted comma stays in its field

  // Two sources feed one result: seed rows that bring their own parts, and headwords whose caret
  // marks the cut.
  auto m = asMap(compoundRecords(seeds, senses.spacedHeadwords, senses, counts));
  std::map<std::string, std::string> expected = {
      {cp("국제선/NNG"), cp("국제/NNG+선/NNG")},
      {cp("서울역/NNP"), cp("서울/NNP+역/NNG")},
      {cp("사흘후/NNG"), cp("사흘/NNG+후__08/NNG")},  // parts carry the fixed numbers
      {cp("국가안전/NNG"), cp("국가/NNG+안전/NNG")},  // 국가^안전
  };
  EXPECT_EQ(m, expected);
  // A rejected word leaves no record at all, which is why the map above must match exactly and not
  // merely contain the good words.
  EXPECT_EQ(counts.get("separate_compound: parts do not spell the word"), 1);  // 안전국가
  EXPECT_EQ(counts.get("separate_compound: part with an unknown tag"), 1);     // ,/SC
}

TEST(CsvLine, QuotesAndEscapedQuotes) {
  std::vector<std::string> f;
  // The comma at the end of the line opens one more field, which is empty, and a doubled quote
  // inside quotes stands for a single one.
  ASSERT_TRUE(splitCsvLine("a,\"b,c\",\"d\"\"e\",", f));
  EXPECT_EQ(f, (std::vector<std::string>{"a", "b,c", "d\"e", ""}));
  EXPECT_FALSE(splitCsvLine("\"open", f));
}

// head is the zero-based position of the governing eojeol in the same sentence, or -1 for the
// root.
CorpusEojeol ej(const char* surface, std::vector<CorpusMorpheme> ms, int head) {
  CorpusEojeol e;
  e.surface = surface;
  e.morphemes = std::move(ms);
  e.head = head;
  return e;
}

// The number of copies matters. Verbs paired with a particle in two sentences reach the pattern
// list, and those seen in one do not. The sentence with head 7 is added three times so that it
// would clear that bar if its head were not ignored.
std::vector<CorpusSentence> smallCorpus() {
  std::vector<CorpusSentence> c;
  auto add = [&](std::vector<CorpusEojeol> es, int times) {
    for (int i = 0; i < times; ++i) {
      CorpusSentence s;
      s.eojeol = es;
      c.push_back(s);
    }
  };
  add({ej("친구와", {{"친구", "NNG"}, {"와", "JKB"}}, 1),
       ej("싸웠다", {{"싸우", "VV"}, {"었", "EP"}, {"다", "EF"}}, -1)}, 2);
  add({ej("밥을", {{"밥", "NNG"}, {"을", "JKO"}}, 1), ej("먹었다", {{"먹", "VV"}, {"었", "EP"}, {"다", "EF"}}, -1)}, 2);
  add({ej("숙제를", {{"숙제", "NNG"}, {"를", "JKO"}}, 1), ej("했다", {{"하", "VV"}, {"았", "EP"}, {"다", "EF"}}, -1)}, 2);
  add({ej("공부했다", {{"공부", "NNG"}, {"하", "XSV"}, {"았", "EP"}, {"다", "EF"}}, -1)}, 1);
  add({ej("학교에", {{"학교", "NNG"}, {"에", "JKB"}}, 1), ej("갔다", {{"가", "VV"}, {"았", "EP"}, {"다", "EF"}}, -1)}, 1);
  add({ej("동생과", {{"동생", "NNG"}, {"과", "JKB"}}, 1), ej("같다", {{"같", "VA"}, {"다", "EF"}}, -1)}, 1);
  // A head outside the sentence is ignored.
  add({ej("밥을", {{"밥", "NNG"}, {"을", "JKO"}}, 7)}, 3);
  return c;
}

TEST_F(EnrichFixture, CorpusListsFromTreebankHeads) {
  auto corpus = smallCorpus();
  // The key is the verb of the head eojeol and the value is the particle of its dependent: 밥을
  // under 먹었다 gives 먹/VV with 을.
  auto pats = asMap(predicatePatternRecords(corpus, counts));
  std::map<std::string, std::string> expected = {
      {cp("싸우/VV"), cp("와")},
      {cp("먹/VV"), cp("을")},
      {cp("하__01/VV"), cp("를")},  // the convention's sense number
  };
  EXPECT_EQ(pats, expected);  // 가/VV and 같/VA were seen once only

  // 공부했다 occurs once and is still listed, so the bar of two sightings does not apply here.
  EXPECT_EQ(hadaFormLines(corpus, senses, counts), (std::vector<std::string>{cp("공부/NNG 공부하/VV")}));
  // 닮 does not occur in the corpus and comes from the phrases of the entries, while 싸우 comes from
  // 친구와 싸웠다. 같 has 과 before it too, but in one sentence only.
  EXPECT_EQ(wagwaWordLines(corpus, senses.comitativePhrases, senses, counts),
            (std::vector<std::string>{cp("닮/VV"), cp("싸우/VV")}));
}

TEST(EnrichSources, ReadWholeFileReportsMissingAndBrokenFiles) {
  std::string out, error;
  EXPECT_FALSE(readWholeFile(kFixtures + "no-such-file.txt", out, &error));
  EXPECT_NE(error.find("no-such-file"), std::string::npos);
  fs::path dir = fs::temp_directory_path() / ("pramek-enrich-bz-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::ofstream f(dir / "broken.bz2", std::ios::binary);
    // The text starts like a bzip2 header, but no valid block follows, so the failure arises while
    // decompressing and not while opening the file.
    f << "BZh9 this is not a bzip2 stream";
  }
  error.clear();
  EXPECT_FALSE(readWholeFile((dir / "broken.bz2").string(), out, &error));
  EXPECT_FALSE(error.empty());
  // The output must be empty after a failure, so that no caller goes on with part of a file.
  EXPECT_TRUE(out.empty());
  fs::remove_all(dir);
}

TEST(EnrichBuild, WritesEveryPairAndListDeterministically) {
  fs::path base = fs::temp_directory_path() / ("pramek-enrich-" + std::to_string(::getpid()));
  // Process ids are reused, so a folder left by an earlier run could otherwise mix its files with
  // the new ones.
  fs::remove_all(base);
  auto corpus = smallCorpus();
  EnrichOptions opt;
  opt.dataDir = kFixtures + "data";
  opt.hanjaWordList = kFixtures + "hanja.txt";
  opt.unihanMappings = kFixtures + "unihan.txt";
  opt.wordnetNouns = kFixtures + "data.noun";
  opt.corpus = &corpus;
  std::ostringstream log;
  opt.progress = &log;
  std::string error;
  for (const char* run : {"a", "b"}) {
    opt.outDir = (base / run).string();
    EnrichSummary summary;
    ASSERT_TRUE(buildEnrichmentPairs(opt, summary, error)) << error;
    ASSERT_EQ(summary.pairs.size(), 9u);
    for (const auto& p : summary.pairs) {
      // Summary entries ending in .txt are plain line lists without an index file; the others are
      // .dic and .idx pairs. The length test comes first because size() - 4 would wrap around for
      // a shorter name.
      if (p.name.size() > 4 && p.name.compare(p.name.size() - 4, 4, ".txt") == 0) {
        EXPECT_GT(p.records, 0u) << p.name;
        continue;
      }
      auto rs = readBody(opt.outDir + "/" + p.name + ".dic");
      EXPECT_EQ(rs.size(), p.records) << p.name;
      EXPECT_GT(p.records, 0u) << p.name;
      EXPECT_TRUE(fs::exists(opt.outDir + "/" + p.name + ".idx")) << p.name;
    }
    EXPECT_NE(formatEnrichSummary(summary).find("wsd_info_UCS2LE: "), std::string::npos);
  }
  EXPECT_NE(log.str().find("enrich: wsd_info: "), std::string::npos);
  // Same sources, same bytes; the twins match their CP949 pairs record for record.
  for (const auto& e : fs::directory_iterator(base / "a"))
    EXPECT_EQ(fileBytes(e.path()), fileBytes(base / "b" / e.path().filename())) << e.path();
  auto narrow = readBody((base / "a" / "wsd_info.dic").string());
  auto wideRs = readBody((base / "a" / "wsd_info_UCS2LE.dic").string());
  // Sizes are compared before the maps because asMap() would hide a repeated key. The maps then
  // leave the order of records in the wide file open.
  ASSERT_EQ(wideRs.size(), narrow.size());
  EXPECT_EQ(asMap(wideRs), asMap(wideTwin(narrow)));
  EXPECT_EQ(fileBytes(base / "a" / "wagwa-des-noun-verb.txt"), cp("닮/VV") + "\n" + cp("싸우/VV") + "\n");

  // A missing source leaves its pair out and says so; the others are still built. The
  // standalone entry point for that pair fails.
  opt.outDir = (base / "c").string();
  opt.wordnetNouns = kFixtures + "missing-data.noun";
  EnrichSummary partial;
  // The build still returns true with one source missing; the gap shows up as 8 outputs instead of
  // 9 and as a counter that names the file.
  ASSERT_TRUE(buildEnrichmentPairs(opt, partial, error)) << error << "\n" << log.str();
  EXPECT_EQ(partial.pairs.size(), 8u);
  EXPECT_FALSE(fs::exists(base / "c" / "semantic_ctg.dic"));
  EXPECT_TRUE(fs::exists(base / "c" / "hanja_mapping.dic"));
  EXPECT_EQ(partial.counts.get("enrich: semantic_ctg not built, cannot read " + opt.wordnetNouns), 1);
  EnrichSummary one;
  EXPECT_FALSE(buildSemanticPair(opt, one, error));
  EXPECT_NE(error.find("missing-data.noun"), std::string::npos);
  // Without the entries nothing is built.
  opt.dataDir = kFixtures + "no-data";
  opt.outDir = (base / "d").string();
  EnrichSummary none;
  EXPECT_FALSE(buildEnrichmentPairs(opt, none, error));
  // opt.wordnetNouns still points to a missing file as well, yet the error has to name the
  // entries, since every pair depends on them.
  EXPECT_NE(error.find("nikl-entries.jsonl"), std::string::npos);
  EXPECT_TRUE(none.pairs.empty());
  fs::remove_all(base);
}

}  // namespace
}  // namespace pramek::builder

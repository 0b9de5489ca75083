// The name model's counts from the lexicons and the ckma records written from them.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "builder/names.h"
#include "text/codepage.h"

namespace pramek::builder {
namespace {

class NameCountsTest : public ::testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pramek-names-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern + "/";
    std::filesystem::create_directory(dir + "seed");
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  void write(const std::string& name, const std::string& text) {
    std::ofstream(dir + name, std::ios::binary) << text;
  }
};

TEST(NameEntriesTest, OnlySurnamePlusTwoSyllablesIsAPerson) {
  struct C {
    const char* entry;
    bool person;
  } cases[] = {
      {"김영철", true},  {"이수", false},     {"박영철수", false},
      {"책상철", false},  // 책 is no surname
      {"김A철", false},  {"김영ㅊ", false}, {"", false},
  };
  for (const C& c : cases) {
    NameCounts counts;
    EXPECT_EQ(addPersonEntry(counts, c.entry), c.person) << c.entry;
    EXPECT_EQ(counts.people, c.person ? 1 : 0) << c.entry;
  }
  NameCounts counts;
  addPersonEntry(counts, "김영철");
  addPersonEntry(counts, "김수영");
  EXPECT_EQ(counts.surname["김"], 2);
  EXPECT_EQ(counts.first["영"], 1);
  EXPECT_EQ(counts.last["영"], 1);
  EXPECT_EQ(counts.first["수"], 1);
  EXPECT_EQ(counts.last["철"], 1);
}

TEST(NameEntriesTest, BackgroundNounsOfTwoToFourSyllables) {
  NameCounts counts;
  EXPECT_TRUE(addBackgroundNoun(counts, "사과"));
  EXPECT_TRUE(addBackgroundNoun(counts, "사과나무"));
  EXPECT_FALSE(addBackgroundNoun(counts, "사"));
  EXPECT_FALSE(addBackgroundNoun(counts, "사과나무숲"));
  EXPECT_EQ(counts.nouns, 2);
  EXPECT_EQ(counts.background["사"], 2);
  EXPECT_EQ(counts.background["무"], 1);
}

// People from KOMORAN's NNP entries, minus the seed lexicon's places; the records hold
// the counts of every syllable a name holds, and the totals.
TEST_F(NameCountsTest, CountsPeopleAndWritesRecords) {
  write("dic.word",
        "김영철\tNNP:3\n"
        "김포시\tNNP:40\n"       // a place of the seed lists
        "박영수\tNNP:1\tNNG:2\n"  // both a person and a noun
        "영수증\tNNG:50\n"
        "broken line\n"
        "서울\tNNP:100\n");
  write("seed/Place.csv", "김포시,0,0,0,NNP,지명,F,김포시,*,*,*,*\n");
  write("seed/Wikipedia.csv", "박영수,0,0,0,NNP,인명,F,박영수,*,*,*,*\n");
  std::map<std::string, int64_t> skipped;
  const NameCounts counts = countNames(dir + "dic.word", dir + "seed/", skipped);
  EXPECT_EQ(counts.people, 2);
  EXPECT_EQ(counts.nouns, 2);
  EXPECT_EQ(skipped["name model: not a person"], 1);
  EXPECT_EQ(counts.surname.count("김"), 1u);
  EXPECT_EQ(counts.last.count("시"), 0u);

  std::map<std::string, std::string> records;
  for (const auto& r : nameModelRecords(counts)) records[cp949ToUtf8(r.key)] = r.value;
  // Background: 박영수 (3 syllables) and 영수증 (3): 영 twice, 수 twice, 박 and 증 once.
  EXPECT_EQ(records["name:"], "4 S 2 F 2 L 2 B 6");
  EXPECT_EQ(records["name:김"], "4 S 1 F 0 L 0 B 0");
  EXPECT_EQ(records["name:영"], "4 S 0 F 2 L 0 B 2");
  EXPECT_EQ(records["name:수"], "4 S 0 F 0 L 1 B 2");
  EXPECT_EQ(records.count("name:증"), 0u);  // a syllable no name holds
  EXPECT_EQ(records.size(), 6u);             // totals, 김 박 영 철 수
}

TEST_F(NameCountsTest, NoPeopleNoRecords) {
  std::map<std::string, int64_t> skipped;
  EXPECT_TRUE(nameModelRecords(countNames(dir + "missing", dir + "seed/", skipped)).empty());
  write("dic.word", "영수증\tNNG:50\n");
  EXPECT_TRUE(nameModelRecords(countNames(dir + "dic.word", dir + "seed/", skipped)).empty());
}

// Proper nouns of the seed lists become NNP pieces only where no source spells them yet
// and they are not a sequence of known nouns of two syllables or more; malformed lines,
// one-syllable entries, other tags and the encyclopedia titles are left out.
TEST_F(NameCountsTest, SeedProperNounsFillOnlyUnknownSpellings) {
  write("seed/Place.csv",
        "가가라강,0,0,0,NNP,지명,T,가가라강,Preanalysis,NNP,NNG,가가라/NNP/지명+강/NNG/*\n"
        "서울,0,0,0,NNP,지명,T,서울,*,*,*,*\n"  // already known
        "강,0,0,0,NNP,지명,T,강,*,*,*,*\n"      // one syllable
        "broken\n");
  write("seed/Wikipedia.csv", "마사소이트,0,0,0,NNP,*,F,마사소이트,*,*,*,*\n");  // not read
  write("seed/NNP.csv",
        "가가라강,0,0,0,NNP,*,T,가가라강,*,*,*,*\n"  // a second list repeats it
        "나노기술,0,0,0,NNG,*,F,나노기술,*,*,*,*\n"  // not a proper noun
        "KBS홀,0,0,0,NNP,*,F,KBS홀,*,*,*,*\n"
        "종교개혁,0,0,0,NNP,*,F,종교개혁,*,*,*,*\n"  // 종교 + 개혁
        "덕천역,0,0,0,NNP,*,F,덕천역,*,*,*,*\n");  // 역 alone is one syllable
  auto key = [](const char* utf8) { return utf8ToCp949(utf8); };
  KeyCounts ckma;
  ckma.add(key("서울"), key("서울") + "/NNP#", 10);
  ckma.add(key("종교"), key("종교") + "/NNG", 10);
  ckma.add(key("개혁"), key("개혁") + "/NNG#", 10);
  ckma.add(key("역"), key("역") + "/NNG", 10);
  std::map<std::string, int64_t> skipped;
  EXPECT_EQ(addSeedProperNouns(ckma, dir + "seed/", 2, skipped), 2);
  ASSERT_EQ(ckma.map.count(key("가가라강")), 1u);
  const Counts& added = ckma.map.at(key("가가라강"));
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added.begin()->first, key("가가라강") + "/NNP");
  EXPECT_EQ(added.begin()->second, 2);
  EXPECT_EQ(ckma.map.at(key("서울")).size(), 1u);
  EXPECT_EQ(ckma.map.count(key("덕천역")), 1u);
  EXPECT_EQ(ckma.map.count(key("종교개혁")), 0u);
  EXPECT_EQ(ckma.map.size(), 6u);
  EXPECT_EQ(skipped["mecab-ko-dic-seed/Place.csv: wrong column count"], 1);
  EXPECT_EQ(skipped["mecab-ko-dic-seed/Place.csv: not two or more Hangul syllables"], 1);
  EXPECT_EQ(skipped["seed proper nouns: a sequence of known nouns"], 1);
  EXPECT_EQ(addSeedProperNouns(ckma, dir + "missing/", 2, skipped), 0);
}

// A noun after which a noun alone was mostly a person becomes a cue; one after places
// (스타디움), one after common nouns, or one seen with fewer than three people does not.
TEST(ProperNounCuesTest, NounsAfterPeople) {
  auto eojeol = [](const char* surface, std::vector<CorpusMorpheme> ms) {
    return CorpusEojeol{surface, std::move(ms), -1};
  };
  std::vector<CorpusSentence> corpus;
  auto pair = [&](const char* name, const char* tag, const char* next, const char* nextTag) {
    CorpusSentence s;
    s.eojeol.push_back(eojeol(name, {{name, tag}}));
    s.eojeol.push_back(eojeol(next, {{next, nextTag}}));
    corpus.push_back(std::move(s));
  };
  for (const char* name : {"김영철", "박수진", "이민호", "신"}) pair(name, "NNP", "대통령", "NNG");
  pair("미국", "NNG", "대통령", "NNG");
  for (const char* name : {"웸블리", "에미레이츠", "올림픽"}) pair(name, "NNP", "스타디움", "NNG");
  for (const char* name : {"김영철", "박수진", "이민호"}) pair(name, "NNP", "사진", "NNG");
  for (const char* noun : {"가족", "학교", "여행", "바다"}) pair(noun, "NNG", "사진", "NNG");
  for (const char* name : {"김영철", "박수진"}) pair(name, "NNP", "교수", "NNG");
  // A name with a particle, or a particle starting the next eojeol, is not counted.
  CorpusSentence s;
  s.eojeol.push_back(eojeol("김영철이", {{"김영철", "NNP"}, {"이", "JKS"}}));
  s.eojeol.push_back(eojeol("교수", {{"교수", "NNG"}}));
  corpus.push_back(s);
  s.eojeol[0] = eojeol("이민호", {{"이민호", "NNP"}});
  s.eojeol[1] = eojeol("는", {{"는", "JX"}});
  corpus.push_back(s);

  const auto counts = countProperNounCues(corpus);
  ASSERT_EQ(counts.count("대통령"), 1u);
  EXPECT_EQ(counts.at("대통령").proper, 4);
  EXPECT_EQ(counts.at("대통령").people, 4);
  EXPECT_EQ(counts.at("대통령").common, 1);
  EXPECT_EQ(counts.at("스타디움").people, 0);
  EXPECT_EQ(counts.at("교수").proper, 2);
  EXPECT_EQ(counts.count("는"), 0u);

  std::map<std::string, std::string> records;
  for (const auto& r : properNounCueRecords(counts)) records[cp949ToUtf8(r.key)] = r.value;
  EXPECT_EQ(records["nnp:대통령"], "P 4 N 4 G 1");
  EXPECT_EQ(records["nnp:"], "P 12 N 9 G 5");
  EXPECT_EQ(records.size(), 2u);  // not 스타디움, 사진 or 교수
  EXPECT_TRUE(properNounCueRecords(countProperNounCues({})).empty());
}

}  // namespace
}  // namespace pramek::builder

#include "builder/enrich_senses.h"

#include "builder/normalize.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pramek::builder {
namespace {

const std::string kFixtures = std::string(PRAMEK_TEST_DATA) + "/builder/enrich_fixtures/";
const std::string kEntries = kFixtures + "data/dictionary/nikl-entries.jsonl";

std::vector<int> numbers(const std::vector<Homograph>* list) {
  std::vector<int> out;
  if (list)
    for (const auto& h : *list) out.push_back(h.number);
  return out;
}

class InventoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(inv.readFile(kEntries, counts, &error)) << error;
  }
  SenseInventory inv;
  EnrichCounts counts;
};

TEST(SenseSuffix, TwoDigitsThenThree) {
  EXPECT_EQ(senseSuffixText(0), "");
  EXPECT_EQ(senseSuffixText(1), "__01");
  EXPECT_EQ(senseSuffixText(99), "__99");
  EXPECT_EQ(senseSuffixText(100), "__100");
}

TEST(SejongTag, PartsOfSpeechAffixesParticlesAndEndings) {
  struct Case {
    const char* pos;
    const char* headword;
    const char* definition;
    const char* tag;
  } cases[] = {
      {"명사", "사과", "과일.", "NNG"},
      {"의존_명사", "것", "", "NNB"},
      {"의존 명사", "것", "", "NNB"},
      {"동사", "먹다", "", "VV"},
      {"형용사", "예쁘다", "", "VA"},
      {"보조_동사", "보다", "", "VX"},
      {"보조_형용사", "싶다", "", "VX"},
      {"부사", "빨리", "걸리는 시간이 짧게.", "MAG"},
      {"부사", "그러나", "앞의 내용과 뒤의 내용이 서로 반대될 때 쓰는 말.", "MAJ"},
      {"부사", "그런데", "이야기를 앞의 내용과 관련시키면서 다른 방향으로 바꿀 때 쓰는 말.", "MAJ"},
      {"부사", "그래도", "뒤 문장의 내용이 앞 문장을 양보한 사실과는 상관이 없음을 나타내는 접속 부사.", "MAJ"},
      {"부사", "이어", "앞의 말이나 행동에 이어서. 계속하여.", "MAG"},
      {"관형사", "새", "", "MM"},
      {"수사", "하나", "", "NR"},
      {"대명사", "나", "", "NP"},
      {"감탄사", "아", "", "IC"},
      {"접사", "맨-", "‘다른 것이 없는’의 뜻을 더하는 접두사.", "XPN"},
      {"접사", "-님", "‘높임’의 뜻을 더하는 접미사.", "XSN"},
      {"접사", "-스럽다", "형용사로 만드는 접미사.", "XSA"},
      {"접사", "-시키다", "동사로 만드는 접미사.", "XSV"},
      {"접사", "-히", "부사로 만드는 접미사.", ""},
      {"어미", "-시-", "높임.", "EP"},
      {"어미", "-다", "서술하는 종결 어미.", "EF"},
      {"어미", "-고", "나열하는 연결 어미.", "EC"},
      {"어미", "-는", "앞의 말이 관형어의 기능을 하게 하는 어미.", "ETM"},
      {"어미", "-기", "앞의 말이 명사의 기능을 하게 하는 어미.", "ETN"},
      {"조사", "이", "주어임을 나타내는 조사.", "JKS"},
      {"조사", "의", "", "JKG"},
      {"조사", "를", "동작이 미치는 대상임을 나타내는 조사.", "JKO"},
      {"조사", "에서", "", "JKB"},
      {"조사", "은", "어떤 대상이 다른 것과 대조됨을 나타내는 조사.", "JX"},
      {"조사", "와", "앞말과 뒷말을 같은 자격으로 이어 주는 조사.", "JC"},
      {"조사", "와", "어떤 일을 함께 하는 상대임을 나타내는 조사.", "JKB"},
      {"조사", "이다", "대상의 속성을 지정하는 뜻을 나타내는 서술격 조사.", "VCP"},
      {"품사 없음", "무엇", "", ""},
      {"특수:파생형", "x", "", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sejongTagOf(c.pos, c.headword, c.definition), c.tag) << c.pos << " " << c.headword;
}

TEST(LexiconLemma, PredicatesLoseTheirDa) {
  EXPECT_EQ(lexiconLemmaOf("먹다", "VV"), "먹");
  EXPECT_EQ(lexiconLemmaOf("-스럽다", "XSA"), "스럽");
  EXPECT_EQ(lexiconLemmaOf("-님", "XSN"), "님");
  EXPECT_EQ(lexiconLemmaOf("-ㄴ-", "EP"), "ㄴ");
  EXPECT_EQ(lexiconLemmaOf("이다", "VCP"), "이");
  EXPECT_EQ(lexiconLemmaOf("먹", "VV"), "");  // a predicate headword must end in 다
}

TEST_F(InventoryTest, HomographsInNumberOrderWithTheirData) {
  const auto* apple = inv.find("사과", "NNG");
  ASSERT_NE(apple, nullptr);
  ASSERT_EQ(numbers(apple), (std::vector<int>{1, 2}));
  EXPECT_EQ((*apple)[0].origins, (std::vector<std::string>{"沙果", "砂果"}));
  EXPECT_EQ((*apple)[0].grade, "초급");
  EXPECT_EQ((*apple)[0].category, "식생활 > 과일");
  EXPECT_EQ((*apple)[0].topic, "음식 주문하기");
  EXPECT_EQ((*apple)[1].origins, (std::vector<std::string>{"謝過"}));
  // Standard-dictionary numbers are read from the headword, and a headword without one
  // is not a homograph.
  EXPECT_EQ(numbers(inv.find("국가안전", "NNG")), (std::vector<int>{0}));
  EXPECT_EQ(numbers(inv.find("싸우", "VV")), (std::vector<int>{0}));
  EXPECT_EQ(numbers(inv.find("스럽", "XSA")), (std::vector<int>{0}));
  EXPECT_EQ(numbers(inv.find("시", "EP")), (std::vector<int>{0}));
  EXPECT_EQ(numbers(inv.find("와", "JC")), (std::vector<int>{1}));
  EXPECT_EQ(numbers(inv.find("와", "JKB")), (std::vector<int>{2}));
  EXPECT_EQ(numbers(inv.find("그리고", "MAJ")), (std::vector<int>{0}));
}

TEST_F(InventoryTest, NumbersTheRulesNameWinOverTheEntries) {
  struct Case {
    const char* lemma;
    const char* tag;
    std::vector<int> numbers;
  } cases[] = {
      {"하", "VV", {1}},       // entry 1
      {"하", "VX", {1}},       // entry 2 -> 01
      {"것", "NNB", {1}},      // entry without homographs -> 01
      {"수", "NNB", {2, 10}},  // entry 3 -> 02, 10 keeps its number
      {"수", "NNG", {2}},      // other tags are left alone
      {"후", "NNG", {8}},      // entry 2 -> 08
  };
  for (const auto& c : cases) EXPECT_EQ(numbers(inv.find(c.lemma, c.tag)), c.numbers) << c.lemma << "/" << c.tag;
  // 등/NNB: the more basic homograph (entry 3, 중급) takes 05; the entry that had 05 gets 03.
  const auto* deung = inv.find("등", "NNB");
  ASSERT_NE(deung, nullptr);
  ASSERT_EQ(numbers(deung), (std::vector<int>{3, 5}));
  EXPECT_EQ((*deung)[1].grade, "중급");
  EXPECT_EQ((*deung)[1].entryNumber, 3);
  EXPECT_TRUE((*deung)[1].fixedNumber);
  EXPECT_EQ((*deung)[0].entryNumber, 5);
  EXPECT_FALSE((*deung)[0].fixedNumber);
}

TEST_F(InventoryTest, AttachGivesOneCandidatePerHomographWithPriors) {
  auto apple = inv.attach("사과", "NNG");
  ASSERT_EQ(apple.size(), 2u);
  EXPECT_EQ(apple[0].lemma, "사과__01");  // 초급 before 중급
  EXPECT_EQ(apple[1].lemma, "사과__02");
  EXPECT_GT(apple[0].prior, apple[1].prior);
  EXPECT_DOUBLE_EQ(apple[0].prior + apple[1].prior, 1.0);

  auto deung = inv.attach("등", "NNB");
  ASSERT_EQ(deung.size(), 2u);
  EXPECT_EQ(deung[0].lemma, "등__05");  // the fixed number first
  EXPECT_EQ(deung[1].lemma, "등__03");

  auto su = inv.attach("수__02", "NNB");  // a suffix already present is replaced
  ASSERT_EQ(su.size(), 2u);
  EXPECT_EQ(su[0].lemma, "수__02");
  EXPECT_EQ(su[1].lemma, "수__10");

  // Outside the inventory: the lemma itself, with the fixed number where there is one.
  struct Case {
    const char* lemma;
    const char* tag;
    const char* out;
  } cases[] = {{"들", "XSN", "들__09"}, {"오래", "MAG", "오래__02"}, {"되", "VV", "되__01"},
               {"먹", "VV", "먹"},      {"것", "NNB", "것__01"},     {"싸우", "VV", "싸우"}};
  for (const auto& c : cases) {
    auto v = inv.attach(c.lemma, c.tag);
    ASSERT_EQ(v.size(), 1u) << c.lemma;
    EXPECT_EQ(v[0].lemma, c.out);
    EXPECT_DOUBLE_EQ(v[0].prior, 1.0);
  }
}

TEST_F(InventoryTest, MalformedEntriesAreCountedByReason) {
  EXPECT_EQ(counts.get("nikl: malformed JSON line"), 3);  // prose, an array, a cut-off line
  EXPECT_EQ(counts.get("nikl: missing lemma or part of speech"), 1);
  EXPECT_EQ(counts.get("nikl: homograph number given as text"), 1);
  EXPECT_EQ(counts.get("nikl: homograph number not a number"), 2);  // "둘" and 1.5
  EXPECT_EQ(counts.get("nikl: field of the wrong type"), 1);         // origin 7
  EXPECT_EQ(counts.get("nikl: part of speech without a Sejong tag"), 1);
  EXPECT_EQ(counts.get("nikl: predicate headword without 다"), 1);
  EXPECT_EQ(counts.get("nikl: entry shadowed by another dictionary's numbering"), 1);
  // The number written as text is kept.
  EXPECT_EQ(numbers(inv.find("배", "NNG")), (std::vector<int>{2}));
}

TEST_F(InventoryTest, KeepsSpacedHeadwordsAndComitativePhrases) {
  EXPECT_EQ(inv.spacedHeadwords, (std::vector<std::pair<std::string, std::string>>{{"국가^안전", "NNG"}}));
  EXPECT_EQ(inv.comitativePhrases,
            (std::vector<std::string>{"아버지와 닮다.", "적과 싸우다.", "친구와 싸우다."}));
}

TEST(InventoryRobustness, EveryPrefixOfTheEntriesReadsWithoutHarm) {
  std::ifstream in(kEntries, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string all = ss.str();
  ASSERT_GT(all.size(), 1000u);
  for (std::size_t cut = 0; cut < all.size(); cut += 61) {
    std::istringstream part(all.substr(0, cut));
    SenseInventory inv;
    EnrichCounts counts;
    inv.read(part, counts);
    for (const auto& [key, list] : inv.entries()) {
      EXPECT_FALSE(key.first.empty());
      EXPECT_FALSE(list.empty());
    }
  }
  // Bytes that are not UTF-8 inside a JSON string make the line malformed, nothing more.
  std::istringstream bad("{\"lemma\": \"\xff\xfe\", \"pos\": \"명사\", \"homograph\": 0}\n");
  SenseInventory inv;
  EnrichCounts counts;
  inv.read(bad, counts);
  EXPECT_TRUE(inv.entries().empty());
  EXPECT_EQ(counts.get("nikl: malformed JSON line"), 1);
}

}  // namespace
}  // namespace pramek::builder

namespace pramek::builder {
namespace {

// On the shared entries (when present beside the project): every number the engine's
// rules name is the first candidate of its morpheme and is backed by an entry.
TEST(InventoryOnSharedData, EveryRuleNumberHasItsEntry) {
  const std::string path = std::string(PRAMEK_SOURCE_DIR) + "/../shared/data/dictionary/nikl-entries.jsonl";
  std::ifstream probe(path);
  if (!probe) GTEST_SKIP() << "no shared data at " << path;
  SenseInventory inv;
  EnrichCounts counts;
  std::string error;
  ASSERT_TRUE(inv.readFile(path, counts, &error)) << error;
  struct Case {
    const char* lemma;
    const char* tag;
    const char* first;
  } cases[] = {
      {"하", "VV", "하__01"},     {"것", "NNB", "것__01"}, {"수", "NNB", "수__02"},   {"되", "VV", "되__01"},
      {"있", "VV", "있__01"},     {"있", "VA", "있__01"},  {"보", "VX", "보__01"},   {"오", "VX", "오__01"},
      {"등", "NNB", "등__05"},    {"후", "NNG", "후__08"}, {"전", "NNG", "전__08"},  {"더", "MAG", "더__01"},
      {"오래", "MAG", "오래__02"}, {"데", "NNB", "데__01"}, {"때", "NNG", "때__01"},  {"들", "XSN", "들__09"},
      {"안", "NNG", "안__01"},    {"조", "NR", "조__05"},  {"조", "NNB", "조__13"},
  };
  for (const auto& c : cases) {
    const auto* list = inv.find(c.lemma, c.tag);
    ASSERT_NE(list, nullptr) << c.lemma << "/" << c.tag;
    auto cands = inv.attach(c.lemma, c.tag);
    ASSERT_FALSE(cands.empty());
    EXPECT_EQ(cands[0].lemma, c.first) << c.tag;
    int fixed = 0;
    for (const auto& h : *list) fixed += h.fixedNumber ? 1 : 0;
    EXPECT_EQ(fixed, 1) << c.lemma << "/" << c.tag;
  }
  EXPECT_GT(inv.homographCount(), 50000u);
}

// Normalisation gives every lemma the inventory knows one homograph number, the same one
// the enrichment pairs are keyed by, and leaves the numbers the rules name alone.
TEST(NormaliseWithInventory, EachKnownLemmaGetsItsMostBasicHomograph) {
  auto entry = [](const char* lemma, const char* pos, int number, const char* grade) {
    return std::string("{\"key\": \"k\", \"source\": \"한국어기초사전\", \"headword\": \"") + lemma +
           "\", \"lemma\": \"" + lemma + "\", \"pos\": \"" + pos + "\", \"homograph\": " +
           std::to_string(number) + ", \"origin\": \"\", \"grade\": \"" + grade +
           "\", \"senses\": [{\"definition\": \"뜻.\"}]}\n";
  };
  std::istringstream in(entry("사과", "명사", 1, "초급") + entry("사과", "명사", 2, "중급") +
                        entry("배", "명사", 1, "없음") + entry("배", "명사", 2, "초급") +
                        entry("배", "명사", 3, "초급") + entry("학교", "명사", 0, "초급") +
                        entry("눈", "명사", 2, "없음") + entry("하다", "동사", 2, "초급") +
                        entry("수", "의존 명사", 1, "없음") + entry("수", "의존 명사", 2, "초급") +
                        entry("-고", "어미", 1, "초급") + entry("-고", "어미", 2, "초급"));
  SenseInventory inv;
  EnrichCounts counts;
  inv.read(in, counts);
  struct Case {
    const char* lemma;
    const char* tag;
    const char* out;
  } cases[] = {
      {"사과", "NNG", "사과__01"},  // several: the more basic grade, which is also lower
      {"배", "NNG", "배__02"},      // several: grade before number, then the lower number
      {"눈", "NNG", "눈__02"},      // one homograph with a number: that number
      {"학교", "NNG", "학교"},      // no homographs: no suffix
      {"하", "VV", "하__01"},       // rule-named: 01 although the entry says 2
      {"수", "NNB", "수__02"},      // rule-named and the basic one agree
      {"먹", "VV", "먹"},           // outside the inventory
      {"사과", "VV", "사과"},       // another tag of a known lemma
      {"고", "EC", "고"},           // endings and particles stay plain despite homographs
  };
  NormaliseOptions opt;
  opt.senses = &inv;
  for (const auto& c : cases) {
    std::vector<CorpusMorpheme> ms{{c.lemma, c.tag}};
    normaliseMorphemes(ms, opt);
    EXPECT_EQ(ms[0].lemma, c.out) << c.lemma << "/" << c.tag;
  }
  // The inventory only adds where sense numbers are wanted at all.
  opt.addSenses = false;
  std::vector<CorpusMorpheme> ms{{"사과__02", "NNG"}};
  normaliseMorphemes(ms, opt);
  EXPECT_EQ(ms[0].lemma, "사과");
  // Without an inventory only the rule-named numbers are given.
  std::vector<CorpusMorpheme> plain{{"사과", "NNG"}, {"를", "JKO"}, {"하", "VV"}};
  normaliseMorphemes(plain);
  EXPECT_EQ(joinAnalysis(plain), "사과/NNG+를/JKO+하__01/VV");
}

}  // namespace
}  // namespace pramek::builder

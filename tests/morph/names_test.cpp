// The name model: log odds of surname + given-name syllables, and the proper-noun
// candidates the analyzer adds for a run that starts with a likely name.
#include <algorithm>
#include <cmath>
#include <limits>

#include "morph_fixture.h"

namespace pramek::testing {
namespace {

// Model records (see the builder's name model), and a lexicon in which 김영철 splits
// into two known nouns and whose first two syllables are a word (so the guessing rule
// without the model keeps a guessed 김영철 a common noun, as it keeps 인쇄본).
const std::vector<std::pair<const char*, const char*>> kModel = {
    {"name:", "4 S 100 F 100 L 100 B 1000"},
    {"name:김", "4 S 40 F 1 L 1 B 10"},
    {"name:박", "4 S 20 F 0 L 0 B 10"},
    {"name:영", "4 S 0 F 20 L 5 B 10"},
    {"name:철", "4 S 0 F 2 L 15 B 10"},
    {"name:상", "4 S 0 F 3 L 3 B 200"},
};
const std::vector<std::pair<const char*, const char*>> kPieces = {
    {"김영", "1 김영/NNG# 5"},
    {"철", "1 철/NNG 30"},
    {"박영철", "1 박영철/NNG 3"},
};

class NameModelTest : public MorphTest {
 protected:
  void buildWith(bool model) {
    installConfig(cfg);
    std::vector<PairRecord> records = readFixture(fixturePath("ckma.txt"));
    for (const auto& [k, v] : kPieces) records.push_back({K(k), K(v)});
    // A proper noun at the start of a word connects as a common noun does.
    const double firstNoun = 0.8;
    records.push_back({"FIR NNP", std::string(reinterpret_cast<const char*>(&firstNoun), 8)});
    if (model)
      for (const auto& [k, v] : kModel) records.push_back({K(k), K(v)});
    std::string error;
    ASSERT_TRUE(writePair(dir + "ckma", records, chooseModuli(64), &error)) << error;
    ASSERT_TRUE(writePair(dir + "nounAttributeM", readFixture(fixturePath("nounAttributeM.txt")),
                          chooseModuli(8), &error))
        << error;
    std::string loadErrors;
    loadFixturePairs(dir, ckma, attributes, 1u << 24, loadErrors);
    analyzer = std::make_unique<MorphAnalyzer>(dir, &errors, ckma, attributes);
  }

  std::string best(const std::string& eojeol) {
    EojeolRecord out;
    analyzeEojeol(*analyzer, K(eojeol), out);
    if (out.candidates.empty()) return "";
    const auto top = std::max_element(out.candidates.begin(), out.candidates.end(),
                                      [](const Candidate& x, const Candidate& y) { return x.score < y.score; });
    return U(top->analysis);
  }

  bool listed(const std::string& eojeol, const std::string& analysis) {
    EojeolRecord out;
    analyzeEojeol(*analyzer, K(eojeol), out);
    return std::any_of(out.candidates.begin(), out.candidates.end(),
                       [&](const Candidate& c) { return U(c.analysis) == analysis; });
  }
};

TEST_F(NameModelTest, LogOddsFromTheSyllableCounts) {
  buildWith(true);
  ASSERT_TRUE(analyzer->nameModel.present);
  const double inf = std::numeric_limits<double>::infinity();
  // Hand-computed: shares smoothed by half a count over 2,000 syllables, against the
  // background share of the same syllable.
  const double surname = std::log((40.5 / 1100) / (10.5 / 2000));
  struct C {
    const char* word;
    double odds;
  } cases[] = {
      {"김영철", surname + std::log((20.5 / 1100) / (10.5 / 2000)) +
                     std::log((15.5 / 1100) / (10.5 / 2000))},
      // 상 is a noun syllable far more than a name's.
      {"김상철", surname + std::log((3.5 / 1100) / (200.5 / 2000)) +
                     std::log((15.5 / 1100) / (10.5 / 2000))},
      // One given-name syllable: the mean of its two positions.
      {"김영", surname + std::log((20.5 / 1100 + 5.5 / 1100) / 2 / (10.5 / 2000))},
      // Each given-name syllable counted at its own position (철 first twice, 영 last
      // five times).
      {"김철영", surname + std::log((2.5 / 1100) / (10.5 / 2000)) +
                     std::log((5.5 / 1100) / (10.5 / 2000))},
      {"영철수", -inf},    // 영 is no surname
      {"김했철", -inf},    // a syllable no name holds
      {"김영철수", -inf},  // four syllables
      {"김", -inf},
  };
  for (const C& c : cases) {
    const double got = nameLogOdds(*analyzer, K(c.word));
    if (std::isinf(c.odds)) {
      EXPECT_TRUE(std::isinf(got) && got < 0) << c.word << " " << got;
    } else {
      EXPECT_NEAR(got, c.odds, 1e-9) << c.word;
    }
  }
}

TEST_F(NameModelTest, NoModelNoOdds) {
  buildWith(false);
  EXPECT_FALSE(analyzer->nameModel.present);
  EXPECT_TRUE(std::isinf(nameLogOdds(*analyzer, K("김영철"))));
}

// The model adds the whole name as NNP, alone and before a particle, scored above the
// split into known nouns and above the guessed common noun.
TEST_F(NameModelTest, LikelyNameBecomesTheBestCandidate) {
  struct C {
    const char* eojeol;
    const char* withModel;
    const char* without;
  } cases[] = {
      {"김영철", "김영철/NNP", "김영/NNG+철/NNG"},
      {"김영철을", "김영철/NNP+을/JKO", "김영철/NNG+을/JKO"},
  };
  buildWith(false);
  for (const C& c : cases) EXPECT_EQ(best(c.eojeol), c.without) << c.eojeol;
  analyzer.reset();
  releaseSlot(ckma);
  releaseSlot(attributes);
  buildWith(true);
  for (const C& c : cases) EXPECT_EQ(best(c.eojeol), c.withModel) << c.eojeol;

}

TEST_F(NameModelTest, KnownNounIsNotProposedAsName) {
  buildWith(true);
  // Likely enough as a name, but 박영철 is a noun piece of the lexicon.
  EXPECT_GT(nameLogOdds(*analyzer, K("박영철")), 3.0);
  EXPECT_FALSE(listed("박영철", "박영철/NNP"));
  EXPECT_TRUE(listed("박영철", "박영철/NNG"));
}

// The syllable counts are read once and kept: what is kept must follow a user entry added
// for a syllable and a reload of the lexicon.
TEST_F(NameModelTest, KeptCountsFollowTheUserDictionaryAndTheLexicon) {
  buildWith(true);
  const double surname = std::log((40.5 / 1100) / (10.5 / 2000));
  const double rest = std::log((20.5 / 1100) / (10.5 / 2000)) + std::log((15.5 / 1100) / (10.5 / 2000));
  EXPECT_NEAR(nameLogOdds(*analyzer, K("김영철")), surname + rest, 1e-9);
  // A whole-word user entry S adds 500 times the record's best count (40) to S.
  analyzer->userDictionary.add(K("name:김"), "S#");
  EXPECT_NEAR(nameLogOdds(*analyzer, K("김영철")),
              std::log((20040.5 / 1100) / (10.5 / 2000)) + rest, 1e-9);

  // The same slot reloaded with other counts for 김 (and no user dictionary change).
  analyzer->userDictionary.clear();
  EXPECT_NEAR(nameLogOdds(*analyzer, K("김영철")), surname + rest, 1e-9);
  std::vector<PairRecord> records = readFixture(fixturePath("ckma.txt"));
  for (const auto& [k, v] : kModel)
    records.push_back({K(k), std::string(k) == "name:김" ? K("4 S 40 F 1 L 1 B 100") : K(v)});
  std::string error;
  ASSERT_TRUE(writePair(dir + "ckma", records, chooseModuli(64), &error)) << error;
  releaseSlot(ckma);
  std::string loadErrors;
  uint32_t used = 0;
  loadIndex(ckma, dir + "ckma.idx", 1u << 24, used, loadErrors);
  loadDic(ckma, dir + "ckma.dic", 1u << 24, used, loadErrors);
  EXPECT_NEAR(nameLogOdds(*analyzer, K("김영철")),
              std::log((40.5 / 1100) / (100.5 / 2000)) + rest, 1e-9);
}

}  // namespace
}  // namespace pramek::testing

// The sentence-context sense model: features, the record format and its damage, the
// choice, and the stage after tagging on a pair written to disk.
#include "tagger/sense_context.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "lexicon/pair_writer.h"
#include "tagger_fixture.h"

namespace fs = std::filesystem;

namespace pramek::test {
namespace {

std::vector<MorphemeList> parsed(const std::vector<std::string>& analyses) {
  std::vector<MorphemeList> out;
  for (const auto& a : analyses) {
    MorphemeList ms;
    const std::string text = K(a);
    for (std::string_view piece : splitAnalysis(text)) {
      Morpheme m;
      m.text.assign(piece);
      parseMorpheme(m);
      ms.push_back(m);
    }
    out.push_back(ms);
  }
  return out;
}

double weightOf(const std::vector<SenseFeature>& fs, const std::string& utf8) {
  for (const auto& f : fs)
    if (U(f.text) == utf8) return f.weight;
  return 0;
}

TEST(SenseContextFeatures, AttachedHeadDependentsAndWordsByDistance) {
  // 껍질을 벗긴 배를 맛있게 먹었다 .
  auto s = parsed({"껍질/NNG+을/JKO", "벗기/VV+ㄴ/ETM", "배__01/NNG+를/JKO", "맛있/VA+게/EC",
                   "먹__02/VV+었/EP+다/EF+./SF"});
  std::vector<int> heads = senseHeads(s);
  EXPECT_EQ(heads, (std::vector<int>{1, 3, 3, 4, -1}));
  SenseWeights w;
  w.decay = 1;
  w.head = 2;
  w.dependent = 3;
  std::vector<SenseFeature> fs;
  senseFeatures(s, heads, 2, 0, w, fs);
  EXPECT_EQ(weightOf(fs, "p를/JKO"), w.attached);
  EXPECT_EQ(weightOf(fs, "h맛있/VA"), 2);
  // Content words without sense numbers, weighted by distance; the headword itself and
  // particles and endings are no context words.
  EXPECT_EQ(weightOf(fs, "w벗기/VV"), 1);
  EXPECT_EQ(weightOf(fs, "w껍질/NNG"), 0.5);
  EXPECT_EQ(weightOf(fs, "w먹/VV"), 0.5);
  EXPECT_EQ(weightOf(fs, "w배/NNG"), 0);
  EXPECT_EQ(weightOf(fs, "w를/JKO"), 0);
  // 먹었다 heads 맛있게; its dependents are the words whose head it is.
  senseFeatures(s, heads, 4, 0, w, fs);
  EXPECT_EQ(weightOf(fs, "d맛있/VA"), 3);
  EXPECT_EQ(weightOf(fs, "p었/EP"), w.attached);
  // An eojeol that is only an auxiliary heads nothing: the argument attaches to the verb.
  auto aux = parsed({"수익/NNG+을/JKO", "거두/VV+고/EC", "있/VX+다/EF"});
  EXPECT_EQ(senseHeads(aux), (std::vector<int>{1, -1, -1}));
  // Categories of context nouns come from the callback, scaled by their weight.
  std::vector<SenseFeature> cats = {{K("c과일"), 1, senseFeatureHash(K("c과일"))}};
  senseFeatures(s, heads, 2, 0, w, fs, [&](int k, int j) {
    return U(s[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)].lemma) == "껍질" ? &cats : nullptr;
  });
  EXPECT_EQ(weightOf(fs, "c과일"), 0.5 * w.category);
}

// The engine works the features out on views of the analyses; they must be the ones
// the builder counted (same hashes, same weights), malformed morphemes included.
TEST(SenseContextFeatures, TheEnginesFeaturesAreTheBuildersFeatures) {
  const std::vector<std::string> utf8 = {"껍질/NNG+을/JKO", "벗기/VV+ㄴ/ETM", "배__01/NNG+를/JKO",
                                         "x", "사과__123/NNG", "맛있/VA+게/EC", "가__01/VX+았/EP+다/EF+./SF"};
  auto s = parsed(utf8);
  std::vector<std::string> analyses;
  for (const auto& a : utf8) analyses.push_back(K(a));
  SenseWeights w;
  w.decay = 0.7;
  w.head = 2;
  for (std::size_t e = 0; e < s.size(); ++e)
    for (std::size_t m = 0; m < s[e].size(); ++m) {
      std::vector<SenseFeature> slow, fast;
      senseFeatures(s, senseHeads(s), int(e), int(m), w, slow);
      senseFeaturesOfAnalyses(analyses, int(e), int(m), w, fast);
      std::map<uint64_t, double> a, b;
      for (const auto& f : slow) a[senseFeatureHash(f.text)] = f.weight;
      for (const auto& f : fast) b[f.hash] = f.weight;
      EXPECT_EQ(a, b) << e << " " << m;
    }
}

// 배: 1 belly, 2 boat, 3 pear.
std::string boatPearRecord() {
  return "3 1 4 2 2 3 5 3 3 3\n" + K("w타/VV") + " 1:3\n" + K("w먹/VV") + " 2:3 0:1\n" + K("p를/JKO") +
         " 0:1 1:1 2:1";
}

std::vector<SenseFeature> features(const std::vector<std::string>& utf8) {
  std::vector<SenseFeature> out;
  for (const auto& t : utf8) out.push_back({K(t), 1.0});
  return out;
}

TEST(SenseContextModel, ChoosesByContextAndKeepsTheTaggerWithoutEvidence) {
  SenseModel m;
  ASSERT_TRUE(parseSenseModel(boatPearRecord(), m));
  EXPECT_EQ(m.numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(m.featureCount(), 3u);
  EXPECT_EQ(m.countsOf(K("w먹/VV")), (std::vector<std::pair<int, double>>{{2, 3}, {0, 1}}));
  EXPECT_TRUE(m.countsOf(K("w학교/NNG")).empty());
  SenseWeights w;
  bool fired = false;
  EXPECT_EQ(chooseSense(m, features({"w타/VV", "p를/JKO"}), 1, w, &fired), 2);
  EXPECT_TRUE(fired);
  EXPECT_EQ(chooseSense(m, features({"w먹/VV"}), 2, w), 3);
  // No known feature, or a tagger's number the model does not list: the tagger stays.
  EXPECT_EQ(chooseSense(m, features({"w학교/NNG"}), 3, w, &fired), 3);
  EXPECT_FALSE(fired);
  EXPECT_EQ(chooseSense(m, features({"w타/VV"}), 7, w), 7);
  // A large enough bonus for the tagger's choice, or margin, keeps it.
  w.tagger = 50;
  EXPECT_EQ(chooseSense(m, features({"w타/VV"}), 1, w), 1);
  w.tagger = 0;
  w.margin = 50;
  EXPECT_EQ(chooseSense(m, features({"w타/VV"}), 1, w), 1);
  // The scores explain the choice, best first.
  auto scores = senseScores(m, features({"w타/VV"}), 1, SenseWeights());
  ASSERT_EQ(scores.size(), 3u);
  EXPECT_EQ(scores.front().first, 2);
}

// Counts are read directly in the form the builder writes and by the general readers
// otherwise; every spelling must give its value on both the scoring and the listing
// path. Each feature sets homograph 0's count just above homograph 1's, so a count
// read short (cut digits, a dropped exponent) turns the choice.
TEST(SenseContextModel, CountsReadTheSameInEverySpelling) {
  struct Case {
    const char* token;  // homograph 0's count
    double value;
    const char* below;  // homograph 1's, just under it
  };
  const std::vector<Case> cases = {
      {"25", 25, "24"},
      {"2.5e1", 25, "24"},
      {"007", 7, "6"},
      {"1.25", 1.25, "1.2"},
      {"3.", 3, "2.9"},
      {"1234567890", 1234567890, "1234567889"},
      {"3.1234567891", 3.1234567891, "3.12345678905"},
      {"0.5", 0.5, "0.4"},
  };
  for (const Case& c : cases) {
    for (const char* gap : {" ", "\t", " \r "}) {
      // Equal priors and masses: the counts alone decide.
      const std::string record = std::string("2 1 5 100 2 5 100\nf") + gap + "00:" + c.token + gap + "1:" +
                                 c.below + "\ng 1:1";
      SenseModel m;
      ASSERT_TRUE(parseSenseModel(record, m)) << record;
      const auto counts = m.countsOf("f");
      ASSERT_EQ(counts.size(), 2u) << record;
      EXPECT_EQ(counts[0].first, 0);
      EXPECT_DOUBLE_EQ(counts[0].second, c.value) << record;
      SenseWeights w;
      w.tagger = 0;
      EXPECT_EQ(chooseSense(m, {{"f", 1.0}}, 2, w), 1) << record;
      EXPECT_EQ(senseScores(m, {{"f", 1.0}}, 2, w).front().first, 1) << record;
    }
  }
  // Counts that do not fit a byte (an index past 255, a count of 128 or more) are read
  // off the text; a feature written twice is found by its first line either way.
  std::string wide = "300";
  for (int h = 0; h < 300; ++h) wide += " " + std::to_string(h + 1) + " 1 10";
  wide += "\nf 299:3 0:1\nf 0:2\ng 0:200 1:0.5\ng 1:7\nh 1:2\nh 0:9";
  SenseModel m;
  ASSERT_TRUE(parseSenseModel(wide, m));
  using Counts = std::vector<std::pair<int, double>>;
  EXPECT_EQ(m.countsOf("f"), (Counts{{299, 3}, {0, 1}}));
  EXPECT_EQ(m.countsOf("g"), (Counts{{0, 200}, {1, 0.5}}));
  EXPECT_EQ(m.countsOf("h"), (Counts{{1, 2}}));
  EXPECT_EQ(m.featureCount(), 6u);
  EXPECT_EQ(chooseSense(m, {{"f", 1.0}}, 1, SenseWeights()), 300);
  EXPECT_EQ(chooseSense(m, {{"h", 1.0}}, 1, SenseWeights()), 2);
}

TEST(SenseContextModel, DamagedRecordsDoNotParse) {
  const std::string good = boatPearRecord();
  const std::vector<std::string> bad = {
      "",
      "x",
      "0",
      "3 1 4 2 2 3",                         // header cut short
      "2 1 4 2 2 3 5 3",                     // more fields than k says
      "2 1 -4 2 2 3 5",                      // negative count
      "2 1 4 2 2 3 5\nw 0:1 5:2",            // index beyond k
      "2 1 4 2 2 3 5\nw 0:",                 // count missing
      "2 1 4 2 2 3 5\nw 1",                  // no colon
      "2 1 4 2 2 3 nan",                     // not a finite number
      good.substr(0, good.size() - 2),       // cut inside the last count: "2:" ...
  };
  SenseModel m;
  for (const auto& v : bad) EXPECT_FALSE(parseSenseModel(v, m)) << v;
  // Every other truncation either parses or is refused, never read past its end.
  for (std::size_t n = 0; n < good.size(); ++n) parseSenseModel(good.substr(0, n), m);
  SenseWeights w;
  readSenseWeights("alpha 0.5 tagger x head 2 margin", w);
  EXPECT_EQ(w.alpha, 0.5);
  EXPECT_EQ(w.tagger, SenseWeights().tagger);
  EXPECT_EQ(w.head, 2);
  SenseWeights back;
  readSenseWeights(formatSenseWeights(w), back);
  EXPECT_EQ(formatSenseWeights(back), formatSenseWeights(w));
}

class SenseContextStage : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test: ctest runs them in parallel.
    dir_ = fs::path(PRAMEK_BINARY_DIR) / "tagger-test" /
           (std::string("sense-context-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    std::vector<PairRecord> records = {{kSenseWeightsKey, "tagger 0.1"},
                                       {K("배/NNG"), boatPearRecord()},
                                       {K("@껍질/NNG"), K("c과일")}};
    ASSERT_TRUE(writePair((dir_ / "sense_context").string(), records, chooseModuli(records.size())));
  }
  void load(DictSlot& slot, uint32_t budget) {
    uint32_t used = 0;
    std::string errors;
    const DictLoading privately{.shared = false};
    loadIndex(slot, (dir_ / "sense_context.idx").string(), budget, used, errors, privately);
    loadDic(slot, (dir_ / "sense_context.dic").string(), budget, used, errors, privately);
  }
  // 배를 타고 섬에 갔다 with the tagger's 배__01 (belly).
  void sentence(SentenceBuilder& b, TaggedSentence& tagged) {
    b.add("배를", {{"배__01/NNG+를/JKO", 10}, {"배__02/NNG+를/JKO", 5}});
    b.add("타고", {{"타__02/VV+고/EC", 10}});
    b.add("갔다.", {{"가__01/VV+았/EP+다/EF+./SF", 10}});
    tagged.clear();
    for (auto* r : b.sentence) tagged.push_back(r->candidates.front());
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string dir() const { return dir_.string() + "/"; }
  fs::path dir_;
};

TEST_F(SenseContextStage, RescoresOnlyTheSenseNumberInMemoryAndOnDisk) {
  for (uint32_t budget : {1u << 30, 0u}) {
    DictSlot slot;
    load(slot, budget);
    SenseContext context(slot, dir());
    ASSERT_TRUE(context.present());
    EXPECT_EQ(context.weights().tagger, 0.1);
    SentenceBuilder b;
    TaggedSentence tagged;
    sentence(b, tagged);
    EXPECT_EQ(applySenseContext(context, b.sentence, tagged), 1);
    EXPECT_EQ(analyses(tagged), (std::vector<std::string>{"배__02/NNG+를/JKO", "타__02/VV+고/EC",
                                                          "가__01/VV+았/EP+다/EF+./SF"}));
    // The listing follows: the chosen analysis takes the score the tagger's choice had.
    EXPECT_EQ(analyses(b.records[0]), (std::vector<std::string>{"배__01/NNG+를/JKO", "배__02/NNG+를/JKO"}));
    EXPECT_EQ(scores(b.records[0]), (std::vector<double>{5, 10}));
    ASSERT_NE(context.categories(K("껍질/NNG")), nullptr);
    EXPECT_EQ(context.categories(K("학교/NNG")), nullptr);
    releaseSlot(slot);
  }
}

TEST_F(SenseContextStage, AbsentOrDamagedPairLeavesTheTaggersChoice) {
  auto unchanged = [&](const DictSlot& slot) {
    SenseContext context(slot, dir());
    SentenceBuilder b;
    TaggedSentence tagged;
    sentence(b, tagged);
    EXPECT_EQ(applySenseContext(context, b.sentence, tagged), 0);
    EXPECT_EQ(analyses(tagged)[0], "배__01/NNG+를/JKO");
    EXPECT_EQ(scores(b.records[0]), (std::vector<double>{10, 5}));
  };
  {
    DictSlot empty;
    unchanged(empty);
  }
  // The body cut at every length, the index cut short: lookups read as absent or the
  // record as damaged, never a crash.
  const std::string dic = (dir_ / "sense_context.dic").string();
  std::ifstream in(dic, std::ios::binary);
  const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  for (std::size_t cut = 0; cut < body.size(); cut += 7) {
    std::ofstream(dic, std::ios::binary | std::ios::trunc).write(body.data(), static_cast<std::streamsize>(cut));
    for (uint32_t budget : {1u << 30, 0u}) {
      DictSlot slot;
      load(slot, budget);
      SenseContext context(slot, dir());
      SentenceBuilder b;
      TaggedSentence tagged;
      sentence(b, tagged);
      applySenseContext(context, b.sentence, tagged);
      // Either the whole record was read or the tagger's choice stands.
      const std::string first = analyses(tagged)[0];
      EXPECT_TRUE(first == "배__01/NNG+를/JKO" || first == "배__02/NNG+를/JKO") << cut;
      EXPECT_EQ(analyses(tagged)[1], "타__02/VV+고/EC");
      releaseSlot(slot);
    }
  }
  // A record whose value is damaged reads as absent.
  std::vector<PairRecord> records = {{K("배/NNG"), "3 1 4 2"}};
  ASSERT_TRUE(writePair((dir_ / "sense_context").string(), records, chooseModuli(records.size())));
  DictSlot slot;
  load(slot, 1u << 30);
  unchanged(slot);
  releaseSlot(slot);
}

// The memo the engines over one pair share: threads that insert and read the same keys
// agree on one value per key, and a shard emptied for its size (a limit of 4 here)
// never frees a value a thread still holds.
TEST(SharedSenseMemo, ConcurrentInsertersAndReadersAgreeAndKeepWhatTheyHold) {
  sense_detail::SharedSenseMemo memo(4);
  constexpr int kThreads = 8, kKeys = 400;
  std::vector<std::vector<sense_detail::SharedSenseMemo::Model>> held(kThreads);
  std::vector<int> wrong(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round)
        for (int i = 0; i < kKeys; ++i) {
          const int key = (i * 7 + t * 53) % kKeys;
          sense_detail::SharedSenseMemo::Model m;
          if (!memo.find(uint64_t(key), m)) {
            auto made = std::make_shared<SenseModel>();
            made->numbers = {key};
            m = memo.insert(uint64_t(key), std::move(made));
          }
          if (!m || m->numbers != std::vector<int>{key}) ++wrong[t];
          held[t].push_back(std::move(m));
          // Null category lists are answers too: known absent, not unknown.
          sense_detail::SharedSenseMemo::Categories c;
          if (!memo.find(uint64_t(key), c)) {
            sense_detail::SharedSenseMemo::Categories made;
            if (key % 2 == 0) made = std::make_shared<const std::vector<SenseFeature>>(
                                  std::vector<SenseFeature>{{std::string(), 1.0, uint64_t(key)}});
            c = memo.insert(uint64_t(key), std::move(made));
          }
          if ((c != nullptr) != (key % 2 == 0) || (c && c->front().hash != uint64_t(key))) ++wrong[t];
        }
    });
  for (auto& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(wrong[t], 0) << t;
    for (std::size_t i = 0; i < held[t].size(); ++i)
      ASSERT_EQ(held[t][i]->numbers.size(), 1u);  // read after every shard was emptied
  }
  EXPECT_LE(memo.size(), 2 * sense_detail::SharedSenseMemo::kShards * 4);
}

// Engines over one pair in memory: each record is parsed once for all of them, threads
// read the same answers as an engine with a memo of its own, and an engine with weights
// of its own keeps to its own memo.
TEST_F(SenseContextStage, EnginesOverOnePairShareParsedRecordsAcrossThreads) {
  constexpr int kWords = 300;
  std::vector<PairRecord> records = {{kSenseWeightsKey, "tagger 0.1"},
                                     {K("배/NNG"), boatPearRecord()},
                                     {K("@껍질/NNG"), K("c과일")}};
  std::vector<std::string> keys;
  for (int i = 0; i < kWords; ++i) {
    keys.push_back("n" + std::to_string(i) + "/NNG");
    records.push_back({keys.back(), "2 " + std::to_string(i + 1) + " 4 2 " + std::to_string(i + 2) +
                                        " 3 5\n" + K("w타/VV") + " 1:3\n" + K("p를/JKO") + " 0:1 1:1"});
    if (i % 2 == 0) records.push_back({"@" + keys.back(), "c" + std::to_string(i) + " C" + std::to_string(i % 3)});
  }
  // Every other word has no record at all.
  for (int i = 0; i < kWords; ++i) keys.push_back("m" + std::to_string(i) + "/NNG");
  ASSERT_TRUE(writePair((dir_ / "sense_context").string(), records, chooseModuli(records.size())));
  DictSlot slot;
  load(slot, 1u << 30);

  struct Answer {
    std::vector<int> numbers;
    std::size_t features = 0;
    std::vector<uint64_t> categories;
    bool operator==(const Answer&) const = default;
  };
  auto answer = [](SenseContext& c, const std::string& key) {
    Answer a;
    if (const SenseModel* m = c.model(key)) {
      a.numbers = m->numbers;
      a.features = m->featureCount();
    }
    if (const auto* cs = c.categories(key))
      for (const auto& f : *cs) a.categories.push_back(f.hash);
    return a;
  };
  SenseContext own(slot, dir());
  own.overrideWeights("tagger 0.1");
  EXPECT_FALSE(own.sharesMemo());
  std::vector<Answer> expected;
  for (const auto& k : keys) expected.push_back(answer(own, k));
  ASSERT_EQ(expected[5].numbers, (std::vector<int>{6, 7}));
  ASSERT_EQ(expected[4].categories.size(), 2u);
  ASSERT_TRUE(expected[kWords].numbers.empty());

  constexpr int kThreads = 8;
  std::vector<std::unique_ptr<SenseContext>> engines;
  for (int t = 0; t < kThreads; ++t) {
    engines.push_back(std::make_unique<SenseContext>(slot, dir()));
    ASSERT_TRUE(engines.back()->sharesMemo());
  }
  // Parsed once: a record one engine parsed is the very object the others get.
  const SenseModel* first = engines[0]->model(keys[3]);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(engines[1]->model(keys[3]), first);
  EXPECT_NE(own.model(keys[3]), first);

  std::vector<int> wrong(kThreads, 0), changes(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      SenseContext& c = *engines[t];
      for (int round = 0; round < 4; ++round) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
          const std::size_t at = (i * 13 + std::size_t(t) * 97 + std::size_t(round)) % keys.size();
          if (!(answer(c, keys[at]) == expected[at])) ++wrong[t];
        }
        // Between sentences the engine may empty its own memo; the shared one still answers.
        c.clearCache();
      }
    });
  for (auto& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << t;
  // The whole stage over shared records changes what one engine of its own does.
  for (SenseContext* c : {&own, engines[2].get()}) {
    SentenceBuilder b;
    TaggedSentence tagged;
    sentence(b, tagged);
    EXPECT_EQ(applySenseContext(*c, b.sentence, tagged), 1);
    EXPECT_EQ(analyses(tagged)[0], "배__02/NNG+를/JKO");
  }
  engines.clear();
  releaseSlot(slot);
}

// A reloaded pair is another load: its engines never see records parsed from the one
// before, even while an engine of that one is still alive.
TEST_F(SenseContextStage, AReloadedPairDoesNotShareTheRecordsOfTheLoadBefore) {
  DictSlot slot;
  load(slot, 1u << 30);
  SenseContext before1(slot, dir()), before2(slot, dir());
  ASSERT_NE(before1.model(K("배/NNG")), nullptr);
  releaseSlot(slot);
  std::vector<PairRecord> records = {{K("배/NNG"), "3 1 4 2"}};  // damaged
  ASSERT_TRUE(writePair((dir_ / "sense_context").string(), records, chooseModuli(records.size())));
  load(slot, 1u << 30);
  SenseContext after1(slot, dir()), after2(slot, dir());
  ASSERT_TRUE(after1.sharesMemo());
  EXPECT_EQ(after1.model(K("배/NNG")), nullptr);
  EXPECT_EQ(after2.model(K("배/NNG")), nullptr);
  releaseSlot(slot);
}

}  // namespace
}  // namespace pramek::test

// The key filter may only answer "absent" for keys the index walk would not find: every
// lookup must give the same answer with it as without it, on clean and damaged pairs.
#include <gtest/gtest.h>

#include <random>

#include "lexicon/dict_slot.h"
#include "lexicon_test_support.h"

namespace pramek {
namespace {

using testing::LoadedPair;
using testing::Mode;
using testing::patch32;
using testing::TempDir;

struct Answer {
  bool found;
  std::string value;
  bool operator==(const Answer&) const = default;
};

std::vector<Answer> answers(LoadedPair& pair, const std::vector<std::string>& keys) {
  std::vector<Answer> out;
  for (const auto& k : keys) {
    Answer a;
    a.found = pair.find(k, a.value);
    out.push_back(a);
  }
  return out;
}

// Keys of 0 to 20 bytes (some with bytes above 0x7F), each with its own value.
std::vector<PairRecord> randomRecords(std::size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<PairRecord> records;
  for (std::size_t i = 0; i < n; ++i) {
    std::string key(rng() % 21, '\0');
    for (auto& c : key) c = static_cast<char>(rng() % 4 == 0 ? 0xB0 + rng() % 16 : 'a' + rng() % 6);
    records.push_back({key, "v" + std::to_string(i)});
  }
  return records;
}

// Present keys, their one-byte changes and prefixes: mostly absent, some present.
std::vector<std::string> probes(const std::vector<PairRecord>& records) {
  std::vector<std::string> keys;
  for (const auto& r : records) {
    keys.push_back(r.key);
    std::string changed = r.key + "x";
    keys.push_back(changed);
    if (!r.key.empty()) keys.push_back(r.key.substr(0, r.key.size() / 2));
  }
  return keys;
}

TEST(KeyFilter, SameAnswersOnCleanPairs) {
  TempDir dir;
  struct Case {
    std::size_t records;
    std::vector<uint32_t> moduli;
  } cases[] = {{1, {3}},       {50, {7}},           {3000, {97, 13}}, {3000, {1}},
               {5000, {500}},  {8000, {31, 7, 3}}, {2, {65535}},     {400, {65521, 9}}};
  // The fingerprinted and bucketed formats' filters are built from the index alone:
  // also with the body on disk. The bucketed format sizes itself (moduli unused).
  for (const PairFormat format : {PairFormat::Checked, PairFormat::Fingerprinted, PairFormat::Bucketed})
  for (Mode mode : {Mode::Shared, Mode::Private, Mode::Disk}) {
    if (mode == Mode::Disk && format == PairFormat::Checked) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(testing::modeName(mode)) + " " + std::to_string(c.records) + " format " +
                   std::to_string(static_cast<int>(format)));
      const std::string base = dir.file("p" + std::to_string(c.records));
      const auto records = randomRecords(c.records, static_cast<uint32_t>(c.records));
      testing::writePairOrFail(base, records, c.moduli, format);
      LoadedPair pair(base, mode);
      if (mode == Mode::Disk) {
        // Index in memory, body on disk.
        loadIndex(pair.slot, base + ".idx", UINT32_MAX, pair.used, pair.errors);
        loadDic(pair.slot, base + ".dic", 0, pair.used, pair.errors);
        ASSERT_NE(pair.slot.indexData, nullptr);
      }
      const auto keys = probes(records);
      const auto before = answers(pair, keys);
      ASSERT_FALSE(hasKeyFilter(pair.slot));
      buildKeyFilter(pair.slot);
      ASSERT_TRUE(hasKeyFilter(pair.slot));
      EXPECT_EQ(answers(pair, keys), before);
      std::size_t found = 0;
      for (const auto& a : before) found += a.found;
      EXPECT_GE(found, 1u);
    }
  }
}

// Offsets that the body scan never reaches must still be covered by the filter.
TEST(KeyFilter, SameAnswersOnDamagedPairs) {
  TempDir dir;
  // Body a@0, c@10, e@20 (see the corrupt-pair tests); tables {2,3}: level-1 slots at
  // 28 (c), 36 (a), 44 (e); list {1}: offsets at 16, 20, 24.
  const std::vector<PairRecord> records = {{"a", "1"}, {"c", "2"}, {"e", "3"}};
  struct Damage {
    const char* name;
    std::vector<uint32_t> moduli;
    bool inIndex;
    std::size_t at;
    uint32_t value;
  } damages[] = {
      {"record offset inside a record", {2, 3}, true, 40, 3},
      {"record offset at a value", {2, 3}, true, 40, 5},
      {"record offset past the body", {2, 3}, true, 40, 1000},
      {"overflow entry inside a record", {1}, true, 16, 2},
      {"overflow count huge", {1}, true, 8, 0x7FFFFFFF},
      {"key length runs into the next record", {2, 3}, false, 0, 5},
      {"key length negative", {2, 3}, false, 0, static_cast<uint32_t>(-1)},
      {"value length huge", {2, 3}, false, 5, 0x7FFFFFFF},
      {"second key length zero", {1}, false, 10, 0},
  };
  // Keys as the damaged offsets read them: a key of the bytes after offset 3 or 5, and
  // the empty key a zero or negative length makes.
  std::vector<std::string> keys = {"a", "c", "e", "", "x"};
  for (const Damage& d : damages) {
    const std::string clean = dir.file("clean");
    testing::writePairOrFail(clean, records, d.moduli, PairFormat::Plain);
    std::string idx = testing::readBytes(clean + ".idx");
    std::string dic = testing::readBytes(clean + ".dic");
    for (std::size_t at = 0; at + 1 < dic.size(); ++at)
      for (std::size_t n = 1; n <= 6 && at + n <= dic.size(); ++n) keys.push_back(dic.substr(at, n));
    patch32(d.inIndex ? idx : dic, d.at, d.value);
    const std::string base = dir.file("bad");
    testing::writeBytes(base + ".idx", idx);
    testing::writeBytes(base + ".dic", dic);
    SCOPED_TRACE(d.name);
    LoadedPair pair(base, Mode::Private);
    const auto before = answers(pair, keys);
    buildKeyFilter(pair.slot);
    EXPECT_EQ(answers(pair, keys), before);
  }
}

// A fingerprinted or bucketed index damaged and loaded anyway: the filter read off it
// still agrees with its walk.
TEST(KeyFilter, SameAnswersOnDamagedFingerprintedPairs) {
  for (const PairFormat format : {PairFormat::Fingerprinted, PairFormat::Bucketed}) {
  SCOPED_TRACE(static_cast<int>(format));
  const bool bucketed = format == PairFormat::Bucketed;
  // Past the header of either, so that the damage reaches the tables.
  const std::size_t tables = bucketed ? kBucketTableAt : testing::kTablesAt;
  TempDir dir;
  const auto records = randomRecords(300, 5);
  const std::string clean = dir.file("clean");
  testing::writePairOrFail(clean, records, {31, 5}, format);
  const std::string idx = testing::readBytes(clean + ".idx");
  const std::string base = dir.file("bad");
  testing::writeBytes(base + ".dic", testing::readBytes(clean + ".dic"));
  const auto keys = probes(records);
  DictLoading accepting;
  accepting.acceptDamaged = true;
  ::testing::internal::CaptureStdout();
  std::mt19937 rng(17);
  for (int round = 0; round < 60; ++round) {
    std::string i = idx;
    for (int k = 0; k < 4; ++k) {
      const std::size_t at = tables + rng() % (i.size() - tables);
      i[at] = static_cast<char>(rng());
    }
    testing::writeBytes(base + ".idx", i);
    LoadedPair pair(base, Mode::Private, accepting);
    ASSERT_TRUE(bucketed ? pair.slot.bucketed : pair.slot.fingerprinted);
    const auto before = answers(pair, keys);
    buildKeyFilter(pair.slot);
    EXPECT_EQ(answers(pair, keys), before) << round;
  }
  ::testing::internal::GetCapturedStdout();
  }
}

TEST(KeyFilter, BuiltAfterManyLookupsInMemoryOnly) {
  TempDir dir;
  const std::string base = dir.file("p");
  const auto records = randomRecords(200, 7);
  testing::writePairOrFail(base, records, {17, 5});
  for (Mode mode : {Mode::Private, Mode::Disk}) {
    SCOPED_TRACE(testing::modeName(mode));
    LoadedPair pair(base, mode);
    std::string value;
    for (int32_t i = 0; i + 1 < DictSlot::kLookupsBeforeFilter; ++i) pair.find("zz", value);
    EXPECT_FALSE(hasKeyFilter(pair.slot));
    pair.find("zz", value);
    EXPECT_EQ(hasKeyFilter(pair.slot), mode != Mode::Disk);
    EXPECT_TRUE(pair.find(records[0].key, value));
    EXPECT_EQ(value, records[0].value);
    // Loading again starts without one.
    loadIndex(pair.slot, base + ".idx", UINT32_MAX, pair.used, pair.errors);
    loadDic(pair.slot, base + ".dic", UINT32_MAX, pair.used, pair.errors);
    EXPECT_FALSE(hasKeyFilter(pair.slot));
    releaseSlot(pair.slot);
    EXPECT_FALSE(hasKeyFilter(pair.slot));
  }
}

}  // namespace
}  // namespace pramek

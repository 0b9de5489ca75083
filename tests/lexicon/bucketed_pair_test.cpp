// The bucketed index: its layout, its overflow chains, and what its reader does with a
// header or chain that cannot be right.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lexicon/dict_slot.h"
#include "lexicon/pair_format.h"
#include "lexicon/pair_writer.h"
#include "lexicon_test_support.h"

namespace pramek {
namespace {

using testing::LoadedPair;
using testing::Mode;
using testing::TempDir;

uint64_t hashOf(const std::string& key) {
  return keyHash(reinterpret_cast<const uint8_t*>(key.data()), key.size());
}

uint32_t u32At(const std::string& b, std::size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return v;
}

uint16_t u16At(const std::string& b, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

// 60 records, so 12 home buckets: 25 keys whose home is bucket 0 (a chain of three
// buckets: 10, 10 and 5 entries) and 35 keys anywhere else.
std::vector<PairRecord> crowdedRecords() {
  constexpr uint32_t kHome = 12;
  std::vector<PairRecord> crowded, others;
  for (int i = 0; crowded.size() < 25 || others.size() < 35; ++i) {
    std::string key = "k" + std::to_string(i);
    auto& into = homeBucket(hashOf(key), kHome) == 0 ? crowded : others;
    if ((&into == &crowded ? 25u : 35u) > into.size()) into.push_back({key, "v" + std::to_string(i)});
  }
  std::vector<PairRecord> records;
  // Interleaved, so that the chain keeps input order across other buckets' records.
  for (std::size_t i = 0; i < 35; ++i) {
    if (i < 25) records.push_back(crowded[i]);
    records.push_back(others[i]);
  }
  return records;
}

TEST(BucketedPair, LayoutAndOverflowChain) {
  TempDir dir;
  const std::string base = dir.file("p");
  const auto records = crowdedRecords();
  std::string error;
  ASSERT_TRUE(writeBucketedPair(base, records, &error)) << error;
  const std::string idx = testing::readBytes(base + ".idx");
  IntegrityRecord r;
  ASSERT_EQ(readIntegrityRecord(reinterpret_cast<const uint8_t*>(idx.data()), idx.size(), r, nullptr),
            RecordState::Valid);
  EXPECT_EQ(r.version, 4u);
  EXPECT_EQ(r.records, 60u);
  EXPECT_EQ(u32At(idx, 64), 12u);
  // No other bucket gets past ten keys with these records, so two overflow buckets.
  ASSERT_EQ(u32At(idx, 68), 14u);
  ASSERT_EQ(idx.size(), kBucketTableAt + 14 * kBucketBytes);
  EXPECT_EQ(idx.substr(72, 56), std::string(56, '\0'));

  // Body offsets of the records, in input order.
  std::map<uint32_t, const PairRecord*> byOffset;
  uint32_t offset = 0;
  for (const auto& rec : records) {
    byOffset[offset] = &rec;
    offset += static_cast<uint32_t>(8 + rec.key.size() + rec.value.size());
  }
  // Bucket 0 continues in bucket 12, that one in bucket 13: 10 + 10 + 5 entries, each
  // with its key's fingerprint, in input order.
  const uint32_t chain[] = {0, 12, 13};
  const uint32_t words[] = {10 | 12 << 4, 10 | 13 << 4, 5};
  std::vector<std::string> seen;
  for (int c = 0; c < 3; ++c) {
    const std::size_t at = kBucketTableAt + kBucketBytes * chain[c];
    ASSERT_EQ(u32At(idx, at), words[c]) << c;
    for (uint32_t e = 0; e < (words[c] & 15); ++e) {
      const auto it = byOffset.find(u32At(idx, at + 24 + 4 * e));
      ASSERT_NE(it, byOffset.end());
      EXPECT_EQ(u16At(idx, at + 4 + 2 * e), keyFingerprint(hashOf(it->second->key)));
      EXPECT_EQ(homeBucket(hashOf(it->second->key), 12), 0u);
      seen.push_back(it->second->key);
    }
    // Unused entries stay zero.
    for (uint32_t e = words[c] & 15; e < kBucketEntries; ++e) {
      EXPECT_EQ(u16At(idx, at + 4 + 2 * e), 0u);
      EXPECT_EQ(u32At(idx, at + 24 + 4 * e), 0u);
    }
  }
  std::vector<std::string> crowdedKeys;
  for (const auto& rec : records)
    if (homeBucket(hashOf(rec.key), 12) == 0) crowdedKeys.push_back(rec.key);
  EXPECT_EQ(seen, crowdedKeys);
  // The body is the same whatever the index format.
  ASSERT_TRUE(writePair(dir.file("q"), records, {7, 3}, &error)) << error;
  EXPECT_EQ(testing::readBytes(base + ".dic"), testing::readBytes(dir.file("q.dic")));
}

TEST(BucketedPair, EveryKeyFoundInEveryModeAlongItsChain) {
  TempDir dir;
  const std::string base = dir.file("p");
  auto records = crowdedRecords();
  // A repeated key keeps its first value; empty and binary keys hash like any other.
  records.push_back({records[0].key, "second"});
  records.push_back({"", "empty key"});
  records.push_back({std::string("\0\xff\0", 3), "nul"});
  std::string error;
  ASSERT_TRUE(writeBucketedPair(base, records, &error)) << error;
  std::map<std::string, std::string> expected;
  for (const auto& r : records) expected.emplace(r.key, r.value);
  for (Mode mode : {Mode::Shared, Mode::Private, Mode::Disk}) {
    SCOPED_TRACE(testing::modeName(mode));
    LoadedPair pair(base, mode);
    ASSERT_EQ(pair.errors, "");
    ASSERT_TRUE(pair.slot.bucketed);
    ASSERT_FALSE(pair.slot.moduli.empty());
    for (const bool filtered : {false, true}) {
      if (filtered) buildKeyFilter(pair.slot);
      EXPECT_EQ(hasKeyFilter(pair.slot), filtered && mode != Mode::Disk);
      std::string value;
      for (const auto& [key, want] : expected) {
        ASSERT_TRUE(pair.find(key, value)) << key;
        EXPECT_EQ(value, want);
        EXPECT_FALSE(pair.find(key + "#", value)) << key;
        EXPECT_EQ(value, "");
      }
    }
  }
}

TEST(BucketedPair, NoRecordsIsOneEmptyBucket) {
  TempDir dir;
  const std::string base = dir.file("p");
  std::string error;
  ASSERT_TRUE(writeBucketedPair(base, {}, &error)) << error;
  EXPECT_EQ(testing::readBytes(base + ".idx").size(), kBucketTableAt + kBucketBytes);
  LoadedPair pair(base, Mode::Private);
  EXPECT_EQ(pair.errors, "");
  std::string value;
  EXPECT_FALSE(pair.find("", value));
  EXPECT_FALSE(pair.find("a", value));
}

// Damage the checksum cannot vouch for (loaded anyway, as asked): a header that does
// not describe the file leaves no tables; counts and chains that cannot be right end
// the walk instead of reading past the index or going round forever.
TEST(BucketedPair, DamagedHeaderAndChainsAreContained) {
  TempDir dir;
  const std::string clean = dir.file("clean");
  const auto records = crowdedRecords();
  std::string error;
  ASSERT_TRUE(writeBucketedPair(clean, records, &error)) << error;
  const std::string idx = testing::readBytes(clean + ".idx");
  const std::string dic = testing::readBytes(clean + ".dic");
  const std::size_t bucket0 = kBucketTableAt;
  const std::size_t bucket12 = kBucketTableAt + 12 * kBucketBytes;
  struct Case {
    const char* name;
    std::function<void(std::string&)> harm;
    bool tables;    // the pair keeps its tables
    int reachable;  // of the 25 keys of bucket 0's chain, how many are still found (-1: any)
  };
  const std::vector<Case> cases = {
      {"no home buckets", [](std::string& b) { testing::patch32(b, 64, 0); }, false, 0},
      {"more home buckets than buckets", [](std::string& b) { testing::patch32(b, 64, 15); }, false, 0},
      {"buckets past the end", [](std::string& b) { testing::patch32(b, 68, 15); }, false, 0},
      {"bucket count beyond the chain field", [](std::string& b) { testing::patch32(b, 68, 1u << 28); }, false, 0},
      {"cut inside the buckets", [](std::string& b) { b.resize(b.size() - 1); }, false, 0},
      {"cut inside the header", [](std::string& b) { b.resize(100); }, false, 0},
      {"chain points back at itself", [&](std::string& b) { testing::patch32(b, bucket12, 10 | 12 << 4); }, true, 20},
      {"chain points backwards", [&](std::string& b) { testing::patch32(b, bucket12, 10 | 3 << 4); }, true, 20},
      {"chain points past the last bucket", [&](std::string& b) { testing::patch32(b, bucket0, 10 | 99 << 4); }, true, 10},
      {"entry count above ten", [&](std::string& b) { testing::patch32(b, bucket0, 15 | 12 << 4); }, true, 25},
      {"random table bytes", [](std::string& b) {
         for (std::size_t at = kBucketTableAt; at < b.size(); at += 7) b[at] = static_cast<char>(at * 131);
       }, true, -1},
  };
  DictLoading accepting;
  accepting.acceptDamaged = true;
  const std::string base = dir.file("bad");
  testing::writeBytes(base + ".dic", dic);
  ::testing::internal::CaptureStdout();
  for (const Case& c : cases) {
    for (Mode mode : {Mode::Private, Mode::Disk}) {
      SCOPED_TRACE(std::string(c.name) + " / " + testing::modeName(mode));
      std::string i = idx;
      c.harm(i);
      testing::writeBytes(base + ".idx", i);
      {
        // Refused as it is, with the reason.
        LoadedPair refused(base, mode);
        EXPECT_EQ(refused.errors.rfind("damaged dictionary file " + base + ".idx: ", 0), 0u) << refused.errors;
        EXPECT_TRUE(refused.slot.moduli.empty());
      }
      LoadedPair pair(base, mode, accepting);
      EXPECT_EQ(pair.slot.bucketed, c.tables);
      EXPECT_EQ(pair.slot.moduli.empty(), !c.tables);
      int found = 0;
      std::string value;
      for (const auto& r : records) {
        const bool hit = pair.find(r.key, value);
        if (!hit) continue;
        EXPECT_EQ(value, r.value);
        if (homeBucket(hashOf(r.key), 12) == 0) ++found;
      }
      if (c.reachable >= 0) {
        EXPECT_EQ(found, c.reachable);
      }
      buildKeyFilter(pair.slot);  // walks the same damage
    }
  }
  ::testing::internal::GetCapturedStdout();
}

TEST(BucketedPair, AFormatNewerThanThisOneIsRefusedByName) {
  // As a reader of formats up to 3 refuses this one.
  TempDir dir;
  const std::string base = dir.file("p");
  std::string error;
  ASSERT_TRUE(writeBucketedPair(base, {{"a", "1"}}, &error)) << error;
  std::string idx = testing::readBytes(base + ".idx");
  testing::patch32(idx, 8, 5);
  IntegrityRecord r;
  std::string why;
  EXPECT_EQ(readIntegrityRecord(reinterpret_cast<const uint8_t*>(idx.data()), idx.size(), r, &why),
            RecordState::Damaged);
  EXPECT_EQ(why, "format version 5 is newer than this program reads (up to 4)");
}

}  // namespace
}  // namespace pramek

/*
 * Checks that a LookupCache in front of lookupView changes how an answer is reached but not the
 * answer. One helper asks the slot directly, the other goes through the memo, and both reduce the
 * result to an Answer that can be compared. The tests cover keys competing for few entries, the
 * hit and miss counts, and a slot reloaded or released while the memo still holds its earlier
 * answers.
 */
#include "lexicon/lookup_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lexicon_test_support.h"

namespace pramek {
namespace {

using testing::LoadedPair;
using testing::Mode;
using testing::TempDir;

struct Answer {
  bool found;
  std::string value;
  bool operator==(const Answer&) const = default;
};

Answer direct(LoadedPair& pair, std::string_view key) {
  std::string scratch;
  std::string_view value;
  const bool found = lookupView(pair.slot, pair.index.get(), pair.body.get(), key, value, scratch);
  // The view may point into scratch, which ends with this function, so the value is copied out
  // before returning.
  return {found, std::string(value)};
}

Answer memoised(LookupCache& memo, LoadedPair& pair, std::string_view key) {
  std::string scratch;
  std::string_view value;
  const bool found = memo.lookup(pair.slot, pair.index.get(), pair.body.get(), key, value, scratch);
  return {found, std::string(value)};
}

// Present and absent keys, an empty key and value, keys at and past the memo's key limit.
std::vector<PairRecord> records() {
  return {{"\xB0\xA1/NNG \xC0\xCC/JKS", "first"},
          {"NNG JKS", std::string(8, '\x01')},
          {"", "empty key"},
          {"novalue", ""},
          {std::string(LookupCache::kMaxKey, 'k'), "at the limit"},
          {std::string(LookupCache::kMaxKey + 1, 'k'), "past the limit"}};
}

std::vector<std::string> probes() {
  std::vector<std::string> keys;
  for (const auto& r : records()) {
    keys.push_back(r.key);
    keys.push_back(r.key + "x");
  }
  keys.push_back("absent");
  return keys;
}

TEST(LookupCache, SameAnswersAsLookupViewAskedTwiceInEveryMode) {
  TempDir dir;
  const std::string base = dir.file("p");
  testing::writePairOrFail(base, records(), {3, 2});
  for (Mode mode : {Mode::Shared, Mode::Private, Mode::Disk}) {
    SCOPED_TRACE(testing::modeName(mode));
    LoadedPair pair(base, mode);
    // Two entries: most keys share a place and push each other out.
    LookupCache memo(2);
    // The second round can meet entries left by the first; thirteen keys over two entries also
    // force replacements.
    for (int round = 0; round < 2; ++round) {
      for (const std::string& key : probes()) {
        SCOPED_TRACE(key);
        EXPECT_EQ(memoised(memo, pair, key), direct(pair, key));
      }
    }
    if (mode == Mode::Disk) {
      EXPECT_EQ(memo.hits() + memo.misses(), 0u) << "disk answers are not memoised";
    }
  }
}

TEST(LookupCache, RepeatedKeyIsAnsweredFromTheMemo) {
  TempDir dir;
  const std::string base = dir.file("p");
  testing::writePairOrFail(base, records(), {3, 2});
  LoadedPair pair(base, Mode::Private);
  LookupCache memo(64);
  // The first pass misses once for each key and the next two hit: 2 misses and 2 * 2 = 4 hits. An
  // absent key is remembered like a present one.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(memoised(memo, pair, "NNG JKS"), (Answer{true, std::string(8, '\x01')}));
    EXPECT_EQ(memoised(memo, pair, "absent"), (Answer{false, ""}));
  }
  EXPECT_EQ(memo.misses(), 2u);
  EXPECT_EQ(memo.hits(), 4u);
}

TEST(LookupCache, ReloadingTheSlotDropsOldAnswers) {
  TempDir dir;
  const std::string first = dir.file("a");
  const std::string second = dir.file("b");
  testing::writePairOrFail(first, {{"key", "old"}, {"gone", "x"}}, {5});
  // The same keys at other offsets and with other values, and a key that was absent.
  testing::writePairOrFail(second, {{"padding", "...................."}, {"key", "new value"}, {"added", "y"}},
                           {5});
  LoadedPair pair(first, Mode::Private);
  LookupCache memo(64);
  EXPECT_EQ(memoised(memo, pair, "key"), (Answer{true, "old"}));
  EXPECT_EQ(memoised(memo, pair, "gone"), (Answer{true, "x"}));
  EXPECT_EQ(memoised(memo, pair, "added"), (Answer{false, ""}));
  // Nothing tells the memo about the reload. The padding record now comes first, so "key" no
  // longer starts at offset 0 and a remembered offset would read the wrong record.
  loadIndex(pair.slot, second + ".idx", UINT32_MAX, pair.used, pair.errors);
  loadDic(pair.slot, second + ".dic", UINT32_MAX, pair.used, pair.errors);
  EXPECT_EQ(memoised(memo, pair, "key"), (Answer{true, "new value"}));
  EXPECT_EQ(memoised(memo, pair, "gone"), (Answer{false, ""}));
  EXPECT_EQ(memoised(memo, pair, "added"), (Answer{true, "y"}));
  // A released slot finds nothing, so the "new value" answered just before must not be served
  // again.
  releaseSlot(pair.slot);
  EXPECT_EQ(memoised(memo, pair, "key"), (Answer{false, ""}));

  // One memo used with two slots keeps their answers apart.
  LoadedPair other(first, Mode::Private);
  LoadedPair again(second, Mode::Private);
  EXPECT_EQ(memoised(memo, other, "key"), (Answer{true, "old"}));
  EXPECT_EQ(memoised(memo, again, "key"), (Answer{true, "new value"}));
  // Going back to the first slot would give "new value" if entries were told apart by key alone.
  EXPECT_EQ(memoised(memo, other, "key"), (Answer{true, "old"}));
}

}  // namespace
}  // namespace pramek

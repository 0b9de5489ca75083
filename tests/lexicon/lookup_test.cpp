/*
 * Writes small index and body pairs to a scratch directory, loads them into a DictSlot and checks
 * what the lookups return. The parameterised tests repeat the same questions in shared, private
 * and disk mode, so that the place a file is read from cannot change an answer. The remaining
 * tests cover how a memory budget picks that place, the texts printed and collected while loading,
 * the slot's life through release and reload, and the index formats. The index is loaded before
 * the body throughout, because loading an index drops the body already in the slot.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "lexicon/dict_slot.h"
#include "lexicon/pair_writer.h"
#include "lexicon_test_support.h"

namespace pramek {
namespace {

using testing::LoadedPair;
using testing::Mode;
using testing::TempDir;

// Keys of the shapes the dictionaries hold: CP949 syllables, ASCII, embedded NUL and
// high bytes, an empty key; values empty, short and long; one repeated key.
std::vector<PairRecord> sampleRecords(std::size_t n, unsigned seed) {
  // The output of mt19937 is fixed by the standard and is reduced here with % instead of a library
  // distribution, so a seed gives the same records on every platform.
  std::mt19937 rng(seed);
  std::vector<PairRecord> records;
  records.push_back({"", "empty key"});
  // The explicit length is needed: built from the literal alone, the string would end at its first
  // NUL and be a second empty key.
  records.push_back({std::string("\0\xff\0", 3), "nul"});
  records.push_back({"\xB0\xA1", ""});
  records.push_back({"\xB0\xA1\xB0\xA1", std::string(300, 'v')});
  for (std::size_t i = records.size(); i < n; ++i) {
    std::string key;
    const int syllables = 1 + static_cast<int>(rng() % 5);
    for (int s = 0; s < syllables; ++s) {
      // First bytes run from 0xB0 to 0xC7 and second bytes from 0xA1 to 0xFE. A one-syllable key
      // has only 24 * 94 = 2256 forms, so random keys may repeat as well as the deliberate one.
      key += static_cast<char>(0xB0 + rng() % 0x18);
      key += static_cast<char>(0xA1 + rng() % 0x5E);
    }
    if (rng() % 4 == 0) key += "/NNG";
    records.push_back({key, "v" + std::to_string(i)});
  }
  // Added after the loop, so n = 600 gives 601 records. The first record with this key has an
  // empty value, which a lookup must return in preference to this one.
  records.push_back({"\xB0\xA1", "second value of a repeated key"});
  return records;
}

std::map<std::string, std::string> firstValues(const std::vector<PairRecord>& records) {
  std::map<std::string, std::string> m;
  // emplace leaves an existing entry alone, so the earliest value of a repeated key stays, which
  // is the one the lookups are expected to give.
  for (const auto& r : records) m.emplace(r.key, r.value);
  return m;
}

std::vector<std::string> absentKeys(const std::map<std::string, std::string>& present) {
  std::vector<std::string> out;
  for (const auto& [key, value] : present) {
    // Each probe is a near miss: one byte longer, one byte shorter or with two bytes in front. The
    // empty key cannot be shortened, since size() - 1 would wrap round and substr would return the
    // empty key again, so "x" stands in.
    for (std::string probe : {key + "x", key.empty() ? std::string("x") : key.substr(0, key.size() - 1),
                              std::string("\xC7\xD1") + key}) {
      // A shortened or extended key can itself be a stored key, so each probe is checked against
      // the whole map.
      if (!present.count(probe)) out.push_back(probe);
    }
    // Tested only after all the probes of a key, so the list can end with up to 303 entries.
    if (out.size() > 300) break;
  }
  return out;
}

struct RoundTrip {
  const char* name;
  // One modulus for each level of the index, in level order; an empty list makes an index without
  // levels.
  std::vector<uint32_t> moduli;
};

class LookupRoundTrip : public ::testing::TestWithParam<Mode> {};

TEST_P(LookupRoundTrip, EveryKeyFoundWithItsFirstValueAndOthersAbsent) {
  const Mode mode = GetParam();
  TempDir dir;
  const auto records = sampleRecords(600, 11);
  const auto expected = firstValues(records);
  const auto absent = absentKeys(expected);
  const std::vector<RoundTrip> configs = {
      {"single slot: everything in one overflow list", {1}},
      {"tiny two levels", {2, 3}},
      {"three levels that never separate", {1, 1, 1}},
      {"one small level", {7}},
      {"one large level", {65535}},
      {"chosen", chooseModuli(records.size())},
  };
  for (const RoundTrip& config : configs) {
    SCOPED_TRACE(std::string(config.name) + " / " + testing::modeName(mode));
    // The position in the vector names the files p0, p1 and so on. This works because config is a
    // reference into configs; a copy would have an unrelated address.
    const std::string base = dir.file(std::string("p") + std::to_string(&config - configs.data()));
    testing::writePairOrFail(base, records, config.moduli);
    LoadedPair pair(base, mode);
    ASSERT_EQ(pair.errors, "");
    ASSERT_EQ(pair.slot.moduli, config.moduli);
    std::string scratch;
    for (const auto& [key, value] : expected) {
      // The output starts with other text so that a lookup which leaves it untouched is noticed.
      // The absent keys below rely on the same trick to show that a miss clears it.
      std::string got = "junk";
      ASSERT_TRUE(pair.find(key, got)) << "key of " << key.size() << " bytes";
      EXPECT_EQ(got, value);
      std::string_view view;
      ASSERT_TRUE(lookupView(pair.slot, pair.index.get(), pair.body.get(), key, view, scratch));
      EXPECT_EQ(view, value);
      int32_t offset = -1;
      ASSERT_TRUE(findRecord(pair.slot, pair.index.get(), pair.body.get(), key, offset));
      std::string storedKey, storedValue;
      // The return value is the full length of the record: two four-byte lengths plus the key and
      // the value. The key "/NNG" with the value "v7" would give 8 + 4 + 2 = 14.
      EXPECT_EQ(readRecord(pair.slot, pair.body.get(), offset, &storedKey, &storedValue),
                static_cast<int>(8 + key.size() + value.size()));
      EXPECT_EQ(storedKey, key);
      EXPECT_EQ(storedValue, value);
    }
    for (const std::string& key : absent) {
      std::string got = "junk";
      EXPECT_FALSE(pair.find(key, got));
      EXPECT_EQ(got, "");
      int32_t offset = -1;
      EXPECT_FALSE(findRecord(pair.slot, pair.index.get(), pair.body.get(), key, offset));
    }
  }
}

TEST_P(LookupRoundTrip, NoLevelsFindsNothing) {
  TempDir dir;
  const std::string base = dir.file("p");
  testing::writePairOrFail(base, {{"a", "1"}, {"b", "2"}}, {});
  LoadedPair pair(base, GetParam());
  EXPECT_TRUE(pair.slot.moduli.empty());
  // With no levels only the four-byte level count precedes the tables; each level would add four
  // more bytes for its modulus.
  EXPECT_EQ(pair.slot.tableStart, testing::kTablesAt + 4);
  std::string value;
  EXPECT_FALSE(pair.find("a", value));
  EXPECT_FALSE(pair.find("", value));
  // The records are still there to read by offset.
  std::string key;
  // The first record takes 8 + 1 + 1 = 10 bytes, so the second starts at offset 10 and has the
  // same length.
  EXPECT_EQ(readRecord(pair.slot, pair.body.get(), 10, &key, &value), 10);
  EXPECT_EQ(key, "b");
  EXPECT_EQ(value, "2");
}

TEST_P(LookupRoundTrip, WideKeysHashOverLittleEndianBytes) {
  TempDir dir;
  const std::string base = dir.file("w_UCS2LE");
  const std::vector<std::u16string> keys = {u"\uAC00", u"\uD55C\uAE00", u"A", u"\u4E00\u4E01\u4E02"};
  std::vector<PairRecord> records;
  for (const auto& k : keys) records.push_back({utf16leBytes(k), utf16leBytes(u"=" + k)});
  // The byte-wise hash is that of the plain and checked formats.
  testing::writePairOrFail(base, records, {1000}, PairFormat::Checked);
  // U+AC00 is the bytes 00 AC: (0 * 256 + 0xAC) % 1000 = 172, not 0xAC00 % 1000 = 32.
  const std::string idx = testing::readBytes(base + ".idx");
  // The 8 skips the level count and the single modulus, and each slot takes 8 bytes: a key count,
  // then a record offset. Slot 172 must therefore hold one key whose record is at offset 0, the
  // first one written.
  EXPECT_EQ(idx.substr(testing::kTablesAt + 8 + 8 * 172, 8), testing::le32(1) + testing::le32(0));
  LoadedPair pair(base, GetParam());
  for (const auto& k : keys) {
    std::u16string value;
    ASSERT_TRUE(lookupWide(pair.slot, pair.index.get(), pair.body.get(), k, value));
    EXPECT_EQ(value, u"=" + k);
    int32_t offset = -1;
    ASSERT_TRUE(findRecordWide(pair.slot, pair.index.get(), pair.body.get(), k, offset));
    std::u16string storedKey;
    // Each UTF-16 unit takes two bytes and the value is the key with one unit in front. For u"A"
    // that is 8 + 2 + 4 = 14, the same as 8 + 4 * 1 + 2.
    EXPECT_EQ(readRecordWide(pair.slot, pair.body.get(), offset, &storedKey, nullptr),
              static_cast<int>(8 + 4 * k.size() + 2));
    EXPECT_EQ(storedKey, k);
  }
  std::u16string value = u"junk";
  // U+00AC is the bytes AC 00, those of the stored U+AC00 in reverse order. A conversion that
  // swapped the bytes would find that record here.
  EXPECT_FALSE(lookupWide(pair.slot, pair.index.get(), pair.body.get(), u"\u00AC", value));
  EXPECT_EQ(value, u"");
  // A long key takes the heap path of the byte conversion.
  EXPECT_FALSE(lookupWide(pair.slot, pair.index.get(), pair.body.get(), std::u16string(500, u'\uAC00'), value));
}

TEST_P(LookupRoundTrip, ReadRecordOutsideTheBodyIsEmpty) {
  TempDir dir;
  const std::string base = dir.file("p");
  testing::writePairOrFail(base, {{"key", "value"}}, {3});
  LoadedPair pair(base, GetParam());
  ASSERT_EQ(pair.slot.bodySize, 16);
  // The body is 8 + 3 + 5 = 16 bytes, so 16 is the first offset past it. Offset 13 lies inside but
  // leaves only three bytes, too few for a key length. The negative offsets must be refused before
  // they are used as a position.
  for (int32_t offset : {16, 17, 1000000, -1, INT32_MIN, 13}) {
    SCOPED_TRACE(offset);
    std::string key = "junk", value = "junk";
    EXPECT_EQ(readRecord(pair.slot, pair.body.get(), offset, &key, &value), 0);
    EXPECT_EQ(key, "");
    EXPECT_EQ(value, "");
    std::u16string wideKey = u"junk";
    EXPECT_EQ(readRecordWide(pair.slot, pair.body.get(), offset, &wideKey, nullptr), 0);
    EXPECT_EQ(wideKey, u"");
  }
  // Either output may be omitted.
  std::string value;
  EXPECT_EQ(readRecord(pair.slot, pair.body.get(), 0, nullptr, &value), 16);
  EXPECT_EQ(value, "value");
  EXPECT_EQ(readRecord(pair.slot, pair.body.get(), 0, nullptr, nullptr), 16);
}

// Runs every TEST_P above once for each mode and puts the mode's name in the test name, so a
// failure shows which one broke.
INSTANTIATE_TEST_SUITE_P(Modes, LookupRoundTrip,
                         ::testing::Values(Mode::Shared, Mode::Private, Mode::Disk),
                         [](const auto& info) { return std::string(testing::modeName(info.param)); });

TEST(LookupView, ViewsTheBodyInMemoryAndTheScratchOnDisk) {
  TempDir dir;
  const std::string base = dir.file("p");
  testing::writePairOrFail(base, {{"k", "value"}}, {3});
  std::string scratch;
  std::string_view view;
  {
    LoadedPair pair(base, Mode::Private);
    // With both files in memory the handles are not needed, so null is passed. The view then
    // points into the slot's own body and lives no longer than that body does.
    ASSERT_TRUE(lookupView(pair.slot, nullptr, nullptr, "k", view, scratch));
    EXPECT_EQ(view, "value");
    const char* body = reinterpret_cast<const char*>(pair.slot.bodyData);
    EXPECT_TRUE(view.data() >= body && view.data() + view.size() <= body + pair.slot.bodySize);
    EXPECT_TRUE(scratch.empty());
    EXPECT_FALSE(lookupView(pair.slot, nullptr, nullptr, "j", view, scratch));
    EXPECT_TRUE(view.empty());
  }
  LoadedPair pair(base, Mode::Disk);
  ASSERT_TRUE(lookupView(pair.slot, pair.index.get(), pair.body.get(), "k", view, scratch));
  EXPECT_EQ(view, "value");
  // On disk the value is read into scratch and the view refers to it, so the caller must keep
  // scratch alive and unchanged while using the view.
  EXPECT_EQ(view.data(), scratch.data());
}

TEST(Lookup, DiskModeWithoutHandlesFindsNothing) {
  TempDir dir;
  const std::string base = dir.file("p");
  testing::writePairOrFail(base, {{"k", "v"}}, {3});
  LoadedPair pair(base, Mode::Disk);
  std::string value;
  // Each handle is left out in turn: a lookup on disk needs both the index and the body, and
  // missing either one means not found, not a crash.
  EXPECT_FALSE(lookup(pair.slot, nullptr, pair.body.get(), "k", value));
  EXPECT_FALSE(lookup(pair.slot, pair.index.get(), nullptr, "k", value));
  EXPECT_TRUE(lookup(pair.slot, pair.index.get(), pair.body.get(), "k", value));
}

// Budget arithmetic and the mode of each file.
TEST(LoadBudget, DecidesTheModeOfEachFile) {
  TempDir dir;
  const std::string base = dir.file("p");
  std::vector<PairRecord> records;
  for (int i = 0; i < 50; ++i) records.push_back({"k" + std::to_string(i), std::string(100, 'x')});
  testing::writePairOrFail(base, records, {31});
  const uint32_t indexSize = static_cast<uint32_t>(std::filesystem::file_size(base + ".idx"));
  const uint32_t bodySize = static_cast<uint32_t>(std::filesystem::file_size(base + ".dic"));
  // The cases need the index to be the smaller file: a budget of bodySize - 1 must still admit it.
  // The body is 50 * 108 bytes plus 140 bytes of keys, 5540 in all.
  ASSERT_LT(indexSize, bodySize);
  DictLoading privately;
  privately.shared = false;
  struct Case {
    const char* name;
    uint32_t budget;
    bool indexInMemory, bodyInMemory;
  };
  const std::vector<Case> cases = {
      {"nothing fits", 0, false, false},
      {"one byte short of the index", indexSize - 1, false, false},
      {"exactly the index", indexSize, true, false},
      {"index but not the body", bodySize - 1, true, false},
      {"both", bodySize, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DictSlot slot;
    // Starts above zero to show that used is added to and not reset. It does not reduce the budget
    // either: a budget of exactly indexSize still admits the index, and one of bodySize admits
    // both files although their sum is larger.
    uint32_t used = 1000;
    std::string errors;
    EXPECT_FALSE(loadIndex(slot, base + ".idx", c.budget, used, errors, privately));
    EXPECT_FALSE(loadDic(slot, base + ".dic", c.budget, used, errors, privately));
    EXPECT_EQ(errors, "");
    // Sizes and the table start are filled in even when the file stays on disk, since lookups
    // through the handles depend on them.
    EXPECT_EQ(slot.indexSize, indexSize);
    EXPECT_EQ(slot.bodySize, static_cast<int32_t>(bodySize));
    EXPECT_EQ(slot.tableStart, testing::kTablesAt + 8);
    EXPECT_EQ(slot.indexData != nullptr, c.indexInMemory);
    EXPECT_EQ(slot.bodyData != nullptr, c.bodyInMemory);
    EXPECT_EQ(used, 1000 + (c.indexInMemory ? indexSize : 0) + (c.bodyInMemory ? bodySize : 0));
    // Both handles are open in every case, so the records must also be found in the mixed state,
    // with the index in memory and the body on disk.
    FileHandle idx(base + ".idx"), dic(base + ".dic");
    for (const auto& r : records) {
      std::string value;
      ASSERT_TRUE(lookup(slot, idx.get(), dic.get(), r.key, value));
      EXPECT_EQ(value, r.value);
    }
  }
}

TEST(LoadBudget, SharedModeCountsTheFileAndOwnsTheRegion) {
  TempDir dir;
  const std::string base = dir.file("p");
  testing::writePairOrFail(base, {{"k", "v"}}, {3});
  DictSlot slot;
  uint32_t used = 0;
  std::string errors;
  // No loading options are passed, and the checks below show that the default is shared memory:
  // the data pointers are the mapped addresses and the private buffers stay empty.
  loadIndex(slot, base + ".idx", 1 << 20, used, errors);
  loadDic(slot, base + ".dic", 1 << 20, used, errors);
  EXPECT_EQ(used, slot.indexSize + static_cast<uint32_t>(slot.bodySize));
  EXPECT_EQ(slot.indexData, slot.indexMapping.address);
  EXPECT_EQ(slot.bodyData, slot.bodyMapping.address);
  EXPECT_TRUE(slot.privateIndex.empty());
  EXPECT_TRUE(slot.privateBody.empty());
}

TEST(LoadMessages, VerboseTextsAndErrorTexts) {
  TempDir dir;
  const std::string base = dir.file("p");
  testing::writePairOrFail(base, {{"k", "v"}}, {3});
  const std::string missing = dir.file("missing");
  struct Case {
    const char* name;
    bool verbose;
    bool index;  // loadIndex or loadDic
    std::string path;
    uint32_t budget;
    bool failed;
    std::string out;
    std::string errors;
  };
  const std::vector<Case> cases = {
      {"index missing", true, true, missing + ".idx", 7, true,
       "loadIndex( " + missing + ".idx 7 )\nloadIndex( " + missing + ".idx 7 ) failed! (file open failed)\n",
       "loadIndex " + missing + ".idx fail\r\n"},
      {"body missing", true, false, missing + ".dic", 7, true,
       "loadDic( " + missing + ".dic, 7 )\nfailed!!!!!! loadDic( " + missing + ".dic )\n",
       "loadDic " + missing + ".dic fail\r\n"},
      {"missing, quiet", false, true, missing + ".idx", 7, true, "", "loadIndex " + missing + ".idx fail\r\n"},
      {"private memory", true, true, base + ".idx", 4000000000u, false,
       "loadIndex( " + base + ".idx 4000000000 )\n일반 메모리 사용 normal memory use\n", ""},
      {"disk", true, false, base + ".dic", 0, false, "loadDic( " + base + ".dic, 0 )\n", ""},
      {"private memory, quiet", false, false, base + ".dic", 100, false, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DictLoading how;
    how.shared = false;
    how.verbose = c.verbose;
    DictSlot slot;
    uint32_t used = 0;
    // Errors are appended, so text from an earlier load must survive in front of the new message.
    std::string errors = "earlier\r\n";
    ::testing::internal::CaptureStdout();
    // Both loaders return true on failure. Staying on disk because the budget is too small is not
    // a failure, as the "disk" case shows.
    const bool failed = c.index ? loadIndex(slot, c.path, c.budget, used, errors, how)
                                : loadDic(slot, c.path, c.budget, used, errors, how);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(failed, c.failed);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(errors, "earlier\r\n" + c.errors);
    // The path is recorded even when the file could not be opened.
    EXPECT_EQ(c.index ? slot.indexPath : slot.bodyPath, c.path);
    if (failed) {
      EXPECT_EQ(used, 0u);
      EXPECT_TRUE(slot.moduli.empty());
      EXPECT_EQ(slot.indexData, nullptr);
      EXPECT_EQ(slot.bodyData, nullptr);
    }
  }
}

TEST(SlotLifecycle, ReleaseEmptiesAndReloadWorks) {
  TempDir dir;
  const std::string base = dir.file("p");
  testing::writePairOrFail(base, {{"k", "v"}}, {3});
  for (Mode mode : {Mode::Shared, Mode::Private}) {
    SCOPED_TRACE(testing::modeName(mode));
    LoadedPair pair(base, mode);
    std::string value;
    ASSERT_TRUE(pair.find("k", value));
    releaseSlot(pair.slot);
    EXPECT_TRUE(pair.slot.moduli.empty());
    EXPECT_EQ(pair.slot.indexData, nullptr);
    EXPECT_EQ(pair.slot.bodyData, nullptr);
    // This check matters in shared mode and the one on privateBody in private mode; in the other
    // mode each was empty before the release.
    EXPECT_EQ(pair.slot.indexMapping.address, nullptr);
    EXPECT_TRUE(pair.slot.privateBody.empty());
    EXPECT_EQ(pair.slot.indexPath, "");
    EXPECT_FALSE(pair.find("k", value));
    // The emptied slot is loaded again in the same mode, which shows that a release leaves nothing
    // behind that would stop a reload.
    uint32_t used = 0;
    std::string errors;
    DictLoading how;
    how.shared = mode == Mode::Shared;
    loadIndex(pair.slot, base + ".idx", 1000, used, errors, how);
    loadDic(pair.slot, base + ".dic", 1000, used, errors, how);
    EXPECT_TRUE(pair.find("k", value));
    destroySlot(pair.slot);
    EXPECT_FALSE(pair.find("k", value));
  }
}

TEST(SlotLifecycle, LoadIndexDropsTheBodyPointer) {
  TempDir dir;
  const std::string base = dir.file("p");
  testing::writePairOrFail(base, {{"k", "v"}}, {3});
  LoadedPair pair(base, Mode::Private);
  ASSERT_NE(pair.slot.bodyData, nullptr);
  uint32_t used = 0;
  std::string errors;
  DictLoading privately;
  privately.shared = false;
  loadIndex(pair.slot, base + ".idx", 1000, used, errors, privately);
  EXPECT_EQ(pair.slot.bodyData, nullptr);
  FileHandle body(base + ".dic");
  std::string value;
  // The index is in memory, so its handle may be null, but the dropped body has to come from the
  // file. A caller that reloads the index must call loadDic afterwards to have the body in memory
  // again.
  EXPECT_TRUE(lookup(pair.slot, nullptr, body.get(), "k", value));
  EXPECT_EQ(value, "v");
}

// An empty body is a pair of no records; an empty index is a file cut short (the writer
// never makes one) and is refused.
TEST(SlotLifecycle, EmptyFilesLoadAsEmptyPairs) {
  TempDir dir;
  const std::string base = dir.file("p");
  testing::writePairOrFail(base, {}, {});
  ASSERT_EQ(testing::readBytes(base + ".dic"), "");
  for (const bool emptyIndex : {false, true}) {
   // Overwrites the index for good, so the pass with the intact empty pair has to come first.
   if (emptyIndex) testing::writeBytes(base + ".idx", "");
   for (Mode mode : {Mode::Shared, Mode::Private, Mode::Disk}) {
    SCOPED_TRACE(std::string(testing::modeName(mode)) + (emptyIndex ? ", empty index" : ""));
    LoadedPair pair(base, mode);
    EXPECT_EQ(pair.errors, emptyIndex ? "damaged dictionary file " + base +
                                            ".idx: not a dictionary index (too short to hold a level count)\n"
                                      : "");
    // The intact index counts its integrity record and the four-byte level count, and the empty
    // body adds nothing. A refused index adds nothing in any mode.
    EXPECT_EQ(pair.used, emptyIndex || mode == Mode::Disk ? 0u : testing::kTablesAt + 4);
    std::string value;
    EXPECT_FALSE(pair.find("", value));
    EXPECT_EQ(readRecord(pair.slot, pair.body.get(), 0, nullptr, &value), 0);
   }
  }
}

}  // namespace
}  // namespace pramek

namespace pramek {
namespace {

// Every format the writer has made is read, in every mode; the format without an
// integrity record is named once per process.
TEST(PairFormats, EveryFormatIsReadAndThePlainOneIsNamedOnce) {
  testing::TempDir dir;
  std::vector<PairRecord> records;
  for (int i = 0; i < 500; ++i) records.push_back({"k" + std::to_string(i * 31), "v" + std::to_string(i)});
  // The notice is given once per process, so an earlier test that loaded a plain pair would
  // otherwise have used it up.
  resetDictNotices();
  ::testing::internal::CaptureStdout();
  for (const PairFormat format :
       {PairFormat::Plain, PairFormat::Checked, PairFormat::Fingerprinted, PairFormat::Bucketed}) {
    const std::string base = dir.file("f" + std::to_string(static_cast<int>(format)));
    testing::writePairOrFail(base, records, {13, 7, 3}, format);
    for (testing::Mode mode : {testing::Mode::Shared, testing::Mode::Private, testing::Mode::Disk}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(format)) + " " + testing::modeName(mode));
      testing::LoadedPair pair(base, mode);
      EXPECT_EQ(pair.errors, "");
      EXPECT_EQ(pair.slot.fingerprinted, format == PairFormat::Fingerprinted);
      EXPECT_EQ(pair.slot.bucketed, format == PairFormat::Bucketed);
      // The version stored in the integrity record equals the format's enum value; the plain
      // format has no such record and reads as 0.
      EXPECT_EQ(pair.slot.integrity.version, format == PairFormat::Plain ? 0u : static_cast<uint32_t>(format));
      std::string value;
      for (const auto& r : records) {
        ASSERT_TRUE(pair.find(r.key, value)) << r.key;
        EXPECT_EQ(value, r.value);
        // Stored keys are "k" followed by digits, so one ending in "x" cannot be present.
        EXPECT_FALSE(pair.find(r.key + "x", value));
      }
    }
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  // The plain pair is loaded three times, once for each mode, but the whole captured output must
  // be this single line; the other formats print nothing.
  EXPECT_EQ(out, "dictionary index " + dir.file("f1.idx") +
                     " has the format without an integrity record: read unchecked (a dictionary rebuilt "
                     "with pramek-dict is checked at every start)\n");
}

}  // namespace
}  // namespace pramek

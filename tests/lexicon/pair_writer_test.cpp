/*
 * Checks that pairs of dictionary files come out byte for byte as expected: a .dic body of
 * length-prefixed records and an .idx index of hash tables pointing into it. Small cases are
 * compared with hand-computed strings, in the plain, checked and fingerprinted layouts; larger
 * generated inputs test limits, repeatability and the choice of table sizes. Tests that write
 * files do so in a temporary directory of their own and read the results back as raw bytes, so a
 * change to the format shows up here even if reader and writer still agree with each other.
 */
#include "lexicon/pair_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "lexicon_test_support.h"

namespace pramek {
namespace {

using testing::le32;
using testing::readBytes;
using testing::TempDir;

// Body bytes of one pair: a 4-byte length before the key and another before the value. The offsets
// expected below follow from this: record("a", "x") takes 4 + 1 + 4 + 1 = 10 bytes, so the next
// record starts at 10.
std::string record(const std::string& key, const std::string& value) {
  return le32(static_cast<uint32_t>(key.size())) + key + le32(static_cast<uint32_t>(value.size())) + value;
}

// `body` and `index` are the complete expected files in the plain format. The checked-format test
// reuses them, so an edit here has to suit both tests.
struct LayoutCase {
  const char* name;
  std::vector<PairRecord> records;
  std::vector<uint32_t> moduli;
  std::string body;
  std::string index;
};

// Hand-computed files: 'a' = 97, 'b' = 98, 'c' = 99, 'e' = 101.
std::vector<LayoutCase> layoutCases() {
  // Each of these is 10 bytes long, which puts them at body offsets 0, 10 and 20. The later {"a",
  // "9"} leaves no trace in either file: the first value of a repeated key wins.
  const std::string a1 = record("a", "1"), c2 = record("c", "2"), e3 = record("e", "3");
  return {
      {"one level, no collision",
       {{"a", "x"}, {"b", "yz"}},
       {2},
       record("a", "x") + record("b", "yz"),
       // header; slot 0 holds "b" (98 % 2 = 0) at body offset 10, slot 1 holds "a" at 0
       le32(1) + le32(2) + le32(1) + le32(10) + le32(1) + le32(0)},
      {"one level, overflow list",
       {{"a", "x"}, {"b", "yz"}},
       {1},
       record("a", "x") + record("b", "yz"),
       le32(1) + le32(1) + le32(2) + le32(16) + le32(0) + le32(10)},
      {"two levels, repeated key dropped",
       {{"a", "1"}, {"c", "2"}, {"a", "9"}, {"e", "3"}},
       {2, 3},
       a1 + c2 + e3,
       // level 0: all three in slot 1 -> level-1 table at 28; 97 % 3 = 1, 99 % 3 = 0, 101 % 3 = 2
       le32(2) + le32(2) + le32(3) + le32(0) + le32(0) + le32(3) + le32(28) +
           le32(1) + le32(10) + le32(1) + le32(0) + le32(1) + le32(20)},
      {"no levels", {{"a", "x"}}, {}, record("a", "x"), le32(0)},
      {"empty key and value", {{"", ""}}, {5}, record("", ""),
       le32(1) + le32(5) + le32(1) + le32(0) + std::string(32, '\0')},
  };
}

TEST(PairWriter, WritesTheExactPlainFormat) {
  TempDir dir;
  // Every case writes to the same base name, so from the second one on the writer must also fully
  // replace an earlier, possibly longer, pair.
  for (const LayoutCase& c : layoutCases()) {
    SCOPED_TRACE(c.name);
    const std::string base = dir.file("pair");
    testing::writePairOrFail(base, c.records, c.moduli, PairFormat::Plain);
    EXPECT_EQ(readBytes(base + ".dic"), c.body);
    EXPECT_EQ(readBytes(base + ".idx"), c.index);
  }
}

// The checked format is the integrity record followed by the plain layout, every table
// offset moved by the record's size; the record's sizes and checksums are those of the
// written files.
TEST(PairWriter, CheckedFormatRecordsSizesAndChecksums) {
  TempDir dir;
  for (const LayoutCase& c : layoutCases()) {
    SCOPED_TRACE(c.name);
    const std::string base = dir.file("pair");
    testing::writePairOrFail(base, c.records, c.moduli, PairFormat::Checked);
    const std::string idx = readBytes(base + ".idx");
    const std::string dic = readBytes(base + ".dic");
    EXPECT_EQ(dic, c.body);
    // Fatal on purpose: the substr calls below would throw on an index shorter than the record.
    ASSERT_EQ(idx.size(), kIntegrityRecordSize + c.index.size());
    IntegrityRecord r;
    std::string why;
    ASSERT_EQ(readIntegrityRecord(reinterpret_cast<const uint8_t*>(idx.data()), idx.size(), r, &why),
              RecordState::Valid) << why;
    EXPECT_EQ(idx.substr(0, 8), std::string("PRMKIDX\x1A"));
    EXPECT_EQ(r.version, 2u);
    EXPECT_EQ(r.indexSize, idx.size());
    EXPECT_EQ(r.bodySize, dic.size());
    EXPECT_EQ(r.bodyChecksum, checksumOf(dic.data(), dic.size()));
    EXPECT_EQ(r.indexChecksum, indexChecksumOf(reinterpret_cast<const uint8_t*>(idx.data()), idx.size()));
    // Repeated keys count once in the record: the case with "a" given twice has four input pairs
    // but must report 3.
    std::set<std::string> keys;
    for (const auto& rec : c.records) keys.insert(rec.key);
    EXPECT_EQ(r.records, keys.size());
    // Same tables: the level count and moduli as they were; a slot's count unchanged.
    EXPECT_EQ(idx.substr(kIntegrityRecordSize, 4 + 4 * c.moduli.size()), c.index.substr(0, 4 + 4 * c.moduli.size()));
  }
}

// The fingerprinted layout by hand: one key hash places every key, a slot of one key
// carries its fingerprint beside the count, an overflow list its fingerprints after the
// offsets.
TEST(PairWriter, FingerprintedLayout) {
  TempDir dir;
  const std::string base = dir.file("pair");
  const std::vector<PairRecord> records = {{"a", "x"}, {"bb", "y"}, {"ccc", "z"}};
  // Keys are hashed by the library's own functions, so this test pins where hashes and
  // fingerprints are stored, not their values.
  auto h = [](const std::string& k) { return keyHash(reinterpret_cast<const uint8_t*>(k.data()), k.size()); };
  auto le16 = [](uint16_t v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; };
  const std::size_t at = kIntegrityRecordSize;
  {
    // One level of one slot: all three in an overflow list, body offsets 0, 10, 21.
    testing::writePairOrFail(base, records, {1});
    const std::string idx = readBytes(base + ".idx");
    EXPECT_EQ(idx.substr(at, 8), le32(1) + le32(1));
    // Offsets in the index count from the start of the file, integrity record included: 8 bytes of
    // level count and modulus, then one 8-byte slot, put the list at `at` + 16.
    const std::size_t list = at + 16;
    EXPECT_EQ(idx.substr(at + 8, 8), le32(3) + le32(static_cast<uint32_t>(list)));
    // Offset 21 is 10 for the first record plus 4 + 2 + 4 + 1 = 11 for the one with key "bb".
    // Three 2-byte fingerprints make 6 bytes, and two zero bytes bring them to 8.
    EXPECT_EQ(idx.substr(list), le32(0) + le32(10) + le32(21) + le16(keyFingerprint(h("a"))) +
                                    le16(keyFingerprint(h("bb"))) + le16(keyFingerprint(h("ccc"))) +
                                    std::string(2, '\0'));
    IntegrityRecord r;
    ASSERT_EQ(readIntegrityRecord(reinterpret_cast<const uint8_t*>(idx.data()), idx.size(), r, nullptr),
              RecordState::Valid);
    EXPECT_EQ(r.version, 3u);
  }
  {
    // A table of 1000 slots: each key at its level-0 position, the fingerprint in the
    // upper half of the count word.
    testing::writePairOrFail(base, records, {1000});
    const std::string idx = readBytes(base + ".idx");
    const uint32_t offsets[] = {0, 10, 21};
    std::set<uint32_t> used;
    for (int i = 0; i < 3; ++i) {
      const uint32_t pos = levelPosition(h(records[i].key), 0, 1000);
      used.insert(pos);
      EXPECT_EQ(idx.substr(at + 8 + 8 * pos, 8),
                le32(1u | static_cast<uint32_t>(keyFingerprint(h(records[i].key))) << 16) + le32(offsets[i]))
          << records[i].key;
    }
    // If two keys shared a slot, its count would not be 1 and the comparisons above would fail for
    // a reason unrelated to the layout. Changing the keys or the modulus can cause that.
    ASSERT_EQ(used.size(), 3u) << "the case needs three distinct slots";
  }
}

// A modulus of 1 sends all 70000 distinct keys to one slot. Its count has only the lower 16 bits
// of the word, the fingerprint taking the rest, so the write must fail and leave no index. The
// checked format keeps no fingerprint there and accepts the same input.
TEST(PairWriter, FingerprintedSlotHoldsAtMost65535Keys) {
  TempDir dir;
  std::vector<PairRecord> records;
  for (int i = 0; i < 70000; ++i) records.push_back({"k" + std::to_string(i), ""});
  std::string error;
  EXPECT_FALSE(writePair(dir.file("p"), records, {1}, &error));
  EXPECT_NE(error.find("more than 65535 keys"), std::string::npos) << error;
  EXPECT_FALSE(std::filesystem::exists(dir.file("p.idx")));
  EXPECT_TRUE(writePair(dir.file("p"), records, {1}, PairFormat::Checked, &error)) << error;
}

TEST(PairWriter, ChecksumDoesNotDependOnHowTheBytesArrive) {
  std::string bytes;
  std::mt19937 rng(9);
  for (int i = 0; i < 1000; ++i) bytes += static_cast<char>(rng());
  const uint64_t whole = checksumOf(bytes.data(), bytes.size());
  // Sizes just below, at and above 32, and ones that don't divide 1000, leave partial pieces at
  // varying points; with 999 the last call adds a single byte.
  for (std::size_t piece : {1u, 7u, 31u, 32u, 33u, 999u}) {
    Checksum c;
    for (std::size_t at = 0; at < bytes.size(); at += piece) c.add(bytes.data() + at, std::min(piece, bytes.size() - at));
    EXPECT_EQ(c.value(), whole) << piece;
  }
  // Any one changed bit, and the length, change it.
  for (std::size_t at : {0u, 500u, 999u}) {
    std::string changed = bytes;
    changed[at] ^= 1;
    EXPECT_NE(checksumOf(changed.data(), changed.size()), whole) << at;
  }
  EXPECT_NE(checksumOf(bytes.data(), bytes.size() - 1), whole);
  // A lone zero byte must still count, so the length has to take part in the checksum.
  EXPECT_NE(checksumOf("", 0), checksumOf("\0", 1));
}

TEST(PairWriter, SameInputSameBytesAndNoTemporariesLeft) {
  TempDir dir;
  std::mt19937 rng(7);
  std::vector<PairRecord> records;
  for (int i = 0; i < 3000; ++i) {
    std::string key(1 + rng() % 9, '\0');
    // Only 16 byte values are used, so one-byte keys are bound to repeat often, and dropping
    // repeats must be as repeatable as the rest.
    for (char& ch : key) ch = static_cast<char>(0xB0 + rng() % 16);
    records.push_back({key, std::to_string(i)});
  }
  const auto moduli = chooseModuli(records.size());
  testing::writePairOrFail(dir.file("one"), records, moduli);
  testing::writePairOrFail(dir.file("two"), records, moduli);
  EXPECT_EQ(readBytes(dir.file("one.idx")), readBytes(dir.file("two.idx")));
  EXPECT_EQ(readBytes(dir.file("one.dic")), readBytes(dir.file("two.dic")));
  // Writing over an existing pair replaces it.
  testing::writePairOrFail(dir.file("one"), {{"k", "v"}}, {3});
  EXPECT_EQ(readBytes(dir.file("one.dic")), record("k", "v"));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  // Directory iteration has no fixed order, so the names are sorted before the exact comparison,
  // which would also reveal a leftover temporary file.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"one.dic", "one.idx", "two.dic", "two.idx"}));
}

TEST(PairWriter, RejectsBadArgumentsWithoutWriting) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string base;
    std::vector<uint32_t> moduli;
  };
  // The zero stands second in its list, so checking only the first modulus would not be enough;
  // 65536 is one above the largest allowed value.
  const std::vector<Case> cases = {
      {"modulus 0", dir.file("p"), {5, 0}},
      {"modulus above 16 bits", dir.file("p"), {65536}},
      {"too many levels", dir.file("p"), std::vector<uint32_t>(300, 3)},
      {"missing directory", dir.file("no/such/dir/p"), {5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(writePair(c.base, {{"a", "b"}}, c.moduli, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(c.base + ".dic"));
    EXPECT_FALSE(std::filesystem::exists(c.base + ".idx"));
  }
  // Stricter than the two checks in the loop: no temporary file and no created "no" directory may
  // remain either.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(PairWriter, ChosenModuliAreValidAndKeepTheIndexSmall) {
  // Even for 0 records at least one modulus must come back.
  for (std::size_t n : {0u, 1u, 10u, 1000u, 100000u, 3000000u}) {
    SCOPED_TRACE(n);
    const auto moduli = chooseModuli(n);
    ASSERT_FALSE(moduli.empty());
    for (uint32_t m : moduli) {
      EXPECT_GE(m, 1u);
      EXPECT_LE(m, 65535u);
    }
    if (moduli.size() == 2 && n > 0) {
      // Worst case every level-0 slot has a level-1 table: a bound on the index size.
      const double tableBytes = 8.0 * moduli[0] * (1.0 + moduli[1]);
      EXPECT_LT(tableBytes, 40.0 * static_cast<double>(n) + 4096.0 * 64);
    }
  }
}

TEST(PairWriter, ChosenModuliGiveShortOverflowLists) {
  // 200k distinct keys: check the longest overflow list in the written index.
  TempDir dir;
  std::vector<PairRecord> records;
  // The largest product, 199999 * 7919 = 1583792081, still fits a 32-bit int; many more records
  // would overflow it.
  for (int i = 0; i < 200000; ++i) records.push_back({"key" + std::to_string(i * 7919), ""});
  const auto moduli = chooseModuli(records.size());
  ASSERT_EQ(moduli.size(), 2u);
  testing::writePairOrFail(dir.file("p"), records, moduli);
  const std::string idx = readBytes(dir.file("p.idx"));
  auto at = [&](std::size_t offset) {
    uint32_t v = 0;
    // Going through uint8_t keeps bytes of 0x80 and above from being sign-extended and spoiling
    // the higher bits.
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(idx[offset + i])) << (8 * i);
    return v;
  };
  uint32_t longest = 0;
  // The 12 bytes skipped are the level count and two moduli, which is why the test insists on
  // exactly two levels.
  const std::size_t level0 = testing::kTablesAt + 12;
  for (uint32_t h = 0; h < moduli[0]; ++h) {
    // The mask removes the fingerprint from the count word. A slot with fewer than two keys has no
    // level-1 table: with one key its second word is a body offset and must not be followed as a
    // table.
    if ((at(level0 + 8 * h) & 0xFFFF) < 2) continue;
    const std::size_t table = at(level0 + 8 * h + 4);
    for (uint32_t j = 0; j < moduli[1]; ++j) longest = std::max(longest, at(table + 8 * j) & 0xFFFF);
  }
  // Shows that the walk did meet overflow lists; without it, misread tables full of zeros would
  // pass the upper limit.
  EXPECT_GE(longest, 2u);
  EXPECT_LE(longest, 10u);
  EXPECT_LT(idx.size(), 20u * records.size());
}

TEST(PairWriter, Utf16leBytesPutsTheLowByteFirst) {
  EXPECT_EQ(utf16leBytes(u"\uAC00A"), std::string("\x00\xAC\x41\x00", 4));
  EXPECT_EQ(utf16leBytes(u""), "");
}

}  // namespace
}  // namespace pramek

// Dictionary files come from users' disks. A checked pair that is damaged is refused at
// load, by file name; a plain one (no integrity record) must still make keys absent, in
// memory and on disk alike, without reading out of bounds, and so must a damaged body
// left on disk, whose checksum is not read.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <random>

#include "lexicon/dict_slot.h"
#include "lexicon_test_support.h"

namespace pramek {
namespace {

using testing::LoadedPair;
using testing::Mode;
using testing::patch32;
using testing::TempDir;

// Two hand-known layouts (see pair_writer_test): body a@0, c@10, e@20, values "1".."3".
//  tables {2,3}: header 12 bytes; level-0 slot 1 at 20 (count 3, target 28);
//                level-1 slots at 28 (c), 36 (a), 44 (e).
//  list {1}:     header 8 bytes; slot at 8 (count 3, target 16); list at 16: 0, 10, 20.
const std::vector<PairRecord> kRecords = {{"a", "1"}, {"c", "2"}, {"e", "3"}};

struct Damage {
  const char* name;
  std::vector<uint32_t> moduli;
  bool inIndex;
  std::size_t at;
  uint32_t value;
  std::string found;  // keys still found after the damage
};

std::vector<Damage> damages() {
  return {
      {"level count cannot fit", {2, 3}, true, 0, 1000, ""},
      {"level count huge", {2, 3}, true, 0, 0xFFFFFFFFu, ""},
      {"first modulus 0", {2, 3}, true, 4, 0, ""},
      {"modulus with low 16 bits 0", {2, 3}, true, 4, 0x10000, ""},
      {"second modulus 0", {2, 3}, true, 8, 0, ""},
      {"table offset past the index", {2, 3}, true, 24, 1000, ""},
      {"table offset negative", {2, 3}, true, 24, static_cast<uint32_t>(-8), ""},
      {"table offset in the last bytes", {2, 3}, true, 24, 48, ""},
      {"table offset huge", {2, 3}, true, 24, 0x7FFFFFFF, ""},
      {"count negative", {2, 3}, true, 20, static_cast<uint32_t>(-5), ""},
      {"record offset past the body", {2, 3}, true, 40, 1000, "ce"},
      {"record offset negative", {2, 3}, true, 40, static_cast<uint32_t>(-1), "ce"},
      {"record offset at another key", {2, 3}, true, 40, 10, "ce"},
      {"record offset inside a record", {2, 3}, true, 40, 3, "ce"},
      {"overflow count huge", {1}, true, 8, 0x7FFFFFFF, ""},
      {"overflow count one past the end", {1}, true, 8, 4, ""},
      {"overflow entry negative", {1}, true, 16, static_cast<uint32_t>(-1), "ce"},
      {"overflow entry past the body", {1}, true, 20, 30, "ae"},
      {"key length huge", {2, 3}, false, 0, 0x7FFFFFFF, "ce"},
      {"key length negative", {2, 3}, false, 0, static_cast<uint32_t>(-1), "ce"},
      {"key length runs into the next record", {2, 3}, false, 0, 5, "ce"},
      {"value length huge", {2, 3}, false, 5, 0x7FFFFFFF, "ce"},
      {"last value length past the end", {1}, false, 25, 2, "ac"},
  };
}

TEST(CorruptPair, DamagedFieldsMakeKeysAbsent) {
  TempDir dir;
  for (const Damage& d : damages()) {
    const std::string clean = dir.file("clean");
    testing::writePairOrFail(clean, kRecords, d.moduli, PairFormat::Plain);
    std::string idx = testing::readBytes(clean + ".idx");
    std::string dic = testing::readBytes(clean + ".dic");
    patch32(d.inIndex ? idx : dic, d.at, d.value);
    const std::string base = dir.file("bad");
    testing::writeBytes(base + ".idx", idx);
    testing::writeBytes(base + ".dic", dic);
    for (Mode mode : {Mode::Private, Mode::Disk}) {
      SCOPED_TRACE(std::string(d.name) + " / " + testing::modeName(mode));
      LoadedPair pair(base, mode);
      for (const PairRecord& r : kRecords) {
        std::string value = "junk";
        const bool expectFound = d.found.find(r.key) != std::string::npos;
        EXPECT_EQ(pair.find(r.key, value), expectFound) << r.key;
        EXPECT_EQ(value, expectFound ? r.value : "");
        std::string_view view;
        std::string scratch;
        EXPECT_EQ(lookupView(pair.slot, pair.index.get(), pair.body.get(), r.key, view, scratch),
                  expectFound);
      }
    }
  }
}

TEST(CorruptPair, HeaderThatCannotFitLeavesNoTables) {
  TempDir dir;
  const std::string base = dir.file("p");
  for (uint32_t levels : {3u, 1000u, 0x40000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(levels);
    testing::writeBytes(base + ".idx", testing::le32(levels) + testing::le32(5) + testing::le32(5));
    testing::writeBytes(base + ".dic", "");
    for (Mode mode : {Mode::Private, Mode::Disk}) {
      LoadedPair pair(base, mode);
      EXPECT_TRUE(pair.slot.moduli.empty());
      std::string value;
      EXPECT_FALSE(pair.find("", value));
    }
  }
  // Shorter than a level count.
  testing::writeBytes(base + ".idx", "\x01\x00");
  LoadedPair pair(base, Mode::Disk);
  EXPECT_TRUE(pair.slot.moduli.empty());
}

TEST(CorruptPair, ValueLengthNegativeIsAnEmptyValue) {
  TempDir dir;
  const std::string base = dir.file("p");
  testing::writePairOrFail(base, kRecords, {2, 3}, PairFormat::Plain);
  std::string dic = testing::readBytes(base + ".dic");
  patch32(dic, 5, static_cast<uint32_t>(-3));
  testing::writeBytes(base + ".dic", dic);
  for (Mode mode : {Mode::Private, Mode::Disk}) {
    SCOPED_TRACE(testing::modeName(mode));
    LoadedPair pair(base, mode);
    std::string key, value = "junk";
    EXPECT_TRUE(pair.find("a", value));
    EXPECT_EQ(value, "");
    // The record takes its 4 length bytes only for the value: 8 + 1 + 0.
    EXPECT_EQ(readRecord(pair.slot, pair.body.get(), 0, &key, &value), 9);
    EXPECT_EQ(key, "a");
  }
}

// Lookup results of every key of `keys`, and of every record walked from offset 0.
std::vector<std::string> observe(LoadedPair& pair, const std::vector<std::string>& keys) {
  std::vector<std::string> seen;
  for (const std::string& key : keys) {
    std::string value;
    int32_t offset = -1;
    const bool found = pair.find(key, value);
    const bool located = findRecord(pair.slot, pair.index.get(), pair.body.get(), key, offset);
    seen.push_back(std::to_string(found) + std::to_string(located) + ":" + std::to_string(offset) + ":" + value);
    std::u16string wide;
    seen.push_back(std::to_string(lookupWide(pair.slot, pair.index.get(), pair.body.get(),
                                             std::u16string(key.begin(), key.end()), wide)));
  }
  int32_t at = 0;
  for (int step = 0; step < 64; ++step) {
    std::string key, value;
    const int n = readRecord(pair.slot, pair.body.get(), at, &key, &value);
    seen.push_back(std::to_string(n) + ":" + key + ":" + value);
    if (n <= 0) break;
    at += n;
  }
  return seen;
}

// Every truncation and many random byte changes: no crash (the sanitizer build reads
// out of bounds loudly), and memory and disk mode give the same answers.
// The same for fingerprinted and bucketed pairs loaded with their damage accepted,
// whose own walks then meet the damage.
TEST(CorruptPair, TruncationsAndRandomDamageAgreeBetweenModes) {
  for (const PairFormat format : {PairFormat::Plain, PairFormat::Fingerprinted, PairFormat::Bucketed}) {
  SCOPED_TRACE(static_cast<int>(format));
  DictLoading how;
  how.acceptDamaged = format != PairFormat::Plain;
  ::testing::internal::CaptureStdout();  // the warnings of accepted damage
  TempDir dir;
  const std::string clean = dir.file("clean");
  std::vector<PairRecord> records = {{"a", "1"}, {"c", "22"}, {"e", ""}, {"ab", "x"}, {"", "e"}, {"\xB0\xA1", "kor"}};
  if (format != PairFormat::Plain)
    for (int i = 0; i < 6; ++i) records.push_back({"k" + std::to_string(i), std::to_string(i)});
  // Fingerprinted with {3, 1}: every key in overflow lists; bucketed: three buckets.
  testing::writePairOrFail(clean, records, format == PairFormat::Plain ? std::vector<uint32_t>{2, 3} : std::vector<uint32_t>{3, 1}, format);
  const std::string idx = testing::readBytes(clean + ".idx");
  const std::string dic = testing::readBytes(clean + ".dic");
  std::vector<std::string> keys;
  for (const auto& r : records) keys.push_back(r.key);
  keys.push_back("zz");
  const std::string base = dir.file("bad");
  auto check = [&](const std::string& i, const std::string& d, const std::string& what) {
    testing::writeBytes(base + ".idx", i);
    testing::writeBytes(base + ".dic", d);
    LoadedPair memory(base, Mode::Private, how);
    LoadedPair disk(base, Mode::Disk, how);
    EXPECT_EQ(observe(memory, keys), observe(disk, keys)) << what;
  };
  for (std::size_t n = 0; n <= idx.size(); ++n) check(idx.substr(0, n), dic, "index cut at " + std::to_string(n));
  for (std::size_t n = 0; n <= dic.size(); ++n) check(idx, dic.substr(0, n), "body cut at " + std::to_string(n));
  std::mt19937 rng(3);
  for (int round = 0; round < 400; ++round) {
    std::string i = idx, d = dic;
    for (int k = 0; k < 3; ++k) {
      std::string& target = rng() % 2 ? i : d;
      target[rng() % target.size()] = static_cast<char>(rng() % 2 ? rng() : (rng() % 2 ? 0xFF : 0x7F));
    }
    check(i, d, "round " + std::to_string(round));
  }
  ::testing::internal::GetCapturedStdout();
  }
}


// ---- checked pairs: refused at load ---------------------------------------------

bool regionExists(const std::string& name) {
  int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::vector<PairRecord> manyRecords() {
  std::vector<PairRecord> r;
  for (int i = 0; i < 300; ++i) r.push_back({"key" + std::to_string(i), "value" + std::to_string(i * 7)});
  return r;
}

// What is left of a refused pair: nothing to look in.
void expectEmpty(LoadedPair& pair) {
  EXPECT_TRUE(pair.slot.moduli.empty());
  EXPECT_EQ(pair.slot.indexData, nullptr);
  EXPECT_EQ(pair.slot.bodyData, nullptr);
  std::string value;
  for (const PairRecord& r : manyRecords()) EXPECT_FALSE(pair.find(r.key, value)) << r.key;
}

struct Harm {
  const char* name;
  bool toIndex;
  std::function<void(std::string&)> harm;
  bool seenOnDisk;   // also refused with both files left on disk
  const char* why;   // part of the reason given
};

std::vector<Harm> harms() {
  auto flip = [](std::size_t at) { return [at](std::string& b) { b[at % b.size()] ^= 0x10; }; };
  auto random = [](std::string& b) {
    std::mt19937 rng(11);
    for (char& c : b) c = static_cast<char>(rng());
  };
  return {
      {"body cut by one byte", false, [](std::string& b) { b.pop_back(); }, true, "cut short"},
      {"body emptied", false, [](std::string& b) { b.clear(); }, true, "cut short"},
      {"body one byte longer", false, [](std::string& b) { b += 'x'; }, true, "cut short"},
      {"one body byte changed", false, flip(1000), false, "checksum"},
      {"body overwritten with random bytes", false, random, false, "checksum"},
      {"index cut by one byte", true, [](std::string& b) { b.pop_back(); }, true, "cut short"},
      {"index emptied", true, [](std::string& b) { b.clear(); }, true, "not a dictionary index"},
      {"one table byte changed", true, flip(500), true, "checksum"},
      {"recorded body checksum changed", true, flip(33), true, "checksum"},
      {"index overwritten with random bytes", true, random, true, "not a dictionary index"},
      {"magic overwritten", true, [](std::string& b) { b.replace(0, 16, 16, '\xFF'); }, true,
       "not a dictionary index"},
      {"newer format version", true, [](std::string& b) { patch32(b, 8, 99); }, true, "newer"},
  };
}

TEST(CheckedPair, DamagedFilesAreRefusedByName) {
  TempDir dir;
  const std::string clean = dir.file("clean");
  testing::writePairOrFail(clean, manyRecords(), chooseModuli(300));
  for (const Harm& h : harms()) {
    std::string idx = testing::readBytes(clean + ".idx");
    std::string dic = testing::readBytes(clean + ".dic");
    h.harm(h.toIndex ? idx : dic);
    const std::string base = dir.file("ckma");
    testing::writeBytes(base + ".idx", idx);
    testing::writeBytes(base + ".dic", dic);
    const std::string named = base + (h.toIndex ? ".idx" : ".dic");
    for (Mode mode : {Mode::Shared, Mode::Private, Mode::Disk}) {
      SCOPED_TRACE(std::string(h.name) + " / " + testing::modeName(mode));
      LoadedPair pair(base, mode);
      if (mode == Mode::Disk && !h.seenOnDisk) {
        // Sizes match and the body's checksum is not read from disk: the lookups'
        // bounds checks are what stands between the damage and a bad read.
        EXPECT_EQ(pair.errors, "");
        std::string value;
        for (const PairRecord& r : manyRecords()) pair.find(r.key, value);
        continue;
      }
      EXPECT_EQ(pair.errors.rfind("damaged dictionary file " + named + ": ", 0), 0u) << pair.errors;
      EXPECT_NE(pair.errors.find(h.why), std::string::npos) << pair.errors;
      EXPECT_EQ(std::count(pair.errors.begin(), pair.errors.end(), '\n'), 1) << pair.errors;
      EXPECT_NE(pair.slot.damage.find(named), std::string::npos);
      expectEmpty(pair);
      EXPECT_EQ(pair.used, 0u);
      // Nothing half-verified is left in shared memory for others to trust.
      EXPECT_FALSE(regionExists(sharedRegionName(named)));
    }
  }
}

TEST(CheckedPair, AcceptDamagedLoadsThePairWithAWarning) {
  TempDir dir;
  const std::string base = dir.file("p");
  testing::writePairOrFail(base, manyRecords(), chooseModuli(300));
  std::string dic = testing::readBytes(base + ".dic");
  const std::size_t valueAt = dic.find("value7");
  ASSERT_NE(valueAt, std::string::npos);
  dic[valueAt] = 'V';
  testing::writeBytes(base + ".dic", dic);
  DictLoading accepting;
  accepting.acceptDamaged = true;
  for (Mode mode : {Mode::Shared, Mode::Private}) {
    SCOPED_TRACE(testing::modeName(mode));
    ::testing::internal::CaptureStdout();
    LoadedPair pair(base, mode, accepting);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(pair.errors, "");
    EXPECT_EQ(out, "damaged dictionary file " + base +
                       ".dic: its checksum does not match the integrity record in its index (loaded anyway, as asked)\n");
    std::string value;
    EXPECT_TRUE(pair.find("key1", value));
    EXPECT_EQ(value, "Value7");
    // Accepted damage is never put where other processes would trust it.
    EXPECT_EQ(pair.slot.bodyMapping.address, nullptr);
  }
}

// The reproducers at every size: every truncation of either file and random
// changes of a few bytes are refused in memory; on disk, all but body changes that
// keep its size.
TEST(CheckedPair, EveryTruncationAndRandomChangeIsCaught) {
  for (const PairFormat format : {PairFormat::Fingerprinted, PairFormat::Bucketed}) {
  SCOPED_TRACE(static_cast<int>(format));
  TempDir dir;
  const std::string clean = dir.file("clean");
  const std::vector<PairRecord> records = {{"a", "1"}, {"c", "22"}, {"e", ""}, {"ab", "x"}, {"", "e"}, {"\xB0\xA1", "kor"}};
  testing::writePairOrFail(clean, records, {2, 3}, format);
  const std::string idx = testing::readBytes(clean + ".idx");
  const std::string dic = testing::readBytes(clean + ".dic");
  const std::string base = dir.file("bad");
  auto refused = [&](const std::string& i, const std::string& d, Mode mode) {
    testing::writeBytes(base + ".idx", i);
    testing::writeBytes(base + ".dic", d);
    LoadedPair pair(base, mode);
    return pair.errors.rfind("damaged dictionary file ", 0) == 0 && pair.slot.moduli.empty();
  };
  for (Mode mode : {Mode::Private, Mode::Disk}) {
    SCOPED_TRACE(testing::modeName(mode));
    for (std::size_t n = 0; n < idx.size(); ++n) EXPECT_TRUE(refused(idx.substr(0, n), dic, mode)) << "index cut at " << n;
    for (std::size_t n = 0; n < dic.size(); ++n) EXPECT_TRUE(refused(idx, dic.substr(0, n), mode)) << "body cut at " << n;
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
      std::string i = idx, d = dic;
      const bool inIndex = round % 2 == 0;
      std::string& target = inIndex ? i : d;
      const std::size_t at = rng() % target.size();
      target[at] = static_cast<char>(target[at] ^ (1 + rng() % 255));
      if (mode == Mode::Disk && !inIndex) continue;
      EXPECT_TRUE(refused(i, d, mode)) << (inIndex ? "index" : "body") << " byte " << at;
    }
  }
  }
}

}  // namespace
}  // namespace pramek

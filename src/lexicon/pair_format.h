// The integrity record at the head of an index file and the checksum that the pair
// writer and the loader compute alike.
//
// A checked index starts with a 64-byte record (all integers little-endian):
//
//   0  8  magic "PRMKIDX" + 0x1A
//   8  4  format version (kPairFormatChecked or later)
//  12  4  record size in bytes (64); the level count follows it
//  16  8  size of the index file
//  24  8  size of the body file
//  32  8  checksum of the body file
//  40  8  checksum of the index file, taken with these 8 bytes as zero
//  48  4  number of records in the body
//  52 12  zero
//
// The level count, the moduli and the tables follow; every offset in the tables is a
// file offset, so the tables start at 64 + 4 + 4N and the file is used in memory as it
// is. An index without the magic is a plain one (format 1): it has no record and is
// read unchecked.
//
// Format 2 keeps the plain format's tables. Format 3 (fingerprinted) lets a lookup of
// an absent key end without reading the body:
// * one 64-bit hash of the key (keyHash) places it at every level: level 0 by its low
//   32 bits, level 1 by its high 32 bits, a deeper level by a remix, each scaled to the
//   level's modulus (levelPosition);
// * a slot is a 16-bit count, a 16-bit fingerprint of the key (keyFingerprint, for a
//   count of 1; 0 otherwise) and the 32-bit target;
// * an overflow list is its `count` body offsets followed by their `count` 16-bit
//   fingerprints, padded to a multiple of 4 bytes.
//
// Format 4 (bucketed) keeps what a lookup needs in one cache line, so that a key costs
// one index line and, when its fingerprint is there, one body record:
//
//  64  4  number of home buckets B (at least 1)
//  68  4  number of buckets T (B, then the overflow buckets)
//  72 56  zero
// 128     T buckets of 64 bytes, at a multiple of 64 in the file
//
// A bucket is a 32-bit word (bits 0-3 the number of entries, 0 to 10; bits 4-31 the
// number of the overflow bucket that continues it, 0 for none, always greater than its
// own, so that a walk ends), 10 16-bit fingerprints and 10 32-bit body offsets. A key
// lives in its home bucket (homeBucket of its keyHash) or in that bucket's chain of
// overflow buckets, with the fingerprint keyFingerprint.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace pramek {

enum class PairFormat : uint32_t {
  Plain = 1,          // no integrity record
  Checked = 2,        // integrity record
  Fingerprinted = 3,  // integrity record, one hash per key and fingerprints in the index
  Bucketed = 4,       // integrity record, one cache line of fingerprints and offsets a key
};
constexpr PairFormat kNewestPairFormat = PairFormat::Bucketed;

constexpr std::size_t kBucketTableAt = 128;
constexpr std::size_t kBucketBytes = 64;
constexpr uint32_t kBucketEntries = 10;
constexpr uint32_t kMaxBuckets = (1u << 28) - 1;  // numbers that fit the chain field

constexpr std::size_t kIntegrityRecordSize = 64;
constexpr std::size_t kIndexChecksumAt = 40;

struct IntegrityRecord {
  uint32_t version = 0;  // 0: none (a plain index)
  uint32_t recordSize = 0;
  uint64_t indexSize = 0;
  uint64_t bodySize = 0;
  uint64_t bodyChecksum = 0;
  uint64_t indexChecksum = 0;
  uint32_t records = 0;
};

// Four-lane multiply-rotate sum of a byte stream, fed in pieces of any size; the value
// depends only on the bytes, not on how they were cut.
class Checksum {
 public:
  Checksum();
  void add(const void* data, std::size_t n);
  uint64_t value() const;

 private:
  void stripe(const uint8_t* p);
  uint64_t lanes_[4];
  uint8_t pending_[32];
  std::size_t pendingSize_ = 0;
  uint64_t total_ = 0;
};

uint64_t checksumOf(const void* data, std::size_t n);

// The key hash of the fingerprinted format (also the lookup filter's hash): eight bytes
// at a time, the last 1 to 7 bytes from overlapping loads, so no variable-length copy.
inline uint64_t keyHash(const uint8_t* p, std::size_t n) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
    p += 8;
    n -= 8;
  }
  uint64_t w = 0;
  if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    w = a | static_cast<uint64_t>(b) << 32;
  } else if (n > 0) {
    w = p[0] | static_cast<uint64_t>(p[n / 2]) << 8 | static_cast<uint64_t>(p[n - 1]) << 16;
  }
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 32;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 29;
  return h;
}

inline uint64_t remixHash(uint64_t h, uint64_t salt) {
  h ^= salt * 0x9E3779B97F4A7C15ull;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 31;
  h *= 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 33);
}

// Slot of a key with hash h in a level-`level` table of `modulus` slots.
inline uint32_t levelPosition(uint64_t h, std::size_t level, uint32_t modulus) {
  const uint32_t bits = level == 0   ? static_cast<uint32_t>(h)
                        : level == 1 ? static_cast<uint32_t>(h >> 32)
                                     : static_cast<uint32_t>(remixHash(h, level));
  return static_cast<uint32_t>((static_cast<uint64_t>(bits) * modulus) >> 32);
}

// The low 16 bits: a level's position depends on the top bits of its half of the hash,
// so the fingerprint tells apart the keys that share a slot.
inline uint16_t keyFingerprint(uint64_t h) { return static_cast<uint16_t>(h); }

// The home bucket of a key with hash h among `buckets`: the high half, as the
// fingerprint is the low bits.
inline uint32_t homeBucket(uint64_t h, uint32_t buckets) {
  return static_cast<uint32_t>(((h >> 32) * buckets) >> 32);
}

enum class RecordState { Plain, Valid, Damaged };

// Reads the record from the first bytes of an index file (`n` of them, at most 64
// needed). Plain when the magic is absent; Damaged (with the reason in *why) when the
// magic is there but the record cannot be one this program reads.
RecordState readIntegrityRecord(const uint8_t* p, std::size_t n, IntegrityRecord& out,
                                std::string* why);
// The 64 bytes of a record (the index checksum as given).
void writeIntegrityRecord(uint8_t* out, const IntegrityRecord& r);
// The checksum of a whole index image, its checksum field taken as zero.
uint64_t indexChecksumOf(const uint8_t* image, std::size_t n);

}  // namespace pramek

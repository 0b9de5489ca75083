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
// The level count, the moduli and the tables follow as in the plain format; every
// offset in the tables is still a file offset, so the tables start at 64 + 4 + 4N and
// the file is used in memory as it is. An index without the magic is a plain one
// (format 1): it has no record and is read unchecked.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace pramek {

enum class PairFormat : uint32_t {
  Plain = 1,    // no integrity record
  Checked = 2,  // integrity record
};
constexpr PairFormat kNewestPairFormat = PairFormat::Checked;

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

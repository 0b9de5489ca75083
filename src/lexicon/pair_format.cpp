/*
 * Computes a streaming 64-bit checksum and converts the index file's integrity record between
 * bytes and fields. Input runs through four lanes in 32-byte stripes; a shorter tail waits in the
 * object until more data arrives or the value is taken. Multi-byte integers are handled as
 * little-endian on either kind of host, so files and sums carry over between machines. Reading a
 * record checks only its own shape: the sizes and checksums in it are handed back uncompared.
 */
#include "lexicon/pair_format.h"

#include <algorithm>
#include <cstring>

namespace pramek {
namespace {

constexpr uint8_t kMagic[8] = {'P', 'R', 'M', 'K', 'I', 'D', 'X', 0x1A};
// These multipliers shape every stored checksum, so changing one makes existing files mismatch.
constexpr uint64_t kK1 = 0x9E3779B97F4A7C15ull;
constexpr uint64_t kK2 = 0xFF51AFD7ED558CCDull;
constexpr uint64_t kK3 = 0xC4CEB9FE1A85EC53ull;

// r must be 1 to 63, since a shift by 64 is undefined; the callers pass 11, 27 and 31.
uint64_t rotl(uint64_t v, int r) { return (v << r) | (v >> (64 - r)); }

// Each step is invertible (xor-shifts and odd multipliers), so different inputs never merge here.
uint64_t mix(uint64_t h) {
  h ^= h >> 33;
  h *= kK2;
  h ^= h >> 33;
  h *= kK3;
  h ^= h >> 33;
  return h;
}

uint64_t load64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

uint32_t load32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void store32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void store64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

// pending_ starts unset; pendingSize_ bounds what is read from it.
Checksum::Checksum()
    : lanes_{kK1 + kK2, kK2, 0, 0 - kK1} {}

// Must stay the same step as the round lambda in add, or the value would depend on how the input
// was cut.
void Checksum::stripe(const uint8_t* p) {
  for (int i = 0; i < 4; ++i) {
    uint64_t w;
    std::memcpy(&w, p + 8 * i, 8);
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) w = __builtin_bswap64(w);
    lanes_[i] = rotl(lanes_[i] + w * kK2, 31) * kK1;
  }
}

void Checksum::add(const void* data, std::size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  total_ += n;
  // Top up a held tail first. With 20 bytes held and 50 arriving, 12 complete a stripe, 38 remain,
  // one more stripe runs and 6 are held.
  if (pendingSize_ > 0) {
    const std::size_t take = std::min(n, sizeof pending_ - pendingSize_);
    std::memcpy(pending_ + pendingSize_, p, take);
    pendingSize_ += take;
    p += take;
    n -= take;
    // Still short, so all input is held; going on would reset pendingSize_ to 0 and lose it.
    if (pendingSize_ < sizeof pending_) return;
    stripe(pending_);
    pendingSize_ = 0;
  }
  // The lanes in locals through the long run: kept in the object, every stripe would
  // store and reload them, which doubles the time of a whole dictionary.
  uint64_t a = lanes_[0], b = lanes_[1], c = lanes_[2], d = lanes_[3];
  auto round = [](uint64_t lane, const uint8_t* q) {
    uint64_t w;
    std::memcpy(&w, q, 8);
    if constexpr (__BYTE_ORDER__ == __ORDER_BIG_ENDIAN__) w = __builtin_bswap64(w);
    return rotl(lane + w * kK2, 31) * kK1;
  };
  for (; n >= 32; p += 32, n -= 32) {
    a = round(a, p);
    b = round(b, p + 8);
    c = round(c, p + 16);
    d = round(d, p + 24);
  }
  lanes_[0] = a;
  lanes_[1] = b;
  lanes_[2] = c;
  lanes_[3] = d;
  std::memcpy(pending_, p, n);
  pendingSize_ = n;
}

// Changes no state, so adding may continue afterwards. A tail of 13 bytes is folded in as one
// 8-byte word and 5 single bytes.
uint64_t Checksum::value() const {
  uint64_t h = total_ * kK3;
  for (int i = 0; i < 4; ++i) h = rotl(h ^ mix(lanes_[i]), 27) * kK1 + kK2;
  std::size_t i = 0;
  for (; i + 8 <= pendingSize_; i += 8) h = rotl(h ^ mix(load64(pending_ + i)), 27) * kK1 + kK3;
  for (; i < pendingSize_; ++i) h = rotl(h ^ (pending_[i] * kK3), 11) * kK1;
  return mix(h);
}

uint64_t checksumOf(const void* data, std::size_t n) {
  Checksum c;
  c.add(data, n);
  return c.value();
}

uint64_t indexChecksumOf(const uint8_t* image, std::size_t n) {
  static const uint8_t zeros[8] = {};
  Checksum c;
  c.add(image, std::min(n, kIndexChecksumAt));
  // An image ending inside the field gets only as many zeros as it has bytes there: 44 bytes give
  // 40 plus 4, keeping the total length right.
  if (n > kIndexChecksumAt) c.add(zeros, std::min<std::size_t>(8, n - kIndexChecksumAt));
  if (n > kIndexChecksumAt + 8) c.add(image + kIndexChecksumAt + 8, n - kIndexChecksumAt - 8);
  return c.value();
}

RecordState readIntegrityRecord(const uint8_t* p, std::size_t n, IntegrityRecord& out,
                                std::string* why) {
  out = IntegrityRecord();
  if (n < sizeof kMagic || std::memcmp(p, kMagic, sizeof kMagic) != 0) return RecordState::Plain;
  auto damaged = [&](const std::string& text) {
    if (why) *why = text;
    return RecordState::Damaged;
  };
  if (n < kIntegrityRecordSize) return damaged("the integrity record is cut short");
  out.version = load32(p + 8);
  out.recordSize = load32(p + 12);
  out.indexSize = load64(p + 16);
  out.bodySize = load64(p + 24);
  out.bodyChecksum = load64(p + 32);
  out.indexChecksum = load64(p + 40);
  out.records = load32(p + 48);
  // Version 1 is refused too, as a plain index carries no record.
  if (out.version < static_cast<uint32_t>(PairFormat::Checked)) return damaged("unknown format version " + std::to_string(out.version));
  if (out.version > static_cast<uint32_t>(kNewestPairFormat))
    return damaged("format version " + std::to_string(out.version) +
                   " is newer than this program reads (up to " +
                   std::to_string(static_cast<uint32_t>(kNewestPairFormat)) + ")");
  if (out.recordSize != kIntegrityRecordSize)
    return damaged("integrity record of " + std::to_string(out.recordSize) + " bytes");
  return RecordState::Valid;
}

void writeIntegrityRecord(uint8_t* out, const IntegrityRecord& r) {
  // Clears the unused bytes 52 to 63, which the index checksum also covers.
  std::memset(out, 0, kIntegrityRecordSize);
  std::memcpy(out, kMagic, sizeof kMagic);
  store32(out + 8, r.version);
  store32(out + 12, r.recordSize);
  store64(out + 16, r.indexSize);
  store64(out + 24, r.bodySize);
  store64(out + 32, r.bodyChecksum);
  store64(out + 40, r.indexChecksum);
  store32(out + 48, r.records);
}

}  // namespace pramek

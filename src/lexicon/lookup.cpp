// Lookups in a dictionary pair, the same whether the index and body are in memory or
// read from the caller's file handles. Every read is checked against the sizes recorded
// at load time, so a corrupt or truncated pair makes keys absent rather than reading
// out of bounds; the walk only ever moves one level deeper, so it always ends.
#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lexicon/dict_slot.h"
#include "lexicon/pair_format.h"

namespace pramek {
namespace {

// Where one file's bytes come from: memory when `data` is set, else `file`.
struct Source {
  const uint8_t* data;
  uint64_t size;
  std::FILE* file;
};

Source indexSource(const DictSlot& slot, std::FILE* indexFile) {
  return {slot.indexData, slot.indexSize, indexFile};
}

Source bodySource(const DictSlot& slot, std::FILE* bodyFile) {
  return {slot.bodyData, slot.bodySize > 0 ? static_cast<uint64_t>(slot.bodySize) : 0, bodyFile};
}

bool inRange(const Source& s, uint64_t offset, uint64_t n) {
  return offset <= s.size && n <= s.size - offset;
}

bool seekTo(std::FILE* f, uint64_t offset) {
  return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0;
}

// The file half of a read, kept out of line so that memory reads stay small.
[[gnu::noinline]] bool readFromFile(const Source& s, uint64_t offset, void* out, std::size_t n) {
  if (s.file == nullptr || !seekTo(s.file, offset)) return false;
  return std::fread(out, 1, n, s.file) == n;
}

bool readAt(const Source& s, uint64_t offset, void* out, std::size_t n) {
  if (!inRange(s, offset, n)) return false;
  if (s.data != nullptr) {
    std::memcpy(out, s.data + offset, n);
    return true;
  }
  return readFromFile(s, offset, out, n);
}

// A read of a constant size: in memory mode the copy is a single inlined load, where
// readAt's variable-length copy is a library call on the hottest path of a lookup.
template <std::size_t N>
inline bool readFixed(const Source& s, uint64_t offset, uint8_t (&out)[N]) {
  if (!inRange(s, offset, N)) return false;
  if (s.data != nullptr) {
    std::memcpy(out, s.data + offset, N);
    return true;
  }
  return readFromFile(s, offset, out, N);
}

int32_t le32s(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

bool readInt(const Source& s, uint64_t offset, int32_t& value) {
  uint8_t b[4];
  if (!readFixed(s, offset, b)) return false;
  value = le32s(b);
  return true;
}

// h = (h * 256 + b) mod m over the bytes. h < 2^16, so six bytes can be shifted in
// before one reduction without overflowing 64 bits; the result is the same.
uint32_t hashKey(const uint8_t* p, std::size_t n, uint32_t m) {
  uint64_t h = 0;
  std::size_t i = 0;
  // Six bytes at a time from one eight-byte big-endian load while the key has them.
  for (; n - i >= 8; i += 6) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = ((h << 48) | (__builtin_bswap64(w) >> 16)) % m;
  }
  while (i < n) {
    std::size_t end = std::min(n, i + 6);
    for (; i < end; ++i) h = (h << 8) | p[i];
    h %= m;
  }
  return static_cast<uint32_t>(h);
}

// Hash of a key for the key filter: the fingerprinted format's key hash, so that a
// lookup in such a pair hashes its key once for both.
uint64_t filterHash(const uint8_t* p, std::size_t n) { return keyHash(p, n); }

// One 64-bit word per key, four bits in it: one memory access per query.
uint64_t filterBits(uint64_t h) {
  return (1ull << (h & 63)) | (1ull << ((h >> 6) & 63)) | (1ull << ((h >> 12) & 63)) |
         (1ull << ((h >> 18) & 63));
}

std::size_t filterWord(uint64_t h, std::size_t words) {
  return static_cast<std::size_t>(h >> 32) & (words - 1);
}

// In a fingerprinted pair the filter holds each key's level-0 slot and fingerprint, both
// read off the index, so that building it never touches the body.
uint64_t printFilterHash(uint32_t slot0, uint16_t fingerprint) {
  const uint64_t x = (static_cast<uint64_t>(slot0) << 16 | fingerprint) * 0x9E3779B97F4A7C15ull;
  return x ^ (x >> 29);
}

bool mayContain(const uint64_t* filter, std::size_t mask, uint64_t h) {
  const uint64_t bits = filterBits(h);
  return (filter[static_cast<std::size_t>(h >> 32) & mask] & bits) == bits;
}

// Counts a lookup without a filter; the one that ends the count builds it.
void countLookup(const DictSlot& slot) {
  if (slot.indexData == nullptr || (slot.bodyData == nullptr && !slot.fingerprinted && !slot.bucketed)) return;
  if (slot.lookupsBeforeFilter.load(std::memory_order_relaxed) <= 0) return;
  if (slot.lookupsBeforeFilter.fetch_sub(1, std::memory_order_relaxed) == 1)
    buildKeyFilter(slot);
}

// True when the body record at `offset` has exactly `key` as its key.
bool keyAt(const Source& body, int32_t offset, const uint8_t* key, std::size_t keyLength) {
  if (offset < 0) return false;
  int32_t stored = 0;
  if (!readInt(body, static_cast<uint64_t>(offset), stored)) return false;
  const uint64_t length = stored > 0 ? static_cast<uint64_t>(stored) : 0;
  if (length != keyLength) return false;
  if (length == 0) return true;
  const uint64_t start = static_cast<uint64_t>(offset) + 4;
  if (!inRange(body, start, length)) return false;
  if (body.data != nullptr) return std::memcmp(body.data + start, key, length) == 0;
  if (body.file == nullptr || !seekTo(body.file, start)) return false;
  uint8_t chunk[256];
  for (uint64_t done = 0; done < length;) {
    std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(sizeof chunk, length - done));
    if (std::fread(chunk, 1, n, body.file) != n) return false;
    if (std::memcmp(chunk, key + done, n) != 0) return false;
    done += n;
  }
  return true;
}

uint32_t le32u(const uint8_t* p) { return static_cast<uint32_t>(le32s(p)); }

// The walk of a fingerprinted index: one hash places the key at every level, and a
// fingerprint that differs ends the search without reading the body.
bool findFingerprinted(const DictSlot& slot, const Source& index, const Source& body,
                       const uint8_t* key, std::size_t keyLength, uint64_t h, int32_t& offset) {
  const std::size_t levels = slot.moduli.size();
  const uint16_t fingerprint = keyFingerprint(h);
  uint64_t table = slot.tableStart;
  uint32_t count = 0;
  for (std::size_t level = 0; level < levels; ++level) {
    const uint32_t modulus = slot.moduli[level] & 0xFFFFu;
    if (modulus == 0) return false;
    uint8_t entry[8];
    if (!readFixed(index, table + 8ull * levelPosition(h, level, modulus), entry)) return false;
    const uint32_t word = le32u(entry);
    count = word & 0xFFFFu;
    const int32_t target = le32s(entry + 4);
    if (count == 0) return false;
    if (count == 1) {
      if ((word >> 16) != fingerprint || !keyAt(body, target, key, keyLength)) return false;
      offset = target;
      return true;
    }
    if (target < 0) return false;
    table = static_cast<uint64_t>(target);
  }
  // Overflow list: `count` offsets, then their fingerprints.
  const uint64_t entries = count;
  if (!inRange(index, table, entries * 6)) return false;
  const uint64_t prints = table + 4 * entries;
  uint8_t batch[64 * 2];
  for (uint64_t i = 0; i < entries;) {
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(64, entries - i));
    const uint8_t* f = batch;
    if (index.data != nullptr) {
      f = index.data + prints + 2 * i;
    } else if (!readAt(index, prints + 2 * i, batch, n * 2)) {
      return false;
    }
    for (std::size_t j = 0; j < n; ++j) {
      if ((f[2 * j] | f[2 * j + 1] << 8) != fingerprint) continue;
      int32_t candidate = 0;
      if (!readInt(index, table + 4 * (i + j), candidate)) return false;
      if (keyAt(body, candidate, key, keyLength)) {
        offset = candidate;
        return true;
      }
    }
    i += n;
  }
  return false;
}

// Entries of a bucket whose fingerprint is `fingerprint`, one bit each.
inline uint32_t matchingEntries(const uint8_t* line, uint16_t fingerprint) {
  const uint32_t count = std::min<uint32_t>(le32u(line) & 0xFu, kBucketEntries);
#if defined(__SSE2__)
  // Fingerprints 0-7 from bytes 4-19, 8 and 9 from the first lanes of bytes 20-35.
  const __m128i want = _mm_set1_epi16(static_cast<short>(fingerprint));
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 4));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + 20));
  const __m128i equal = _mm_packs_epi16(_mm_cmpeq_epi16(low, want), _mm_cmpeq_epi16(high, want));
  return static_cast<uint32_t>(_mm_movemask_epi8(equal)) & ((1u << count) - 1);
#else
  uint32_t bits = 0;
  for (uint32_t i = 0; i < count; ++i)
    if ((line[4 + 2 * i] | line[5 + 2 * i] << 8) == fingerprint) bits |= 1u << i;
  return bits;
#endif
}

// The walk of a bucketed index: the home bucket, then its overflow chain, each one
// cache line; only an entry with the key's fingerprint leads to the body.
bool findBucketed(const DictSlot& slot, const Source& index, const Source& body, const uint8_t* key,
                  std::size_t keyLength, uint64_t h, int32_t& offset) {
  const uint16_t fingerprint = keyFingerprint(h);
  uint32_t bucket = homeBucket(h, slot.homeBuckets);
  uint8_t local[kBucketBytes];
  for (;;) {
    const uint64_t at = kBucketTableAt + kBucketBytes * static_cast<uint64_t>(bucket);
    const uint8_t* line = local;
    if (index.data != nullptr) {
      if (!inRange(index, at, kBucketBytes)) return false;
      line = index.data + at;
    } else if (!readFixed(index, at, local)) {
      return false;
    }
    for (uint32_t bits = matchingEntries(line, fingerprint); bits != 0; bits &= bits - 1) {
      const int32_t candidate = le32s(line + 24 + 4 * __builtin_ctz(bits));
      if (keyAt(body, candidate, key, keyLength)) {
        offset = candidate;
        return true;
      }
    }
    const uint32_t next = le32u(line) >> 4;
    if (next <= bucket || next >= slot.totalBuckets) return false;
    bucket = next;
  }
}

bool findBytes(const DictSlot& slot, std::FILE* indexFile, std::FILE* bodyFile,
               const uint8_t* key, std::size_t keyLength, int32_t& offset) {
  const std::size_t levels = slot.moduli.size();
  if (levels == 0) return false;
  const uint64_t* filter = slot.filterWords.load(std::memory_order_acquire);
  const bool hashed = slot.fingerprinted || slot.bucketed;
  const uint64_t h = filter != nullptr || hashed ? keyHash(key, keyLength) : 0;
  if (filter != nullptr) {
    uint64_t fh = h;
    if (slot.bucketed) {
      fh = printFilterHash(homeBucket(h, slot.homeBuckets), keyFingerprint(h));
    } else if (slot.fingerprinted) {
      const uint32_t m0 = slot.moduli[0] & 0xFFFFu;
      if (m0 == 0) return false;
      fh = printFilterHash(levelPosition(h, 0, m0), keyFingerprint(h));
    }
    if (!mayContain(filter, slot.filterMask, fh)) return false;
  } else {
    countLookup(slot);
  }
  if (slot.bucketed)
    return findBucketed(slot, indexSource(slot, indexFile), bodySource(slot, bodyFile), key, keyLength, h,
                        offset);
  if (slot.fingerprinted)
    return findFingerprinted(slot, indexSource(slot, indexFile), bodySource(slot, bodyFile), key, keyLength,
                             h, offset);
  const Source index = indexSource(slot, indexFile);
  const Source body = bodySource(slot, bodyFile);
  uint64_t table = slot.tableStart;
  int32_t count = 0;
  for (std::size_t level = 0; level < levels; ++level) {
    const uint32_t modulus = slot.moduli[level] & 0xFFFFu;
    if (modulus == 0) return false;
    const uint32_t h = hashKey(key, keyLength, modulus);
    uint8_t entry[8];
    if (!readFixed(index, table + 8ull * h, entry)) return false;
    count = le32s(entry);
    const int32_t target = le32s(entry + 4);
    if (count <= 0) return false;
    if (count == 1) {
      if (!keyAt(body, target, key, keyLength)) return false;
      offset = target;
      return true;
    }
    if (target < 0) return false;
    table = static_cast<uint64_t>(target);
  }
  // Overflow list of `count` body offsets; one that runs past the index is corrupt.
  const uint64_t entries = static_cast<uint64_t>(count);
  if (!inRange(index, table, entries * 4)) return false;
  if (index.data != nullptr) {
    for (uint64_t i = 0; i < entries; ++i) {
      const int32_t candidate = le32s(index.data + table + 4 * i);
      if (keyAt(body, candidate, key, keyLength)) {
        offset = candidate;
        return true;
      }
    }
    return false;
  }
  uint8_t batch[64 * 4];
  for (uint64_t i = 0; i < entries;) {
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(64, entries - i));
    if (!readAt(index, table + 4 * i, batch, n * 4)) return false;
    for (std::size_t j = 0; j < n; ++j) {
      const int32_t candidate = le32s(batch + 4 * j);
      if (keyAt(body, candidate, key, keyLength)) {
        offset = candidate;
        return true;
      }
    }
    i += n;
  }
  return false;
}

// Reads the record at `offset`; fills `key`/`value` when given. Returns the bytes the
// record occupies, or 0 (outputs cleared) when it does not lie wholly in the body.
template <class Out>
int readRecordBytes(const DictSlot& slot, std::FILE* bodyFile, int32_t offset, Out* key,
                    Out* value, void (*assign)(Out&, const uint8_t*, std::size_t),
                    std::string& scratch) {
  if (key != nullptr) key->clear();
  if (value != nullptr) value->clear();
  const Source body = bodySource(slot, bodyFile);
  if (offset < 0 || static_cast<uint64_t>(offset) >= body.size) return 0;
  uint64_t pos = static_cast<uint64_t>(offset);
  uint64_t lengths[2];
  uint64_t starts[2];
  for (int part = 0; part < 2; ++part) {
    int32_t stored = 0;
    if (!readInt(body, pos, stored)) return 0;
    lengths[part] = stored > 0 ? static_cast<uint64_t>(stored) : 0;
    starts[part] = pos + 4;
    if (!inRange(body, starts[part], lengths[part])) return 0;
    pos = starts[part] + lengths[part];
  }
  Out* targets[2] = {key, value};
  for (int part = 0; part < 2; ++part) {
    if (targets[part] == nullptr) continue;
    if (body.data != nullptr) {
      assign(*targets[part], body.data + starts[part], lengths[part]);
      continue;
    }
    scratch.resize(lengths[part]);
    if (!readAt(body, starts[part], scratch.data(), lengths[part])) {
      if (key != nullptr) key->clear();
      if (value != nullptr) value->clear();
      return 0;
    }
    assign(*targets[part], reinterpret_cast<const uint8_t*>(scratch.data()), lengths[part]);
  }
  return static_cast<int>(8 + lengths[0] + lengths[1]);
}

void assignBytes(std::string& out, const uint8_t* p, std::size_t n) {
  out.assign(reinterpret_cast<const char*>(p), n);
}

void assignWide(std::u16string& out, const uint8_t* p, std::size_t n) {
  out.resize(n / 2);  // an odd trailing byte is not a unit
  for (std::size_t i = 0; i < n / 2; ++i) {
    out[i] = static_cast<char16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  }
}

// UTF-16LE bytes of a wide key, on the stack for ordinary lengths.
class WideKeyBytes {
 public:
  explicit WideKeyBytes(std::u16string_view key) : length_(key.size() * 2) {
    uint8_t* out = local_;
    if (length_ > sizeof local_) {
      heap_.resize(length_);
      out = heap_.data();
    }
    for (std::size_t i = 0; i < key.size(); ++i) {
      out[2 * i] = static_cast<uint8_t>(key[i] & 0xFF);
      out[2 * i + 1] = static_cast<uint8_t>(key[i] >> 8);
    }
    data_ = out;
  }
  const uint8_t* data() const { return data_; }
  std::size_t size() const { return length_; }

 private:
  uint8_t local_[256];
  std::vector<uint8_t> heap_;
  std::size_t length_;
  const uint8_t* data_ = nullptr;
};

// Collects the filter hashes of the keys of a pair held in memory.
class FilterBuilder {
 public:
  explicit FilterBuilder(const DictSlot& slot)
      : slot_(slot),
        index_(indexSource(slot, nullptr)),
        body_(bodySource(slot, nullptr)),
        starts_(slot.fingerprinted || slot.bucketed ? 0 : body_.size / 64 + 1, 0) {}

  bool run() {
    budget_ = index_.size / 4 + 65536ull * slot_.moduli.size() + 1024;
    if (slot_.bucketed) return walkBuckets();
    if (slot_.fingerprinted) return walkPrints(0, slot_.tableStart, 0);
    scanBody();
    return walk(0, slot_.tableStart);
  }
  std::vector<uint64_t>& hashes() { return hashes_; }

 private:
  // The records in body order; their starts are remembered so that the index walk only
  // has to read keys at offsets the scan did not reach (a body written by anything
  // other than the pair writer).
  void scanBody() {
    uint64_t pos = 0;
    while (true) {
      int32_t stored = 0;
      if (!readInt(body_, pos, stored)) break;
      const uint64_t keyLength = stored > 0 ? static_cast<uint64_t>(stored) : 0;
      if (!inRange(body_, pos + 4, keyLength)) break;
      int32_t valueStored = 0;
      if (!readInt(body_, pos + 4 + keyLength, valueStored)) break;
      const uint64_t valueLength = valueStored > 0 ? static_cast<uint64_t>(valueStored) : 0;
      const uint64_t next = pos + 8 + keyLength + valueLength;
      if (next > body_.size) break;
      starts_[pos / 64] |= 1ull << (pos % 64);
      hashes_.push_back(filterHash(body_.data + pos + 4, keyLength));
      pos = next;
    }
  }

  // A key that keyAt could match at `offset`, added unless the scan already has it.
  void target(int32_t offset) {
    if (offset < 0) return;
    const uint64_t at = static_cast<uint64_t>(offset);
    if (at < body_.size && (starts_[at / 64] >> (at % 64) & 1) != 0) return;
    int32_t stored = 0;
    if (!readInt(body_, at, stored)) return;
    const uint64_t length = stored > 0 ? static_cast<uint64_t>(stored) : 0;
    if (length != 0 && !inRange(body_, at + 4, length)) return;
    hashes_.push_back(filterHash(body_.data + at + 4, length));
  }

  // Takes `n` steps from the walk's budget; false once it is spent, so that the tables of
  // a damaged index that loop or overlap end the walk.
  bool spend(uint64_t n) {
    if (budget_ < n) return false;
    budget_ -= n;
    return true;
  }

  // The tables the lookup walk can reach, as findBytes reads them.
  bool walk(std::size_t level, uint64_t table) {
    const uint32_t modulus = slot_.moduli[level] & 0xFFFFu;
    if (modulus == 0) return true;
    if (!spend(modulus)) return false;
    for (uint32_t h = 0; h < modulus; ++h) {
      if (!inRange(index_, table + 8ull * h, 8)) break;
      const uint8_t* entry = index_.data + table + 8ull * h;
      const int32_t count = slot_.fingerprinted ? static_cast<int32_t>(le32u(entry) & 0xFFFFu) : le32s(entry);
      const int32_t next = le32s(entry + 4);
      if (count <= 0) continue;
      if (count == 1) {
        target(next);
        continue;
      }
      if (next < 0) continue;
      if (level + 1 < slot_.moduli.size()) {
        if (!walk(level + 1, static_cast<uint64_t>(next))) return false;
        continue;
      }
      const uint64_t entries = static_cast<uint64_t>(count);
      const uint64_t list = static_cast<uint64_t>(next);
      if (!inRange(index_, list, entries * 4)) continue;
      if (!spend(entries)) return false;
      for (uint64_t i = 0; i < entries; ++i) target(le32s(index_.data + list + 4 * i));
    }
    return true;
  }

  // The fingerprinted tables the lookup walk can reach: (level-0 slot, fingerprint) of
  // every key they lead to.
  bool walkPrints(std::size_t level, uint64_t table, uint32_t slot0) {
    const uint32_t modulus = slot_.moduli[level] & 0xFFFFu;
    if (modulus == 0) return true;
    if (!spend(modulus)) return false;
    for (uint32_t h = 0; h < modulus; ++h) {
      if (!inRange(index_, table + 8ull * h, 8)) break;
      const uint8_t* entry = index_.data + table + 8ull * h;
      const uint32_t word = le32u(entry);
      const uint32_t count = word & 0xFFFFu;
      const int32_t next = le32s(entry + 4);
      const uint32_t first = level == 0 ? h : slot0;
      if (count == 0) continue;
      if (count == 1) {
        hashes_.push_back(printFilterHash(first, static_cast<uint16_t>(word >> 16)));
        continue;
      }
      if (next < 0) continue;
      if (level + 1 < slot_.moduli.size()) {
        if (!walkPrints(level + 1, static_cast<uint64_t>(next), first)) return false;
        continue;
      }
      const uint64_t list = static_cast<uint64_t>(next);
      if (!inRange(index_, list, 6ull * count)) continue;
      if (!spend(count)) return false;
      const uint8_t* prints = index_.data + list + 4ull * count;
      for (uint32_t i = 0; i < count; ++i)
        hashes_.push_back(printFilterHash(first, static_cast<uint16_t>(prints[2 * i] | prints[2 * i + 1] << 8)));
    }
    return true;
  }

  // (home bucket, fingerprint) of every entry the bucketed walk can reach, chains
  // followed as findBucketed follows them.
  bool walkBuckets() {
    for (uint32_t home = 0; home < slot_.homeBuckets; ++home) {
      uint32_t bucket = home;
      for (;;) {
        const uint64_t at = kBucketTableAt + kBucketBytes * static_cast<uint64_t>(bucket);
        if (!inRange(index_, at, kBucketBytes)) break;
        const uint8_t* line = index_.data + at;
        const uint32_t count = std::min<uint32_t>(le32u(line) & 0xFu, kBucketEntries);
        if (!spend(count + 1)) return false;
        for (uint32_t i = 0; i < count; ++i)
          hashes_.push_back(printFilterHash(home, static_cast<uint16_t>(line[4 + 2 * i] | line[5 + 2 * i] << 8)));
        const uint32_t next = le32u(line) >> 4;
        if (next <= bucket || next >= slot_.totalBuckets) break;
        bucket = next;
      }
    }
    return true;
  }

  const DictSlot& slot_;
  const Source index_;
  const Source body_;
  std::vector<uint64_t> starts_;
  std::vector<uint64_t> hashes_;
  uint64_t budget_ = 0;
};

}  // namespace

void buildKeyFilter(const DictSlot& slot) {
  if (slot.filterWords.load(std::memory_order_acquire) != nullptr) return;
  if (slot.indexData == nullptr || (slot.bodyData == nullptr && !slot.fingerprinted && !slot.bucketed) ||
      slot.moduli.empty())
    return;
  FilterBuilder builder(slot);
  if (!builder.run()) return;
  const std::vector<uint64_t>& hashes = builder.hashes();
  // About 16 bits a key, a power of two of words.
  std::size_t words = 1;
  while (words * 4 < hashes.size()) words *= 2;
  std::vector<uint64_t> filter(words, 0);
  for (uint64_t h : hashes) filter[filterWord(h, words)] |= filterBits(h);
  slot.keyFilter = std::move(filter);
  slot.filterMask = words - 1;
  slot.filterWords.store(slot.keyFilter.data(), std::memory_order_release);
}

bool hasKeyFilter(const DictSlot& slot) {
  return slot.filterWords.load(std::memory_order_acquire) != nullptr;
}

void resetKeyFilter(DictSlot& slot) {
  slot.filterWords.store(nullptr, std::memory_order_relaxed);
  std::vector<uint64_t>().swap(slot.keyFilter);
  slot.filterMask = 0;
  slot.lookupsBeforeFilter.store(DictSlot::kLookupsBeforeFilter, std::memory_order_relaxed);
}

bool findRecord(const DictSlot& slot, std::FILE* indexFile, std::FILE* bodyFile,
                std::string_view key, int32_t& offset) {
  return findBytes(slot, indexFile, bodyFile, reinterpret_cast<const uint8_t*>(key.data()),
                   key.size(), offset);
}

int readRecord(const DictSlot& slot, std::FILE* bodyFile, int32_t offset, std::string* key,
               std::string* value) {
  std::string scratch;
  return readRecordBytes<std::string>(slot, bodyFile, offset, key, value, assignBytes, scratch);
}

bool lookup(const DictSlot& slot, std::FILE* indexFile, std::FILE* bodyFile,
            std::string_view key, std::string& value) {
  int32_t offset = 0;
  if (!findRecord(slot, indexFile, bodyFile, key, offset)) {
    value.clear();
    return false;
  }
  return readRecord(slot, bodyFile, offset, nullptr, &value) > 0;
}

void prefetchKey(const DictSlot& slot, std::string_view key) {
  const uint64_t* filter = slot.filterWords.load(std::memory_order_acquire);
  if (filter == nullptr || slot.moduli.empty()) return;
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
  const uint64_t h = keyHash(k, key.size());
  uint64_t fh = h;
  if (slot.bucketed) {
    const uint32_t bucket = homeBucket(h, slot.homeBuckets);
    fh = printFilterHash(bucket, keyFingerprint(h));
    const uint64_t at = kBucketTableAt + kBucketBytes * static_cast<uint64_t>(bucket);
    if (slot.indexData != nullptr && at + kBucketBytes <= slot.indexSize)
      __builtin_prefetch(slot.indexData + at);
  } else if (slot.fingerprinted) {
    const uint32_t m0 = slot.moduli[0] & 0xFFFFu;
    if (m0 == 0) return;
    fh = printFilterHash(levelPosition(h, 0, m0), keyFingerprint(h));
  }
  __builtin_prefetch(filter + (static_cast<std::size_t>(fh >> 32) & slot.filterMask));
}

bool lookupView(const DictSlot& slot, std::FILE* indexFile, std::FILE* bodyFile,
                std::string_view key, std::string_view& value, std::string& scratch) {
  value = {};
  int32_t offset = 0;
  if (!findRecord(slot, indexFile, bodyFile, key, offset)) return false;
  if (slot.bodyData == nullptr) {
    if (readRecord(slot, bodyFile, offset, nullptr, &scratch) == 0) return false;
    value = scratch;
    return true;
  }
  // findRecord checked the key; the value's length and bytes still need checking.
  const Source body = bodySource(slot, nullptr);
  const uint64_t keyLength = key.size();
  const uint64_t lengthAt = static_cast<uint64_t>(offset) + 4 + keyLength;
  int32_t stored = 0;
  if (!readInt(body, lengthAt, stored)) return false;
  const uint64_t length = stored > 0 ? static_cast<uint64_t>(stored) : 0;
  if (!inRange(body, lengthAt + 4, length)) return false;
  value = std::string_view(reinterpret_cast<const char*>(slot.bodyData + lengthAt + 4), length);
  return true;
}

bool findRecordWide(const DictSlot& slot, std::FILE* indexFile, std::FILE* bodyFile,
                    std::u16string_view key, int32_t& offset) {
  const WideKeyBytes bytes(key);
  return findBytes(slot, indexFile, bodyFile, bytes.data(), bytes.size(), offset);
}

int readRecordWide(const DictSlot& slot, std::FILE* bodyFile, int32_t offset,
                   std::u16string* key, std::u16string* value) {
  std::string scratch;
  return readRecordBytes<std::u16string>(slot, bodyFile, offset, key, value, assignWide, scratch);
}

bool lookupWide(const DictSlot& slot, std::FILE* indexFile, std::FILE* bodyFile,
                std::u16string_view key, std::u16string& value) {
  int32_t offset = 0;
  if (!findRecordWide(slot, indexFile, bodyFile, key, offset)) {
    value.clear();
    return false;
  }
  return readRecordWide(slot, bodyFile, offset, nullptr, &value) > 0;
}

}  // namespace pramek

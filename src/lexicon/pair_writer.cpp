// Writer of dictionary pairs.
//
// Layout: the body holds the kept records in input order, the same in every format. A
// level index holds the integrity record (checked formats), the level count and
// moduli, the level-0 table, then, depth first in slot order, each deeper table or
// overflow list right after the table that points at it; a bucketed index the record,
// the bucket counts and the buckets (see pair_format.h). Memory beyond the caller's
// records is a few 32-bit words per record plus the index image.
#include "lexicon/pair_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

namespace pramek {
namespace {

bool fail(std::string* error, const std::string& text) {
  if (error != nullptr) *error = text;
  return false;
}

uint32_t hashKey(const std::string& key, uint32_t m) {
  uint64_t h = 0;
  std::size_t i = 0;
  const auto* p = reinterpret_cast<const uint8_t*>(key.data());
  while (i < key.size()) {
    std::size_t end = std::min(key.size(), i + 6);
    for (; i < end; ++i) h = (h << 8) | p[i];
    h %= m;
  }
  return static_cast<uint32_t>(h);
}

uint64_t hash64(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h ^ (h >> 29);
}

// Indices of the first record of every distinct key, in input order. Open addressing
// over 32-bit record numbers keeps this at a few bytes per record.
std::vector<uint32_t> firstOccurrences(const std::vector<PairRecord>& records) {
  std::size_t capacity = 16;
  while (capacity < records.size() + records.size() / 2) capacity *= 2;
  std::vector<uint32_t> table(capacity, 0);  // record number + 1, 0 = empty
  std::vector<uint32_t> kept;
  kept.reserve(records.size());
  const std::size_t mask = capacity - 1;
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::size_t at = hash64(records[i].key) & mask;
    bool repeated = false;
    while (table[at] != 0) {
      if (records[table[at] - 1].key == records[i].key) {
        repeated = true;
        break;
      }
      at = (at + 1) & mask;
    }
    if (repeated) continue;
    table[at] = static_cast<uint32_t>(i + 1);
    kept.push_back(static_cast<uint32_t>(i));
  }
  return kept;
}

void put32(std::vector<uint8_t>& out, std::size_t at, uint32_t v) {
  out[at] = static_cast<uint8_t>(v);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
  out[at + 2] = static_cast<uint8_t>(v >> 16);
  out[at + 3] = static_cast<uint8_t>(v >> 24);
}

class IndexBuilder {
 public:
  IndexBuilder(const std::vector<PairRecord>& records, const std::vector<uint32_t>& kept,
               const std::vector<int32_t>& offsets, const std::vector<uint32_t>& moduli,
               std::size_t headerSize, bool fingerprinted)
      : records_(records),
        kept_(kept),
        offsets_(offsets),
        moduli_(moduli),
        headerSize_(headerSize),
        fingerprinted_(fingerprinted) {
    if (fingerprinted_) {
      hashes_.resize(kept_.size());
      for (std::size_t k = 0; k < kept_.size(); ++k) {
        const std::string& key = records_[kept_[k]].key;
        hashes_[k] = keyHash(reinterpret_cast<const uint8_t*>(key.data()), key.size());
      }
    }
  }

  // Returns false (with the reason) when the index cannot be written: it would not fit
  // signed 32-bit offsets, or a fingerprinted slot would count more than 65535 keys. The
  // first headerSize bytes are left zero for the integrity record.
  bool build(std::vector<uint8_t>& out, std::string& why) {
    out_ = &out;
    why_ = &why;
    const std::size_t levels = moduli_.size();
    const std::size_t h = headerSize_;
    out.assign(h + 4 + 4 * levels, 0);
    put32(out, h, static_cast<uint32_t>(levels));
    for (std::size_t i = 0; i < levels; ++i) put32(out, h + 4 + 4 * i, moduli_[i]);
    if (levels == 0) return true;

    // Level 0 by counting sort: stable, so each bucket keeps input order.
    const uint32_t m0 = moduli_[0];
    std::vector<uint32_t> start(m0 + 1, 0);
    std::vector<uint16_t> h0(kept_.size());
    for (std::size_t k = 0; k < kept_.size(); ++k) {
      h0[k] = static_cast<uint16_t>(position(k, 0, m0));
      ++start[h0[k] + 1];
    }
    for (uint32_t b = 0; b < m0; ++b) start[b + 1] += start[b];
    std::vector<uint32_t> order(kept_.size());
    {
      std::vector<uint32_t> next(start.begin(), start.end() - 1);
      for (std::size_t k = 0; k < kept_.size(); ++k) order[next[h0[k]]++] = static_cast<uint32_t>(k);
    }
    std::vector<uint16_t>().swap(h0);
    std::size_t table = 0;
    if (!allocate(8ull * m0, table)) return false;
    for (uint32_t b = 0; b < m0; ++b) {
      if (!fillSlot(table + 8ull * b, 0, order.data() + start[b], start[b + 1] - start[b])) {
        return false;
      }
    }
    return true;
  }

 private:
  uint32_t position(uint32_t k, std::size_t level, uint32_t m) const {
    return fingerprinted_ ? levelPosition(hashes_[k], level, m) : hashKey(records_[kept_[k]].key, m);
  }

  bool allocate(uint64_t bytes, std::size_t& at) {
    at = out_->size();
    if (at + bytes > static_cast<uint64_t>(INT32_MAX)) {
      *why_ = "would exceed 2 GiB; use smaller moduli for the deeper levels";
      return false;
    }
    out_->resize(at + bytes, 0);
    return true;
  }

  // The count word of a slot: the plain count, or a 16-bit count and the fingerprint.
  bool putCount(std::size_t slotAt, std::size_t n, uint16_t fingerprint) {
    if (!fingerprinted_) {
      put32(*out_, slotAt, static_cast<uint32_t>(n));
      return true;
    }
    if (n > 0xFFFF) {
      *why_ = "has a slot of more than 65535 keys; use larger moduli";
      return false;
    }
    put32(*out_, slotAt, static_cast<uint32_t>(n) | static_cast<uint32_t>(fingerprint) << 16);
    return true;
  }

  // Writes the slot at `slotAt` of a level-`level` table for the kept records
  // group[0..n), appending whatever deeper structure they need.
  bool fillSlot(std::size_t slotAt, std::size_t level, uint32_t* group, std::size_t n) {
    if (n == 0) return true;
    std::vector<uint8_t>& out = *out_;
    if (n == 1) {
      if (!putCount(slotAt, 1, fingerprinted_ ? keyFingerprint(hashes_[group[0]]) : 0)) return false;
      put32(out, slotAt + 4, static_cast<uint32_t>(offsets_[group[0]]));
      return true;
    }
    if (!putCount(slotAt, n, 0)) return false;
    std::size_t target = 0;
    if (level + 1 == moduli_.size()) {
      // Offsets, then (fingerprinted) their fingerprints, padded to 4 bytes.
      const uint64_t bytes = 4ull * n + (fingerprinted_ ? (2ull * n + 3) / 4 * 4 : 0);
      if (!allocate(bytes, target)) return false;
      for (std::size_t i = 0; i < n; ++i) {
        put32(*out_, target + 4 * i, static_cast<uint32_t>(offsets_[group[i]]));
        if (fingerprinted_) {
          const uint16_t f = keyFingerprint(hashes_[group[i]]);
          (*out_)[target + 4 * n + 2 * i] = static_cast<uint8_t>(f);
          (*out_)[target + 4 * n + 2 * i + 1] = static_cast<uint8_t>(f >> 8);
        }
      }
      put32(*out_, slotAt + 4, static_cast<uint32_t>(target));
      return true;
    }
    const uint32_t m = moduli_[level + 1];
    if (!allocate(8ull * m, target)) return false;
    put32(*out_, slotAt + 4, static_cast<uint32_t>(target));
    // Group by this level's hash; ties stay in input order (kept numbers ascend).
    std::vector<std::pair<uint32_t, uint32_t>> keyed(n);
    for (std::size_t i = 0; i < n; ++i) keyed[i] = {position(group[i], level + 1, m), group[i]};
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < n; ++i) group[i] = keyed[i].second;
    std::size_t i = 0;
    while (i < n) {
      std::size_t j = i;
      while (j < n && keyed[j].first == keyed[i].first) ++j;
      const uint32_t h = keyed[i].first;
      if (!fillSlot(target + 8ull * h, level + 1, group + i, j - i)) return false;
      i = j;
    }
    return true;
  }

  const std::vector<PairRecord>& records_;
  const std::vector<uint32_t>& kept_;
  const std::vector<int32_t>& offsets_;
  const std::vector<uint32_t>& moduli_;
  const std::size_t headerSize_;
  const bool fingerprinted_;
  std::vector<uint64_t> hashes_;  // per kept record, fingerprinted only
  std::vector<uint8_t>* out_ = nullptr;
  std::string* why_ = nullptr;
};

// The bucketed index: home buckets for about five keys each, so that few of them fill
// up; the keys past the tenth of a bucket go, in input order, to overflow buckets
// appended after all home buckets.
bool buildBuckets(const std::vector<PairRecord>& records, const std::vector<uint32_t>& kept,
                  const std::vector<int32_t>& offsets, std::vector<uint8_t>& out, std::string& why) {
  constexpr std::size_t kMeanLoad = 5;
  const std::size_t n = kept.size();
  const std::size_t wanted = std::max<std::size_t>(1, (n + kMeanLoad - 1) / kMeanLoad);
  if (wanted > kMaxBuckets) {
    why = "would need more than " + std::to_string(kMaxBuckets) + " buckets";
    return false;
  }
  const uint32_t home = static_cast<uint32_t>(wanted);
  std::vector<uint64_t> hashes(n);
  std::vector<uint32_t> start(static_cast<std::size_t>(home) + 1, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const std::string& key = records[kept[k]].key;
    hashes[k] = keyHash(reinterpret_cast<const uint8_t*>(key.data()), key.size());
    ++start[homeBucket(hashes[k], home) + 1];
  }
  for (uint32_t b = 0; b < home; ++b) start[b + 1] += start[b];
  std::vector<uint32_t> order(n);  // stable: a bucket keeps input order
  {
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    for (std::size_t k = 0; k < n; ++k) order[next[homeBucket(hashes[k], home)]++] = static_cast<uint32_t>(k);
  }
  out.assign(kBucketTableAt + kBucketBytes * static_cast<std::size_t>(home), 0);
  put32(out, kIntegrityRecordSize, home);
  uint32_t total = home;
  for (uint32_t b = 0; b < home; ++b) {
    std::size_t bucket = b;
    for (uint32_t i = start[b]; i < start[b + 1];) {
      const uint32_t take = std::min<uint32_t>(kBucketEntries, start[b + 1] - i);
      const std::size_t at = kBucketTableAt + kBucketBytes * bucket;
      for (uint32_t e = 0; e < take; ++e) {
        const uint32_t k = order[i + e];
        const uint16_t f = keyFingerprint(hashes[k]);
        out[at + 4 + 2 * e] = static_cast<uint8_t>(f);
        out[at + 5 + 2 * e] = static_cast<uint8_t>(f >> 8);
        put32(out, at + 24 + 4 * e, static_cast<uint32_t>(offsets[k]));
      }
      i += take;
      uint32_t word = take;
      if (i < start[b + 1]) {
        if (total >= kMaxBuckets || out.size() + kBucketBytes > static_cast<std::size_t>(INT32_MAX)) {
          why = "would need more than " + std::to_string(kMaxBuckets) + " buckets";
          return false;
        }
        word |= total << 4;
        bucket = total++;
        out.resize(out.size() + kBucketBytes, 0);
      }
      put32(out, at, word);
    }
  }
  put32(out, kIntegrityRecordSize + 4, total);
  return true;
}

// Writes `fill`'s output to a fresh temporary beside `path`, then renames it into place.
class AtomicFile {
 public:
  explicit AtomicFile(std::string path) : path_(std::move(path)) {
    static std::atomic<unsigned> counter{0};
    temp_ = path_ + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
  }
  ~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && opened_) ::unlink(temp_.c_str());
  }
  bool open(std::string* error) {
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) return fail(error, "cannot create " + temp_ + ": " + std::strerror(errno));
    opened_ = true;
    return true;
  }
  bool write(const void* data, std::size_t n, std::string* error) {
    const auto* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
      ssize_t w = ::write(fd_, p, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return fail(error, "cannot write " + temp_ + ": " + std::strerror(errno));
      p += w;
      n -= static_cast<std::size_t>(w);
    }
    return true;
  }
  bool finish(std::string* error) {
    if (::fsync(fd_) != 0 || ::close(fd_) != 0) {
      fd_ = -1;
      return fail(error, "cannot write " + temp_ + ": " + std::strerror(errno));
    }
    fd_ = -1;
    return true;
  }
  bool commit(std::string* error) {
    if (::rename(temp_.c_str(), path_.c_str()) != 0) {
      return fail(error, "cannot rename " + temp_ + " to " + path_ + ": " + std::strerror(errno));
    }
    committed_ = true;
    return true;
  }

 private:
  std::string path_;
  std::string temp_;
  int fd_ = -1;
  bool opened_ = false;
  bool committed_ = false;
};

bool isPrime(uint32_t n) {
  if (n < 2) return false;
  for (uint32_t d = 2; d * d <= n; ++d) {
    if (n % d == 0) return false;
  }
  return true;
}

uint32_t primeAtMost(uint32_t n) {
  while (n > 2 && !isPrime(n)) --n;
  return n < 2 ? 2 : n;
}

uint32_t primeAtLeast(uint32_t n) {
  while (!isPrime(n)) ++n;
  return n;
}

}  // namespace

// Each deeper table has as many slots as its level's modulus and there is one such table
// per colliding slot above it, so only level 0 can be large: it gets the largest prime
// below 1.5 n (at most 65521), and level 1 a prime near 1.5 times the expected load of
// a level-0 slot. A level-1 slot then holds about 0.7 records on average and the overflow
// lists behind it stay a few entries long, for an index of roughly 14 bytes a record.
std::vector<uint32_t> chooseModuli(std::size_t recordCount) {
  if (recordCount == 0) return {1};
  const uint64_t wanted = std::max<uint64_t>(3, recordCount + recordCount / 2);
  const uint32_t m0 = primeAtMost(static_cast<uint32_t>(std::min<uint64_t>(wanted, 65521)));
  const double load = static_cast<double>(recordCount) / m0;
  const double second = std::min(65521.0, std::max(7.0, std::ceil(1.5 * load)));
  const uint32_t m1 = std::min<uint32_t>(primeAtLeast(static_cast<uint32_t>(second)), 65521);
  return {m0, m1};
}

std::string utf16leBytes(const std::u16string& s) {
  std::string out(s.size() * 2, '\0');
  for (std::size_t i = 0; i < s.size(); ++i) {
    out[2 * i] = static_cast<char>(s[i] & 0xFF);
    out[2 * i + 1] = static_cast<char>(s[i] >> 8);
  }
  return out;
}

bool writePair(const std::string& basePath, const std::vector<PairRecord>& records,
               const std::vector<uint32_t>& moduli, std::string* error) {
  return writePair(basePath, records, moduli, PairFormat::Fingerprinted, error);
}

bool writeBucketedPair(const std::string& basePath, const std::vector<PairRecord>& records,
                       std::string* error) {
  return writePair(basePath, records, {1}, PairFormat::Bucketed, error);
}

bool writePair(const std::string& basePath, const std::vector<PairRecord>& records,
               const std::vector<uint32_t>& moduli, PairFormat format, std::string* error) {
  if (format != PairFormat::Plain && format != PairFormat::Checked && format != PairFormat::Fingerprinted &&
      format != PairFormat::Bucketed)
    return fail(error, "unknown pair format " + std::to_string(static_cast<uint32_t>(format)));
  const bool checked = format != PairFormat::Plain;
  for (uint32_t m : format == PairFormat::Bucketed ? std::vector<uint32_t>{} : moduli) {
    if (m == 0 || m > 65535) return fail(error, "modulus " + std::to_string(m) + " is not 1 to 65535");
  }
  // Each level is one step of recursion here and one table read per lookup.
  if (format != PairFormat::Bucketed && moduli.size() > 256) return fail(error, "more than 256 index levels");
  if (records.size() >= UINT32_MAX) return fail(error, "too many records");

  const std::vector<uint32_t> kept = firstOccurrences(records);
  std::vector<int32_t> offsets(kept.size());
  uint64_t bodySize = 0;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    const PairRecord& r = records[kept[k]];
    offsets[k] = static_cast<int32_t>(bodySize);
    bodySize += 8 + r.key.size() + r.value.size();
    if (bodySize > static_cast<uint64_t>(INT32_MAX)) {
      return fail(error, basePath + ".dic would exceed 2 GiB");
    }
  }

  std::vector<uint8_t> index;
  std::string why;
  const bool built = format == PairFormat::Bucketed
                         ? buildBuckets(records, kept, offsets, index, why)
                         : IndexBuilder(records, kept, offsets, moduli, checked ? kIntegrityRecordSize : 0,
                                        format == PairFormat::Fingerprinted)
                               .build(index, why);
  if (!built) {
    return fail(error, basePath + ".idx " + why);
  }

  AtomicFile body(basePath + ".dic");
  if (!body.open(error)) return false;
  Checksum bodySum;
  std::vector<uint8_t> buffer;
  buffer.reserve(1u << 20);
  auto flush = [&]() {
    bodySum.add(buffer.data(), buffer.size());
    bool ok = body.write(buffer.data(), buffer.size(), error);
    buffer.clear();
    return ok;
  };
  auto append = [&](const std::string& bytes) {
    uint8_t length[4];
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i) length[i] = static_cast<uint8_t>(n >> (8 * i));
    buffer.insert(buffer.end(), length, length + 4);
    buffer.insert(buffer.end(), bytes.begin(), bytes.end());
  };
  for (uint32_t k : kept) {
    append(records[k].key);
    append(records[k].value);
    if (buffer.size() >= (1u << 20) && !flush()) return false;
  }
  if (!flush() || !body.finish(error)) return false;

  if (checked) {
    IntegrityRecord r;
    r.version = static_cast<uint32_t>(format);
    r.recordSize = kIntegrityRecordSize;
    r.indexSize = index.size();
    r.bodySize = bodySize;
    r.bodyChecksum = bodySum.value();
    r.records = static_cast<uint32_t>(kept.size());
    writeIntegrityRecord(index.data(), r);
    r.indexChecksum = indexChecksumOf(index.data(), index.size());
    writeIntegrityRecord(index.data(), r);
  }

  AtomicFile idx(basePath + ".idx");
  if (!idx.open(error) || !idx.write(index.data(), index.size(), error) || !idx.finish(error)) {
    return false;
  }
  return body.commit(error) && idx.commit(error);
}

}  // namespace pramek

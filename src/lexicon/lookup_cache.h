// A small memo of in-memory lookups in one dictionary pair, for keys that one thread
// asks for again and again (tag pairs, common morpheme pairs, frequent endings).
#pragma once
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/dict_slot.h"

namespace pramek {

// The hash of the in-memory caches (look-ups, whole eojeol): eight bytes at a time, mixed
// well enough that the low bits index a power-of-two table. Not a stored format.
inline uint64_t memoHash(const char* p, std::size_t n) {
  uint64_t h = 0x9E3779B97F4A7C15ull ^ (n * 0xBF58476D1CE4E5B9ull);
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    h ^= h >> 31;
    p += 8;
    n -= 8;
  }
  uint64_t w = 0;
  for (std::size_t i = 0; i < n; ++i) w |= static_cast<uint64_t>(static_cast<uint8_t>(p[i])) << (8 * i);
  h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 29;
  return h;
}

// Direct-mapped: each key has one place, and a newer key there replaces the older one,
// so the memo never grows and never needs a sweep. Only answers of a pair whose index
// and body are both in memory are kept; they are the answers lookupView gave, value
// views into the body, and are dropped as soon as the slot is loaded or released again
// (its generation changes). Owned by one thread, like the file handles it is given.
class LookupCache {
 public:
  // Keys longer than this are looked up directly.
  static constexpr std::size_t kMaxKey = 50;

  // `entries` is rounded up to a power of two.
  explicit LookupCache(std::size_t entries = 4096);

  // lookupView with the memo in front of it.
  bool lookup(const DictSlot& slot, std::FILE* indexFile, std::FILE* bodyFile,
              std::string_view key, std::string_view& value, std::string& scratch);

  // Counts since construction, for tests and tuning.
  uint64_t hits() const { return hits_; }
  uint64_t misses() const { return misses_; }

 private:
  struct Entry {
    uint32_t stamp = 0;        // equal to stamp_ when the entry belongs to the current slot
    uint32_t valueLength = 0;
    int32_t valueOffset = -1;  // -1: the key is absent
    uint8_t keyLength = 0;
    char key[kMaxKey + 1] = {};
  };
  static_assert(sizeof(Entry) == 64, "one cache line an entry");

  std::vector<Entry> entries_;
  std::size_t mask_;
  const DictSlot* slot_ = nullptr;
  uint64_t generation_ = 0;
  uint32_t stamp_ = 1;
  uint64_t hits_ = 0;
  uint64_t misses_ = 0;
};

}  // namespace pramek

// Whole-eojeol analyses kept for reuse. An eojeol's analysis depends only on its bytes,
// the options and the dictionaries, and on real text a few thousand eojeol make up half
// of all tokens, so a hit skips every lookup, join and re-weighting the eojeol costs.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace pramek {

// Two flat generations of at most capacity/2 entries each, every entry one run of
// bytes (the eojeol, then its status and candidates) in the generation's buffer, found
// through an open-addressed table of hashes. New entries go to the young generation;
// when it is full the old one is dropped and the young one becomes old, and a hit in
// the old generation is copied into the young one, so that frequent eojeol stay while
// the rare ones pass through. Nothing is allocated per entry.
class EojeolCache {
 public:
  // At most `entries` entries; 0 keeps none. Changing it empties the cache.
  void setCapacity(std::size_t entries);
  std::size_t capacity() const { return capacity_; }
  // Entries held in both generations (one eojeol may be in both).
  std::size_t size() const { return young().entries.size() + old().entries.size(); }
  void clear();

  static uint64_t hash(std::string_view eojeol);
  // Fills surface, status, hasSymbol and candidates of `out` from a held entry.
  bool find(std::string_view eojeol, uint64_t hash, EojeolRecord& out);
  // Keeps the analysis of `eojeol`; a record too large to store is left out.
  void insert(std::string_view eojeol, uint64_t hash, const EojeolRecord& record);

  uint64_t hits() const { return hits_; }
  uint64_t misses() const { return misses_; }

 private:
  struct Entry {
    uint32_t offset;
    uint32_t size;
    uint32_t tag;
  };
  struct Generation {
    // Hash in the high 32 bits, entry index + 1 in the low ones; 0 is an empty slot.
    std::vector<uint64_t> slots;
    std::vector<Entry> entries;
    std::string bytes;
    void reset();
    void grow();
    // The entry's bytes after the key, or null.
    const char* find(std::string_view key, uint32_t tag, const char** end) const;
    void add(uint32_t tag, std::string_view encoded);
  };

  Generation& young() { return generations_[young_]; }
  Generation& old() { return generations_[young_ ^ 1]; }
  const Generation& young() const { return generations_[young_]; }
  const Generation& old() const { return generations_[young_ ^ 1]; }
  void keep(uint32_t tag, std::string_view encoded);

  Generation generations_[2];
  int young_ = 0;
  std::size_t capacity_ = 0;
  std::size_t perGeneration_ = 0;
  std::string encoded_;
  uint64_t hits_ = 0;
  uint64_t misses_ = 0;
};

}  // namespace pramek

/*
 * Direct-mapped memo in front of lookupView: a key's hash picks one entry, which a miss overwrites
 * with the key and its value's place in the body, or its absence. A change of slot or generation
 * retires every entry at once by moving the stamp on.
 */
#include "lexicon/lookup_cache.h"

#include <cstring>

namespace pramek {

LookupCache::LookupCache(std::size_t entries) {
  // Rounded up to a power of two so that the mask can pick an entry: 1000 gives 1024 and mask
  // 1023, 0 gives one entry.
  std::size_t n = 1;
  while (n < entries) n *= 2;
  entries_.resize(n);
  mask_ = n - 1;
}

bool LookupCache::lookup(const DictSlot& slot, std::FILE* indexFile, std::FILE* bodyFile,
                         std::string_view key, std::string_view& value, std::string& scratch) {
  // A value read from a file lands in the caller's scratch, so it has no lasting body offset to
  // remember.
  if (slot.indexData == nullptr || slot.bodyData == nullptr || key.size() > kMaxKey)
    return lookupView(slot, indexFile, bodyFile, key, value, scratch);
  if (&slot != slot_ || slot.generation != generation_) {
    slot_ = &slot;
    generation_ = slot.generation;
    if (++stamp_ == 0) {  // wrapped: no entry may look current by accident
      for (Entry& e : entries_) e.stamp = 0;
      stamp_ = 1;
    }
  }
  Entry& e = entries_[memoHash(key.data(), key.size()) & mask_];
  if (e.stamp == stamp_ && e.keyLength == key.size() &&
      std::memcmp(e.key, key.data(), key.size()) == 0) {
    ++hits_;
    if (e.valueOffset < 0) {
      value = {};
      return false;
    }
    value = std::string_view(reinterpret_cast<const char*>(slot.bodyData) + e.valueOffset,
                             e.valueLength);
    return true;
  }
  ++misses_;
  const bool found = lookupView(slot, indexFile, bodyFile, key, value, scratch);
  e.stamp = stamp_;
  e.keyLength = static_cast<uint8_t>(key.size());
  std::memcpy(e.key, key.data(), key.size());
  if (found) {
    // With the body in memory lookupView returns a view into it, so this subtraction stays within
    // one buffer.
    e.valueOffset = static_cast<int32_t>(reinterpret_cast<const uint8_t*>(value.data()) - slot.bodyData);
    e.valueLength = static_cast<uint32_t>(value.size());
  } else {
    e.valueOffset = -1;
    e.valueLength = 0;
  }
  return found;
}

}  // namespace pramek

#include "lexicon/lookup_cache.h"

#include <cstring>

namespace pramek {
namespace {

uint64_t keyHash(const char* p, std::size_t n) {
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

}  // namespace

LookupCache::LookupCache(std::size_t entries) {
  std::size_t n = 1;
  while (n < entries) n *= 2;
  entries_.resize(n);
  mask_ = n - 1;
}

bool LookupCache::lookup(const DictSlot& slot, std::FILE* indexFile, std::FILE* bodyFile,
                         std::string_view key, std::string_view& value, std::string& scratch) {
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
  Entry& e = entries_[keyHash(key.data(), key.size()) & mask_];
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
    e.valueOffset = static_cast<int32_t>(reinterpret_cast<const uint8_t*>(value.data()) - slot.bodyData);
    e.valueLength = static_cast<uint32_t>(value.size());
  } else {
    e.valueOffset = -1;
    e.valueLength = 0;
  }
  return found;
}

}  // namespace pramek

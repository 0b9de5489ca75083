#include "morph/eojeol_cache.h"

#include <algorithm>
#include <cstring>

#include "lexicon/lookup_cache.h"

namespace pramek {
namespace {

// An entry: u32 key length, the key, i32 status, u8 hasSymbol, u32 candidate count,
// then per candidate a double score, u8 userEntry, u32 analysis length, the analysis.
// Records larger than this are not kept (no real eojeol comes near it).
constexpr std::size_t kMaxEntryBytes = 1u << 16;

template <class T>
void put(std::string& out, T value) {
  char b[sizeof(T)];
  std::memcpy(b, &value, sizeof(T));
  out.append(b, sizeof(T));
}

template <class T>
T get(const char*& p) {
  T value;
  std::memcpy(&value, p, sizeof(T));
  p += sizeof(T);
  return value;
}

uint32_t tagOf(uint64_t hash) {
  // Never 0, so that a slot's word is never 0 either.
  const uint32_t tag = static_cast<uint32_t>(hash >> 32);
  return tag == 0 ? 1 : tag;
}

}  // namespace

uint64_t EojeolCache::hash(std::string_view s) { return memoHash(s.data(), s.size()); }

void EojeolCache::Generation::reset() {
  // Cheap when empty: a user dictionary's load clears the cache once per entry.
  if (entries.empty()) return;
  std::fill(slots.begin(), slots.end(), 0);
  entries.clear();
  bytes.clear();
}

// Keeps the table at least twice the entries, so that probe runs stay short; it grows
// with use instead of being sized for the whole capacity up front.
void EojeolCache::Generation::grow() {
  std::size_t n = slots.empty() ? 1024 : 2 * slots.size();
  slots.assign(n, 0);
  const std::size_t mask = n - 1;
  for (std::size_t k = 0; k < entries.size(); ++k) {
    std::size_t i = entries[k].tag & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = static_cast<uint64_t>(entries[k].tag) << 32 | static_cast<uint32_t>(k + 1);
  }
}

const char* EojeolCache::Generation::find(std::string_view key, uint32_t tag,
                                          const char** end) const {
  if (slots.empty()) return nullptr;
  const std::size_t mask = slots.size() - 1;
  for (std::size_t i = tag & mask;; i = (i + 1) & mask) {
    const uint64_t slot = slots[i];
    if (slot == 0) return nullptr;
    if (static_cast<uint32_t>(slot >> 32) != tag) continue;
    const Entry& e = entries[static_cast<uint32_t>(slot) - 1];
    const char* p = bytes.data() + e.offset;
    const uint32_t keyLength = get<uint32_t>(p);
    if (keyLength != key.size() || std::memcmp(p, key.data(), keyLength) != 0) continue;
    *end = bytes.data() + e.offset + e.size;
    return p + keyLength;
  }
}

void EojeolCache::Generation::add(uint32_t tag, std::string_view encoded) {
  if (2 * (entries.size() + 1) > slots.size()) grow();
  const std::size_t mask = slots.size() - 1;
  std::size_t i = tag & mask;
  while (slots[i] != 0) i = (i + 1) & mask;
  entries.push_back(
      {static_cast<uint32_t>(bytes.size()), static_cast<uint32_t>(encoded.size()), tag});
  bytes.append(encoded);
  slots[i] = static_cast<uint64_t>(tag) << 32 | static_cast<uint32_t>(entries.size());
}

void EojeolCache::setCapacity(std::size_t entries) {
  if (entries == capacity_) return;
  capacity_ = entries;
  perGeneration_ = entries == 0 ? 0 : std::max<std::size_t>(1, entries / 2);
  for (Generation& g : generations_) g = Generation();
  young_ = 0;
}

void EojeolCache::clear() {
  for (Generation& g : generations_) g.reset();
  young_ = 0;
}

bool EojeolCache::find(std::string_view eojeol, uint64_t hash, EojeolRecord& out) {
  if (capacity_ == 0) return false;
  const uint32_t tag = tagOf(hash);
  const char* end = nullptr;
  const char* p = young().find(eojeol, tag, &end);
  const bool fromOld = p == nullptr;
  if (fromOld) p = old().find(eojeol, tag, &end);
  if (p == nullptr) {
    ++misses_;
    return false;
  }
  ++hits_;
  const char* const valueStart = p;
  out.surface.assign(eojeol);
  out.status = get<int32_t>(p);
  out.hasSymbol = get<uint8_t>(p) != 0;
  const uint32_t count = get<uint32_t>(p);
  // Filled in place: a reused record's candidates keep their strings' room.
  out.candidates.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    Candidate& c = out.candidates[i];
    c.score = get<double>(p);
    c.userEntry = get<uint8_t>(p) != 0;
    const uint32_t length = get<uint32_t>(p);
    c.analysis.assign(p, length);
    c.morphemes.reset();
    p += length;
  }
  if (fromOld) {
    // Copied before keep() can drop the old generation it lives in.
    encoded_.clear();
    put<uint32_t>(encoded_, static_cast<uint32_t>(eojeol.size()));
    encoded_.append(eojeol);
    encoded_.append(valueStart, static_cast<std::size_t>(end - valueStart));
    keep(tag, encoded_);
  }
  return true;
}

void EojeolCache::insert(std::string_view eojeol, uint64_t hash, const EojeolRecord& record) {
  if (capacity_ == 0) return;
  std::size_t size = 4 + eojeol.size() + 9;
  for (const Candidate& c : record.candidates) size += 13 + c.analysis.size();
  if (size > kMaxEntryBytes) return;
  encoded_.clear();
  put<uint32_t>(encoded_, static_cast<uint32_t>(eojeol.size()));
  encoded_.append(eojeol);
  put<int32_t>(encoded_, record.status);
  put<uint8_t>(encoded_, record.hasSymbol ? 1 : 0);
  put<uint32_t>(encoded_, static_cast<uint32_t>(record.candidates.size()));
  for (const Candidate& c : record.candidates) {
    put<double>(encoded_, c.score);
    put<uint8_t>(encoded_, c.userEntry ? 1 : 0);
    put<uint32_t>(encoded_, static_cast<uint32_t>(c.analysis.size()));
    encoded_.append(c.analysis);
  }
  keep(tagOf(hash), encoded_);
}

void EojeolCache::keep(uint32_t tag, std::string_view encoded) {
  // A generation's offsets are 32-bit: one whose buffer would pass that is full too.
  if (young().entries.size() >= perGeneration_ ||
      young().bytes.size() + encoded.size() > UINT32_MAX) {
    young_ ^= 1;
    young().reset();
    // Room for one entry leaves none for an old generation.
    if (capacity_ < 2) old().reset();
  }
  young().add(tag, encoded);
}

}  // namespace pramek

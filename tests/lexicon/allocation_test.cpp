// The analyzer looks up every candidate morpheme; in memory the hot path must not
// allocate. Counting replacements of operator new catch a regression.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "lexicon/dict_slot.h"
#include "lexicon_test_support.h"

// The replacements pair malloc with free on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};
}  // namespace

void* operator new(std::size_t n) {
  if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1);
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace pramek {
namespace {

using testing::LoadedPair;
using testing::Mode;

TEST(LookupAllocation, MemoryLookupsDoNotAllocate) {
  testing::TempDir dir;
  const std::string base = dir.file("p");
  std::vector<PairRecord> records;
  std::vector<std::string> keys, absent;
  for (int i = 0; i < 2000; ++i) {
    keys.push_back("\xB0\xA1 long enough to leave the small-string buffer " + std::to_string(i));
    records.push_back({keys.back(), "value " + std::to_string(i)});
    absent.push_back(keys.back() + "?");
  }
  const std::u16string wideKey(40, u'\uAC00');
  records.push_back({utf16leBytes(wideKey), "w"});
  testing::writePairOrFail(base, records, {5, 3});  // short lists and sub-tables
  // The counter itself must see allocations, or the check below proves nothing.
  g_counting = true;
  ::operator delete(::operator new(16));
  g_counting = false;
  ASSERT_EQ(g_allocations.load(), 1);
  for (Mode mode : {Mode::Shared, Mode::Private}) {
    SCOPED_TRACE(testing::modeName(mode));
    LoadedPair pair(base, mode);
    std::string scratch;
    std::string_view view;
    int32_t offset = 0;
    std::size_t found = 0;
    g_allocations = 0;
    g_counting = true;
    for (const std::string& key : keys) {
      found += lookupView(pair.slot, nullptr, nullptr, key, view, scratch);
      found += findRecord(pair.slot, nullptr, nullptr, key, offset);
    }
    for (const std::string& key : absent) found += lookupView(pair.slot, nullptr, nullptr, key, view, scratch);
    found += findRecordWide(pair.slot, nullptr, nullptr, wideKey, offset);
    g_counting = false;
    EXPECT_EQ(found, 2 * keys.size() + 1);
    EXPECT_EQ(g_allocations.load(), 0);
  }
}

}  // namespace
}  // namespace pramek

// Lookups in a generated pair of about a million records held in memory: present keys
// in random order, absent keys, and the same on disk for comparison; the same records
// also in the bucketed index format, whose benchmarks are named Bucketed/...
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "lexicon/dict_slot.h"
#include "lexicon/pair_writer.h"

namespace {

constexpr std::size_t kRecords = 1000000;

// The data for all the benchmarks here: one set of random records written as two pairs, "bench"
// and the bucketed "bench4". Five slots are loaded from these, differing in format, in filtering
// and in whether the pair is held in memory, so their timings can be compared on the same keys.
struct Fixture {
  std::string dir;
  std::vector<std::string> present;
  std::vector<std::string> absent;
  std::vector<std::string> zipf;  // text-like: a few keys very often, most rarely
  pramek::DictSlot memory;
  pramek::DictSlot unfiltered;  // in memory, never given a key filter
  pramek::DictSlot disk;
  pramek::DictSlot bucketed;
  pramek::DictSlot bucketedUnfiltered;
  pramek::FileHandle index, body;

  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pramek-lookup-bench-XXXXXX").string();
    // mkdtemp replaces the X's inside the pattern itself, so afterwards the string holds the
    // folder's real name.
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    dir = pattern;
    // CP949-like keys of 1 to 6 syllables, some with a tag suffix, as in ckma.
    std::mt19937 rng(42);
    std::vector<pramek::PairRecord> records;
    records.reserve(kRecords);
    // Lead bytes run from 0xB0 to 0xC7 and trail bytes from 0xA1 to 0xFE, which gives 24 * 94 =
    // 2256 syllables. About a sixth of the keys have only one syllable, so the records contain
    // many repeated keys.
    auto makeKey = [&]() {
      std::string key;
      const int syllables = 1 + static_cast<int>(rng() % 6);
      for (int s = 0; s < syllables; ++s) {
        key += static_cast<char>(0xB0 + rng() % 0x18);
        key += static_cast<char>(0xA1 + rng() % 0x5E);
      }
      if (rng() % 3 == 0) key += "/NNG";
      return key;
    };
    for (std::size_t i = 0; i < kRecords; ++i) records.push_back({makeKey(), "value/" + std::to_string(i)});
    const std::string base = dir + "/bench";
    std::string error;
    if (!pramek::writePair(base, records, pramek::chooseModuli(records.size()), &error)) std::abort();
    if (!pramek::writeBucketedPair(base + "4", records, &error)) std::abort();
    // Drawn at random and with repeats, so consecutive lookups don't follow the order in which the
    // records were made.
    for (std::size_t i = 0; i < 100000; ++i) present.push_back(records[rng() % records.size()].key);
    // makeKey never produces '#', so a key ending in it can't be among the records.
    for (std::size_t i = 0; i < 100000; ++i) absent.push_back(makeKey() + "#");
    {
      std::vector<double> cdf(records.size());
      double total = 0;
      // Running sums of 1/rank: 1, 1.5, 1.83 and so on. A uniform draw of 1.2 falls to the first
      // sum not below it, 1.5, which is rank 1. With a million records the total is about 14.4, so
      // rank 0 alone takes about 7% of the draws.
      for (std::size_t r = 0; r < records.size(); ++r) cdf[r] = total += 1.0 / static_cast<double>(r + 1);
      std::uniform_real_distribution<double> u(0, total);
      for (std::size_t i = 0; i < 100000; ++i) {
        const std::size_t rank = std::lower_bound(cdf.begin(), cdf.end(), u(rng)) - cdf.begin();
        // Scatters the frequent ranks over the records: rank 1 goes to record 7919, rank 127 to
        // 5713. Since 7919 shares no factor with 1,000,000, different ranks still reach different
        // records.
        zipf.push_back(records[(rank * 7919) % records.size()].key);
      }
    }
    // Sharing is off for every load below, because several slots name the same files and are meant
    // to be compared as separate ones.
    const pramek::DictLoading privately{.shared = false};
    uint32_t used = 0;
    pramek::loadIndex(memory, base + ".idx", UINT32_MAX, used, error, privately);
    pramek::loadDic(memory, base + ".dic", UINT32_MAX, used, error, privately);
    pramek::loadIndex(unfiltered, base + ".idx", UINT32_MAX, used, error, privately);
    pramek::loadDic(unfiltered, base + ".dic", UINT32_MAX, used, error, privately);
    // Puts the number of lookups that triggers the filter above two billion, out of reach of an
    // ordinary run. It has to be set before the first lookup in this slot.
    unfiltered.lookupsBeforeFilter.store(INT32_MAX);
    pramek::loadIndex(bucketed, base + "4.idx", UINT32_MAX, used, error, privately);
    pramek::loadDic(bucketed, base + "4.dic", UINT32_MAX, used, error, privately);
    pramek::loadIndex(bucketedUnfiltered, base + "4.idx", UINT32_MAX, used, error, privately);
    pramek::loadDic(bucketedUnfiltered, base + "4.dic", UINT32_MAX, used, error, privately);
    bucketedUnfiltered.lookupsBeforeFilter.store(INT32_MAX);
    // The limit is 0 here where the other slots pass UINT32_MAX, so this pair stays on disk and
    // its lookups need the two file handles opened below.
    pramek::loadIndex(disk, base + ".idx", 0, used, error, privately);
    pramek::loadDic(disk, base + ".dic", 0, used, error, privately);
    // Opened once here, so the disk benchmarks time lookups and not the opening of files.
    index.open(base + ".idx");
    body.open(base + ".dic");
  }
  ~Fixture() {
    // The overload with an error code reports failure without throwing, which matters in a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

Fixture& fixture() {
  // Built by the first benchmark that asks for it, before that benchmark's timed loop starts, then
  // reused by the others and destroyed at program exit.
  static Fixture f;
  return f;
}

// Times lookups that hand back a view of the value. The file handles are null because the slot is
// in memory; scratch and value live outside the loop, so they aren't constructed anew for each
// lookup.
void BM_LookupViewPresent(benchmark::State& state) {
  Fixture& f = fixture();
  std::string scratch;
  std::string_view value;
  std::size_t i = 0;
  for (auto _ : state) {
    const bool found = pramek::lookupView(f.memory, nullptr, nullptr, f.present[i], value, scratch);
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(value.data());
    // Starts over after the last of the 100,000 keys; a compare and reset costs less than a modulo
    // in so short a loop.
    if (++i == f.present.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LookupViewPresent);

// The keys are all present, as in BM_LookupViewPresent, but a few come back very often, so their
// data is more likely to be in the processor's caches.
void BM_LookupViewZipf(benchmark::State& state) {
  Fixture& f = fixture();
  std::string scratch;
  std::string_view value;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pramek::lookupView(f.memory, nullptr, nullptr, f.zipf[i], value, scratch));
    if (++i == f.zipf.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LookupViewZipf);

void BM_LookupViewAbsent(benchmark::State& state) {
  Fixture& f = fixture();
  std::string scratch;
  std::string_view value;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pramek::lookupView(f.memory, nullptr, nullptr, f.absent[i], value, scratch));
    if (++i == f.absent.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LookupViewAbsent);

// Absent keys where no key filter answers first: the walk of the index alone (the
// first lookups of a run, before the filter is built).
void BM_LookupViewAbsentUnfiltered(benchmark::State& state) {
  Fixture& f = fixture();
  std::string scratch;
  std::string_view value;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pramek::lookupView(f.unfiltered, nullptr, nullptr, f.absent[i], value, scratch));
    if (++i == f.absent.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LookupViewAbsentUnfiltered);

// Runs the keys of BM_LookupViewZipf without a filter. Every key is present, so the difference
// between the two shows what the filter costs when it can't rule a key out.
void BM_LookupViewZipfUnfiltered(benchmark::State& state) {
  Fixture& f = fixture();
  std::string scratch;
  std::string_view value;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pramek::lookupView(f.unfiltered, nullptr, nullptr, f.zipf[i], value, scratch));
    if (++i == f.zipf.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LookupViewZipfUnfiltered);

void BM_LookupDiskAbsent(benchmark::State& state) {
  Fixture& f = fixture();
  std::string value;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pramek::lookup(f.disk, f.index.get(), f.body.get(), f.absent[i], value));
    if (++i == f.absent.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LookupDiskAbsent);

// Uses the keys and slot of BM_LookupViewPresent but receives the value in a string, so the two
// compare a copy with a view.
void BM_LookupCopyPresent(benchmark::State& state) {
  Fixture& f = fixture();
  std::string value;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pramek::lookup(f.memory, nullptr, nullptr, f.present[i], value));
    if (++i == f.present.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LookupCopyPresent);

void BM_LookupDiskPresent(benchmark::State& state) {
  Fixture& f = fixture();
  std::string value;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pramek::lookup(f.disk, f.index.get(), f.body.get(), f.present[i], value));
    if (++i == f.present.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LookupDiskPresent);

// Views of the values of `keys` in the bucketed copy of the pair.
void bucketedViews(benchmark::State& state, bool filtered, const std::vector<std::string> Fixture::*keys) {
  // The key list is named by a member pointer because the benchmarks are registered before main
  // runs; passing the list itself would build the whole fixture at that point.
  Fixture& f = fixture();
  const pramek::DictSlot& slot = filtered ? f.bucketed : f.bucketedUnfiltered;
  const std::vector<std::string>& list = f.*keys;
  std::string scratch;
  std::string_view value;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(pramek::lookupView(slot, nullptr, nullptr, list[i], value, scratch));
    benchmark::DoNotOptimize(value.data());
    if (++i == list.size()) i = 0;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
// Name() replaces the default "bucketedViews/..." so that a filter on "Bucketed/" selects this
// group. The flag picks the filtered slot for the first three and the unfiltered one for the rest.
BENCHMARK_CAPTURE(bucketedViews, Present, true, &Fixture::present)->Name("Bucketed/Present");
BENCHMARK_CAPTURE(bucketedViews, Zipf, true, &Fixture::zipf)->Name("Bucketed/Zipf");
BENCHMARK_CAPTURE(bucketedViews, Absent, true, &Fixture::absent)->Name("Bucketed/Absent");
BENCHMARK_CAPTURE(bucketedViews, AbsentUnfiltered, false, &Fixture::absent)->Name("Bucketed/AbsentUnfiltered");
BENCHMARK_CAPTURE(bucketedViews, ZipfUnfiltered, false, &Fixture::zipf)->Name("Bucketed/ZipfUnfiltered");
BENCHMARK_CAPTURE(bucketedViews, PresentUnfiltered, false, &Fixture::present)->Name("Bucketed/PresentUnfiltered");

}  // namespace

BENCHMARK_MAIN();

// Dictionary pairs: a body file (name.dic) of key/value records and a multi-level hash
// index (name.idx), held in shared memory, in private memory or left on disk.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lexicon/pair_format.h"

namespace pramek {

// A POSIX shared-memory region holding one dictionary file (see dict_slot.cpp for the
// naming, ownership and fill-wait rules).
struct SharedRegion {
  std::string name;           // shm name, "" when none
  void* address = nullptr;
  std::size_t size = 0;
  bool created = false;       // this process created it
  // Held open with a shared lock while mapped: the last holder to release the region
  // (the one that can then take an exclusive lock) removes its name.
  int fd = -1;
  // Identity of the region, so that release() unlinks only that one and not a newer
  // region that took over the name; and the process that holds it (a forked child
  // inherits the object but must not remove the name).
  uint64_t device = 0;
  uint64_t inode = 0;
  long holderPid = 0;
  SharedRegion() = default;
  SharedRegion(const SharedRegion&) = delete;
  SharedRegion& operator=(const SharedRegion&) = delete;
  ~SharedRegion();
  void release();
};

// Private memory for one dictionary file, aligned to its pages (a bucketed index reads
// whole cache lines) and, when large, advised for huge pages: lookups land at random
// all over it, and with 4 KiB pages most of them also pay a page-table walk.
class PrivateBlock {
 public:
  PrivateBlock() = default;
  PrivateBlock(const PrivateBlock&) = delete;
  PrivateBlock& operator=(const PrivateBlock&) = delete;
  ~PrivateBlock() { release(); }
  // Fresh zeroed memory of n bytes (n > 0); false when there is none.
  bool allocate(std::size_t n);
  void release();
  uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

 private:
  void* map_ = nullptr;
  std::size_t mapSize_ = 0;
  uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

struct DictSlot {
  std::string bodyPath;
  std::string indexPath;
  std::vector<uint32_t> moduli;
  const uint8_t* indexData = nullptr;  // whole index file, or null in disk mode
  uint32_t indexSize = 0;
  uint32_t tableStart = 0;
  const uint8_t* bodyData = nullptr;   // whole body file, or null in disk mode
  int32_t bodySize = 0;
  SharedRegion indexMapping;
  SharedRegion bodyMapping;
  // The index's integrity record (version 0 for a plain index, or none loaded).
  IntegrityRecord integrity;
  // The index has the fingerprinted layout (format 3, see pair_format.h).
  bool fingerprinted = false;
  // The index has the bucketed layout (format 4): `moduli` then holds only the number of
  // home buckets, so that a loaded slot never has it empty.
  bool bucketed = false;
  uint32_t homeBuckets = 0;
  uint32_t totalBuckets = 0;
  // Why the last load refused the pair ("" when it did not): the slot then holds no
  // data and behaves as an empty dictionary.
  std::string damage;
  PrivateBlock privateIndex;  // private-memory blocks
  PrivateBlock privateBody;
  // Changes whenever the slot is loaded or released, and is never reused by any slot of
  // the process, so that memos of its answers (LookupCache) can tell they are stale.
  uint64_t generation = 0;
  // Bloom filter over every key the index can lead to (see buildKeyFilter). Built by
  // the lookup that brings lookupsBeforeFilter to zero, so that short runs and pairs
  // that are hardly used do not pay for it; published through filterWords, and until
  // then (or when it cannot be built) every lookup walks the index.
  mutable std::vector<uint64_t> keyFilter;
  mutable std::atomic<const uint64_t*> filterWords{nullptr};
  mutable std::size_t filterMask = 0;
  mutable std::atomic<int32_t> lookupsBeforeFilter{kLookupsBeforeFilter};
  static constexpr int32_t kLookupsBeforeFilter = 1 << 16;

  DictSlot() = default;
  DictSlot(const DictSlot&) = delete;
  DictSlot& operator=(const DictSlot&) = delete;
  ~DictSlot();
};

// How a file is loaded, chosen by whoever loads it (an engine's dictionary set from its
// options, a tool or a test for itself).
struct DictLoading {
  // Shared memory (on by default): a file that fits the budget is held in a region that
  // other processes map too. Off, it goes to private memory; tests and tools that must
  // not leave regions turn it off.
  bool shared = true;
  // How long an opener waits for the creator of a region to finish filling it before it
  // gives up and loads the file privately.
  int shareWaitMs = 10000;
  // Loads a damaged file anyway (with a warning) instead of refusing it.
  bool acceptDamaged = false;
  // The loading messages (debug_msg).
  bool verbose = false;
};

// Where the loading and shared-memory messages go; standard output unless a front end
// whose standard output carries results sends them elsewhere (null: standard output).
void setDictMessageStream(std::FILE* stream);

// Both return true when the file cannot be opened or is refused as damaged (the error
// text is appended, and for damage slot.damage says why). A checked index is verified
// against its integrity record on every load: its size always, its checksum whenever
// this process reads it (private memory, disk mode, or creating a shared region; an
// existing region was verified by the process that filled it). The body is checked
// against the index's record: its size always, its checksum when it is put in memory.
// A damaged file is refused unless `how` accepts damage; then it is loaded as it is and
// a warning goes to the message stream.
bool loadIndex(DictSlot& slot, const std::string& path, uint32_t budget, uint32_t& used,
               std::string& errors, const DictLoading& how = {});
bool loadDic(DictSlot& slot, const std::string& path, uint32_t budget, uint32_t& used,
             std::string& errors, const DictLoading& how = {});
void releaseSlot(DictSlot& slot);
// releaseSlot and frees the slot's remaining storage.
void destroySlot(DictSlot& slot);

// The lines about another user's regions and about an index of the format without an
// integrity record are printed once per process; tests start over.
void resetDictNotices();
// The shared-memory name the file at `path` is held under, "" when it cannot be stat'ed.
std::string sharedRegionName(const std::string& path);

// An open read handle ("rb") on a dictionary file, for disk-mode lookups.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(const std::string& path);
  bool open(const std::string& path);
  void close();
  std::FILE* get() const { return file_.get(); }
  explicit operator bool() const { return file_ != nullptr; }

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
};

// Builds and publishes the key filter now when both files are in memory (for a
// fingerprinted pair, when the index is), so that a lookup of an absent key (most
// lookups) usually ends without touching the index or the body. The filter holds every
// key stored at an offset the index refers to (in a fingerprinted pair, every key's
// level-0 slot and fingerprint, read off the index alone), so it never turns a present
// key away; none is built when the index is too irregular to walk cheaply. Not to be
// called while other threads look up in the slot.
void buildKeyFilter(const DictSlot& slot);
bool hasKeyFilter(const DictSlot& slot);
// Drops the filter and restarts the count of lookups before one is built.
void resetKeyFilter(DictSlot& slot);

// Lookups. The file handles are touched only when the matching data is not in memory;
// either may be null (the lookup then reports the key absent).
bool findRecord(const DictSlot& slot, std::FILE* indexFile, std::FILE* bodyFile,
                std::string_view key, int32_t& offset);
int readRecord(const DictSlot& slot, std::FILE* bodyFile, int32_t offset, std::string* key,
               std::string* value);
bool lookup(const DictSlot& slot, std::FILE* indexFile, std::FILE* bodyFile,
            std::string_view key, std::string& value);

// Hot-path lookup: in memory `value` views the mapped body directly; on disk the value
// is read into `scratch` and `value` views that.
bool lookupView(const DictSlot& slot, std::FILE* indexFile, std::FILE* bodyFile,
                std::string_view key, std::string_view& value, std::string& scratch);

// Starts loading what a lookup of `key` will read first (its key filter word and, in a
// bucketed index, its home bucket), so that a caller about to look up several keys can
// have their cache misses overlap. Reads nothing and changes nothing; a no-op until the
// slot has a key filter.
void prefetchKey(const DictSlot& slot, std::string_view key);

// Wide (UTF-16LE) variants for the _UCS2LE pairs.
bool findRecordWide(const DictSlot& slot, std::FILE* indexFile, std::FILE* bodyFile,
                    std::u16string_view key, int32_t& offset);
int readRecordWide(const DictSlot& slot, std::FILE* bodyFile, int32_t offset,
                   std::u16string* key, std::u16string* value);
bool lookupWide(const DictSlot& slot, std::FILE* indexFile, std::FILE* bodyFile,
                std::u16string_view key, std::u16string& value);

}  // namespace pramek

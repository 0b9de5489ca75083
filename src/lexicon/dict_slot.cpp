// Loading of dictionary pairs into shared memory, private memory or disk mode.
//
// Shared memory is POSIX shm, one region per dictionary file. The rules that keep it
// safe between processes:
//
// * Name. The file's path with '.', '/' and '\' replaced by '_', after the leading '/'
//   that shm_open wants, then '_u' and the user id, then '_' and 16 hex digits of a hash
//   of the file's device, inode, size and modification time. Each user therefore has
//   regions of their own, and a rewritten file gets a new name, so a region filled from
//   an older version is never served. A path too long for NAME_MAX keeps its tail and a
//   hash of the whole path instead.
// * Creation. O_CREAT|O_EXCL with mode 0600, so exactly one process creates a region and
//   only its user can use it.
// * Fill and readiness. The creator takes an exclusive flock() on the region right after
//   creating it, fills it with write() from the file, so the region reaches the file's
//   size only when every byte is in place, and then unlocks. An opener accepts a region
//   only when it belongs to its own user, is not writable by group or others, and, under
//   a shared flock(), has exactly the file's size. While the creator holds its lock the
//   opener waits (bounded, see DictLoading::shareWaitMs). The creator checks the file against
//   its integrity record while copying and writes the last piece only when the checksum
//   matches, so a region of full size has always been verified.
// * Stale regions. A region of the opener's own user that nobody holds a lock on and
//   that has the wrong size (its creator died while filling it, or gave up on a damaged
//   file) is removed and made afresh, under an exclusive lock so that only one starter
//   removes it. A region that belongs to another user is never used: one line says so
//   (once per process) and the file goes to private memory.
// * Lifetime. Every process that maps a region keeps it open under a shared lock. One
//   that releases it and can then take the exclusive lock is the last holder: it
//   removes the name, if the name still refers to that region. A process killed while
//   holding regions leaves them complete and named; the next start uses them, and the
//   last holder after it removes them.
#include "lexicon/dict_slot.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <cstdint>
#include <new>
#include <thread>

namespace pramek {
namespace {

std::atomic<std::FILE*> g_messages{nullptr};  // null: standard output
std::atomic<uint64_t> g_generations{0};
std::atomic<bool> g_foreignReported{false};
std::atomic<bool> g_plainReported{false};

void newGeneration(DictSlot& slot) { slot.generation = g_generations.fetch_add(1) + 1; }

std::FILE* messages() {
  std::FILE* f = g_messages.load();
  return f ? f : stdout;
}

// Stands in for the data of an empty file held "in memory": never dereferenced, since
// every read is bounds-checked against a size of 0.
const uint8_t kEmptyData[1] = {0};

void message(const char* format, const std::string& path, uint32_t budget, bool asSigned) {
  if (asSigned) {
    std::fprintf(messages(), format, path.c_str(), static_cast<int>(budget));
  } else {
    std::fprintf(messages(), format, path.c_str(), budget);
  }
  std::fflush(messages());
}

void systemMessage(const char* format, int code) {
  std::fprintf(messages(), format, code);
  std::fflush(messages());
}

uint64_t fnv1a(const void* data, std::size_t n, uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (std::size_t i = 0; i < n; ++i) {
    h ^= p[i];
    h *= 1099511628211ull;
  }
  return h;
}

uint64_t mixIn(uint64_t h, uint64_t v) {
  uint8_t b[8];
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
  return fnv1a(b, 8, h);
}

std::string hex16(uint64_t v) {
  static const char digits[] = "0123456789abcdef";
  std::string s(16, '0');
  for (int i = 15; i >= 0; --i) {
    s[i] = digits[v & 15];
    v >>= 4;
  }
  return s;
}

std::string regionName(const std::string& path, const struct stat& st) {
  std::string base = path;
  for (char& c : base) {
    if (c == '.' || c == '/' || c == '\\') c = '_';
  }
  uint64_t h = 1469598103934665603ull;
  h = mixIn(h, static_cast<uint64_t>(st.st_dev));
  h = mixIn(h, static_cast<uint64_t>(st.st_ino));
  h = mixIn(h, static_cast<uint64_t>(st.st_size));
  h = mixIn(h, static_cast<uint64_t>(st.st_mtim.tv_sec));
  h = mixIn(h, static_cast<uint64_t>(st.st_mtim.tv_nsec));
  // glibc allows NAME_MAX - 1 bytes after the slash; stay well inside it.
  constexpr std::size_t kMaxBase = 200;
  if (base.size() > kMaxBase) {
    base = base.substr(base.size() - 150) + "_" + hex16(fnv1a(path.data(), path.size()));
  }
  return "/" + base + "_u" + std::to_string(static_cast<unsigned long>(::geteuid())) + "_" + hex16(h);
}

// Checks the bytes of a file as they stream past against the integrity record. For an
// index the record's own checksum field counts as zero.
class Verifier {
 public:
  Verifier() = default;
  Verifier(bool index, uint64_t expected) : active_(true), index_(index), expected_(expected) {}
  bool active() const { return active_; }
  void add(const uint8_t* p, std::size_t n) {
    if (!active_) return;
    if (index_ && position_ < kIndexChecksumAt + 8) {
      // The part of [position, position + n) that overlaps the checksum field.
      while (n > 0 && position_ < kIndexChecksumAt + 8) {
        uint8_t b = *p;
        if (position_ >= kIndexChecksumAt) b = 0;
        sum_.add(&b, 1);
        ++p;
        --n;
        ++position_;
      }
    }
    sum_.add(p, n);
    position_ += n;
  }
  bool matches() const { return !active_ || sum_.value() == expected_; }

 private:
  bool active_ = false;
  bool index_ = false;
  uint64_t expected_ = 0;
  uint64_t position_ = 0;
  Checksum sum_;
};

void foreignRegionMessage(const std::string& name) {
  if (g_foreignReported.exchange(true)) return;
  std::fprintf(messages(),
               "shared memory region %s belongs to another user: the dictionaries are held in "
               "private memory\n",
               name.c_str());
  std::fflush(messages());
}

bool preadAll(int fd, uint8_t* out, std::size_t n) {
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd, out + done, n - done, static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    done += static_cast<std::size_t>(r);
  }
  return true;
}

enum class Fill { Done, Failed, Mismatch };

// Copies the file into the freshly created region with write(), so that the region's
// size grows to the file's size only as the last byte lands; that last piece is
// written only once the checksum of the whole file has matched.
Fill fillRegion(int regionFd, int fileFd, std::size_t size, Verifier& verifier) {
  std::vector<uint8_t> buffer(std::min<std::size_t>(size, 1u << 20));
  std::size_t done = 0;
  while (done < size) {
    std::size_t want = std::min(buffer.size(), size - done);
    ssize_t r = ::pread(fileFd, buffer.data(), want, static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      errno = EIO;
      return Fill::Failed;
    }
    std::size_t got = static_cast<std::size_t>(r);
    verifier.add(buffer.data(), got);
    if (done + got == size && !verifier.matches()) return Fill::Mismatch;
    std::size_t written = 0;
    while (written < got) {
      ssize_t w = ::write(regionFd, buffer.data() + written, got - written);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return Fill::Failed;
      written += static_cast<std::size_t>(w);
    }
    done += got;
  }
  return Fill::Done;
}

bool ownUser(const struct stat& st) { return st.st_uid == ::geteuid(); }

bool acceptableOwner(const struct stat& st) {
  return ownUser(st) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

enum class Attach { Mapped, Stale, Unusable, Damaged };

// Removes the stale region open on `fd` if the name still refers to it. The caller's
// exclusive lock on it keeps a second starter from doing the same in between.
void removeStale(const std::string& name, int fd) {
  struct stat mine {}, named {};
  if (::fstat(fd, &mine) != 0) return;
  int again = ::shm_open(name.c_str(), O_RDONLY, 0);
  if (again < 0) return;
  const bool same = ::fstat(again, &named) == 0 && named.st_dev == mine.st_dev && named.st_ino == mine.st_ino;
  ::close(again);
  if (same) ::shm_unlink(name.c_str());
}

// Maps an existing region read-only once it is ready. Stale when it is of the right
// owner, unlocked and of the wrong size (it has then been removed); Unusable, with the
// message printed, otherwise.
Attach openExisting(SharedRegion& region, const std::string& name, int fd, std::size_t size,
                    int waitMs) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    systemMessage("Could not map view of file (%d).\n", errno);
    ::close(fd);
    return Attach::Unusable;
  }
  if (!ownUser(st)) {
    foreignRegionMessage(name);
    ::close(fd);
    return Attach::Unusable;
  }
  if (!acceptableOwner(st)) {
    systemMessage("Could not map view of file (%d).\n", EACCES);
    ::close(fd);
    return Attach::Unusable;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto lockedLimit = std::chrono::milliseconds(waitMs < 0 ? 0 : waitMs);
  // A region that is short and unlocked is either in the instant between its creation
  // and its creator's lock, or abandoned; give it only a moment.
  const auto unlockedLimit = std::min(lockedLimit, std::chrono::milliseconds(200));
  bool ready = false;
  bool stale = false;
  int code = ETIMEDOUT;
  for (;;) {
    bool locked = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    if (locked) {
      if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) == size) {
        ready = true;  // keep the shared lock until mapped
        break;
      }
      ::flock(fd, LOCK_UN);
      if (static_cast<uint64_t>(st.st_size) > size ||
          (st.st_size > 0 && static_cast<uint64_t>(st.st_size) < size)) {
        stale = true;  // wrong size, or a fill that never finished
        break;
      }
    } else if (errno != EWOULDBLOCK && errno != EINTR) {
      code = errno;
      break;
    }
    auto waited = Clock::now() - start;
    if (waited >= (locked ? unlockedLimit : lockedLimit)) {
      stale = locked;  // empty and unlocked all along: its creator died before filling
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (stale) {
    // Only with nobody holding a lock on it: a creator still filling keeps its own.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) != size) {
        removeStale(name, fd);
        ::flock(fd, LOCK_UN);
        ::close(fd);
        return Attach::Stale;
      }
      ::flock(fd, LOCK_UN);
    }
    code = EINVAL;
  }
  if (!ready) {
    systemMessage("Could not map view of file (%d).\n", code);
    ::close(fd);
    return Attach::Unusable;
  }
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  int mapError = errno;
  if (address == MAP_FAILED) {
    ::flock(fd, LOCK_UN);
    ::close(fd);
    systemMessage("Could not map view of file (%d).\n", mapError);
    return Attach::Unusable;
  }
  // The shared lock stays while the region is mapped (see Lifetime above).
  region.name = name;
  region.address = address;
  region.size = size;
  region.created = false;
  region.fd = fd;
  region.device = static_cast<uint64_t>(st.st_dev);
  region.inode = static_cast<uint64_t>(st.st_ino);
  region.holderPid = static_cast<long>(::getpid());
  return Attach::Mapped;
}

Attach createAndFill(SharedRegion& region, const std::string& name, int fd, int fileFd,
                     std::size_t size, Verifier& verifier) {
  // Openers see the region short until the lock is released (see the top of this file).
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  const Fill fill = fillRegion(fd, fileFd, size, verifier);
  if (fill != Fill::Done) {
    if (fill == Fill::Failed) systemMessage("Could not create file mapping object (%d).\n", errno);
    // Short for good: an opener that got hold of it already sees a stale region.
    ::shm_unlink(name.c_str());
    ::close(fd);
    return fill == Fill::Mismatch ? Attach::Damaged : Attach::Unusable;
  }
  struct stat st {};
  ::fstat(fd, &st);
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) {
    systemMessage("Could not map view of file (%d).\n", errno);
    ::shm_unlink(name.c_str());
    ::close(fd);
    return Attach::Unusable;
  }
  // From the exclusive lock of the fill to the shared lock every holder keeps.
  ::flock(fd, LOCK_SH);
  region.name = name;
  region.address = address;
  region.size = size;
  region.created = true;
  region.fd = fd;
  region.device = static_cast<uint64_t>(st.st_dev);
  region.inode = static_cast<uint64_t>(st.st_ino);
  region.holderPid = static_cast<long>(::getpid());
  return Attach::Mapped;
}

// Opens the region of the file, or creates and fills it. Anything but Mapped means
// "use private memory" (Damaged: the file failed its checksum); the reason has been
// printed.
Attach attachShared(SharedRegion& region, const std::string& path, int fileFd,
                    const struct stat& fileStat, std::size_t size, Verifier& verifier,
                    int waitMs) {
  const std::string name = regionName(path, fileStat);
  for (int attempt = 0; attempt < 4; ++attempt) {
    int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd >= 0) {
      const Attach a = openExisting(region, name, fd, size, waitMs);
      if (a == Attach::Stale) continue;
      return a;
    }
    if (errno == EACCES) {
      foreignRegionMessage(name);
      return Attach::Unusable;
    }
    if (errno != ENOENT) {
      systemMessage("Could not map view of file (%d).\n", errno);
      return Attach::Unusable;
    }
    fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) return createAndFill(region, name, fd, fileFd, size, verifier);
    if (errno != EEXIST) {
      systemMessage("Could not create file mapping object (%d).\n", errno);
      return Attach::Unusable;
    }
    // Another process created it between our two calls: open that one.
  }
  systemMessage("Could not create file mapping object (%d).\n", EEXIST);
  return Attach::Unusable;
}

void freeBlock(PrivateBlock& block) { block.release(); }

// Puts one file in memory if the budget allows. Returns the data, or null for disk mode.
// `verifier` checks the bytes read (private memory, a region being created); *mismatch
// says they failed, and the data is then dropped unless damaged pairs are accepted.
const uint8_t* loadFile(const std::string& path, std::FILE* file, const struct stat& st,
                        uint64_t size, bool representable, uint32_t budget, uint32_t& used,
                        SharedRegion& region, PrivateBlock& block, const Verifier& verifier,
                        const DictLoading& how, bool& mismatch) {
  mismatch = false;
  if (!representable || static_cast<uint64_t>(budget) < size) return nullptr;
  if (size == 0) {
    mismatch = !verifier.matches();
    return mismatch && !how.acceptDamaged ? nullptr : kEmptyData;
  }
  const int fd = ::fileno(file);
  if (how.shared) {
    Verifier v = verifier;
    const Attach a = attachShared(region, path, fd, st, size, v, how.shareWaitMs);
    if (a == Attach::Mapped) {
      used += static_cast<uint32_t>(size);
      return static_cast<const uint8_t*>(region.address);
    }
    // A damaged file never goes into shared memory, where others would trust it.
    if (a == Attach::Damaged) {
      mismatch = true;
      if (!how.acceptDamaged) return nullptr;
    }
  }
  if (size != static_cast<std::size_t>(size) || !block.allocate(static_cast<std::size_t>(size))) {
    if (how.verbose) {
      std::fprintf(messages(), "일반 메모리 사용 실패 normal memory fail\n");
      std::fflush(messages());
    }
    return nullptr;
  }
  if (!preadAll(fd, block.data(), size)) {
    // The file shrank or cannot be read: lookups go to the file and find what is there.
    freeBlock(block);
    return nullptr;
  }
  if (!mismatch && verifier.active()) {
    Verifier v = verifier;
    v.add(block.data(), size);
    mismatch = !v.matches();
    if (mismatch && !how.acceptDamaged) {
      freeBlock(block);
      return nullptr;
    }
  }
  used += static_cast<uint32_t>(size);
  if (how.verbose) {
    std::fprintf(messages(), "일반 메모리 사용 normal memory use\n");
    std::fflush(messages());
  }
  return block.data();
}

// Streams a file left on disk through its check. False when it does not match or
// cannot be read whole.
bool verifyOnDisk(int fd, uint64_t size, const Verifier& verifier) {
  Verifier v = verifier;
  std::vector<uint8_t> buffer(static_cast<std::size_t>(std::min<uint64_t>(size, 1u << 20)));
  uint64_t done = 0;
  while (done < size) {
    const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(buffer.size(), size - done));
    ssize_t r = ::pread(fd, buffer.data(), want, static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    v.add(buffer.data(), static_cast<std::size_t>(r));
    done += static_cast<uint64_t>(r);
  }
  return v.matches();
}

std::string sizeMismatch(uint64_t actual, uint64_t recorded, const char* whose) {
  return "it is " + std::to_string(actual) + " bytes, " + whose + " records " +
         std::to_string(recorded) + " (cut short or replaced)";
}

// Refused: the slot is emptied (what it held in memory is given back to the budget), the
// reason kept and reported.
void refuse(DictSlot& slot, const std::string& path, const std::string& why, std::string& errors,
            uint32_t& used) {
  uint64_t held = 0;
  if (slot.indexData != nullptr) held += slot.indexSize;
  if (slot.bodyData != nullptr && slot.bodySize > 0) held += static_cast<uint64_t>(slot.bodySize);
  used = used >= held ? used - static_cast<uint32_t>(held) : 0;
  slot.indexMapping.release();
  slot.bodyMapping.release();
  freeBlock(slot.privateIndex);
  freeBlock(slot.privateBody);
  slot.indexData = nullptr;
  slot.bodyData = nullptr;
  slot.indexSize = 0;
  slot.bodySize = 0;
  slot.tableStart = 0;
  slot.moduli.clear();
  slot.integrity = IntegrityRecord();
  slot.fingerprinted = false;
  slot.bucketed = false;
  slot.homeBuckets = slot.totalBuckets = 0;
  slot.damage = path + ": " + why;
  errors += "damaged dictionary file " + path + ": " + why + "\n";
}

void acceptedDamage(const std::string& path, const std::string& why) {
  std::fprintf(messages(), "damaged dictionary file %s: %s (loaded anyway, as asked)\n", path.c_str(),
               why.c_str());
  std::fflush(messages());
}

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads the level count and the moduli at `at`, from memory or from the file. A header
// that does not fit the file leaves the slot without tables; the return value says why
// ("" when it fits).
std::string readHeader(DictSlot& slot, std::FILE* file, uint64_t at) {
  slot.moduli.clear();
  slot.tableStart = 0;
  const uint64_t size = slot.indexSize;
  if (size < at + 4) return "too short to hold a level count";
  std::vector<uint8_t> fromFile;
  auto bytes = [&](uint64_t offset, uint64_t n) -> const uint8_t* {
    if (slot.indexData != nullptr) return slot.indexData + offset;
    fromFile.resize(n);
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return nullptr;
    if (std::fread(fromFile.data(), 1, n, file) != n) return nullptr;
    return fromFile.data();
  };
  const uint8_t* head = bytes(at, 4);
  if (head == nullptr) return "cannot be read";
  const uint64_t levels = le32(head);
  if (at + 4 + 4 * levels > size) return "its level count " + std::to_string(levels) + " does not fit";
  const uint8_t* list = levels == 0 ? nullptr : bytes(at + 4, 4 * levels);
  if (levels != 0 && list == nullptr) return "cannot be read";
  std::vector<uint32_t> moduli(levels);
  for (uint64_t i = 0; i < levels; ++i) moduli[i] = le32(list + 4 * i);
  slot.moduli = std::move(moduli);
  slot.tableStart = static_cast<uint32_t>(at + 4 + 4 * levels);
  for (uint64_t i = 0; i < levels; ++i)
    if ((slot.moduli[i] & 0xFFFFu) == 0) return "level " + std::to_string(i) + " has modulus 0";
  if (levels > 256) return "it has " + std::to_string(levels) + " levels";
  if (levels > 0 && slot.tableStart + 8ull * (slot.moduli[0] & 0xFFFFu) > size)
    return "its first table does not fit";
  return "";
}

// The bucket counts of a bucketed index, read like readHeader reads the levels.
std::string readBucketHeader(DictSlot& slot, std::FILE* file) {
  slot.moduli.clear();
  slot.tableStart = 0;
  const uint64_t size = slot.indexSize;
  if (size < kBucketTableAt) return "too short to hold its bucket counts";
  uint8_t head[8];
  if (slot.indexData != nullptr) {
    std::memcpy(head, slot.indexData + kIntegrityRecordSize, sizeof head);
  } else if (std::fseek(file, static_cast<long>(kIntegrityRecordSize), SEEK_SET) != 0 ||
             std::fread(head, 1, sizeof head, file) != sizeof head) {
    return "cannot be read";
  }
  const uint32_t home = le32(head);
  const uint32_t total = le32(head + 4);
  if (home == 0) return "it has no buckets";
  if (total < home || total > kMaxBuckets)
    return "its bucket counts " + std::to_string(home) + " and " + std::to_string(total) + " do not agree";
  if (kBucketTableAt + kBucketBytes * static_cast<uint64_t>(total) > size)
    return "its " + std::to_string(total) + " buckets do not fit";
  slot.moduli = {home};
  slot.tableStart = static_cast<uint32_t>(kBucketTableAt);
  slot.homeBuckets = home;
  slot.totalBuckets = total;
  return "";
}

}  // namespace

void setDictMessageStream(std::FILE* stream) { g_messages.store(stream); }
void resetDictNotices() {
  g_foreignReported.store(false);
  g_plainReported.store(false);
}

std::string sharedRegionName(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  return regionName(path, st);
}

bool PrivateBlock::allocate(std::size_t n) {
  release();
  if (n == 0) return false;
  constexpr std::size_t kPage = 4096;
  constexpr std::size_t kHuge = std::size_t{2} << 20;
  const std::size_t length = (n + kPage - 1) / kPage * kPage;
  if (length < n) return false;
  // Below two huge pages the advice cannot cover a whole one reliably; not worth it.
  const bool huge = length >= 2 * kHuge;
  const std::size_t reserve = huge ? length + kHuge : length;
  void* map = ::mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return false;
  auto* start = static_cast<uint8_t*>(map);
  if (huge) {
    // Start on a huge-page boundary and give back the slack on either side.
    const auto at = reinterpret_cast<uintptr_t>(map);
    auto* aligned = reinterpret_cast<uint8_t*>((at + kHuge - 1) / kHuge * kHuge);
    if (aligned > start) ::munmap(start, static_cast<std::size_t>(aligned - start));
    const std::size_t tail = reserve - static_cast<std::size_t>(aligned - start) - length;
    if (tail > 0) ::munmap(aligned + length, tail);
    start = aligned;
    ::madvise(start, length, MADV_HUGEPAGE);  // advice only: without it, plain pages
  }
  map_ = start;
  mapSize_ = length;
  data_ = start;
  size_ = n;
  return true;
}

void PrivateBlock::release() {
  if (map_ != nullptr) ::munmap(map_, mapSize_);
  map_ = nullptr;
  mapSize_ = 0;
  data_ = nullptr;
  size_ = 0;
}

SharedRegion::~SharedRegion() { release(); }

void SharedRegion::release() {
  if (address != nullptr) ::munmap(address, size);
  if (fd >= 0) {
    // The last holder (no other lock left) removes the name, if it is still this
    // region's; the exclusive lock keeps a new starter from opening it half-removed.
    if (holderPid == static_cast<long>(::getpid()) && !name.empty() && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      int named = ::shm_open(name.c_str(), O_RDONLY, 0);
      if (named >= 0) {
        struct stat st {};
        bool same = ::fstat(named, &st) == 0 && static_cast<uint64_t>(st.st_dev) == device &&
                    static_cast<uint64_t>(st.st_ino) == inode;
        ::close(named);
        if (same) ::shm_unlink(name.c_str());
      }
    }
    ::close(fd);
  }
  name.clear();
  address = nullptr;
  size = 0;
  created = false;
  fd = -1;
  device = inode = 0;
  holderPid = 0;
}

DictSlot::~DictSlot() { releaseSlot(*this); }

bool loadIndex(DictSlot& slot, const std::string& path, uint32_t budget, uint32_t& used,
               std::string& errors, const DictLoading& how) {
  if (how.verbose) message("loadIndex( %s %u )\n", path, budget, false);
  freeBlock(slot.privateIndex);
  slot.indexMapping.release();
  slot.indexData = nullptr;
  slot.indexSize = 0;
  slot.tableStart = 0;
  slot.moduli.clear();
  slot.integrity = IntegrityRecord();
  slot.fingerprinted = false;
  slot.bucketed = false;
  slot.homeBuckets = slot.totalBuckets = 0;
  slot.damage.clear();
  slot.indexPath = path;
  resetKeyFilter(slot);
  newGeneration(slot);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (how.verbose) message("loadIndex( %s %d ) failed! (file open failed)\n", path, budget, true);
    errors += "loadIndex " + path + " fail\r\n";
    return true;
  }
  const int fd = ::fileno(file);
  struct stat st {};
  uint64_t size = 0;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) size = static_cast<uint64_t>(st.st_size);

  uint8_t head[kIntegrityRecordSize] = {};
  ssize_t got = ::pread(fd, head, static_cast<std::size_t>(std::min<uint64_t>(size, sizeof head)), 0);
  IntegrityRecord record;
  std::string why;
  RecordState state = readIntegrityRecord(head, got > 0 ? static_cast<std::size_t>(got) : 0, record, &why);
  Verifier verifier;
  if (state == RecordState::Valid) {
    if (record.indexSize != size) {
      state = RecordState::Damaged;
      why = sizeMismatch(size, record.indexSize, "its integrity record");
    } else {
      verifier = Verifier(true, record.indexChecksum);
    }
  }
  bool damaged = state == RecordState::Damaged;
  if (damaged && !how.acceptDamaged) {
    refuse(slot, path, why, errors, used);
    std::fclose(file);
    return true;
  }

  const bool representable = size <= UINT32_MAX;
  slot.indexSize = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
  bool mismatch = false;
  slot.indexData = loadFile(path, file, st, size, representable, budget, used, slot.indexMapping,
                            slot.privateIndex, verifier, how, mismatch);
  if (slot.indexMapping.address != nullptr && !slot.indexMapping.created) {
    // A region another process filled and verified: its record is the one that holds
    // (it has the file's size, which is part of its name).
    state = readIntegrityRecord(slot.indexData, std::min<std::size_t>(size, kIntegrityRecordSize), record, &why);
    damaged = state == RecordState::Damaged;
  } else if (slot.indexData == nullptr && !mismatch && verifier.active()) {
    mismatch = !verifyOnDisk(fd, size, verifier);
  }
  if (mismatch && !damaged) {
    damaged = true;
    why = "its checksum does not match its integrity record";
  }
  if (mismatch && !how.acceptDamaged) {
    refuse(slot, path, why, errors, used);
    std::fclose(file);
    return true;
  }
  const bool bucketed = state != RecordState::Plain && record.version == static_cast<uint32_t>(PairFormat::Bucketed);
  const std::string unfit = bucketed ? readBucketHeader(slot, file)
                                     : readHeader(slot, file, state == RecordState::Plain ? 0 : kIntegrityRecordSize);
  // A plain index has no record to check; one whose header cannot describe tables is
  // not an index at all (a checked one failing here was accepted damaged above).
  if (!unfit.empty() && state == RecordState::Plain && !damaged) {
    damaged = true;
    why = "not a dictionary index (" + unfit + ")";
    if (!how.acceptDamaged) {
      refuse(slot, path, why, errors, used);
      std::fclose(file);
      return true;
    }
  }
  if (!unfit.empty()) {
    slot.moduli.clear();
    slot.homeBuckets = slot.totalBuckets = 0;
  }
  if (damaged) acceptedDamage(path, why);
  if (state == RecordState::Plain && !damaged && !g_plainReported.exchange(true)) {
    std::fprintf(messages(),
                 "dictionary index %s has the format without an integrity record: read unchecked "
                 "(a dictionary rebuilt with pramek-dict is checked at every start)\n",
                 path.c_str());
    std::fflush(messages());
  }
  if (state == RecordState::Valid && !damaged) slot.integrity = record;
  slot.fingerprinted = state != RecordState::Plain && record.version == static_cast<uint32_t>(PairFormat::Fingerprinted);
  slot.bucketed = bucketed && unfit.empty();
  std::fclose(file);
  slot.bodyData = nullptr;
  return false;
}

bool loadDic(DictSlot& slot, const std::string& path, uint32_t budget, uint32_t& used,
             std::string& errors, const DictLoading& how) {
  if (how.verbose) message("loadDic( %s, %u )\n", path, budget, false);
  freeBlock(slot.privateBody);
  slot.bodyMapping.release();
  slot.bodyData = nullptr;
  slot.bodySize = 0;
  slot.bodyPath = path;
  resetKeyFilter(slot);
  newGeneration(slot);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (how.verbose) {
      std::fprintf(messages(), "failed!!!!!! loadDic( %s )\n", path.c_str());
      std::fflush(messages());
    }
    errors += "loadDic " + path + " fail\r\n";
    return true;
  }
  // The pair was refused with its index: the body would only serve lookups that cannot
  // happen.
  if (!slot.damage.empty()) {
    std::fclose(file);
    return true;
  }
  const int fd = ::fileno(file);
  struct stat st {};
  uint64_t size = 0;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) size = static_cast<uint64_t>(st.st_size);
  Verifier verifier;
  const IntegrityRecord& record = slot.integrity;
  std::string why;
  bool damaged = false;
  if (record.version != 0) {
    if (record.bodySize != size) {
      damaged = true;
      why = sizeMismatch(size, record.bodySize, "its index");
    } else {
      verifier = Verifier(false, record.bodyChecksum);
    }
  }
  if (damaged && !how.acceptDamaged) {
    refuse(slot, path, why, errors, used);
    std::fclose(file);
    return true;
  }
  // Body offsets are signed 32-bit: a larger body can only be read from disk.
  const bool representable = size <= static_cast<uint64_t>(INT32_MAX);
  slot.bodySize = static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX));
  bool mismatch = false;
  slot.bodyData = loadFile(path, file, st, size, representable, budget, used, slot.bodyMapping,
                           slot.privateBody, verifier, how, mismatch);
  if (mismatch && !damaged) {
    damaged = true;
    why = "its checksum does not match the integrity record in its index";
  }
  if (mismatch && !how.acceptDamaged) {
    refuse(slot, path, why, errors, used);
    std::fclose(file);
    return true;
  }
  if (damaged) acceptedDamage(path, why);
  std::fclose(file);
  return false;
}

void releaseSlot(DictSlot& slot) {
  slot.indexMapping.release();
  slot.bodyMapping.release();
  freeBlock(slot.privateIndex);
  freeBlock(slot.privateBody);
  resetKeyFilter(slot);
  newGeneration(slot);
  slot.moduli.clear();
  slot.indexData = nullptr;
  slot.bodyData = nullptr;
  slot.indexSize = 0;
  slot.tableStart = 0;
  slot.bodySize = 0;
  slot.integrity = IntegrityRecord();
  slot.fingerprinted = false;
  slot.bucketed = false;
  slot.homeBuckets = slot.totalBuckets = 0;
  slot.damage.clear();
  slot.bodyPath.clear();
  slot.indexPath.clear();
}

void destroySlot(DictSlot& slot) {
  releaseSlot(slot);
  std::vector<uint32_t>().swap(slot.moduli);
  std::string().swap(slot.bodyPath);
  std::string().swap(slot.indexPath);
}

FileHandle::FileHandle(const std::string& path) { open(path); }

bool FileHandle::open(const std::string& path) {
  file_.reset(std::fopen(path.c_str(), "rb"));
  return file_ != nullptr;
}

void FileHandle::close() { file_.reset(); }

}  // namespace pramek

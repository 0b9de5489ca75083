// Loading of dictionary pairs into shared memory, private memory or disk mode.
//
// Shared memory is POSIX shm, one region per dictionary file. The rules that keep it
// safe between processes:
//
// * Name. The file's path with '.', '/' and '\' replaced by '_', after the leading '/'
//   that shm_open wants, plus '_' and 16 hex digits of a hash of the file's device,
//   inode, size and modification time. A rewritten file therefore gets a new name and a
//   region filled from an older version is never served. A path too long for NAME_MAX
//   keeps its tail and a hash of the whole path instead.
// * Creation. O_CREAT|O_EXCL with mode 0600, so exactly one process creates a region and
//   only its user can use it.
// * Fill and readiness. The creator takes an exclusive flock() on the region right after
//   creating it, fills it with write() from the file, so the region reaches the file's
//   size only when every byte is in place, and then unlocks. An opener accepts a region
//   only when it belongs to its own user, is not writable by group or others, and, under
//   a shared flock(), has exactly the file's size. While the creator holds its lock the
//   opener waits (bounded, see setDictShareWait); a region that stays short after that
//   (its creator died, or another program made it) is not used: the file goes to
//   private memory instead.
// * Lifetime. The creator unlinks the region when it releases the slot, if the name
//   still refers to the region it made; other processes keep their mappings.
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
#include <new>
#include <thread>

namespace pramek {
namespace {

std::atomic<bool> g_verbose{false};
std::atomic<bool> g_sharing{true};
std::atomic<int> g_shareWaitMs{10000};
std::atomic<std::FILE*> g_messages{nullptr};  // null: standard output
std::atomic<uint64_t> g_generations{0};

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
  return "/" + base + "_" + hex16(h);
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

// Copies the file into the freshly created region with write(), so that the region's
// size grows to the file's size only as the last byte lands.
bool fillRegion(int regionFd, int fileFd, std::size_t size) {
  std::vector<uint8_t> buffer(std::min<std::size_t>(size, 1u << 20));
  std::size_t done = 0;
  while (done < size) {
    std::size_t want = std::min(buffer.size(), size - done);
    ssize_t r = ::pread(fileFd, buffer.data(), want, static_cast<off_t>(done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      errno = EIO;
      return false;
    }
    std::size_t got = static_cast<std::size_t>(r);
    std::size_t written = 0;
    while (written < got) {
      ssize_t w = ::write(regionFd, buffer.data() + written, got - written);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      written += static_cast<std::size_t>(w);
    }
    done += got;
  }
  return true;
}

bool acceptableOwner(const struct stat& st) {
  return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Maps an existing region read-only once it is ready. Prints the view message and
// returns false when the region is not usable.
bool openExisting(SharedRegion& region, const std::string& name, int fd, std::size_t size) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    systemMessage("Could not map view of file (%d).\n", errno);
    ::close(fd);
    return false;
  }
  if (!acceptableOwner(st)) {
    systemMessage("Could not map view of file (%d).\n", EACCES);
    ::close(fd);
    return false;
  }
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto lockedLimit = std::chrono::milliseconds(g_shareWaitMs.load());
  // A region that is short and unlocked is either in the instant between its creation
  // and its creator's lock, or abandoned; give it only a moment.
  const auto unlockedLimit = std::min(lockedLimit, std::chrono::milliseconds(200));
  bool ready = false;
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
        code = EINVAL;  // wrong size, or a fill that never finished
        break;
      }
    } else if (errno != EWOULDBLOCK && errno != EINTR) {
      code = errno;
      break;
    }
    auto waited = Clock::now() - start;
    if (waited >= (locked ? unlockedLimit : lockedLimit)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (!ready) {
    systemMessage("Could not map view of file (%d).\n", code);
    ::close(fd);
    return false;
  }
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  int mapError = errno;
  ::flock(fd, LOCK_UN);
  ::close(fd);
  if (address == MAP_FAILED) {
    systemMessage("Could not map view of file (%d).\n", mapError);
    return false;
  }
  region.name = name;
  region.address = address;
  region.size = size;
  region.created = false;
  return true;
}

bool createAndFill(SharedRegion& region, const std::string& name, int fd, int fileFd,
                   std::size_t size) {
  // Openers see the region short until the lock is released (see the top of this file).
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  if (!fillRegion(fd, fileFd, size)) {
    systemMessage("Could not create file mapping object (%d).\n", errno);
    ::shm_unlink(name.c_str());
    ::close(fd);
    return false;
  }
  struct stat st {};
  ::fstat(fd, &st);
  void* address = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  if (address == MAP_FAILED) {
    systemMessage("Could not map view of file (%d).\n", errno);
    ::shm_unlink(name.c_str());
    ::close(fd);
    return false;
  }
  ::flock(fd, LOCK_UN);
  ::close(fd);
  region.name = name;
  region.address = address;
  region.size = size;
  region.created = true;
  region.device = static_cast<uint64_t>(st.st_dev);
  region.inode = static_cast<uint64_t>(st.st_ino);
  region.creatorPid = static_cast<long>(::getpid());
  return true;
}

// Opens the region of the file, or creates and fills it. False means "use private
// memory"; the reason has been printed.
bool attachShared(SharedRegion& region, const std::string& path, int fileFd,
                  const struct stat& fileStat, std::size_t size) {
  const std::string name = regionName(path, fileStat);
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd >= 0) return openExisting(region, name, fd, size);
    if (errno != ENOENT) {
      systemMessage("Could not map view of file (%d).\n", errno);
      return false;
    }
    fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) return createAndFill(region, name, fd, fileFd, size);
    if (errno != EEXIST) {
      systemMessage("Could not create file mapping object (%d).\n", errno);
      return false;
    }
    // Another process created it between our two calls: open that one.
  }
  systemMessage("Could not create file mapping object (%d).\n", EEXIST);
  return false;
}

void freeBlock(std::vector<uint8_t>& block) { std::vector<uint8_t>().swap(block); }

// Puts one file in memory if the budget allows. Returns the data, or null for disk mode.
const uint8_t* loadFile(const std::string& path, std::FILE* file, const struct stat& st,
                        uint64_t size, bool representable, uint32_t budget, uint32_t& used,
                        SharedRegion& region, std::vector<uint8_t>& block) {
  if (!representable || static_cast<uint64_t>(budget) < size) return nullptr;
  if (size == 0) return kEmptyData;
  const int fd = ::fileno(file);
  if (g_sharing.load() && attachShared(region, path, fd, st, size)) {
    used += static_cast<uint32_t>(size);
    return static_cast<const uint8_t*>(region.address);
  }
  try {
    block.resize(size);
  } catch (const std::bad_alloc&) {
    freeBlock(block);
    if (dictVerbose()) {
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
  used += static_cast<uint32_t>(size);
  if (dictVerbose()) {
    std::fprintf(messages(), "일반 메모리 사용 normal memory use\n");
    std::fflush(messages());
  }
  return block.data();
}

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Reads the level count and the moduli, from memory or from the file. A header that
// does not fit the file leaves the slot without tables.
void readHeader(DictSlot& slot, std::FILE* file) {
  slot.moduli.clear();
  slot.tableStart = 0;
  const uint64_t size = slot.indexSize;
  if (size < 4) return;
  std::vector<uint8_t> fromFile;
  auto bytes = [&](uint64_t offset, uint64_t n) -> const uint8_t* {
    if (slot.indexData != nullptr) return slot.indexData + offset;
    fromFile.resize(n);
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return nullptr;
    if (std::fread(fromFile.data(), 1, n, file) != n) return nullptr;
    return fromFile.data();
  };
  const uint8_t* head = bytes(0, 4);
  if (head == nullptr) return;
  const uint64_t levels = le32(head);
  if (4 + 4 * levels > size) return;
  const uint8_t* list = levels == 0 ? nullptr : bytes(4, 4 * levels);
  if (levels != 0 && list == nullptr) return;
  slot.moduli.resize(levels);
  for (uint64_t i = 0; i < levels; ++i) slot.moduli[i] = le32(list + 4 * i);
  slot.tableStart = static_cast<uint32_t>(4 + 4 * levels);
}

}  // namespace

void setDictVerbose(bool on) { g_verbose.store(on); }
void setDictMessageStream(std::FILE* stream) { g_messages.store(stream); }
bool dictVerbose() { return g_verbose.load(); }
void setDictSharing(bool on) { g_sharing.store(on); }
bool dictSharing() { return g_sharing.load(); }
void setDictShareWait(int milliseconds) { g_shareWaitMs.store(milliseconds < 0 ? 0 : milliseconds); }

std::string sharedRegionName(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return "";
  return regionName(path, st);
}

SharedRegion::~SharedRegion() { release(); }

void SharedRegion::release() {
  if (address != nullptr) ::munmap(address, size);
  if (created && creatorPid == static_cast<long>(::getpid()) && !name.empty()) {
    int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
    if (fd >= 0) {
      struct stat st {};
      bool same = ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_dev) == device &&
                  static_cast<uint64_t>(st.st_ino) == inode;
      ::close(fd);
      if (same) ::shm_unlink(name.c_str());
    }
  }
  name.clear();
  address = nullptr;
  size = 0;
  created = false;
  device = inode = 0;
  creatorPid = 0;
}

DictSlot::~DictSlot() { releaseSlot(*this); }

bool loadIndex(DictSlot& slot, const std::string& path, uint32_t budget, uint32_t& used,
               std::string& errors) {
  if (dictVerbose()) message("loadIndex( %s %u )\n", path, budget, false);
  freeBlock(slot.privateIndex);
  slot.indexMapping.release();
  slot.indexData = nullptr;
  slot.indexSize = 0;
  slot.tableStart = 0;
  slot.moduli.clear();
  slot.indexPath = path;
  resetKeyFilter(slot);
  newGeneration(slot);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (dictVerbose()) message("loadIndex( %s %d ) failed! (file open failed)\n", path, budget, true);
    errors += "loadIndex " + path + " fail\r\n";
    return true;
  }
  struct stat st {};
  uint64_t size = 0;
  if (::fstat(::fileno(file), &st) == 0 && st.st_size > 0) size = static_cast<uint64_t>(st.st_size);
  const bool representable = size <= UINT32_MAX;
  slot.indexSize = static_cast<uint32_t>(std::min<uint64_t>(size, UINT32_MAX));
  slot.indexData = loadFile(path, file, st, size, representable, budget, used, slot.indexMapping,
                            slot.privateIndex);
  readHeader(slot, file);
  std::fclose(file);
  slot.bodyData = nullptr;
  return false;
}

bool loadDic(DictSlot& slot, const std::string& path, uint32_t budget, uint32_t& used,
             std::string& errors) {
  if (dictVerbose()) message("loadDic( %s, %u )\n", path, budget, false);
  freeBlock(slot.privateBody);
  slot.bodyMapping.release();
  slot.bodyData = nullptr;
  slot.bodySize = 0;
  slot.bodyPath = path;
  resetKeyFilter(slot);
  newGeneration(slot);
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (dictVerbose()) {
      std::fprintf(messages(), "failed!!!!!! loadDic( %s )\n", path.c_str());
      std::fflush(messages());
    }
    errors += "loadDic " + path + " fail\r\n";
    return true;
  }
  struct stat st {};
  uint64_t size = 0;
  if (::fstat(::fileno(file), &st) == 0 && st.st_size > 0) size = static_cast<uint64_t>(st.st_size);
  // Body offsets are signed 32-bit: a larger body can only be read from disk.
  const bool representable = size <= static_cast<uint64_t>(INT32_MAX);
  slot.bodySize = static_cast<int32_t>(std::min<uint64_t>(size, INT32_MAX));
  slot.bodyData = loadFile(path, file, st, size, representable, budget, used, slot.bodyMapping,
                           slot.privateBody);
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

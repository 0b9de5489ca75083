/*
 * Sorts output paths by what they name: some are written into directly, others get a temporary
 * that later takes the name. open() picks the route and leaves a stdio stream in file_; the caller
 * writes to it and then calls commit(). Being destroyed or reopened before that drops the
 * temporary. On the replacement route either tempFd_ (unnamed file) or tempPath_ (named file) is
 * set, not both, and commit() chooses between linkat and rename by them. Error text is taken from
 * errno before cleanup calls, which may overwrite it.
 */
#include "io/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace pramek {

namespace {

constexpr const char* kTempTag = ".pramek-";

std::string errnoText() { return std::strerror(errno); }

// The mode a freshly created file gets under the process umask.
mode_t creationMode() {
  static const mode_t mode = [] {
    // The umask can be read this way only by setting it, so it is swapped out and put back, once
    // per process. A umask of 022 gives 0666 & ~022 = 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    return static_cast<mode_t>(0666 & ~mask);
  }();
  return mode;
}

std::string folderPart(const std::string& path) {
  auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string namePart(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  // A bare name keeps its form: "out.txt" has folder ".", and joining them gives "out.txt" again,
  // not "./out.txt".
  if (folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The descriptor a /dev/stdout-like path stands for, or -1.
int standardStreamOf(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::size_t n = std::strlen(prefix);
    // At most nine digits may follow the prefix, so the number built below, 999999999 at the
    // largest, fits an int.
    if (path.compare(0, n, prefix) != 0 || path.size() == n || path.size() > n + 9) continue;
    int fd = 0;
    for (std::size_t i = n; i < path.size(); ++i) {
      // "/dev/fd/3x" is no descriptor; with -1, open() goes on to treat it as an ordinary path.
      if (path[i] < '0' || path[i] > '9') return -1;
      fd = fd * 10 + (path[i] - '0');
    }
    return fd;
  }
  return -1;
}

std::string randomSuffix() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static thread_local std::mt19937 gen(std::random_device{}());
  std::string s(6, 'X');
  // sizeof counts the terminating NUL, hence the - 1. The length of 6 must match the check in
  // removeStaleTemporaries, or leftovers would no longer be recognised.
  for (char& c : s) c = kChars[gen() % (sizeof kChars - 1)];
  return s;
}

std::string tempNameFor(const std::string& base) {
  return "." + base + kTempTag + std::to_string(::getpid()) + "-" + randomSuffix();
}

}  // namespace

// ".BASE.pramek-PID-XXXXXX" files whose process no longer runs.
void removeStaleTemporaries(const std::string& folder, const std::string& base) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  const std::string prefix = "." + base + kTempTag;
  while (dirent* e = ::readdir(d)) {
    std::string_view name(e->d_name);
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::string_view rest = name.substr(prefix.size());
    const auto dash = rest.find('-');
    // For the rest "1234-aB3dE9" the dash is at 4 and 11 - 4 - 1 = 6, so it qualifies; a file that
    // merely shares the prefix is left alone.
    if (dash == 0 || dash == std::string_view::npos || rest.size() - dash - 1 != 6) continue;
    long pid = 0;
    bool digits = true;
    for (char c : rest.substr(0, dash)) {
      if (c < '0' || c > '9' || pid > 1'000'000'000) {
        digits = false;
        break;
      }
      pid = pid * 10 + (c - '0');
    }
    // A temporary with this process's own id may belong to another OutputFile still being written.
    if (!digits || pid == ::getpid()) continue;
    // Signal 0 delivers nothing and just tests for the process. ESRCH alone proves it gone; EPERM,
    // for one, means it runs under another user, so its file stays.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat st {};
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(::dirfd(d), e->d_name, 0);
  }
  ::closedir(d);
}

bool resolveLinks(const std::string& path, std::string& target, std::string& error) {
  std::string p = path;
  for (int hops = 0; hops <= 40; ++hops) {
    struct stat st {};
    // A path that does not exist also ends the walk successfully, so a dangling link yields the
    // place where the new file is to be created.
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
      target = p;
      return true;
    }
    // Links under /proc can report size 0, hence the fallback length.
    std::vector<char> buf(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0) {
      error = "cannot read the symbolic link " + p + ": " + errnoText();
      return false;
    }
    std::string link(buf.data(), static_cast<std::size_t>(n));
    // A relative link counts from the folder of the link itself: "/a/b/l" pointing to "../c"
    // becomes "/a/b/../c".
    p = !link.empty() && link[0] == '/' ? link : joinPath(folderPart(p), link);
  }
  error = "too many levels of symbolic links";
  return false;
}

OutputFile::~OutputFile() { discard(); }

// Takes over fd: it is closed here on failure, and by fclose on file_ later on success.
bool OutputFile::openStraight(int fd, std::string& error) {
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    error = errnoText();
    ::close(fd);
    return false;
  }
  straight_ = true;
  return true;
}

bool OutputFile::open(const std::string& path, std::string& error) {
  discard();
  if (path.empty()) {
    error = "empty file name";
    return false;
  }
  // Must come before resolveLinks: /dev/stdout is itself a symbolic link on Linux, and following
  // it could end in replacing the file that output is redirected to.
  if (int stream = standardStreamOf(path); stream >= 0) {
    // A duplicate, numbered 3 or higher, lets commit() close its stream while the process keeps
    // the original descriptor open.
    int fd = ::fcntl(stream, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
      error = errnoText();
      return false;
    }
    return openStraight(fd, error);
  }
  std::string target;
  if (!resolveLinks(path, target, error)) return false;
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      error = errnoText();
      return false;
    }
    return openReplacement(target, error);
  }
  if (S_ISREG(st.st_mode)) return openReplacement(target, error);
  if (S_ISDIR(st.st_mode)) {
    error = "is a directory";
    return false;
  }
  if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) {
    int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      error = errnoText();
      return false;
    }
    return openStraight(fd, error);
  }
  if (S_ISSOCK(st.st_mode)) {
    sockaddr_un addr{};
    // The >= leaves room for the terminating NUL that the memcpy below copies too.
    if (target.size() >= sizeof addr.sun_path) {
      error = "socket path too long";
      return false;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, target.c_str(), target.size() + 1);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      error = "cannot connect to the socket: " + errnoText();
      if (fd >= 0) ::close(fd);
      return false;
    }
    return openStraight(fd, error);
  }
  error = "not a regular file, character device, FIFO or socket";
  return false;
}

bool OutputFile::openReplacement(const std::string& target, std::string& error) {
  const std::string folder = folderPart(target);
  if (::access(folder.c_str(), W_OK) != 0) {
    error = "the folder " + folder + " is not writable (" + errnoText() + ")";
    return false;
  }
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);

  // Without O_EXCL, so that linkat may name the file later. The kernel applies the umask to 0666
  // here, whereas the named fallback starts at 0600 and has its mode set afterwards.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    tempFd_ = fd;
  } else {
    removeStaleTemporaries(folder, namePart(target));
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      std::string name = joinPath(folder, tempNameFor(namePart(target)));
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
      if (fd >= 0) tempPath_ = name;
      else if (errno != EEXIST) break;
    }
    if (fd < 0) {
      error = "cannot create a file in " + folder + ": " + errnoText();
      return false;
    }
    ::fchmod(fd, creationMode());
  }
  // Done before the file takes its name, so the target never appears with the wrong mode. If the
  // owner cannot be changed, the group alone is tried; an id of -1 means unchanged.
  if (exists) {
    // Owner first: changing it may clear set-id bits that the mode then restores.
    if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
      if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    ::fchmod(fd, old.st_mode & 07777);
  }
  file_ = ::fdopen(fd, "wb");
  if (!file_) {
    error = errnoText();
    ::close(fd);
    tempFd_ = -1;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    return false;
  }
  target_ = target;
  return true;
}

// Whether it succeeds or fails, an open stream is closed and the state reset, so a second call
// reports "not open".
bool OutputFile::commit(std::string& error, bool durable) {
  if (!file_) {
    error = "not open";
    return false;
  }
  // Buffered bytes are forced out first, so that a full disk shows up while the target is still
  // untouched.
  bool ok = std::fflush(file_) == 0 && !std::ferror(file_);
  if (!ok) error = errnoText();
  if (ok && durable && !straight_ && ::fsync(::fileno(file_)) != 0) {
    error = errnoText();
    ok = false;
  }
  // This has to precede fclose: an unnamed file vanishes with its last descriptor.
  if (ok && tempFd_ >= 0) {
    // Give the unnamed file its name: directly when the target does not exist yet,
    // otherwise under a temporary name renamed over the target.
    const std::string self = "/proc/self/fd/" + std::to_string(tempFd_);
    // linkat never overwrites, so an existing target gives EEXIST and takes the detour through
    // rename, which replaces it atomically. AT_SYMLINK_FOLLOW is needed because the /proc entry is
    // a link to the open file.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      if (errno != EEXIST) {
        error = errnoText();
        ok = false;
      } else {
        const std::string folder = folderPart(target_);
        std::string name;
        int rc = -1;
        for (int attempt = 0; attempt < 100; ++attempt) {
          name = joinPath(folder, tempNameFor(namePart(target_)));
          rc = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW);
          if (rc == 0 || errno != EEXIST) break;
        }
        if (rc != 0) {
          error = errnoText();
          ok = false;
        } else if (::rename(name.c_str(), target_.c_str()) != 0) {
          error = errnoText();
          ::unlink(name.c_str());
          ok = false;
        }
      }
    }
  }
  // Runs even after an earlier failure to free the stream, but then keeps the first error.
  if (std::fclose(file_) != 0 && ok) {
    error = errnoText();
    ok = false;
  }
  file_ = nullptr;
  tempFd_ = -1;
  if (!tempPath_.empty()) {
    if (ok && std::rename(tempPath_.c_str(), target_.c_str()) != 0) {
      error = errnoText();
      ok = false;
    }
    if (!ok) ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  straight_ = false;
  return ok;
}

// Closing is enough to drop an unnamed temporary; a named one must also be unlinked.
void OutputFile::discard() {
  if (file_) {
    std::fclose(file_);
    file_ = nullptr;
  }
  tempFd_ = -1;
  if (!tempPath_.empty()) {
    ::unlink(tempPath_.c_str());
    tempPath_.clear();
  }
  straight_ = false;
}

void removeResultFile(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
}

bool writeOutputFile(const std::string& path, std::string_view bytes, std::string& error,
                     bool durable) {
  OutputFile out;
  if (!out.open(path, error)) return false;
  // Empty input skips the write but still commits, leaving an empty result file. On a short write
  // the destructor of out discards the temporary.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out.file()) != bytes.size()) {
    error = errnoText();
    return false;
  }
  return out.commit(error, durable);
}

}  // namespace pramek

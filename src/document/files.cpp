/*
 * Loads a whole file into memory under a size cap, passes finished bytes to the project's output
 * writer, and ties a scratch folder's life to an object. Failures return false with a cause in
 * `error`; the reader's causes leave out the path.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "document/internal.h"
#include "io/output_file.h"

namespace pramek::document {
namespace {

std::string errnoText() { return std::strerror(errno); }

std::string tempRoot() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? t : "/tmp";
}

}  // namespace

bool readFileLimited(const std::string& path, std::size_t maxBytes, std::string& bytes,
                     std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open (" + errnoText() + ")";
    return false;
  }
  struct stat st;
  // Checked on the open descriptor, so the type and size belong to the very file read below.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = "not a regular file";
    ::close(fd);
    return false;
  }
  if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
    error = "larger than " + std::to_string(maxBytes >> 20) + " MB";
    ::close(fd);
    return false;
  }
  bytes.clear();
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // The cause is taken before close(), which may change errno.
      error = "cannot read (" + errnoText() + ")";
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    // The file can grow after fstat, so the cap is tested again before each append; exactly
    // maxBytes still passes.
    if (bytes.size() + static_cast<std::size_t>(got) > maxBytes) {
      error = "larger than " + std::to_string(maxBytes >> 20) + " MB";
      ::close(fd);
      return false;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error) {
  // The project's one writer of result files: complete files only, links followed, an
  // existing file's mode kept.
  // Synced to disk before it takes the name, as a document copy was before.
  return writeOutputFile(path, bytes, error, true);
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  // With an error_code, a failed removal is ignored instead of throwing from the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

bool TempDir::create(std::string& error) {
  std::string templ = tempRoot() + "/pramek-doc-XXXXXX";
  // mkdtemp replaces the X's in place, so `templ` then holds the real name.
  if (!mkdtemp(templ.data())) {
    error = "cannot create a temporary folder (" + errnoText() + ")";
    return false;
  }
  // Absolute, so a relative TMPDIR survives a later change of working directory.
  path_ = std::filesystem::absolute(templ).string();
  return true;
}

}  // namespace pramek::document

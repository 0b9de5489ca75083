// The one way Pramek writes a result, work or report file.
//
// What the path names decides how it is written:
// - a regular file, or nothing yet: the new content goes to an unnamed temporary in the
//   same folder (O_TMPFILE, or a named one where the file system lacks it) and takes the
//   name only when complete, so a failed or killed run leaves the earlier file as it was;
//   an existing file keeps its mode and, where the process may set it, its owner;
// - a symbolic link: it is followed and its final target is replaced as above, the link
//   stays;
// - a character device, FIFO or socket (/dev/null, a terminal, a pipe, <(…)): written
//   straight through, never replaced;
// - /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N: written to that descriptor;
// - a directory or a block device: refused.
// Nothing is followed or replaced when the folder that would hold the new file is not
// writable: the write is refused with the reason.
//
// Named temporaries are ".NAME.pramek-PID-XXXXXX" beside NAME; opening an output removes
// those of NAME whose process has gone (a run killed mid-write on a file system without
// O_TMPFILE).
#pragma once
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace pramek {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // False with `error` set (the reason, without the path) when the path cannot be written.
  bool open(const std::string& path, std::string& error);
  std::FILE* file() const { return file_; }
  // True when the content replaces a file only at commit().
  bool replacesAtCommit() const { return tempFd_ >= 0 || !tempPath_.empty(); }
  // Flushes and closes, checking every step, and puts a replacement in place; with
  // `durable`, the content reaches the disk (fsync) before it takes the name.
  bool commit(std::string& error, bool durable = false);
  // Drops an uncommitted replacement (also done by the destructor); a stream written
  // straight through keeps what it received.
  void discard();

 private:
  bool openReplacement(const std::string& target, std::string& error);
  bool openStraight(int fd, std::string& error);

  std::FILE* file_ = nullptr;
  std::string target_;    // the file that commit() replaces
  std::string tempPath_;  // named temporary, when O_TMPFILE was not available
  int tempFd_ = -1;       // the unnamed temporary's descriptor (owned by file_)
  bool straight_ = false;
};

// Removes an earlier result before a run that found its input unreadable: only a regular
// file goes; a link, device, FIFO or socket at the path stays.
void removeResultFile(const std::string& path);

// Writes `bytes` through an OutputFile (`durable`: see commit).
bool writeOutputFile(const std::string& path, std::string_view bytes, std::string& error,
                     bool durable = false);

// Removes the named temporaries of `name` in `folder` whose process has gone.
void removeStaleTemporaries(const std::string& folder, const std::string& name);

// The final target of `path` after following every symbolic link (at most 40); the path
// itself when it is no link. False with `error` on a loop or an unreadable link.
bool resolveLinks(const std::string& path, std::string& target, std::string& error);

}  // namespace pramek

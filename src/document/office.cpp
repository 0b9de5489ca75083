// LibreOffice headless as a converter. It runs as a child process given an argument
// vector (no shell), in a private profile folder per call so that conversions can run
// side by side, in a process group of its own so that a time-out ends all of it.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "document/document.h"
#include "document/internal.h"

extern char** environ;

namespace pramek::document {
namespace {

// PRAMEK_SOFFICE, when set and not empty, is decisive: a value that cannot be executed gives an
// empty result, with no fall back to PATH. Otherwise the whole of PATH is searched for soffice
// before it is searched again for libreoffice.
std::string findOffice() {
  if (const char* p = std::getenv("PRAMEK_SOFFICE"); p && *p)
    return access(p, X_OK) == 0 ? std::string(p) : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (const char* name : {"soffice", "libreoffice"}) {
    std::size_t start = 0;
    // For "/usr/bin:/bin" `start` goes 0, 9, 14, and 14 is past the size of 13, which ends the
    // search. An empty component, which a shell takes as the current folder, is skipped.
    while (start <= dirs.size()) {
      std::size_t end = dirs.find(':', start);
      if (end == std::string::npos) end = dirs.size();
      std::string dir = dirs.substr(start, end - start);
      if (!dir.empty()) {
        std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
      }
      start = end + 1;
    }
  }
  return {};
}

// A file URL for a local absolute path.
std::string fileUrl(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

// The converter's log as one line for an error message, its non-empty lines joined by "; ". A log
// that cannot be read or exceeds 1 MiB gives an empty string, and the callers then leave the
// detail out.
std::string tail(const std::string& path) {
  std::string bytes, error;
  if (!readFileLimited(path, 1 << 20, bytes, error)) return {};
  // The launcher's java warning says nothing about the conversion.
  std::string out;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.find("javaldx") == std::string::npos) {
      if (!out.empty()) out += "; ";
      out += line;
    }
    start = end + 1;
  }
  // Cut from the front, so that the latest lines survive.
  if (out.size() > 400) out = out.substr(out.size() - 400);
  return out;
}

}  // namespace

bool officeAvailable() { return !findOffice().empty(); }

// `unavailable` tells a converter that cannot be found or started from one that ran and failed. On
// success `output` is the path of the new file inside `outputDir`.
bool convertWithOffice(const std::string& input, const std::string& outputDir,
                       const std::string& targetExtension, const std::string& filter,
                       std::string& output, std::string& error, int seconds,
                       bool* unavailable) {
  if (unavailable) *unavailable = false;
  const std::string office = findOffice();
  if (office.empty()) {
    if (unavailable) *unavailable = true;
    error = "LibreOffice is not installed (no soffice on PATH, nor PRAMEK_SOFFICE)";
    return false;
  }
  // Holds both the profile and the log, so the log has to be read before this function returns and
  // the folder goes.
  TempDir profile;
  if (!profile.create(error)) return false;
  std::error_code ec;
  // An absolute path starts with '/', so an input whose name begins with '-' is not taken for an
  // option.
  const std::string in = std::filesystem::absolute(input, ec).string();
  const std::string out = std::filesystem::absolute(outputDir, ec).string();
  std::filesystem::create_directories(out, ec);
  const std::string log = profile.path() + "/log.txt";

  std::vector<std::string> args = {office,
                                   "--headless",
                                   "--invisible",
                                   "--norestore",
                                   "--nologo",
                                   "--nodefault",
                                   "--nolockcheck",
                                   "-env:UserInstallation=" + fileUrl(profile.path() + "/profile"),
                                   "--convert-to",
                                   filter.empty() ? targetExtension : targetExtension + ":" + filter,
                                   "--outdir",
                                   out,
                                   in};
  std::vector<char*> argv;
  // The pointers lead into the strings of `args`, which must stay unchanged until posix_spawn has
  // returned.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order they are added: descriptor 2 is copied from 1 after 1 has become
  // the log, so both streams end up there.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child's own pid, which is what lets kill(-pid)
  // below reach the processes it starts.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, office.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself, hence strerror(rc) and not errno.
  if (rc != 0) {
    if (unavailable) *unavailable = true;
    error = "cannot start LibreOffice (" + std::string(std::strerror(rc)) + ")";
    return false;
  }

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  bool timedOut = false;
  // Each round asks for the exit before it looks at the clock, so a conversion that ended during
  // the last sleep still counts as finished.
  for (;;) {
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid) break;
    if (got < 0 && errno != EINTR) {
      error = "lost the LibreOffice process (" + std::string(std::strerror(errno)) + ")";
      kill(-pid, SIGKILL);
      return false;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      timedOut = true;
      kill(-pid, SIGKILL);
      // Collects the killed child, which would otherwise stay behind as a zombie.
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  // Whatever the launcher left running in its group goes with it.
  kill(-pid, SIGKILL);
  if (timedOut) {
    error = "LibreOffice did not finish within " + std::to_string(seconds) + " s";
    return false;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = WIFEXITED(status) ? "LibreOffice failed (exit status " + std::to_string(WEXITSTATUS(status)) + ")"
                              : "LibreOffice was ended by signal " + std::to_string(WTERMSIG(status));
    if (std::string t = tail(log); !t.empty()) error += ": " + t;
    return false;
  }
  // It reports success even when it could not load the input: the file decides.
  std::string stem = std::filesystem::path(in).stem().string();
  // LibreOffice names its result after the input: "document.doc" converted to docx is expected as
  // "document.docx" in `out`.
  output = out + "/" + stem + "." + targetExtension;
  struct stat st;
  if (stat(output.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0) {
    error = "LibreOffice could not convert the file";
    if (std::string t = tail(log); !t.empty()) error += ": " + t;
    output.clear();
    return false;
  }
  return true;
}

}  // namespace pramek::document

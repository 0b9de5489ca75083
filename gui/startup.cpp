/*
 * Picks the configuration path by trying an explicit request, the environment, the working
 * directory's parent and then the shipped locations, and returns a path even when no file exists
 * there.
 */
#include "startup.h"

#include <filesystem>
#include <vector>

namespace pramek::gui {

namespace fs = std::filesystem;

std::string parentFolderConfig(const std::string& directory) {
  // Trailing separators go first: "/a/b/" becomes "/a/b" and yields "/a/vekcfg.txt". A name
  // without any separator yields the bare file name.
  std::string d = directory;
  while (d.size() > 1 && d.back() == '/') d.pop_back();
  const std::size_t slash = d.rfind('/');
  // Cut after the last separator: the parent folder, or the root itself.
  const std::string parent = slash == std::string::npos ? std::string() : d.substr(0, slash + 1);
  return parent + "vekcfg.txt";
}

std::string findWindowConfig(const std::string& requested, const char* environment,
                             const std::string& workingDirectory,
                             const std::string& programDirectory) {
  if (!requested.empty()) return requested;
  if (environment && *environment) return environment;
  const std::string parentConfig = parentFolderConfig(workingDirectory);
  // With an error code the file tests report a failure as false instead of throwing.
  std::error_code ec;
  if (fs::is_regular_file(parentConfig, ec)) return parentConfig;
  std::vector<fs::path> shipped;
  if (!programDirectory.empty()) {
    shipped.push_back(fs::path(programDirectory) / "../dict/vekcfg.txt");
    shipped.push_back(fs::path(programDirectory) / "../share/pramek/vekcfg.txt");
  }
  shipped.push_back("/usr/local/share/pramek/vekcfg.txt");
  shipped.push_back("/usr/share/pramek/vekcfg.txt");
  for (const fs::path& p : shipped)
    if (fs::is_regular_file(p, ec)) return fs::weakly_canonical(p, ec).string();
  return parentConfig;
}

}  // namespace pramek::gui

// Pieces the operations share: file access with limits, atomic writes, private
// temporary folders and the builders of new packages.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace pramek::document {

// Reads a regular file of at most `maxBytes`; false with `error` naming the cause.
bool readFileLimited(const std::string& path, std::size_t maxBytes, std::string& bytes,
                     std::string& error);
// Writes a complete file at `path` through the project's output writer: a temporary
// beside it takes the name only when complete; on failure an existing `path` is untouched.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string& error);

// A folder of the system temporary folder (mode 0700), removed with everything in it
// when the object goes away.
class TempDir {
 public:
  TempDir() = default;
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  bool create(std::string& error);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// New packages holding one paragraph per row.
bool buildDocx(const std::vector<std::string>& rows, std::string& out, std::string& error);
bool buildOdt(const std::vector<std::string>& rows, std::string& out, std::string& error);

}  // namespace pramek::document

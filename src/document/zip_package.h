// Zip packages held in memory, read with limits on entries and part sizes so that a
// hostile archive cannot exhaust memory. Entry names are only ever looked up, never used
// as file names.
#pragma once
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct zip;
struct zip_source;

namespace pramek::document {

class ZipReader {
 public:
  ZipReader() = default;
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;
  // `bytes` must outlive the reader. Fails on a damaged archive, on more than
  // `maxEntries` entries and on an entry name that is absolute or climbs out ("..").
  bool open(const std::string& bytes, std::size_t maxEntries, std::size_t maxPartBytes,
            std::string& error);
  bool has(const std::string& name) const;
  std::vector<std::string> names() const;
  // Reads one part, uncompressed, refusing one larger than the part limit (however its
  // header states its size), an encrypted one and one whose data is damaged.
  bool read(const std::string& name, std::string& out, std::string& error) const;

 private:
  struct zip* za_ = nullptr;
  std::size_t maxPartBytes_ = 0;
};

// The archive `original` with the named parts' contents replaced; every other entry is
// copied as it was stored (compressed data, order, names).
bool rewriteZip(const std::string& original, const std::map<std::string, std::string>& replaced,
                std::string& out, std::string& error);

// A new archive holding `entries` in order; an entry named "mimetype" is stored
// uncompressed (OpenDocument requires it first and plain).
bool buildZip(const std::vector<std::pair<std::string, std::string>>& entries, std::string& out,
              std::string& error);

}  // namespace pramek::document

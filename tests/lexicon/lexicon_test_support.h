// Fixtures shared by the lexicon tests: a scratch directory, file helpers and a pair
// loaded in a chosen memory mode.
#pragma once
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lexicon/dict_slot.h"
#include "lexicon/pair_writer.h"

namespace pramek::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pramek-lexicon-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline std::string readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian 32-bit values, for building and patching files by hand.
inline std::string le32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}

inline void patch32(std::string& bytes, std::size_t at, uint32_t v) { bytes.replace(at, 4, le32(v)); }

enum class Mode { Shared, Private, Disk };

inline const char* modeName(Mode m) {
  switch (m) {
    case Mode::Shared: return "shared";
    case Mode::Private: return "private";
    case Mode::Disk: return "disk";
  }
  return "?";
}

// Loads base.idx / base.dic in one mode. Disk mode opens the read handles; memory modes
// leave them closed so that a lookup touching a file would fail.
struct LoadedPair {
  DictSlot slot;
  FileHandle index;
  FileHandle body;
  uint32_t used = 0;
  std::string errors;

  // `how` but for the sharing, which the mode decides.
  LoadedPair(const std::string& base, Mode mode, DictLoading how = {}) {
    how.shared = mode == Mode::Shared;
    const uint32_t budget = mode == Mode::Disk ? 0 : UINT32_MAX;
    loadIndex(slot, base + ".idx", budget, used, errors, how);
    loadDic(slot, base + ".dic", budget, used, errors, how);
    if (mode == Mode::Disk) {
      index.open(base + ".idx");
      body.open(base + ".dic");
    }
  }

  bool find(std::string_view key, std::string& value) {
    return lookup(slot, index.get(), body.get(), key, value);
  }
};

inline void writePairOrFail(const std::string& base, const std::vector<PairRecord>& records,
                            const std::vector<uint32_t>& moduli,
                            PairFormat format = PairFormat::Fingerprinted) {
  std::string error;
  ASSERT_TRUE(writePair(base, records, moduli, format, &error)) << error;
}

// Where the level count sits in an index the writer makes by default.
constexpr std::size_t kTablesAt = kIntegrityRecordSize;

}  // namespace pramek::testing

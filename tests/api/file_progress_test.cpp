// File runs of the library report their progress between lines and stop when told to.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "pramek/pramek.h"

namespace fs = std::filesystem;
using namespace pramek::api;

namespace {

const std::string kConfig = std::string(PRAMEK_BINARY_DIR) + "/dict/vekcfg.txt";

struct Folder {
  fs::path path = fs::temp_directory_path() / ("pramek_progress_" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() { fs::remove_all(path); }
  std::string file(const std::string& name, int lines) const {
    std::ofstream out(path / name, std::ios::binary);
    for (int i = 0; i < lines; ++i) out << "나는 학교에 간다.\n";
    return (path / name).string();
  }
};

}  // namespace

TEST(ApiFileProgress, ReportedBetweenLinesAndCancelledMidFile) {
  if (!fs::exists(kConfig)) GTEST_SKIP() << "no shipped dictionary";
  Engine engine(Options::fromFile(kConfig));
  Folder dir;
  const std::string input = dir.file("long.txt", 2000);
  const auto size = static_cast<std::size_t>(fs::file_size(input));

  // A whole run: the bytes done rise line by line up to the file's size.
  std::vector<std::size_t> seen;
  FileRunResult done = engine.analyzeFile(input, {}, [&](const FileProgress& p) {
    seen.push_back(p.doneBytes);
    EXPECT_EQ(p.totalBytes, size);
    return true;
  });
  EXPECT_FALSE(done.cancelled);
  ASSERT_EQ(done.outputs.size(), 1u);
  EXPECT_GT(seen.size(), 1000u);
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(seen.back(), size);
  const auto written = fs::file_size(input + ".tag");

  // Cancelled half-way through the file: no result is written and the earlier one stays.
  std::size_t calls = 0;
  FileRunResult stopped = engine.analyzeFile(input, {}, [&](const FileProgress& p) {
    ++calls;
    return p.doneBytes < size / 2;
  });
  EXPECT_TRUE(stopped.cancelled);
  EXPECT_TRUE(stopped.outputs.empty());
  EXPECT_TRUE(stopped.failures.empty());
  EXPECT_LT(calls, seen.size());
  EXPECT_EQ(fs::file_size(input + ".tag"), written);

  // The multi-file run stops in its first file and leaves the second alone.
  const std::string second = dir.file("second.txt", 10);
  FileRunResult batch = engine.analyzeFiles({input, second}, [&](const FileProgress& p) {
    return p.doneBytes < size / 4;
  });
  EXPECT_TRUE(batch.cancelled);
  EXPECT_FALSE(fs::exists(second + ".tag"));

  // So does a folder run, logging only the files finished before.
  fs::remove(input + ".tag");
  FileRunResult folder = engine.analyzeFolder(dir.path.string(), [&](const FileProgress& p) {
    return p.currentFile != input || p.doneBytes < size / 4;
  });
  EXPECT_TRUE(folder.cancelled);
  ASSERT_EQ(folder.log.size(), 1u);
  EXPECT_EQ(folder.log[0].find("long.txt"), std::string::npos) << folder.log[0];
  EXPECT_FALSE(fs::exists(input + ".tag"));
}

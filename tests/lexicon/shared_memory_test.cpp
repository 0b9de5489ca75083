#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <thread>

#include "lexicon/dict_slot.h"
#include "lexicon_test_support.h"

namespace pramek {
namespace {

using testing::LoadedPair;
using testing::Mode;
using testing::TempDir;

bool regionExists(const std::string& name) {
  int fd = ::shm_open(name.c_str(), O_RDONLY, 0);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

// Runs `steps` in a child process; they call report(byte) at the point to be killed at,
// with what they hold still alive (report waits there for the kill). The byte is handed
// back. Steps that fail leave with _exit before reporting, which fails the read here.
using Report = std::function<void(char)>;
void killWhenReady(const std::function<void(const Report&)>& steps, char& reported) {
  std::fflush(stdout);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    steps([&](char c) {
      if (::write(ready[1], &c, 1) != 1) ::_exit(1);
      ::pause();
      ::_exit(2);
    });
    ::_exit(3);
  }
  ASSERT_EQ(::read(ready[0], &reported, 1), 1);
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ::close(ready[0]);
  ::close(ready[1]);
}

std::vector<PairRecord> records() {
  std::vector<PairRecord> r;
  for (int i = 0; i < 200; ++i) r.push_back({"key" + std::to_string(i), "value" + std::to_string(i)});
  return r;
}

bool allFound(DictSlot& slot, const std::vector<PairRecord>& expected) {
  for (const auto& r : expected) {
    std::string value;
    if (!lookup(slot, nullptr, nullptr, r.key, value) || value != r.value) return false;
  }
  return true;
}

class SharedMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = dir_.file("ckma");
    testing::writePairOrFail(base_, records(), {7, 5});
  }
  TempDir dir_;
  std::string base_;
};

TEST_F(SharedMemory, NameFollowsThePathRule) {
  const std::string name = sharedRegionName(base_ + ".idx");
  std::string expected = "/" + base_ + ".idx";
  for (std::size_t i = 1; i < expected.size(); ++i) {
    if (expected[i] == '.' || expected[i] == '/') expected[i] = '_';
  }
  // Each user's regions are apart from every other user's.
  expected += "_u" + std::to_string(::geteuid()) + "_";
  ASSERT_EQ(name.size(), expected.size() + 16);
  EXPECT_EQ(name.substr(0, expected.size()), expected);
  EXPECT_EQ(name.find_first_not_of("0123456789abcdef", expected.size()), std::string::npos);
  EXPECT_EQ(sharedRegionName(dir_.file("missing.idx")), "");

  // Backslashes count as separators too, and an over-long path still makes a legal name.
  const std::string odd = dir_.file("a.b\\c");
  testing::writeBytes(odd, "x");
  EXPECT_NE(sharedRegionName(odd).find("_a_b_c_"), std::string::npos);
  const std::string deep = dir_.file(std::string(200, 'd'));
  std::filesystem::create_directory(deep);
  const std::string longBase = deep + "/" + std::string(200, 'f');
  testing::writePairOrFail(longBase, records(), {7});
  const std::string longName = sharedRegionName(longBase + ".dic");
  EXPECT_LT(longName.size(), 255u);
  LoadedPair pair(longBase, Mode::Shared);
  EXPECT_TRUE(pair.slot.bodyMapping.created);
  EXPECT_EQ(pair.slot.bodyMapping.name, longName);
  EXPECT_TRUE(allFound(pair.slot, records()));
}

TEST_F(SharedMemory, TwoSlotsShareOneRegionAndTheLastHolderUnlinksIt) {
  auto first = std::make_unique<LoadedPair>(base_, Mode::Shared);
  auto second = std::make_unique<LoadedPair>(base_, Mode::Shared);
  const std::string indexName = sharedRegionName(base_ + ".idx");
  const std::string bodyName = sharedRegionName(base_ + ".dic");
  EXPECT_TRUE(first->slot.indexMapping.created);
  EXPECT_TRUE(first->slot.bodyMapping.created);
  EXPECT_FALSE(second->slot.indexMapping.created);
  EXPECT_FALSE(second->slot.bodyMapping.created);
  EXPECT_EQ(first->slot.indexMapping.name, indexName);
  EXPECT_EQ(second->slot.indexMapping.name, indexName);
  EXPECT_EQ(second->slot.bodyMapping.name, bodyName);
  EXPECT_EQ(second->used, first->used);
  EXPECT_TRUE(second->slot.privateIndex.empty());
  EXPECT_TRUE(allFound(first->slot, records()));
  EXPECT_TRUE(allFound(second->slot, records()));
  ASSERT_TRUE(regionExists(indexName));

  // An opener's release and the creator's leave the regions to the one still holding
  // them, which keeps reading; its release removes them.
  LoadedPair third(base_, Mode::Shared);
  releaseSlot(third.slot);
  EXPECT_TRUE(regionExists(indexName));
  first.reset();
  EXPECT_TRUE(regionExists(indexName));
  EXPECT_TRUE(regionExists(bodyName));
  EXPECT_TRUE(allFound(second->slot, records()));
  second.reset();
  EXPECT_FALSE(regionExists(indexName));
  EXPECT_FALSE(regionExists(bodyName));
}

// A process killed while it held complete regions leaves them named; the next start
// uses them as they are, and as their last holder removes them.
TEST_F(SharedMemory, RegionsOfAKilledHolderAreUsedThenRemoved) {
  const std::string indexName = sharedRegionName(base_ + ".idx");
  const std::string bodyName = sharedRegionName(base_ + ".dic");
  char c = 0;
  ASSERT_NO_FATAL_FAILURE(killWhenReady(
      [&](const Report& report) {
        LoadedPair pair(base_, Mode::Shared);
        report(pair.slot.indexMapping.created && pair.slot.bodyMapping.created ? 'y' : 'n');
      },
      c));
  EXPECT_EQ(c, 'y');
  ASSERT_TRUE(regionExists(indexName));
  ASSERT_TRUE(regionExists(bodyName));
  {
    LoadedPair next(base_, Mode::Shared);
    EXPECT_FALSE(next.slot.indexMapping.created);
    EXPECT_NE(next.slot.indexMapping.address, nullptr);
    EXPECT_TRUE(allFound(next.slot, records()));
  }
  EXPECT_FALSE(regionExists(indexName));
  EXPECT_FALSE(regionExists(bodyName));
}

// Overwrites a file in place with the same size and restores its times, so that its
// region name stays the same although its bytes differ.
void scrambleInPlace(const std::string& path) {
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::string bytes = testing::readBytes(path);
  for (char& c : bytes) c = static_cast<char>(~c);
  int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::futimens(fd, times), 0);
  ::close(fd);
}

TEST_F(SharedMemory, SecondProcessUsesTheRegionsWithoutReadingTheFiles) {
  LoadedPair creator(base_, Mode::Shared);
  ASSERT_TRUE(creator.slot.indexMapping.created);
  const std::string indexName = sharedRegionName(base_ + ".idx");
  const std::string bodyName = sharedRegionName(base_ + ".dic");
  scrambleInPlace(base_ + ".idx");
  scrambleInPlace(base_ + ".dic");
  ASSERT_EQ(sharedRegionName(base_ + ".idx"), indexName);
  ASSERT_EQ(sharedRegionName(base_ + ".dic"), bodyName);

  std::fflush(stdout);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 0;
    {
      DictSlot slot;
      uint32_t used = 0;
      std::string errors;
      loadIndex(slot, base_ + ".idx", 1 << 24, used, errors);
      loadDic(slot, base_ + ".dic", 1 << 24, used, errors);
      if (slot.indexMapping.address == nullptr || slot.bodyMapping.address == nullptr) status |= 1;
      if (slot.indexMapping.created || slot.bodyMapping.created) status |= 2;
      if (slot.indexMapping.name != indexName || slot.bodyMapping.name != bodyName) status |= 4;
      // The files now hold complemented bytes: only the regions give these answers.
      if (!allFound(slot, records())) status |= 8;
      if (used != creator.used) status |= 16;
    }
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(regionExists(indexName));  // the child did not unlink what it only opened
}

TEST_F(SharedMemory, ChangedFileGetsANewRegion) {
  LoadedPair old(base_, Mode::Shared);
  const std::string oldName = sharedRegionName(base_ + ".dic");
  std::vector<PairRecord> changed = records();
  changed[0].value = "changed";
  testing::writePairOrFail(base_, changed, {7, 5});
  const std::string newName = sharedRegionName(base_ + ".dic");
  EXPECT_NE(newName, oldName);
  LoadedPair fresh(base_, Mode::Shared);
  EXPECT_TRUE(fresh.slot.bodyMapping.created);
  EXPECT_EQ(fresh.slot.bodyMapping.name, newName);
  EXPECT_TRUE(allFound(fresh.slot, changed));
  EXPECT_TRUE(allFound(old.slot, records()));

  // A change of modification time alone also renames.
  struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (base_ + ".dic").c_str(), times, 0), 0);
  EXPECT_NE(sharedRegionName(base_ + ".dic"), newName);
}

// A region that is already there under the name. Of the wrong mode it is not trusted;
// of the wrong size and unlocked it is stale (its creator died while filling it) and is
// made afresh; of another user it is left alone, said once.
struct Impostor {
  const char* name;
  mode_t mode;
  long sizeDelta;      // relative to the file's size
  bool foreignOwner;
  const char* message;  // printed; "%d" stands for the errno code, "%s" for the name
  bool replaced;        // this process then made its own region
};

std::string expand(std::string text, const std::string& name) {
  auto at = text.find("%d");
  if (at != std::string::npos) text.replace(at, 2, std::to_string(EACCES));
  at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

TEST_F(SharedMemory, RegionsAlreadyThereAreTrustedReplacedOrLeftAlone) {
  const char* foreign = "shared memory region %s belongs to another user: the dictionaries are held in private memory\n";
  const std::vector<Impostor> impostors = {
      {"writable by others", 0666, 0, false, "Could not map view of file (%d).\n", false},
      {"writable by the group", 0620, 0, false, "Could not map view of file (%d).\n", false},
      {"owned by another user", 0600, 0, true, foreign, false},
      {"owned by another user, readable", 0644, 0, true, foreign, false},
      {"one byte too long", 0600, 1, false, "", true},
      {"one byte short: abandoned fill", 0600, -1, false, "", true},
  };
  const std::string path = base_ + ".idx";
  const std::string original = testing::readBytes(path);
  const std::string name = sharedRegionName(path);
  for (const Impostor& imp : impostors) {
    SCOPED_TRACE(imp.name);
    if (imp.foreignOwner && ::geteuid() != 0) {
      std::printf("skipping the foreign-owner case: needs root to chown\n");
      continue;
    }
    int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, imp.mode), 0);
    if (imp.foreignOwner) {
      ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
    }
    std::string content = original;
    content.resize(static_cast<std::size_t>(static_cast<long>(original.size()) + imp.sizeDelta), '\0');
    ASSERT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);

    resetDictNotices();
    ::testing::internal::CaptureStdout();
    {
      LoadedPair pair(base_, Mode::Shared);
      const std::string out = ::testing::internal::GetCapturedStdout();
      EXPECT_EQ(out, expand(imp.message, name));
      EXPECT_EQ(pair.slot.indexMapping.created, imp.replaced);
      EXPECT_EQ(pair.slot.indexMapping.address != nullptr, imp.replaced);
      EXPECT_EQ(pair.slot.privateIndex.size(), imp.replaced ? 0 : original.size());
      EXPECT_TRUE(pair.slot.bodyMapping.created);  // the body had no impostor
      EXPECT_TRUE(allFound(pair.slot, records()));
      releaseSlot(pair.slot);
    }
    // Ours to remove only when we made it afresh.
    EXPECT_EQ(regionExists(name), !imp.replaced);
    ::shm_unlink(name.c_str());
  }
}

// Another user's regions under every name: one line for all of them, then private
// memory for each file.
TEST_F(SharedMemory, AnotherUsersRegionsAreReportedOnce) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to chown";
  const std::vector<std::string> files = {base_ + ".idx", base_ + ".dic"};
  for (const std::string& f : files) {
    int fd = ::shm_open(sharedRegionName(f).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
    ::close(fd);
  }
  resetDictNotices();
  ::testing::internal::CaptureStdout();
  {
    LoadedPair first(base_, Mode::Shared);
    LoadedPair second(base_, Mode::Shared);
    EXPECT_FALSE(first.slot.privateIndex.empty());
    EXPECT_FALSE(second.slot.privateBody.empty());
    EXPECT_TRUE(allFound(second.slot, records()));
  }
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_NE(out.find("belongs to another user"), std::string::npos) << out;
  for (const std::string& f : files) ::shm_unlink(sharedRegionName(f).c_str());
}

// A start-up killed while it filled its regions: the next start replaces what it left
// and shares again, silently, and a start after that opens the new regions.
TEST_F(SharedMemory, StartAfterAKilledStartReplacesItsRegions) {
  const std::string indexName = sharedRegionName(base_ + ".idx");
  const std::string bodyName = sharedRegionName(base_ + ".dic");
  const std::string index = testing::readBytes(base_ + ".idx");
  char c = 0;
  ASSERT_NO_FATAL_FAILURE(killWhenReady(
      [&](const Report& report) {
        // The creator's steps by hand, stopped half-way through the index.
        int fd = ::shm_open(indexName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        if (::write(fd, index.data(), index.size() / 2) <= 0) ::_exit(2);
        int empty = ::shm_open(bodyName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        if (empty < 0) ::_exit(3);
        report('x');
      },
      c));
  ASSERT_TRUE(regionExists(indexName));
  ASSERT_TRUE(regionExists(bodyName));

  ::testing::internal::CaptureStdout();
  auto clean = std::make_unique<LoadedPair>(base_, Mode::Shared);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(clean->slot.indexMapping.created);
  EXPECT_TRUE(clean->slot.bodyMapping.created);
  EXPECT_TRUE(allFound(clean->slot, records()));
  auto next = std::make_unique<LoadedPair>(base_, Mode::Shared);
  EXPECT_FALSE(next->slot.indexMapping.created);
  EXPECT_NE(next->slot.indexMapping.address, nullptr);
  EXPECT_TRUE(allFound(next->slot, records()));
  clean.reset();
  next.reset();
  EXPECT_FALSE(regionExists(indexName));
  EXPECT_FALSE(regionExists(bodyName));
}

TEST_F(SharedMemory, OpenerWaitsForTheCreatorToFinishFilling) {
  const std::string path = base_ + ".idx";
  const std::string original = testing::readBytes(path);
  const std::string name = sharedRegionName(path);
  // Play the creator by hand: create, lock, fill slowly on another thread.
  int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  std::thread filler([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(::write(fd, original.data(), 10), 10);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(::write(fd, original.data() + 10, original.size() - 10),
              static_cast<ssize_t>(original.size() - 10));
    ::flock(fd, LOCK_UN);
  });
  LoadedPair pair(base_, Mode::Shared);
  filler.join();
  ::close(fd);
  EXPECT_NE(pair.slot.indexMapping.address, nullptr);
  EXPECT_FALSE(pair.slot.indexMapping.created);
  EXPECT_TRUE(allFound(pair.slot, records()));
  ::shm_unlink(name.c_str());
}

TEST_F(SharedMemory, OpenerGivesUpOnARegionThatNeverFills) {
  const std::string path = base_ + ".idx";
  const std::string name = sharedRegionName(path);
  int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  DictLoading impatient;
  impatient.shareWaitMs = 50;
  ::testing::internal::CaptureStdout();
  LoadedPair pair(base_, Mode::Shared, impatient);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "Could not map view of file (" + std::to_string(ETIMEDOUT) + ").\n");
  EXPECT_EQ(pair.slot.indexMapping.address, nullptr);
  EXPECT_FALSE(pair.slot.privateIndex.empty());
  EXPECT_TRUE(allFound(pair.slot, records()));
  ::close(fd);
  ::shm_unlink(name.c_str());

  // Unlocked and empty: a creator that died before writing anything. Stale: replaced.
  fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ::close(fd);
  ::testing::internal::CaptureStdout();
  LoadedPair again(base_, Mode::Shared);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(again.slot.indexMapping.created);
  EXPECT_TRUE(allFound(again.slot, records()));
}

}  // namespace
}  // namespace pramek

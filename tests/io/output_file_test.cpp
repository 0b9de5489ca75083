// OutputFile writes what a path names without destroying it: regular files replaced
// whole, links followed, devices, FIFOs and sockets written straight through.
#include "io/output_file.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

namespace pramek {
namespace {

namespace fs = std::filesystem;

// Every test works in a new directory of its own, so names() can be compared with an exact set of
// files and any temporary left behind shows up as an extra name.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so it needs a mutable string; dir_ is taken from it
    // only after that succeeded.
    std::string tmpl = fs::temp_directory_path() / "pramek-io-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // With an error_code these calls report failure through ec instead of throwing out of the
    // cleanup.
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string put(const std::string& name, const std::string& bytes) const {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the caller gets its path.
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }
  // Reads until end of file, so on a FIFO it returns only once the writing end is closed. A file
  // that cannot be opened gives an empty string.
  static std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Directory order is unspecified, hence the set. Names starting with a dot are included, which
  // is how hidden temporaries are noticed.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
    return out;
  }
  // lstat does not follow links, so a link reports itself and the S_ISLNK checks can tell whether
  // it survived. If the call fails the mode stays 0, which matches no file type.
  static mode_t modeOf(const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode;
  }
  std::string dir_;
};

TEST_F(OutputFileTest, RegularFileIsReplacedWholeOnlyAtCommit) {
  const std::string target = put("out.txt", "old");
  {
    // The inner block ends without commit(), so destroying out has to drop what was written and
    // leave the target alone.
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.open(target, error)) << error;
    EXPECT_TRUE(out.replacesAtCommit());
    std::fputs("new", out.file());
    EXPECT_EQ(slurp(target), "old");
  }  // not committed
  EXPECT_EQ(slurp(target), "old");
  std::string error;
  ASSERT_TRUE(writeOutputFile(target, "new", error)) << error;
  EXPECT_EQ(slurp(target), "new");
  ASSERT_TRUE(writeOutputFile(path("fresh.txt"), "x", error)) << error;
  EXPECT_EQ(names(), (std::set<std::string>{"out.txt", "fresh.txt"}));  // no temporary left

  EXPECT_FALSE(writeOutputFile(path("no/such/dir/x"), "x", error));
  EXPECT_FALSE(writeOutputFile(dir_, "x", error));
  EXPECT_NE(error.find("directory"), std::string::npos) << error;
}

TEST_F(OutputFileTest, ExistingFileKeepsItsModeAndOwner) {
  const std::string target = put("result.tag", "old");
  // 0640 differs both from the 0600 that mkstemp gives and from the 0644 usual under umask 022, so
  // the mode cannot match by luck.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  // Giving a file to another owner normally takes root, so ownership is checked only then.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
  }
  std::string error;
  ASSERT_TRUE(writeOutputFile(target, "new", error)) << error;
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file type bits: 0100640 & 07777 is 0640.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
  EXPECT_EQ(slurp(target), "new");
}

TEST_F(OutputFileTest, LinksAreFollowedAndTheirTargetReplaced) {
  put("target.txt", "old");
  fs::create_directory(path("sub"));
  ASSERT_EQ(::symlink("../target.txt", path("sub/link1").c_str()), 0);  // relative
  ASSERT_EQ(::symlink(path("sub/link1").c_str(), path("link2").c_str()), 0);
  ASSERT_EQ(::symlink("absent.txt", path("dangling").c_str()), 0);
  std::string error;
  ASSERT_TRUE(writeOutputFile(path("link2"), "via two links", error)) << error;
  EXPECT_TRUE(S_ISLNK(modeOf(path("link2"))));
  EXPECT_TRUE(S_ISLNK(modeOf(path("sub/link1"))));
  EXPECT_EQ(slurp(path("target.txt")), "via two links");
  ASSERT_TRUE(writeOutputFile(path("dangling"), "made", error)) << error;
  EXPECT_TRUE(S_ISLNK(modeOf(path("dangling"))));
  EXPECT_EQ(slurp(path("absent.txt")), "made");

  // This link names itself, so following it never arrives at a file; the write has to return
  // false.
  ASSERT_EQ(::symlink("loop", path("loop").c_str()), 0);
  EXPECT_FALSE(writeOutputFile(path("loop"), "x", error));
}

TEST_F(OutputFileTest, CharacterDeviceIsWrittenThroughNotReplaced) {
  // With root a null device of our own stands in for /dev/null, which stays untouched.
  std::string device = "/dev/null";
  if (::geteuid() == 0) {
    device = path("null");
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0) << std::strerror(errno);
  }
  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.open(device, error)) << error;
  EXPECT_FALSE(out.replacesAtCommit());
  std::fputs("discarded", out.file());
  ASSERT_TRUE(out.commit(error)) << error;
  // Renaming a temporary over the path would have left a regular file here.
  EXPECT_TRUE(S_ISCHR(modeOf(device)));
}

TEST_F(OutputFileTest, FifoIsWrittenThroughToItsReader) {
  const std::string fifo = path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO blocks until the other end is opened too, so reader and writer need separate
  // threads.
  std::thread reader([&] { received = slurp(fifo); });
  std::string error;
  // The result is asserted only after join(): a failed ASSERT returns at once, and destroying a
  // joinable thread terminates the program.
  const bool ok = writeOutputFile(fifo, "through the pipe\n", error);
  reader.join();
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(received, "through the pipe\n");
  EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
  EXPECT_EQ(names(), std::set<std::string>{"pipe"});
}

TEST_F(OutputFileTest, SocketAndDescriptorPathsAreWrittenThrough) {
  const std::string sock = path("sock");
  int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // addr starts zeroed and the last byte is never copied into, so sun_path stays terminated.
  std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // Listening before the writer starts lets its connection queue even if accept() has not run yet.
  ASSERT_EQ(::listen(listener, 1), 0);
  std::string received;
  std::thread server([&] {
    int c = ::accept(listener, nullptr, nullptr);
    char buf[256];
    ssize_t n;
    while (c >= 0 && (n = ::read(c, buf, sizeof buf)) > 0) received.append(buf, n);
    if (c >= 0) ::close(c);
  });
  std::string error;
  const bool ok = writeOutputFile(sock, "to the socket", error);
  server.join();
  ::close(listener);
  ASSERT_TRUE(ok) << error;
  EXPECT_EQ(received, "to the socket");
  EXPECT_TRUE(S_ISSOCK(modeOf(sock)));

  // /dev/fd/N and /proc/self/fd/N name an open descriptor: here a pipe.
  for (const char* prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    // Two bytes fit in the pipe's buffer, so the write can finish before anyone reads.
    ASSERT_TRUE(writeOutputFile(prefix + std::to_string(p[1]), "fd", error)) << prefix << error;
    ::close(p[1]);
    char buf[8] = {};
    EXPECT_EQ(::read(p[0], buf, sizeof buf), 2) << prefix;
    EXPECT_STREQ(buf, "fd");
    ::close(p[0]);
  }
}

TEST_F(OutputFileTest, NothingIsReplacedInAFolderThatIsNotWritable) {
  // Root bypasses the permission bits this test depends on.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
  fs::create_directory(path("locked"));
  put("locked/out.txt", "old");
  ASSERT_EQ(::symlink(path("locked/out.txt").c_str(), path("link").c_str()), 0);
  ASSERT_EQ(::chmod(path("locked").c_str(), 0555), 0);
  std::string error;
  EXPECT_FALSE(writeOutputFile(path("locked/out.txt"), "new", error));
  EXPECT_NE(error.find("not writable"), std::string::npos) << error;
  // The link itself sits in a writable folder; what counts is the folder of the file it leads to.
  EXPECT_FALSE(writeOutputFile(path("link"), "new", error));
  EXPECT_EQ(slurp(path("locked/out.txt")), "old");
}

TEST_F(OutputFileTest, AKilledWriterLeavesNoTemporaryForGood) {
  const std::string target = put("result.tag", "old");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OutputFile out;
    std::string error;
    // The child reports failure by exit status, since an ASSERT would only return and let it carry
    // on as a second test runner.
    if (!out.open(target, error)) ::_exit(1);
    std::fputs("half", out.file());
    // _exit skips both stdio flushing and destructors, so the bytes are pushed out here and the
    // temporary gets no cleanup from OutputFile.
    std::fflush(out.file());
    ::_exit(0);  // killed before commit
  }
  int status = 0;
  // Waiting also reaps the child, so its pid no longer names a process when it is used in the
  // stale names below.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(slurp(target), "old");
  // Either no name was ever given to the temporary, or the next writer removes it.
  std::string error;
  ASSERT_TRUE(writeOutputFile(target, "new", error)) << error;
  EXPECT_EQ(names(), std::set<std::string>{"result.tag"});

  // Named temporaries of a process that has gone are removed; those of a live process,
  // of another file and of other programs stay.
  put(".result.tag.pramek-" + std::to_string(child) + "-AbC123", "stale");
  // The parent process is still running, so its pid marks a temporary that must be kept.
  put(".result.tag.pramek-" + std::to_string(::getppid()) + "-AbC123", "live");
  put(".other.tag.pramek-" + std::to_string(child) + "-AbC123", "other file");
  put(".result.tag.XYZ123", "not ours");
  removeStaleTemporaries(dir_, "result.tag");
  EXPECT_EQ(names(), (std::set<std::string>{"result.tag",
                                           ".result.tag.pramek-" + std::to_string(::getppid()) + "-AbC123",
                                           ".other.tag.pramek-" + std::to_string(child) + "-AbC123",
                                           ".result.tag.XYZ123"}));
}

}  // namespace
}  // namespace pramek

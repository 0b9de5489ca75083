/*
 * Checks the file helpers on real files in a scratch folder: how paths beside an input are named,
 * how an encoding is recognised, how text is read in pieces, and how results are replaced. Most
 * tests run a table of inputs through one helper and compare exact bytes, so a table row is the
 * definition of the expected behaviour. The output tests rely on scope: the object under test is
 * destroyed first, and only then is the disk looked at.
 */
#include "batch/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/fixture.h"
#include "text/codepage.h"

namespace pramek {
namespace {

TEST(FileNames, Table) {
  struct Case {
    std::string input, result, ansi, ing, end;
  };
  // The result name keeps the whole input name, while the other three replace its last four
  // characters, whatever their case. A name shorter than that, like "x", leaves an empty stem and
  // gives "ansi.txt".
  const Case cases[] = {
      {"/a/b.txt", "/a/b.txt.tag", "/a/bansi.txt", "/a/bing.txt", "/a/bend.txt"},
      {"b.txt", "b.txt.tag", "bansi.txt", "bing.txt", "bend.txt"},
      {"/a/b.DOC", "/a/b.DOC.tag", "/a/bansi.txt", "/a/bing.txt", "/a/bend.txt"},
      {"x", "x.tag", "ansi.txt", "ing.txt", "end.txt"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resultPath(c.input), c.result);
    EXPECT_EQ(ansiCopyPath(c.input), c.ansi);
    EXPECT_EQ(workInProgressPath(c.input), c.ing);
    EXPECT_EQ(finishedWorkPath(c.input), c.end);
  }
  // A bare "doc" counts and ".DOC" does not: the ending is compared with its case, and no dot is
  // needed.
  EXPECT_TRUE(isWordDocument("/a/b.doc"));
  EXPECT_TRUE(isWordDocument("doc"));
  EXPECT_FALSE(isWordDocument("/a/b.DOC"));
  EXPECT_FALSE(isWordDocument("/a/b.docx"));
  EXPECT_FALSE(isWordDocument("oc"));
  EXPECT_EQ(folderOf("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(folderOf("c.txt"), "");
}

class FileIoTest : public ::testing::Test {
 protected:
  // The running test's name goes into the folder name, which keeps the tests' files apart.
  FileIoTest() : fx_(std::string("io_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  std::string put(const std::string& name, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes are on file before
    // the path is returned.
    std::ofstream(fx_.path(name), std::ios::binary) << bytes;
    return fx_.path(name);
  }
  testing::FixtureDir fx_;
};

TEST_F(FileIoTest, Utf16TestLooksAtTheFirstByteOnly) {
  // The literal is split because "\xFEa" would be read as one longer hex escape.
  EXPECT_EQ(isUtf16File(put("le.txt", "\xFF\xFE" "a\0")), Utf16Test::Yes);
  EXPECT_EQ(isUtf16File(put("ff.txt", "\xFF" "x")), Utf16Test::Yes);
  EXPECT_EQ(isUtf16File(put("be.txt", "\xFE\xFF")), Utf16Test::No);
  EXPECT_EQ(isUtf16File(put("u8.txt", "\xEF\xBB\xBF" "a")), Utf16Test::No);
  EXPECT_EQ(isUtf16File(put("empty.txt", "")), Utf16Test::No);
  EXPECT_EQ(isUtf16File(fx_.path("absent.txt")), Utf16Test::CannotOpen);
}

TEST_F(FileIoTest, EncodingDetection) {
  struct Case {
    const char* name;
    std::string bytes;
    TextEncoding expected;
  };
  const std::string hangulUtf8 = "나는 간다\n";
  const std::string hangulCp949 = utf8ToCp949(hangulUtf8);
  // A three-byte character cut by the 64 KiB block boundary of the scan.
  std::string straddling = std::string(65535, 'a') + "나" + "\n";
  // Valid UTF-8 for a long stretch, then a CP949 byte pair: not UTF-8.
  std::string lateCp949 = std::string(100000, 'a') + "나" + hangulCp949;
  // Plain ASCII is reported as Cp949, since nothing in it marks UTF-8. "straddling" has the first
  // byte of 나 at offset 65535 and its other two in the next block. "cut" ends after two bytes of a
  // three-byte character, so it is not UTF-8.
  const Case cases[] = {
      {"cp949", hangulCp949, TextEncoding::Cp949},
      {"utf8", hangulUtf8, TextEncoding::Utf8},
      {"ascii", "plain text\n", TextEncoding::Cp949},
      {"empty", "", TextEncoding::Cp949},
      {"bom", "\xEF\xBB\xBF" "abc", TextEncoding::Utf8},
      {"utf16", "\xFF\xFE" "a\0", TextEncoding::Utf16le},
      {"straddling", straddling, TextEncoding::Utf8},
      {"late", lateCp949, TextEncoding::Cp949},
      {"cut", "a\xEB\x82", TextEncoding::Cp949},
  };
  for (const Case& c : cases) {
    // Starts at a value only the "utf16" row expects, so a call that leaves enc unset fails the
    // other rows.
    TextEncoding enc = TextEncoding::Utf16le;
    std::string error;
    ASSERT_TRUE(detectTextEncoding(put(c.name, c.bytes), enc, error)) << c.name << error;
    EXPECT_EQ(enc, c.expected) << c.name;
  }
  TextEncoding enc;
  std::string error;
  EXPECT_FALSE(detectTextEncoding(fx_.path("absent"), enc, error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(detectTextEncoding(fx_.dir(), enc, error));
  EXPECT_EQ(error, "is a directory");
}

TEST_F(FileIoTest, LinePiecesNeverSplitACharacter) {
  struct Case {
    std::string input;
    std::size_t limit;
    std::vector<std::string> pieces;
    bool utf8 = false;
  };
  const std::string ga = "\xB0\xA1";  // one two-byte character
  const std::string u8ga = "\xEA\xB0\x80", emoji = "\xF0\x9F\x98\x80";  // 가, 😀 in UTF-8
  // With limit 4, "abc" plus a two-byte character stops at 3 bytes, because the fourth would be a
  // lone lead byte; "ab" plus the same character fits exactly. In UTF-8 the piece grows instead:
  // two three-byte characters at limit 4 come out as 6 bytes, and the LF becomes a piece of its
  // own.
  const Case cases[] = {
      {"abc\nde", 10, {"abc\n", "de"}},
      {"abcdef", 4, {"abcd", "ef"}},
      {"abc" + ga + "d", 4, {"abc", ga + "d"}},
      {"ab" + ga + "d", 4, {"ab" + ga, "d"}},
      {ga + ga + ga, 3, {ga, ga, ga}},
      {"", 4, {}},
      // UTF-8: a piece runs on to the end of its last character.
      {u8ga + u8ga + "\n", 4, {u8ga + u8ga, "\n"}, true},
      {"a" + emoji + "b", 2, {"a" + emoji, "b"}, true},
      {"ab" + u8ga, 2, {"ab", u8ga}, true},
      // Stray continuation bytes end a piece three bytes past the limit at the latest.
      {std::string(6, '\x80'), 2, {std::string(5, '\x80'), std::string(1, '\x80')}, true},
  };
  for (const Case& c : cases) {
    std::FILE* f = std::fopen(put("lines", c.input).c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<std::string> pieces;
    std::string line;
    // An empty piece means the end of the file; a blank line would still hold its LF.
    for (;;) {
      readLinePiece(f, line, c.limit, c.utf8);
      if (line.empty()) break;
      pieces.push_back(line);
    }
    std::fclose(f);
    EXPECT_EQ(pieces, c.pieces) << c.input;
  }
}

TEST_F(FileIoTest, OutputFileKeepsTheOldFileUntilCommit) {
  const std::string target = put("out.txt", "old");
  {
    OutputFile out;
    std::string error;
    ASSERT_TRUE(out.open(target, error)) << error;
    std::fputs("new", out.file());
    // Not committed: the old content stays and the temporary goes.
  }
  std::string bytes, error;
  ASSERT_TRUE(readWholeFile(target, bytes, error));
  EXPECT_EQ(bytes, "old");
  ASSERT_TRUE(writeWholeFile(target, "new", error)) << error;
  ASSERT_TRUE(readWholeFile(target, bytes, error));
  EXPECT_EQ(bytes, "new");
  // The folder belongs to this test alone, so any count above one is a leftover temporary.
  std::size_t files = 0;
  for (auto& e : std::filesystem::directory_iterator(fx_.dir())) {
    (void)e;
    ++files;
  }
  EXPECT_EQ(files, 1u);  // no temporary left behind

  EXPECT_FALSE(writeWholeFile(fx_.path("no/such/dir/x"), "x", error));
  EXPECT_FALSE(error.empty());
}

TEST_F(FileIoTest, PrivateTempFileIsPrivateAndRemoved) {
  // Kept outside the block because the file object is gone when the path is checked again.
  std::string path;
  {
    PrivateTempFile t;
    std::string error;
    ASSERT_TRUE(t.create(error)) << error;
    path = t.path();
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // The mask drops the file-type bits and leaves the permissions: read and write for the owner
    // only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(Utf16Lines, CrLfEndsAndLosslessEscapes) {
  // Writes each unit low byte first, the UTF-16LE order.
  auto bytes = [](const std::u16string& s, bool bom) {
    std::string out = bom ? "\xFF\xFE" : "";
    for (char16_t u : s) {
      out.push_back(static_cast<char>(u & 0xFF));
      out.push_back(static_cast<char>(u >> 8));
    }
    return out;
  };
  EXPECT_EQ(utf16TextToCp949Lines(bytes(u"나는\r\n간다", true)), utf8ToCp949("나는\n간다\n"));
  EXPECT_EQ(utf16TextToCp949Lines(bytes(u"a\nb\n", true)), "a\nb\n");
  EXPECT_EQ(utf16TextToCp949Lines(bytes(u"", true)), "");
  // A CR without LF is ordinary text and stays; the unfinished last line gains an LF.
  EXPECT_EQ(utf16TextToCp949Lines(bytes(u"x\r", false)), "x\r\n");
  // A character CP949 lacks comes back whole.
  std::string lines = utf16TextToCp949Lines(bytes(u"é😀\n", true));
  // Only the round trip is checked, not the bytes that stand for the two characters in between.
  EXPECT_EQ(cp949ToUtf8(lines), "é😀\n");
}

}  // namespace
}  // namespace pramek

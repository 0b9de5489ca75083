#include "batch/file_analysis.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "batch/batch_fixture.h"

namespace pramek {
namespace {
using testing::isTimeText;

class FileAnalysisTest : public testing::EngineFixture {};

// The two line-by-line drivers: the full one writes each line through the result writer
// (a blank line after each result, dependency lines in style 4, UTF-16LE with ucs2le);
// the plain one writes each non-empty result and LF, always in the engine's encoding.
TEST_F(FileAnalysisTest, DriverBytesUnderEachSetting) {
  struct Case {
    const char* settings;
    DriverKind kind;
    const char* input;
    const char* expected;  // UTF-8 (UTF-16LE after FF FE when wide)
    bool wide = false;
  };
  const Case cases[] = {
      {"", DriverKind::Full, "나는\n\n간다\n", "나/NP+는/JX\n\n가/VV+ㄴ다/EF\n\n"},
      {"", DriverKind::Lines, "나는\n\n간다\n", "나/NP+는/JX\n가/VV+ㄴ다/EF\n"},
      // The read that meets the end is an empty line of its own, which shows when empty
      // results are written.
      {"preserve_newLine 1\n", DriverKind::Full, "나는\n간다\n", "나/NP+는/JX\n가/VV+ㄴ다/EF\n\n"},
      {"ucs2le 1\n", DriverKind::Full, "나는\n\n간다\n", "나/NP+는/JX\n\n가/VV+ㄴ다/EF\n\n", true},
      {"ucs2le 1\n", DriverKind::Lines, "나는\n\n간다\n", "나/NP+는/JX\n가/VV+ㄴ다/EF\n"},
      {"FILE_OUT_STYLE 4\n", DriverKind::Full, "나는 간다\n",
       "나/NP+는/JX 가/VV+ㄴ다/EF\n 1  2\t나/NP+는/JX\n 2 \t가/VV+ㄴ다/EF\n\n"},
  };
  for (const Case& c : cases) {
    const std::string what = std::string(c.settings) + (c.kind == DriverKind::Full ? "full" : "lines");
    start(c.settings);
    putCp949("in.txt", c.input);
    put("in.txt.tag", "old");
    DriverOutcome run = runFileDriver(*engine_, path("in.txt"), path("in.txt.tag"), c.kind);
    EXPECT_TRUE(run.ok()) << what << ": " << run.error;
    EXPECT_TRUE(isTimeText(run.text)) << what << ": " << run.text;
    const std::string bytes = slurp(path("in.txt.tag"));
    if (c.wide) {
      ASSERT_GE(bytes.size(), 2u) << what;
      EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << what;
      std::u16string text(reinterpret_cast<const char16_t*>(bytes.data() + 2), (bytes.size() - 2) / 2);
      EXPECT_EQ(utf16ToUtf8(text), c.expected) << what;
    } else {
      EXPECT_EQ(cp949ToUtf8(bytes), c.expected) << what;
    }
    destroyEngine(engine_);
    shutdownEngine();
  }
}

// A line longer than the driver reads at once comes in pieces, each a line of its own,
// and a piece never ends inside a two-byte character.
TEST_F(FileAnalysisTest, LongLinesAreReadInPiecesBetweenCharacters) {
  start();
  put("long.txt", std::string(120000, 'a') + "\n");
  ASSERT_TRUE(runFileDriver(*engine_, path("long.txt"), path("long.txt.tag"), DriverKind::Lines).ok());
  // 49,999 + 49,999 + 20,002 bytes: three results, each cut to one 5,000-byte eojeol.
  std::string text = slurp(path("long.txt.tag"));
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);

  // 60,000 bytes of the syllable 가: a cut after 49,999 bytes would leave a lone lead
  // byte and pair every later byte with the wrong partner.
  const std::string syllable = utf8ToCp949("가");
  std::string line;
  for (int i = 0; i < 30000; ++i) line += syllable;
  put("longko.txt", line + "\n");
  ASSERT_TRUE(runFileDriver(*engine_, path("longko.txt"), path("longko.txt.tag"), DriverKind::Lines).ok());
  text = slurp(path("longko.txt.tag"));
  const std::size_t second = text.find('\n');
  ASSERT_NE(second, std::string::npos);
  ASSERT_GE(text.size(), second + 3);
  EXPECT_EQ(text.substr(0, 2), syllable);
  EXPECT_EQ(text.substr(second + 1, 2), syllable);
}

TEST_F(FileAnalysisTest, UnreadableInputsAndUnwritableResults) {
  start();
  for (DriverKind kind : {DriverKind::Full, DriverKind::Lines}) {
    put("in.txt.tag", "old");
    DriverOutcome run = runFileDriver(*engine_, path("absent.txt"), path("in.txt.tag"), kind);
    EXPECT_EQ(run.text, "no file");
    EXPECT_FALSE(run.ok());
    EXPECT_FALSE(exists(path("in.txt.tag")));  // removed before the input was tried
  }

  DriverOutcome run = runFileDriver(*engine_, fx_.dir(), path("dir.tag"), DriverKind::Lines);
  EXPECT_EQ(run.text, "no file");
  EXPECT_EQ(run.error, "is a directory");

  putCp949("in.txt", "나는\n");
  run = runFileDriver(*engine_, path("in.txt"), path("missing/dir/out.tag"), DriverKind::Full);
  EXPECT_FALSE(run.ok());
  EXPECT_NE(run.error.find("missing/dir/out.tag"), std::string::npos) << run.error;
}

// A write that fails part-way (the file-size limit stands in for a full disk) is
// reported, and the earlier result stays as it was.
TEST_F(FileAnalysisTest, FailedWriteKeepsTheEarlierResult) {
  start();
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "나는 간다 너도 와\n";
  putCp949("big.txt", text);
  put("big.txt.tag", "earlier result");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    DriverOutcome run = runFileDriver(*engine_, path("big.txt"), path("big.txt.tag"), DriverKind::Full);
    ::_exit(run.ok() ? 0 : run.error.find("cannot write") == 0 ? 3 : 4);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
  EXPECT_EQ(slurp(path("big.txt.tag")), "earlier result");
  for (auto& e : std::filesystem::directory_iterator(fx_.dir()))
    EXPECT_EQ(e.path().filename().string().find(".big.txt.tag."), std::string::npos);
}

TEST_F(FileAnalysisTest, ChosenFileInEachEncoding) {
  start();
  putCp949("ansi.txt", "나는 간다\n너도 와\n");
  DriverOutcome run = analyzeChosenFile(*engine_, path("ansi.txt"));
  ASSERT_TRUE(run.ok()) << run.error;
  EXPECT_TRUE(isTimeText(run.text)) << run.text;
  const std::string ansiResult = slurp(path("ansi.txt.tag"));
  EXPECT_EQ(cp949ToUtf8(ansiResult), "나/NP+는/JX 가/VV+ㄴ다/EF\n\n너/NP+도/JX 오/VV+아/EF\n\n");

  // UTF-16 goes through a private copy: same ANSI result, no "ansi.txt" copy beside.
  put("wide.txt", testing::utf16File(u"나는 간다\r\n너도 와\r\n"));
  run = analyzeChosenFile(*engine_, path("wide.txt"));
  ASSERT_TRUE(run.ok()) << run.error;
  EXPECT_EQ(slurp(path("wide.txt.tag")), ansiResult);
  EXPECT_FALSE(exists(path("wideansi.txt")));

  // UTF-8 comes back as UTF-8, characters outside CP949 included.
  put("utf8.txt", "나는 간다 😀\n너도 와\n");
  run = analyzeChosenFile(*engine_, path("utf8.txt"));
  ASSERT_TRUE(run.ok()) << run.error;
  const std::string utf8Result = slurp(path("utf8.txt.tag"));
  EXPECT_NE(utf8Result.find("😀"), std::string::npos) << utf8Result;
  EXPECT_EQ(utf8Result.substr(0, utf8Result.find(' ')), "나/NP+는/JX");
  put("bom.txt", "\xEF\xBB\xBF나는\n");
  ASSERT_TRUE(analyzeChosenFile(*engine_, path("bom.txt")).ok());
  EXPECT_EQ(slurp(path("bom.txt.tag")).substr(0, 3), "\xEF\xBB\xBF");

  // An empty file is ANSI: its one empty read writes nothing, so the result is empty.
  put("empty.txt", "");
  ASSERT_TRUE(analyzeChosenFile(*engine_, path("empty.txt")).ok());
  EXPECT_TRUE(exists(path("empty.txt.tag")));
  EXPECT_EQ(slurp(path("empty.txt.tag")), "");

  // A missing file takes the UTF-16 way and ends without a log text.
  run = analyzeChosenFile(*engine_, path("absent.txt"));
  EXPECT_EQ(run.text, "");
  EXPECT_FALSE(run.ok());
  run = analyzeChosenFile(*engine_, path("report.doc"));
  EXPECT_EQ(run.text, "");
  EXPECT_NE(run.error.find("report.doc"), std::string::npos);
}

TEST_F(FileAnalysisTest, FolderAnalyzesRegularTxtFilesInNameOrder) {
  start();
  const std::string dir = path("folder with 한글");
  std::filesystem::create_directories(dir + "/sub.txt");
  auto write = [&](const std::string& name, const std::string& utf8) {
    std::ofstream(dir + "/" + name, std::ios::binary) << utf8ToCp949(utf8);
  };
  write("b.TXT", "너도 와\n");
  write("a.txt", "나는 간다\n");
  write("-dash.txt", "나는\n");
  write("notes.md", "나는\n");
  write("old.txt.tag", "x");
  std::string log, errors;
  std::vector<std::string> seen;
  int failed = analyzeFolder(*engine_, dir, log, errors, [&](const std::string& p) { seen.push_back(p); });
  EXPECT_EQ(failed, 0) << errors;
  const std::vector<std::string> expected = {dir + "/-dash.txt", dir + "/a.txt", dir + "/b.TXT"};
  EXPECT_EQ(seen, expected);
  // Header, then one "path<TAB>time N<CR><LF>" entry per file.
  ASSERT_EQ(log.rfind(kFolderLogHeader, 0), 0u);
  std::string rest = log.substr(std::string(kFolderLogHeader).size());
  for (const std::string& p : expected) {
    ASSERT_EQ(rest.rfind(p + "\t", 0), 0u) << rest;
    auto end = rest.find("\r\n");
    ASSERT_NE(end, std::string::npos);
    EXPECT_TRUE(isTimeText(rest.substr(p.size() + 1, end - p.size() - 1)));
    rest.erase(0, end + 2);
    EXPECT_TRUE(exists(resultPath(p)));
  }
  EXPECT_EQ(rest, "");
  EXPECT_EQ(cp949ToUtf8(slurp(dir + "/a.txt.tag")), "나/NP+는/JX 가/VV+ㄴ다/EF\n\n");
  EXPECT_FALSE(exists(dir + "/notes.md.tag"));
  EXPECT_FALSE(exists(dir + "/old.txt.tag.tag"));

  // A folder without text files gives only the header; a missing one fails.
  std::filesystem::create_directories(path("none"));
  EXPECT_EQ(analyzeFolder(*engine_, path("none"), log, errors), 0);
  EXPECT_EQ(log, kFolderLogHeader);
  EXPECT_EQ(analyzeFolder(*engine_, path("absent"), log, errors), -1);
  EXPECT_NE(errors.find(path("absent")), std::string::npos);
}

TEST_F(FileAnalysisTest, DroppedFilesLogResultPathsAndTimes) {
  start();
  putCp949("a.txt", "나는 간다\n");
  putCp949("b c.txt", "너도 와\n\n");
  std::string log, errors;
  int failed = analyzeDroppedFiles(
      *engine_, {path("a.txt"), path("b c.txt"), path("absent.txt"), path("x.doc")}, log, errors);
  EXPECT_EQ(failed, 2);
  EXPECT_NE(errors.find(path("absent.txt")), std::string::npos);
  EXPECT_NE(errors.find(path("x.doc")), std::string::npos);
  // Each entry: result path, TAB, "분석 완료..", CR LF, driver text, CR LF.
  std::string expected;
  std::string rest = log;
  for (const char* name : {"a.txt", "b c.txt", "absent.txt"}) {
    std::string head = path(name) + ".tag\t분석 완료..\r\n";
    ASSERT_EQ(rest.rfind(head, 0), 0u) << rest;
    rest.erase(0, head.size());
    auto end = rest.find("\r\n");
    std::string text = rest.substr(0, end);
    if (std::string(name) == "absent.txt") EXPECT_EQ(text, "no file");
    else EXPECT_TRUE(isTimeText(text)) << text;
    rest.erase(0, end + 2);
  }
  EXPECT_EQ(rest, "");
  EXPECT_EQ(cp949ToUtf8(slurp(path("b c.txt.tag"))), "너/NP+도/JX 오/VV+아/EF\n");
}

TEST_F(FileAnalysisTest, LongLineIsAnalyzedWithoutLosingCharacters) {
  start("FILE_OUT_STYLE 0\n");
  // 200,000 bytes of two-byte characters with an odd ASCII prefix, so that a piece
  // boundary would fall inside a character.
  std::string line = "a";
  while (line.size() < 200000) line += utf8ToCp949("나는 ");
  line += "\n";
  put("long.txt", line);
  DriverOutcome run = runFileDriver(*engine_, path("long.txt"), path("long.tag"), DriverKind::Lines);
  ASSERT_TRUE(run.ok()) << run.error;
  const std::string out = cp949ToUtf8(slurp(path("long.tag")));
  // A character cut in two would come out as a stray U+FF80..U+FFFF unit.
  EXPECT_EQ(out.find("\xEF\xBE"), std::string::npos);
  EXPECT_EQ(out.find("\xEF\xBF"), std::string::npos);
  EXPECT_NE(out.find("나/NP+는/JX"), std::string::npos);
}

// UTF-16 results (ucs2le 1) keep every character of a line that also holds characters
// CP949 lacks: those cross the engine as escape triples, which once made the line's whole
// conversion fail and turned its Hangul into half-width forms (정 -> U+FFC1 U+FFA4).
TEST_F(FileAnalysisTest, WideResultKeepsEveryCharacterOfABridgedLine) {
  struct Case {
    const char* line;
    std::vector<std::string> kept;  // each must appear in the line's result
  };
  const std::vector<Case> cases = {
      {"정규직•비정규직", {"정", "규", "직", "•", "비"}},
      {"나는 😀 간다", {"나", "는", "😀", "가"}},
      {"𠀀 가 𠀀", {"𠀀", "가"}},
      {"café 가é", {"caf", "é", "가"}},
      {"나\xFF\xFE는 가", {"나", "\xFF\xFE", "는", "가"}},
  };
  std::string utf8Text = "\xEF\xBB\xBF";  // the mark keeps the invalid bytes a UTF-8 file
  std::u16string wideText;
  for (const Case& c : cases) {
    utf8Text += std::string(c.line) + "\n";
    // Invalid bytes have no UTF-16 form: that file holds the other lines.
    if (isValidUtf8(c.line)) wideText += utf8ToUtf16(c.line) + u"\r\n";
  }
  put("utf8.txt", utf8Text);
  put("wide.txt", testing::utf16File(wideText));
  start("ucs2le 1\n");

  DriverOutcome run = runFileDriverAs(*engine_, path("utf8.txt"), path("utf8.tag"), DriverKind::Full,
                                      TextEncoding::Utf8);
  ASSERT_TRUE(run.ok()) << run.error;
  const std::string fromUtf8 = slurp(path("utf8.tag"));
  run = analyzeChosenFile(*engine_, path("wide.txt"));
  ASSERT_TRUE(run.ok()) << run.error;
  const std::string wideBytes = slurp(path("wide.txt.tag"));
  ASSERT_GE(wideBytes.size(), 2u);
  ASSERT_EQ(wideBytes.substr(0, 2), "\xFF\xFE");
  std::u16string units;
  for (std::size_t i = 2; i + 1 < wideBytes.size(); i += 2)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(wideBytes[i]) |
                                          (static_cast<unsigned char>(wideBytes[i + 1]) << 8)));
  for (char16_t u : units) EXPECT_LT(u, 0xFF80) << "half-width unit " << std::hex << int(u);
  const std::string fromWide = utf16ToUtf8(units);

  for (const std::string& out : {fromUtf8, fromWide}) {
    // A stray sign-extended byte is a U+FF80..U+FFFF unit, EF BE xx / EF BF xx in UTF-8.
    EXPECT_EQ(out.find("\xEF\xBE"), std::string::npos) << out;
    EXPECT_EQ(out.find("\xEF\xBF"), std::string::npos) << out;
  }
  for (const Case& c : cases) {
    for (const std::string& piece : c.kept) {
      EXPECT_NE(fromUtf8.find(piece), std::string::npos) << c.line << ": " << piece << "\n" << fromUtf8;
      if (isValidUtf8(c.line)) {
        EXPECT_NE(fromWide.find(piece), std::string::npos) << c.line << ": " << piece << "\n" << fromWide;
      }
    }
  }
  // The UTF-8 result is the same text whether the engine's result went through UTF-16 or not.
  destroyEngine(engine_);
  shutdownEngine();
  start();
  run = runFileDriverAs(*engine_, path("utf8.txt"), path("narrow.tag"), DriverKind::Full,
                        TextEncoding::Utf8);
  ASSERT_TRUE(run.ok()) << run.error;
  EXPECT_EQ(fromUtf8, slurp(path("narrow.tag")));
}

}  // namespace
}  // namespace pramek

// The pramek subcommands as a user runs them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>

#include <thread>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "batch/batch_fixture.h"
#include "document/document.h"
#include "lexicon/pair_writer.h"
#include "parser/attachment.h"
#include "parser/parser.h"
#include "text/codepage.h"

namespace pramek {
namespace {

// Runs the built pramek binary through the shell inside the fixture's folder. Tests put their
// input files there, call run(), then check the exit status, the captured streams and the result
// files.
class CliTest : public testing::EngineFixture {
 protected:
  // Neither this nor TearDown calls the base version; the tests use the fixture's fx_ and helpers
  // directly. A skip here keeps the test body from running, so config_ may stay unset when the
  // binary is absent.
  void SetUp() override {
    binary_ = std::string(PRAMEK_BINARY_DIR) + "/cli/pramek";
    if (!std::filesystem::exists(binary_)) GTEST_SKIP() << "pramek not built";
    config_ = fx_.config();
  }
  void TearDown() override {}
  // Runs pramek with `args` (shell words); returns the exit status, output in out/err.
  int run(const std::string& args, std::string* out = nullptr, std::string* err = nullptr) {
    // The two capture files have fixed names in the fixture's folder and are overwritten by the
    // next run, so a test must not name its own files stdout or stderr.
    const std::string o = path("stdout"), e = path("stderr");
    // args goes in unquoted so that a test can pass a redirection such as "< a.txt" as well as
    // options. The paths stand in single quotes and so must not contain one themselves.
    std::string cmd = "cd '" + fx_.dir() + "' && '" + binary_ + "' --config '" + config_ + "' " + args +
                      " > '" + o + "' 2> '" + e + "'";
    int status = std::system(cmd.c_str());
    if (out) *out = slurp(o);
    if (err) *err = slurp(e);
    // -1 means the shell did not exit normally or could not be started; it cannot be confused with
    // a real exit status, which is 0 to 255.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Both are used after the cd in run(), so they have to be absolute paths.
  std::string binary_, config_;
};

TEST_F(CliTest, AnalyzeFilesFoldersAndStandardInput) {
  put("a.txt", "나는 간다\n너도 와\n");
  std::string out, err;
  ASSERT_EQ(run("analyze a.txt", &out, &err), 0) << err;
  // Without -o the result goes beside the input, with .tag added to the full name. Each input line
  // gives one result line followed by an empty one.
  EXPECT_EQ(slurp(path("a.txt.tag")), "나/NP+는/JX 가/VV+ㄴ다/EF\n\n너/NP+도/JX 오/VV+아/EF\n\n");

  // Several workers give the same bytes as one.
  std::string big;
  // Every third line, from the first on, is the longer one: 1000 lines of 18 bytes and 2000 of 14,
  // so 46000 bytes. Differing lines make results written out of order visible in the comparison.
  for (int i = 0; i < 3000; ++i) big += i % 3 ? "나는 간다\n" : "너도 와 학교\n";
  put("big.txt", big);
  std::string one, eight;
  ASSERT_EQ(run("analyze -j 1 -o - big.txt", &one), 0);
  // The workers may finish in any order, but the output has to follow the input order, byte for
  // byte.
  ASSERT_EQ(run("analyze -j 8 -o - big.txt", &eight), 0);
  EXPECT_EQ(one, eight);
  EXPECT_GT(one.size(), big.size());
  // More batches than the ring holds, an odd number of workers, a result file.
  std::string many;
  // Twelve copies make 36000 lines, about 552 KB.
  for (int i = 0; i < 12; ++i) many += big;
  put("many.txt", many);
  // Here one is filled again, as the single-worker reference for many.txt; the comparison with the
  // three-worker file below depends on it.
  ASSERT_EQ(run("analyze -j 1 -o - many.txt", &one), 0);
  ASSERT_EQ(run("analyze -j 3 many.txt", nullptr, &err), 0) << err;
  EXPECT_EQ(slurp(path("many.txt.tag")), one);

  // A full standard output stops the workers and fails; nothing hangs.
  const std::string full = "cd '" + fx_.dir() + "' && '" + binary_ + "' --config '" + config_ +
                           "' analyze -j 4 -o - many.txt > /dev/full 2> full.err";
  // Every write to /dev/full fails with "no space left". The command is built by hand because
  // run() sends standard output to its own capture file, which would override this target.
  const int status = std::system(full.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(slurp(path("full.err")).find("standard output"), std::string::npos)
      << slurp(path("full.err"));

  // The origin-2 layout lists the guessed words after each result.
  put("guess.txt", "나는 뷁뛟을 간다\n");
  ASSERT_EQ(run("--set file_out_origin=2 analyze guess.txt", nullptr, &err), 0) << err;
  // The newline before the word matters: inside the result line the word follows a space, so a
  // match shows it at the start of a line of its own.
  EXPECT_NE(slurp(path("guess.txt.tag")).find("\n뷁뛟"), std::string::npos)
      << slurp(path("guess.txt.tag"));

  // After -- a leading dash no longer marks an option. The file does not exist yet, so the error
  // has to name it as a file; the same command succeeds once the file is there.
  ASSERT_EQ(run("analyze -o out.tag -- -dash.txt", nullptr, &err), 1);
  EXPECT_NE(err.find("-dash.txt"), std::string::npos) << err;
  put("-dash.txt", "나는\n");
  ASSERT_EQ(run("analyze -o out.tag -- -dash.txt", nullptr, &err), 0) << err;
  EXPECT_EQ(slurp(path("out.tag")), "나/NP+는/JX\n\n");

  // Standard input to standard output, and JSON lines.
  ASSERT_EQ(run("analyze < a.txt", &out), 0);
  EXPECT_EQ(out, "나/NP+는/JX 가/VV+ㄴ다/EF\n\n너/NP+도/JX 오/VV+아/EF\n\n");
  ASSERT_EQ(run("analyze --format json < a.txt", &out), 0);
  // JSON output holds one object per line, so the text up to the first newline parses by itself.
  auto first = nlohmann::json::parse(out.substr(0, out.find('\n')));
  EXPECT_EQ(first["line"], 1);
  const auto& second = first["sentences"][0]["eojeols"][1];
  EXPECT_EQ(second["surface"], "간다");
  EXPECT_EQ(second["morphemes"][1]["tag"], "EF");
  EXPECT_EQ(second["status"], "FWD");
  // "나는" is 6 bytes in UTF-8 and the space is one more, which puts "간다" at byte 7; counted in
  // characters it is 2 + 1 = 3.
  EXPECT_EQ(second["byteBegin"], 7);  // offsets into the input line
  EXPECT_EQ(second["begin"], 3);
  ASSERT_EQ(run("analyze --format conllu --dependency -o - a.txt", &out), 0);
  // Heads are numbered from 1 and 0 marks the root: "나는" depends on word 2, and "간다" is the root.
  // The searched text stops after the relation, leaving the later columns open.
  EXPECT_NE(out.find("1\t나는\t나+는\tPRON\tNP+JX\t_\t2\tdep\t"), std::string::npos) << out;
  EXPECT_NE(out.find("2\t간다\t가+ㄴ다\tVERB\tVV+EF\t_\t0\troot\t"), std::string::npos) << out;

  // A folder: one log line per text file.
  std::filesystem::create_directories(path("docs"));
  put("docs/x.txt", "나는\n");
  ASSERT_EQ(run("analyze docs", &out), 0);
  // The time varies from run to run, so the expected tail is taken from the output itself. What is
  // pinned is the shape: a first line, an empty line, then the file name, a tab and "time ". If
  // "time " were absent, find() + 1 would wrap to 0 and the comparison would fail.
  EXPECT_EQ(out.substr(out.find('\n')), "\n\ndocs/x.txt\t" +
                                            out.substr(out.find("\ttime ") + 1));
  EXPECT_TRUE(exists(path("docs/x.txt.tag")));
}

TEST_F(CliTest, FailuresNameTheFileAndExitNonZero) {
  std::string err;
  struct Case {
    std::string args, mention;
  };
  put("a.txt", "나는\n");
  std::filesystem::create_directories(path("dir"));
  // All names are relative to the fixture's folder, where run() starts. The folder dir stays
  // empty, so it serves both as a path that is no file and as a folder with nothing to analyze.
  const Case cases[] = {
      {"analyze absent.txt", "absent.txt"},
      {"analyze -o no/such/dir/out.tag a.txt", "no/such/dir/out.tag"},
      {"analyze -o a.txt a.txt", "a.txt"},
      {"analyze a.txt absent.txt", "absent.txt"},
      {"evaluate absent.txt", "absent.txt"},
      {"evaluate dir", "is a directory"},
      {"new-words absent.txt", "absent.txt"},
      {"keywords dir", "is a directory"},
      {"analyze dir", "no .txt file found"},
  };
  for (const Case& c : cases) {
    EXPECT_NE(run(c.args, nullptr, &err), 0) << c.args;
    // The mention is looked for in standard error alone, so a reason printed to standard output
    // would not count.
    EXPECT_NE(err.find(c.mention), std::string::npos) << c.args << ": " << err;
  }
  EXPECT_EQ(slurp(path("a.txt")), "나는\n");  // the input survives -o onto itself
  // The batch log keeps its line for the missing file; the reason goes to standard error.
  std::string out;
  EXPECT_EQ(run("analyze a.txt absent.txt", &out, &err), 1);
  // The log names the result file, absent.txt.tag, whereas standard error names the input,
  // absent.txt.
  EXPECT_NE(out.find("absent.txt.tag\t분석 완료..\nno file\n"), std::string::npos) << out;
  EXPECT_NE(err.find("absent.txt: No such file or directory"), std::string::npos) << err;
}

TEST_F(CliTest, ResultTargetsThatAreNotPlainFilesSurvive) {
  put("a.txt", "나는 간다\n");
  std::string expected, err;
  // The result on standard output is the reference for what the link target, the kept file and the
  // FIFO must receive.
  ASSERT_EQ(run("analyze -o - a.txt", &expected), 0);
  ASSERT_FALSE(expected.empty());
  // lstat rather than stat, so that a link reports itself and not its target. If the call fails,
  // the zeroed st gives mode 0 and the type checks after it fail as well.
  auto modeOf = [](const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode;
  };

  // A link is followed: its target gets the result, the link stays.
  put("real.tag", "old");
  // The relative target is resolved from the link's own folder, so it means the real.tag beside
  // it, wherever the test runs.
  ASSERT_EQ(::symlink("real.tag", path("link.tag").c_str()), 0);
  ASSERT_EQ(run("analyze -o link.tag a.txt", nullptr, &err), 0) << err;
  EXPECT_TRUE(S_ISLNK(modeOf(path("link.tag"))));
  EXPECT_EQ(slurp(path("real.tag")), expected);

  // An existing result keeps its mode.
  put("kept.tag", "old");
  ASSERT_EQ(::chmod(path("kept.tag").c_str(), 0640), 0);
  ASSERT_EQ(run("analyze -o kept.tag a.txt", nullptr, &err), 0) << err;
  // The mask drops the file type bits and leaves the permissions. With the common umask of 022 a
  // newly created file would have 0644, so 0640 shows that the mode was carried over.
  EXPECT_EQ(modeOf(path("kept.tag")) & 07777, 0640u);
  EXPECT_EQ(slurp(path("kept.tag")), expected);

  // A character device is written to, not replaced (with root, a null device of our own).
  std::string device = "/dev/null";
  // Root could really replace /dev/null for the whole system, so it gets its own node with device
  // number 1, 3, which is the null device on Linux. Other users may not create such nodes and use
  // the system's.
  if (::geteuid() == 0) {
    device = path("null");
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
  }
  ASSERT_EQ(run("analyze -o '" + device + "' a.txt", nullptr, &err), 0) << err;
  EXPECT_TRUE(S_ISCHR(modeOf(device)));

  // A FIFO's reader gets the result and the FIFO stays.
  ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
  std::string received;
  // Opening a FIFO blocks until its other end is opened too, so the reader needs its own thread
  // while run() waits for the writer.
  std::thread reader([&] { received = slurp(path("pipe")); });
  // The status is stored and checked after the join: an assertion that returned earlier would
  // destroy a joinable thread and end the whole test program, and received may not be read before
  // the join either.
  const int status = run("analyze -o pipe a.txt", nullptr, &err);
  reader.join();
  EXPECT_EQ(status, 0) << err;
  EXPECT_EQ(received, expected);
  EXPECT_TRUE(S_ISFIFO(modeOf(path("pipe"))));
}

TEST_F(CliTest, NulBytesLoseNothingAndLineFormatsHoldNoRawControls) {
  // The length is given because a plain C string would end at the NUL. It counts 12 + 1 + 1 bytes
  // up to "방에", 6 + 1 + 1 up to the last word, and 16 + 1 for that word, its period and the
  // newline: 39.
  put("nul.txt", std::string("아버지가\0 방에\x01 들어가신다.\n", 39));
  std::string out, err;
  // With no subcommand, standard input is analyzed and each result ends in a single newline,
  // without the empty line that analyze adds.
  ASSERT_EQ(run("< nul.txt", &out, &err), 0) << err;
  // The text after the NUL is analyzed too.
  EXPECT_EQ(out, std::string("아버지가/NNG+\0/SW 방에/NNG+\x01/SW 들어가신다/NNG+./SF\n", 63)) << out;
  ASSERT_EQ(run("analyze -o - nul.txt", &out, &err), 0) << err;
  EXPECT_NE(out.find("들어가신다/NNG+./SF"), std::string::npos) << out;

  ASSERT_EQ(run("analyze --format conllu < nul.txt", &out, &err), 0) << err;
  // In CoNLL-U, control characters appear as their visible Unicode pictures: ␀ for NUL and ␁ for
  // byte 1.
  EXPECT_NE(out.find("1\t아버지가␀\t"), std::string::npos) << out;
  EXPECT_NE(out.find("2\t방에␁\t"), std::string::npos) << out;
  // Tab and newline are the format's own separators and so are allowed. The cast is needed because
  // UTF-8 bytes are negative where char is signed and would count as below 0x20.
  for (char c : out) EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') || c == 0x7F);

  ASSERT_EQ(run("analyze --format json < nul.txt", &out, &err), 0) << err;
  // Here a raw tab is wrong too, since JSON strings must escape it; the newline remains as the
  // separator between objects.
  for (char c : out) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n');
  auto j = nlohmann::json::parse(out.substr(0, out.find('\n')));
  // The NUL has to survive escaping and parsing: four syllables of 3 bytes and the NUL make 13.
  EXPECT_EQ(j["sentences"][0]["eojeols"][0]["surface"], std::string("아버지가\0", 13));
  EXPECT_EQ(j["sentences"][0]["eojeols"][2]["surface"], "들어가신다.");
}

// UTF-16 bytes of UTF-8 text, with its byte-order mark.
std::string utf16Bytes(const std::string& utf8, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  // Works unit by unit, so a character outside the basic plane is written as its two surrogates in
  // turn.
  for (char16_t u : utf8ToUtf16(utf8)) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    // The braces build a string of exactly two bytes, even if one is zero. '나' (U+B098) gives B0
    // 98 in big-endian order and 98 B0 in little-endian; a newline gives 00 0A or 0A 00.
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

TEST_F(CliTest, PipesAndFifosAreReadOnceAsStreams) {
  put("a.txt", "나는 간다\n너도 와\n");
  std::string expected, out, err;
  ASSERT_EQ(run("analyze -o - a.txt", &expected), 0);
  ASSERT_FALSE(expected.empty());
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
  const std::string pramek = "'" + binary_ + "' --config '" + config_ + "'";
  struct Case {
    std::string name, command;
  };
  // The FIFO writers run in the background because their open blocks until pramek opens the other
  // end. The first case needs bash, as <( ) is not part of plain sh. The last two cases use the
  // same FIFO one after the other.
  const Case cases[] = {
      {"process substitution", "bash -c \"" + pramek + " analyze -o - <(cat a.txt)\""},
      {"/dev/stdin on a pipe", "cat a.txt | " + pramek + " analyze -o - /dev/stdin"},
      {"named FIFO", "(cat a.txt > fifo &); " + pramek + " analyze -o - fifo"},
      {"CP949 through a FIFO", "(iconv -f UTF-8 -t CP949 a.txt > fifo &); " + pramek + " analyze -o - fifo"},
  };
  for (const Case& c : cases) {
    const std::string o = path("stdout");
    // The whole command becomes one single-quoted argument of sh -c, so each quote inside it turns
    // into '\'': close, escaped quote, reopen. Opening a FIFO a second time could wait forever for
    // a writer; timeout ends that after 60 seconds with a non-zero status.
    const std::string cmd = "cd '" + fx_.dir() + "' && timeout 60 sh -c '" + [&] {
      std::string q;
      for (char ch : c.command) q += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
      return q;
    }() + "' > '" + o + "' 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << c.name << ": " << slurp(o);
    // Standard error goes into the same file, so equality also means that no warning was printed.
    EXPECT_EQ(slurp(o), expected) << c.name;
  }
}

TEST_F(CliTest, ByteOrderMarksTellTheEncoding) {
  const std::string text = "나는 간다\n너도 와\n";
  put("a.txt", text);
  std::string expectedText, expectedFile, out, err;
  // Two references are needed: the bare command and analyze lay out the same results differently.
  ASSERT_EQ(run("< a.txt", &expectedText), 0);
  ASSERT_EQ(run("analyze < a.txt", &expectedFile), 0);
  struct Case {
    std::string name, bytes;
  };
  const Case cases[] = {
      {"UTF-8 mark", "\xEF\xBB\xBF" + text},
      {"UTF-16LE mark", utf16Bytes(text, false)},
      {"UTF-16BE mark", utf16Bytes(text, true)},
  };
  for (const Case& c : cases) {
    put("in.txt", c.bytes);
    ASSERT_EQ(run("< in.txt", &out, &err), 0) << c.name << err;
    EXPECT_EQ(out, expectedText) << c.name;  // no \ufeff glued to the first word
    ASSERT_EQ(run("analyze < in.txt", &out, &err), 0) << c.name << err;
    EXPECT_EQ(out, expectedFile) << c.name;
    ASSERT_EQ(run("analyze -o - in.txt", &out, &err), 0) << c.name << err;
    EXPECT_EQ(out, expectedFile) << c.name;
  }
}

TEST_F(CliTest, FileAnalysisIsTheLibrarysForOneFileAndManyWorkers) {
  const std::string text = "나는 간다\n너도 와\n";
  putCp949("ansi.txt", text);
  std::string err;
  ASSERT_EQ(run("analyze ansi.txt", nullptr, &err), 0) << err;
  // The result in the engine's code page is the reference for all the later runs, whatever the
  // encoding of their input.
  const std::string ansiResult = slurp(path("ansi.txt.tag"));
  ASSERT_FALSE(ansiResult.empty());
  // A UTF-16 input (either byte order) gives the result in the engine's code page with
  // ucs2le 0, as a file analysis does; in a folder too.
  std::filesystem::create_directories(path("docs"));
  put("docs/le.txt", utf16Bytes(text, false));
  put("docs/be.txt", utf16Bytes(text, true));
  for (const char* name : {"docs/le.txt", "docs/be.txt"}) {
    ASSERT_EQ(run(std::string("analyze ") + name, nullptr, &err), 0) << err;
    EXPECT_EQ(slurp(path(name) + ".tag"), ansiResult) << name;
    ASSERT_EQ(run(std::string("analyze -j 4 ") + name, nullptr, &err), 0) << err;
    EXPECT_EQ(slurp(path(name) + ".tag"), ansiResult) << name << " with four workers";
    // Removing the result makes the folder run below create it again; a leftover file would pass
    // the check by itself.
    std::filesystem::remove(path(name) + ".tag");
  }
  ASSERT_EQ(run("analyze docs", nullptr, &err), 0) << err;
  EXPECT_EQ(slurp(path("docs/le.txt.tag")), ansiResult);
  EXPECT_EQ(slurp(path("docs/be.txt.tag")), ansiResult);

  // ucs2le 1: UTF-16LE with its mark, from one worker and from several alike.
  ASSERT_EQ(run("--set ucs2le=1 analyze ansi.txt", nullptr, &err), 0) << err;
  const std::string wide = slurp(path("ansi.txt.tag"));
  EXPECT_EQ(wide.substr(0, 2), "\xFF\xFE");
  ASSERT_EQ(run("--set ucs2le=1 analyze -j 4 ansi.txt", nullptr, &err), 0) << err;
  EXPECT_EQ(slurp(path("ansi.txt.tag")), wide);
  std::u16string units;
  // Starts at 2 to skip the byte-order mark and joins each pair with the low byte first: 98 B0
  // gives 0xB098. The unsigned casts keep a byte such as 0x98 from being sign-extended into the
  // high half.
  for (std::size_t i = 2; i + 1 < wide.size(); i += 2)
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(wide[i]) |
                                          (static_cast<unsigned char>(wide[i + 1]) << 8)));
  EXPECT_EQ(utf16ToUtf8(units), cp949ToUtf8(ansiResult));
}

TEST_F(CliTest, DocumentsGiveTaggedCopiesAndNumberedParagraphs) {
  document::Error error;
  ASSERT_TRUE(document::writeRowsAsDocument({"나는 간다", "", "너도 와"}, path("report.docx"), error));
  put("a.txt", "나는\n");
  std::string out, err;
  ASSERT_EQ(run("analyze report.docx", &out, &err), 0) << err;
  document::Document tagged;
  // A document's result is a new document with "tag" put before the extension, unlike the .tag
  // added after a text file's name.
  ASSERT_TRUE(tagged.open(path("reporttag.docx"), document::Format::Docx, error)) << error.message;
  // The empty paragraph is kept in the copy, so the third input paragraph is still at index 2.
  // Stopping here on a wrong count keeps the indexing below in range.
  ASSERT_EQ(tagged.paragraphs().size(), 3u);
  EXPECT_EQ(tagged.paragraphs()[0].text, "나/NP+는/JX 가/VV+ㄴ다/EF");
  EXPECT_EQ(tagged.paragraphs()[2].text, "너/NP+도/JX 오/VV+아/EF");
  EXPECT_FALSE(exists(path("report.docx.tag")));

  // Paragraph numbers count every paragraph, the empty one too.
  ASSERT_EQ(run("analyze --format json report.docx -o -", &out, &err), 0) << err;
  // Everything after the first newline is parsed as one value, which fails if more objects follow.
  // The empty paragraph therefore gives no object, yet the next one is still numbered 3.
  auto second = nlohmann::json::parse(out.substr(out.find('\n') + 1));
  EXPECT_EQ(second["paragraph"], 3);
  EXPECT_EQ(second["sentences"][0]["eojeols"][0]["surface"], "너도");
  ASSERT_EQ(run("analyze --format conllu report.docx -o -", &out, &err), 0) << err;
  EXPECT_NE(out.find("# paragraph = 3\n# sent_id = 3-1\n# text = 너도 와\n"), std::string::npos) << out;
  ASSERT_EQ(run("analyze -o - report.docx", &out, &err), 0) << err;
  // Plain output skips the empty paragraph as well: two results, with no gap for the one between
  // them.
  EXPECT_EQ(out, "나/NP+는/JX 가/VV+ㄴ다/EF\n\n너/NP+도/JX 오/VV+아/EF\n\n");

  // Text files and documents together: the multi-file log.
  ASSERT_EQ(run("analyze a.txt report.docx", &out, &err), 0) << err;
  EXPECT_EQ(out.substr(0, out.find('\n')), "a.txt.tag\t분석 완료..");
  EXPECT_NE(out.find("\nreporttag.docx\t분석 완료..\n"), std::string::npos) << out;

  // A damaged document: its name and the cause, nothing written.
  put("bad.odt", "PK garbage");
  // A document format such as ODT is a zip archive, and those begin with "PK"; this file has the
  // first two bytes right and nothing usable after them.
  ASSERT_EQ(run("analyze bad.odt", &out, &err), 1);
  EXPECT_NE(err.find("bad.odt: "), std::string::npos) << err;
  EXPECT_FALSE(exists(path("badtag.odt")));
}

TEST_F(CliTest, CorpusTools) {
  put("test_sentence_01.txt", utf8ToCp949("나는 간다\n"));
  put("answer_01.txt", utf8ToCp949("나/NP+는/JX 가/VV+ㄴ다/EF\n"));
  std::string out, err;
  // The command names just the test file. The answers come from answer_01.txt and the result goes
  // to result_01.txt, matched by the shared 01.
  ASSERT_EQ(run("evaluate -j 2 test_sentence_01.txt", &out, &err), 0) << err;
  // rfind with position 0 can match at the very start alone, so this is a "starts with" check; the
  // rest of the report is left open.
  EXPECT_EQ(out.rfind("총 어절 수 : 2\n정답과 일치한 어절 수 : 2\n", 0), 0u) << out;
  EXPECT_TRUE(exists(path("result_01.txt")));
  put("words.txt", utf8ToCp949("먹방 나는\n"));
  ASSERT_EQ(run("new-words words.txt", &out, &err), 0) << err;
  // "나는" is analyzable with the dictionary and is not listed. The file is written in CP949, hence
  // the conversion before comparing.
  EXPECT_EQ(cp949ToUtf8(slurp(path("new_word.txt"))), "먹방\n먹방/NNG\n\n");
  ASSERT_EQ(run("keywords words.txt", &out, &err), 0) << err;
  EXPECT_EQ(cp949ToUtf8(slurp(path("keyword_n.txt"))), "먹방/NNG 1.000000 1\n\t먹방 먹방/NNG 1.000000\n");

  // A stop-word list in UTF-8 (or UTF-16) is read as such.
  for (const std::string& stop : {std::string("먹방\n"), utf16Bytes("먹방\n", false)}) {
    put("stop.txt", stop);
    ASSERT_EQ(run("keywords --stop-words stop.txt words.txt", &out, &err), 0) << err;
    // The earlier run left "먹방" in this file, so empty content also means the old keywords are
    // gone.
    EXPECT_EQ(slurp(path("keyword_n.txt")), "") << "the stop word is left out";
  }
}

// One test set: test and answer hold the raw bytes of the two files, already in the encoding that
// name describes. Tests that declare a local Case of their own hide this one.
struct Case {
  std::string name, test, answer;
};

TEST_F(CliTest, EvaluateReadsUtf8TestSetsAndNeverPrintsNaN) {
  // The same test set in CP949, in UTF-8 and in UTF-16 scores the same.
  const Case cases[] = {
      {"CP949", utf8ToCp949("나는 간다\n"), utf8ToCp949("나/NP+는/JX 가/VV+ㄴ다/EF\n")},
      {"UTF-8", "나는 간다\n", "나/NP+는/JX 가/VV+ㄴ다/EF\n"},
      {"UTF-8 answers with a mark", utf8ToCp949("나는 간다\n"), "\xEF\xBB\xBF나/NP+는/JX 가/VV+ㄴ다/EF\n"},
      {"UTF-16", utf16Bytes("나는 간다\n", false), utf16Bytes("나/NP+는/JX 가/VV+ㄴ다/EF\n", false)},
  };
  // The third case mixes encodings, CP949 sentences with UTF-8 answers, so the encoding has to be
  // recognized for each file separately and not once for the set.
  for (const Case& c : cases) {
    put("test_sentence_01.txt", c.test);
    put("answer_01.txt", c.answer);
    std::string out, err;
    ASSERT_EQ(run("evaluate -j 2 test_sentence_01.txt", &out, &err), 0) << c.name << err;
    EXPECT_EQ(out.rfind("총 어절 수 : 2\n정답과 일치한 어절 수 : 2\n전체 시스템 정확률 : 100.0000%\n", 0), 0u)
        << c.name << out;
    // Classes and statuses without an eojeol show a dash, never NaN.
    EXPECT_EQ(out.find("nan"), std::string::npos) << c.name << out;
    // Both words are Hangul, so the noHan class has 0 of 0, a division that would give NaN in
    // floating point.
    EXPECT_NE(out.find("noHan 0/0 = –\n"), std::string::npos) << c.name << out;
    const std::string result = slurp(path("result_01.txt"));
    EXPECT_EQ(result.find("nan"), std::string::npos) << c.name << result;
    EXPECT_NE(result.find("noHan"), std::string::npos) << c.name;
  }
}

// eval-deps scores the rule chain alone while the dictionary has no attachment model, and
// both parsers side by side once it has one; raw and head-final trees either way.
TEST_F(CliTest, EvalDepsReportsBothParsersWhenTheModelIsThere) {
  const std::string gold = PRAMEK_TEST_DATA "/eval/dep_fixtures/quote_tree.conllu";
  std::string out, err;
  // This run has to come before the model is written below, because it checks the report without
  // the learned columns. The 6 in the "all" row is the number of eojeols in the sentence.
  ASSERT_EQ(run("eval-deps --tags both '" + gold + "'", &out, &err), 0) << err;
  EXPECT_NE(out.find("analyses: tagger"), std::string::npos) << out;
  EXPECT_NE(out.find("analyses: gold"), std::string::npos) << out;
  EXPECT_NE(out.find("rules raw   rules head-final\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("learned"), std::string::npos) << out;
  EXPECT_NE(out.find("  all                    6 "), std::string::npos) << out;

  // A model trained on the sentence itself, written as the builder writes it.
  TaggedSentence s = taggedSentenceFromLine(utf8ToCp949(
      "\"/SS+미국/NNP 정부/NNG+가/JKS 서울/NNP+(/SS+한국/NNP+)/SS 회의/NNG+를/JKO "
      "열/VV+었/EP+다/EF+\"/SS+고/JKQ 말하/VV+였/EP+다/EF+./SF"));
  for (Candidate& c : s) parseMorphemes(c);
  AttachmentTrainingOptions options;
  options.bits = 12;
  AttachmentTrainer trainer(options);
  // The last list gives each word's head counted from 0, with -1 for the root: "정부가" (1) goes to
  // "열었다" (4), which goes to "말하였다" (5), the root. All the lists need one entry for each of the
  // six eojeols.
  trainer.add(makeAttachmentSentence(s, {1, 2, 3, 4, 5, 5}, {1, 1, 1, 1, 1, 1}), {1, 4, 3, 4, 5, -1});
  AttachmentTrainingStats stats;
  const std::vector<PairRecord> records = encodeAttachmentModel(trainer.train(stats));
  std::string error;
  // The folder and the pair name are joined without a separator, so one of them has to supply the
  // slash. The pair must lie in the fixture's folder for the next run to find it.
  ASSERT_TRUE(writePair(fx_.dir() + kAttachmentPairName, records, chooseModuli(records.size()), &error))
      << error;
  // parser_model=0 does not take the learned columns out of the report: the comparison shows both
  // parsers whenever the model is there.
  ASSERT_EQ(run("eval-deps --set parser_model=0 '" + gold + "'", &out, &err), 0) << err;
  EXPECT_NE(out.find("rules raw        learned raw   rules head-final learned head-final\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("most frequent errors"), std::string::npos) << out;
  EXPECT_EQ(err.find("dependency model"), std::string::npos) << err;
}

}  // namespace
}  // namespace pramek

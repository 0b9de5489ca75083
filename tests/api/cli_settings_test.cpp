// The command line's --set and configuration-file checks, which use the library's key table.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Runs the built command-line program as a child process and checks its exit status and what it
// printed: refused settings, a configuration value out of range, the help text, and agreement
// between the output formats. Tests go through run(), which sends the program's two streams to
// files in dir_ and reads them back. The format tests write one input line, collect three results
// with runAllFormats() and use joined() to cut the matching field out of the structured ones.
class CliSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    binary_ = std::string(PRAMEK_BINARY_DIR) + "/cli/pramek";
    config_ = std::string(PRAMEK_BINARY_DIR) + "/dict/vekcfg.txt";
    // The skip returns from here with dir_ still empty, and the test body is not run.
    if (!fs::exists(binary_) || !fs::exists(config_)) GTEST_SKIP() << "pramek or its dictionary not built";
    // The process id keeps test processes running side by side out of each other's folder.
    dir_ = fs::temp_directory_path() / ("pramek_cli_settings_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // TearDown runs after a skipped SetUp too, when there is no folder to remove.
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // args is pasted into a shell command as it stands, so callers quote their own paths and may add
  // an input redirection. Both result strings are replaced on each call.
  int run(const std::string& args, std::string& out, std::string& err) {
    const std::string o = (dir_ / "out").string(), e = (dir_ / "err").string();
    const std::string cmd = "'" + binary_ + "' " + args + " > '" + o + "' 2> '" + e + "'";
    const int status = std::system(cmd.c_str());
    out = slurp(o);
    err = slurp(e);
    // std::system gives a wait status, not an exit code. -1 cannot be mistaken for an exit code,
    // which is never negative.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The first native line and the JSON and CoNLL-U results of one input file.
  void runAllFormats(const std::string& common, const std::string& input, std::string& native,
                     std::string& json, std::string& conllu) {
    // A failed ASSERT leaves only this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
    // stop as well.
    std::string err;
    // common must end in a space. This run has no subcommand and reads standard input, while the
    // next two name the file.
    ASSERT_EQ(run(common + "< '" + input + "'", native, err), 0) << err;
    ASSERT_EQ(run(common + "analyze --format json -o - '" + input + "'", json, err), 0) << err;
    ASSERT_EQ(run(common + "analyze --format conllu -o - '" + input + "'", conllu, err), 0) << err;
    // The joined fields carry no line end, so the native line is cut before its own.
    native = native.substr(0, native.find('\n'));
  }
  static std::string slurp(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string binary_, config_;
  fs::path dir_;
};

TEST_F(CliSettings, SetRefusesWhatTheKeyDoesNotTake) {
  struct Case {
    const char* setting;
    const char* mention;
  };
  // The settings go to the shell unquoted, so none may hold a space.
  const Case cases[] = {
      {"BOGUS=1", "unknown configuration key 'BOGUS'"},
      {"TAG_STYLE=abc", "'TAG_STYLE' takes 0 to 1, not 'abc'"},
      {"MEMORY=-5", "'MEMORY' takes 0 to 65536, not -5"},
      {"FILE_OUT_STYLE=99", "'FILE_OUT_STYLE' takes 0 to 6, not 99"},
      {"hanjaLevel=1,2", "'hanjaLevel' takes numbers 0 to 8"},
  };
  std::string out, err;
  for (const Case& c : cases) {
    EXPECT_EQ(run("--config '" + config_ + "' --set " + c.setting + " 학교", out, err), 1) << c.setting;
    EXPECT_NE(err.find(c.mention), std::string::npos) << c.setting << ": " << err;
    EXPECT_EQ(out, "") << c.setting;
  }
  // The inner quotes keep the blank in one shell word; a blank before the number is accepted.
  ASSERT_EQ(run("--config '" + config_ + "' --set 'TAG_STYLE= 1' 학교에", out, err), 0) << err;
  EXPECT_NE(out.find("/JO"), std::string::npos) << out;  // coarse tags
}

TEST_F(CliSettings, FileValueOutOfRangeIsReportedOnceAndKept) {
  std::string text = slurp(config_);
  const fs::path copy = dir_ / "vekcfg.txt";
  {
    std::ofstream o(copy);
    // 7 is one above the highest value the key takes.
    o << text << "FILE_OUT_STYLE 7\n";
  }
  // VEK_DIR is relative to the configuration's folder: point at the shipped one.
  const std::string dictDir = fs::path(config_).parent_path().string() + "/data/";
  std::string out, err;
  run("--config '" + copy.string() + "' --set VEK_DIR=" + dictDir + " 학교", out, err);
  const std::string mention = "FILE_OUT_STYLE 7 is outside 0 to 6";
  const std::size_t first = err.find(mention);
  ASSERT_NE(first, std::string::npos) << err;
  // Searching from one past the first hit finds any second report.
  EXPECT_EQ(err.find(mention, first + 1), std::string::npos) << "reported more than once: " << err;
}

TEST_F(CliSettings, HelpListsEveryKey) {
  std::string out, err;
  ASSERT_EQ(run("--help", out, err), 0);
  // The two blanks before and the " (" after tie the match to a whole key name.
  for (const char* key : {"MEMORY", "VEK_DIR", "hanjaLevel", "one_length_hanja_word_no_trans",
                          "debug_msg", "conXPN_N"})
    EXPECT_NE(out.find(std::string("  ") + key + " ("), std::string::npos) << key;
}

// Every field that follows `mark`, up to `end`, joined by spaces.
std::string joined(const std::string& text, const std::string& mark, char end) {
  std::string out;
  // Each search resumes after the previous mark. With mark "A=" and end '|', "A=x|A=y|" gives "x
  // y"; without a closing end the field runs to the end of the text.
  for (std::size_t at = 0; (at = text.find(mark, at)) != std::string::npos;) {
    at += mark.size();
    out += (out.empty() ? "" : " ") + text.substr(at, text.find(end, at) - at);
  }
  return out;
}

TEST_F(CliSettings, JsonAndConlluAgreeWithTheNativeOutput) {
  const std::string input = (dir_ / "in.txt").string();
  {
    std::ofstream o(input);
    o << "공부했다 한국어를 배웠다.\n";
  }
  for (const char* setting : {"TAG_STYLE=1", "hadaVerb=0", "hadaVerb=1"}) {
    const std::string common = "--config '" + config_ + "' --set " + setting + " ";
    std::string native, json, conllu;
    ASSERT_NO_FATAL_FAILURE(runAllFormats(common, input, native, json, conllu));
    EXPECT_EQ(joined(json, "\"analysis\":\"", '"'), native) << setting;
    EXPECT_EQ(joined(conllu, "Analysis=", '|'), native) << setting;
  }
}

// With Hanja output configured, the native line is the Hanja forms of its eojeol; JSON
// and CoNLL-U carry the same forms per eojeol.
TEST_F(CliSettings, StructuredFormatsCarryTheConfiguredHanja) {
  const std::string input = (dir_ / "in.txt").string();
  {
    std::ofstream o(input);
    o << "학교에서 국어를 공부했다.\n";
  }
  for (const char* setting : {"hangul_to_hanja=1", "hangul_to_hanja=2"}) {
    const std::string common = "--config '" + config_ + "' --set " + setting + " ";
    std::string native, json, conllu;
    ASSERT_NO_FATAL_FAILURE(runAllFormats(common, input, native, json, conllu));
    // Makes sure the setting took effect before the formats are compared.
    ASSERT_NE(native.find("學校"), std::string::npos) << setting << ": " << native;
    // An eojeol's "hanja" comes after its "end", a morpheme's first in its object.
    EXPECT_EQ(joined(json, ",\"hanja\":\"", '"'), native) << setting << ": " << json;
    EXPECT_EQ(joined(conllu, "|Hanja=", '\n'), native) << setting << ": " << conllu;
    EXPECT_NE(json.find("{\"hanja\":\"學校\",\"lemma\":\"학교\""), std::string::npos) << json;
  }
}

}  // namespace

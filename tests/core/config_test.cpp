/*
 * Writes small configuration texts into a folder of the running test, reads them with
 * readConfigFile and compares the fields of the resulting Config. Keys without a field of their
 * own are looked up in otherKeys, as text or as a number. Later tests go the other way, through
 * setKey and writeConfigFile, and read the written file again. The last test covers the
 * process-wide record behind loadConfig, config, saveConfig and releaseConfig, which has to be
 * released before another load can take effect.
 */
#include "core/config.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace pramek {
namespace {

namespace fs = std::filesystem;

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("pramek_config_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // The process-wide record outlives a test, and ProcessWideRecordResultCodes ends with one
    // loaded; without this call a later load in the same process would return 2 and read nothing.
    releaseConfig();
    fs::remove_all(dir_);
  }
  std::string write(const std::string& content, const std::string& name = "vekcfg.txt") {
    std::string path = (dir_ / name).string();
    // Binary mode keeps \r\n and NUL bytes as given. The temporary stream closes at the end of the
    // statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  Config read(const std::string& content) {
    Config c;
    EXPECT_TRUE(readConfigFile(write(content), c));
    return c;
  }
  fs::path dir_;
};

TEST_F(ConfigFileTest, DefaultsForAnEmptyFile) {
  Config c = read("");
  EXPECT_EQ(c.hanja_to_hangul, 1);
  EXPECT_EQ(c.useAD, 0);
  EXPECT_EQ(c.useLD, 0);
  EXPECT_EQ(c.useEF, 1);
  EXPECT_EQ(c.useAF, 1);
  EXPECT_EQ(c.useFF, 1);
  EXPECT_EQ(c.taggingRule, 2);
  EXPECT_EQ(c.MEMORY, 0u);
  EXPECT_EQ(c.tagging, 0);
  EXPECT_EQ(c.parser_model, 1);
  EXPECT_EQ(c.VEK_DIR, "");
  for (bool level : c.hanjaLevels) EXPECT_FALSE(level);
  EXPECT_TRUE(c.otherKeys.empty());
}

// Digit keys take the first byte only; integer keys stop at the first non-digit.
TEST_F(ConfigFileTest, DigitAndIntegerKeys) {
  struct Case {
    const char* line;
    int Config::*field;
    int expected;
  };
  // An empty digit value gives -48, which is a NUL byte minus '0'; 'x' gives 120 - 48 = 72. An
  // integer without digits is 0, and one that is too large stops at 2147483647. analyzeMore is
  // held doubled, so 3 in the file becomes 6 in the field.
  const Case cases[] = {
      {"TAG_STYLE 1", &Config::TAG_STYLE, 1},
      {"TAG_STYLE 12", &Config::TAG_STYLE, 1},
      {"TAG_STYLE 1 ; coarse", &Config::TAG_STYLE, 1},
      {"TAG_STYLE ", &Config::TAG_STYLE, -48},
      {"CATE x", &Config::CATE, 'x' - '0'},
      {"tagging 1 ; comment", &Config::tagging, 1},
      {"tagging   -7", &Config::tagging, -7},
      {"tagging +3x", &Config::tagging, 3},
      {"tagging abc", &Config::tagging, 0},
      {"tagging", &Config::tagging, 0},
      {"cache 99999999999999999999", &Config::cache, 2147483647},
      {"analyzeMore 3", &Config::analyzeMore, 6},
      {"analyzeMore 2", &Config::analyzeMore, 4},
      {"hanja_to_hangul 0", &Config::hanja_to_hangul, 0},
      {"one_length_hanja_word_no_trans 1", &Config::one_length_hanja_word_no_trans, 1},
      {"preserve_newLine\t1\r", &Config::preserve_newLine, 1},
      {"parser_model 0", &Config::parser_model, 0},
  };
  for (const Case& tc : cases) {
    Config c = read(std::string(tc.line) + "\n");
    EXPECT_EQ(c.*tc.field, tc.expected) << tc.line;
  }
}

TEST_F(ConfigFileTest, WhatIsReadIsBounded) {
  Config c;
  // An endless source is refused once the bound is passed instead of read for ever.
  EXPECT_FALSE(readConfigFile("/dev/zero", c));
  const std::string line = "cache 1\n";
  std::string big;
  while (big.size() <= kMaxConfigBytes) big += line;
  EXPECT_FALSE(readConfigFile(write(big), c));
  // Cutting at a multiple of the line length keeps the last line whole: the line has 8 bytes, so a
  // bound of 20 would give 20 - 4 = 16, two full lines.
  EXPECT_TRUE(readConfigFile(write(big.substr(0, kMaxConfigBytes - kMaxConfigBytes % line.size())), c));
  EXPECT_EQ(c.cache, 1);
}

// A negative value wraps, -1 becoming 2^32 - 1 = 4294967295, while one that is too large is held
// at that maximum; wrapping 99999999999 would have given 1215752191.
TEST_F(ConfigFileTest, MemoryIsUnsigned) {
  EXPECT_EQ(read("MEMORY 300\n").MEMORY, 300u);
  EXPECT_EQ(read("MEMORY -1\n").MEMORY, 4294967295u);
  EXPECT_EQ(read("MEMORY 99999999999\n").MEMORY, 4294967295u);
}

// Leading blanks are skipped before the key is taken, so the indented ';' starts no comment but is
// a key of its own. foo is stored once, with its last value, hence two entries in otherKeys.
TEST_F(ConfigFileTest, LaterLineWinsAndCommentsOnlyAtFirstByte) {
  Config c = read("tagging 1\n; tagging 2\ntagging 3\n  ; TAG_STYLE 1\nfoo 1\nfoo 2\n");
  EXPECT_EQ(c.tagging, 3);
  EXPECT_EQ(c.TAG_STYLE, 0);
  EXPECT_EQ(c.lookupOther(";"), "TAG_STYLE 1");
  EXPECT_EQ(c.lookupOther("foo"), "2");
  EXPECT_EQ(c.otherKeys.size(), 2u);
}

TEST_F(ConfigFileTest, KeysAreCaseSensitive) {
  Config c = read("Tagging 2\nmemory 5\n");
  EXPECT_EQ(c.tagging, 0);
  EXPECT_EQ(c.MEMORY, 0u);
  EXPECT_EQ(c.lookupOther("Tagging"), "2");
  EXPECT_EQ(c.lookupOther("memory"), "5");
}

TEST_F(ConfigFileTest, WhitespaceOnlyLineIsTheEmptyKey) {
  Config c = read("   \t\n");
  // count is needed because lookupOther returns an empty string for an absent key as well.
  ASSERT_EQ(c.otherKeys.count(""), 1u);
  EXPECT_EQ(c.lookupOther(""), "");
}

TEST_F(ConfigFileTest, HanjaLevels) {
  Config c = read("hanjaLevel 0 4 9 x -1\n");
  for (int level = 0; level < 9; ++level)
    EXPECT_EQ(c.hanjaLevels[level], level == 0 || level == 4) << level;
  // A later line clears the earlier levels.
  c = read("hanjaLevel 1 2\nhanjaLevel 8\n");
  for (int level = 0; level < 9; ++level) EXPECT_EQ(c.hanjaLevels[level], level == 8) << level;
}

TEST_F(ConfigFileTest, VekDirKeepsInnerAndTrailingSpaces) {
  EXPECT_EQ(read("VEK_DIR /dic files/  \r\n").VEK_DIR, "/dic files/  ");
  EXPECT_EQ(read("VEK_DIR C:\\dic files\\\n").vekDirAsWritten, "C:\\dic files\\");
}

TEST_F(ConfigFileTest, RelativeVekDirIsResolvedAgainstTheFileFolder) {
  Config c = read("VEK_DIR dic/\n");
  EXPECT_EQ(c.VEK_DIR, (dir_ / "dic/").string());
  EXPECT_EQ(c.vekDirAsWritten, "dic/");
  c = read("VEK_DIR /abs/dic/\n");
  EXPECT_EQ(c.VEK_DIR, "/abs/dic/");

  // The write-back keeps the text of the file, unless the directory was changed since.
  std::string out = (dir_ / "out.txt").string();
  c = read("VEK_DIR dic/\n");
  ASSERT_TRUE(writeConfigFile(c, out));
  EXPECT_NE(slurp(out).find("\nVEK_DIR dic/\n"), std::string::npos);
  // vekDirAsWritten still holds dic/ here, so the writer has to notice that VEK_DIR was changed
  // and prefer it.
  c.VEK_DIR = "/elsewhere/";
  ASSERT_TRUE(writeConfigFile(c, out));
  EXPECT_NE(slurp(out).find("\nVEK_DIR /elsewhere/\n"), std::string::npos);
}

TEST_F(ConfigFileTest, OverlongKeyAndValueAreCut) {
  std::string key(150, 'k');
  std::string value(1500, 'v');
  Config c = read(key + " 1\n");
  EXPECT_EQ(c.lookupOther(std::string(99, 'k')), "1");
  EXPECT_EQ(c.otherKeys.size(), 1u);

  // The file is read in pieces of 999 bytes; each piece is a line of its own.
  c = read("foo " + value + "\n");
  // The key and its space use 4 of the 999 bytes and leave 995 for the value; the other 1500 - 995
  // = 505 begin the next piece.
  EXPECT_EQ(c.lookupOther("foo"), std::string(995, 'v'));
  // The second piece is a key of 505 bytes, cut to 99, with an empty value.
  EXPECT_EQ(c.otherKeys.count(std::string(99, 'v')), 1u);
  EXPECT_EQ(c.lookupOther(std::string(99, 'v')), "");

  c.setKey(key, value);
  // setKey does not read in pieces, so the key takes nothing from the value, which is cut at 999
  // by itself.
  EXPECT_EQ(c.lookupOther(std::string(99, 'k')), std::string(999, 'v'));
}

TEST_F(ConfigFileTest, GarbageAndMissingFinalNewline) {
  std::string garbage;
  for (int i = 0; i < 4000; ++i) garbage += static_cast<char>((i * 131 + 7) % 256);
  Config c;
  EXPECT_TRUE(readConfigFile(write(garbage), c));
  c = read("tagging 2");
  EXPECT_EQ(c.tagging, 2);
  // A NUL byte ends the line as far as the reader is concerned.
  c = read(std::string("tagging 2\0 9\nlight 1", 20));
  // The length 20 is passed because a string built from the literal alone would end at the NUL.
  // The " 9" behind it is dropped with its line, and the next line is read as usual.
  EXPECT_EQ(c.tagging, 2);
  EXPECT_EQ(c.light, 1);
}

TEST_F(ConfigFileTest, SetKeyActsLikeALine) {
  Config c;
  c.setKey("analyzeMore", "3");
  c.setKey("TAG_STYLE", "1");
  c.setKey("hanjaLevel", "2 5");
  c.setKey("conN_N", " 2.5e1");
  c.setKey("VEK_DIR", "rel/dir/");
  EXPECT_EQ(c.analyzeMore, 6);
  EXPECT_EQ(c.TAG_STYLE, 1);
  EXPECT_TRUE(c.hanjaLevels[2] && c.hanjaLevels[5] && !c.hanjaLevels[0]);
  EXPECT_DOUBLE_EQ(c.lookupOtherNumber("conN_N"), 25.0);
  EXPECT_EQ(c.VEK_DIR, "rel/dir/");
}

// The longest numeric start counts, so -3e-2xyz is -0.03. A missing key, an empty value and a text
// without a number all give 0.0, so the result does not tell them apart.
TEST_F(ConfigFileTest, LookupOtherNumber) {
  Config c = read("conN_N 0.75\nconN_J\nconV_E abc\nconE_E -3e-2xyz\n");
  EXPECT_DOUBLE_EQ(c.lookupOtherNumber("conN_N"), 0.75);
  EXPECT_DOUBLE_EQ(c.lookupOtherNumber("conN_J"), 0.0);
  EXPECT_DOUBLE_EQ(c.lookupOtherNumber("conV_E"), 0.0);
  EXPECT_DOUBLE_EQ(c.lookupOtherNumber("conE_E"), -0.03);
  EXPECT_DOUBLE_EQ(c.lookupOtherNumber("absent"), 0.0);
  EXPECT_EQ(c.lookupOther("absent"), "");
}

TEST_F(ConfigFileTest, WriteBackLayout) {
  Config c = read(
      "; comment\nMEMORY 64\nVEK_DIR /d/\nTAG_STYLE 1\nanalyzeMore 3\nhanjaLevel 3 1\n"
      "zeta z\n  ; x y\nalpha a b \n   \nuseAD 1\n");
  std::string out = (dir_ / "out.txt").string();
  ASSERT_TRUE(writeConfigFile(c, out));
  // Known keys come in a fixed order, whatever the input order, and the others follow sorted by
  // bytes: the empty key, ';', alpha, zeta. The comment line is lost, levels 3 1 come back
  // ascending, and analyzeMore is halved again from 6 to 3.
  const std::string expected =
      "MEMORY 64\nVEK_DIR /d/\nTAG_STYLE 1\nhadaVerb 0\nFILE_OUT_STYLE 0\npreserve_spliter 0\n"
      "preserve_newLine 0\nucs2le 0\nhanja_to_hangul 1\nhanja_UCS2 0\nhangul_to_hanja 0\n"
      "one_length_hanja_word_no_trans 0\nhanjaLevel 1 3 \nCATE 0\ncache 0\nNoun_Attribute 0\n"
      "analyzeMore 3\nanalyzeMoreNNG 0\ntagging 0\nuseAD 1\nuseLD 0\nuseEF 1\nuseAF 1\nuseFF 1\n"
      "bisDepen 0\nrecursive 0\nfile_out_origin 0\nseparate_compound 0\nprobability_equation 0\n"
      "analyzeMoreMiniFreq 0\nlight 0\ntaggingRule 2\ndebug_msg 0\naccept_damaged_dict 0\n"
      "sense_context 1\nparser_model 1\nsentence_final_EF 0\nproper_noun_context 0\n \n; x y\nalpha a b \nzeta z\n";
  EXPECT_EQ(slurp(out), expected);

  // What was written reads back to the same record.
  Config again;
  ASSERT_TRUE(readConfigFile(out, again));
  // Doubling on read and halving on write must stay a pair, or the value would change with each
  // save.
  EXPECT_EQ(again.analyzeMore, 6);
  // The key ";" comes back as a line starting with ';', which the next read skips.
  std::map<std::string, std::string> expectedOther = c.otherKeys;
  expectedOther.erase(";");
  EXPECT_EQ(again.otherKeys, expectedOther);
  EXPECT_TRUE(again.hanjaLevels[1] && again.hanjaLevels[3]);

  // sense_context is on by default and is read and written back like the others.
  Config off = read("sense_context 0\n");
  EXPECT_EQ(off.sense_context, 0);
  EXPECT_TRUE(off.otherKeys.empty());
  ASSERT_TRUE(writeConfigFile(off, out));
  EXPECT_NE(slurp(out).find("\nsense_context 0\n"), std::string::npos);
  ASSERT_TRUE(readConfigFile(out, again));
  EXPECT_EQ(again.sense_context, 0);

  Config none;
  ASSERT_TRUE(writeConfigFile(none, out));
  EXPECT_NE(slurp(out).find("\nhanjaLevel \n"), std::string::npos);
  EXPECT_FALSE(writeConfigFile(none, (dir_ / "no/such/dir/x.txt").string()));
}

TEST_F(ConfigFileTest, ProcessWideRecordResultCodes) {
  std::string path = write("tagging 2\n");
  ASSERT_EQ(configOrNull(), nullptr);
  // The codes are 0 for a file that was loaded, 2 for a record already present and 1 for a file
  // that could not be read.
  EXPECT_EQ(loadConfig(path), 0);
  EXPECT_EQ(config().tagging, 2);
  EXPECT_EQ(config().path, path);
  // A second load reads nothing and leaves the record alone.
  std::string other = write("tagging 1\n", "other.txt");
  EXPECT_EQ(loadConfig(other), 2);
  EXPECT_EQ(config().tagging, 2);

  config().tagging = 1;
  saveConfig();
  EXPECT_NE(slurp(path).find("\ntagging 1\n"), std::string::npos);

  releaseConfig();
  EXPECT_EQ(configOrNull(), nullptr);
  EXPECT_EQ(loadConfig((dir_ / "missing.txt").string()), 1);
  // Even the failed load leaves a record, filled with defaults, so config() can be used after code
  // 1.
  ASSERT_NE(configOrNull(), nullptr);
  EXPECT_EQ(config().taggingRule, 2);
}

}  // namespace
}  // namespace pramek

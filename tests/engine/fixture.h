// A tiny dictionary directory with every file the engine opens, and a configuration
// file pointing at it. Shared by the engine tests and the request fuzzer.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "lexicon/pair_writer.h"
#include "text/codepage.h"

namespace pramek::testing {

class FixtureDir {
 public:
  explicit FixtureDir(const std::string& name) {
    root_ = std::filesystem::temp_directory_path() /
            ("pramek_engine_" + std::to_string(::getpid()) + "_" + name);
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    dir_ = root_.string() + "/";
  }
  ~FixtureDir() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  FixtureDir(const FixtureDir&) = delete;
  FixtureDir& operator=(const FixtureDir&) = delete;

  // The dictionary directory, ending with '/'.
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& file) const { return dir_ + file; }

  // A pair from UTF-8 key/value texts (converted to CP949).
  void pair(const std::string& name, const std::vector<std::pair<std::string, std::string>>& kv) {
    std::vector<PairRecord> records;
    for (const auto& [k, v] : kv) records.push_back({utf8ToCp949(k), utf8ToCp949(v)});
    writePair(dir_ + name, records, chooseModuli(records.size()));
  }
  void text(const std::string& name, const std::string& utf8) {
    std::ofstream(dir_ + name, std::ios::binary) << utf8ToCp949(utf8);
  }
  void remove(const std::string& file) { std::filesystem::remove(dir_ + file); }

  // Every pair and word list the start-up and the engine open.
  void writeAll() {
    pair("ckma", {
                     {"나는", "1 나/NP+는/JX# 100"},
                     {"간다", "1 가/VV+ㄴ다/EF# 100"},
                     {"너도", "1 너/NP+도/JX# 100"},
                     {"와", "1 오/VV+아/EF# 100"},
                     {"학교", "1 학교/NNG# 100"},
                 });
    pair("nounAttributeM", {{"학교", "a 1 b 2"}});
    pair("separate_compound", {{"x", "y"}});
    pair("hadaVerb", {{"x", "y"}});
    pair("wsd_info", {{"x", "y"}});
    std::vector<PairRecord> wide = {{utf16leBytes(u"x"), utf16leBytes(u"y")}};
    writePair(dir_ + "wsd_info_UCS2LE", wide, chooseModuli(1));
    writePair(dir_ + "hanja_mapping2_UCS2LE", wide, chooseModuli(1));
    pair("semantic_ctg", {{"x", "y"}});
    pair("hanja_mapping", {{"x", "y"}});
    pair("predicate_patterns", {{"x", "y"}});
    for (const char* model : {"firstA", "biAD", "biLD", "biAF", "biEF", "biFF"})
      pair(model, {{"x", "y"}});
    text("wagwa-des-noun-verb.txt", "와 과\n");
    text("hadaNNG2.txt", "공부\n");
    text("customDic.txt", "");
  }

  // A configuration naming every key; `extra` lines come last and so win.
  std::string config(const std::string& extra = "") {
    std::string text =
        "MEMORY 16\nVEK_DIR " + dir_ +
        "\nTAG_STYLE 0\nhadaVerb 0\nFILE_OUT_STYLE 0\nhangul_to_hanja 0\nCATE 0\ncache 100\n"
        "Noun_Attribute 0\nanalyzeMore 0\nanalyzeMoreNNG 0\ntagging 0\nfile_out_origin 0\n"
        "analyzeMoreMiniFreq 0\ntaggingRule 2\nconN_N 1\nconN_J 1\nconV_E 1\nconJ_J 1\n"
        "conE_E 1\nconEC_VX 1\nconN_XSN 1\nconXPN_N 1\n" +
        extra;
    std::string p = dir_ + "vekcfg.txt";
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }

 private:
  std::filesystem::path root_;
  std::string dir_;
};

}  // namespace pramek::testing

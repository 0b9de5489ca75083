// The configuration record read from vekcfg.txt, one per process.
//
// VEK_DIR: a relative directory in the file is resolved against the folder of the
// configuration file when the file is read (an absolute one is used as written), so
// a configuration and its dictionaries can be moved together. `VEK_DIR` holds the
// resolved path that every stage uses; the write-back writes the text as it stood in
// the file unless `VEK_DIR` was changed since. `setKey` stores VEK_DIR as given.
#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace pramek {

struct Config {
  uint32_t MEMORY = 0;
  std::string VEK_DIR;
  int TAG_STYLE = 0;
  int hadaVerb = 0;
  int FILE_OUT_STYLE = 0;
  int preserve_spliter = 0;
  int preserve_newLine = 0;
  int ucs2le = 0;
  int hanja_to_hangul = 1;
  int hanja_UCS2 = 0;
  int hangul_to_hanja = 0;
  int one_length_hanja_word_no_trans = 0;
  bool hanjaLevels[9] = {};
  int CATE = 0;
  int cache = 0;
  int Noun_Attribute = 0;
  int analyzeMore = 0;  // stored doubled
  int analyzeMoreNNG = 0;
  int tagging = 0;
  int useAD = 0, useLD = 0, useEF = 1, useAF = 1, useFF = 1;
  int bisDepen = 0;
  int recursive = 0;
  int file_out_origin = 0;
  int separate_compound = 0;
  int probability_equation = 0;
  int analyzeMoreMiniFreq = 0;
  int light = 0;
  int taggingRule = 2;
  int debug_msg = 0;
  // 1: load dictionary files that fail their integrity check anyway (with a warning)
  // instead of refusing them.
  int accept_damaged_dict = 0;
  // Homograph choice from the whole sentence after tagging (when the pair is present).
  int sense_context = 1;
  // 0: the rule chain's trees; 1: the learned attachment stage over them (needs the
  // attachment_model pair; without it, or with a damaged one, the rule chain's trees).
  int parser_model = 1;
  // 1: a connective ending that closes a sentence with no full stop after it is tagged
  // final (EF, as the Sejong corpora write it); 0: left as tagged (GSD writes EC there).
  int sentence_final_EF = 0;
  int proper_noun_context = 0;

  // Not a key of the file: dictionaries in shared memory (the default) or private to
  // the process, for tests and tools that must leave no regions behind.
  bool sharedDictionaries = true;

  std::map<std::string, std::string> otherKeys;
  std::string path;
  // VEK_DIR as written in the file and the path it was resolved to when read.
  std::string vekDirAsWritten;
  std::string vekDirResolved;

  // Value of an unrecognised key, or "".
  std::string lookupOther(const std::string& key) const;
  // The same read as a decimal real ("%lf"); 0 when absent or empty.
  double lookupOtherNumber(const std::string& key) const;
  // Sets a key from text exactly as a line "key value" of the file would.
  void setKey(const std::string& key, const std::string& value);

  bool operator==(const Config&) const = default;
};

// Reads a configuration file into `out` (which is reset to the defaults first).
// Returns false when the file cannot be opened or holds more than kMaxConfigBytes.
// Does not touch the global record.
constexpr std::size_t kMaxConfigBytes = 1 << 20;
bool readConfigFile(const std::string& path, Config& out);
// Writes `c` to `path` in the fixed layout; false when the file cannot be written.
bool writeConfigFile(const Config& c, const std::string& path);

// The process-wide record, for the engines built without options of their own
// (startEngine and createEngine(errors), tests); the library engines never read it.
// 0 success, 1 file cannot be opened (the record then exists with defaults),
// 2 a record exists already (left untouched).
int loadConfig(const std::string& path);
void saveConfig();
void releaseConfig();
Config* configOrNull();
// The process-wide record; it must exist.
Config& config();
// Installs a record made by the caller (tests, tools); replaces any existing one.
void installConfig(const Config& c);

}  // namespace pramek

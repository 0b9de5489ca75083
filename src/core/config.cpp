/*
 * Reads a text configuration of one key and value per line into a Config, writes a Config back in
 * the same form, and holds the one instance the process shares. A line is cut into key and value
 * by handlePiece, and applyKey converts the value as the key table says; keys outside the table
 * are kept as text and written back at the end. Changes made through setKey take the same route.
 * loadConfig or installConfig has to run before config() is used, and releaseConfig ends the
 * shared instance's life.
 */
#include "core/config.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "io/output_file.h"
#include "text/charclass.h"

namespace pramek {
namespace {

// Both limits are in bytes. Longer keys and values are cut, not refused, whether they come from a
// file or through setKey.
constexpr std::size_t kMaxKey = 99;
constexpr std::size_t kMaxValue = 999;
constexpr int kPieceSize = 999;  // bytes of one read; a longer line is read in pieces

// How the text of a value becomes a setting. Doubled stores twice the number, Digit looks at one
// byte, and Levels reads a list of numbers from 0 to 8.
enum class Kind { Unsigned, Text, Digit, Integer, Doubled, Levels };

// One row of the key table. The pointer to member lets a single assignment in applyKey serve all
// int settings, so adding one takes a row here and a line in writeConfigFile.
struct KeyRule {
  const char* name;
  Kind kind;
  int Config::*field;  // null for MEMORY, VEK_DIR and hanjaLevel
};

// Compared in this order; the first equal key takes the value.
const KeyRule kKeys[] = {
    {"MEMORY", Kind::Unsigned, nullptr},
    {"VEK_DIR", Kind::Text, nullptr},
    {"TAG_STYLE", Kind::Digit, &Config::TAG_STYLE},
    {"hadaVerb", Kind::Digit, &Config::hadaVerb},
    {"FILE_OUT_STYLE", Kind::Digit, &Config::FILE_OUT_STYLE},
    {"hanja_to_hangul", Kind::Digit, &Config::hanja_to_hangul},
    {"CATE", Kind::Digit, &Config::CATE},
    {"hangul_to_hanja", Kind::Digit, &Config::hangul_to_hanja},
    {"Noun_Attribute", Kind::Digit, &Config::Noun_Attribute},
    {"analyzeMore", Kind::Doubled, &Config::analyzeMore},
    {"analyzeMoreNNG", Kind::Integer, &Config::analyzeMoreNNG},
    {"tagging", Kind::Integer, &Config::tagging},
    {"analyzeMoreMiniFreq", Kind::Integer, &Config::analyzeMoreMiniFreq},
    {"recursive", Kind::Integer, &Config::recursive},
    {"file_out_origin", Kind::Integer, &Config::file_out_origin},
    {"separate_compound", Kind::Integer, &Config::separate_compound},
    {"probability_equation", Kind::Integer, &Config::probability_equation},
    {"light", Kind::Integer, &Config::light},
    {"useAD", Kind::Integer, &Config::useAD},
    {"useLD", Kind::Integer, &Config::useLD},
    {"useEF", Kind::Integer, &Config::useEF},
    {"useAF", Kind::Integer, &Config::useAF},
    {"useFF", Kind::Integer, &Config::useFF},
    {"bisDepen", Kind::Integer, &Config::bisDepen},
    {"cache", Kind::Integer, &Config::cache},
    {"hanjaLevel", Kind::Levels, nullptr},
    {"taggingRule", Kind::Integer, &Config::taggingRule},
    {"debug_msg", Kind::Integer, &Config::debug_msg},
    {"accept_damaged_dict", Kind::Integer, &Config::accept_damaged_dict},
    {"sense_context", Kind::Integer, &Config::sense_context},
    {"parser_model", Kind::Integer, &Config::parser_model},
    {"sentence_final_EF", Kind::Integer, &Config::sentence_final_EF},
    {"proper_noun_context", Kind::Integer, &Config::proper_noun_context},
    {"hanja_UCS2", Kind::Integer, &Config::hanja_UCS2},
    {"ucs2le", Kind::Integer, &Config::ucs2le},
    {"preserve_spliter", Kind::Integer, &Config::preserve_spliter},
    {"preserve_newLine", Kind::Integer, &Config::preserve_newLine},
    {"one_length_hanja_word_no_trans", Kind::Integer, &Config::one_length_hanja_word_no_trans},
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Leading whitespace, optional sign, digits; anything else ends the number. Saturates
// instead of overflowing.
long long parseDecimal(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' ||
                          s[i] == '\v' || s[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    // Once v reaches 10^12 further digits are read but no longer added, so v stays below 10^13.
    // That is still far outside the range of int and uint32_t, so the callers can see the excess
    // and clamp it. "12abc" gives 12 and "abc" gives 0.
    if (v < 1000000000000LL) v = v * 10 + (s[i] - '0');
  }
  return negative ? -v : v;
}

// Clamps to the range of int: "3000000000" gives 2147483647.
int parseInt(const std::string& s) {
  long long v = parseDecimal(s);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

uint32_t parseUnsigned(const std::string& s) {
  long long v = parseDecimal(s);
  if (v > static_cast<long long>(UINT32_MAX)) return UINT32_MAX;
  // The lower bound itself, -4294967295, wraps to 1, so anything below it is held at that same
  // value. "-1" wraps to 4294967295.
  if (v < -static_cast<long long>(UINT32_MAX)) return 1;
  return static_cast<uint32_t>(v);  // a negative value wraps, as an unsigned read does
}

// First byte minus '0'; an empty value gives -48.
int parseDigit(const std::string& s) {
  // Only the first byte counts, so "12" gives 1. The cast keeps bytes above 127 from turning
  // negative.
  unsigned char first = s.empty() ? 0 : static_cast<unsigned char>(s[0]);
  return static_cast<int>(first) - '0';
}

// The slash stays on the end so a relative name can be appended directly. A path without a slash
// gives an empty folder, which leaves such names relative to the working directory.
std::string folderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void applyKey(Config& c, const std::string& key, const std::string& value,
              const std::string* baseFolder) {
  for (const KeyRule& rule : kKeys) {
    if (key != rule.name) continue;
    switch (rule.kind) {
      case Kind::Unsigned:
        c.MEMORY = parseUnsigned(value);
        break;
      case Kind::Text:
        // The text as written is kept beside the resolved path so that writeConfigFile can give it
        // back unchanged.
        c.vekDirAsWritten = value;
        // A relative folder is taken from the configuration file's own folder. An absolute or
        // empty value stands as it is, and so does any value when there is no base folder, as in
        // setKey.
        if (baseFolder && !value.empty() && value[0] != '/')
          c.VEK_DIR = *baseFolder + value;
        else
          c.VEK_DIR = value;
        c.vekDirResolved = c.VEK_DIR;
        break;
      case Kind::Digit:
        c.*rule.field = parseDigit(value);
        break;
      case Kind::Integer:
        c.*rule.field = parseInt(value);
        break;
      case Kind::Doubled: {
        // Doubled in long long, since twice a large int would overflow, and then clamped. A value
        // of 3 is stored as 6.
        long long v = static_cast<long long>(parseInt(value)) * 2;
        c.*rule.field = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : static_cast<int>(v);
        break;
      }
      case Kind::Levels:
        // The new list replaces the levels set before. "0 3 9" switches on 0 and 3; 9 is out of
        // range and ignored.
        for (bool& f : c.hanjaLevels) f = false;
        for (const std::string& token : splitOnBlanks(value)) {
          int level = parseInt(token);
          if (level >= 0 && level <= 8) c.hanjaLevels[level] = true;
        }
        break;
    }
    return;
  }
  // An unknown key is no error: it is kept for lookupOther, and a repeated key keeps its last
  // value.
  c.otherKeys[key] = value;
}

// One piece of a line, as a zero-terminated text: a NUL byte ends it.
void handlePiece(Config& c, const char* piece, const std::string& baseFolder) {
  // The ';' marks a comment only as the very first byte; after a blank it would be read as part of
  // a key.
  if (piece[0] == ';') return;
  const char* p = piece;
  while (*p && isBlank(*p)) ++p;
  const char* keyStart = p;
  while (*p && !isBlank(*p)) ++p;
  std::string key(keyStart, std::min<std::size_t>(p - keyStart, kMaxKey));
  while (*p && isBlank(*p)) ++p;
  const char* valueStart = p;
  while (*p && *p != '\r' && *p != '\n') ++p;
  // The value runs to the end of the line, so blanks inside it and at its end belong to it.
  std::string value(valueStart, std::min<std::size_t>(p - valueStart, kMaxValue));
  applyKey(c, key, value, &baseFolder);
}

// Closes the file on each way out of readConfigFile. unique_ptr does not call it for a null
// pointer, so a failed fopen needs no special case.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Null until loadConfig or installConfig runs. Pointers and references handed out earlier dangle
// once it is released or replaced.
std::unique_ptr<Config> g_config;

}  // namespace

// A key that is absent and a key with an empty value give the same answer.
std::string Config::lookupOther(const std::string& key) const {
  auto it = otherKeys.find(key);
  return it == otherKeys.end() ? std::string() : it->second;
}

// Reads the number at the start of the text, so "0.5x" gives 0.5. Missing, empty and non-numeric
// values all give 0.
double Config::lookupOtherNumber(const std::string& key) const {
  auto it = otherKeys.find(key);
  if (it == otherKeys.end() || it->second.empty()) return 0.0;
  const char* s = it->second.c_str();
  char* end = nullptr;
  double v = std::strtod(s, &end);
  return end == s ? 0.0 : v;
}

// Applies the same length limits as the file reader. With no base folder passed, a relative
// VEK_DIR is stored as given.
void Config::setKey(const std::string& key, const std::string& value) {
  applyKey(*this, key.substr(0, kMaxKey), value.substr(0, kMaxValue), nullptr);
}

bool readConfigFile(const std::string& path, Config& out) {
  // Starts from the defaults, so settings the file does not name do not keep values from an
  // earlier use of out. If the file cannot be opened, out holds the defaults and the path.
  out = Config();
  out.path = path;
  File f(std::fopen(path.c_str(), "r"));
  if (!f) return false;
  const std::string base = folderOf(path);
  char piece[kPieceSize + 1];
  // A configuration is a few hundred bytes; a larger one is no configuration (and
  // /dev/zero or an endless pipe would never end).
  std::size_t total = 0;
  for (;;) {
    // What fgets reads, with the bytes counted (a NUL inside a piece ends its text).
    std::size_t n = 0;
    int ch = 0;
    while (n < kPieceSize && (ch = std::getc(f.get())) != EOF) {
      piece[n++] = static_cast<char>(ch);
      if (ch == '\n') break;
    }
    // Zero bytes can only mean the end of the input, since even an empty line brings its newline.
    if (n == 0) break;
    piece[n] = '\0';
    total += n;
    // Checked before the piece is handled, so the piece that crosses the limit is not applied;
    // settings from earlier pieces remain in out.
    if (total > kMaxConfigBytes) return false;
    handlePiece(out, piece, base);
  }
  return true;
}

bool writeConfigFile(const Config& c, const std::string& path) {
  OutputFile f;
  std::string error;
  if (!f.open(path, error)) return false;
  std::FILE* o = f.file();
  // While VEK_DIR is unchanged since it was set, the original text is written. For a file conf/a
  // with "dic", the resolved "conf/dic" would be read back as "conf/conf/dic". A VEK_DIR assigned
  // since then is written as it is.
  const std::string& vekDir = c.VEK_DIR == c.vekDirResolved ? c.vekDirAsWritten : c.VEK_DIR;
  std::fprintf(o, "MEMORY %u\n", c.MEMORY);
  std::fputs("VEK_DIR ", o);
  std::fwrite(vekDir.data(), 1, vekDir.size(), o);
  std::fputc('\n', o);
  std::fprintf(o, "TAG_STYLE %d\n", c.TAG_STYLE);
  std::fprintf(o, "hadaVerb %d\n", c.hadaVerb);
  std::fprintf(o, "FILE_OUT_STYLE %d\n", c.FILE_OUT_STYLE);
  std::fprintf(o, "preserve_spliter %d\n", c.preserve_spliter);
  std::fprintf(o, "preserve_newLine %d\n", c.preserve_newLine);
  std::fprintf(o, "ucs2le %d\n", c.ucs2le);
  std::fprintf(o, "hanja_to_hangul %d\n", c.hanja_to_hangul);
  std::fprintf(o, "hanja_UCS2 %d\n", c.hanja_UCS2);
  std::fprintf(o, "hangul_to_hanja %d\n", c.hangul_to_hanja);
  std::fprintf(o, "one_length_hanja_word_no_trans %d\n", c.one_length_hanja_word_no_trans);
  std::fputs("hanjaLevel ", o);
  // Numbers separated by blanks, the form the Levels case reads back.
  for (int level = 0; level < 9; ++level)
    if (c.hanjaLevels[level]) std::fprintf(o, "%d ", level);
  std::fputs("\n", o);
  std::fprintf(o, "CATE %d\n", c.CATE);
  std::fprintf(o, "cache %d\n", c.cache);
  std::fprintf(o, "Noun_Attribute %d\n", c.Noun_Attribute);
  // Halved because reading doubles it: a stored 6 is written as 3 and becomes 6 again.
  std::fprintf(o, "analyzeMore %d\n", c.analyzeMore / 2);
  std::fprintf(o, "analyzeMoreNNG %d\n", c.analyzeMoreNNG);
  std::fprintf(o, "tagging %d\n", c.tagging);
  std::fprintf(o, "useAD %d\n", c.useAD);
  std::fprintf(o, "useLD %d\n", c.useLD);
  std::fprintf(o, "useEF %d\n", c.useEF);
  std::fprintf(o, "useAF %d\n", c.useAF);
  std::fprintf(o, "useFF %d\n", c.useFF);
  std::fprintf(o, "bisDepen %d\n", c.bisDepen);
  std::fprintf(o, "recursive %d\n", c.recursive);
  std::fprintf(o, "file_out_origin %d\n", c.file_out_origin);
  std::fprintf(o, "separate_compound %d\n", c.separate_compound);
  std::fprintf(o, "probability_equation %d\n", c.probability_equation);
  std::fprintf(o, "analyzeMoreMiniFreq %d\n", c.analyzeMoreMiniFreq);
  std::fprintf(o, "light %d\n", c.light);
  std::fprintf(o, "taggingRule %d\n", c.taggingRule);
  std::fprintf(o, "debug_msg %d\n", c.debug_msg);
  std::fprintf(o, "accept_damaged_dict %d\n", c.accept_damaged_dict);
  std::fprintf(o, "sense_context %d\n", c.sense_context);
  std::fprintf(o, "parser_model %d\n", c.parser_model);
  std::fprintf(o, "sentence_final_EF %d\n", c.sentence_final_EF);
  std::fprintf(o, "proper_noun_context %d\n", c.proper_noun_context);
  // Keys outside the table survive a read followed by a write. Comment lines do not, as
  // handlePiece drops them.
  for (const auto& [key, value] : c.otherKeys) {
    std::fwrite(key.data(), 1, key.size(), o);
    std::fputc(' ', o);
    std::fwrite(value.data(), 1, value.size(), o);
    std::fputc('\n', o);
  }
  return f.commit(error);
}

// Returns 0 when the file was read, 1 when reading failed, and 2 when a configuration is already
// in place, which is then left alone. After a 1 the shared instance exists all the same, so
// another try needs releaseConfig first.
int loadConfig(const std::string& path) {
  if (g_config) return 2;
  g_config = std::make_unique<Config>();
  return readConfigFile(path, *g_config) ? 0 : 1;
}

// Writes to the path stored in the shared instance, which readConfigFile sets to the file it read.
// Does nothing when no configuration is loaded.
void saveConfig() {
  if (g_config) writeConfigFile(*g_config, g_config->path);
}

void releaseConfig() { g_config.reset(); }

// For callers that may run before loading or after release; the pointer is null then.
Config* configOrNull() { return g_config.get(); }

// Requires a loaded or installed configuration, since the pointer is followed without a test.
Config& config() { return *g_config; }

// The copy is made before the old instance is freed, so passing the shared configuration itself
// works.
void installConfig(const Config& c) { g_config = std::make_unique<Config>(c); }

}  // namespace pramek

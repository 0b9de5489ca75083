// The configuration key table and the Options value over the configuration record.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "api/options_impl.h"
#include "text/charclass.h"

namespace pramek::api {
namespace {

// Where a key's value lives in the record.
struct Field {
  // Null for a key that is not a plain int member of Config; valueOf and rangeWarnings then fetch
  // the value another way.
  int Config::*integer = nullptr;
  bool halved = false;  // stored doubled, shown halved (analyzeMore)
};

struct Entry {
  OptionInfo info;
  Field field;
};

// Ties an "int" key to its Config member, so reading the value and checking its range need no code
// per key. The default stays a string because defaultConfig passes it to setKey as if it had been
// typed.
Entry integer(const char* key, int Config::*f, const char* def, long min, long max,
              const char* description, bool halved = false) {
  return {{key, "int", def, min, max, description}, {f, halved}};
}
// Leaves the Field empty, so valueOf must know the key by name or find it with lookupOther. MEMORY
// is the one "int" key made this way, and rangeWarnings relies on that: a second one would be
// checked against the value of MEMORY. For "text" and "real" keys min and max are not used.
Entry special(const char* key, const char* type, const char* def, long min, long max,
              const char* description) {
  return {{key, type, def, min, max, description}, {}};
}

// In the order of the file's fixed layout, then the analyzer's connection parameters.
// Defaults are those of the shipped configuration.
const std::vector<Entry>& entries() {
  // Built on first use and never changed afterwards, so the pointers findEntry hands out stay
  // valid. The order here is also the order of the help text, the Markdown table, the range
  // warnings and the setKey calls in defaultConfig.
  static const std::vector<Entry> table = {
      special("MEMORY", "int", "2048", 0, 65536,
              "megabytes the dictionary set may occupy in memory (the rest is read from disk)"),
      special("VEK_DIR", "text", "", 0, 0,
              "folder of the dictionary files, relative to the configuration file's folder"),
      integer("TAG_STYLE", &Config::TAG_STYLE, "0", 0, 1, "0 Sejong tag set; 1 the coarse tag set"),
      integer("hadaVerb", &Config::hadaVerb, "1", 0, 1,
              "1 rewrite predicative-noun verbs (noun + XSV) in the chosen analyses"),
      integer("FILE_OUT_STYLE", &Config::FILE_OUT_STYLE, "0", 0, 6, "output style 0 to 6"),
      integer("preserve_spliter", &Config::preserve_spliter, "0", 0, 1,
              "1 the text output keeps the input's own blanks between eojeol"),
      integer("preserve_newLine", &Config::preserve_newLine, "0", 0, 1,
              "1 result files get no blank line after each result"),
      integer("ucs2le", &Config::ucs2le, "0", 0, 1, "1 result files are written as UTF-16LE"),
      integer("hanja_to_hangul", &Config::hanja_to_hangul, "0", 0, 1,
              "1 Hanja in the input are read as Hangul before analysis"),
      integer("hanja_UCS2", &Config::hanja_UCS2, "0", 0, 4,
              "which Hanja form of the UTF-16 tables the wide output uses (0 the first)"),
      integer("hangul_to_hanja", &Config::hangul_to_hanja, "0", 0, 2,
              "0 no Hanja output; 1 Hanja in place of Hangul; 2 Hanja in parentheses"),
      integer("one_length_hanja_word_no_trans", &Config::one_length_hanja_word_no_trans, "0", 0,
              1, "1 one-syllable words get no Hanja form"),
      special("hanjaLevel", "flags", "0 1 2 3 4 5 6 7 8", 0, 8,
              "Hanja levels admitted in Hanja output (blank-separated)"),
      integer("CATE", &Config::CATE, "0", 0, 2,
              "0 no labels; 1 sense labels; 2 semantic categories of nouns"),
      integer("cache", &Config::cache, "20000", 0, 100000000,
              "entries of the analyzer's run cache; 0 switches it off"),
      integer("Noun_Attribute", &Config::Noun_Attribute, "0", 0, 1,
              "1 load and use the noun-attribute vectors for noun-noun joins"),
      integer("analyzeMore", &Config::analyzeMore, "0", 0, 1000,
              "compound nouns of at least this many syllables are split; below 3 off", true),
      integer("analyzeMoreNNG", &Config::analyzeMoreNNG, "0", 0, 1,
              "1 the compound splitter also splits common nouns (NNG)"),
      integer("tagging", &Config::tagging, "1", 0, 2,
              "0 best-scored candidate; 1 lattice model; 2 pairwise model"),
      integer("useAD", &Config::useAD, "1", 0, 1, "1 use the biAD table of the model"),
      integer("useLD", &Config::useLD, "1", 0, 1, "1 use the biLD table of the model"),
      integer("useEF", &Config::useEF, "1", 0, 1, "1 use the biEF table of the model"),
      integer("useAF", &Config::useAF, "1", 0, 1, "1 use the biAF table of the model"),
      integer("useFF", &Config::useFF, "1", 0, 1, "1 use the biFF table of the model"),
      integer("bisDepen", &Config::bisDepen, "0", 0, 1, "kept and written back; unused"),
      integer("recursive", &Config::recursive, "0", 0, 1,
              "1 try the recursive split of an unknown run"),
      integer("file_out_origin", &Config::file_out_origin, "0", 0, 2,
              "result files: 0 results; 1 input line first; 2 also the guessed eojeol"),
      integer("separate_compound", &Config::separate_compound, "0", 0, 1,
              "1 separate compounds with the separate_compound dictionary"),
      integer("probability_equation", &Config::probability_equation, "0", 0, 1,
              "0 or 1: the weights of the statistical model"),
      integer("analyzeMoreMiniFreq", &Config::analyzeMoreMiniFreq, "0", 0, 100000000,
              "least best score both halves of a compound split must reach"),
      integer("light", &Config::light, "0", 0, 2,
              "1 and 2 lighter analysis with fewer candidates"),
      integer("taggingRule", &Config::taggingRule, "1", 0, 2,
              "1 the correction rules run after tagging (Sejong tags)"),
      integer("debug_msg", &Config::debug_msg, "0", 0, 1,
              "1 print the dictionary loading messages"),
      integer("accept_damaged_dict", &Config::accept_damaged_dict, "0", 0, 1,
              "1 load dictionary files that fail their integrity check anyway, with a warning"),
      integer("sense_context", &Config::sense_context, "1", 0, 1,
              "1 homograph numbers re-chosen from the whole sentence (when the dictionary has the model)"),
      integer("parser_model", &Config::parser_model, "1", 0, 1,
              "dependency trees: 0 the attachment rules alone; 1 the learned attachment stage "
              "over them (attachment_model pair)"),
      integer("sentence_final_EF", &Config::sentence_final_EF, "0", 0, 1,
              "1 a connective ending closing a sentence that has no full stop is tagged EF "
              "(the Sejong convention); 0 it keeps its tag (GSD writes EC there)"),
      integer("proper_noun_context", &Config::proper_noun_context, "0", 0, 1,
              "1 a guessed noun alone in its eojeol (or a surname syllable) before a noun "
              "that follows proper nouns (대통령, 감독, 씨), or alone inside title brackets "
              "(《》), is tagged NNP (when the dictionary has the cue records)"),
      special("conE_E", "real", "1", 0, 0, "join weight: ending + ending"),
      special("conEC_VX", "real", "1", 0, 0, "join weight: connective ending + auxiliary verb"),
      special("conJ_J", "real", "1", 0, 0, "join weight: particle + particle"),
      special("conN_J", "real", "1", 0, 0, "join weight: noun + particle"),
      special("conN_N", "real", "1", 0, 0, "join weight: noun + noun"),
      special("conN_XSN", "real", "1", 0, 0, "join weight: noun + noun suffix"),
      special("conV_E", "real", "1", 0, 0, "join weight: predicate + ending"),
      special("conXPN_N", "real", "1", 0, 0, "join weight: prefix + noun"),
  };
  return table;
}

// Exact, case-sensitive match; null for a key outside the table, which callers use to tell table
// keys from extra ones.
const Entry* findEntry(std::string_view key) {
  for (const Entry& e : entries())
    if (e.info.key == key) return &e;
  return nullptr;
}

// The wording shared by error messages, range warnings and both printed tables, for example "0 to
// 65536" for MEMORY and "numbers 0 to 8 separated by blanks" for hanjaLevel.
std::string allowed(const OptionInfo& o) {
  if (o.type == "int") return std::to_string(o.min) + " to " + std::to_string(o.max);
  if (o.type == "flags")
    return "numbers " + std::to_string(o.min) + " to " + std::to_string(o.max) +
           " separated by blanks";
  if (o.type == "real") return "a decimal number";
  return "any text";
}

// A whole decimal integer (optional sign); false for anything else.
bool readWholeInteger(std::string_view s, long long& v) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Rejects an empty string and a lone sign. The result in v counts only when the function returns
  // true, since a bad character further on leaves a partial number there.
  if (i == s.size()) return false;
  v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    // Stops adding digits once v reaches 100000000000, so a long number cannot overflow, while the
    // remaining characters are still checked. Fourteen nines end as 999999999999, which is still
    // far above the largest maximum in the table (100000000), so the caller's range check rejects
    // it.
    if (v < 100000000000LL) v = v * 10 + (s[i] - '0');
  }
  if (negative) v = -v;
  return true;
}

bool readReal(std::string_view s) {
  if (s.empty()) return false;
  std::string text(s);
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success, so an old value would
  // make a good number fail.
  errno = 0;
  std::strtod(text.c_str(), &end);
  // The whole text must be consumed: "1.5x" stops at the x and fails. A value too large for a
  // double, such as "1e999", fails through errno.
  return end == text.c_str() + text.size() && errno == 0;
}

// Line ends are removed at the back only, blanks and tabs on both sides, so "2\r\n" becomes "2".
// Text made up of blanks gives an empty string.
std::string trimmed(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
    --e;
  return std::string(s.substr(b, e - b));
}

// The value as a user would write it in the configuration, the reverse of setKey. Keys with an int
// member are read through it, three are handled by name, and the rest, such as the join weights,
// come from lookupOther.
std::string valueOf(const Config& c, const Entry& e) {
  const std::string& key = e.info.key;
  if (e.field.integer) {
    const int v = c.*e.field.integer;
    // A stored analyzeMore of 6 is shown as 3; an odd stored value loses its half.
    return std::to_string(e.field.halved ? v / 2 : v);
  }
  if (key == "MEMORY") return std::to_string(c.MEMORY);
  // While the folder is still the resolved one, the spelling from the configuration is returned,
  // so a relative path stays relative. Once VEK_DIR differs from it, the current value is
  // returned.
  if (key == "VEK_DIR") return c.VEK_DIR == c.vekDirResolved ? c.vekDirAsWritten : c.VEK_DIR;
  if (key == "hanjaLevel") {
    std::string out;
    // The bound must stay in step with the maximum of 8 in the hanjaLevel entry. With levels 0, 2
    // and 8 on, the result is "0 2 8".
    for (int level = 0; level < 9; ++level)
      if (c.hanjaLevels[level]) out += (out.empty() ? "" : " ") + std::to_string(level);
    return out;
  }
  return c.lookupOther(key);
}

// Runs every default through setKey, so defaults take the same path as values set later. The two
// extra folder fields are then set equal to VEK_DIR, which makes valueOf treat the default folder
// as unchanged.
Config defaultConfig() {
  Config c;
  for (const Entry& e : entries()) c.setKey(e.info.key, e.info.defaultValue);
  c.vekDirAsWritten = c.VEK_DIR;
  c.vekDirResolved = c.VEK_DIR;
  return c;
}

}  // namespace

const std::vector<OptionInfo>& optionTable() {
  // A copy of the public half of each entry, made once; the Config member pointers stay private to
  // the table above.
  static const std::vector<OptionInfo> table = [] {
    std::vector<OptionInfo> out;
    for (const Entry& e : entries()) out.push_back(e.info);
    return out;
  }();
  return table;
}

// The pointer refers to optionTable's own static copy, so it stays valid for the rest of the run.
// Null means the key is unknown.
const OptionInfo* findOption(std::string_view key) {
  const Entry* e = findEntry(key);
  if (!e) return nullptr;
  for (const OptionInfo& o : optionTable())
    if (o.key == key) return &o;
  return nullptr;
}

// An empty result means the value is acceptable. Numbers are checked after trimming, so MEMORY
// with " 512 " passes and with "70000" gives "'MEMORY' takes 0 to 65536, not 70000". A "text"
// value is never refused.
std::string optionValueProblem(std::string_view key, std::string_view rawValue) {
  const Entry* e = findEntry(key);
  if (!e)
    return "unknown configuration key '" + std::string(key) +
           "' (pramek --help lists the keys)";
  const OptionInfo& o = e->info;
  const std::string value = trimmed(rawValue);
  const std::string expect = "'" + o.key + "' takes " + allowed(o);
  if (o.type == "int") {
    long long v = 0;
    if (!readWholeInteger(value, v))
      return expect + ", not '" + std::string(rawValue) + "'";
    if (v < o.min || v > o.max) return expect + ", not " + value;
  } else if (o.type == "flags") {
    // Each blank-separated token is checked by itself and the message names the first bad one. An
    // empty list has no tokens and passes, which leaves no level chosen.
    for (const std::string& token : splitOnBlanks(value)) {
      long long v = 0;
      if (!readWholeInteger(token, v) || v < o.min || v > o.max)
        return expect + ", not '" + token + "'";
    }
  } else if (o.type == "real") {
    if (!readReal(value)) return expect + ", not '" + std::string(rawValue) + "'";
  }
  return {};
}

// Reports values outside their range without changing them, since fromFile accepts such a file
// where set would throw. Only "int" keys are checked.
std::vector<std::string> rangeWarnings(const Config& c) {
  std::vector<std::string> out;
  for (const Entry& e : entries()) {
    const OptionInfo& o = e.info;
    if (o.type != "int") continue;
    long long v = e.field.integer ? c.*e.field.integer : static_cast<long long>(c.MEMORY);
    // The range is given in shown units, so the stored double is halved first: a stored 2002 is
    // compared as 1001 and reported against the limit of 1000.
    if (e.field.halved) v /= 2;
    if (v < o.min || v > o.max)
      out.push_back(c.path + ": " + o.key + " " + std::to_string(v) + " is outside " +
                    allowed(o));
  }
  return out;
}

// Two lines per key, such as "  MEMORY (0 to 65536; default 2048)" followed by the description
// indented by six blanks.
std::string optionTableText() {
  std::string out;
  for (const OptionInfo& o : optionTable()) {
    std::string head = "  " + o.key + " (" + allowed(o) + "; default " +
                       (o.defaultValue.empty() ? "empty" : o.defaultValue) + ")";
    out += head + "\n      " + o.description + "\n";
  }
  return out;
}

// Descriptions are inserted unescaped, so a description in the table must not contain a vertical
// bar or a line break, or its row would fall apart.
std::string optionTableMarkdown() {
  std::string out = "| key | values | default | meaning |\n|---|---|---|---|\n";
  for (const OptionInfo& o : optionTable())
    out += "| `" + o.key + "` | " + allowed(o) + " | " +
           (o.defaultValue.empty() ? "(empty)" : "`" + o.defaultValue + "`") + " | " +
           o.description + " |\n";
  return out;
}

// ---- Options ----

Options::Options() : impl_(std::make_shared<Impl>()) { impl_->config = defaultConfig(); }
// Copying shares the Impl, which makes copies cheap; impl() separates them at the first change.
// After a move the source holds no Impl and must be assigned again before use.
Options::Options(const Options&) = default;
Options& Options::operator=(const Options&) = default;
Options::Options(Options&&) noexcept = default;
Options& Options::operator=(Options&&) noexcept = default;
Options::~Options() = default;

// Copy on write: if another Options shares the Impl, this one takes its own copy before handing
// out a reference that can be modified. Changing code must go through here, since writing through
// impl_ directly would alter the other copies too. Readers use impl_ and so keep the sharing.
Options::Impl& Options::impl() {
  if (impl_.use_count() > 1) impl_ = std::make_shared<Impl>(*impl_);
  return *impl_;
}

Options Options::fromFile(const std::string& vekcfgPath) {
  Options o;
  Impl& impl = o.impl();
  // With an error code the folder test does not throw for a missing path, which instead reaches
  // readConfigFile and gets the message below.
  std::error_code ec;
  if (std::filesystem::is_directory(vekcfgPath, ec))
    throw Error(vekcfgPath + ": is a folder, not a configuration file");
  if (!readConfigFile(vekcfgPath, impl.config))
    throw Error(vekcfgPath + ": cannot read the configuration file (" +
                std::strerror(errno) + ")");
  // Out-of-range values are kept and only noted, so the caller decides whether to show them
  // through warnings().
  impl.warnings = rangeWarnings(impl.config);
  return o;
}

// Returns the problem text and leaves the record untouched if the key or value is refused; an
// empty result means it was stored. The second findEntry cannot be null, because an unknown key
// has already been reported as a problem.
std::string applyOptionValue(Config& c, std::string_view key, std::string_view value) {
  std::string problem = optionValueProblem(key, value);
  if (!problem.empty()) return problem;
  const Entry* e = findEntry(key);
  // Text keeps its outer blanks, which may belong to a folder name; the other types are stored in
  // the trimmed form that was checked.
  c.setKey(std::string(key), e->info.type == "text" ? std::string(value) : trimmed(value));
  return {};
}

void Options::set(std::string_view key, std::string_view value) {
  std::string problem = applyOptionValue(impl().config, key, value);
  if (!problem.empty()) throw Error(problem);
}

// Stores keys the table does not know. A known key is passed on to set, so its type and range
// checks cannot be bypassed here. An empty value is allowed, but an empty key is not.
void Options::setExtra(std::string_view key, std::string_view value) {
  if (findEntry(key)) return set(key, value);
  if (key.empty() || key.find_first_of(" \t\r\n") != std::string_view::npos ||
      value.find_first_of("\r\n") != std::string_view::npos)
    throw Error("configuration key '" + std::string(key) + "': a key is one word and a value one line");
  impl().config.setKey(std::string(key), std::string(value));
}

// Held in the record but not in the key table, so it has no entry in the printed tables and is not
// checked by set.
void Options::setSharedDictionaries(bool on) { impl().config.sharedDictionaries = on; }
bool Options::sharedDictionaries() const { return impl_->config.sharedDictionaries; }

// Does not throw for an unknown key: the lookup falls through to lookupOther, which is also how
// the values stored by setExtra are read.
std::string Options::get(std::string_view key) const {
  if (const Entry* e = findEntry(key)) return valueOf(impl_->config, *e);
  return impl_->config.lookupOther(std::string(key));
}

// Throws for unknown keys and for every type but "int", including the "real" join weights. The
// conversion cannot fail because valueOf builds the text from an integer, and analyzeMore comes
// back in its shown, halved form.
long Options::getInt(std::string_view key) const {
  const Entry* e = findEntry(key);
  if (!e || e->info.type != "int")
    throw Error("configuration key '" + std::string(key) + "' is not a number key");
  return std::stol(valueOf(impl_->config, *e));
}

// No range check is made here, so values that fromFile only warned about are passed to the writer
// as they stand.
void Options::save(const std::string& vekcfgPath) const {
  // The writer replaces the file whole and keeps its mode.
  if (!writeConfigFile(impl_->config, vekcfgPath))
    throw Error(vekcfgPath + ": cannot write the configuration file");
}

// The folder in use, whereas get("VEK_DIR") may return the spelling from the configuration
// instead.
std::string Options::dictionaryDir() const { return impl_->config.VEK_DIR; }
std::string Options::path() const { return impl_->config.path; }
// Describes the file as loaded; a later set does not recompute it. The reference points into the
// current Impl, so do not keep it across a change or an assignment, which may replace that Impl.
const std::vector<std::string>& Options::warnings() const { return impl_->warnings; }

}  // namespace pramek::api

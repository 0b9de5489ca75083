/*
 * Turns the command line's engine options into a loaded engine, and converts text between the
 * user's encoding and the engine's CP949. openEngine finds the configuration, reads it, applies
 * the overrides, loads the resources and builds the engine from both; a failure it handles on the
 * way is printed to standard error under the program's name and gives a null pointer. toEngine and
 * fromEngine then convert text on its way in and out.
 */
#include "cli_common.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "api/engine_impl.h"
#include "api/options_impl.h"
#include "core/config.h"
#include "core/dictionary_set.h"
#include "lexicon/dict_slot.h"
#include "text/codepage.h"

namespace pramek::cli {
namespace fs = std::filesystem;

// Linux exposes the running binary as this link. If it cannot be read the result is an empty path,
// and findConfig skips the places relative to the program.
static fs::path executableDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : exe.parent_path();
}

// The explicit path wins, then a non-empty PRAMEK_CONFIG, then the first regular file among the
// candidates. The first two are returned without a look at the disk, so a mistyped path fails when
// openEngine loads it instead of silently giving way to another configuration. An empty result
// comes with `error` set when no candidate exists.
std::string findConfig(const std::string& requested, std::string& error) {
  if (!requested.empty()) return requested;
  if (const char* env = std::getenv("PRAMEK_CONFIG"); env && *env) return env;
  std::vector<fs::path> candidates;
  fs::path dir = executableDir();
  if (!dir.empty()) {
    candidates.push_back(dir / "../dict/vekcfg.txt");          // build tree
    candidates.push_back(dir / "../share/pramek/vekcfg.txt");  // installed
  }
  candidates.push_back("/usr/local/share/pramek/vekcfg.txt");
  candidates.push_back("/usr/share/pramek/vekcfg.txt");
  for (const auto& c : candidates) {
    std::error_code ec;
    // Resolves the ".." parts: /opt/p/bin/../dict/vekcfg.txt becomes /opt/p/dict/vekcfg.txt when
    // no symbolic links are involved.
    if (fs::is_regular_file(c, ec)) return fs::weakly_canonical(c, ec).string();
  }
  error = "no configuration file found: give --config FILE or set PRAMEK_CONFIG";
  return {};
}

namespace {

// The overrides, --style and --sense-context applied to `c`; false (after saying why)
// for a malformed or out-of-range override.
bool applyOverrides(const EngineOptions& options, Config& c, const char* program) {
  // Applied in list order, stopping at the first bad one. Earlier changes stay in `c`, which does
  // no harm because openEngine then gives up on the whole configuration.
  for (const std::string& kv : options.overrides) {
    // Only the first '=' separates: "A=b=c" gives key A and value "b=c", "A=" passes an empty
    // value on, and "=b" is refused for its missing key.
    auto eq = kv.find('=');
    if (eq == std::string::npos || eq == 0) {
      std::cerr << program << ": --set expects KEY=VALUE, got '" << kv << "'\n";
      return false;
    }
    // An empty string means the value was accepted; otherwise it is the reason, printed after the
    // override.
    const std::string problem = api::applyOptionValue(c, kv.substr(0, eq), kv.substr(eq + 1));
    if (!problem.empty()) {
      std::cerr << program << ": --set " << kv << ": " << problem << "\n";
      return false;
    }
  }
  // Negative means not given. These two come after the loop, so they take precedence over a --set
  // of the same key.
  if (options.style >= 0) c.setKey("FILE_OUT_STYLE", std::to_string(options.style));
  if (options.senseContext >= 0) c.setKey("sense_context", std::to_string(options.senseContext));
  return true;
}

}  // namespace

// Returns null after printing the reason. The thread object is declared first and a jthread joins
// in its destructor, so every return, early failures included, waits until the code page maps are
// finished.
std::unique_ptr<api::Engine> openEngine(const EngineOptions& options, const char* program) {
  // The code page maps are built beside the dictionary load, which needs them only at
  // its end.
  std::jthread maps([] { prepareCodeMaps(); });
  std::string error;
  std::string path = findConfig(options.configPath, error);
  if (path.empty()) {
    std::cerr << program << ": " << error << "\n";
    return nullptr;
  }
  api::Options o;
  try {
    o = api::Options::fromFile(path);
  } catch (const api::Error&) {
    std::cerr << program << ": failed load Vekcfg.txt (" << path << ")\n";
    return nullptr;
  }
  // Warnings do not stop the start; only an exception from fromFile does.
  for (const std::string& warning : o.warnings()) std::cerr << program << ": " << warning << "\n";
  // Edits the configuration inside `o`, so it has to happen before Resources::load reads `o`.
  if (!applyOverrides(options, o.impl().config, program)) return nullptr;

  // Standard output carries the results; loading messages go beside the errors.
  setDictMessageStream(stderr);
  try {
    auto resources = api::Resources::load(o);
    // A pair file that cannot be used gets one line saying what the analysis loses; one
    // the settings in force need has stopped the load already.
    const api::Resources::Impl& r = resources->impl();
    // The load errors may also hold lines about the pair files; they are taken out here because
    // the loop below reports each of those problems in its own words.
    const std::string rest = withoutPairProblemLines(r.loadErrors, r.set->problems);
    if (!rest.empty()) std::cerr << rest;
    for (const PairProblem& p : r.set->problems)
      std::cerr << program << ": " << describePairProblem(p) << "; not used with these settings\n";
    // Both objects are moved into the engine, so the messages above, which are read through
    // `resources`, have to be printed before this.
    return std::make_unique<api::Engine>(std::move(resources), std::move(o));
  } catch (const api::Error& e) {
    // Catches api::Error from the load as well as from building the engine.
    std::cerr << program << ": " << e.what() << "\n";
    return nullptr;
  }
}

// Works on its own copy, so the caller's options stay as they were. The settings are appended at
// the end because overrides are applied in order, which puts them after any user --set of the same
// key.
EngineOptions plainTaggedLine(EngineOptions options) {
  for (const char* kv : {"FILE_OUT_STYLE=0", "preserve_spliter=0", "hangul_to_hanja=0", "TAG_STYLE=0"})
    options.overrides.push_back(kv);
  return options;
}

// The adjacent literals join into one string, so each line carries its own \n, and the columns are
// aligned by hand with spaces.
const char* const kOutputLabelsHelp =
    "Reading the output\n"
    "  --detail adds one status label per eojeol, then for every eojeol a line\n"
    "  \"EOJEOL STATUS LINK\" and its candidates as \"[  n] ANALYSIS --- SCORE\".\n"
    "  Status labels:\n"
    "    FWD     the Hangul is a dictionary word as a whole\n"
    "    Guess   the analysis was put together from dictionary pieces, or guessed\n"
    "            (an unknown word taken as a noun)\n"
    "    uk      no analysis could be built (tagged NA)\n"
    "    noHan   no Hangul in the eojeol (numbers, Latin letters, symbols)\n"
    "    ..._sy  the eojeol also holds a symbol (punctuation, brackets, ...)\n"
    "  Link labels (the model evidence that linked the eojeol with the next one):\n"
    "    AD      a pair of whole analyses of the two eojeol (biAD)\n"
    "    LD      a pair of the morphemes that meet at the boundary (biLD)\n"
    "    AF      a biAF record re-weighted the pair (tagging 2)\n"
    "    EF      a biEF record re-weighted the pair (tagging 2)\n"
    "    no      no evidence: the candidates' own scores decided\n"
    "    zz      the last eojeol of a sentence\n"
    "  --dependency prints for every eojeol \"N H R<tab>ANALYSIS\": its number, the\n"
    "  number of its head and the relation code; the last eojeol of each sentence is\n"
    "  the root of its tree and shows no head. Relation codes:\n"
    "     1 argument or modifier to its clause predicate\n"
    "     2 lone symbol to the next eojeol\n"
    "     3 lone general adverb to the next predicate\n"
    "     4 adverb to the next eojeol\n"
    "     5 noun to the following noun\n"
    "     6 determiner or adnominal form to the next nominal\n"
    "     7 genitive to the noun it qualifies\n"
    "     8 noun to a following symbol\n"
    "     9 comma-separated nouns to the last of the series\n"
    "    10 connective clause to the next predicate\n"
    "    11 conjunctive particle to the next conjunct\n"
    "    12 topic or contrast to its clause predicate; 부터 to 까지\n"
    "    13 quotation marks and other paired symbols\n"
    "    14 prefix to a number; numeral to what follows\n"
    "    15 connective clause followed by a comma, to the root predicate\n"
    "    16 sentence-initial conjunctive adverb\n"
    "    17 to the last eojeol (the end of the sentence)\n"
    "    18 argument of a noun predicate, through its verb form (hadaNNG2.txt)\n"
    "    21 argument of a verb by its predicate pattern (predicate_patterns)\n"
    "    22 the link would cross another; attached to that link's head instead\n"
    "  A link the rules would make circular (or an eojeol they would make its own\n"
    "  head) is attached to the root predicate instead, keeping its code.\n";

// lineNumber serves only the messages. Invalid UTF-8 is reported but does not stop the line from
// being converted; CP949 input is taken as it is, without a check.
std::string toEngine(const std::string& line, Encoding enc, std::size_t lineNumber) {
  std::string out = line;
  if (enc == Encoding::Utf8) {
    std::vector<Utf8Problem> problems;
    out = utf8ToCp949(line, &problems);
    // Offsets count from 0 and are shown from 1: a problem at offset 0 is reported as byte 1.
    for (const auto& p : problems)
      std::cerr << "pramek: line " << lineNumber << ": invalid UTF-8 at byte " << p.offset + 1
                << " (passed through unchanged)\n";
  }
  // Runs after the conversion and outside the branch, so lines in either encoding go through it.
  escapeNulBytes(out);
  return out;
}

// The way back for results: CP949 users get the engine's bytes unchanged, others get UTF-8.
std::string fromEngine(const std::string& text, Encoding enc) {
  return enc == Encoding::Cp949 ? text : cp949ToUtf8(text);
}

}  // namespace pramek::cli

// Pramek: Korean morphological analysis, tagging and dependency parsing as a library.
//
// The one header a C++ user includes. Text goes in and out as UTF-8; characters the
// engine's own code page cannot hold, and invalid bytes, come back out unchanged.
//
//   pramek::api::Options options = pramek::api::Options::fromFile("vekcfg.txt");
//   options.set("TAG_STYLE", "1");
//   pramek::api::Engine engine(options);          // loads (or shares) the dictionaries
//   pramek::api::Analysis a = engine.analyze("아버지가 방에 들어가신다.");
//   for (const auto& s : a.sentences)
//     for (const auto& e : s.eojeols) std::cout << e.surface << "\t" << e.analysis << "\n";
//
// Threads: Options and Analysis are plain values. Resources are immutable and shared by
// any number of engines and threads. An Engine holds caches and scratch state: use one
// engine per thread (engines over the same Resources cost one dictionary load).
// Errors are reported by throwing pramek::api::Error.
#pragma once
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pramek::api {

// Every failure of the library; what() names the key or file concerned.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One configuration key. `type` is "int" (a number within [min, max]), "text" (any
// line), "flags" (a blank-separated list of numbers within [min, max], e.g. the Hanja
// levels) or "real" (a decimal number, unbounded).
struct OptionInfo {
  std::string key;
  std::string type;
  std::string defaultValue;
  long min = 0, max = 0;
  std::string description;
};

// Every configuration key, in the order the configuration file is written.
const std::vector<OptionInfo>& optionTable();
// The entry of `key`, or null when the key is not in the table.
const OptionInfo* findOption(std::string_view key);

// The configuration as a value (the keys of vekcfg.txt). Copying is cheap enough to
// keep one per engine; changing a copy never affects another.
class Options {
 public:
  Options();  // the defaults of the key table
  // Reads a configuration file with its own rules (a relative VEK_DIR is taken relative
  // to the file's folder). A value outside its key's range is kept as the file gives it
  // and listed in warnings(). Throws Error when the file cannot be read.
  static Options fromFile(const std::string& vekcfgPath);

  // Sets a key from text. Throws Error naming the key and its allowed values for an
  // unknown key, a non-number or a value out of range. Keys outside the table that the
  // file may hold (they are kept and written back) can be set with setExtra.
  void set(std::string_view key, std::string_view value);
  void setExtra(std::string_view key, std::string_view value);
  // The value as the configuration file would write it ("" for an unknown key).
  std::string get(std::string_view key) const;
  // An "int" key's value; throws Error for a key that is not a number.
  long getInt(std::string_view key) const;
  // Dictionaries in shared memory, mapped once for every process that loads the same
  // files (the default), or private to this process (for tests and tools that must
  // leave no regions behind). Not a key of the configuration file.
  void setSharedDictionaries(bool on);
  bool sharedDictionaries() const;

  // Writes the whole configuration in the fixed layout, keys outside the table kept,
  // through a temporary file renamed over `vekcfgPath`. Throws Error naming the file.
  void save(const std::string& vekcfgPath) const;
  // The dictionary folder, VEK_DIR resolved against the file's folder.
  std::string dictionaryDir() const;
  // The file the options were read from, or "".
  std::string path() const;
  // Out-of-range values met by fromFile, one message each.
  const std::vector<std::string>& warnings() const;

  struct Impl;
  const Impl& impl() const { return *impl_; }
  Impl& impl();

  Options(const Options&);
  Options& operator=(const Options&);
  Options(Options&&) noexcept;
  Options& operator=(Options&&) noexcept;
  ~Options();

 private:
  std::shared_ptr<Impl> impl_;  // copied on write
};

// A loaded dictionary set: immutable and shared.
class Resources {
 public:
  // Loads the dictionaries the options call for; an equal request (same folder and
  // loading keys) while an earlier set is alive gets that same set. Throws Error naming
  // the file when the engine cannot run with what was found.
  static std::shared_ptr<const Resources> load(const Options&);
  std::string dictionaryDir() const;
  std::string learnedVersion() const;
  // Files missing that the engine can run without, one message each.
  std::vector<std::string> warnings() const;
  // How many dictionary sets this process has loaded so far (for tests and tools).
  static std::size_t loadCount();

  struct Impl;
  const Impl& impl() const { return *impl_; }
  explicit Resources(std::unique_ptr<Impl>);
  ~Resources();

 private:
  std::unique_ptr<Impl> impl_;
};

// What analyze() adds beyond the chosen analysis.
struct RequestOptions {
  int nBest = 1;            // candidates listed per eojeol (the chosen one comes first)
  bool parse = false;       // dependency head and relation per eojeol
  bool senses = false;      // sense labels (Morpheme::label)
  bool categories = false;  // semantic categories of nouns (Morpheme::category)
  bool hanja = false;       // Hanja forms (Morpheme::hanja, Eojeol::hanja)
  // Scoring and training look at the tagger itself: false leaves out the sentence-wide
  // homograph stage, or the configured post-processing (hadaVerb rewrite, compound
  // separation, tag-set conversion) of Eojeol::analysis.
  bool senseContext = true;
  bool postProcess = true;
  bool taggerChoice = false;  // Eojeol::taggerAnalysis
};

struct Morpheme {
  std::string lemma;  // without the sense number
  std::string tag;
  int sense = -1;     // the homograph number (하__01/VV gives 1), -1 when none
  std::string hanja, label, category;
  std::string text() const;  // "lemma__NN/TAG", or "lemma/TAG" without a sense
};

struct Candidate {
  std::string analysis;  // morpheme texts joined by '+'
  double score = 0;
  std::vector<Morpheme> morphemes;
};

struct Eojeol {
  std::string surface;
  // Code-point offsets [begin, end) and byte offsets [byteBegin, byteEnd) into the
  // input given to analyze(); an invalid byte counts as one code point.
  std::size_t begin = 0, end = 0;
  std::size_t byteBegin = 0, byteEnd = 0;
  std::string status;       // "FWD", "Guess", "uk", "noHan"
  std::string statusLabel;  // as the detail listing shows it, e.g. " FWD_sy "
  std::string link;         // the tagger's boundary label before the next eojeol
  std::string analysis;     // the chosen analysis, after the configured post-processing
  // With RequestOptions::taggerChoice: the tagger's own choice when a later stage (the
  // homograph stage, the post-processing) changed it, else empty.
  std::string taggerAnalysis;
  double score = 0;
  std::vector<Morpheme> morphemes;
  std::vector<Candidate> candidates;  // with nBest > 1: the analyzer's best candidates
  std::string hanja;        // the surface with Hanja forms (RequestOptions::hanja)
  int head = -1;            // with parse: the head eojeol, counted from 1 in the sentence,
                            // 0 for the root; -1 without parse
  int relation = 0;         // with parse: the relation code
};

struct Sentence {
  std::string text;  // the input from the first eojeol to the last
  std::size_t begin = 0, end = 0, byteBegin = 0, byteEnd = 0;
  std::vector<Eojeol> eojeols;
};

// Invalid UTF-8 in the input: where it starts (byte offset into the input). The bytes
// are carried through to the surfaces unchanged.
struct InputProblem {
  std::size_t byteOffset = 0;
  std::string message;
};

struct Analysis {
  // Of the tags: "sejong", or "coarse" with TAG_STYLE 1 (when post-processing is on).
  std::string tagSet = "sejong";
  std::vector<Sentence> sentences;
  std::vector<InputProblem> problems;
};

// The native result as the command line prints it.
struct TextResult {
  std::string text;                       // the result in the configured style
  std::string detail;                     // the candidate listing (withDetail)
  std::vector<std::string> statusLabels;  // one per eojeol (withDetail)
  std::string dependency;                 // dependency lines, "i head relation\tanalysis"
};

// Progress of a file run: bytes done of bytes in all, and the file being read.
struct FileProgress {
  std::size_t doneBytes = 0, totalBytes = 0;
  std::string currentFile;
};
// Called before each file, between the lines of a file and once at the end; return false
// to cancel: a file cut short writes no result and files not yet begun are not done.
using ProgressCallback = std::function<bool(const FileProgress&)>;

// The outcome of a file run: the log lines the window shows ("... 분석 완료..", the
// time), the files written and whether the run was cancelled or failed somewhere.
struct FileRunResult {
  std::vector<std::string> log;
  std::vector<std::string> outputs;
  std::vector<std::string> failures;  // one message per input that could not be done
  bool cancelled = false;
};

class Engine {
 public:
  // Shares Resources::load(options). Throws Error when they cannot be loaded.
  explicit Engine(const Options&);
  // Over resources already loaded; the engine reads the rest of its files from the same
  // folder, so options naming another dictionary folder are refused (Error). Pairs the
  // resources were loaded without stay absent to this engine.
  Engine(std::shared_ptr<const Resources>, Options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  Engine(Engine&&) noexcept;
  Engine& operator=(Engine&&) noexcept;

  // Structured analysis of any text (any length, any bytes).
  Analysis analyze(std::string_view utf8, const RequestOptions& = {});
  // The native result exactly as the command line prints it; dependency lines when
  // withDependency (by default when FILE_OUT_STYLE is 4).
  TextResult analyzeText(std::string_view utf8, bool withDetail = false);
  TextResult analyzeText(std::string_view utf8, bool withDetail, bool withDependency);

  // The result of whole lines of a UTF-8 file (each ends in LF but perhaps the last; a
  // byte-order mark already taken off), made so that a file cut at line ends into parts
  // analyzed apart joins into the result of the whole, always in UTF-8. "native": what
  // `pramek analyze FILE` writes in the configured file layout, endOfInput adding what it
  // writes at the end of a file. "json": one writeJson object per line, with "line" (its
  // number, from firstLine) first. "conllu": writeConllu per line, sentence ids
  // "LINE-N". withDependency: heads and relations in JSON and CoNLL-U. JSON and CoNLL-U
  // also carry the Hanja forms, sense labels or categories the configured native output
  // shows (hangul_to_hanja, CATE). Throws Error for an unknown format.
  struct LinesResult {
    std::string bytes;
    std::size_t lines = 0;  // lines read (an over-long one counts once per piece)
  };
  LinesResult formatLines(std::string_view utf8Lines, std::string_view format,
                          std::size_t firstLine = 1, bool endOfInput = false,
                          bool withDependency = false);
  // The number of lines formatLines reads from `utf8Lines` in `format`.
  static std::size_t countLines(std::string_view utf8Lines, std::string_view format = "native");
  // The input cut into sentences as analyze() cuts it.
  std::vector<std::string> splitSentences(std::string_view utf8);

  // File analysis with the configured output style, as the window runs it: a file gets
  // "NAME.tag" beside it (or `outputPath`), several files each their own "NAME.tag" with
  // the dropped-files log, a folder its .txt files with the folder log.
  FileRunResult analyzeFile(const std::string& path, const std::string& outputPath = {},
                            const ProgressCallback& progress = {});
  FileRunResult analyzeFiles(const std::vector<std::string>& paths,
                             const ProgressCallback& progress = {});
  FileRunResult analyzeFolder(const std::string& folder, const ProgressCallback& progress = {});
  // A document's eligible paragraphs analyzed into its tagged copy (taggedDocumentPath,
  // or outputPath); returns the copy's path. Throws DocumentError (declared below), whose
  // windowMessage() is the window's text.
  std::string tagDocument(const std::string& path, const std::string& outputPath = {});

  // The corpus tools on a file. New words: tags it into "PATH.tag" and lists the
  // guessed words in "new_word.txt" beside it. Keywords: the same with "keyword_v.txt",
  // "keyword_n.txt" and "keyword2.txt" (stop words from `stopWordPath` when given).
  // Both return the driver's text ("time N"). Evaluation: tags the test file with
  // `workers` threads, scores it against its answer file and returns the report. Each
  // throws Error naming the file that failed.
  std::string extractNewWords(const std::string& path);
  std::string extractKeywords(const std::string& path, const std::string& stopWordPath = {});
  std::string evaluate(const std::string& testPath, int workers = 8);
  // The evaluation without throwing: the report as far as it got ("열기 실패" first when
  // the test set or its answers could not be opened, the tagging time last) and, when a
  // file could not be read or written, why.
  struct EvaluationReport {
    std::string report;
    std::string error;
  };
  EvaluationReport evaluateReport(const std::string& testPath, int workers = 8);

  const Options& options() const;
  // Takes new options; reloads the resources when their loading keys changed.
  void setOptions(const Options&);
  void clearCaches();

  // Adds one user-dictionary entry, e.g. ("오픈소스", "오픈소스/NNG"). Throws Error for
  // a malformed analysis.
  void addUserWord(std::string_view word, std::string_view analysis);
  // Reads a user-dictionary file (lines "word analysis"). Throws Error naming the file.
  void loadUserDictionary(const std::string& path);

  const Resources& resources() const;
  static std::string version();

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Writers of an Analysis (docs/formats.md gives the schema and the tables). JSON: one
// object {"tagSet", "sentences", "problems"} on one line; with a line number it also holds
// "line". CoNLL-U: one token per eojeol, sentences numbered from 1 after the prefix.
std::string writeJson(const Analysis&);
std::string writeJson(const Analysis&, long lineNumber);
std::string writeConllu(const Analysis&);
std::string writeConllu(const Analysis&, const std::string& sentIdPrefix);
// The CoNLL-U tables: UPOS of a tag ("X" when none) in a tag set, UPOS of an eojeol, and
// DEPREL of a relation code ("dep" when none; the root is always "root").
const char* uposForTag(std::string_view tag, std::string_view tagSet = "sejong");
const char* uposOf(const Eojeol& eojeol, std::string_view tagSet = "sejong");
const char* deprelForRelation(int code);

// Word-processor documents: .docx and .odt natively, .doc through LibreOffice headless.
// Engine::analyzeFile/analyzeFiles analyze a document into its tagged copy. A paragraph
// takes part unless it is empty, lies in a table, holds an embedded object (picture,
// drawing, frame, text box), a note or comment reference or a manual break.
//
// A failure throws DocumentError: what() names the file and the cause; windowMessage()
// is the text a window shows ("파일을 열지 못했습니다." when the document could not be
// opened, "CreateDispatch failed." when LibreOffice could not make a new .doc; empty
// when what() should be shown instead).
class DocumentError : public Error {
 public:
  DocumentError(const std::string& message, std::string windowMessage)
      : Error(message), windowMessage_(std::move(windowMessage)) {}
  const std::string& windowMessage() const { return windowMessage_; }

 private:
  std::string windowMessage_;
};
// True for the paths the file commands treat as documents: ".docx", ".odt", or the last
// three characters "doc".
bool isDocumentPath(std::string_view path);
// The tagged copy and the workbench's work document: "report.docx" -> "reporttag.docx"
// and "reporting.docx"; "a.doc" -> "atag.doc" and "aing.doc".
std::string taggedDocumentPath(std::string_view path);
std::string workDocumentPath(std::string_view path);
// For the workbench: the text of every eligible paragraph, each followed by its
// paragraph mark "\r", in order (split it at CR and LF into sentences).
std::string readDocumentText(const std::string& path);
// For the workbench: a new document at `path` (format from its extension) with one
// paragraph per row, in order; the caller picks the rows. The file appears complete or
// not at all.
void writeRowsAsDocument(const std::vector<std::string>& rows, const std::string& path);

}  // namespace pramek::api

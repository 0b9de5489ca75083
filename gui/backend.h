// What the window needs from the engine, free of any toolkit: start-up, the typed-input
// analysis, the settings the options dialog edits, files, folders and the corpus tools.
// One Backend is used from one thread at a time (the window's worker thread).
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pramek::gui {

// The configuration keys the options dialog edits, with the values as the configuration
// file writes them (analyzeMore is the written number, half the engine's stored one).
struct Settings {
  unsigned memory = 0;
  int tagStyle = 0;
  int hadaVerb = 0;
  int fileOutStyle = 0;
  int cate = 0;
  int hangulToHanja = 0;
  int hanjaToHangul = 1;
  int analyzeMore = 0;
  int analyzeMoreNNG = 0;
  int separateCompound = 0;
  int analyzeMoreMiniFreq = 0;
  int ucs2le = 0;
  bool hanjaLevels[9] = {};
  bool operator==(const Settings&) const = default;
};

// Texts in UTF-8 with LF line ends.
struct InputAnalysis {
  std::string tagged;      // the result in the configured style, without its last LF
  std::string detail;      // the candidate listing
  std::string dependency;  // "%2d %2d %2d\t%s" lines, the root as "%2d \t%s"
  std::string error;       // set when the engine could not analyze
};

// Progress of a long run: bytes done of the current file's bytes, and a cancel flag read
// between lines.
struct Progress {
  std::function<void(std::size_t doneBytes, std::size_t totalBytes)> onBytes;
  const std::atomic<bool>* cancel = nullptr;
  bool cancelled() const { return cancel && cancel->load(); }
};

// The outcome of one file: the driver's own text ("time N" or "no file") and, when the
// run failed, why.
struct FileOutcome {
  std::string text;
  std::string error;
  bool cancelled = false;
};

class Backend {
 public:
  Backend();
  ~Backend();
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // Reads the configuration and starts the engine. False when no engine could be made;
  // errors() holds the start-up error texts either way.
  bool start(const std::string& configPath);
  bool ready() const;
  const std::string& errors() const { return errors_; }
  std::string programVersion() const;
  std::string learnedDictionaryVersion() const;
  const std::string& configPath() const { return configPath_; }
  // The dictionary folder, ending in '/'.
  std::string dictionaryFolder() const;

  Settings settings() const;
  // Stores the settings; rebuilds the engine when `rebuild` (memory budget changed),
  // otherwise clears its caches. False when the rebuild left no engine; errors() then
  // says why (also when a value was refused).
  bool apply(const Settings& s, bool rebuild);
  // Writes the configuration file back, whole and atomically.
  bool saveConfiguration(std::string& error) const;
  // Rebuilds the analyzer over the same dictionaries, so that it re-reads the
  // connection parameters and the user dictionary of the dictionary folder.
  void reloadUserDictionary();

  InputAnalysis analyzeInput(std::string_view utf8, bool withDependency);

  // path + ".tag" with the full result writers (folder runs, "파일 분석"), or the plain
  // one-line-per-result driver (multi-file drops). The input's encoding is detected.
  FileOutcome analyzeFile(const std::string& path, bool plainLines, const Progress& progress);

  // A word-processor document (.docx, .odt, .doc): every eligible paragraph analyzed
  // into the tagged copy beside it. `text` is the copy's path; on failure `error` holds
  // the short message the window shows and `detail` the full reason.
  struct DocumentOutcome {
    std::string outputPath;
    std::string error;
    std::string detail;
  };
  DocumentOutcome tagDocument(const std::string& path);
  // Whether the path names a document (by its extension, as the batch commands decide).
  static bool isDocument(const std::string& path);

  // Corpus tools: the returned text is what the extras dialog shows. Each run takes an
  // engine of its own over the configuration file as saved.
  std::string evaluate(const std::string& testPath);
  std::string extractNewWords(const std::string& path, std::string& error);
  std::string extractKeywords(const std::string& path, std::string& error);

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::string errors_;
  std::string configPath_;
};

}  // namespace pramek::gui

// File, folder and multi-file analysis, independent of any window: the caller shows the
// returned log text however it likes.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "batch/file_io.h"
#include "engine/engine.h"

namespace pramek {

enum class DriverKind {
  Full,   // the result writers with extras, honouring ucs2le and file_out_origin
  Lines,  // plain ANSI, one line per non-empty result
};

struct DriverOutcome {
  std::string text;   // "time %d" or "no file"
  std::string error;  // why, when the run failed ("" on success)
  bool cancelled = false;  // a line observer ended the run (no result file written)
  bool ok() const { return error.empty(); }
};

// Told after each line of a file run on this thread, with the bytes of the input read so
// far and its size; returning false ends the run there, and the result file is not
// written (an earlier one stays).
using LineObserver = std::function<bool(std::size_t bytesRead, std::size_t totalBytes)>;
class LineObserverScope {
 public:
  explicit LineObserverScope(LineObserver observer);
  ~LineObserverScope();
  LineObserverScope(const LineObserverScope&) = delete;
  LineObserverScope& operator=(const LineObserverScope&) = delete;

 private:
  LineObserver previous_;
};

// Analyzes a CP949 text file line by line into a result file, every write checked and
// the result file replaced atomically. A line longer than kMaxLineBytes is read in
// pieces, each analyzed as a line and cut between characters, never inside one. Returns
// "no file" when the input cannot be opened (an earlier result is removed first).
DriverOutcome runFileDriver(Engine& engine, const std::string& inPath, const std::string& outPath,
                            DriverKind kind);

// What the file driver writes for one line as read (CP949, its LF included): the line
// through the result writer (Full) or the plain result and LF when not empty (Lines). A
// NUL in the line goes on as a symbol.
void writeFileDriverLine(Engine& engine, std::FILE* out, std::string line, DriverKind kind);
// True when the driver writes UTF-16LE (the Full driver with ucs2le 1); the result file
// then begins with FF FE.
bool fileDriverWritesWide(const Engine& engine, DriverKind kind);

// The same for an input in any encoding: a UTF-16 input (either byte order) is copied to
// a private CP949 file first (the result stays in the engine's encoding, or UTF-16 with
// ucs2le); a UTF-8 input is copied the same way and its result converted back to UTF-8.
// Nothing is lost: characters CP949 lacks travel as the lossless escapes of the UTF-8
// bridge. A pipe or FIFO is read once, into a private copy, and its encoding found there.
DriverOutcome runFileDriverAs(Engine& engine, const std::string& inPath,
                              const std::string& outPath, DriverKind kind,
                              TextEncoding encoding);

// "파일 분석" after the file is chosen: writes path + ".tag" and returns the log text.
// A UTF-16 input that cannot be read ends silently (empty text, error set). A document
// (.docx, .odt, or a path ending in "doc") is analyzed into its tagged copy instead,
// with no log text.
DriverOutcome analyzeChosenFile(Engine& engine, const std::string& path);

// "폴더 분석": every regular "*.txt" file of the folder (case-insensitive suffix, name
// order). `log` is replaced by the header and grows by one "path\ttext\r\n" entry per
// file; `onFile` (optional) is told each file before it runs. Returns the number of
// files that failed (reasons appended to `errors`; the batch goes on), or -1 when the
// folder cannot be listed.
int analyzeFolder(Engine& engine, const std::string& folder, std::string& log, std::string& errors,
                  const std::function<void(const std::string&)>& onFile = {});
extern const char* const kFolderLogHeader;

// Several dropped files: each through the Lines driver into path + ".tag"; `log` is
// replaced and grows by "result path\t분석 완료..\r\n" + driver text + "\r\n" per file.
// A document is analyzed into its tagged copy and logs "tagged copy\t분석 완료..\r\n";
// when LibreOffice is needed and cannot be started, the batch ends there.
// Returns the number of files that failed (their reasons are appended to `errors`).
// `wordProcessorMissing`, when given, tells whether the batch ended that way.
int analyzeDroppedFiles(Engine& engine, const std::vector<std::string>& paths, std::string& log,
                        std::string& errors, bool* wordProcessorMissing = nullptr);

}  // namespace pramek

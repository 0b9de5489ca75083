/*
 * Runs the engine over text files, chosen singly, found in a folder or dropped together, and
 * builds the log and error texts. The entry functions settle a file's encoding and call
 * runFileDriverAs, which makes a private CP949 copy where the input needs one. runFileDriver then
 * reads that input piece by piece, and writeFileDriverLine analyzes and writes each piece.
 * Documents leave this path early for tagDocumentFile. An observer installed for the current
 * thread can follow a run and stop it.
 */
#include "batch/file_analysis.h"

#include "batch/document_analysis.h"
#include "batch/input_stream.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "core/config.h"
#include "engine/driver.h"
#include "output/styles.h"
#include "parser/parser.h"
#include "text/codepage.h"

namespace pramek {

const char* const kFolderLogHeader = "//////////////파일 목록////////////////\r\n\r\n";

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The text "no file" is also a signal: analyzeChosenFile compares against it.
DriverOutcome noFile(const std::string& outPath, const std::string& why) {
  // The engine's drivers delete the old result before they find the input unreadable.
  removeResultFile(outPath);
  return {"no file", why};
}

bool writeTemp(PrivateTempFile& temp, std::string_view bytes, std::string& error) {
  if (!temp.create(error)) return false;
  std::FILE* f = std::fopen(temp.path().c_str(), "wb");
  if (!f) {
    error = temp.path() + ": " + systemError();
    return false;
  }
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The flush stands first so that it runs even after a short write; buffered bytes may fail only
  // here or at the close.
  ok = std::fflush(f) == 0 && ok;
  if (std::fclose(f) != 0) ok = false;
  if (!ok) error = "cannot write the temporary copy " + temp.path() + ": " + systemError();
  return ok;
}

// The name must hold at least the four bytes of the suffix; "A.TXT" passes, and so does ".txt"
// alone.
bool endsWithTxt(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  std::transform(tail.begin(), tail.end(), tail.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return tail == ".txt";
}

// The encoding of each file of a batch, found as for a single file: a UTF-16 file in a
// folder is read as UTF-16, not as ANSI bytes.
TextEncoding batchEncoding(const std::string& path) {
  TextEncoding enc = TextEncoding::Cp949;
  std::string ignored;
  // Testing a pipe would consume bytes of it, so it is reported as CP949 and runFileDriverAs finds
  // the real encoding from its copy. A file that cannot be read also gives CP949, which leaves the
  // driver to report the error.
  if (isStreamPath(path) || !detectTextEncoding(path, enc, ignored)) return TextEncoding::Cp949;
  return enc;
}

// One observer per thread: a run started on another thread does not see it.
thread_local LineObserver t_lineObserver;

}  // namespace

// Scopes nest: each keeps the observer it replaces and puts it back on destruction, so a scope
// must end on the thread that made it, innermost first.
LineObserverScope::LineObserverScope(LineObserver observer) : previous_(std::move(t_lineObserver)) {
  t_lineObserver = std::move(observer);
}
LineObserverScope::~LineObserverScope() { t_lineObserver = std::move(previous_); }

bool fileDriverWritesWide(const Engine& engine, DriverKind kind) {
  return kind == DriverKind::Full && engine.context.cfg().ucs2le == 1;
}

// The line is taken by value because the NUL bytes are escaped in place.
void writeFileDriverLine(Engine& engine, std::FILE* o, std::string line, DriverKind kind) {
  escapeNulBytes(line);
  if (kind == DriverKind::Lines) {
    std::string result;
    analyzeToText(engine, line, nullptr, result);
    // An empty result writes nothing, not even an LF, so output lines need not match input lines
    // one to one.
    if (!result.empty()) {
      std::fwrite(result.data(), 1, result.size(), o);
      std::fputc('\n', o);
    }
  } else if (fileDriverWritesWide(engine, kind)) {
    // The wide layouts write no candidate listing: none is built.
    std::u16string result;
    analyzeToWide(engine, line, nullptr, result);
    writeResultWide(o, line, result, nullptr, &engine.context.cfg());
  } else {
    const DependencyPrinter dependencies = dependencyPrinter(engine);
    // The candidate listing is only read by the origin-2 layout (its guessed words);
    // building it for every line cost about a third of a batch run.
    const Config& options = engine.context.cfg();
    const bool listing = options.file_out_origin == 2;
    AnalysisExtras extras;
    std::string result;
    analyzeToText(engine, line, listing ? &extras : nullptr, result);
    writeResult(o, line, result, listing ? &extras : nullptr, dependencies, &options);
  }
}

DriverOutcome runFileDriver(Engine& engine, const std::string& inPath, const std::string& outPath,
                            DriverKind kind) {
  const auto start = std::chrono::steady_clock::now();
  std::error_code ec;
  // On Linux fopen opens a directory for reading and only the reads fail, so it is ruled out
  // beforehand.
  if (std::filesystem::is_directory(inPath, ec)) return noFile(outPath, "is a directory");
  File in(std::fopen(inPath.c_str(), "r"));
  // The error text is built before noFile runs, so errno still belongs to the fopen and not to the
  // removal of the old result.
  if (!in) return noFile(outPath, systemError());
  OutputFile out;
  std::string error;
  if (!out.open(outPath, error)) return {elapsedTimeText(start), "cannot create " + outPath + ": " + error};
  std::FILE* o = out.file();
  // The byte order mark is written once, ahead of the first line; runFileDriverAs relies on it
  // when it skips two bytes.
  if (fileDriverWritesWide(engine, kind)) std::fwrite("\xFF\xFE", 1, 2, o);

  std::size_t total = 0;
  if (t_lineObserver) {
    std::error_code sizeEc;
    const auto size = std::filesystem::file_size(inPath, sizeEc);
    // A total of 0 tells the observer that the size is unknown.
    total = sizeEc ? 0 : static_cast<std::size_t>(size);
  }
  std::string line;
  // The end is tested before each read, so the read that meets it gives an empty line.
  while (!std::feof(in.get())) {
    // A file holding "a" and an LF is thus handled as two lines: "a" with its LF, then an empty
    // one.
    readLinePiece(in.get(), line, kMaxLineBytes);
    // A read error ends a piece but does not set the end-of-file flag, so without this return the
    // loop condition would not notice it.
    if (std::ferror(in.get())) return {elapsedTimeText(start), "read error on " + inPath + ": " + systemError()};
    writeFileDriverLine(engine, o, line, kind);
    // A failed write only ends the loop; the outcome is decided by commit below.
    if (std::ferror(o)) break;
    if (t_lineObserver) {
      // Position and total both refer to inPath, which may be a converted copy and so differ in
      // size from the user's file.
      const long at = std::ftell(in.get());
      if (!t_lineObserver(at < 0 ? 0 : static_cast<std::size_t>(at), total)) {
        // The output is dropped before returning, and the error text makes ok() false for a
        // cancelled run.
        out.discard();
        return {elapsedTimeText(start), "cancelled", true};
      }
    }
  }
  // Taken before the commit, so the reported time leaves the commit out.
  std::string text = elapsedTimeText(start);
  if (!out.commit(error)) return {text, "cannot write " + outPath + ": " + error};
  return {text, ""};
}

DriverOutcome runFileDriverAs(Engine& engine, const std::string& inPath,
                              const std::string& outPath, DriverKind kind,
                              TextEncoding encoding) {
  std::string bytes, error;
  if (isStreamPath(inPath)) {
    // A pipe or FIFO can be read only once: from a private copy, its encoding found anew.
    if (!readWholeFile(inPath, bytes, error)) return noFile(outPath, error);
    // The copy is deleted when this object goes out of scope, so it must live until the nested
    // call has returned. That call gets a regular file and the encoding found in it.
    PrivateTempFile whole;
    // A temporary file that fails gives an empty text and leaves any earlier result in place,
    // unlike noFile.
    if (!writeTemp(whole, bytes, error)) return {"", error};
    TextEncoding found = TextEncoding::Cp949;
    if (!detectTextEncoding(whole.path(), found, error)) return noFile(outPath, error);
    return runFileDriverAs(engine, whole.path(), outPath, kind, found);
  }
  if (encoding == TextEncoding::Cp949) return runFileDriver(engine, inPath, outPath, kind);
  if (!readWholeFile(inPath, bytes, error)) return noFile(outPath, error);
  PrivateTempFile copy;
  if (isUtf16(encoding)) {
    if (!writeTemp(copy, utf16TextToCp949Lines(bytes, encoding == TextEncoding::Utf16be), error))
      return {"", error};
    // The result of a UTF-16 input is not converted back, so it can go straight to outPath.
    return runFileDriver(engine, copy.path(), outPath, kind);
  }
  // Remembered so that the mark, removed before conversion, can be put back at the head of the
  // result.
  const bool bom = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  std::string_view body(bytes);
  if (bom) body.remove_prefix(3);
  if (!writeTemp(copy, utf8ToCp949(body), error)) return {"", error};
  // The driver's output still has to become UTF-8, so it goes to a second private file first.
  PrivateTempFile result;
  if (!result.create(error)) return {"", error};
  DriverOutcome run = runFileDriver(engine, copy.path(), result.path(), kind);
  // A failed or cancelled run returns before outPath is touched, so an earlier result stays there.
  if (!run.ok()) return run;
  std::string produced;
  if (!readWholeFile(result.path(), produced, error)) return {run.text, error};
  std::string utf8 = bom ? "\xEF\xBB\xBF" : "";
  if (fileDriverWritesWide(engine, kind)) {
    std::u16string units;
    // Starts behind the FF FE mark and joins low byte then high byte: 00 AC becomes 0xAC00,
    // written as EA B0 80 in UTF-8.
    for (std::size_t i = 2; i + 1 < produced.size(); i += 2)
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(produced[i]) |
                                            (static_cast<unsigned char>(produced[i + 1]) << 8)));
    utf8 += utf16ToUtf8(units);
  } else {
    utf8 += cp949ToUtf8(produced);
  }
  if (!writeWholeFile(outPath, utf8, error)) return {run.text, "cannot write " + outPath + ": " + error};
  // The time in run.text covers the inner driver only, not the conversions around it.
  return run;
}

DriverOutcome analyzeChosenFile(Engine& engine, const std::string& path) {
  // A document goes to its tagged copy; like the Word way, that shows no log text.
  if (isDocumentPath(path)) return {"", tagDocumentFile(engine, path).error.message};
  const std::string result = resultPath(path);
  // A pipe is read once; the encoding test would take its first byte.
  if (isStreamPath(path)) return runFileDriverAs(engine, path, result, DriverKind::Full, TextEncoding::Cp949);
  Utf16Test test = isUtf16File(path);
  // CannotOpen takes this branch as well, so the driver meets the unreadable file and its "no
  // file" text can be cleared. A big-endian file does not begin with FF and goes on to the full
  // detection below.
  if (test != Utf16Test::No) {
    DriverOutcome run = runFileDriverAs(engine, path, result, DriverKind::Full, TextEncoding::Utf16le);
    // An unreadable input ends the command without a log text.
    if (run.text == "no file") run.text.clear();
    return run;
  }
  TextEncoding enc = TextEncoding::Cp949;
  std::string error;
  if (!detectTextEncoding(path, enc, error)) enc = TextEncoding::Cp949;
  return runFileDriverAs(engine, path, result, DriverKind::Full, enc);
}

int analyzeFolder(Engine& engine, const std::string& folder, std::string& log, std::string& errors,
                  const std::function<void(const std::string&)>& onFile) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) {
    errors += folder + ": " + ec.message() + "\n";
    return -1;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) {
      errors += folder + ": " + ec.message() + "\n";
      return -1;
    }
    std::string name = it->path().filename().string();
    std::error_code fileEc;
    // A directory named like a text file is skipped, and so is an entry whose type cannot be read,
    // since the error then counts as not regular.
    if (endsWithTxt(name) && it->is_regular_file(fileEc)) names.push_back(std::move(name));
  }
  // Directory order is unspecified; sorting by bytes makes the log order repeatable.
  std::sort(names.begin(), names.end());
  // The caller's log is replaced only once the folder has been listed; the -1 returns leave it as
  // it was.
  log = kFolderLogHeader;
  // "a" becomes "a/", while "a/" is kept as it is.
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  int failed = 0;
  for (const std::string& name : names) {
    const std::string path = prefix + name;
    if (onFile) onFile(path);
    DriverOutcome run =
        runFileDriverAs(engine, path, resultPath(path), DriverKind::Full, batchEncoding(path));
    log += path + "\t" + run.text + "\r\n";
    // A run ended by the line observer also counts as failed, and the next file still starts.
    if (!run.ok()) {
      ++failed;
      errors += path + ": " + run.error + "\n";
    }
  }
  return failed;
}

int analyzeDroppedFiles(Engine& engine, const std::vector<std::string>& paths, std::string& log,
                        std::string& errors, bool* wordProcessorMissing) {
  log.clear();
  if (wordProcessorMissing) *wordProcessorMissing = false;
  int failed = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::string& path = paths[i];
    if (isDocumentPath(path)) {
      DocumentOutcome doc = tagDocumentFile(engine, path);
      if (doc.ok()) {
        log += doc.output + "\t분석 완료..\r\n";
        continue;
      }
      ++failed;
      errors += doc.error.message + "\n";
      // Without a word processor no later document could be done either: the batch ends.
      if (doc.error.wordProcessorUnavailable) {
        if (wordProcessorMissing) *wordProcessorMissing = true;
        if (i + 1 < paths.size())
          errors += "the remaining " + std::to_string(paths.size() - i - 1) + " file(s) were not analyzed\n";
        // Files never tried count as failed. With 5 paths and the stop at i = 1, 5 - 1 - 1 = 3 are
        // added to the one already counted, giving 4.
        failed += static_cast<int>(paths.size() - i - 1);
        break;
      }
      // Other document errors concern that file alone, so the batch goes on.
      continue;
    }
    const std::string result = resultPath(path);
    DriverOutcome run =
        runFileDriverAs(engine, path, result, DriverKind::Lines, batchEncoding(path));
    log += result + "\t분석 완료..\r\n" + run.text + "\r\n";
    if (!run.ok()) {
      ++failed;
      errors += path + ": " + run.error + "\n";
    }
  }
  return failed;
}

}  // namespace pramek

// pramek analyze: files, folders and standard input, in parallel for large inputs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

#include "api/engine_impl.h"
#include "api/options_impl.h"
#include "batch/document_analysis.h"
#include "batch/file_analysis.h"
#include "batch/file_io.h"
#include "batch/input_stream.h"
#include "cli_batch.h"
#include "core/config.h"
#include "engine/driver.h"
#include "morph/analyzer.h"
#include "output/styles.h"
#include "parser/parser.h"
#include "tagger/tagging_driver.h"
#include "text/codepage.h"
#include "batch/worker_pool.h"

namespace pramek::cli {

namespace {

namespace fs = std::filesystem;

// Longest piece of a line handed to the engine at once; only a line without line ends
// this long (a binary file) is cut, between characters.
constexpr std::size_t kCliLineBytes = 1 << 20;
// Files smaller than this are analyzed by one worker unless -j is given.
constexpr std::uintmax_t kParallelFileBytes = 256 * 1024;

std::string crlfToLf(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i)
    if (!(s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n')) out.push_back(s[i]);
  return out;
}

std::string utf16leBytesOf(const std::u16string& units) {
  std::string out;
  out.reserve(units.size() * 2);
  for (char16_t u : units) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

struct Formatter {
  std::string format;
  bool dependency = false;
  TextEncoding input = TextEncoding::Cp949;   // of the lines read (never UTF-16 here)
  TextEncoding output = TextEncoding::Utf8;
  bool paragraphs = false;  // numbers count a document's paragraphs, not lines

  // One line as read to its output bytes in the output encoding; `sink` is the calling
  // thread's own.
  std::string operator()(Engine& engine, StringSink& sink, const std::string& raw,
                         std::size_t lineNumber) const {
    if (format == "json" || format == "conllu") return structured(engine, raw, lineNumber);
    std::string line = input == TextEncoding::Utf8 ? utf8ToCp949(raw) : raw;
    escapeNulBytes(line);
    if (!sink.file()) return {};
    sink.clear();
    writeFileDriverLine(engine, sink.file(), std::move(line), DriverKind::Full);
    const std::string_view text = sink.view();
    if (fileDriverWritesWide(engine, DriverKind::Full)) {
      // UTF-16LE from the file driver (ucs2le 1).
      if (output == TextEncoding::Utf16le) return std::string(text);
      std::u16string units;
      for (std::size_t i = 0; i + 1 < text.size(); i += 2)
        units.push_back(static_cast<char16_t>(static_cast<unsigned char>(text[i]) |
                                              (static_cast<unsigned char>(text[i + 1]) << 8)));
      return output == TextEncoding::Utf8 ? utf16ToUtf8(units) : utf16ToCp949Escaped(units);
    }
    switch (output) {
      case TextEncoding::Utf8: return cp949ToUtf8(text);
      case TextEncoding::Utf16le: return utf16leBytesOf(cp949ToUtf16(text));
      default: return std::string(text);
    }
  }

  // JSON Lines (one object per input line) and CoNLL-U, through the library's analysis
  // and writers: the same request and post-processing as the native output.
  std::string structured(Engine& engine, const std::string& raw, std::size_t lineNumber) const {
    if (!engine.analyzer || !engine.model) return {};
    const std::string utf8 = input == TextEncoding::Utf8 ? raw : cp949ToUtf8(raw);
    const api::Analysis a =
        api::analyzeWith(engine, utf8, api::configuredRequest(engine.context.cfg(), dependency));
    if (format == "json") {
      if (!paragraphs) return api::writeJson(a, static_cast<long>(lineNumber)) + "\n";
      // A document's paragraph number leads the object as a line's number would.
      const std::string object = api::writeJson(a);
      return "{\"paragraph\":" + std::to_string(lineNumber) + "," + object.substr(1) + "\n";
    }
    std::string text = api::writeConllu(a, std::to_string(lineNumber) + "-");
    if (paragraphs) {
      const std::string mark = "# sent_id = ";
      const std::string note = "# paragraph = " + std::to_string(lineNumber) + "\n";
      for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + note.size() + mark.size()))
        text.insert(at, note);
    }
    switch (output) {
      case TextEncoding::Cp949: return utf8ToCp949(text);
      case TextEncoding::Utf16le: return utf16leBytesOf(utf8ToUtf16(text));
      default: return text;
    }
  }
};

// A bar on standard error for runs longer than a second, when it is a terminal.
class ProgressBar {
 public:
  ProgressBar(const std::string& mode, std::uintmax_t total, std::string label)
      : total_(total), label_(std::move(label)), start_(std::chrono::steady_clock::now()) {
    enabled_ = mode == "always" || (mode == "auto" && ::isatty(2));
  }
  ~ProgressBar() { finish(); }
  void advance(std::uintmax_t bytes) {
    done_ += bytes;
    if (!enabled_) return;
    auto now = std::chrono::steady_clock::now();
    if (now - start_ < std::chrono::seconds(1) && done_ < total_) return;
    if (drawn_ && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    drawn_ = true;
    const double fraction = total_ ? std::min(1.0, double(done_) / double(total_)) : 0.0;
    const int width = 30, filled = static_cast<int>(fraction * width);
    std::fprintf(stderr, "\r%s [%s%s] %3d%%", label_.c_str(), std::string(filled, '#').c_str(),
                 std::string(width - filled, ' ').c_str(), static_cast<int>(fraction * 100));
    std::fflush(stderr);
  }
  void finish() {
    if (drawn_) std::fprintf(stderr, "\n");
    drawn_ = false;
  }

 private:
  bool enabled_ = false, drawn_ = false;
  std::uintmax_t total_, done_ = 0;
  std::string label_;
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

bool writeAll(std::FILE* f, const std::string& bytes) {
  return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
}

int fail(const std::string& what) {
  std::cerr << "pramek: " << what << "\n";
  return 1;
}

// Lines read once by a reader thread, cut into batches and analyzed by `jobs` workers,
// each with an engine of its own (the first is the caller's and runs in the calling
// thread, so that one worker allocates from the main heap as the stdin mode does; the
// others share its options and dictionaries); a writer thread writes the results in
// input order. The batches live in a ring of fixed size, so the reader waits when the
// writer is that far behind and memory stays bounded. The lock guards only the ring's
// states; lines are analyzed and results written outside it.
class OrderedPipeline {
 public:
  OrderedPipeline(api::Engine& engine, const Formatter& formatter, int jobs, std::FILE* out,
                  ProgressBar& progress)
      : formatter_(formatter), out_(out), progress_(progress),
        engine_(engine),
        jobs_(std::max(jobs, 1)),
        ring_(static_cast<std::size_t>(4 * jobs_ + 4)) {}

  bool run(std::FILE* in, std::size_t pieceBytes, std::size_t& lines, std::string& error) {
    std::thread reader([this, in, pieceBytes] { read(in, pieceBytes); });
    std::thread writer([this] { write(); });
    // Further workers build their engines in their own threads, while the first one
    // already works.
    std::vector<std::thread> threads;
    for (int j = 1; j < jobs_; ++j) {
      threads.emplace_back([this] {
        std::optional<api::Engine> own;
        try {
          own.emplace(engine_.impl().resources, engine_.options());
        } catch (const api::Error&) {
          return;  // one worker fewer, the same result
        }
        work(*own);
      });
    }
    work(engine_);
    for (auto& t : threads) t.join();
    reader.join();
    writer.join();
    lines = linesRead_;
    if (!writeError_.empty()) {
      error = writeError_;
      return false;
    }
    if (readFailed_) {
      error = "read error: " + readError_;
      return false;
    }
    return true;
  }

 private:
  enum class State { Free, Filled, Claimed, Done };
  struct Batch {
    // lines[0, count) are this batch's; the strings beyond keep their room for later
    // batches, so that reading allocates nothing once the ring has gone round.
    std::vector<std::string> lines;
    std::size_t count = 0;
    std::size_t bytes = 0;        // of the lines as read
    std::string output;           // the results of all its lines, in order
    std::size_t firstNumber = 0;  // line number of lines[0]
    State state = State::Free;
  };
  // About 64 KiB of text a batch: few hand-overs, and small enough that every worker
  // has work near the end of the input.
  static constexpr std::size_t kBatchBytes = 64 * 1024;
  static constexpr std::size_t kBatchLines = 256;

  Batch& slot(std::size_t seq) { return ring_[seq % ring_.size()]; }

  void read(std::FILE* in, std::size_t pieceBytes) {
    std::string line;
    bool end = false;
    while (!end) {
      Batch* b;
      {
        std::unique_lock<std::mutex> lk(lock_);
        space_.wait(lk, [&] { return stop_ || slot(filled_).state == State::Free; });
        if (stop_) break;
        b = &slot(filled_);
      }
      // The slot is Free: no other thread touches it until it is marked Filled.
      b->count = 0;
      b->firstNumber = linesRead_ + 1;
      std::size_t bytes = 0;
      while (b->count < kBatchLines && bytes < kBatchBytes) {
        readLinePiece(in, line, pieceBytes, formatter_.input == TextEncoding::Utf8);
        if (line.empty()) {
          end = true;
          break;
        }
        bytes += line.size();
        if (b->count == b->lines.size()) b->lines.emplace_back();
        b->lines[b->count++].assign(line);
      }
      b->bytes = bytes;
      if (std::ferror(in)) {
        readFailed_ = true;
        readError_ = systemError();
        end = true;
      }
      linesRead_ += b->count;
      std::lock_guard<std::mutex> lk(lock_);
      if (b->count > 0 && !readFailed_) {
        b->state = State::Filled;
        ++filled_;
        ready_.notify_one();
      }
    }
    std::lock_guard<std::mutex> lk(lock_);
    readDone_ = true;
    ready_.notify_all();
    written_.notify_all();
  }

  void work(api::Engine& library) {
    Engine& engine = *library.impl().engine;
    StringSink sink;
    for (;;) {
      Batch* b;
      {
        std::unique_lock<std::mutex> lk(lock_);
        ready_.wait(lk, [&] { return stop_ || claimed_ < filled_ || readDone_; });
        if (stop_ || claimed_ == filled_) return;  // nothing left to claim
        b = &slot(claimed_++);
        b->state = State::Claimed;
      }
      b->output.clear();
      for (std::size_t i = 0; i < b->count; ++i)
        b->output += formatter_(engine, sink, b->lines[i], b->firstNumber + i);
      std::lock_guard<std::mutex> lk(lock_);
      b->state = State::Done;
      written_.notify_one();
    }
  }

  void write() {
    for (std::size_t seq = 0;; ++seq) {
      Batch* b;
      {
        std::unique_lock<std::mutex> lk(lock_);
        written_.wait(lk, [&] {
          return slot(seq).state == State::Done || (readDone_ && seq == filled_);
        });
        if (slot(seq).state != State::Done) return;  // everything read is written
        b = &slot(seq);
      }
      progress_.advance(b->bytes);
      const bool ok = writeAll(out_, b->output);
      std::lock_guard<std::mutex> lk(lock_);
      if (!ok) {
        writeError_ = systemError();
        stop_ = true;
        ready_.notify_all();
        space_.notify_all();
        return;
      }
      b->state = State::Free;
      space_.notify_one();
    }
  }

  const Formatter& formatter_;
  std::FILE* out_;
  ProgressBar& progress_;
  api::Engine& engine_;
  const int jobs_;
  std::vector<Batch> ring_;
  std::mutex lock_;
  std::condition_variable space_, ready_, written_;
  std::size_t filled_ = 0, claimed_ = 0;  // batches handed to the ring, to workers
  std::size_t linesRead_ = 0;             // by the reader only
  bool readDone_ = false, stop_ = false, readFailed_ = false;
  std::string readError_, writeError_;
};

// Lines of `in` (line by line with the caller's engine for an interactive stream, else
// through the ordered pipeline) into `out`.
bool analyzeStream(api::Engine& library, std::FILE* in, std::FILE* out, const Formatter& formatter,
                   int jobs, bool lineByLine, bool finalEmptyRead, ProgressBar& progress,
                   std::string& error, std::size_t pieceBytes = kCliLineBytes) {
  Engine& engine = *library.impl().engine;
  StringSink sink;
  std::size_t lineNumber = 0;
  if (lineByLine) {
    std::string line;
    for (;;) {
      readLinePiece(in, line, pieceBytes, formatter.input == TextEncoding::Utf8);
      if (line.empty()) break;
      progress.advance(line.size());
      if (!writeAll(out, formatter(engine, sink, line, ++lineNumber))) {
        error = systemError();
        return false;
      }
      std::fflush(out);
    }
    if (std::ferror(in)) {
      error = "read error: " + systemError();
      return false;
    }
  } else {
    OrderedPipeline pipeline(library, formatter, jobs, out, progress);
    if (!pipeline.run(in, pieceBytes, lineNumber, error)) return false;
  }
  // The file driver also analyzes the empty read that meets the end of the input.
  if (finalEmptyRead && formatter.format == "native" &&
      !writeAll(out, formatter(engine, sink, std::string(), lineNumber + 1))) {
    error = systemError();
    return false;
  }
  return true;
}

// The encoding test of a regular file (a read of all of it), done while the engine
// loads.
struct EncodingTest {
  bool ok = false;
  TextEncoding encoding = TextEncoding::Cp949;
  std::string error;
};

bool testEncoding(const std::string& path, const EncodingTest* ahead, TextEncoding& enc,
                  std::string& error) {
  if (!ahead) return detectTextEncoding(path, enc, error);
  enc = ahead->encoding;
  error = ahead->error;
  return ahead->ok;
}

// Opens a file argument once: a pipe or FIFO is read as a stream, its encoding told by a
// byte-order mark or its first block; a regular file's encoding is tested first.
bool openArgument(const std::string& path, const EncodingTest* ahead, InputStream& in,
                  std::string& error) {
  const bool stream = isStreamPath(path);
  TextEncoding enc = TextEncoding::Utf8;
  if (!stream && !testEncoding(path, ahead, enc, error)) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = systemError();
    return false;
  }
  return openInputStream(fd, enc, stream ? GuessEncoding::Yes : GuessEncoding::No, in, error);
}

// A document: its tagged copy, or with -o - or another format its eligible paragraphs,
// each as one input line numbered by its place among all the paragraphs.
int analyzeDocument(Engine& engine, const AnalyzeOptions& opt, const std::string& path) {
  const bool toStdout = opt.output == "-";
  if (opt.format == "native" && !toStdout) {
    DocumentOutcome doc = tagDocumentFile(engine, path, opt.output);
    return doc.ok() ? 0 : fail(doc.error.message);
  }
  std::vector<std::string> texts;
  std::vector<std::size_t> numbers;
  document::Error readError;
  if (!document::readEligibleParagraphs(path, texts, numbers, readError)) return fail(readError.message);
  Formatter formatter{opt.format, opt.dependency, TextEncoding::Utf8, TextEncoding::Utf8, true};
  if (toStdout && opt.encoding == "cp949" && opt.format != "json") formatter.output = TextEncoding::Cp949;
  std::string error;
  OutputFile result;
  std::FILE* out = stdout;
  if (!toStdout) {
    std::error_code ec;
    if (fs::exists(opt.output, ec) && fs::equivalent(opt.output, path, ec))
      return fail(opt.output + ": the result would replace its own input");
    if (!result.open(opt.output, error)) return fail("cannot create " + opt.output + ": " + error);
    out = result.file();
  }
  StringSink sink;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (!writeAll(out, formatter(engine, sink, texts[i], numbers[i])))
      return fail((toStdout ? std::string("standard output") : opt.output) + ": " + systemError());
  }
  if (toStdout) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail("standard output: " + systemError());
  } else if (!result.commit(error)) {
    return fail("cannot write " + opt.output + ": " + error);
  }
  return 0;
}

int analyzeOneFile(api::Engine& library, const AnalyzeOptions& opt, const std::string& path, int jobs,
                   const EncodingTest* ahead) {
  Engine& engine = *library.impl().engine;
  if (isDocumentPath(path) && !isStreamPath(path)) return analyzeDocument(engine, opt, path);
  std::string error;
  const bool toStdout = opt.output == "-";
  const std::string outPath = toStdout ? std::string() : opt.output.empty() ? resultPath(path) : opt.output;
  std::error_code ec;
  if (!toStdout && fs::exists(outPath, ec) && fs::equivalent(outPath, path, ec))
    return fail(outPath + ": the result would replace its own input");
  const bool stream = isStreamPath(path);
  const std::uintmax_t size = stream ? 0 : fs::file_size(path, ec);
  if (!opt.jobsGiven && (stream || size < kParallelFileBytes)) jobs = 1;
  const bool native = opt.format == "native";

  // One worker writing a result file from a small file: the library's file analysis
  // itself. It holds the whole file and result in memory, so a large file streams
  // through the pipeline below instead, which writes the same bytes.
  if (native && !stream && !toStdout && jobs == 1 && size < kParallelFileBytes) {
    TextEncoding enc = TextEncoding::Cp949;
    if (!testEncoding(path, ahead, enc, error)) return fail(path + ": " + error);
    DriverOutcome run = runFileDriverAs(engine, path, outPath, DriverKind::Full, enc);
    if (run.ok()) return 0;
    return fail(run.text == "no file" ? path + ": " + run.error : run.error);
  }

  InputStream in;
  if (!openArgument(path, ahead, in, error)) return fail(path + ": " + error);
  Formatter formatter{opt.format, opt.dependency, in.encoding, in.encoding};
  if (toStdout) {
    formatter.output = opt.encoding == "cp949" ? TextEncoding::Cp949 : TextEncoding::Utf8;
  } else if (native) {
    // As the library's file analysis writes it: UTF-8 stays UTF-8; CP949 and UTF-16 give
    // CP949, or UTF-16LE with ucs2le 1.
    formatter.output = in.found == TextEncoding::Utf8 ? TextEncoding::Utf8
                       : fileDriverWritesWide(engine, DriverKind::Full) ? TextEncoding::Utf16le
                                                                : TextEncoding::Cp949;
  } else if (isUtf16(in.found)) {
    formatter.output = TextEncoding::Utf16le;
  }
  if (opt.format == "json") formatter.output = TextEncoding::Utf8;

  OutputFile result;
  std::FILE* out = stdout;
  if (!toStdout) {
    if (!result.open(outPath, error)) return fail("cannot create " + outPath + ": " + error);
    out = result.file();
  }
  if (formatter.output == TextEncoding::Utf16le) writeAll(out, "\xFF\xFE");
  // A byte-order mark of a UTF-8 input is kept for its result.
  if (!toStdout && in.byteOrderMark && in.found == TextEncoding::Utf8 && formatter.output == TextEncoding::Utf8)
    writeAll(out, "\xEF\xBB\xBF");
  ProgressBar progress(opt.progress, isUtf16(in.found) ? size / 2 : size, path);
  bool ok = analyzeStream(library, in.file, out, formatter, jobs, false, true, progress, error,
                          native ? kMaxLineBytes : kCliLineBytes);
  progress.finish();
  if (!ok) return fail((error.rfind("read error", 0) == 0 ? path : outPath.empty() ? "standard output" : outPath) +
                       ": " + error);
  if (toStdout) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) return fail("standard output: " + systemError());
  } else if (!result.commit(error)) {
    return fail("cannot write " + outPath + ": " + error);
  }
  return 0;
}

}  // namespace

int defaultJobs() {
  unsigned n = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(n == 0 ? 1u : n, 1u, static_cast<unsigned>(kPoolWorkers)));
}

int runAnalyze(const EngineOptions& engineOptions, const AnalyzeOptions& opt) {
  std::error_code ec;
  const bool folder = opt.paths.size() == 1 && fs::is_directory(opt.paths[0], ec);
  if (!opt.output.empty() && (opt.paths.size() > 1 || folder))
    return fail("-o needs a single input file");
  if (opt.paths.size() == 1 && !folder && !fs::exists(opt.paths[0], ec))
    return fail(opt.paths[0] + ": " + (ec ? ec.message() : std::string("No such file or directory")));

  EngineOptions eo = engineOptions;
  if (opt.dependency && opt.format == "native") eo.style = 4;
  // One file's encoding test reads all of it: done beside the engine's start.
  EncodingTest ahead;
  std::jthread tester;
  const bool testAhead = opt.paths.size() == 1 && !folder && !isStreamPath(opt.paths[0]) &&
                         !isDocumentPath(opt.paths[0]);
  if (testAhead)
    tester = std::jthread([&ahead, path = opt.paths[0]] {
      ahead.ok = detectTextEncoding(path, ahead.encoding, ahead.error);
    });
  auto library = openEngine(eo, "pramek");
  if (tester.joinable()) tester.join();
  if (!library) return 1;
  Engine* engine = library->impl().engine.get();
  // The command may use every core; the library's evaluation pool keeps its eight.
  const unsigned cores = std::thread::hardware_concurrency();
  const int jobs = opt.jobs > 0 ? opt.jobs : static_cast<int>(cores == 0 ? 1u : cores);
  int status = 0;

  if (opt.paths.empty()) {
    const TextEncoding terminal = opt.encoding == "cp949" ? TextEncoding::Cp949 : TextEncoding::Utf8;
    // A byte-order mark at the start of standard input tells its encoding.
    InputStream in;
    std::string error;
    if (!openInputStream(::dup(0), terminal, GuessEncoding::No, in, error)) {
      status = fail("standard input: " + error);
    } else {
      Formatter formatter{opt.format, opt.dependency, in.encoding, terminal};
      if (opt.format == "json") formatter.output = TextEncoding::Utf8;
      ProgressBar progress("never", 0, "");
      // Standard input goes line by line, so that a pipeline sees each result at once,
      // unless more than one worker is asked for.
      const bool lineByLine = !(opt.jobsGiven && jobs > 1);
      if (!analyzeStream(*library, in.file, stdout, formatter, jobs, lineByLine, false, progress, error))
        status = fail("standard input: " + error);
    }
    if (status == 0 && (std::fflush(stdout) != 0 || std::ferror(stdout)))
      status = fail("standard output: " + systemError());
  } else if (folder) {
    std::string log, errors;
    std::size_t seen = 0;
    const bool tty = opt.progress == "always" || (opt.progress == "auto" && ::isatty(2));
    int failed = analyzeFolder(*engine, opt.paths[0], log, errors, [&](const std::string& p) {
      ++seen;
      if (tty) std::fprintf(stderr, "\r[%zu] %s\033[K", seen, p.c_str());
    });
    if (tty && seen) std::fprintf(stderr, "\n");
    std::fputs(crlfToLf(log).c_str(), stdout);
    if (!errors.empty()) std::cerr << errors;
    if (failed != 0) status = 1;
    if (failed == 0 && seen == 0) status = fail(opt.paths[0] + ": no .txt file found in this folder");
  } else if (opt.paths.size() == 1) {
    status = analyzeOneFile(*library, opt, opt.paths[0], jobs, testAhead ? &ahead : nullptr);
  } else {
    std::string log, errors;
    int failed = analyzeDroppedFiles(*engine, opt.paths, log, errors);
    std::fputs(crlfToLf(log).c_str(), stdout);
    if (!errors.empty()) std::cerr << errors;
    if (failed != 0) status = 1;
  }
  std::fflush(stdout);
  return status;
}

}  // namespace pramek::cli

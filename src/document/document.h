// Word-processor documents as a list of paragraphs: .docx and .odt read and written
// natively, the legacy binary .doc through LibreOffice headless (converted to .docx in
// a private folder and back). The library knows nothing of the analysis engine: the
// caller hands the analysis in as a function from a paragraph's text to its result.
//
// All text is UTF-8. Nothing here writes the document that was opened; every file this
// library writes appears under its final name only when it is complete.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pramek::document {

enum class Format { Docx, Odt, Doc };

// The document format a path names, or false. ".docx" and ".odt" by their extension;
// the legacy format by the last three characters being exactly "doc" (case-sensitive,
// as the batch commands decide what is a document).
bool formatOf(std::string_view path, Format& format);

// The tagged copy and the workbench's work document: for a .doc the path without its
// last four characters + "tag.doc" / "ing.doc"; for the other formats the same on the
// stem ("report.docx" -> "reporttag.docx", "reporting.docx").
std::string taggedDocumentPath(std::string_view path);
std::string workDocumentPath(std::string_view path);

// Why a paragraph is left alone. A paragraph takes part ("Eligible") unless it is empty,
// lies in a table, holds an embedded object (drawing, picture, OLE object, frame, text
// box, equation, symbol character), holds a note or comment reference (replacing its
// text would lose the note), or holds a manual break (line, page or column break).
enum class Ineligible { Eligible, Empty, InTable, EmbeddedObject, NoteOrComment, ManualBreak };
const char* ineligibleName(Ineligible reason);

struct Paragraph {
  std::string text;  // as the reader shows it: tabs as '\t', no paragraph mark
  Ineligible reason = Ineligible::Eligible;
  bool eligible() const { return reason == Ineligible::Eligible; }
};

// Limits that keep a hostile file from exhausting the machine.
struct Limits {
  std::size_t maxFileBytes = std::size_t(256) << 20;  // the document file itself
  std::size_t maxPartBytes = std::size_t(256) << 20;  // one uncompressed part of the package
  std::size_t maxEntries = 10000;                      // entries of the package
  int officeSeconds = 180;                             // one LibreOffice conversion
};

// An error of this library: `message` names the file and the cause (for the command
// line); `windowMessage` is the short text a window shows, set when the document could
// not be opened ("파일을 열지 못했습니다.") or, for a new .doc, LibreOffice could not
// make it ("CreateDispatch failed."); when it is empty a window shows `message`.
struct Error {
  std::string message;
  std::string windowMessage;
  // LibreOffice is missing or could not be started (a batch of files stops there).
  bool wordProcessorUnavailable = false;
  explicit operator bool() const { return !message.empty(); }
};

extern const char* const kOpenFailedMessage;     // "파일을 열지 못했습니다."
extern const char* const kDispatchFailedMessage;  // "CreateDispatch failed."

// An opened .docx or .odt (a .doc is opened through its converted .docx by the
// operations below). The main story's paragraphs in order; headers, footers, notes,
// text boxes and every other part are not paragraphs of it and stay untouched.
class Document {
 public:
  Document();
  ~Document();
  Document(Document&&) noexcept;
  Document& operator=(Document&&) noexcept;

  // Reads a .docx or .odt from `path` (format from `format`). False with `error` set
  // when the file is unreadable, damaged, encrypted, too large or not of that format.
  bool open(const std::string& path, Format format, Error& error, const Limits& limits = {});
  // The same over bytes already in memory; `name` is used in messages.
  bool openBytes(std::string bytes, const std::string& name, Format format, Error& error,
                 const Limits& limits = {});

  const std::vector<Paragraph>& paragraphs() const;

  // Replaces the text of paragraph `index` (any paragraph; the eligibility rule is the
  // caller's). The paragraph keeps its own properties and takes the character
  // properties of its first run; tabs and line ends in `utf8` become tabs and manual
  // line breaks, a final line end is dropped, and characters XML cannot hold are left
  // out. Invalid UTF-8 bytes become U+FFFD.
  void replaceText(std::size_t index, std::string_view utf8);

  // Writes the document to `path` (temporary name beside it, then rename): every part
  // but the one holding the paragraphs is copied as it was stored. False with `error`.
  bool save(const std::string& path, Error& error) const;
  // The package bytes that save() would write.
  bool saveBytes(std::string& bytes, Error& error) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

using Analyzer = std::function<std::string(std::string_view utf8Paragraph)>;

struct TagOutcome {
  std::string outputPath;       // the tagged copy written
  std::size_t paragraphs = 0;   // paragraphs of the document
  std::size_t tagged = 0;       // of them, analyzed and replaced
};

// Analyzes every eligible paragraph of the document at `path` with `analyze` and writes
// the tagged copy to taggedDocumentPath(path) (or `outputPath` when not empty), in the
// format of the input. An exception thrown by `analyze` ends the operation as an error;
// nothing is written then.
bool tagDocument(const std::string& path, const Analyzer& analyze, TagOutcome& outcome,
                 Error& error, const std::string& outputPath = {}, const Limits& limits = {});

// For the workbench: the text of every eligible paragraph, each followed by its
// paragraph mark "\r", in order (the caller splits at CR and LF into sentences).
bool readDocumentText(const std::string& path, std::string& text, Error& error,
                      const Limits& limits = {});
// The same with each eligible paragraph apart, numbered from 1 in the order of all
// paragraphs of the document (`numbers[i]` belongs to `texts[i]`).
bool readEligibleParagraphs(const std::string& path, std::vector<std::string>& texts,
                            std::vector<std::size_t>& numbers, Error& error,
                            const Limits& limits = {});

// For the workbench: a new document at `path` (format from its extension) holding one
// paragraph per row, in order. Line ends inside a row become manual line breaks.
bool writeRowsAsDocument(const std::vector<std::string>& rows, const std::string& path,
                         Error& error, const Limits& limits = {});

// LibreOffice conversion of `input` into `outputDir` as `targetExtension` ("docx",
// "doc", "pdf", ...) with the named filter (may be empty), in a private profile. The
// path of the file made is returned in `output`. Exposed for tests and tools.
bool convertWithOffice(const std::string& input, const std::string& outputDir,
                       const std::string& targetExtension, const std::string& filter,
                       std::string& output, std::string& error, int seconds = 180,
                       bool* unavailable = nullptr);
// True when a LibreOffice executable can be found ($PRAMEK_SOFFICE, then soffice or
// libreoffice on PATH).
bool officeAvailable();

}  // namespace pramek::document

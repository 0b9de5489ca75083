// The three document operations: a tagged copy, the eligible paragraphs' text and a new
// document from rows. The legacy .doc goes through LibreOffice: converted to .docx in a
// private folder, handled there like any .docx, and converted back when written.
#include <filesystem>

#include "document/document.h"
#include "document/internal.h"

namespace pramek::document {
namespace {

// The comparison is exact, so an ending in capitals such as ".DOCX" does not match.
bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Puts `suffix` between the stem and the extension: with "tag", "report.docx" becomes
// "reporttag.docx". A path of no known format just gets the suffix at its end, so "notes" becomes
// "notestag".
std::string withSuffix(std::string_view path, std::string_view suffix) {
  Format f;
  if (!formatOf(path, f)) return std::string(path) + std::string(suffix);
  std::string_view ext = f == Format::Docx ? ".docx" : f == Format::Odt ? ".odt" : ".doc";
  // The legacy rule drops the last four characters whatever they are.
  std::size_t cut = f == Format::Doc ? std::min<std::size_t>(4, path.size()) : ext.size();
  return std::string(path.substr(0, path.size() - cut)) + std::string(suffix) + std::string(ext);
}

// Called once the .doc and RTF signatures have both failed, to name what the file seems to be by
// its first bytes.
const char* describe(const std::string& b) {
  if (b.empty()) return "the file is empty";
  if (b.compare(0, 2, "PK") == 0) return "a zip package (.docx or .odt?), not a .doc";
  if (b.compare(0, 5, "%PDF-") == 0) return "a PDF file, not a .doc";
  return "not a Word document (neither the binary .doc format nor RTF)";
}

// The .docx LibreOffice makes of a .doc, inside `tmp`.
bool docToDocx(const std::string& path, const TempDir& tmp, std::string& docx, Error& error,
               const Limits& limits) {
  std::string bytes, why;
  if (!readFileLimited(path, limits.maxFileBytes, bytes, why)) {
    error = {path + ": " + why, kOpenFailedMessage};
    return false;
  }
  bool compound = bytes.size() >= 8 && bytes.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") == 0;
  bool rtf = bytes.compare(0, 5, "{\\rtf") == 0;
  if (!compound && !rtf) {
    error = {path + ": " + describe(bytes), kOpenFailedMessage};
    return false;
  }
  // Stream names of the compound file's directory are UTF-16.
  static const char kEncrypted[] = "E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0";
  // The arrays hold zero bytes, so the strings below are built with an explicit length. `sizeof -
  // 1` drops the terminator the compiler adds and keeps the zero that is the high byte of the last
  // letter.
  static const char kWordStream[] = "W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0";
  // Tested before the Word stream: a password-protected package wrapped in a compound file has no
  // such stream and would otherwise be reported as not being a Word document.
  if (compound && bytes.find(std::string(kEncrypted, sizeof kEncrypted - 1)) != std::string::npos) {
    error = {path + ": the document is password-protected", kOpenFailedMessage};
    return false;
  }
  // LibreOffice would import any other file as plain text rather than fail.
  if (compound && bytes.find(std::string(kWordStream, sizeof kWordStream - 1)) == std::string::npos) {
    error = {path + ": an Office compound file without a Word document in it", kOpenFailedMessage};
    return false;
  }
  // LibreOffice reads a private copy with a plain name: the user's path may be anything.
  const std::string copy = tmp.path() + "/document.doc";
  bool unavailable = false;
  if (!writeFileAtomically(copy, bytes, why) ||
      !convertWithOffice(copy, tmp.path() + "/in", "docx", "MS Word 2007 XML", docx, why,
                         limits.officeSeconds, &unavailable)) {
    // `why` comes from whichever step failed. `unavailable` stays false when the copy could not be
    // written, because the converter was not reached.
    error = {path + ": " + why, kOpenFailedMessage, unavailable};
    return false;
  }
  return true;
}

// Opens any supported document; `tmp` holds the conversion of a .doc.
bool openAny(const std::string& path, Format format, TempDir& tmp, Document& doc, Error& error,
             const Limits& limits) {
  // The other formats are opened where they are, and `tmp` is then not created.
  if (format != Format::Doc) return doc.open(path, format, error, limits);
  std::string why, docx;
  if (!tmp.create(why)) {
    error = {path + ": " + why, kOpenFailedMessage};
    return false;
  }
  if (!docToDocx(path, tmp, docx, error, limits)) return false;
  if (!doc.open(docx, Format::Docx, error, limits)) {
    // The inner message is about the converted file, so the path the user gave is put in front.
    error.message = path + ": LibreOffice's conversion is unreadable: " + error.message;
    return false;
  }
  return true;
}

// A .docx made in `tmp` converted to .doc and written atomically at `path`.
bool docxToDoc(const std::string& docx, const TempDir& tmp, const std::string& path,
               std::string& error, const Limits& limits, bool& unavailable) {
  std::string doc, bytes;
  // The result goes to a subfolder of `tmp` first. `path` is touched by the last step alone, so a
  // failed or oversized conversion leaves an existing file there as it was.
  if (!convertWithOffice(docx, tmp.path() + "/out", "doc", "MS Word 97", doc, error,
                         limits.officeSeconds, &unavailable))
    return false;
  return readFileLimited(doc, limits.maxFileBytes, bytes, error) &&
         writeFileAtomically(path, bytes, error);
}

bool samePath(const std::string& a, const std::string& b) {
  std::error_code ec;
  // Finds two names for one existing file, such as a link. `equivalent` needs files that exist, so
  // an output not yet made is compared by its normalised path: "a/./x.odt" equals "a/x.odt".
  if (std::filesystem::exists(b, ec) && std::filesystem::equivalent(a, b, ec)) return true;
  return std::filesystem::absolute(a, ec).lexically_normal() ==
         std::filesystem::absolute(b, ec).lexically_normal();
}

bool formatOrError(const std::string& path, Format& format, Error& error) {
  if (formatOf(path, format)) return true;
  error = {path + ": not a document (.docx, .odt or .doc)", kOpenFailedMessage};
  return false;
}

}  // namespace

bool formatOf(std::string_view path, Format& format) {
  if (endsWith(path, ".docx")) format = Format::Docx;
  else if (endsWith(path, ".odt")) format = Format::Odt;
  else if (endsWith(path, "doc")) format = Format::Doc;
  else return false;
  return true;
}

std::string taggedDocumentPath(std::string_view path) { return withSuffix(path, "tag"); }
std::string workDocumentPath(std::string_view path) { return withSuffix(path, "ing"); }

// Works in memory until the save, so an error before it leaves the output as it was.
// `outcome.outputPath` is filled in on success alone, while the counts may already be set when the
// call fails.
bool tagDocument(const std::string& path, const Analyzer& analyze, TagOutcome& outcome,
                 Error& error, const std::string& outputPath, const Limits& limits) {
  outcome = {};
  Format format;
  if (!formatOrError(path, format, error)) return false;
  const std::string out = outputPath.empty() ? taggedDocumentPath(path) : outputPath;
  // Checked before anything is opened, since an explicit `outputPath` may name the source.
  if (samePath(path, out)) {
    error = {path + ": the tagged copy would replace the document itself", ""};
    return false;
  }
  // Declared before `doc`, so that the document is destroyed first and the folder holding its
  // converted file after it.
  TempDir tmp;
  Document doc;
  if (!openAny(path, format, tmp, doc, error, limits)) return false;
  const std::vector<Paragraph>& paragraphs = doc.paragraphs();
  outcome.paragraphs = paragraphs.size();
  try {
    // `paragraphs` refers into `doc` while replaceText changes it, so the loop relies on
    // replaceText keeping the number and order of paragraphs.
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      if (!paragraphs[i].eligible()) continue;
      std::string text = paragraphs[i].text;
      doc.replaceText(i, analyze(text));
      ++outcome.tagged;
    }
  } catch (const std::exception& e) {
    error = {path + ": the analysis failed (" + e.what() + ")", ""};
    return false;
  }
  if (format != Format::Doc) {
    if (!doc.save(out, error)) return false;
  } else {
    // The tagged .docx stays in the private folder; what reaches `out` is its conversion back to
    // .doc.
    const std::string docx = tmp.path() + "/tagged.docx";
    std::string why;
    bool unavailable = false;
    if (!doc.save(docx, error)) return false;
    if (!docxToDoc(docx, tmp, out, why, limits, unavailable)) {
      error = {out + ": " + why, "", unavailable};
      return false;
    }
  }
  outcome.outputPath = out;
  return true;
}

// `texts` and `numbers` run in parallel. A number is the paragraph's place among all paragraphs,
// counted from 1: if the first and third are eligible, `numbers` is 1, 3.
bool readEligibleParagraphs(const std::string& path, std::vector<std::string>& texts,
                            std::vector<std::size_t>& numbers, Error& error, const Limits& limits) {
  texts.clear();
  numbers.clear();
  Format format;
  if (!formatOrError(path, format, error)) return false;
  TempDir tmp;
  Document doc;
  if (!openAny(path, format, tmp, doc, error, limits)) return false;
  const std::vector<Paragraph>& paragraphs = doc.paragraphs();
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    if (!paragraphs[i].eligible()) continue;
    texts.push_back(paragraphs[i].text);
    numbers.push_back(i + 1);
  }
  return true;
}

// Each paragraph ends with a CR, the last one too: "A" and "B" give "A\rB\r". A document without
// eligible paragraphs gives an empty text and still succeeds.
bool readDocumentText(const std::string& path, std::string& text, Error& error, const Limits& limits) {
  text.clear();
  std::vector<std::string> texts;
  std::vector<std::size_t> numbers;
  if (!readEligibleParagraphs(path, texts, numbers, error, limits)) return false;
  for (const std::string& t : texts) {
    text += t;
    text += '\r';
  }
  return true;
}

bool writeRowsAsDocument(const std::vector<std::string>& rows, const std::string& path,
                         Error& error, const Limits& limits) {
  Format format;
  if (!formatOf(path, format)) {
    error = {path + ": not a document name (.docx, .odt or .doc)", kDispatchFailedMessage};
    return false;
  }
  std::string bytes, why;
  // Rows meant for a .doc are built as .docx first and converted below.
  bool built = format == Format::Odt ? buildOdt(rows, bytes, why) : buildDocx(rows, bytes, why);
  if (!built) {
    error = {path + ": " + why, ""};
    return false;
  }
  if (format != Format::Doc) {
    if (!writeFileAtomically(path, bytes, why)) {
      error = {path + ": " + why, ""};
      return false;
    }
    return true;
  }
  TempDir tmp;
  bool unavailable = false;
  // An empty name stands for a folder that could not be created; the test below then stops at
  // once, and `why` still holds the cause.
  const std::string docx = tmp.create(why) ? tmp.path() + "/rows.docx" : std::string();
  if (docx.empty() || !writeFileAtomically(docx, bytes, why) ||
      !docxToDoc(docx, tmp, path, why, limits, unavailable)) {
    error = {path + ": " + why, kDispatchFailedMessage, unavailable};
    return false;
  }
  return true;
}

}  // namespace pramek::document

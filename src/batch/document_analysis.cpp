/*
 * Tells documents from plain text files by path and runs a document's paragraphs through the
 * engine, converting each to CP949 and its result back to UTF-8.
 */
#include "batch/document_analysis.h"

#include "batch/file_io.h"
#include "engine/driver.h"
#include "text/codepage.h"

namespace pramek {

bool isDocumentPath(std::string_view path) {
  document::Format format;
  return document::formatOf(path, format);
}

std::string resultNameOf(const std::string& path) {
  return isDocumentPath(path) ? document::taggedDocumentPath(path) : resultPath(path);
}

// The engine is captured by reference and must outlive the returned analyzer.
document::Analyzer paragraphAnalyzer(Engine& engine) {
  return [&engine](std::string_view paragraph) {
    std::string out;
    analyzeToText(engine, utf8ToCp949(paragraph), nullptr, out);
    return cp949ToUtf8(out);
  };
}

DocumentOutcome tagDocumentFile(Engine& engine, const std::string& path,
                                const std::string& outputPath) {
  DocumentOutcome result;
  document::TagOutcome tag;
  // Output path and counts are filled only on success; otherwise error holds the reason.
  if (document::tagDocument(path, paragraphAnalyzer(engine), tag, result.error, outputPath)) {
    result.output = tag.outputPath;
    result.paragraphs = tag.paragraphs;
    result.tagged = tag.tagged;
  }
  return result;
}

}  // namespace pramek

// Word-processor documents in the file commands: a document's eligible paragraphs are
// analyzed into its tagged copy (report.docx -> reporttag.docx, a.doc -> atag.doc).
#pragma once
#include <string>
#include <string_view>

#include "document/document.h"
#include "engine/engine.h"

namespace pramek {

// A document for the file commands: ".docx" or ".odt" at the end, or the last three
// characters "doc" (all case-sensitive, as the text-file way decides).
bool isDocumentPath(std::string_view path);
// What a file command writes for `path`: the tagged copy of a document, else path + ".tag".
std::string resultNameOf(const std::string& path);

// One paragraph (UTF-8) through the engine without extras, the result in UTF-8 as the
// native output gives it; characters CP949 lacks come back unchanged.
document::Analyzer paragraphAnalyzer(Engine& engine);

struct DocumentOutcome {
  std::string output;   // the tagged copy written
  document::Error error;
  std::size_t paragraphs = 0, tagged = 0;
  bool ok() const { return !error; }
};

// The document's tagged copy at `outputPath`, or at its tagged name when empty.
DocumentOutcome tagDocumentFile(Engine& engine, const std::string& path,
                                const std::string& outputPath = {});

}  // namespace pramek

// Output styles of a tagged sentence, status labels and the candidate listing, and the
// two result writers used by the file drivers.
#pragma once
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/extras.h"
#include "core/records.h"

namespace pramek {

// State that the text styles carry from one sentence of a request to the next. Make
// one per request.
struct OutputCursor {
  // The request's separators when preserve_spliter is 1 (null otherwise). Entries are
  // consumed in order; the entry after a sentence is emptied once written.
  SeparatorList* separators = nullptr;
  std::size_t separatorIndex = 0;
  std::size_t sentencesWritten = 0;
};

// Appends one sentence to a request's byte-string result in the style chosen by
// hangul_to_hanja / FILE_OUT_STYLE. `tagged` holds one chosen candidate per eojeol of
// `sentence`; `last` tells whether this is the request's last sentence.
void appendSentenceText(const OutputDictFiles& files, const Sentence& sentence,
                        TaggedSentence& tagged, OutputCursor& cursor, bool last,
                        std::string& out);
// UTF-16 form: native or Hanja text style only.
void appendSentenceWide(const OutputDictFiles& files, const Sentence& sentence,
                        TaggedSentence& tagged, OutputCursor& cursor, bool last,
                        std::u16string& out);

// " FWD", " Guess", " noHan", " uk" (or nothing), then "_sy " or " ".
std::string statusLabelText(const EojeolRecord& eojeol);

// Appends the status labels and the candidate listing of one sentence to the extras;
// extras.linkLabels must hold the tagger's labels for this sentence.
void appendSentenceDetail(const OutputDictFiles& files, const Sentence& sentence,
                          AnalysisExtras& extras);
void appendSentenceDetailWide(const OutputDictFiles& files, const Sentence& sentence,
                              AnalysisExtrasWide& extras);

// CP949 -> UTF-16 for output, as cp949ToUtf16: a character the UTF-8/UTF-16 bridge carried
// as an escape triple comes back as itself, and only the bytes of a character that is not
// CP949 are converted one unit each by sign extension (0x80..0xFF -> U+FF80..U+FFFF).
std::u16string outputWide(std::string_view text);

// One eojeol of the dependency output: its printed text and its head, both counted
// from 1.
struct DependencyLine {
  std::string text;
  int head = 0;
};
// Parses the tagged eojeol of a result line (one candidate per token, analysis only)
// with the raw input line and fills one line per eojeol.
using DependencyPrinter = std::function<void(TaggedSentence& tagged, const std::string& inputLine,
                                             std::vector<DependencyLine>& lines)>;

// Byte-string result writer. `inputLine` is the line as read (with its LF); `extras`
// may be null (file_out_origin 2 then lists nothing). `dependencies` serves
// FILE_OUT_STYLE 4 with hangul_to_hanja 0; when empty no dependency lines are written.
// `options` are the engine's (null: the process-wide configuration).
void writeResult(std::FILE* out, const std::string& inputLine, const std::string& result,
                 AnalysisExtras* extras, const DependencyPrinter& dependencies = {},
                 const Config* options = nullptr);
// UTF-16LE result writer; the file is open in binary mode and holds its byte-order mark.
void writeResultWide(std::FILE* out, const std::string& inputLine, const std::u16string& result,
                     AnalysisExtrasWide* extras, const Config* options = nullptr);

inline void appendSentenceText(const Engine& e, const Sentence& s, TaggedSentence& t,
                               OutputCursor& c, bool last, std::string& out) {
  appendSentenceText(e.dictionaryFiles, s, t, c, last, out);
}
inline void appendSentenceWide(const Engine& e, const Sentence& s, TaggedSentence& t,
                               OutputCursor& c, bool last, std::u16string& out) {
  appendSentenceWide(e.dictionaryFiles, s, t, c, last, out);
}
inline void appendSentenceDetail(const Engine& e, const Sentence& s, AnalysisExtras& x) {
  appendSentenceDetail(e.dictionaryFiles, s, x);
}
inline void appendSentenceDetailWide(const Engine& e, const Sentence& s, AnalysisExtrasWide& x) {
  appendSentenceDetailWide(e.dictionaryFiles, s, x);
}

}  // namespace pramek

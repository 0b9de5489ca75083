// The text of the result box after "입력분석": the tagging section, the dependency
// section when asked for, and the candidate listing, each under its header line, with
// CR LF line ends.
#pragma once
#include <string>

#include "backend.h"

namespace pramek::gui {

extern const char* const kTaggingHeader;     // with its CR LF CR LF
extern const char* const kDependencyHeader;
extern const char* const kDetailHeader;

// `withDependency`: the dependency switch is set and no Hanja output is asked for.
std::string inputResultText(const InputAnalysis& analysis, bool withDependency);

// LF line ends as CR LF.
std::string withCrLf(const std::string& text);

// At most `limit` bytes of the input in the engine's Korean code page, never cutting
// a character: a character below U+0080 counts one byte, any other two (a character
// the code page lacks travels as an escape whose length this does not predict).
// Returns the number of UTF-16 units kept.
int keptInputLength(const std::u16string& text, int limitBytes);

}  // namespace pramek::gui

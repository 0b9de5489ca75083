// Code-page helpers private to the output stage.
#pragma once
#include <string>
#include <string_view>

namespace pramek::output_detail {

// A fixed UTF-8 text of this source tree in the engine's CP949.
std::string cp949(std::string_view utf8);

// Strict CP949 -> UTF-16 conversion; false (and `out` unspecified) when the text is not
// valid CP949.
bool strictCp949ToUtf16(std::string_view text, std::u16string& out);

}  // namespace pramek::output_detail

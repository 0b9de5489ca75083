// The Hangul reading of every KS X 1001 Hanja (0xCAA1..0xFDFE).
#pragma once
#include <string>
#include <string_view>

namespace pramek {

// The two-byte Hangul syllable under which KS X 1001 arranges the Hanja `code`
// (high byte first), or an empty view when code is not a KS X 1001 Hanja.
std::string_view hanjaToHangul(unsigned code);

// Replaces every KS X 1001 Hanja of a CP949 string by its reading.
std::string hanjaTextToHangul(std::string_view cp949);

}  // namespace pramek

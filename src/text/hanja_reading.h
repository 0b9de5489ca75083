// The Hangul reading of every KS X 1001 Hanja (0xCAA1..0xFDFE, 4,888 characters).
#pragma once
#include <string>
#include <string_view>

namespace pramek {

// `pair` points at the two bytes of one CP949 character. When it is a KS X 1001 Hanja
// they are replaced in place by its Hangul reading and true is returned.
bool hanjaToHangul(char* pair);

// Replaces every KS X 1001 Hanja of a CP949 string by its reading.
std::string hanjaTextToHangul(std::string_view cp949);

}  // namespace pramek

// Helpers shared by the text tests: CP949 text written as UTF-8 literals.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "text/codepage.h"

namespace pramek::test {

// CP949 bytes of a UTF-8 literal (every character of which CP949 has).
inline std::string ks(std::string_view utf8) { return utf8ToCp949(utf8); }

inline std::uint16_t code(std::string_view twoBytes) {
  return static_cast<std::uint16_t>((static_cast<unsigned char>(twoBytes[0]) << 8) |
                                    static_cast<unsigned char>(twoBytes[1]));
}

inline std::string bytes(std::uint16_t c) {
  return std::string{static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
}

}  // namespace pramek::test

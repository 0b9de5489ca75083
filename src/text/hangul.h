// KS X 1001 <-> Johab conversion and the syllable tests built on it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pramek {

std::string toJohab(std::string_view s);
std::string fromJohab(std::string_view s);

// The syllable arguments are the first two bytes of `syllable` (one CP949 character).
int finalCode(std::string_view syllable);
bool hasFinalConsonant(std::string_view syllable);
std::string dropFinalConsonant(std::string_view syllable);
// `s` holds at least two syllables; see the implementation for the exact rule.
bool vowelAbsorbs(std::string_view s);

}  // namespace pramek

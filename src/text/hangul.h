// KS X 1001 <-> Johab conversion and the syllable tests built on it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pramek {

// Character by character: a byte below 0x80 is copied, a byte of 0x80 or above is taken
// with the byte after it (a lead byte at the very end is copied alone). KS X 1001
// syllables and jamo, symbol rows 0xA1-0xA3 and rows 0xC9-0xFE convert by the Johab
// tables; CP949 extension syllables (똠, 뷁, 힣) get the Johab code of their own jamo;
// everything else is copied. fromJohab is the inverse walk.
std::string toJohab(std::string_view s);
std::string fromJohab(std::string_view s);

// The syllable arguments are the first two bytes of `syllable` (one CP949 character).
// finalCode: the 5-bit Johab final (1 = none, 5 = ㄴ, 9 = ㄹ, 19 = ㅂ); a character the
// tables copy is read from its own second byte.
int finalCode(std::string_view syllable);
bool hasFinalConsonant(std::string_view syllable);
// The syllable with its final consonant removed (갑 -> 가); any character that is not
// Hangul comes back unchanged. No heap allocation (two-byte result).
std::string dropFinalConsonant(std::string_view syllable);
// `s` holds at least two syllables: true when the second is 아 or 어 and has the same
// vowel and final (none) as the first, so it merges into it (가아, 서어; not 해어, 간아).
bool vowelAbsorbs(std::string_view s);

// One CP949 syllable that is one of the 78 most frequent Korean surnames (김, 이, 박 …),
// which between them cover well over nine in ten people.
bool isCommonSurname(std::string_view syllable);

}  // namespace pramek

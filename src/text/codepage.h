// Conversions between the engine's CP949 byte strings and the UTF-16 / UTF-8 of the
// outside world, done with glibc iconv.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pramek {

// CP949 -> UTF-16. A byte sequence that is not valid CP949 is converted one byte per
// unit by sign extension (0xB0 becomes U+FFB0), so nothing is dropped.
std::u16string cp949ToUtf16(std::string_view cp949);

// UTF-16 -> CP949. Units that CP949 cannot hold become '?' here; callers that must
// not lose characters use the UTF-8 bridge below instead.
std::string utf16ToCp949(std::u16string_view utf16);

// UTF-8 <-> UTF-16 (lossless for valid input; invalid bytes are escaped as in
// utf8ToCp949 below).
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// Position (1-based line number and byte offset) of an invalid UTF-8 sequence.
struct Utf8Problem {
  std::size_t line = 0;
  std::size_t offset = 0;
};

// The lossless bridge between UTF-8 and the CP949 engine.
//
// Characters that CP949 has are converted normally. Every other character (an emoji,
// a rare Hanja, é) and every byte of invalid UTF-8 is carried through the engine as an
// escape: a run of three characters of the CP949 user-defined row 0xC9 (classified
// Unclassified, tag SW), encoding one UTF-16 unit in base 94. Invalid bytes travel as
// the lone surrogates U+DC80..U+DCFF and come back out as the same raw bytes. The
// encoding is stateless, so any number of such characters fits, and cp949ToUtf8
// restores them wherever the engine copies them into its output.
std::string utf8ToCp949(std::string_view utf8, std::vector<Utf8Problem>* problems = nullptr);
std::string cp949ToUtf8(std::string_view cp949);

// True when the text is valid UTF-8 (ASCII included).
bool isValidUtf8(std::string_view text);
// True when the text is valid UTF-8 and holds at least one multi-byte sequence.
bool looksLikeUtf8(std::string_view text);

}  // namespace pramek

// Conversions between the engine's CP949 byte strings and the UTF-16 / UTF-8 of the
// outside world, with the code tables of glibc iconv.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pramek {

// CP949 -> UTF-16. A byte sequence that is not valid CP949 is converted one byte per
// unit by sign extension (0xB0 becomes U+FFB0), so nothing is dropped; a lead byte takes
// the byte after it along, as the engine pairs them. Escape triples (see utf8ToCp949)
// give back the unit they carry; row-0xC9 text that is not a whole triple (cut off, or
// a value above U+FFFF) is not CP949 and so comes out byte by byte as U+FFC9 U+FFxx.
std::u16string cp949ToUtf16(std::string_view cp949);

// UTF-16 -> CP949. Characters that CP949 cannot hold (and lone surrogates) become one
// '?' each here; callers that must not lose characters use utf16ToCp949Escaped or the
// UTF-8 bridge below instead.
std::string utf16ToCp949(std::u16string_view utf16);
// UTF-16 -> CP949 without loss: every unit CP949 cannot hold becomes an escape triple
// as in utf8ToCp949, so cp949ToUtf16 restores the input unit for unit.
std::string utf16ToCp949Escaped(std::u16string_view utf16);

// UTF-8 <-> UTF-16 (lossless for valid input; invalid bytes are escaped as in
// utf8ToCp949 below: byte b becomes the lone surrogate U+DC00 + b, and utf16ToUtf8 turns
// a lone U+DC80..U+DCFF back into that byte and any other lone surrogate into U+FFFD).
std::u16string utf8ToUtf16(std::string_view utf8);
std::string utf16ToUtf8(std::u16string_view utf16);

// Position of an invalid UTF-8 sequence: 1-based line number (lines end at LF) and the
// 0-based byte offset of its first byte within that line. A maximal invalid subpart
// (e.g. a multi-byte sequence cut short) counts as one sequence.
struct Utf8Problem {
  std::size_t line = 0;
  std::size_t offset = 0;
};

// The lossless bridge between UTF-8 and the CP949 engine.
//
// Characters that CP949 has are converted normally. Every other character (an emoji,
// a rare Hanja, é) and every byte of invalid UTF-8 is carried through the engine as an
// escape: a run of three characters of the CP949 user-defined row 0xC9 (classified
// Unclassified, tag SW), encoding one UTF-16 unit u in base 94, most significant digit
// first: C9 (A1 + u / 8836) C9 (A1 + u / 94 % 94) C9 (A1 + u % 94); a supplementary
// character is two triples, one per surrogate. Invalid bytes travel as
// the lone surrogates U+DC80..U+DCFF and come back out as the same raw bytes. The
// encoding is stateless, so any number of such characters fits, and cp949ToUtf8
// restores them wherever the engine copies them into its output. iconv's CP949 has no
// character in rows 0xC9 and 0xFE (user-defined), so ordinary text never holds these
// bytes and private-use characters are escaped like any other missing one. Row-0xC9 text
// that is not a whole triple decodes as in cp949ToUtf16 (U+FFC9 U+FFxx per character).
std::string utf8ToCp949(std::string_view utf8, std::vector<Utf8Problem>* problems = nullptr);
std::string cp949ToUtf8(std::string_view cp949);

// A request ends at a NUL byte. Callers that hand the engine text read from outside
// replace every NUL by the escape of U+0000 first, so the NUL travels as a symbol (SW) and
// the text after it is analyzed too; cp949ToUtf8 gives the NUL back.
void escapeNulBytes(std::string& cp949);

// Builds the conversion maps now (about 10 ms, once per process); without it the first
// conversion builds them. A start-up can have it done beside its other work.
void prepareCodeMaps();

// True when the text is valid UTF-8 (ASCII included).
bool isValidUtf8(std::string_view text);
// True when the text is valid UTF-8 and holds at least one multi-byte sequence.
bool looksLikeUtf8(std::string_view text);

}  // namespace pramek

// Character classes of CP949 text, the morpheme text of non-Hangul runs, context
// tokens, bracket pairs and blank splitting.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace pramek {

enum CharClass : int {
  Digit = 0,
  Latin = 1,
  Hanja = 2,
  Kana = 3,
  Hangul = 4,
  FinalMark = 5,
  PauseMark = 6,
  Bracket = 7,
  Ellipsis = 8,
  Dash = 9,
  Cyrillic = 10,
  OtherSymbol = 11,
  Unclassified = 12,
};

// Sejong tag of a non-Hangul run of class c ("" for Hangul).
const char* classTag(CharClass c);

// Classifies the character at p; `end` is one past the last byte of the text (a lead
// byte at end-1 has no trail byte). Stores the byte length (1 or 2) in *length.
CharClass classifyChar(const char* p, const char* end, int* length = nullptr);
// Zero-terminated form.
CharClass classifyChar(const char* p, int* length = nullptr);

// The next member of a character-class run at p (bytes in *length), for the cut of an
// eojeol into runs. Beyond classifyChar, for web text:
// * a Latin letter CP949 lacks (é, carried as an escape triple) is Latin, so that café
//   stays one foreign word;
// * a run of compatibility jamo (ㅋㅋ, ㅠㅠ) of two or more, or of one right after a
//   Hangul syllable (`afterHangul`), is one member of class OtherSymbol: laughter and
//   crying marks are symbols, not the end of the word they stick to (a single jamo
//   before a syllable, as in ㄱ자, stays Hangul);
// * a run of other symbols (^^, *^^*, ♥♥) is one member of class OtherSymbol.
CharClass classifyRunMember(const char* p, const char* end, bool afterHangul, int* length);

// 1 opening member of a bracket pair, 2 closing member, 0 otherwise.
int bracketKind(const char* p, const char* end);
int bracketKind(const char* p);

void renderRun(const std::string& run, CharClass c, std::string& out, bool afterHangul,
               bool generalised);
void contextToken(const std::string& run, bool afterHangul, CharClass c, std::string& out);

std::vector<std::string> splitOnBlanks(std::string_view text);

}  // namespace pramek

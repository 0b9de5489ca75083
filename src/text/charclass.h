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

// 1 opening member of a bracket pair, 2 closing member, 0 otherwise.
int bracketKind(const char* p, const char* end);
int bracketKind(const char* p);

void renderRun(const std::string& run, CharClass c, std::string& out, bool afterHangul,
               bool generalised);
void contextToken(const std::string& run, bool afterHangul, CharClass c, std::string& out);

std::vector<std::string> splitOnBlanks(std::string_view text);

}  // namespace pramek

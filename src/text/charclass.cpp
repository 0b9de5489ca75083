/*
 * Sorts CP949 characters into classes by byte ranges and turns runs of one class into tagged
 * morphemes or coarse context tokens. A single byte, a lead byte without a trail and a full pair
 * each have their own classifier, and classifyChar chooses among them by the bytes left.
 * classifyRunMember builds on it, widening one character to a group where web text needs that. The
 * rendering functions take the run with its class and ask bracketKind which way a bracket faces.
 * Nothing here keeps state between calls.
 */
#include "text/charclass.h"

#include <cstring>

namespace pramek {
namespace {

constexpr const char* kHanjaStandIn = "\xE3\xE9";  // 申
constexpr const char* kKanaStandIn = "\xAA\xA2";   // あ

// Blanks and control characters have no case of their own and come out as OtherSymbol. Full-width
// forms pass through here too, once reduced to ASCII.
CharClass classifyAscii(unsigned char b) {
  if (b >= '0' && b <= '9') return Digit;
  if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return Latin;
  switch (b) {
    case '!': case '.': case '?':
      return FinalMark;
    case ',': case '/': case ':': case ';':
      return PauseMark;
    case '"': case '\'': case '(': case ')': case '<': case '>': case '[': case ']': case '{': case '}':
      return Bracket;
    case '-': case '~':
      return Dash;
    default:
      return OtherSymbol;
  }
}

// A lead byte with nothing after it is classed on its own.
CharClass classifyLoneLead(unsigned char b) {
  if (b <= 0xA8) return Latin;
  switch (b) {
    case 0xA9: case 0xAA: case 0xAE: case 0xAF: case 0xF9: case 0xFA:
      return Bracket;
    case 0xAB: case 0xAC: case 0xAD: case 0xFE:
      return OtherSymbol;
    case 0xF8:
      return Dash;
    default:
      return Unclassified;
  }
}

CharClass classifyRowA1(unsigned char t) {
  switch (t) {
    case 0xA1: return Latin;  // ideographic space
    case 0xA4: return PauseMark;
    case 0xA6: return Ellipsis;
    case 0xAD: return Dash;
    case 0xA9: case 0xAA: case 0xEC: case 0xED: return Bracket;
    // AE..BD holds every pair of the kWideOpen and kWideClose tables. The Bracket codes listed one
    // by one above are in neither table, so bracketKind gives 0 for them.
    default: return (t >= 0xAE && t <= 0xBD) ? Bracket : OtherSymbol;
  }
}

// Row 0xA3 is full-width ASCII: trail byte = ASCII code + 0x80 (0xDC is the won sign
// and 0xFE the overline instead of backslash and tilde).
CharClass classifyRowA3(unsigned char t) {
  const unsigned char a = static_cast<unsigned char>(t - 0x80);
  // These three must be caught before classifyAscii, which would make the first Latin and the
  // other two Dash. An ordinary case is trail 0xB1: less 0x80 it is 0x31, the digit 1.
  if (a == 'X') return OtherSymbol;
  if (a == '-') return Bracket;
  if (a == '~') return OtherSymbol;  // ￣
  return classifyAscii(a);
}

// The tests are ordered: each relies on the lead bytes taken by those above it. The caller passes
// only leads from 0x80 up.
CharClass classifyPair(unsigned char b, unsigned char t) {
  if (b == 0x80) return Latin;
  if (b <= 0xA0) return Hangul;
  // Leads A1..AC are shared: a low trail byte means a Hangul syllable, a high one a symbol row
  // handled by the switch at the end.
  if (b <= 0xAC && t >= 0x41 && t <= 0xA0) return Hangul;
  if (b >= 0xAD && b <= 0xC8) return Hangul;
  if (b == 0xC9 || b == 0xFF) return Unclassified;
  if (b == 0xFE) return OtherSymbol;
  if (b >= 0xCA && b <= 0xFD) {
    if (t >= 0xA1 && t <= 0xFE) return Hanja;
    if (t >= 0x41 && t <= 0xA0) return b == 0xF8 ? Dash : (b == 0xFA ? PauseMark : OtherSymbol);
    return Unclassified;
  }
  // Rows 0xA1..0xAC with a KS X 1001 trail byte; other trail bytes are not CP949.
  if (t < 0xA1 || t > 0xFE) return Unclassified;
  switch (b) {
    case 0xA1: return classifyRowA1(t);
    case 0xA2: return t == 0xA6 ? Dash : (t <= 0xE5 ? OtherSymbol : Latin);
    case 0xA3: return classifyRowA3(t);
    // Jamo count as Hangul at this level; classifyRunMember decides when a group of them is a
    // symbol instead.
    case 0xA4: return t == 0xFD ? PauseMark : Hangul;
    case 0xA6: return t == 0xA1 ? Bracket : OtherSymbol;
    case 0xAA: case 0xAB: return Kana;
    case 0xAC: return t <= 0xF1 ? Cyrillic : OtherSymbol;
    default: return OtherSymbol;  // 0xA5, 0xA7..0xA9
  }
}

struct PairCode {
  unsigned char lead, trail;
};
constexpr char kAsciiOpen[] = "(<[{";
constexpr char kAsciiClose[] = ")>]}";
// 「」 『』 《》 〔〕 【】 ‘’ “”
constexpr PairCode kWideOpen[] = {{0xA1, 0xB8}, {0xA1, 0xBA}, {0xA1, 0xB6}, {0xA1, 0xB2},
                                  {0xA1, 0xBC}, {0xA1, 0xAE}, {0xA1, 0xB0}};
// Each closing code is its opening partner's trail byte plus one.
constexpr PairCode kWideClose[] = {{0xA1, 0xB9}, {0xA1, 0xBB}, {0xA1, 0xB7}, {0xA1, 0xB3},
                                   {0xA1, 0xBD}, {0xA1, 0xAF}, {0xA1, 0xB1}};

bool isCompatibilityJamo(const char* p, const char* end) {
  return end - p >= 2 && static_cast<unsigned char>(p[0]) == 0xA4 &&
         static_cast<unsigned char>(p[1]) >= 0xA1 && static_cast<unsigned char>(p[1]) <= 0xD3;
}

// The UTF-16 unit an escape triple at p carries, or -1.
long escapedUnit(const char* p, const char* end) {
  if (end - p < 6) return -1;
  long u = 0;
  for (int i = 0; i < 3; ++i) {
    const auto lead = static_cast<unsigned char>(p[2 * i]);
    const auto digit = static_cast<unsigned char>(p[2 * i + 1]);
    if (lead != 0xC9 || digit < 0xA1 || digit > 0xFE) return -1;
    // Three base-94 digits, highest first. For é (U+00E9, 233) they are 0, 2 and 45, so the trail
    // bytes are A1, A3 and CE: 2 * 94 + 45 = 233. Values above 0xFFFF are not cut off here, but
    // isLatinLetter turns them down, as it does -1.
    u = u * 94 + (digit - 0xA1);
  }
  return u;
}

// Latin letters with diacritics and the extended Latin blocks (not × and ÷).
bool isLatinLetter(long u) {
  return (u >= 0xC0 && u <= 0x24F && u != 0xD7 && u != 0xF7) || (u >= 0x1E00 && u <= 0x1EFF);
}

// The same character opens and closes, so bracketKind cannot tell its direction; the callers go by
// whether Hangul comes before it.
bool isAsciiQuote(const std::string& run) { return run == "\"" || run == "'"; }

}  // namespace

const char* classTag(CharClass c) {
  switch (c) {
    case Digit: return "SN";
    case Latin: case Kana: case Cyrillic: return "SL";
    case Hanja: return "SH";
    case Hangul: return "";
    case FinalMark: return "SF";
    case PauseMark: return "SP";
    case Bracket: return "SS";
    case Ellipsis: return "SE";
    case Dash: return "SO";
    case OtherSymbol: case Unclassified: return "SW";
  }
  return "SW";
}

CharClass classifyChar(const char* p, const char* end, int* length) {
  // Length 0 means no progress, so a loop stepping by the length has to test for the end itself.
  if (p >= end) {
    if (length) *length = 0;
    return Unclassified;
  }
  const auto b = static_cast<unsigned char>(*p);
  if (b < 0x80) {
    if (length) *length = 1;
    return classifyAscii(b);
  }
  if (end - p < 2) {
    if (length) *length = 1;
    return classifyLoneLead(b);
  }
  if (length) *length = 2;
  return classifyPair(b, static_cast<unsigned char>(p[1]));
}

CharClass classifyChar(const char* p, int* length) {
  const auto b = static_cast<unsigned char>(*p);
  // The second byte is read only after a high first byte, never beyond the terminator. At the
  // terminator itself the result is OtherSymbol with length 1, so callers must stop there on their
  // own.
  const char* end = p + ((b >= 0x80 && p[1] != '\0') ? 2 : 1);
  return classifyChar(p, end, length);
}

// Needs p < end, as the first byte is read without a check. The special groups are tried before
// classifyChar, which would call jamo Hangul.
CharClass classifyRunMember(const char* p, const char* end, bool afterHangul, int* length) {
  if (isCompatibilityJamo(p, end)) {
    const char* q = p;
    while (isCompatibilityJamo(q, end)) q += 2;
    // Lengths are in bytes: 4 is two jamo.
    if (q - p >= 4 || afterHangul) {
      *length = static_cast<int>(q - p);
      return OtherSymbol;
    }
  }
  // Without this step the triple would be cut into two-byte Unclassified pieces.
  if (static_cast<unsigned char>(*p) == 0xC9 && isLatinLetter(escapedUnit(p, end))) {
    *length = 6;
    return Latin;
  }
  int len = 1;
  CharClass c = classifyChar(p, end, &len);
  // Joins neighbours that classifyChar itself calls OtherSymbol. Jamo are Hangul to it, so ^^ㅋㅋ
  // gives two members, not one.
  if (c == OtherSymbol) {
    const char* q = p + len;
    int next = 1;
    while (q < end && classifyChar(q, end, &next) == OtherSymbol) q += next;
    len = static_cast<int>(q - p);
  }
  *length = len;
  return c;
}

int bracketKind(const char* p, const char* end) {
  if (p >= end) return 0;
  const char b = *p;
  if (static_cast<unsigned char>(b) < 0x80) {
    // strchr also finds the terminating zero of its string, so a zero byte would otherwise pass as
    // an opening bracket.
    if (b == '\0') return 0;
    if (std::strchr(kAsciiOpen, b)) return 1;
    if (std::strchr(kAsciiClose, b)) return 2;
    return 0;
  }
  if (end - p < 2) return 0;
  const auto lead = static_cast<unsigned char>(p[0]), trail = static_cast<unsigned char>(p[1]);
  for (const PairCode& c : kWideOpen)
    if (c.lead == lead && c.trail == trail) return 1;
  for (const PairCode& c : kWideClose)
    if (c.lead == lead && c.trail == trail) return 2;
  return 0;
}

int bracketKind(const char* p) {
  const auto b = static_cast<unsigned char>(*p);
  return bracketKind(p, p + ((b >= 0x80 && p[1] != '\0') ? 2 : 1));
}

// For Hangul `out` keeps its old content. A Digit run 2024 gives 2024/SN, or 1/SN when
// generalised, so that all numbers share one form.
void renderRun(const std::string& run, CharClass c, std::string& out, bool afterHangul, bool generalised) {
  if (c == Hangul) return;
  if (!generalised) {
    out = run;
    out += '/';
    out += classTag(c);
    return;
  }
  switch (c) {
    case Digit:
      out = "1/SN";
      return;
    case Hanja:
      out = kHanjaStandIn;
      out += "/SH";
      return;
    case Bracket: {
      bool open;
      if (isAsciiQuote(run)) open = !afterHangul;
      else open = bracketKind(run.data(), run.data() + run.size()) == 1;
      // Anything not known to open, including Bracket characters outside the pair tables, is
      // written as closing.
      out = open ? "(/SS" : ")/SS";
      return;
    }
    default:
      out = run;
      out += '/';
      out += classTag(c);
      return;
  }
}

// Coarser than the generalised form of renderRun and without a tag: Latin, Kana and sentence-final
// marks also shrink to one token each, so ! and ? both become a full stop. Hangul again leaves
// `out` untouched.
void contextToken(const std::string& run, bool afterHangul, CharClass c, std::string& out) {
  switch (c) {
    case Hangul:
      return;
    case Digit:
      out = "1";
      return;
    case Latin:
      out = "a";
      return;
    case Hanja:
      out = kHanjaStandIn;
      return;
    case Kana:
      out = kKanaStandIn;
      return;
    case FinalMark:
      out = ".";
      return;
    case Bracket: {
      bool open;
      if (isAsciiQuote(run)) open = !afterHangul;
      else open = bracketKind(run.data(), run.data() + run.size()) == 1;
      out = open ? "(" : ")";
      return;
    }
    default:
      out = run;
      return;
  }
}

std::vector<std::string> splitOnBlanks(std::string_view text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  bool inWord = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const bool blank = b == ' ' || b == '\t' || b == '\r' || b == '\n';
    if (blank) {
      if (inWord) words.emplace_back(text.substr(start, i - start));
      inWord = false;
      ++i;
      continue;
    }
    if (!inWord) start = i, inWord = true;
    // Steps over whole characters: a high byte takes the next byte with it unchecked, so that one
    // is never tested as a blank. A high byte at the very end counts alone.
    i += (b >= 0x80 && i + 1 < text.size()) ? 2 : 1;
  }
  // The last word has no blank after it to close it. Empty or all-blank text yields no words.
  if (inWord) words.emplace_back(text.substr(start));
  return words;
}

}  // namespace pramek

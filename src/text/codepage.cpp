#include "text/codepage.h"

#include <iconv.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace pramek {
namespace {

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
constexpr unsigned char kEscapeLead = 0xC9;  // user-defined row, absent from iconv's CP949
constexpr unsigned kEscapeBase = 94;

// CP949 <-> UTF-16 maps for the two-byte codes and the BMP, read from iconv once per
// process. Streaming through iconv is not used: glibc's CP949 decoder swallows some
// undefined codes (0xA2E8) while reporting an error at the wrong position, and one
// read-only map serves every thread without locks or per-thread descriptors.
struct CodeMaps {
  std::array<char16_t, 65536> decode{};       // two-byte code -> unit, 0 when not CP949
  std::array<std::uint16_t, 65536> encode{};  // unit -> two-byte code, 0 when CP949 lacks it
};

std::unique_ptr<CodeMaps> buildCodeMaps() {
  auto maps = std::make_unique<CodeMaps>();
  iconv_t dec = iconv_open(kUtf16, "CP949");
  iconv_t enc = iconv_open("CP949", kUtf16);
  const iconv_t none = reinterpret_cast<iconv_t>(-1);
  if (dec != none) {
    for (std::uint32_t c = 0x8100; c <= 0xFFFF; ++c) {
      if ((c >> 8) == kEscapeLead) continue;  // the escape row must stay unmapped
      char in[2] = {static_cast<char>(c >> 8), static_cast<char>(c & 0xFF)};
      char16_t out[4];
      char* ip = in;
      char* op = reinterpret_cast<char*>(out);
      std::size_t inLeft = 2, outLeft = sizeof out;
      iconv(dec, nullptr, nullptr, nullptr, nullptr);
      const std::size_t r = iconv(dec, &ip, &inLeft, &op, &outLeft);
      if (r == 0 && inLeft == 0 && outLeft == sizeof out - sizeof(char16_t) && out[0] >= 0x80)
        maps->decode[c] = out[0];
    }
  }
  if (enc != none) {
    // Only a unit some code decodes to can be kept below: the others skip iconv.
    std::vector<bool> decoded(65536, false);
    for (const char16_t u : maps->decode) decoded[u] = true;
    for (std::uint32_t u = 0x80; u <= 0xFFFF; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      if (!decoded[u]) continue;
      char16_t in[1] = {static_cast<char16_t>(u)};
      unsigned char out[8];
      char* ip = reinterpret_cast<char*>(in);
      char* op = reinterpret_cast<char*>(out);
      std::size_t inLeft = sizeof in, outLeft = sizeof out;
      iconv(enc, nullptr, nullptr, nullptr, nullptr);
      const std::size_t r = iconv(enc, &ip, &inLeft, &op, &outLeft);
      if (r != 0 || inLeft != 0 || outLeft != sizeof out - 2) continue;
      const auto c = static_cast<std::uint16_t>(out[0] << 8 | out[1]);
      // Only codes that decode back to the same unit: keeps both directions one-to-one
      // and keeps the escape row out of ordinary text.
      if (maps->decode[c] == u) maps->encode[u] = c;
    }
  }
  if (dec != none) iconv_close(dec);
  if (enc != none) iconv_close(enc);
  return maps;
}

const CodeMaps& codeMaps() {
  static const std::unique_ptr<CodeMaps> maps = buildCodeMaps();
  return *maps;
}

inline bool isEscapeDigit(unsigned char b) { return b >= 0xA1 && b <= 0xFE; }
inline bool isHighSurrogate(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool isLowSurrogate(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }
inline bool isByteEscape(char32_t u) { return u >= 0xDC80 && u <= 0xDCFF; }

// The unit carried by the escape triple at p, or -1 when the six bytes there are not one
// (fewer than three row-0xC9 characters, or a value above 0xFFFF).
long tripleAt(const unsigned char* p, const unsigned char* end) {
  if (end - p < 6) return -1;
  long value = 0;
  for (int k = 0; k < 3; ++k) {
    if (p[2 * k] != kEscapeLead || !isEscapeDigit(p[2 * k + 1])) return -1;
    value = value * kEscapeBase + (p[2 * k + 1] - 0xA1);
  }
  return value <= 0xFFFF ? value : -1;
}

void appendEscape(std::string& out, char16_t unit) {
  const unsigned u = unit;
  const unsigned digits[3] = {u / (kEscapeBase * kEscapeBase), (u / kEscapeBase) % kEscapeBase, u % kEscapeBase};
  for (unsigned d : digits) {
    out.push_back(static_cast<char>(kEscapeLead));
    out.push_back(static_cast<char>(0xA1 + d));
  }
}

// Length of a well-formed UTF-8 sequence at p (its code point in *cp), or the negated
// length of the maximal invalid subpart there (always at least 1 byte).
int decodeUtf8(const unsigned char* p, const unsigned char* end, char32_t* cp) {
  const unsigned char b = *p;
  if (b < 0x80) {
    *cp = b;
    return 1;
  }
  int need;
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t value;
  if (b >= 0xC2 && b <= 0xDF) need = 1, value = b & 0x1F;
  else if (b >= 0xE0 && b <= 0xEF) {
    need = 2, value = b & 0x0F;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3, value = b & 0x07;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return -1;
  }
  int i = 1;
  for (; i <= need; ++i) {
    if (p + i >= end) return -i;
    const unsigned char c = p[i];
    if (c < lo || c > hi) return -i;
    lo = 0x80, hi = 0xBF;
    value = (value << 6) | (c & 0x3F);
  }
  *cp = value;
  return need + 1;
}

// UTF-8 of `cp` into a buffer known to have room; returns the end of what was written.
char* putUtf8(char* w, char32_t cp) {
  if (cp < 0x80) {
    *w++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *w++ = static_cast<char>(0xC0 | (cp >> 6));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *w++ = static_cast<char>(0xE0 | (cp >> 12));
    *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *w++ = static_cast<char>(0xF0 | (cp >> 18));
    *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *w++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return w;
}

// UTF-8 -> UTF-16; every byte of an invalid sequence becomes U+DC80..U+DCFF. At most
// one unit a byte, written through a pointer into room made once.
void utf8ToUtf16Into(std::string_view utf8, std::u16string& out, std::vector<Utf8Problem>* problems) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
  const unsigned char* lineStart = p;
  std::size_t line = 1;
  const std::size_t base = out.size();
  out.resize(base + utf8.size());
  char16_t* w = out.data() + base;
  while (p < end) {
    if (*p < 0x80) {
      if (*p == '\n') ++line, lineStart = p + 1;
      *w++ = *p++;
      continue;
    }
    char32_t cp;
    const int n = decodeUtf8(p, end, &cp);
    if (n > 0) {
      if (cp < 0x10000) {
        *w++ = static_cast<char16_t>(cp);
      } else {
        cp -= 0x10000;
        *w++ = static_cast<char16_t>(0xD800 | (cp >> 10));
        *w++ = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
      }
      p += n;
      continue;
    }
    if (problems) problems->push_back({line, static_cast<std::size_t>(p - lineStart)});
    for (int k = 0; k < -n; ++k) *w++ = static_cast<char16_t>(0xDC00 | p[k]);
    p += -n;
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
}

// UTF-16 -> UTF-8; a lone U+DC80..U+DCFF gives back its raw byte, any other lone
// surrogate U+FFFD.
void utf16ToUtf8Into(std::u16string_view utf16, std::string& out) {
  // Written through a pointer into room made once: a unit gives at most three bytes,
  // a surrogate pair four.
  const std::size_t base = out.size();
  out.resize(base + utf16.size() * 3);
  char* w = out.data() + base;
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char32_t u = utf16[i];
    if (u < 0x80) {
      *w++ = static_cast<char>(u);
    } else if (isHighSurrogate(u) && i + 1 < utf16.size() && isLowSurrogate(utf16[i + 1])) {
      w = putUtf8(w, 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00));
      ++i;
    } else if (isByteEscape(u)) {
      *w++ = static_cast<char>(u & 0xFF);
    } else if (isHighSurrogate(u) || isLowSurrogate(u)) {
      w = putUtf8(w, 0xFFFD);
    } else {
      w = putUtf8(w, u);
    }
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
}

void cp949ToUtf16Into(std::string_view cp949, std::u16string& out) {
  const CodeMaps& maps = codeMaps();
  const auto* p = reinterpret_cast<const unsigned char*>(cp949.data());
  const auto* const end = p + cp949.size();
  // At most one unit a byte; written through a pointer into room made once.
  const std::size_t base = out.size();
  out.resize(base + cp949.size());
  char16_t* w = out.data() + base;
  while (p < end) {
    const unsigned char b = *p;
    if (b < 0x80) {
      *w++ = b;
      ++p;
      continue;
    }
    if (end - p >= 2) {
      if (b == kEscapeLead) {
        const long unit = tripleAt(p, end);
        if (unit >= 0) {
          *w++ = static_cast<char16_t>(unit);
          p += 6;
          continue;
        }
      }
      const char16_t u = maps.decode[b << 8 | p[1]];
      if (u != 0) {
        *w++ = u;
        p += 2;
        continue;
      }
    }
    // Not CP949: each byte of the character (a lead byte and the byte after it) becomes
    // one unit by sign extension, which keeps the engine's pairing of bytes.
    const int n = end - p >= 2 ? 2 : 1;
    for (int k = 0; k < n; ++k) *w++ = static_cast<char16_t>(static_cast<std::int16_t>(static_cast<signed char>(p[k])));
    p += n;
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
}

// UTF-16 -> CP949. Characters CP949 lacks become '?' or, when `escape` is set, one
// escape triple per UTF-16 unit.
void utf16ToCp949Into(std::u16string_view utf16, std::string& out, bool escape) {
  const CodeMaps& maps = codeMaps();
  out.reserve(out.size() + utf16.size() * 2);
  for (std::size_t i = 0; i < utf16.size(); ++i) {
    const char16_t u = utf16[i];
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
      continue;
    }
    const std::uint16_t c = maps.encode[u];
    if (c != 0) {
      out.push_back(static_cast<char>(c >> 8));
      out.push_back(static_cast<char>(c & 0xFF));
      continue;
    }
    const bool pair = isHighSurrogate(u) && i + 1 < utf16.size() && isLowSurrogate(utf16[i + 1]);
    if (escape) {
      appendEscape(out, u);
      if (pair) appendEscape(out, utf16[++i]);
    } else {
      out.push_back('?');
      if (pair) ++i;
    }
  }
}

}  // namespace

std::u16string cp949ToUtf16(std::string_view cp949) {
  std::u16string out;
  cp949ToUtf16Into(cp949, out);
  return out;
}

std::string utf16ToCp949(std::u16string_view utf16) {
  std::string out;
  utf16ToCp949Into(utf16, out, false);
  return out;
}

std::string utf16ToCp949Escaped(std::u16string_view utf16) {
  std::string out;
  utf16ToCp949Into(utf16, out, true);
  return out;
}

std::u16string utf8ToUtf16(std::string_view utf8) {
  std::u16string out;
  utf8ToUtf16Into(utf8, out, nullptr);
  return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
  std::string out;
  utf16ToUtf8Into(utf16, out);
  return out;
}

void escapeNulBytes(std::string& cp949) {
  if (cp949.find('\0') == std::string::npos) return;
  std::string out;
  out.reserve(cp949.size() + 8);
  for (char c : cp949) {
    if (c == '\0') appendEscape(out, u'\0');
    else out.push_back(c);
  }
  cp949 = std::move(out);
}

namespace {

// ASCII and characters CP949 has, converted without the UTF-16 step; false, with `out`
// unspecified, at the first character that needs an escape or is no valid UTF-8.
bool utf8ToCp949Direct(std::string_view utf8, std::string& out) {
  const CodeMaps& maps = codeMaps();
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const end = p + utf8.size();
  out.resize(utf8.size());  // no character takes more bytes in CP949 than in UTF-8
  char* w = out.data();
  while (p < end) {
    if (*p < 0x80) {
      *w++ = static_cast<char>(*p++);
      continue;
    }
    char32_t cp;
    const int n = decodeUtf8(p, end, &cp);
    if (n <= 0 || cp > 0xFFFF) return false;
    const std::uint16_t c = maps.encode[cp];
    if (c == 0) return false;
    *w++ = static_cast<char>(c >> 8);
    *w++ = static_cast<char>(c & 0xFF);
    p += n;
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  return true;
}

// The same for CP949 -> UTF-8: false at an escape triple or a byte pair that is no
// CP949 character, which the UTF-16 step pairs and sign-extends.
bool cp949ToUtf8Direct(std::string_view cp949, std::string& out) {
  const CodeMaps& maps = codeMaps();
  const auto* p = reinterpret_cast<const unsigned char*>(cp949.data());
  const auto* const end = p + cp949.size();
  out.resize(cp949.size() + cp949.size() / 2);  // two bytes give at most three
  char* w = out.data();
  while (p < end) {
    if (*p < 0x80) {
      *w++ = static_cast<char>(*p++);
      continue;
    }
    if (end - p < 2) return false;
    // The escape row is never in the map, so a triple's lead byte ends this path too.
    const char16_t u = maps.decode[*p << 8 | p[1]];
    if (u == 0 || (u >= 0xD800 && u <= 0xDFFF)) return false;
    w = putUtf8(w, u);
    p += 2;
  }
  out.resize(static_cast<std::size_t>(w - out.data()));
  return true;
}

}  // namespace

std::string utf8ToCp949(std::string_view utf8, std::vector<Utf8Problem>* problems) {
  {
    std::string direct;
    if (utf8ToCp949Direct(utf8, direct)) return direct;
  }
  thread_local std::u16string scratch;
  scratch.clear();
  utf8ToUtf16Into(utf8, scratch, problems);
  std::string out;
  utf16ToCp949Into(scratch, out, true);
  if (scratch.capacity() > (1u << 20)) std::u16string().swap(scratch);
  return out;
}

std::string cp949ToUtf8(std::string_view cp949) {
  {
    std::string direct;
    if (cp949ToUtf8Direct(cp949, direct)) return direct;
  }
  thread_local std::u16string scratch;
  scratch.clear();
  cp949ToUtf16Into(cp949, scratch);
  std::string out;
  utf16ToUtf8Into(scratch, out);
  if (scratch.capacity() > (1u << 20)) std::u16string().swap(scratch);
  return out;
}

void prepareCodeMaps() { codeMaps(); }

bool isValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    // Whole files are tested before they are read: ASCII goes eight bytes at a time,
    // and a three-byte sequence (all of Hangul) without the general decoder.
    while (end - p >= 8) {
      std::uint64_t word;
      std::memcpy(&word, p, 8);
      if (word & 0x8080808080808080ULL) break;
      p += 8;
    }
    if (p == end) break;
    if (*p < 0x80) {
      ++p;
      continue;
    }
    if (*p >= 0xE1 && end - p >= 3 && *p <= 0xEF) {
      // After ED the second byte stops at 9F (no surrogates).
      const unsigned mask = *p == 0xED ? 0xE0 : 0xC0;
      if ((p[1] & mask) != 0x80 || (p[2] & 0xC0) != 0x80) return false;
      p += 3;
      continue;
    }
    char32_t cp;
    const int n = decodeUtf8(p, end, &cp);
    if (n < 0) return false;
    p += n;
  }
  return true;
}

bool looksLikeUtf8(std::string_view text) {
  bool multi = false;
  for (unsigned char c : text)
    if (c >= 0x80) {
      multi = true;
      break;
    }
  return multi && isValidUtf8(text);
}

}  // namespace pramek

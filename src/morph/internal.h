// Helpers shared by the analyzer's source files: byte-level scans of analysis strings
// that avoid building morpheme lists on the hot path (the CP949 literals they compare
// against are in eojeol_cut.h, shared with the builder).
#pragma once
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "core/records.h"
#include "morph/eojeol_cut.h"

namespace pramek::morph {

// Runs longer than this many bytes skip the searches whose cost grows with the cube
// (recursive split) or the square (compound prefixes, noun splitting) of the length;
// no real eojeol comes near it.
inline constexpr std::size_t kLongRun = 128;

inline bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Blank-separated tokens; a byte of 0x80 or above always takes the next byte along.
struct TokenReader {
  std::string_view s;
  std::size_t p = 0;
  explicit TokenReader(std::string_view text) : s(text) {}
  bool next(std::string_view& token) {
    while (p < s.size() && isBlank(static_cast<unsigned char>(s[p]))) ++p;
    if (p >= s.size()) return false;
    const std::size_t start = p;
    // Fast path: the first byte below 0x21, found eight bytes at a time. It ends the
    // token when it is a blank after a byte below 0x80 (which no rule lets take the blank
    // along); anything else (a control byte, a blank after a lead byte) takes the exact
    // scan below.
    const std::size_t q = firstLowByte(start);
    if (q == s.size() || (isBlank(static_cast<unsigned char>(s[q])) &&
                          static_cast<unsigned char>(s[q - 1]) < 0x80)) {
      p = q;
      token = s.substr(start, p - start);
      return true;
    }
    while (p < s.size()) {
      auto c = static_cast<unsigned char>(s[p]);
      if (c >= 0x80) {
        p = p + 2 <= s.size() ? p + 2 : s.size();
      } else if (isBlank(c)) {
        break;
      } else {
        ++p;
      }
    }
    token = s.substr(start, p - start);
    return true;
  }

 private:
  std::size_t firstLowByte(std::size_t i) const {
    const char* d = s.data();
    const std::size_t n = s.size();
    if constexpr (std::endian::native == std::endian::little) {
      for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, d + i, 8);
        // Sets the high bit of the lowest byte below 0x21 (and maybe of later bytes).
        const uint64_t low = (w - 0x2121212121212121ull) & ~w & 0x8080808080808080ull;
        if (low != 0) return i + static_cast<std::size_t>(std::countr_zero(low) >> 3);
      }
    }
    while (i < n && static_cast<unsigned char>(d[i]) > 0x20) ++i;
    return i;
  }
};

// atoi-like: optional sign and leading digits, 0 when there are none; saturates.
inline long long parseInteger(std::string_view t) {
  std::size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  long long v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    if (v < 100000000000000000LL) v = v * 10 + (t[i] - '0');
  }
  return negative ? -v : v;
}

// Last morpheme of an analysis: after the last '+' that follows a byte below 0x80 and
// is not followed by "/S" (a '+' that is itself a symbol lemma does not cut).
inline std::string_view lastMorpheme(std::string_view a) {
  for (std::size_t i = a.size(); i-- > 1;) {
    if (a[i] != '+') continue;
    if (static_cast<unsigned char>(a[i - 1]) >= 0x80) continue;
    if (i + 2 < a.size() && a[i + 1] == '/' && a[i + 2] == 'S') continue;
    return a.substr(i + 1);
  }
  return a;
}

// First morpheme: up to the first '+' that is not the first byte nor a trail byte.
inline std::string_view firstMorpheme(std::string_view a) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto c = static_cast<unsigned char>(a[i]);
    if (c >= 0x80) {
      ++i;
      continue;
    }
    if (c == '+' && i > 0) return a.substr(0, i);
  }
  return a;
}

// Text after the last '/' (the whole text when there is none).
inline std::string_view tagOf(std::string_view m) {
  auto slash = m.rfind('/');
  return slash == std::string_view::npos ? m : m.substr(slash + 1);
}

// Text before the last '/' of a morpheme (its lemma, sense suffix included).
inline std::string_view lemmaOf(std::string_view m) {
  auto slash = m.rfind('/');
  return slash == std::string_view::npos || slash == 0 ? m : m.substr(0, slash);
}

// Lemma with a "__NN" or "__NNN" sense suffix removed.
inline std::string_view stripSense(std::string_view lemma) {
  std::size_t n = lemma.size();
  if (n > 4 && lemma[n - 4] == '_' && lemma[n - 3] == '_') return lemma.substr(0, n - 4);
  if (n > 5 && lemma[n - 5] == '_' && lemma[n - 4] == '_') return lemma.substr(0, n - 5);
  return lemma;
}

// 1 + the '+' bytes that are not the second byte of a two-byte character.
inline int morphemeCount(std::string_view a) {
  int count = 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto c = static_cast<unsigned char>(a[i]);
    if (c >= 0x80) {
      ++i;
    } else if (c == '+') {
      ++count;
    }
  }
  return count;
}

inline bool startsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.compare(0, p.size(), p) == 0;
}
inline bool endsWith(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

// std::pow(base, n) for the small integer exponents of the scores, from a table of
// std::pow's own results: the same doubles without a pow call per joined pair.
double powerOfFive(int n);
double powerOf200(int n);

inline double bestScore(const CandidateList& list) {
  double best = 0.0;
  bool any = false;
  for (const auto& c : list) {
    if (!any || c.score > best) best = c.score;
    any = true;
  }
  return best;
}

}  // namespace pramek::morph

/*
 * Replaces Hanja in CP949 text by Hangul readings through binary search in a constant table; the
 * string version walks the text and hands over each two-byte pair.
 */
#include "text/hanja_reading.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace pramek {
namespace {

struct Reading {
  std::uint16_t hanja;
  std::uint16_t hangul;
};

constexpr Reading kReadings[] = {
#include "text/hanja_reading_table.inc"
};
static_assert(std::size(kReadings) == 4888, "one reading per KS X 1001 Hanja");

}  // namespace

bool hanjaToHangul(char* pair) {
  const auto lead = static_cast<unsigned char>(pair[0]);
  if (lead < 0xCA || lead > 0xFD) return false;  // the trail byte is read only for a Hanja lead
  const auto code = static_cast<std::uint16_t>((lead << 8) | static_cast<unsigned char>(pair[1]));
  // Needs the table rows in ascending Hanja order; for a code without a row the pair stays
  // untouched.
  const Reading* it = std::lower_bound(std::begin(kReadings), std::end(kReadings), code,
                                       [](const Reading& r, std::uint16_t c) { return r.hanja < c; });
  if (it == std::end(kReadings) || it->hanja != code) return false;
  pair[0] = static_cast<char>(it->hangul >> 8);
  pair[1] = static_cast<char>(it->hangul & 0xFF);
  return true;
}

std::string hanjaTextToHangul(std::string_view cp949) {
  std::string out(cp949);
  for (std::size_t i = 0; i < out.size();) {
    if (static_cast<unsigned char>(out[i]) < 0x80 || i + 1 == out.size()) {
      ++i;
      continue;
    }
    // The result is ignored: a reading is also two bytes, so length and step are the same either
    // way.
    hanjaToHangul(&out[i]);
    i += 2;
  }
  return out;
}

}  // namespace pramek

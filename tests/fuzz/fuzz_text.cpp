// Fuzzes the text layer: the UTF-8 bridge must give back exactly the bytes it was given,
// whatever they are, and the CP949 utilities must stay inside their input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text/charclass.h"
#include "text/codepage.h"
#include "text/hangul.h"
#include "text/hanja_reading.h"

using namespace pramek;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  // Any byte string survives UTF-8 -> engine text -> UTF-8 unchanged.
  std::string engineText = utf8ToCp949(bytes);
  if (cp949ToUtf8(engineText) != bytes) std::abort();

  // The same bytes read as engine text: every utility stays in bounds.
  const char* p = bytes.data();
  const char* end = p + bytes.size();
  while (p < end) {
    int length = 0;
    classifyChar(p, end, &length);
    if (length < 1 || length > 2) std::abort();
    bracketKind(p, end);
    p += length;
  }
  std::string johab = toJohab(bytes);
  if (johab.size() != bytes.size()) std::abort();
  fromJohab(johab);
  if (bytes.size() >= 2) {
    finalCode(std::string_view(bytes).substr(0, 2));
    dropFinalConsonant(std::string_view(bytes).substr(0, 2));
    vowelAbsorbs(bytes);
  }
  splitOnBlanks(bytes);
  hanjaTextToHangul(bytes);
  cp949ToUtf16(bytes);
  cp949ToUtf8(bytes);
  return 0;
}

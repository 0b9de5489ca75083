#include "input_result.h"

#include <cstdio>

namespace pramek::gui {

const char* const kTaggingHeader = "//////////////태깅 결과////////////////\r\n\r\n";
const char* const kDependencyHeader = "//////////////의존 결과////////////////\r\n\r\n";
const char* const kDetailHeader = "///////////형태소 분석 결과///////////\r\n\r\n";

std::string dependencyLines(const std::vector<DependencyRow>& rows) {
  std::string out;
  char buf[32];
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const int i = static_cast<int>(k) + 1;
    if (rows[k].head == i)
      std::snprintf(buf, sizeof buf, "%2d \t", i);
    else
      std::snprintf(buf, sizeof buf, "%2d %2d %2d\t", i, rows[k].head, rows[k].relation);
    out += buf;
    out += rows[k].analysis;
    out += "\r\n";
  }
  return out;
}

std::string inputResultText(const InputAnalysis& analysis, bool withDependency) {
  std::string out = kTaggingHeader;
  out += analysis.tagged;
  out += "\r\n\r\n";
  if (withDependency) {
    out += kDependencyHeader;
    out += dependencyLines(analysis.dependency);
    out += "\r\n";
  }
  out += kDetailHeader;
  out += analysis.detail;
  return out;
}

int keptInputLength(const std::u16string& text, int limitBytes) {
  int bytes = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
    const int cost = c < 0x80 ? 1 : 2;
    if (bytes + cost > limitBytes) break;
    bytes += cost;
    i += pair ? 2 : 1;
  }
  return static_cast<int>(i);
}

}  // namespace pramek::gui

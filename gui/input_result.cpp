/*
 * Builds the result box text and measures how much input fits a byte limit. inputResultText()
 * joins the analysis parts in a fixed order, passing each through withCrLf(), while the headers
 * carry their own CR LF.
 */
#include "input_result.h"


namespace pramek::gui {

const char* const kTaggingHeader = "//////////////태깅 결과////////////////\r\n\r\n";
const char* const kDependencyHeader = "//////////////의존 결과////////////////\r\n\r\n";
const char* const kDetailHeader = "///////////형태소 분석 결과///////////\r\n\r\n";

std::string withCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An LF that already follows a CR is left alone: "a\nb\r\n" becomes "a\r\nb\r\n".
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
    out += text[i];
  }
  return out;
}

std::string inputResultText(const InputAnalysis& analysis, bool withDependency) {
  std::string out = kTaggingHeader;
  out += withCrLf(analysis.tagged);
  out += "\r\n\r\n";
  if (withDependency) {
    out += kDependencyHeader;
    out += withCrLf(analysis.dependency);
    out += "\r\n";
  }
  out += kDetailHeader;
  out += withCrLf(analysis.detail);
  return out;
}

int keptInputLength(const std::u16string& text, int limitBytes) {
  int bytes = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    // A surrogate pair counts as one two-byte character and is kept or dropped whole.
    const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000;
    const int cost = c < 0x80 ? 1 : 2;
    // With a limit of 4, "가a나" costs 2 + 1 and then 2 more, which makes 5, so 2 units are kept.
    if (bytes + cost > limitBytes) break;
    bytes += cost;
    i += pair ? 2 : 1;
  }
  return static_cast<int>(i);
}

}  // namespace pramek::gui

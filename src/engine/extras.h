// The optional second result of an analysis request.
#pragma once
#include <string>
#include <vector>

namespace pramek {

struct AnalysisExtras {
  std::vector<std::string> linkLabels;    // tagger's boundary label per eojeol of a sentence
  std::vector<std::string> statusLabels;  // e.g. " FWD_sy ", one per eojeol of the request
  std::string detail;                     // candidate listing
};

struct AnalysisExtrasWide {
  std::vector<std::string> linkLabels;
  std::vector<std::u16string> statusLabels;
  std::u16string detail;
};

}  // namespace pramek

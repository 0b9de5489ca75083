// Accuracy evaluation of a test set against its hand-tagged answer file.
#pragma once
#include <cstdio>
#include <string>
#include <string_view>

#include "core/config.h"
#include "core/dictionary_set.h"

namespace pramek {

// Equal, or equal once one 았/었 or 아/어 alternation (the first pair that applies) is
// forgiven.
bool sameAnalysis(std::string_view answer, std::string_view system);

// The other three files of the test set of `testPath` (built from its folder and its
// last five characters).
struct TestSetNames {
  std::string tagged, answer, result;
};
TestSetNames testSetNames(const std::string& testPath);

// Scores the tagged file against the answer file, writes the result file (CP949) and
// returns the report (UTF-8, lines ended by CR LF), or "열기 실패" when one of the four
// files cannot be opened. `error` (optional) names the file and the reason then.
std::string scoreTestSet(const std::string& testPath, std::string* error = nullptr);

// "성능 평가" after the test file is chosen: tags it with the worker pool into
// testPath + ".tag", scores it and returns the report followed by the tagging text.
// `options`, `dictionaries`, `workers` and `messages` are handed to createPool.
std::string evaluateChosenFile(const Config& options, const DictionarySet& dictionaries,
                               const std::string& testPath, std::string* error = nullptr,
                               int workers = 8, std::FILE* messages = stdout);

}  // namespace pramek

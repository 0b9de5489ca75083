// What the public Options value holds: the engine's configuration record.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "engine/engine.h"
#include "pramek/pramek.h"

namespace pramek::api {

struct Options::Impl {
  Config config;
  std::vector<std::string> warnings;
};

// The structured analysis on an internal engine, under the options and dictionaries its
// stages hold (for the front ends that hold internal engines, e.g. the pool).
Analysis analyzeWith(pramek::Engine& engine, std::string_view utf8, const RequestOptions& request);

// Why `value` is not allowed for `key` ("" when it is): unknown keys, non-numbers and
// values out of range, naming the key and what it takes.
std::string optionValueProblem(std::string_view key, std::string_view value);
// Checks `value` as optionValueProblem does and, when it is allowed, sets it in `c` as
// Options::set does. Returns the problem ("" when set).
std::string applyOptionValue(Config& c, std::string_view key, std::string_view value);
// The stored values of `c` outside their keys' ranges, one message each.
std::vector<std::string> rangeWarnings(const Config& c);
// The key table as text: one entry per key (name, values, default, meaning), for --help.
std::string optionTableText();
// The same as a Markdown table, for the README.
std::string optionTableMarkdown();

}  // namespace pramek::api

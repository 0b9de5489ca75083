// The gold-corpus scoring of src/eval over a library engine: what both eval commands run.
#pragma once
#include <vector>

#include "eval/gold_eval.h"
#include "pramek/pramek.h"

namespace pramek::api {

// One entry per eojeol of `analysis`, in order, as the scoring reads them.
std::vector<builder::SystemEojeol> systemEojeols(const Analysis& analysis);
// Analyzes each gold sentence with `engine` under `request`.
builder::AnalyzeSentence goldAnalyzer(Engine& engine, const RequestOptions& request = {});

}  // namespace pramek::api

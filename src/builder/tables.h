// Making the tables: the pairs and word lists the counts give, and writing them into
// the dictionary folder.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "builder/builder.h"
#include "builder/counting.h"

namespace pramek::builder {

using Tables = std::map<std::string, std::vector<PairRecord>>;

// Every pair and word list the counts give (the enrichment pairs stay empty here).
Tables makeTables(const Collector& c, const BuildOptions& opt, const std::string& version);

// Writes every table as a pair into dir (in parallel, opt.threads), then the word
// lists; the written pairs are appended to *pairs.
bool writeTables(const std::filesystem::path& dir, Tables tables, const Collector& c,
                 const BuildOptions& opt, std::vector<PairSummary>& pairs, std::string* error);

}  // namespace pramek::builder

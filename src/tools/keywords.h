// Keyword extraction: noun groups and adnominal predicate forms of a tagged file, counted
// under their head morpheme, and their pairings scored with the pairwise model.
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "core/records.h"

namespace pramek {

struct KeywordForm {
  std::string surface;    // the eojeol's characters that the morphemes produced
  std::string morphemes;  // their texts joined by '+'
  double count = 0;
};

// The collections of one run; empty between runs.
struct KeywordCollections {
  std::map<std::string, std::vector<KeywordForm>> keywordPredicates;
  std::map<std::string, std::vector<KeywordForm>> keywordNouns;
  std::set<std::string> keywordStopWords;
};

// Where the stop words are looked for: relative to the working directory.
extern const char* const kStopWordFile;

// Tags `path` into path + ".tag", records every eojeol's forms and writes
// "keyword_v.txt", "keyword_n.txt" and "keyword2.txt" into the input's folder. Returns
// "time %d" or "no file"; `error` (optional) receives the reason of any failure.
std::string extractKeywords(Engine& engine, KeywordCollections& keywords, const std::string& path,
                            std::string* error = nullptr,
                            const std::string& stopWordPath = kStopWordFile);

// Records the predicate and noun forms of one tagged eojeol.
void recordKeywords(Engine& engine, KeywordCollections& keywords, const std::string& surface,
                    const Candidate& candidate);
// Files one form under `head` (predicates for a V tag, nouns for N or X), unless the
// head's text, the morphemes or the surface is a stop word.
void addKeywordForm(KeywordCollections& keywords, const Morpheme& head, const std::string& surface,
                    const std::string& morphemes);

}  // namespace pramek

// Readers of the outside word lists the enrichment pairs draw on: the Hanja word list,
// the basic-education Hanja of Unihan, WordNet's noun classes for Korean lemmas and the
// compound decompositions of the lexicon seed CSVs. All UTF-8; none throws, and every
// malformed line is skipped and counted.
#pragma once
#include <istream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "builder/enrich_senses.h"

namespace pramek::builder {

// "reading:hanja:gloss" lines (# comments). Only words of two or more syllables are
// kept: reading -> forms, in file order, duplicates dropped.
void readHanjaWordList(std::istream& in, std::map<std::string, std::vector<std::string>>& out,
                       EnrichCounts& counts);

// "U+4E00<TAB>kKoreanEducationHanja<TAB>2007" lines -> the code points so marked.
void readEducationHanja(std::istream& in, std::set<char32_t>& out, EnrichCounts& counts);

// wn-wikt-kor.tab ("00025470-n<TAB>kor:lemma<TAB>사과") and WordNet's data.noun: each
// Korean noun lemma -> the lexicographer class of its synsets (noun.food, ...); when
// its synsets disagree, the class most of them share, ties to the lower file number.
void readWordnetClasses(std::istream& tab, std::istream& dataNoun,
                        std::map<std::string, std::string>& out, EnrichCounts& counts);

// The name of WordNet lexicographer file n (noun.food is 13); "" outside 0..44.
std::string wordnetLexName(int n);

struct CompoundSource {
  std::string word;   // surface
  std::string tag;    // the word's tag
  std::vector<std::pair<std::string, std::string>> parts;  // (lemma, tag)
  bool operator==(const CompoundSource&) const = default;
};

// Rows of a seed CSV whose type column is "Compound": surface, ..., POS (column 5),
// ..., type (column 9), ..., decomposition (column 12, "a/NNG/*+b/NNG/*").
void readSeedCompounds(std::istream& in, std::vector<CompoundSource>& out, EnrichCounts& counts);

// Splits one CSV line (quotes allowed); false on an unterminated quote.
bool splitCsvLine(const std::string& line, std::vector<std::string>& fields);

// Reads a file, through `bzip2 -dc` when its name ends in ".bz2". False when it cannot
// be opened or decompressed.
bool readWholeFile(const std::string& path, std::string& out, std::string* error);

}  // namespace pramek::builder

// Writes dictionary pairs in the format the lookups read; used by the dictionary
// builder and by test fixtures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "lexicon/pair_format.h"

namespace pramek {

struct PairRecord {
  std::string key;    // raw bytes (UTF-16LE bytes for the _UCS2LE pairs)
  std::string value;
};

// Moduli that keep the expected overflow short for `recordCount` records.
std::vector<uint32_t> chooseModuli(std::size_t recordCount);

// Writes basePath + ".dic" and basePath + ".idx" in the fingerprinted level format
// (3) with the given level sizes, the index beginning with the integrity record (sizes
// and checksums of both files, see pair_format.h). Records keep their given order in the body; a repeated key keeps its
// first record. The output is a pure function of the arguments (same input, same
// bytes). Each file is written to a temporary name and renamed into place. Returns
// false with a message in *error on failure.
bool writePair(const std::string& basePath, const std::vector<PairRecord>& records,
               const std::vector<uint32_t>& moduli, std::string* error = nullptr);
// The same in a chosen format (older formats for compatibility tests and tools); the
// bucketed format sizes its own index and takes no level sizes (`moduli` is unused).
bool writePair(const std::string& basePath, const std::vector<PairRecord>& records,
               const std::vector<uint32_t>& moduli, PairFormat format, std::string* error);

// The pair in the newest format, the bucketed one, which the dictionary builder writes:
// one cache line of the index per key (see pair_format.h).
bool writeBucketedPair(const std::string& basePath, const std::vector<PairRecord>& records,
                       std::string* error = nullptr);

// Helper for wide pairs: the UTF-16LE bytes of a UTF-16 string.
std::string utf16leBytes(const std::u16string& s);

}  // namespace pramek

// New-word extraction: the analyzer's guesses over a whole file, listed with their most
// probable analysis.
#pragma once
#include <string>

#include "engine/engine.h"

namespace pramek {

// Tags `path` into path + ".tag" with the analyzer in new-word mode and writes the
// guessed words to the input's folder + "new_word.txt" (predicate forms first). Returns
// "time %d" (milliseconds spent tagging) or "no file". `error` (optional) receives the
// reason of any failure, a list that could not be written included.
std::string extractNewWords(Engine& engine, const std::string& path, std::string* error = nullptr);

}  // namespace pramek

// What a stage reads besides its input: the options and the dictionary set of the
// engine it belongs to. Every stage object of an engine holds one; a stage built on its
// own (tests, tools) leaves it empty and reads the process-wide records instead.
#pragma once
#include "core/config.h"
#include "core/dictionary_set.h"

namespace pramek {

struct StageContext {
  const Config* config = nullptr;
  const DictionarySet* dictionaries = nullptr;

  // The options; without any, the built-in defaults.
  const Config& cfg() const {
    if (config) return *config;
    if (const Config* c = configOrNull()) return *c;
    static const Config defaults;
    return defaults;
  }
  const DictionarySet* dictionariesOrNull() const {
    return dictionaries ? dictionaries : dictionarySetOrNull();
  }
};

}  // namespace pramek

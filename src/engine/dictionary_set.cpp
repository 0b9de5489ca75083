#include "engine/dictionary_set.h"

namespace pramek {
namespace {
std::unique_ptr<DictionarySet> g_set;
}  // namespace

DictionarySet* dictionarySetOrNull() { return g_set.get(); }

DictionarySet& dictionarySet() { return *g_set; }

void installDictionarySet(std::unique_ptr<DictionarySet> set) { g_set = std::move(set); }

}  // namespace pramek

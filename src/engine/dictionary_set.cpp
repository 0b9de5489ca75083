/*
 * Gives each thread its innermost scoped dictionary set, or else the process-wide one; scopes
 * restore the previous pointer, so they must end in reverse order.
 */
#include "engine/dictionary_set.h"

namespace pramek {
namespace {
std::unique_ptr<DictionarySet> g_set;
thread_local DictionarySet* t_scoped = nullptr;
}  // namespace

DictionarySet* dictionarySetOrNull() { return t_scoped ? t_scoped : g_set.get(); }

// Precondition: a set is scoped or installed.
DictionarySet& dictionarySet() { return t_scoped ? *t_scoped : *g_set; }

void installDictionarySet(std::unique_ptr<DictionarySet> set) { g_set = std::move(set); }

DictionarySetScope::DictionarySetScope(DictionarySet& set) : previous_(t_scoped) {
  t_scoped = &set;
}
DictionarySetScope::~DictionarySetScope() { t_scoped = previous_; }

}  // namespace pramek

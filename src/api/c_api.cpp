// The C interface: thin wrappers that turn exceptions into error texts.
#include <cstdlib>
#include <cstring>

#include "pramek/pramek.h"
#include "pramek/pramek_c.h"

// Exposes the C++ interface through opaque handles that hold their C++ object by value. Functions
// with pointer arguments check them first, then run their work inside guarded, which turns an
// exception into NULL or -1 and a text for the calling thread. Calls on an engine leave the same
// text in that engine too. Results that the caller owns leave through copyOut as malloc memory,
// which pramek_free gives back.
struct pramek_options {
  pramek::api::Options value;
};
// The error text here changes only through calls on this engine, so it outlives failures of other
// handles on the same thread.
struct pramek_engine {
  pramek::api::Engine engine;
  std::string error;
};

namespace {

// One text per thread. A pointer from pramek_last_error holds only until the next call on that
// thread changes the text.
thread_local std::string t_error;

// Uses malloc because pramek_free releases with free. The extra byte is for the terminator; a NUL
// inside the text is copied too, but strlen would stop there.
char* copyOut(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  if (!p) {
    t_error = "out of memory";
    return nullptr;
  }
  std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}

// Runs `f`, turning any exception into the thread's (and the engine's) error text.
template <class F>
auto guarded(pramek_engine* engine, F&& f, decltype(f()) failure) -> decltype(f()) {
  // The type of `failure` is taken from what `f` returns, so a plain nullptr or -1 converts to it.
  try {
    // Cleared before the work, so a call that succeeds leaves no stale text behind.
    t_error.clear();
    if (engine) engine->error.clear();
    return f();
  } catch (const std::exception& e) {
    t_error = e.what();
  } catch (...) {
    t_error = "unknown failure";
  }
  // Reached only after a catch, since success returns from inside the try block.
  if (engine) engine->error = t_error;
  return failure;
}

// Gives true for a null pointer, so callers can chain checks with || and the text names the first
// one missing.
bool missing(const void* p, const char* what) {
  if (p) return false;
  t_error = std::string("null ") + what;
  return true;
}

// A missing argument of an engine's call is that engine's failure too.
bool missing(pramek_engine* engine, const void* p, const char* what) {
  if (!missing(p, what)) return false;
  if (engine) engine->error = t_error;
  return true;
}

// With flags 5, which is PRAMEK_PARSE | PRAMEK_CATEGORIES, parse and categories come out true and
// the other two false. A count below 1 becomes 1.
pramek::api::RequestOptions requestOf(int flags, int nBest) {
  pramek::api::RequestOptions r;
  r.parse = flags & PRAMEK_PARSE;
  r.senses = flags & PRAMEK_SENSES;
  r.categories = flags & PRAMEK_CATEGORIES;
  r.hanja = flags & PRAMEK_HANJA;
  r.nBest = nBest < 1 ? 1 : nBest;
  return r;
}

}  // namespace

extern "C" {

const char* pramek_last_error(void) { return t_error.c_str(); }

const char* pramek_version(void) {
  // Built once, on the first call; the static keeps the returned pointer valid afterwards.
  static const std::string v = pramek::api::Engine::version();
  return v.c_str();
}

void pramek_free(void* p) { std::free(p); }

pramek_options* pramek_options_new(void) {
  return guarded(nullptr, [] { return new pramek_options{}; }, nullptr);
}

pramek_options* pramek_options_load(const char* path) {
  if (missing(path, "path")) return nullptr;
  return guarded(nullptr, [&] {
    return new pramek_options{pramek::api::Options::fromFile(path)};
  }, nullptr);
}

pramek_options* pramek_options_copy(const pramek_options* o) {
  if (missing(o, "options")) return nullptr;
  return guarded(nullptr, [&] { return new pramek_options{o->value}; }, nullptr);
}

void pramek_options_free(pramek_options* o) { delete o; }

int pramek_options_set(pramek_options* o, const char* key, const char* value) {
  if (missing(o, "options") || missing(key, "key") || missing(value, "value")) return -1;
  return guarded(nullptr, [&] {
    o->value.set(key, value);
    return 0;
  }, -1);
}

char* pramek_options_get(const pramek_options* o, const char* key) {
  if (missing(o, "options") || missing(key, "key")) return nullptr;
  return guarded(nullptr, [&] { return copyOut(o->value.get(key)); }, nullptr);
}

int pramek_options_save(const pramek_options* o, const char* path) {
  if (missing(o, "options") || missing(path, "path")) return -1;
  return guarded(nullptr, [&] {
    o->value.save(path);
    return 0;
  }, -1);
}

pramek_engine* pramek_engine_new(const pramek_options* o) {
  if (missing(o, "options")) return nullptr;
  // If the Engine constructor throws, the language releases the handle's memory and guarded
  // returns NULL.
  return guarded(nullptr, [&] { return new pramek_engine{pramek::api::Engine(o->value), {}}; },
                 nullptr);
}

void pramek_engine_free(pramek_engine* e) { delete e; }

const char* pramek_engine_error(const pramek_engine* e) { return e ? e->error.c_str() : ""; }

int pramek_engine_set_options(pramek_engine* e, const pramek_options* o) {
  if (missing(e, "engine") || missing(e, o, "options")) return -1;
  return guarded(e, [&] {
    e->engine.setOptions(o->value);
    return 0;
  }, -1);
}

char* pramek_analyze_text(pramek_engine* e, const char* utf8, size_t len) {
  // A null text is accepted when len is 0, because the length is tested first.
  if (missing(e, "engine") || (len && missing(e, utf8, "text"))) return nullptr;
  return guarded(e, [&] {
    return copyOut(e->engine.analyzeText(std::string_view(utf8 ? utf8 : "", len)).text);
  }, nullptr);
}

char* pramek_analyze_json(pramek_engine* e, const char* utf8, size_t len, int flags, int nBest) {
  if (missing(e, "engine") || (len && missing(e, utf8, "text"))) return nullptr;
  return guarded(e, [&] {
    return copyOut(pramek::api::writeJson(
        e->engine.analyze(std::string_view(utf8 ? utf8 : "", len), requestOf(flags, nBest))));
  }, nullptr);
}

char* pramek_analyze_conllu(pramek_engine* e, const char* utf8, size_t len, int flags) {
  if (missing(e, "engine") || (len && missing(e, utf8, "text"))) return nullptr;
  return guarded(e, [&] {
    // One candidate is enough here, so analyze builds no candidate lists.
    return copyOut(pramek::api::writeConllu(
        e->engine.analyze(std::string_view(utf8 ? utf8 : "", len), requestOf(flags, 1))));
  }, nullptr);
}

int pramek_add_user_word(pramek_engine* e, const char* word, const char* analysis) {
  if (missing(e, "engine") || missing(e, word, "word") || missing(e, analysis, "analysis")) return -1;
  return guarded(e, [&] {
    e->engine.addUserWord(word, analysis);
    return 0;
  }, -1);
}

int pramek_load_user_dictionary(pramek_engine* e, const char* path) {
  if (missing(e, "engine") || missing(e, path, "path")) return -1;
  return guarded(e, [&] {
    e->engine.loadUserDictionary(path);
    return 0;
  }, -1);
}

void pramek_clear_caches(pramek_engine* e) {
  if (!e) return;
  // The 0 is there because guarded needs a value to return; a failure shows only in the error
  // texts.
  guarded(e, [&] {
    e->engine.clearCaches();
    return 0;
  }, -1);
}

}  // extern "C"

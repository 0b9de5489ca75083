/* Pramek's C interface, for bindings: opaque handles, UTF-8 text, and an error text per
 * handle and per thread.
 *
 *   pramek_options* o = pramek_options_load("vekcfg.txt");
 *   pramek_engine* e = o ? pramek_engine_new(o) : NULL;
 *   if (!e) { fprintf(stderr, "%s\n", pramek_last_error()); return 1; }
 *   char* json = pramek_analyze_json(e, text, strlen(text), PRAMEK_PARSE, 1);
 *   ... pramek_free(json); pramek_engine_free(e); pramek_options_free(o);
 *
 * A function that fails returns NULL or -1 and leaves its reason in pramek_last_error()
 * of the calling thread; an engine's own failures are also kept in
 * pramek_engine_error(engine). Strings returned as char* belong to the caller (release
 * them with pramek_free); const char* ones belong to the library. One engine per thread;
 * options and the dictionaries they load may be shared. */
#ifndef PRAMEK_PRAMEK_C_H
#define PRAMEK_PRAMEK_C_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pramek_options pramek_options;
typedef struct pramek_engine pramek_engine;

/* What pramek_analyze_json adds beyond the chosen analysis. */
enum {
  PRAMEK_PARSE = 1,      /* dependency head and relation per eojeol */
  PRAMEK_SENSES = 2,     /* sense labels */
  PRAMEK_CATEGORIES = 4, /* semantic categories of nouns */
  PRAMEK_HANJA = 8       /* Hanja forms */
};

/* The calling thread's last error ("" when none). */
const char* pramek_last_error(void);
const char* pramek_version(void);
void pramek_free(void* p);

pramek_options* pramek_options_new(void);
pramek_options* pramek_options_load(const char* vekcfg_path);
pramek_options* pramek_options_copy(const pramek_options* options);
void pramek_options_free(pramek_options* options);
/* 0 when set; -1 for an unknown key or a value the key does not take. */
int pramek_options_set(pramek_options* options, const char* key, const char* value);
/* The value as the configuration file writes it; NULL for a NULL argument. */
char* pramek_options_get(const pramek_options* options, const char* key);
int pramek_options_save(const pramek_options* options, const char* vekcfg_path);

/* Loads (or shares) the dictionaries the options name; NULL on failure. */
pramek_engine* pramek_engine_new(const pramek_options* options);
void pramek_engine_free(pramek_engine* engine);
/* The engine's last error ("" when none). */
const char* pramek_engine_error(const pramek_engine* engine);
/* 0 when the engine took the options; -1 otherwise (it keeps the old ones). */
int pramek_engine_set_options(pramek_engine* engine, const pramek_options* options);

/* The native result of `len` bytes of UTF-8, as the command line prints it. */
char* pramek_analyze_text(pramek_engine* engine, const char* utf8, size_t len);
/* The structured analysis as JSON (the schema of pramek::api::writeJson); `flags` are
 * PRAMEK_* values or'ed, `n_best` the candidates listed per eojeol. */
char* pramek_analyze_json(pramek_engine* engine, const char* utf8, size_t len, int flags,
                          int n_best);
/* The same as CoNLL-U. */
char* pramek_analyze_conllu(pramek_engine* engine, const char* utf8, size_t len, int flags);

int pramek_add_user_word(pramek_engine* engine, const char* word, const char* analysis);
int pramek_load_user_dictionary(pramek_engine* engine, const char* path);
void pramek_clear_caches(pramek_engine* engine);

#ifdef __cplusplus
}
#endif

#endif

/* The C interface: prints the native result and the JSON of the text given. */
#include <pramek/pramek_c.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char** argv) {
  const char* text = argc > 1 ? argv[1] : "아버지가 방에 들어가신다.";
  pramek_options* options = pramek_options_load(argc > 2 ? argv[2] : PRAMEK_DEFAULT_CONFIG);
  /* Failed options leave the engine NULL as well, so the one check below covers both steps. */
  pramek_engine* engine = options ? pramek_engine_new(options) : NULL;
  if (!engine) {
    fprintf(stderr, "analyze_text_c: %s\n", pramek_last_error());
    pramek_options_free(options);
    return 1;
  }
  char* native = pramek_analyze_text(engine, text, strlen(text));
  char* json = pramek_analyze_json(engine, text, strlen(text), PRAMEK_PARSE, 1);
  /* Success needs both results; one NULL is enough for status 1. */
  int ok = native && json;
  if (ok) printf("%s%s\n", native, json);
  else fprintf(stderr, "analyze_text_c: %s\n", pramek_engine_error(engine));
  /* Released in reverse order of creation, and only after the engine's error text has been
     printed. */
  pramek_free(native);
  pramek_free(json);
  pramek_engine_free(engine);
  pramek_options_free(options);
  return ok ? 0 : 1;
}

// Arbitrary bytes as one request over a tiny dictionary directory. The first byte picks
// the output style and the switches that change the driver's path.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/driver.h"
#include "engine/fixture.h"

namespace {

// Both statics last for the whole run, and the fixture is declared first so that its files outlive
// the engine. A failed start is printed, but the run stops only when no engine can be created.
pramek::Engine* engineOnce() {
  static pramek::testing::FixtureDir fixture("fuzz_request");
  static std::unique_ptr<pramek::Engine> engine = [] {
    fixture.writeAll();
    std::string path = fixture.config("tagging 1\nuseAD 1\nuseLD 1\n");
    std::string errors;
    if (pramek::startEngine(&path, errors) != 0) std::fprintf(stderr, "%s", errors.c_str());
    auto e = pramek::createEngine(errors);
    if (!e) {
      std::fprintf(stderr, "no engine: %s", errors.c_str());
      std::abort();
    }
    return e;
  }();
  return engine.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pramek::Engine* engine = engineOnce();
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  // The settings are shared by all requests, so each one is written again for every input. Their
  // bits overlap: 0x68 gives style 6, preserve_spliter 1, TAG_STYLE 0, tagging 0, hadaVerb 0 and
  // analyzeMore 6.
  pramek::Config& c = pramek::config();
  c.FILE_OUT_STYLE = mode % 7;
  c.preserve_spliter = (mode >> 3) & 1;
  c.TAG_STYLE = (mode >> 4) & 1;
  c.tagging = (mode >> 5) % 3;
  c.hadaVerb = (mode >> 7) & 1;
  c.analyzeMore = (mode & 0x40) ? 6 : 0;
  std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  std::string out;
  pramek::AnalysisExtras extras;
  pramek::analyzeToText(*engine, text, &extras, out);
  // The same text also takes the wide path; the two outputs are not compared.
  std::u16string wide;
  pramek::AnalysisExtrasWide wideExtras;
  pramek::analyzeToWide(*engine, text, &wideExtras, wide);
  return 0;
}

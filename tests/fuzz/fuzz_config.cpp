// Feeds arbitrary bytes to the configuration reader as a file, then writes the record
// back and reads the written file again.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/config.h"

namespace {

std::string tempPath(const char* what) {
  return "/tmp/pramek_fuzz_config_" + std::to_string(::getpid()) + "_" + what;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string in = tempPath("in.txt");
  static const std::string out = tempPath("out.txt");
  if (std::FILE* f = std::fopen(in.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    return 0;
  }
  pramek::Config c;
  if (!pramek::readConfigFile(in, c)) return 0;
  for (const auto& [key, value] : c.otherKeys) (void)c.lookupOtherNumber(key);
  pramek::writeConfigFile(c, out);
  pramek::Config again;
  pramek::readConfigFile(out, again);
  return 0;
}

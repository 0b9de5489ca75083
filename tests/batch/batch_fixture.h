// An engine over the tiny fixture dictionary of the engine tests, and file helpers, for
// the batch and corpus-tool tests.
#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/config.h"
#include "engine/engine.h"
#include "engine/fixture.h"
#include "text/codepage.h"

namespace pramek::testing {

inline std::string slurpFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
inline bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

class EngineFixture : public ::testing::Test {
 protected:
  EngineFixture() : fx_(std::string("batch_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) {
    fx_.writeAll();
  }
  void TearDown() override {
    destroyEngine(engine_);
    shutdownEngine();
  }
  void start(const std::string& extra = "") {
    std::string path = fx_.config(extra);
    std::string errors;
    ASSERT_EQ(startEngine(&path, errors), 0) << errors;
    engine_ = createEngine(errors);
    ASSERT_TRUE(engine_) << errors;
  }
  std::string path(const std::string& name) const { return fx_.path(name); }
  // Writes raw bytes.
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(fx_.path(name), std::ios::binary) << bytes;
  }
  // Writes UTF-8 text converted to CP949.
  void putCp949(const std::string& name, const std::string& utf8) const {
    put(name, utf8ToCp949(utf8));
  }
  static std::string slurp(const std::string& path) { return slurpFile(path); }
  static bool exists(const std::string& path) { return fileExists(path); }

  FixtureDir fx_;
  std::unique_ptr<Engine> engine_;
};

// "time " and decimal digits.
inline bool isTimeText(const std::string& s) {
  return s.size() > 5 && s.rfind("time ", 0) == 0 &&
         s.find_first_not_of("0123456789", 5) == std::string::npos;
}

// UTF-16LE bytes with a byte-order mark.
inline std::string utf16File(const std::u16string& text) {
  std::string out = "\xFF\xFE";
  for (char16_t u : text) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
  }
  return out;
}

}  // namespace pramek::testing

// Engine::formatLines: parts of a file analyzed apart join into the result of the whole.
#include <gtest/gtest.h>

#include <filesystem>

#include "pramek/pramek.h"

using namespace pramek::api;

namespace {

const std::string kConfig = std::string(PRAMEK_BINARY_DIR) + "/dict/vekcfg.txt";

}  // namespace

TEST(ApiFormatLines, PartsJoinIntoTheWhole) {
  if (!std::filesystem::exists(kConfig)) GTEST_SKIP() << "no shipped dictionary in the build";
  Options options = Options::fromFile(kConfig);
  Engine engine(options);
  const std::string text = "아버지가 방에 들어가신다.\n\n나는 학교에 간다. 좋다!\r\n끝 없는 줄";
  const std::size_t cut = text.find("\n\n") + 2;  // after the empty line
  for (const char* format : {"native", "json", "conllu"}) {
    SCOPED_TRACE(format);
    EXPECT_EQ(Engine::countLines(text, format), 4u);
    EXPECT_EQ(Engine::countLines("", format), 0u);
    const Engine::LinesResult whole = engine.formatLines(text, format, 1, true, true);
    EXPECT_EQ(whole.lines, 4u);
    const Engine::LinesResult head = engine.formatLines(text.substr(0, cut), format, 1, false, true);
    const Engine::LinesResult tail =
        engine.formatLines(text.substr(cut), format, 1 + head.lines, true, true);
    EXPECT_EQ(head.lines, 2u);
    EXPECT_EQ(head.bytes + tail.bytes, whole.bytes);
  }
  // Line numbers: JSON's "line" and CoNLL-U's sentence ids.
  const std::string json = engine.formatLines("좋다\n", "json", 7).bytes;
  EXPECT_EQ(json.rfind("{\"line\":7,", 0), 0u) << json;
  EXPECT_EQ(json.back(), '\n');
  const std::string conllu = engine.formatLines("좋다. 싫다.\n", "conllu", 7).bytes;
  EXPECT_NE(conllu.find("# sent_id = 7-1\n"), std::string::npos) << conllu;
  EXPECT_NE(conllu.find("# sent_id = 7-2\n"), std::string::npos) << conllu;
  // Only the native layout has a result for the end of the input (an empty line when
  // every result keeps its own line).
  options.set("preserve_newLine", "1");
  Engine keepLines(options);
  EXPECT_EQ(keepLines.formatLines("", "native", 1, true).bytes, "\n");
  EXPECT_EQ(keepLines.formatLines("", "native", 1, false).bytes, "");
  EXPECT_EQ(keepLines.formatLines("", "json", 1, true).bytes, "");
  EXPECT_THROW(engine.formatLines("좋다", "xml"), Error);
}

// The structured formats carry what the configured native output shows besides the
// analysis: Hanja forms, sense labels (CATE 1), semantic categories (CATE 2).
TEST(ApiFormatLines, StructuredFormatsCarryTheConfiguredExtras) {
  if (!std::filesystem::exists(kConfig)) GTEST_SKIP() << "no shipped dictionary in the build";
  const Options base = Options::fromFile(kConfig);
  struct Case {
    const char* key;
    const char* value;
    const char* jsonField;  // absent under the shipped settings
    const char* conlluField;
  };
  const Case cases[] = {
      {"hangul_to_hanja", "2", "\"hanja\":\"學校\"", "|Hanja=학교(學校)에서"},
      {"CATE", "1", "\"label\":", nullptr},
      {"CATE", "2", "\"category\":", nullptr},
  };
  const std::string line = "학교에서 공부했다.\n";
  Engine plain(base);
  const std::string plainJson = plain.formatLines(line, "json").bytes;
  const std::string plainConllu = plain.formatLines(line, "conllu").bytes;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    Options options = base;
    options.set(c.key, c.value);
    Engine engine(options);
    const std::string json = engine.formatLines(line, "json").bytes;
    EXPECT_EQ(plainJson.find(c.jsonField), std::string::npos) << plainJson;
    EXPECT_NE(json.find(c.jsonField), std::string::npos) << json;
    if (!c.conlluField) continue;
    EXPECT_EQ(plainConllu.find(c.conlluField), std::string::npos) << plainConllu;
    EXPECT_NE(engine.formatLines(line, "conllu").bytes.find(c.conlluField), std::string::npos);
  }
}

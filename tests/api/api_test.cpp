// The public library interface over the shipped dictionary.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "api/engine_impl.h"
#include "api/options_impl.h"
#include "engine/driver.h"
#include "parser/parser.h"
#include "text/codepage.h"
#include "pramek/pramek.h"
#include "pramek/pramek_c.h"

namespace fs = std::filesystem;
using namespace pramek::api;

namespace {

// Every test over the shipped dictionary starts from this file in the build folder and skips when
// it is absent.
const std::string kConfig = std::string(PRAMEK_BINARY_DIR) + "/dict/vekcfg.txt";

bool haveDictionary() { return fs::exists(kConfig); }

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch folder that lives as long as the object. The process id and the object's address make
// up its name, so test processes running side by side, or two objects alive at once, get different
// folders. Removal deletes symbolic links themselves and not their targets, which the tests that
// link to the shipped dictionary depend on.
struct TempDir {
  fs::path path;
  TempDir() {
    path = fs::temp_directory_path() / ("pramek_api_" + std::to_string(::getpid()) + "_" +
                                        std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
};

}  // namespace

// Each row must throw an Error whose text contains `mention`. For hanjaLevel "1 9" that is just
// '9', so the message has to point at the offending part and not merely at the key.
TEST(ApiOptions, SetRejectsBadValuesNamingTheKey) {
  Options o;
  struct Case {
    const char* key;
    const char* value;
    const char* mention;  // expected in the message
  };
  const Case bad[] = {
      {"BOGUS", "1", "BOGUS"},
      {"TAG_STYLE", "abc", "TAG_STYLE' takes 0 to 1"},
      {"MEMORY", "-5", "MEMORY' takes 0 to"},
      {"FILE_OUT_STYLE", "99", "FILE_OUT_STYLE' takes 0 to 6"},
      {"FILE_OUT_STYLE", "", "FILE_OUT_STYLE"},
      {"hanjaLevel", "1 9", "'9'"},
      {"conN_N", "x", "conN_N' takes a decimal number"},
  };
  for (const Case& c : bad) {
    try {
      o.set(c.key, c.value);
      // Records the failure without leaving the test, so the remaining rows are still tried.
      ADD_FAILURE() << c.key << "=" << c.value << " was accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.mention), std::string::npos) << e.what();
    }
  }
  // The same object takes valid values after all the refusals. 6 is the upper bound named in the
  // message for 99, so the range includes its end.
  o.set("FILE_OUT_STYLE", "6");
  o.set("analyzeMore", "3");
  o.set("hanjaLevel", "0 4");
  o.set("conN_N", "0.5");
  EXPECT_EQ(o.getInt("FILE_OUT_STYLE"), 6);
  EXPECT_EQ(o.getInt("analyzeMore"), 3);  // stored doubled inside, shown as written
  EXPECT_EQ(o.get("hanjaLevel"), "0 4");
  EXPECT_EQ(o.get("conN_N"), "0.5");
  // A key that holds text has no integer reading, and asking for one throws instead of returning
  // 0.
  EXPECT_THROW(o.getInt("VEK_DIR"), Error);
}

// Checks the table against the saved file in both directions: a key only in the file fails the
// lookup, and a key only in the table makes the line count differ.
TEST(ApiOptions, TableCoversEveryKeyTheFileWrites) {
  TempDir dir;
  const std::string path = (dir.path / "vekcfg.txt").string();
  Options().save(path);
  std::ifstream in(path);
  std::string line;
  std::size_t n = 0;
  while (std::getline(in, line)) {
    // The key ends at the first blank; a line without one is taken whole, because find then
    // returns npos.
    const std::string key = line.substr(0, line.find(' '));
    EXPECT_NE(findOption(key), nullptr) << key;
    ++n;
  }
  EXPECT_EQ(n, optionTable().size());
  for (const OptionInfo& o : optionTable()) {
    EXPECT_FALSE(o.description.empty()) << o.key;
    // Every default is itself an allowed value.
    EXPECT_EQ(optionValueProblem(o.key, o.defaultValue), "") << o.key;
  }
}

// Starts from a file holding a comment, a relative folder, a key outside the table and a value out
// of range, then follows them through load, copy, save and reload.
TEST(ApiOptions, SaveKeepsOtherKeysAndReadsBack) {
  TempDir dir;
  const std::string path = (dir.path / "vekcfg.txt").string();
  {
    std::ofstream out(path);
    out << "; a comment\nTAG_STYLE 1\nVEK_DIR data/\nmyKey some value\nFILE_OUT_STYLE 9\n";
  }
  Options o = Options::fromFile(path);
  EXPECT_EQ(o.path(), path);
  // A relative VEK_DIR is resolved against the configuration file's folder, not the working
  // directory: "data/" becomes the scratch folder plus "data/".
  EXPECT_EQ(o.dictionaryDir(), (dir.path / "data/").string());
  EXPECT_EQ(o.get("myKey"), "some value");
  // The file keeps its own reading rules; the value out of range is only reported.
  EXPECT_EQ(o.getInt("FILE_OUT_STYLE"), 9);
  ASSERT_EQ(o.warnings().size(), 1u);
  EXPECT_NE(o.warnings()[0].find("FILE_OUT_STYLE 9"), std::string::npos);

  Options copy = o;
  copy.set("TAG_STYLE", "0");
  EXPECT_EQ(o.getInt("TAG_STYLE"), 1) << "a copy's change leaks into the original";
  // Saves over the file that was loaded, so the lines checked below have to survive a rewrite in
  // place.
  copy.save(path);
  const std::string text = readAll(path);
  EXPECT_NE(text.find("TAG_STYLE 0\n"), std::string::npos);
  EXPECT_NE(text.find("VEK_DIR data/\n"), std::string::npos);  // as written, not resolved
  EXPECT_NE(text.find("myKey some value\n"), std::string::npos);
  Options back = Options::fromFile(path);
  EXPECT_EQ(back.getInt("TAG_STYLE"), 0);
  EXPECT_EQ(back.dictionaryDir(), o.dictionaryDir());
  // No temporary is left beside it.
  std::size_t files = 0;
  for (auto& entry : fs::directory_iterator(dir.path)) files += entry.is_regular_file();
  EXPECT_EQ(files, 1u);

  // Loading needs an existing file and saving needs an existing folder; neither one is created
  // silently.
  EXPECT_THROW(Options::fromFile((dir.path / "missing.txt").string()), Error);
  EXPECT_THROW(copy.save((dir.path / "no/such/folder/vekcfg.txt").string()), Error);
}

// Covers two stages of failure: a folder that does not exist, and one that exists but holds no
// dictionaries.
TEST(ApiResources, MissingFolderOrFileIsAnErrorNamingIt) {
  Options o;
  o.set("VEK_DIR", "/nonexistent/pramek/");
  try {
    Engine e(o);
    FAIL() << "an engine over a missing folder was made";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/pramek/"), std::string::npos) << e.what();
  }
  TempDir dir;
  o.set("VEK_DIR", dir.path.string() + "/");
  try {
    Engine e(o);
    FAIL() << "an engine over an empty folder was made";
  } catch (const Error& e) {
    // The folder is there this time, so the message has to name a dictionary rather than the path
    // alone.
    EXPECT_NE(std::string(e.what()).find("ckma"), std::string::npos) << e.what();
  }
}

// Gives each test its own Options read from the shipped configuration, so a test may change them
// freely. A skip in SetUp also keeps the test body from running.
class ApiEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!haveDictionary()) GTEST_SKIP() << "no shipped dictionary in the build";
    options = Options::fromFile(kConfig);
  }
  Options options;
};

// Follows one text through sentence splitting, offsets, morphemes, candidates and heads. The two
// leading blanks, the tab and the second sentence are there to move byte and code point positions
// apart.
TEST_F(ApiEngine, AnalysisCarriesOffsetsMorphemesAndParse) {
  Engine engine(options);
  const std::string text = "  아버지가 방에\t들어가신다. 좋다!";
  RequestOptions req;
  req.parse = true;
  req.nBest = 3;
  Analysis a = engine.analyze(text, req);
  ASSERT_EQ(a.sentences.size(), 2u);
  EXPECT_TRUE(a.problems.empty());
  const Sentence& s = a.sentences[0];
  ASSERT_EQ(s.eojeols.size(), 3u);
  EXPECT_EQ(s.text, "아버지가 방에\t들어가신다.");
  // Both offsets are 2 here because the skipped blanks are one byte each; they part after the
  // first Hangul syllable.
  EXPECT_EQ(s.byteBegin, 2u);
  EXPECT_EQ(s.begin, 2u);
  const Eojeol& e = s.eojeols[1];
  EXPECT_EQ(e.surface, "방에");
  // A Hangul syllable takes 3 bytes in UTF-8, so 방에 starts at byte 2 + 12 + 1 = 15 and ends at 21,
  // while its code point range is 7 to 9.
  EXPECT_EQ(text.substr(e.byteBegin, e.byteEnd - e.byteBegin), "방에");
  EXPECT_EQ(e.begin, 7u);  // code points: 2 blanks, 4 syllables, 1 blank
  EXPECT_EQ(e.end, 9u);
  EXPECT_EQ(e.status, "FWD");
  ASSERT_FALSE(e.morphemes.empty());
  EXPECT_EQ(e.morphemes[0].lemma, "방");
  // The analysis joins its morphemes with '+', so the part before the first '+' must equal the
  // first morpheme's own text.
  EXPECT_EQ(e.analysis.substr(0, e.analysis.find('+')), e.morphemes[0].text());
  ASSERT_FALSE(e.candidates.empty());
  // The chosen analysis is also the first of the candidates.
  EXPECT_EQ(e.candidates[0].analysis, e.analysis);
  // Every eojeol has a head within the sentence and exactly one is the root.
  int roots = 0;
  for (const Eojeol& x : s.eojeols) {
    EXPECT_GE(x.head, 0);
    EXPECT_LE(x.head, static_cast<int>(s.eojeols.size()));
    // A head of 0 marks the root and positive values are positions counted from 1, so the
    // comparison adds 1 for a root and 0 for any other eojeol.
    roots += x.head == 0;
  }
  EXPECT_EQ(roots, 1);
  EXPECT_EQ(a.sentences[1].eojeols[0].surface, "좋다!");
  // Without parse no heads.
  EXPECT_EQ(engine.analyze(text).sentences[0].eojeols[0].head, -1);
}

// Ties the two result forms together: the text output must equal what can be rebuilt from the
// structured analysis, with one blank between eojeols and a line end after the sentence.
TEST_F(ApiEngine, TextResultIsTheNativeOutput) {
  Engine engine(options);
  TextResult r = engine.analyzeText("아버지가 방에 들어가신다.", true, true);
  Analysis a = engine.analyze("아버지가 방에 들어가신다.");
  std::string expected;
  for (const Eojeol& e : a.sentences[0].eojeols) expected += (expected.empty() ? "" : " ") + e.analysis;
  EXPECT_EQ(r.text, expected + "\n");
  // One status label belongs to each of the three eojeols; the dependency text likewise has one
  // line for each.
  EXPECT_EQ(r.statusLabels.size(), 3u);
  EXPECT_NE(r.detail.find("방에"), std::string::npos);
  EXPECT_EQ(std::count(r.dependency.begin(), r.dependency.end(), '\n'), 3);
  // An empty line prints an empty line, as the command line does.
  EXPECT_EQ(engine.analyzeText("\n").text, "\n");
}

// Whatever the input holds, the eojeols put end to end must give back every byte except the blanks
// between words.
TEST_F(ApiEngine, BadInputLosesNothing) {
  Engine engine(options);
  // Invalid bytes, a NUL, an emoji and an eojeol longer than the engine's cut.
  std::string longWord;
  // 3000 syllables and the closing 를 make 9003 bytes of UTF-8 without a blank, so the word can
  // only be cut inside.
  for (int i = 0; i < 3000; ++i) longWord += "가";
  longWord += "를";
  std::string withNul = "좋\xff다 a";
  // The NUL is appended on its own, because a string literal converted from a char pointer would
  // end at it.
  withNul.push_back('\0');
  withNul += "b 😀 " + longWord + " 먹었다";
  Analysis a = engine.analyze(withNul);
  // The invalid byte is the one problem reported; the NUL, the emoji and the long word are not. 좋
  // fills bytes 0 to 2, which puts \xff at offset 3.
  ASSERT_EQ(a.problems.size(), 1u);
  EXPECT_EQ(a.problems[0].byteOffset, 3u);
  std::string rebuilt;
  std::size_t pieces = 0;
  for (const Sentence& s : a.sentences)
    for (const Eojeol& e : s.eojeols) {
      // The offsets index the caller's original bytes, even after the invalid byte and across the
      // cut in the long word.
      EXPECT_EQ(withNul.substr(e.byteBegin, e.byteEnd - e.byteBegin), e.surface);
      rebuilt += e.surface;
      ++pieces;
    }
  std::string expected = "좋\xff다a";
  expected.push_back('\0');
  EXPECT_EQ(rebuilt, expected + "b😀" + longWord + "먹었다");
  // Blanks separate five words, and the cut adds at least one more piece, which gives the bound of
  // six.
  EXPECT_GE(pieces, 6u);  // the long word comes in at least two pieces
  // Any bytes at all.
  std::string junk;
  // 131 is odd, so i * 131 modulo 256 runs through all 256 byte values before it repeats. 2000
  // steps cover that cycle more than seven times, NUL and line ends included.
  for (int i = 0; i < 2000; ++i) junk.push_back(static_cast<char>((i * 131) & 0xFF));
  EXPECT_NO_THROW(engine.analyze(junk, RequestOptions{3, true, true, true, true}));
  EXPECT_NO_THROW(engine.analyzeText(junk, true, true));
}

// Three engines with different options run at once over one load. Each must give the same text as
// it did alone, so options leaking from one engine to another would show as a changed result.
TEST_F(ApiEngine, TwoEnginesShareResourcesAndKeepTheirOptions) {
  const std::size_t before = Resources::loadCount();
  auto resources = Resources::load(options);
  const std::size_t afterFirst = Resources::loadCount();
  // At most one more, not exactly one: the resources may already be loaded when this test starts.
  EXPECT_LE(afterFirst, before + 1);
  Options coarse = options;
  coarse.set("TAG_STYLE", "1");
  Options hanja = options;
  hanja.set("hangul_to_hanja", "2");
  Engine a(resources, coarse), b(resources, hanja), c(options);
  EXPECT_EQ(Resources::loadCount(), afterFirst) << "a second engine loaded the dictionaries again";
  // Engine c was made from options alone and still finds the loaded resources, so sharing does not
  // depend on passing them in.
  EXPECT_EQ(&a.resources(), &c.resources());

  const std::string text = "대한민국의 수도는 서울이다. 학교에 갔다.";
  const std::string refA = a.analyzeText(text).text, refB = b.analyzeText(text).text,
                    refC = c.analyzeText(text).text;
  // The references have to differ from c's, otherwise a mix-up of options between threads would go
  // unnoticed.
  EXPECT_NE(refA, refC);
  EXPECT_NE(refB, refC);
  // The vectors get their full size before the threads start, and each thread writes to its own
  // vector through its own engine. The comparison waits until all three are joined.
  std::vector<std::string> gotA(20), gotB(20), gotC(20);
  std::thread ta([&] { for (auto& g : gotA) g = a.analyzeText(text).text; });
  std::thread tb([&] { for (auto& g : gotB) g = b.analyzeText(text).text; });
  std::thread tc([&] { for (auto& g : gotC) g = c.analyzeText(text).text; });
  ta.join();
  tb.join();
  tc.join();
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(gotA[i], refA);
    EXPECT_EQ(gotB[i], refB);
    EXPECT_EQ(gotC[i], refC);
  }
}

// The load's probe engine serves the first engine with the same settings; it must
// analyze as an engine built afresh, and one with other settings must build its own.
TEST_F(ApiEngine, TheLoadsEngineGoesToTheFirstEngineWithItsSettings) {
  auto resources = Resources::load(options);
  // A plain pointer kept for comparing identity; ownership stays with the resources until an
  // engine takes the spare.
  const pramek::Engine* spare = resources->impl().spare.get();
  Options coarse = options;
  coarse.set("TAG_STYLE", "1");
  Engine other(resources, coarse);
  EXPECT_EQ(resources->impl().spare.get(), spare) << "taken by an engine with other settings";
  // Declarators are constructed from left to right, so first takes the spare and second has to
  // build its own engine.
  Engine first(resources, options), second(resources, options);
  ASSERT_NE(spare, nullptr) << "a fresh load keeps its engine";
  EXPECT_EQ(first.impl().engine.get(), spare);
  EXPECT_EQ(resources->impl().spare, nullptr);
  EXPECT_NE(second.impl().engine.get(), first.impl().engine.get());

  const std::string text = "대한민국의 수도는 서울이다. 학교에 갔다.\n버전은 2.2.6이다.";
  // The engine taken over from the load and the one built afresh must agree in both the text and
  // the detail.
  EXPECT_EQ(first.analyzeText(text, true).text, second.analyzeText(text, true).text);
  EXPECT_EQ(first.analyzeText(text, true).detail, second.analyzeText(text, true).detail);
  EXPECT_NE(other.analyzeText(text).text, first.analyzeText(text).text);
  // Settings changed and changed back: the engine reads its own record each time.
  first.setOptions(coarse);
  // After the change, first must match an engine that was built with the coarse settings from the
  // start.
  EXPECT_EQ(first.analyzeText(text).text, other.analyzeText(text).text);
  first.setOptions(options);
  EXPECT_EQ(first.analyzeText(text).text, second.analyzeText(text).text);
}

// The workers of a batch run are engines over one load: they read one decoded
// dependency model, and parse with it as an engine that decoded its own would.
TEST_F(ApiEngine, EnginesOverOneLoadShareTheDependencyModel) {
  auto resources = Resources::load(options);
  const std::string text = "대한민국의 수도는 서울이다. 학교에 갔다.";
  std::string alone;
  {
    // The engines live in this inner block, while the resources and the reference text outlive it.
    // That lets the last part start an engine when no other engine is left.
    Engine first(resources, options);
    const pramek::DependencyParser* parser = first.impl().engine->parser.get();
    ASSERT_NE(parser, nullptr);
    // Without a model there is nothing to share, so the test is skipped rather than passed on an
    // empty comparison.
    if (!parser->hasAttachmentModel()) GTEST_SKIP() << "the dictionary has no dependency model";
    alone = first.analyzeText(text, false, true).dependency;
    ASSERT_FALSE(alone.empty());
    Engine second(resources, options), third(resources, options);
    EXPECT_EQ(second.impl().engine->parser->attachmentModel(), parser->attachmentModel());
    EXPECT_EQ(third.impl().engine->parser->attachmentModel(), parser->attachmentModel());
    // Sharing must not change the parse, so the dependency text is compared as well as the model.
    EXPECT_EQ(second.analyzeText(text, false, true).dependency, alone);
  }
  // Every holder gone: the next engine decodes the model again.
  Engine later(resources, options);
  ASSERT_TRUE(later.impl().engine->parser->hasAttachmentModel());
  EXPECT_EQ(later.analyzeText(text, false, true).dependency, alone);
}

// A user word is added, analyzed and then written in both formats, so the word is followed from
// the dictionary to the output.
TEST_F(ApiEngine, UserWordsAndJsonConllu) {
  Engine engine(options);
  // An analysis that cannot be read is refused with an Error, and the same word can still be added
  // properly afterwards.
  EXPECT_THROW(engine.addUserWord("프라멕", "not an analysis"), Error);
  engine.addUserWord("프라멕", "프라멕/NNP");
  Analysis a = engine.analyze("프라멕이 좋다.");
  ASSERT_FALSE(a.sentences.empty());
  EXPECT_EQ(a.sentences[0].eojeols[0].morphemes[0].text(), "프라멕/NNP");

  const std::string json = writeJson(a);
  EXPECT_NE(json.find("\"surface\":\"프라멕이\""), std::string::npos) << json;
  // 프라멕이 has four syllables of 3 bytes each and starts the text, so its byte range ends at 12.
  EXPECT_NE(json.find("\"byteEnd\":12"), std::string::npos) << json;
  const std::string conllu = writeConllu(a);
  // The columns checked are number, form, lemma, universal tag and native tag. Lemmas and native
  // tags are joined with '+', and NNP gives PROPN.
  EXPECT_NE(conllu.find("1\t프라멕이\t프라멕+이\tPROPN\tNNP+"), std::string::npos) << conllu;
}

TEST(ApiOptions, ReadmeListsTheKeyTable) {
  const std::string readme = readAll(std::string(PRAMEK_SOURCE_DIR) + "/README.md");
  const std::string begin = "<!-- keys:begin -->\n", end = "<!-- keys:end -->";
  const std::size_t b = readme.find(begin), e = readme.find(end);
  // Both markers are asserted first, because the substring below is computed from their positions
  // and npos would make those lengths meaningless.
  ASSERT_NE(b, std::string::npos);
  ASSERT_NE(e, std::string::npos);
  // The comparison is exact: the text starts after the opening marker's line end and runs up to
  // the closing marker, the table's last line end included.
  EXPECT_EQ(readme.substr(b + begin.size(), e - b - begin.size()), optionTableMarkdown())
      << "regenerate the README's key table from optionTableMarkdown()";
}

// Walks through the C interface's conventions: -1 or a null pointer for failure with a text to ask
// for, an empty text after success, and results that the caller releases.
TEST(ApiC, ErrorsAreTextsAndResultsAreOwnedByTheCaller) {
  pramek_options* o = pramek_options_new();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(pramek_options_set(o, "FILE_OUT_STYLE", "99"), -1);
  EXPECT_NE(std::string(pramek_last_error()).find("FILE_OUT_STYLE"), std::string::npos);
  // Setting a folder does not check that it exists. The failure comes when the engine is made, and
  // the successful call in between clears the previous error.
  EXPECT_EQ(pramek_options_set(o, "VEK_DIR", "/nonexistent/"), 0);
  EXPECT_STREQ(pramek_last_error(), "");
  EXPECT_EQ(pramek_engine_new(o), nullptr);
  EXPECT_NE(std::string(pramek_last_error()).find("/nonexistent/"), std::string::npos);
  EXPECT_EQ(pramek_options_load(nullptr), nullptr);
  // Freed before the possible skip, since GTEST_SKIP leaves the function; the variable is then
  // reused for the shipped configuration.
  pramek_options_free(o);
  if (!haveDictionary()) GTEST_SKIP() << "no shipped dictionary in the build";

  o = pramek_options_load(kConfig.c_str());
  ASSERT_NE(o, nullptr) << pramek_last_error();
  pramek_engine* e = pramek_engine_new(o);
  ASSERT_NE(e, nullptr) << pramek_last_error();
  const std::string text = "학교에 갔다.";
  char* native = pramek_analyze_text(e, text.data(), text.size());
  ASSERT_NE(native, nullptr);
  char* json = pramek_analyze_json(e, text.data(), text.size(), PRAMEK_PARSE, 2);
  ASSERT_NE(json, nullptr);
  EXPECT_NE(std::string(json).find("\"head\":"), std::string::npos);
  EXPECT_NE(std::string(native).find("학교/NNG"), std::string::npos) << native;
  // Both results belong to the caller and are released with pramek_free, once the checks that read
  // them are done.
  pramek_free(native);
  pramek_free(json);
  EXPECT_EQ(pramek_add_user_word(e, "프라멕", "broken"), -1);
  // After a failed engine call the reason is read from that engine, and the next successful call
  // empties it.
  EXPECT_NE(std::string(pramek_engine_error(e)), "");
  EXPECT_EQ(pramek_add_user_word(e, "프라멕", "프라멕/NNP"), 0);
  EXPECT_STREQ(pramek_engine_error(e), "");
  pramek_engine_free(e);
  pramek_options_free(o);
}

// Each thread sees its own last error and each engine its own; a failed call leaves the
// engine as it was.
TEST(ApiC, ErrorsStayWithTheirThreadAndEngine) {
  if (!haveDictionary()) GTEST_SKIP() << "no shipped dictionary in the build";
  pramek_options* o = pramek_options_load(kConfig.c_str());
  ASSERT_NE(o, nullptr) << pramek_last_error();
  pramek_engine* e = pramek_engine_new(o);
  pramek_engine* other = pramek_engine_new(o);
  ASSERT_NE(e, nullptr) << pramek_last_error();
  ASSERT_NE(other, nullptr) << pramek_last_error();

  EXPECT_EQ(pramek_options_set(o, "TAG_STYLE", "7"), -1);
  // The starting value tells a thread that saw an empty error from one that never wrote its
  // answer.
  std::string seenElsewhere = "unset";
  // The thread is joined in the same statement, so the string is complete before it is read, and
  // this thread's own error is still in place afterwards.
  std::thread([&] { seenElsewhere = pramek_last_error(); }).join();
  EXPECT_EQ(seenElsewhere, "");
  EXPECT_NE(std::string(pramek_last_error()).find("TAG_STYLE"), std::string::npos);

  // Options whose dictionaries cannot be loaded are refused; the engine keeps its own.
  pramek_options* broken = pramek_options_copy(o);
  // The bad folder goes into a copy, which leaves `o` usable. Setting it succeeds, so the refusal
  // has to come from the engine call.
  ASSERT_EQ(pramek_options_set(broken, "VEK_DIR", "/nonexistent/pramek/"), 0);
  EXPECT_EQ(pramek_engine_set_options(e, broken), -1);
  EXPECT_NE(std::string(pramek_engine_error(e)).find("/nonexistent/pramek/"), std::string::npos);
  EXPECT_STREQ(pramek_engine_error(other), "");
  const std::string text = "학교에 갔다.";
  // Analysis still works after the refused change, which shows that the engine kept its earlier
  // options and dictionaries.
  char* native = pramek_analyze_text(e, text.data(), text.size());
  ASSERT_NE(native, nullptr) << pramek_engine_error(e);
  EXPECT_NE(std::string(native).find("학교/NNG"), std::string::npos) << native;
  pramek_free(native);
  EXPECT_STREQ(pramek_engine_error(e), "");  // a call that works clears it

  // A missing argument and an unreadable file are the engine's errors too.
  EXPECT_EQ(pramek_analyze_text(e, nullptr, 3), nullptr);
  // The null text came with a length of 3; the call returns null and the message names the
  // argument.
  EXPECT_NE(std::string(pramek_engine_error(e)).find("text"), std::string::npos);
  EXPECT_EQ(pramek_load_user_dictionary(e, "/nonexistent/user.txt"), -1);
  EXPECT_NE(std::string(pramek_engine_error(e)).find("/nonexistent/user.txt"), std::string::npos);

  char* conllu = pramek_analyze_conllu(other, text.data(), text.size(), PRAMEK_PARSE);
  ASSERT_NE(conllu, nullptr) << pramek_engine_error(other);
  // rfind with position 0 can only match at the start, so this asks whether the output begins with
  // the two comment lines and the first eojeol's row.
  EXPECT_EQ(std::string(conllu).rfind("# sent_id = 1\n# text = 학교에 갔다.\n1\t학교에\t", 0), 0u) << conllu;
  EXPECT_NE(std::string(conllu).find("\troot\t"), std::string::npos) << conllu;
  pramek_free(conllu);

  pramek_options_free(broken);
  pramek_engine_free(other);
  pramek_engine_free(e);
  pramek_options_free(o);
}

// Reads the tables in the format document row by row and asks the writers' functions for the same
// values, so a change on one side alone fails.
TEST(ApiWriters, DocumentedTablesAreTheWritersTables) {
  const std::string doc = readAll(std::string(PRAMEK_SOURCE_DIR) + "/docs/formats.md");
  ASSERT_FALSE(doc.empty());
  std::size_t rows = 0;
  // The first table is read with the sejong tags; the heading row starting with "coarse tag"
  // switches the rows after it to the other set.
  std::string tagSet = "sejong";
  std::istringstream in(doc);
  std::string line;
  bool inUpos = false, inDeprel = false;
  while (std::getline(in, line)) {
    if (line == "<!-- upos:begin -->") inUpos = true;
    if (line == "<!-- upos:end -->") inUpos = false;
    if (line == "<!-- deprel:begin -->") inDeprel = true;
    if (line == "<!-- deprel:end -->") inDeprel = false;
    if (line.rfind("| coarse tag", 0) == 0) tagSet = "coarse";
    if (inUpos && line.rfind("| `", 0) == 0) {
      // The tag stands between backquotes from position 3. In "| `NNG` | NOUN |" the closing one
      // is at 6, which gives a length of 3.
      const std::string tag = line.substr(3, line.find('`', 3) - 3);
      // The second column starts two characters after the next bar and ends at the last one. In
      // the same row the bar is at 8 and the last " |" at 14, so 14 - 8 - 2 = 4 characters remain.
      const std::string upos = line.substr(line.find("| ", 3) + 2, line.rfind(" |") - line.find("| ", 3) - 2);
      EXPECT_EQ(uposForTag(tag, tagSet), upos) << tagSet << " " << tag;
      ++rows;
    }
    if (inDeprel && !line.empty() && std::isdigit(static_cast<unsigned char>(line[2]))) {
      // A row counts only when its third character is a digit; stoi then reads the code and stops
      // at the blank after it.
      const int code = std::stoi(line.substr(2));
      const std::size_t b = line.find("| ", 2) + 2;
      EXPECT_EQ(deprelForRelation(code), line.substr(b, line.find(" |", b) - b)) << code;
      ++rows;
    }
  }
  // Keeps the test from passing on nothing, should the markers or the row layout change so that no
  // row is matched.
  EXPECT_GT(rows, 60u);
  // A prefix gives way to the morpheme after it.
  Eojeol e;
  for (const char* tag : {"XPN", "NNG"}) {
    Morpheme m;
    m.tag = tag;
    e.morphemes.push_back(m);
  }
  EXPECT_STREQ(uposOf(e), "NOUN");
  // A code without a relation of its own gets the general label.
  EXPECT_STREQ(deprelForRelation(99), "dep");
}

// The writers on a small hand-made analysis: JSON must be valid UTF-8, so an invalid
// byte becomes U+FFFD there, while CoNLL-U keeps it and shows control characters as
// their pictures; a tab inside a field would break the columns.
TEST(ApiWriters, InvalidBytesAndControlCharacters) {
  Analysis a;
  Sentence s;
  Eojeol e;
  // The surface carries an invalid byte and a tab at once, so both replacements are checked in a
  // single field.
  e.surface = "a\xff\tb";
  e.analysis = "a\xff\tb/SW";
  e.status = "noHan";
  Morpheme m;
  m.lemma = e.surface;
  m.tag = "SW";
  e.morphemes.push_back(m);
  s.text = e.surface;
  s.eojeols.push_back(e);
  a.sentences.push_back(s);
  const std::string json = writeJson(a);
  // EF BF BD is U+FFFD in UTF-8. The tab comes out as the JSON escape, a backslash and a t.
  EXPECT_NE(json.find("\"surface\":\"a\xEF\xBF\xBD\\tb\""), std::string::npos) << json;
  EXPECT_EQ(json.find('\xff'), std::string::npos) << json;
  const std::string conllu = writeConllu(a);
  // E2 90 89 is the picture for a tab. The literal is split before "b" because b is a hexadecimal
  // digit and would be read as part of the escape.
  EXPECT_NE(conllu.find("1\ta\xff\xE2\x90\x89" "b\t"), std::string::npos) << conllu;
  EXPECT_NE(conllu.find("# text = a\xff\xE2\x90\x89" "b\n"), std::string::npos) << conllu;
  // Ten columns need nine tabs, and the sentence has one eojeol, so a tab left inside a field
  // would raise the count.
  EXPECT_EQ(std::count(conllu.begin(), conllu.end(), '\t'), 9) << conllu;  // ten columns
}

// A dictionary file the settings need stops the load, naming it; one they never read
// does not.
TEST(ApiResources, MissingPairFileTheSettingsNeedStopsTheLoad) {
  if (!haveDictionary()) GTEST_SKIP() << "no shipped dictionary";
  Options options = Options::fromFile(kConfig);
  TempDir dir;
  // Builds a dictionary folder out of links that leaves out one file, without copying the data.
  // The targets are absolute, because a relative one would be resolved from the scratch folder.
  for (const auto& e : fs::directory_iterator(fs::path(kConfig).parent_path() / options.get("VEK_DIR")))
    if (e.path().filename() != "firstA.idx") fs::create_symlink(fs::absolute(e.path()), dir.path / e.path().filename());
  options.set("VEK_DIR", dir.path.string() + "/");
  try {
    Resources::load(options);
    ADD_FAILURE() << "loaded without firstA.idx";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("firstA.idx is missing"), std::string::npos) << e.what();
  }
  // The same incomplete folder loads once the setting that needs the file is off.
  options.set("tagging", "0");
  EXPECT_NO_THROW(Resources::load(options));
}

// Files the engine opens itself (beside the pairs of the set) are named whole in the
// error, one message each.
TEST(ApiResources, MissingEngineFileIsNamedWithItsPath) {
  if (!haveDictionary()) GTEST_SKIP() << "no shipped dictionary";
  const Options shipped = Options::fromFile(kConfig);
  const fs::path source = fs::path(kConfig).parent_path() / shipped.get("VEK_DIR");
  for (const char* missing : {"hadaNNG2.txt", "semantic_ctg.dic"}) {
    // Adds the file's name to any failure message, since the loop runs the same checks for both
    // files.
    SCOPED_TRACE(missing);
    TempDir dir;
    for (const auto& e : fs::directory_iterator(source))
      if (e.path().filename() != missing) fs::create_symlink(fs::absolute(e.path()), dir.path / e.path().filename());
    Options options = shipped;
    options.set("VEK_DIR", dir.path.string() + "/");
    // Keeps the dictionaries in this process, so no shared region is named after a folder that is
    // about to be deleted.
    options.setSharedDictionaries(false);
    try {
      Engine engine(options);
      ADD_FAILURE() << "an engine without " << missing << " was made";
    } catch (const Error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("open "), std::string::npos) << what;
      EXPECT_NE(what.find((dir.path / missing).string()), std::string::npos) << what;
      EXPECT_EQ(what.find(": ; "), std::string::npos) << "a message cut from its path: " << what;
    }
  }
}

// A dictionary file cut short stops the load with a message naming it, unless damaged
// files are accepted.
TEST(ApiResources, TruncatedPairFileIsAnErrorNamingIt) {
  if (!haveDictionary()) GTEST_SKIP() << "no shipped dictionary";
  Options options = Options::fromFile(kConfig);
  TempDir dir;
  const fs::path source = fs::path(kConfig).parent_path() / options.get("VEK_DIR");
  // The file to be cut is not linked: writing through a link would shorten the source dictionary
  // itself.
  for (const auto& e : fs::directory_iterator(source))
    if (e.path().filename() != "hadaVerb.dic") fs::create_symlink(fs::absolute(e.path()), dir.path / e.path().filename());
  const std::string body = readAll((source / "hadaVerb.dic").string());
  // Makes sure that half of the file is a real cut and not an empty or nearly empty file.
  ASSERT_GT(body.size(), 100u);
  // The stream is a temporary that closes at the end of the statement, so the half is on disk
  // before the engine opens it.
  std::ofstream(dir.path / "hadaVerb.dic", std::ios::binary) << body.substr(0, body.size() / 2);
  options.set("VEK_DIR", dir.path.string() + "/");
  options.setSharedDictionaries(false);  // no region named after a damaged file is left
  try {
    Engine engine(options);
    ADD_FAILURE() << "an engine over a truncated hadaVerb.dic was made";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find((dir.path / "hadaVerb.dic").string() + " is damaged"),
              std::string::npos) << e.what();
  }
  // The folder is unchanged and still holds the cut file; only the setting decides whether the
  // load goes on.
  options.set("accept_damaged_dict", "1");
  EXPECT_NO_THROW(Resources::load(options));
}

// An engine made over explicit options never reads the process-wide record: with a
// different one installed (and no library scope around the calls) it keeps its own.
TEST_F(ApiEngine, StagesReadTheEngineOptionsNotTheProcessRecord) {
  // Two records that differ in tag style and output style: the engine is built with `own`, while
  // `other` is installed for the whole process.
  pramek::Config own = options.impl().config;
  pramek::Config other = own;
  other.setKey("TAG_STYLE", "1");
  other.setKey("FILE_OUT_STYLE", "3");
  std::string errors;
  // The set is declared outside the engine and passed by reference, so it stays in scope until the
  // engine has been destroyed.
  auto set = pramek::loadDictionarySet(own, errors);
  auto engine = pramek::createEngine(own, *set, errors);
  ASSERT_NE(engine, nullptr) << errors;
  pramek::installConfig(other);
  std::string mine;
  // The internal call takes and returns CP949 text, unlike the library interface, so both sides
  // are converted here.
  pramek::analyzeToText(*engine, pramek::utf8ToCp949("학교에 갔다."), nullptr, mine);
  pramek::releaseConfig();
  pramek::destroyEngine(engine);
  // The library's result for the same options is the reference; it ends the line itself, which is
  // why the line end is added here.
  EXPECT_EQ(pramek::cp949ToUtf8(mine) + "\n", Engine(options).analyzeText("학교에 갔다.").text);
  EXPECT_NE(pramek::cp949ToUtf8(mine).find("/JKB"), std::string::npos) << pramek::cp949ToUtf8(mine);
}

TEST_F(ApiEngine, DocumentsForTheFileRunAndTheWorkbench) {
  TempDir dir;
  const std::string report = (dir.path / "report.odt").string();
  writeRowsAsDocument({"아버지가 방에 들어가신다.", "", "학교에 갔다."}, report);
  // Each paragraph ends in '\r'. The empty row in the middle leaves no paragraph, so three rows
  // come back as two.
  EXPECT_EQ(readDocumentText(report), "아버지가 방에 들어가신다.\r학교에 갔다.\r");
  EXPECT_TRUE(isDocumentPath(report));
  // The working copy keeps the folder and the extension, and "ing" is added to the name:
  // report.odt becomes reporting.odt.
  EXPECT_EQ(workDocumentPath(report), (dir.path / "reporting.odt").string());

  Engine engine(options);
  FileRunResult run = engine.analyzeFile(report);
  // The message reads failures[0] only when the assertion fails, so an empty list is not indexed.
  ASSERT_TRUE(run.failures.empty()) << run.failures[0];
  ASSERT_EQ(run.outputs, std::vector<std::string>{taggedDocumentPath(report)});
  // Each paragraph holds its native result (one line here, its line end dropped).
  auto result = [&](const char* text) {
    std::string r = engine.analyzeText(text).text;
    return r.substr(0, r.find('\n'));
  };
  EXPECT_EQ(readDocumentText(run.outputs[0]),
            result("아버지가 방에 들어가신다.") + "\r" + result("학교에 갔다.") + "\r");

  const std::string bad = (dir.path / "bad.docx").string();
  std::ofstream(bad) << "not a zip";
  try {
    readDocumentText(bad);
    FAIL() << "no error";
  } catch (const DocumentError& e) {
    // The error carries two texts: what() names the file, while windowMessage() is the short
    // sentence shown to a user.
    EXPECT_NE(std::string(e.what()).find(bad + ": "), std::string::npos) << e.what();
    EXPECT_EQ(e.windowMessage(), "파일을 열지 못했습니다.");
  }
  try {
    engine.tagDocument(bad);
    FAIL() << "no error";
  } catch (const DocumentError& e) {
    EXPECT_EQ(e.windowMessage(), "파일을 열지 못했습니다.");
  }
  // A second argument chooses the output path, which is also the return value; the content must be
  // the same as under the default name.
  EXPECT_EQ(engine.tagDocument(report, (dir.path / "copy.odt").string()), (dir.path / "copy.odt").string());
  EXPECT_EQ(readDocumentText((dir.path / "copy.odt").string()), readDocumentText(taggedDocumentPath(report)));
  // A file that cannot be read costs one failure and does not stop the run, so the good document
  // after it is still tagged.
  run = engine.analyzeFiles({bad, report});
  EXPECT_EQ(run.failures.size(), 1u);
  EXPECT_EQ(run.outputs, std::vector<std::string>{taggedDocumentPath(report)});
}

// The corpus tools run on the engine's own options and dictionaries, the evaluation's
// worker threads included (no process-wide configuration exists in this test).
TEST_F(ApiEngine, CorpusToolsRunOnTheEngine) {
  TempDir dir;
  // Writes the text in CP949, the encoding these tools are given here, and returns the full path
  // for the calls below.
  auto put = [&](const std::string& name, const std::string& utf8) {
    std::ofstream(dir.path / name, std::ios::binary) << pramek::utf8ToCp949(utf8);
    return (dir.path / name).string();
  };
  Engine engine(options);
  const std::string test = put("test_sentence_01.txt", "나는 간다\n");
  // The answers are found through the number in the test file's name: test_sentence_01 goes with
  // answer_01. The file holds two eojeols, hence the two 2s in the report.
  put("answer_01.txt", "나__01/NP+는/JX 가__01/VV+ㄴ다/EF\n");
  const std::string report = engine.evaluate(test, 2);
  EXPECT_NE(report.find("총 어절 수 : 2"), std::string::npos) << report;
  EXPECT_NE(report.find("정답과 일치한 어절 수 : 2"), std::string::npos) << report;
  // Without its answers the report still comes back, saying so, beside the error.
  const std::string lone = put("test_sentence_02.txt", "나는 간다\n");
  const Engine::EvaluationReport failed = engine.evaluateReport(lone, 1);
  // evaluateReport hands back the report with the reason at its start, while evaluate turns the
  // same failure into an Error.
  EXPECT_EQ(failed.report.rfind("열기 실패", 0), 0u) << failed.report;
  EXPECT_THROW(engine.evaluate(lone, 1), Error);

  // An invented word that gives the extraction something to guess.
  const std::string words = put("words.txt", "뷁뷁이가 왔다\n");
  EXPECT_EQ(engine.extractNewWords(words).rfind("time ", 0), 0u);
  EXPECT_TRUE(fs::exists(dir.path / "new_word.txt"));
  EXPECT_EQ(engine.extractKeywords(words).rfind("time ", 0), 0u);
  EXPECT_TRUE(fs::exists(dir.path / "keyword_n.txt"));
  // The text result "no file" does not reach the caller of this interface; a missing input becomes
  // an Error.
  EXPECT_THROW(engine.extractNewWords((dir.path / "absent.txt").string()), Error);
}

// Engines whose settings load different pairs do not share one dictionary set.
TEST_F(ApiEngine, DifferentLoadsAreDifferentResources) {
  auto base = Resources::load(options);
  for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{
           {"tagging", "2"}, {"useAD", "0"}, {"CATE", "2"}, {"sense_context", "0"},
           {"parser_model", "0"}, {"MEMORY", "0"}}) {
    Options other = options;
    // A key that already has the value would rightly share the load, so that row is passed over.
    if (other.get(key) == value) continue;
    other.set(key, value);
    // Comparing addresses is meaningful because `base` is still held, so its address cannot be
    // reused by a new load.
    EXPECT_NE(Resources::load(other).get(), base.get()) << key;
  }
  Options same = options;
  same.set("TAG_STYLE", "1");  // read by the stages only
  EXPECT_EQ(Resources::load(same).get(), base.get());
  // An engine over these resources reads its other files from their folder only.
  TempDir elsewhere;
  for (const auto& e : fs::directory_iterator(base->dictionaryDir()))
    fs::create_symlink(fs::absolute(e.path()), elsewhere.path / e.path().filename());
  Options moved = options;
  moved.set("VEK_DIR", elsewhere.path.string() + "/");
  moved.setSharedDictionaries(false);  // leaves no regions named after the scratch folder
  try {
    // The links lead to the very same files, yet the engine is refused: the folders are compared,
    // not their contents. The message must name both.
    Engine engine(base, moved);
    ADD_FAILURE() << "an engine over one folder's resources took another folder";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(elsewhere.path.string()), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find(base->dictionaryDir()), std::string::npos) << e.what();
  }
  // With resources loaded from its own folder the same options are accepted, so the links
  // themselves were not the cause.
  EXPECT_NO_THROW(Engine(Resources::load(moved), moved));
}

// Private dictionaries are a load of their own, held in this process's memory, and the
// choice is no key of the configuration file.
TEST_F(ApiEngine, PrivateDictionariesAreTheirOwnLoad) {
  ASSERT_TRUE(options.sharedDictionaries());
  auto shared = Resources::load(options);
  Options own = options;
  own.setSharedDictionaries(false);
  auto privately = Resources::load(own);
  ASSERT_NE(privately.get(), shared.get());
  const pramek::DictSlot& ckma = privately->impl().set->ckma;
  // A private load keeps the index bytes in its own buffer and has no mapping; the shared one is
  // recognized by its mapping address. In the private case indexData is still set, so readers have
  // their data.
  ASSERT_NE(ckma.indexData, nullptr);
  EXPECT_EQ(ckma.indexMapping.address, nullptr);
  EXPECT_FALSE(ckma.privateIndex.empty());
  EXPECT_NE(shared->impl().set->ckma.indexMapping.address, nullptr);
  // Where the dictionaries are held must not change the analysis.
  EXPECT_EQ(Engine(privately, own).analyzeText("아버지가").text, Engine(shared, options).analyzeText("아버지가").text);

  TempDir dir;
  const std::string path = (dir.path / "vekcfg.txt").string();
  // The private choice is lost in the saved file, so reading it back gives the default, which is
  // shared.
  own.save(path);
  EXPECT_TRUE(Options::fromFile(path).sharedDictionaries());
}

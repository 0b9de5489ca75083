/*
 * Tests how tagged sentences become output: the text styles, the candidate listing, the status
 * labels, the conversion to UTF-16 and the writers that put a finished result into a file.
 * Sentences are built by hand, rendered with one cursor that carries on from sentence to sentence,
 * and compared with literals or with UTF-8 files of expected output. The style and writer switches
 * live in the global configuration and are read at each call, so a test changes them between calls
 * and the order of those calls shapes the expected text.
 */
#include "output/styles.h"
#include "output_fixture.h"
#include "text/codepage.h"

namespace pramek::test {
namespace {

// The request "나는 간다. 너도 하자." as two tagged sentences.
struct TwoSentences {
  SentenceFixture first, second;
  TwoSentences() {
    first.add(K("나는"), {Candidate(K("나/NP+는/JX"), 0.9)});
    first.add(K("간다."), {Candidate(K("가/VV+ㄴ다/EF+./SF"), 0.8)});
    second.add(K("너도"), {Candidate(K("너/NP+도/JX"), 0.7)});
    second.add(K("하자."), {Candidate(K("하__01/VV+자/EF+./SF"), 0.6)});
  }
  // One cursor serves both sentences, so the second carries on in the separator list where the
  // first stopped. The flag before `out` is true for the last sentence of the request.
  std::string render(const OutputDictFiles& files, SeparatorList* separators = nullptr) {
    OutputCursor cursor;
    cursor.separators = separators;
    std::string out;
    appendSentenceText(files, first.sentence, first.tagged, cursor, false, out);
    appendSentenceText(files, second.sentence, second.tagged, cursor, true, out);
    return out;
  }
};

TEST_F(OutputTest, TextStylesMatchExpectedFiles) {
  struct Case {
    int style;
    const char* file;
  } cases[] = {{0, "style0.txt"}, {4, "style0.txt"}, {1, "style1.txt"}, {2, "style2.txt"},
               {3, "style3.txt"}, {5, "style5.txt"}, {6, "style6.txt"}};
  for (const auto& c : cases) {
    config().FILE_OUT_STYLE = c.style;
    // The request is rebuilt for each style, so nothing one style does to the candidates can reach
    // the next.
    TwoSentences req;
    EXPECT_EQ(req.render(files_), K(expectedFile(c.file))) << "style " << c.style;
    // Styles that parse morphemes for output leave no list behind.
    for (const Candidate& cand : req.first.tagged) EXPECT_FALSE(cand.morphemes);
  }
  // A style number with no layout behind it writes nothing at all.
  config().FILE_OUT_STYLE = 9;
  TwoSentences req;
  EXPECT_EQ(req.render(files_), "");
}

TEST_F(OutputTest, PreservedSeparatorsAreReproduced) {
  config().preserve_spliter = 1;
  TwoSentences req;
  // "  나는 간다.  너도 하자. \n" with its final LF dropped by the split.
  SeparatorList seps{"  ", " ", "  ", " ", " "};
  // Four eojeols need five separators: one before the first, three between them and one after the
  // last. Entry 2, the two blanks after 간다., falls on the boundary between the sentences.
  EXPECT_EQ(req.render(files_, &seps), K(expectedFile("preserve_spliter.txt")));
  EXPECT_EQ(seps[2], "");  // the sentence-final separator is used once

  // "\t가  나\n": a tab, two spaces and no trailing LF.
  SentenceFixture one;
  one.add(K("가"), {Candidate(K("가/VV"), 1)});
  one.add(K("나"), {Candidate(K("나/NP"), 1)});
  SeparatorList s2{"\t", "  ", ""};
  OutputCursor cursor;
  cursor.separators = &s2;
  std::string out;
  appendSentenceText(files_, one.sentence, one.tagged, cursor, true, out);
  EXPECT_EQ(out, K("\t가/VV  나/NP"));

  // The same in UTF-16.
  s2 = {"\t", "  ", ""};
  // The wide pass needs a cursor at the start again, and a refilled list, because rendering can
  // blank an entry it has used.
  OutputCursor wc;
  wc.separators = &s2;
  std::u16string wide;
  appendSentenceWide(files_, one.sentence, one.tagged, wc, true, wide);
  EXPECT_EQ(wide, u"\t가/VV  나/NP");
}

TEST_F(OutputTest, WideNativeStyleIgnoresFileOutStyle) {
  config().FILE_OUT_STYLE = 3;
  TwoSentences req;
  OutputCursor cursor;
  std::u16string out;
  appendSentenceWide(files_, req.first.sentence, req.first.tagged, cursor, false, out);
  appendSentenceWide(files_, req.second.sentence, req.second.tagged, cursor, true, out);
  // Style 3 is set, yet the wide text must equal the style 0 file. That file is converted straight
  // from UTF-8 to UTF-16, without passing through CP949.
  EXPECT_EQ(out, utf8ToUtf16(expectedFile("style0.txt")));
}

TEST_F(OutputTest, StyleOneOnASingleEojeol) {
  config().FILE_OUT_STYLE = 1;
  SentenceFixture s;
  s.add(K("간다"), {Candidate(K("가/VV+ㄴ다/EF"), 1)});
  OutputCursor cursor;
  std::string out;
  appendSentenceText(files_, s.sentence, s.tagged, cursor, true, out);
  // The surfaces come first behind ";;", each followed by a blank. Then each eojeol has its
  // surface on one line and its morphemes, separated by blanks instead of "+", in brackets on the
  // next.
  EXPECT_EQ(out, K(";; 간다 \r\n간다\r\n\t[가/VV ㄴ다/EF]\r\n\r\n"));
}

// A label is a blank and the status name, then "_sy" if the eojeol has a symbol, then a closing
// blank. The leading blank comes with the name: status 7 has no name and gives a single blank, and
// -1 with a symbol gives "_sy ".
TEST_F(OutputTest, StatusLabels) {
  struct Case {
    int32_t status;
    bool symbol;
    const char* label;
  } cases[] = {{Found, false, " FWD "},     {Guessed, true, " Guess_sy "},
               {NoHangul, true, " noHan_sy "}, {Unknown, false, " uk "},
               {7, false, " "},             {-1, true, "_sy "}};
  for (const auto& c : cases) {
    EojeolRecord r;
    r.status = c.status;
    r.hasSymbol = c.symbol;
    EXPECT_EQ(statusLabelText(r), c.label) << c.status;
  }
}

class DetailTest : public OutputTest {
 protected:
  void SetUp() override {
    OutputTest::SetUp();
    // One eojeol has two candidates, and the other is guessed and has a symbol, so a single
    // listing covers numbering and two kinds of status label.
    s_.add(K("나는"), {Candidate(K("나/NP+는/JX"), 0.75), Candidate(K("날/VV+는/ETM"), 0.125)});
    s_.add(K("간다."), {Candidate(K("가/VV+ㄴ다/EF+./SF"), 1.0)}, Guessed, true);
  }
  SentenceFixture s_;
};

TEST_F(DetailTest, ListingMatchesExpectedFile) {
  AnalysisExtras extras;
  extras.linkLabels = {"AD", "zz"};
  appendSentenceDetail(files_, s_.sentence, extras);
  EXPECT_EQ(extras.detail, K(expectedFile("detail.txt")));
  // Building the listing also fills statusLabels, one entry per eojeol in sentence order.
  EXPECT_EQ(extras.statusLabels, (std::vector<std::string>{" FWD ", " Guess_sy "}));

  AnalysisExtrasWide wide;
  wide.linkLabels = {"AD", "zz"};
  appendSentenceDetailWide(files_, s_.sentence, wide);
  EXPECT_EQ(wide.detail, utf8ToUtf16(expectedFile("detail.txt")));
  EXPECT_EQ(wide.statusLabels, (std::vector<std::u16string>{u" FWD ", u" Guess_sy "}));
}

TEST_F(OutputTest, ListingNumbersRightAligned) {
  std::vector<Candidate> many;
  // Twelve candidates take the numbering to two digits. They share one text and their scores rise,
  // yet the ninth line shows 1000008 and the twelfth 1000011: the listing keeps the given order
  // and does not merge equal analyses here.
  for (int i = 0; i < 12; ++i) many.emplace_back("a/SL", 1e6 + i);
  SentenceFixture s;
  s.add("a", many, NoHangul, true);
  AnalysisExtras extras;  // no link labels: the label is simply absent
  appendSentenceDetail(files_, s.sentence, extras);
  EXPECT_EQ(extras.detail.substr(0, extras.detail.find('\n') + 1), "a noHan_sy \r\n");
  EXPECT_NE(extras.detail.find("\r\n    [  9] a/SL --- 1000008.00000000 \r\n    [ 10] "),
            std::string::npos);
  EXPECT_NE(extras.detail.find("    [ 12] a/SL --- 1000011.00000000 \r\n\r\n"), std::string::npos);
}

TEST_F(OutputTest, OutputWideKeepsValidCharactersAroundInvalidOnes) {
  EXPECT_EQ(outputWide(K("가a")), u"가a");
  // Only the byte that is not CP949 is sign-extended; the valid 가 before it stays.
  EXPECT_EQ(outputWide(std::string("\xB0\xA1" "a\xB0", 4)), (std::u16string{u'가', u'a', 0xFFB0}));
  // Characters the bridge carried as escape triples come back as themselves, and the
  // Hangul beside them stays Hangul.
  EXPECT_EQ(outputWide(utf8ToCp949("정규직•비정규직 😀é")), u"정규직•비정규직 😀é");
}

// Runs `write` against a temporary file and returns what it wrote.
template <class F>
std::string captured(F write) {
  // tmpfile() gives a file that is removed when closed, so its content has to be drained before
  // fclose.
  std::FILE* f = std::tmpfile();
  write(f);
  std::string out = drain(f);
  std::fclose(f);
  return out;
}

TEST_F(OutputTest, ByteWriterMatchesExpectedFile) {
  std::vector<TaggedSentence> parsed;
  std::vector<std::string> inputs;
  // Stands in for the dependency parser: it keeps copies of what it is given and returns one line
  // per eojeol, each with the number 2, so the expected file does not depend on real parsing.
  DependencyPrinter printer = [&](TaggedSentence& tagged, const std::string& line,
                                  std::vector<DependencyLine>& lines) {
    parsed.push_back(tagged);
    inputs.push_back(line);
    for (const Candidate& c : tagged) lines.push_back({c.analysis, 2});
  };
  Config& c = config();
  std::string got = captured([&](std::FILE* f) {
    writeResult(f, K("가\n"), K("가/VV"), nullptr);
    // The same empty line is written again after preserve_newLine is set, so the expected file
    // shows both treatments side by side.
    writeResult(f, "\n", "", nullptr);
    c.preserve_newLine = 1;
    writeResult(f, "\n", "", nullptr);
    c.FILE_OUT_STYLE = 3;
    writeResult(f, K("나는\n"), K("나/NP\r\n나는\t나/NP"), nullptr);
    c.preserve_newLine = 0;
    c.FILE_OUT_STYLE = 0;
    c.file_out_origin = 1;
    writeResult(f, K("가\n"), K("가/VV"), nullptr);

    c.file_out_origin = 2;
    AnalysisExtras extras;
    extras.detail = K(
        "나는 FWD no\r\n    [  1] 나/NP+는/JX --- 1.00000000 \r\n\r\n"
        "가 Guess no\r\n    [  1] 가/VV --- 1.00000000 \r\n\r\n"
        "뭐 Guess_sy zz\r\n    [  1] 뭐/NP --- 1.00000000 \r\n\r\n");
    writeResult(f, K("나는 가 뭐\n"), K("나/NP+는/JX 가/VV 뭐/NP"), &extras);
    // Writing uses the listing up: the caller's extras come back with an empty detail text.
    EXPECT_EQ(extras.detail, "");

    c.file_out_origin = 0;
    c.FILE_OUT_STYLE = 4;
    writeResult(f, K("나는 가\n"), K("나/NP+는/JX 가/VV"), nullptr, printer);
    c.hangul_to_hanja = 1;  // Hanja text is not parsed
    writeResult(f, K("학교\n"), K("學校"), nullptr, printer);
  });
  EXPECT_EQ(got, K(expectedFile("writer.txt")));
  // The printer was passed to two calls but ran once, for the style 4 result. That sentence was
  // rebuilt from the result text, and the input line arrived with its line feed still on.
  ASSERT_EQ(parsed.size(), 1u);
  ASSERT_EQ(parsed[0].size(), 2u);
  EXPECT_EQ(parsed[0][1].analysis, K("가/VV"));
  EXPECT_EQ(inputs[0], K("나는 가\n"));
}

TEST_F(OutputTest, WideWriterMatchesExpectedFile) {
  Config& c = config();
  std::string got = captured([&](std::FILE* f) {
    // The byte order mark is written by the test, not by the writer, and is added by hand to the
    // expected bytes as well.
    std::fwrite("\xFF\xFE", 1, 2, f);
    // The input line stays in CP949 while the result is already UTF-16, so the writer has to
    // convert the line itself wherever it prints it.
    writeResultWide(f, K("가\n"), u"가/VV", nullptr);
    c.preserve_newLine = 1;
    writeResultWide(f, "\n", u"", nullptr);
    c.preserve_newLine = 0;
    c.FILE_OUT_STYLE = 3;
    writeResultWide(f, K("나는\n"), u"나/NP\r\n나는\t나/NP", nullptr);
    c.FILE_OUT_STYLE = 0;
    c.file_out_origin = 1;
    writeResultWide(f, K("가\n"), u"가/VV", nullptr);
    c.file_out_origin = 2;  // only the line break
    writeResultWide(f, K("가\n"), u"가/VV", nullptr);
    c.file_out_origin = 0;
    c.preserve_newLine = 1;
    writeResultWide(f, K("가\n"), u"가/VV", nullptr);
  });
  EXPECT_EQ(got, "\xFF\xFE" + le16(utf8ToUtf16(expectedFile("writer_wide.txt"))));
}

}  // namespace
}  // namespace pramek::test

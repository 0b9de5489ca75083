/*
 * Builds small DOCX and ODT packages, runs them through the document reader, the tagger and the
 * writer, and opens the results again to see what changed. A fake analysis takes the place of the
 * engine, so the expected text can be computed from the original. Further tests feed in damaged,
 * oversized or encrypted input and check both the error and that no file was left behind. The .doc
 * format goes through an external converter, replaced by scripts named in PRAMEK_SOFFICE or, where
 * LibreOffice is installed, run for real.
 */
#include "document/document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "document/fixtures.h"
#include "document/zip_package.h"

namespace pramek::document {
namespace {

namespace fs = std::filesystem;
using testing::Entries;

struct TempFolder {
  std::string path;
  TempFolder() {
    // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer; t itself holds the
    // final name afterwards, which is why t and not the pointer is copied.
    std::string t = (fs::temp_directory_path() / "pramek-doctest-XXXXXX").string();
    path = mkdtemp(t.data()) ? t : "";
  }
  ~TempFolder() {
    // The overload with an error code does not report a failed removal by an exception, which must
    // not leave a destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string file(const std::string& name) const { return path + "/" + name; }
  // Sorted because directory iteration has no defined order. Tests compare the whole list, so a
  // forgotten temporary file makes them fail.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(path)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void spit(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::map<std::string, std::string> partsOf(const std::string& zipBytes) {
  ZipReader zip;
  std::string error;
  std::map<std::string, std::string> parts;
  EXPECT_TRUE(zip.open(zipBytes, 1000, 1 << 26, error)) << error;
  for (const std::string& name : zip.names()) {
    EXPECT_TRUE(zip.read(name, parts[name], error)) << error;
  }
  return parts;
}

// The wrapping shows which paragraphs were analysed and exactly once: a second pass would leave
// two pairs of brackets.
std::string fakeAnalysis(std::string_view text) { return "분석(" + std::string(text) + ")"; }

struct FormatCase {
  Format format;
  std::string ext;
  std::string mainPart;
  std::string (*fixture)();
};

const FormatCase kFormats[] = {
    {Format::Docx, ".docx", "word/document.xml", testing::docxFixture},
    {Format::Odt, ".odt", "content.xml", testing::odtFixture},
};

// Indexes 0 and 6 are the eligible ones, which gives the 2 tagged of 7 and the paragraph numbers 1
// and 7 expected further down. The text of a manual break is joined without a separator.
struct ExpectedParagraph {
  const char* text;
  Ineligible reason;
};

// The same paragraphs in both fixtures; the ODT reader collapses the spaces of its
// last paragraph and drops the trailing one of the third, as the format says.
const ExpectedParagraph kExpected[] = {
    {"아버지가 방에 들어가신다.", Ineligible::Eligible},
    {"표 안의 문장", Ineligible::InTable},
    {"그림 옆 글", Ineligible::EmbeddedObject},
    {"첫 줄둘째 줄", Ineligible::ManualBreak},
    {"", Ineligible::Empty},
    {"각주가 달린 문장", Ineligible::NoteOrComment},
    {"나는 학교에\t간다.", Ineligible::Eligible},
};

TEST(DocumentNames, TaggedAndWorkNamesAndFormats) {
  struct Case {
    const char* path;
    const char* tagged;
    const char* work;
    bool document;
    Format format;
  } cases[] = {
      {"/a/report.doc", "/a/reporttag.doc", "/a/reporting.doc", true, Format::Doc},
      {"/a/report.docx", "/a/reporttag.docx", "/a/reporting.docx", true, Format::Docx},
      {"report.odt", "reporttag.odt", "reporting.odt", true, Format::Odt},
      // The legacy rule: the last three characters are "doc", four are dropped.
      {"/a/mydoc", "/a/mtag.doc", "/a/ming.doc", true, Format::Doc},
      {"/a/b.DOC", "/a/b.DOCtag", "/a/b.DOCing", false, Format::Doc},
      {"/a/b.txt", "/a/b.txttag", "/a/b.txting", false, Format::Doc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Format f = Format::Doc;
    EXPECT_EQ(formatOf(c.path, f), c.document);
    // The format is compared for documents only; in the last two rows Format::Doc is a filler.
    if (c.document) {
      EXPECT_EQ(f, c.format);
    }
    EXPECT_EQ(taggedDocumentPath(c.path), c.tagged);
    EXPECT_EQ(workDocumentPath(c.path), c.work);
  }
}

TEST(DocumentRead, ParagraphsInOrderWithWhyTheyAreLeftAlone) {
  for (const FormatCase& fc : kFormats) {
    SCOPED_TRACE(fc.ext);
    Document doc;
    Error error;
    ASSERT_TRUE(doc.openBytes(fc.fixture(), "fixture" + fc.ext, fc.format, error)) << error.message;
    ASSERT_EQ(doc.paragraphs().size(), std::size(kExpected));
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(doc.paragraphs()[i].text, kExpected[i].text);
      EXPECT_EQ(ineligibleName(doc.paragraphs()[i].reason), std::string(ineligibleName(kExpected[i].reason)));
    }
  }
}

TEST(DocumentTag, TaggedCopyChangesOnlyTheEligibleParagraphs) {
  for (const FormatCase& fc : kFormats) {
    SCOPED_TRACE(fc.ext);
    TempFolder dir;
    const std::string input = dir.file("report" + fc.ext);
    const std::string original = fc.fixture();
    spit(input, original);
    TagOutcome outcome;
    Error error;
    ASSERT_TRUE(tagDocument(input, fakeAnalysis, outcome, error)) << error.message;
    EXPECT_EQ(outcome.outputPath, dir.file("reporttag" + fc.ext));
    EXPECT_EQ(outcome.paragraphs, 7u);
    EXPECT_EQ(outcome.tagged, 2u);
    EXPECT_EQ(slurp(input), original);  // the opened document is never written
    // Besides the input only the tagged copy may remain, so a work file left by the tagger would
    // show here.
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"report" + fc.ext, "reporttag" + fc.ext}));

    const std::string tagged = slurp(outcome.outputPath);
    Document doc;
    ASSERT_TRUE(doc.openBytes(tagged, outcome.outputPath, fc.format, error)) << error.message;
    ASSERT_EQ(doc.paragraphs().size(), std::size(kExpected));
    for (std::size_t i = 0; i < std::size(kExpected); ++i) {
      SCOPED_TRACE(i);
      const bool eligible = kExpected[i].reason == Ineligible::Eligible;
      EXPECT_EQ(doc.paragraphs()[i].text, eligible ? fakeAnalysis(kExpected[i].text) : kExpected[i].text);
      EXPECT_EQ(doc.paragraphs()[i].reason, kExpected[i].reason);
    }

    // Every other part byte for byte, in the same order.
    std::map<std::string, std::string> before = partsOf(original), after = partsOf(tagged);
    // partsOf returns a sorted map, which hides the order of the entries; the readers are opened
    // again to compare it.
    ZipReader a, b;
    std::string why;
    ASSERT_TRUE(a.open(original, 100, 1 << 20, why));
    ASSERT_TRUE(b.open(tagged, 100, 1 << 20, why));
    EXPECT_EQ(a.names(), b.names());
    for (const auto& [name, bytes] : before) {
      if (name != fc.mainPart) {
        EXPECT_EQ(after[name], bytes) << name;
      }
    }

    // Paragraph properties and the first run's character properties survive; the table,
    // the image and the footnote reference are untouched.
    const std::string& xml = after[fc.mainPart];
    // The new text goes into a single run with the properties of the first one. Its tab splits it
    // into two w:t elements around a w:tab, and the bookmark marks, which hold no text, stay
    // behind the run.
    if (fc.format == Format::Docx) {
      EXPECT_NE(xml.find(R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/><w:jc w:val="center"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t xml:space="preserve">분석(아버지가 방에 들어가신다.)</w:t></w:r></w:p>)"), std::string::npos) << xml;
      EXPECT_NE(xml.find(R"(<w:p><w:pPr><w:jc w:val="right"/></w:pPr><w:r><w:rPr><w:i/></w:rPr><w:t xml:space="preserve">분석(나는 학교에</w:t><w:tab/><w:t xml:space="preserve">간다.)</w:t></w:r><w:bookmarkStart w:id="0" w:name="끝"/><w:bookmarkEnd w:id="0"/></w:p>)"), std::string::npos) << xml;
      EXPECT_NE(xml.find(R"(<w:p><w:r><w:t>표 안의 문장</w:t></w:r></w:p>)"), std::string::npos);
      EXPECT_NE(xml.find(R"(<a:blip r:embed="rId3"/>)"), std::string::npos);
      EXPECT_NE(xml.find(R"(<w:footnoteReference w:id="1"/>)"), std::string::npos);
    } else {
      // The same in ODT: one span keeps the style T1, the tab becomes text:tab inside it, and the
      // bookmark follows the span.
      EXPECT_NE(xml.find(R"(<text:h text:style-name="P1" text:outline-level="1"><text:span text:style-name="T1">분석(아버지가 방에 들어가신다.)</text:span></text:h>)"), std::string::npos) << xml;
      EXPECT_NE(xml.find(R"(<text:p text:style-name="P1"><text:span text:style-name="T1">분석(나는 학교에<text:tab/>간다.)</text:span><text:bookmark text:name="끝"/></text:p>)"), std::string::npos) << xml;
      EXPECT_NE(xml.find(R"(<text:p>표 안의 문장</text:p>)"), std::string::npos);
      EXPECT_NE(xml.find(R"(<draw:image xlink:href="Pictures/image1.png")"), std::string::npos);
      EXPECT_NE(xml.find(R"(<text:note-body><text:p>각주 내용</text:p></text:note-body>)"), std::string::npos);
    }
  }
}

TEST(DocumentTag, ReplacedTextKeepsSpacesTabsAndLineEnds) {
  // An inner line feed becomes a manual break, so the paragraph reads back joined and is no longer
  // eligible; a final one is dropped. The control byte 0x01, which XML 1.0 does not allow,
  // disappears, and the invalid byte 0xff comes back as U+FFFD, the bytes EF BF BD. That literal
  // is written in two parts because \x01b would be read as one escape. ODT collapses plain runs of
  // spaces, so the first row needs them written as markup.
  struct Case {
    const char* replacement;
    const char* reread;
    Ineligible reason;
  } cases[] = {
      {"  가  나\t다 ", "  가  나\t다 ", Ineligible::Eligible},
      {"한 줄\r\n", "한 줄", Ineligible::Eligible},  // a final line end is the paragraph's own
      {"첫째\n둘째", "첫째둘째", Ineligible::ManualBreak},
      {"a\x01" "b\xff<&>\"", "ab\xEF\xBF\xBD<&>\"", Ineligible::Eligible},
      {"", "", Ineligible::Empty},
  };
  for (const FormatCase& fc : kFormats) {
    for (const Case& c : cases) {
      SCOPED_TRACE(fc.ext + " " + c.replacement);
      Document doc;
      Error error;
      ASSERT_TRUE(doc.openBytes(fc.fixture(), "x", fc.format, error));
      doc.replaceText(6, c.replacement);
      std::string bytes;
      ASSERT_TRUE(doc.saveBytes(bytes, error)) << error.message;
      Document again;
      ASSERT_TRUE(again.openBytes(bytes, "x", fc.format, error)) << error.message;
      EXPECT_EQ(again.paragraphs()[6].text, c.reread);
      EXPECT_EQ(again.paragraphs()[6].reason, c.reason);
      EXPECT_EQ(again.paragraphs()[0].text, kExpected[0].text);
    }
  }
}

TEST(DocumentTag, FailingAnalysisWritesNothing) {
  TempFolder dir;
  spit(dir.file("a.docx"), testing::docxFixture());
  TagOutcome outcome;
  Error error;
  // The return type is spelled out because the body only throws; it would be deduced as void,
  // which does not fit an analysis that returns a string.
  auto throwing = [](std::string_view) -> std::string { throw std::runtime_error("engine gone"); };
  // The exception must not leave tagDocument: it becomes a false result with its text inside the
  // message.
  EXPECT_FALSE(tagDocument(dir.file("a.docx"), throwing, outcome, error));
  EXPECT_NE(error.message.find("engine gone"), std::string::npos);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"a.docx"});
  // Nor is the document ever its own tagged copy.
  EXPECT_FALSE(tagDocument(dir.file("a.docx"), fakeAnalysis, outcome, error, dir.file("a.docx")));
  EXPECT_EQ(slurp(dir.file("a.docx")), testing::docxFixture());
}

TEST(DocumentText, EligibleParagraphsWithTheirMarks) {
  for (const FormatCase& fc : kFormats) {
    SCOPED_TRACE(fc.ext);
    TempFolder dir;
    spit(dir.file("a" + fc.ext), fc.fixture());
    std::string text;
    Error error;
    ASSERT_TRUE(readDocumentText(dir.file("a" + fc.ext), text, error)) << error.message;
    // Each eligible paragraph ends with \r, the last one too; the five others contribute neither
    // text nor an empty line.
    EXPECT_EQ(text, "아버지가 방에 들어가신다.\r나는 학교에\t간다.\r");
    std::vector<std::string> texts;
    std::vector<std::size_t> numbers;
    ASSERT_TRUE(readEligibleParagraphs(dir.file("a" + fc.ext), texts, numbers, error));
    // Numbers count from 1 over all paragraphs, so the indexes 0 and 6 give 1 and 7.
    EXPECT_EQ(numbers, (std::vector<std::size_t>{1, 7}));
  }
}

TEST(DocumentWrite, RowsBecomeParagraphs) {
  const std::vector<std::string> rows = {"첫 문장", "", "둘째  문장\t끝", " 앞뒤 공백 ", "줄\n바꿈"};
  for (const FormatCase& fc : kFormats) {
    SCOPED_TRACE(fc.ext);
    TempFolder dir;
    const std::string path = dir.file("rows" + fc.ext);
    spit(path, "old contents");
    Error error;
    ASSERT_TRUE(writeRowsAsDocument(rows, path, error)) << error.message;
    Document doc;
    ASSERT_TRUE(doc.open(path, fc.format, error)) << error.message;
    ASSERT_EQ(doc.paragraphs().size(), rows.size());
    // The last row is left out because its line feed becomes a manual break and is not part of the
    // text read back; its reason is checked instead.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) EXPECT_EQ(doc.paragraphs()[i].text, rows[i]);
    EXPECT_EQ(doc.paragraphs()[1].reason, Ineligible::Empty);
    EXPECT_EQ(doc.paragraphs()[4].reason, Ineligible::ManualBreak);
    EXPECT_EQ(dir.names(), std::vector<std::string>{"rows" + fc.ext});
    // Its main part is the package's last entry: the rewrite keeps everything before it.
    TagOutcome outcome;
    ASSERT_TRUE(tagDocument(path, fakeAnalysis, outcome, error)) << error.message;
    Document tagged;
    ASSERT_TRUE(tagged.open(outcome.outputPath, fc.format, error)) << error.message;
    EXPECT_EQ(tagged.paragraphs()[0].text, fakeAnalysis(rows[0]));
    // An empty paragraph is not passed through the analysis, which would have returned a pair of
    // brackets.
    EXPECT_EQ(tagged.paragraphs()[1].text, "");
  }
  TempFolder dir;
  Error error;
  // An extension that names no document format is refused before anything is created.
  EXPECT_FALSE(writeRowsAsDocument(rows, dir.file("rows.txt"), error));
  EXPECT_TRUE(dir.names().empty());
}

TEST(DocumentZip, RewriteCopiesUnchangedEntriesAndReplacesTheNamedOnes) {
  // A long unchanged prefix (libzip may reuse it in place) and a replaced last entry.
  std::string big;
  // The counter is a long because the product reaches 299999 * 7919 = 2375692081, beyond a 32-bit
  // int. Since 7919 leaves 15 when divided by 26, the letters repeat every 26 bytes and use the
  // whole alphabet.
  for (long i = 0; i < 300000; ++i) big += static_cast<char>('a' + (i * 7919) % 26);
  for (const char* replaced : {"last.xml", "first.bin"}) {
    SCOPED_TRACE(replaced);
    std::string original = testing::zipOf({{"first.bin", big}, {"middle", "m"}, {"last.xml", "<a/>"}});
    std::string out, error;
    ASSERT_TRUE(rewriteZip(original, {{replaced, "<b/>"}}, out, error)) << error;
    std::map<std::string, std::string> parts = partsOf(out);
    EXPECT_EQ(parts["middle"], "m");
    EXPECT_EQ(parts[replaced], "<b/>");
    EXPECT_EQ(parts["first.bin"], std::string(replaced) == "first.bin" ? "<b/>" : big);
    EXPECT_EQ(parts["last.xml"], std::string(replaced) == "last.xml" ? "<b/>" : "<a/>");
  }
}

// ---------------------------------------------------------------- bad input

std::string withDocumentXml(const std::string& xml) { return testing::zipOf(testing::docxEntries(xml)); }

// The n extra entries come on top of those of a complete fixture, so 50 of them pass the limit of
// 40 whatever the fixture holds.
std::string manyEntries(std::size_t n) {
  Entries e = testing::docxEntries(testing::docxDocument(testing::docxBody()));
  for (std::size_t i = 0; i < n; ++i) e.push_back({"extra/" + std::to_string(i), "x"});
  return testing::zipOf(e);
}

std::string withEntry(const std::string& name) {
  Entries e = testing::docxEntries(testing::docxDocument(testing::docxBody()));
  e.push_back({name, "x"});
  return testing::zipOf(e);
}

// The fixture with its main part encrypted inside the zip (traditional PKWARE).
std::string zipEncryptedDocx() {
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* src = zip_source_buffer_create(nullptr, 0, 0, &ze);
  zip_t* za = zip_open_from_source(src, ZIP_TRUNCATE, &ze);
  // zip_close gives up the archive's reference to the source. The extra one taken here keeps the
  // buffer alive, so that the finished bytes can be read from it afterwards.
  zip_source_keep(src);
  // zip_source_buffer with a last argument of 0 neither copies nor frees the data, and libzip
  // reads it only in zip_close, so the entries must live at least until then.
  static const Entries entries = testing::docxEntries(testing::docxDocument(testing::docxBody()));
  for (const auto& [name, data] : entries) {
    zip_int64_t i = zip_file_add(za, name.c_str(), zip_source_buffer(za, data.data(), data.size(), 0), 0);
    if (name == "word/document.xml") zip_file_set_encryption(za, static_cast<zip_uint64_t>(i), ZIP_EM_TRAD_PKWARE, "secret");
  }
  zip_close(za);
  std::string out;
  zip_source_open(src);
  // Seeking to the end and asking for the position gives the size; the source has to be rewound
  // before the read.
  zip_source_seek(src, 0, SEEK_END);
  out.resize(static_cast<std::size_t>(zip_source_tell(src)));
  zip_source_seek(src, 0, SEEK_SET);
  zip_source_read(src, out.data(), out.size());
  zip_source_close(src);
  zip_source_free(src);
  zip_error_fini(&ze);
  return out;
}

std::string encryptedOffice() {
  std::string b("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  // Pads the header to 1024 bytes, where the stream name EncryptedPackage follows in two bytes per
  // letter. The length 32, 16 letters times 2, must be given, since the string would otherwise end
  // at the first NUL.
  b.resize(1024, '\0');
  b += std::string("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
  b.resize(4096, '\0');
  return b;
}

TEST(DocumentBadInput, EachGivesAClearErrorAndWritesNothing) {
  const std::string fixture = testing::docxFixture();
  // Expanded, c would be 10 * 10 * 10 = 1000 letters, far below any limit here. The expected
  // message names the document type declaration, so the declaration alone is refused, whatever its
  // entities hold.
  const std::string laughs = R"(<?xml version="1.0"?><!DOCTYPE w:document [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">]><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>&c;</w:t></w:r></w:p></w:body></w:document>)";
  const std::string external = R"(<?xml version="1.0"?><!DOCTYPE w:document [<!ENTITY e SYSTEM "file:///etc/passwd">]><w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>&e;</w:t></w:r></w:p></w:body></w:document>)";
  // The part of 2 << 20 spaces passes the first limit and the 50 extra entries pass the second.
  // The other rows have to stay under both, or they would fail for another reason than the one
  // they name.
  Limits small;
  small.maxPartBytes = 1 << 20;
  small.maxEntries = 40;
  // says is a piece of the expected message, which ties a row to its own cause and not just to any
  // failure. In the row cut before the directory, the missing 30 bytes include the closing record
  // of the zip, 22 bytes long when there is no archive comment.
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;
    const char* says;
  } cases[] = {
      {"empty", "a.docx", "", "empty"},
      {"plain text", "a.docx", "안녕하세요", "not a zip"},
      {"truncated", "a.docx", fixture.substr(0, fixture.size() / 2), "zip"},
      {"cut before the directory", "a.docx", fixture.substr(0, fixture.size() - 30), "zip"},
      {"no main part", "a.docx", testing::zipOf({{"[Content_Types].xml", "<Types/>"}}), "no part"},
      {"malformed xml", "a.docx", withDocumentXml("<w:document><w:body><w:p>"), "malformed XML"},
      {"not wordprocessing", "a.docx", withDocumentXml("<html/>"), "not a WordprocessingML"},
      {"entity expansion", "a.docx", withDocumentXml(laughs), "document type declaration"},
      {"external entity", "a.docx", withDocumentXml(external), "document type declaration"},
      {"part too large", "a.docx", withDocumentXml(testing::docxDocument(std::string(2 << 20, ' '))), "larger than 1 MB"},
      {"too many entries", "a.docx", manyEntries(50), "entries"},
      {"climbing entry name", "a.docx", withEntry("word/../../etc/passwd"), "unsafe name"},
      {"absolute entry name", "a.docx", withEntry("/etc/passwd"), "unsafe name"},
      {"password-protected docx", "a.docx", encryptedOffice(), "password-protected"},
      {"zip-encrypted part", "a.docx", zipEncryptedDocx(), "password-protected"},
      {"password-protected odt", "a.odt",
       testing::zipOf(testing::odtEntries(testing::odtContent(testing::odtText()),
                                          "application/vnd.oasis.opendocument.text",
                                          "<manifest:encryption-data manifest:checksum-type=\"SHA1\"/>")),
       "password-protected"},
      {"spreadsheet as odt", "a.odt",
       testing::zipOf(testing::odtEntries(testing::odtContent(""), "application/vnd.oasis.opendocument.spreadsheet")),
       "not an OpenDocument text"},
      {"odt without text body", "a.odt",
       testing::zipOf(testing::odtEntries("<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\"/>")),
       "no text body"},
      {"docx as odt", "a.odt", fixture, "no part \"content.xml\""},
      {"text file as doc", "a.doc", "그냥 글입니다\n", "not a Word document"},
      {"zip as doc", "a.doc", fixture, "zip package"},
      {"empty doc", "a.doc", "", "empty"},
      {"encrypted as doc", "a.doc", encryptedOffice(), "password-protected"},
      {"other compound file as doc", "a.doc", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(600, 'Z'),
       "without a Word document"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    const std::string path = dir.file(c.file);
    spit(path, c.bytes);
    TagOutcome outcome;
    Error error;
    EXPECT_FALSE(tagDocument(path, fakeAnalysis, outcome, error, "", small));
    // The detailed message names both the file and the cause, whereas windowMessage is the same
    // fixed text for every row.
    EXPECT_NE(error.message.find(path), std::string::npos) << error.message;
    EXPECT_NE(error.message.find(c.says), std::string::npos) << error.message;
    EXPECT_EQ(error.windowMessage, kOpenFailedMessage);
    // Only the input may be there: neither a tagged copy nor a work file survives a failure.
    EXPECT_EQ(dir.names(), std::vector<std::string>{c.file});
    std::string text;
    EXPECT_FALSE(readDocumentText(path, text, error, small));
  }
}

TEST(DocumentBadInput, DeepNestingIsReadWithoutRecursion) {
  // A reader that called itself once per level would run out of stack at 200000 levels. The two
  // loops add 13 and 14 bytes per level, about 5.4 million in all, so the test opens the document
  // with the default limits. Saving and opening it again takes the same depth through the writer.
  std::string body = "<w:p>";
  for (int i = 0; i < 200000; ++i) body += "<w:hyperlink>";
  body += "<w:r><w:t>깊다</w:t></w:r>";
  for (int i = 0; i < 200000; ++i) body += "</w:hyperlink>";
  body += "</w:p>";
  Document doc;
  Error error;
  ASSERT_TRUE(doc.openBytes(withDocumentXml(testing::docxDocument(body)), "deep", Format::Docx, error)) << error.message;
  ASSERT_EQ(doc.paragraphs().size(), 1u);
  EXPECT_EQ(doc.paragraphs()[0].text, "깊다");
  doc.replaceText(0, "얕다");
  std::string bytes;
  ASSERT_TRUE(doc.saveBytes(bytes, error));
  Document again;
  ASSERT_TRUE(again.openBytes(bytes, "deep", Format::Docx, error)) << error.message;
  EXPECT_EQ(again.paragraphs()[0].text, "얕다");
}

// ---------------------------------------------------------------- LibreOffice

struct EnvOverride {
  std::string name;
  std::string old;
  bool had;
  EnvOverride(const char* n, const std::string& value) : name(n) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. had
    // tells an unset variable from an empty one, so that the destructor can remove it again.
    const char* o = std::getenv(n);
    had = o != nullptr;
    if (had) old = o;
    setenv(n, value.c_str(), 1);
  }
  // Being a destructor, it also runs when a failed ASSERT leaves the test early, so the next test
  // sees the old environment.
  ~EnvOverride() {
    if (had) setenv(name.c_str(), old.c_str(), 1);
    else unsetenv(name.c_str());
  }
};

// Passes the first look at a .doc (compound file with a Word stream) and nothing more.
std::string compoundFileBytes() {
  std::string b("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  b.resize(1024, '\0');
  // WordDocument in two bytes per letter, 12 * 2 = 24, placed at offset 1024. Everything after it
  // is filler, so a test using these bytes depends on the converter and not on the first look at
  // the file.
  b += std::string("W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0", 24);
  b.resize(2048, '\x5a');
  return b;
}

TEST(DocumentOffice, WithoutLibreOfficeTheWindowMessagesAreGiven) {
  TempFolder dir;
  // Points to a file that does not exist, so the test behaves the same on a machine where
  // LibreOffice is installed.
  EnvOverride env("PRAMEK_SOFFICE", dir.file("no-such-soffice"));
  spit(dir.file("a.doc"), compoundFileBytes());
  TagOutcome outcome;
  Error error;
  EXPECT_FALSE(tagDocument(dir.file("a.doc"), fakeAnalysis, outcome, error));
  EXPECT_EQ(error.windowMessage, kOpenFailedMessage);
  EXPECT_NE(error.message.find(dir.file("a.doc")), std::string::npos);
  EXPECT_NE(error.message.find("LibreOffice is not installed"), std::string::npos) << error.message;
  // Set when there is no converter to run; a converter that runs and fails leaves it false, as the
  // next test shows.
  EXPECT_TRUE(error.wordProcessorUnavailable);
  std::string text;
  EXPECT_FALSE(readDocumentText(dir.file("a.doc"), text, error));
  EXPECT_EQ(error.windowMessage, kOpenFailedMessage);
  EXPECT_FALSE(writeRowsAsDocument({"가"}, dir.file("b.doc"), error));
  EXPECT_EQ(error.windowMessage, kDispatchFailedMessage);
  EXPECT_NE(error.message.find(dir.file("b.doc")), std::string::npos);
  EXPECT_EQ(dir.names(), std::vector<std::string>{"a.doc"});
}

// Converters that fail in the ways LibreOffice does: an exit status, or success without
// the output file (its answer to an input it cannot load).
TEST(DocumentOffice, FailedConversionsAreReported) {
  // The first script exits with 0 but creates no file, so success has to be judged by the output
  // file, and what it printed becomes the message. The second gives a status and a line on stderr,
  // and both are reported. In the third the shell kills itself, $$ being its own process id, which
  // leaves a signal and no exit status.
  struct Case {
    const char* script;
    const char* says;
  } cases[] = {
      {"#!/bin/sh\necho 'Error: source file could not be loaded'\nexit 0\n",
       "LibreOffice could not convert the file: Error: source file could not be loaded"},
      {"#!/bin/sh\necho broken >&2\nexit 3\n", "LibreOffice failed (exit status 3): broken"},
      {"#!/bin/sh\nkill -9 $$\n", "ended by signal 9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TempFolder dir;
    const std::string fake = dir.file("soffice");
    spit(fake, c.script);
    chmod(fake.c_str(), 0755);
    EnvOverride env("PRAMEK_SOFFICE", fake);
    spit(dir.file("a.doc"), compoundFileBytes());
    TagOutcome outcome;
    Error error;
    EXPECT_FALSE(tagDocument(dir.file("a.doc"), fakeAnalysis, outcome, error));
    EXPECT_EQ(error.windowMessage, kOpenFailedMessage);
    EXPECT_NE(error.message.find(dir.file("a.doc") + ": "), std::string::npos) << error.message;
    EXPECT_NE(error.message.find(c.says), std::string::npos) << error.message;
    // The converter was found and started here, so the failure belongs to the conversion.
    EXPECT_FALSE(error.wordProcessorUnavailable);
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.doc", "soffice"}));
  }
}

TEST(DocumentOffice, AHangingConverterIsStoppedAtTheTimeLimit) {
  TempFolder dir;
  const std::string fake = dir.file("soffice");
  spit(fake, "#!/bin/sh\nsleep 60\n");
  chmod(fake.c_str(), 0755);
  EnvOverride env("PRAMEK_SOFFICE", fake);
  spit(dir.file("a.doc"), compoundFileBytes());
  Limits limits;
  // One second against a script that sleeps for 60. The bound of 20 seconds lies between the two:
  // it leaves room for a slow machine, yet a converter that was waited for to its end would exceed
  // it.
  limits.officeSeconds = 1;
  TagOutcome outcome;
  Error error;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(tagDocument(dir.file("a.doc"), fakeAnalysis, outcome, error, "", limits));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  EXPECT_NE(error.message.find("did not finish within 1 s"), std::string::npos) << error.message;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"a.doc", "soffice"}));
}

class DocumentWithOffice : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, so the tests of this fixture are reported
    // as skipped, not failed, without LibreOffice.
    if (!officeAvailable()) GTEST_SKIP() << "LibreOffice is not installed";
  }
};

TEST_F(DocumentWithOffice, DocRoundTripTagsTheEligibleParagraphs) {
  TempFolder dir;
  spit(dir.file("report.docx"), testing::docxFixture());
  std::string doc, error;
  // The .doc input is made from the DOCX fixture by the converter itself. A failure here ends the
  // test at once, since everything below needs that file.
  ASSERT_TRUE(convertWithOffice(dir.file("report.docx"), dir.path, "doc", "MS Word 97", doc, error)) << error;
  ASSERT_EQ(doc, dir.file("report.doc"));
  // A name that looks like an option reaches LibreOffice as no argument at all.
  fs::rename(doc, dir.file("-report.doc"));
  doc = dir.file("-report.doc");
  const std::string original = slurp(doc);

  TagOutcome outcome;
  Error err;
  ASSERT_TRUE(tagDocument(doc, fakeAnalysis, outcome, err)) << err.message;
  EXPECT_EQ(outcome.outputPath, dir.file("-reporttag.doc"));
  EXPECT_EQ(outcome.tagged, 2u);
  EXPECT_EQ(slurp(doc), original);

  // Read back through a second conversion: the analyses are there, the table is not touched.
  std::string back;
  ASSERT_TRUE(convertWithOffice(outcome.outputPath, dir.file("back"), "docx", "MS Word 2007 XML", back, error)) << error;
  Document tagged;
  ASSERT_TRUE(tagged.open(back, Format::Docx, err)) << err.message;
  // Paragraphs are gathered by their reason and not compared by index, so the test does not depend
  // on how many paragraphs the two conversions leave around them.
  std::vector<std::string> eligible, inTable;
  for (const Paragraph& p : tagged.paragraphs()) {
    if (p.eligible()) eligible.push_back(p.text);
    if (p.reason == Ineligible::InTable) inTable.push_back(p.text);
  }
  EXPECT_EQ(eligible, (std::vector<std::string>{"분석(아버지가 방에 들어가신다.)", "분석(나는 학교에\t간다.)"}));
  EXPECT_EQ(inTable, std::vector<std::string>{"표 안의 문장"});
  std::string text;
  ASSERT_TRUE(readDocumentText(outcome.outputPath, text, err)) << err.message;
  EXPECT_EQ(text, "분석(아버지가 방에 들어가신다.)\r분석(나는 학교에\t간다.)\r");
}

TEST_F(DocumentWithOffice, TaggedDocxOpensInLibreOffice) {
  // The test needs a second program besides LibreOffice; a shell status other than 0 means that it
  // is not there.
  if (system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
  TempFolder dir;
  spit(dir.file("report.docx"), testing::docxFixture());
  TagOutcome outcome;
  Error err;
  ASSERT_TRUE(tagDocument(dir.file("report.docx"), fakeAnalysis, outcome, err)) << err.message;
  std::string pdf, error;
  ASSERT_TRUE(convertWithOffice(outcome.outputPath, dir.file("pdf"), "pdf", "", pdf, error)) << error;
  const std::string txt = dir.file("report.txt");
  ASSERT_EQ(system(("pdftotext -enc UTF-8 '" + pdf + "' '" + txt + "'").c_str()), 0);
  const std::string text = slurp(txt);
  // The texts are cut where the document has a tab or a break, because the layout in the PDF
  // decides what stands there. The footnote body and the header line are not among the paragraphs
  // of kExpected, so they show that the rest of the document survived as well.
  for (const char* expected : {"분석(아버지가 방에 들어가신다.)", "분석(나는 학교에", "표 안의 문장",
                               "둘째 줄", "각주가 달린 문장", "각주 내용", "머리글 문장"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

TEST_F(DocumentWithOffice, RowsAsDocAndParallelConversions) {
  TempFolder dir;
  const std::vector<std::string> rows = {"첫째 문장이다.", "둘째 문장이다."};
  Error err;
  ASSERT_TRUE(writeRowsAsDocument(rows, dir.file("rows.doc"), err)) << err.message;
  ASSERT_TRUE(writeRowsAsDocument({"셋째 문장이다."}, dir.file("other.doc"), err)) << err.message;
  // Each conversion has a profile of its own, so two run at once.
  std::string a, b;
  // Each thread has its own text, error and flag, so nothing is shared while both run; the main
  // thread looks at them only after the two joins.
  Error ea, eb;
  bool okA = false, okB = false;
  std::thread ta([&] { okA = readDocumentText(dir.file("rows.doc"), a, ea); });
  std::thread tb([&] { okB = readDocumentText(dir.file("other.doc"), b, eb); });
  ta.join();
  tb.join();
  // The results are checked here and not inside the threads, because a failed ASSERT only returns
  // from the function it stands in.
  ASSERT_TRUE(okA) << ea.message;
  ASSERT_TRUE(okB) << eb.message;
  EXPECT_EQ(a, "첫째 문장이다.\r둘째 문장이다.\r");
  EXPECT_EQ(b, "셋째 문장이다.\r");
}

}  // namespace
}  // namespace pramek::document

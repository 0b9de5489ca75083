// Documents in the file commands, over the fixture engine.
#include "batch/document_analysis.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "batch/batch_fixture.h"
#include "batch/file_analysis.h"
#include "document/document.h"
#include "engine/driver.h"

namespace pramek {
namespace {

using testing::EngineFixture;

// The paragraphs a document holds, with their texts.
std::vector<std::string> paragraphsOf(const std::string& path) {
  // The checks are EXPECTs because a fatal ASSERT cannot be used in a function that returns a
  // value. Empty paragraphs stay in the list as empty strings.
  document::Format format;
  EXPECT_TRUE(document::formatOf(path, format));
  document::Document doc;
  document::Error error;
  EXPECT_TRUE(doc.open(path, format, error)) << error.message;
  std::vector<std::string> out;
  for (const auto& p : doc.paragraphs()) out.push_back(p.text);
  return out;
}

// An analysis ends with a line end that a document paragraph does not hold. Trailing CR and LF go
// in any mix, so "a\r\n" becomes "a"; those inside the text stay.
std::string withoutLineEnds(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

TEST_F(EngineFixture, DocumentParagraphsAreAnalyzedAsTextIs) {
  start();
  // The analyzer works on the engine that start() creates, so start() has to come first. It takes
  // and returns UTF-8.
  document::Analyzer analyze = paragraphAnalyzer(*engine_);
  // The same words through the text way give the same analysis.
  std::string viaText;
  // The text way works in CP949, hence the conversion going in and coming out.
  analyzeToText(*engine_, utf8ToCp949("나는 간다"), nullptr, viaText);
  EXPECT_EQ(analyze("나는 간다"), cp949ToUtf8(viaText));
  // Characters outside CP949 come back unchanged.
  EXPECT_NE(analyze("😀 나는").find("😀"), std::string::npos) << analyze("😀 나는");

  for (const char* name : {"report.docx", "report.odt"}) {
    SCOPED_TRACE(name);
    document::Error error;
    // The empty middle row checks that a blank paragraph keeps its place in the result.
    ASSERT_TRUE(document::writeRowsAsDocument({"나는 간다", "", "너도 와"}, path(name), error)) << error.message;
    DriverOutcome run = analyzeChosenFile(*engine_, path(name));
    EXPECT_TRUE(run.ok()) << run.error;
    // The result goes into a new document, so no text is handed back.
    EXPECT_EQ(run.text, "");
    const std::string tagged = resultNameOf(path(name));
    EXPECT_EQ(paragraphsOf(tagged), (std::vector<std::string>{withoutLineEnds(analyze("나는 간다")), "",
                                                               withoutLineEnds(analyze("너도 와"))}));
    // The .tag suffix belongs to text files; a document's result gets its name from resultNameOf.
    EXPECT_FALSE(exists(path(name) + ".tag"));
  }
}

TEST_F(EngineFixture, DroppedFilesMixTextAndDocuments) {
  start();
  putCp949("a.txt", "나는 간다\n");
  document::Error error;
  ASSERT_TRUE(document::writeRowsAsDocument({"너도 와"}, path("b.docx"), error));
  // The damaged file stands between two good ones in the run, to show that the batch goes on after
  // it.
  put("c.docx", "not a document");
  std::string log, errors;
  EXPECT_EQ(analyzeDroppedFiles(*engine_, {path("a.txt"), path("c.docx"), path("b.docx")}, log, errors), 1);
  // The text file's entry, then the document's result name; the damaged one only in errors.
  const std::string first = path("a.txt.tag") + "\t분석 완료..\r\n";
  ASSERT_EQ(log.rfind(first, 0), 0u) << log;
  const std::string rest = log.substr(first.size());
  const std::size_t end = rest.find("\r\n");
  EXPECT_TRUE(testing::isTimeText(rest.substr(0, end))) << rest;
  // Comparing the whole remainder also proves that c.docx has no log entry and that no second time
  // line follows.
  EXPECT_EQ(rest.substr(end + 2), path("btag.docx") + "\t분석 완료..\r\n");
  EXPECT_NE(errors.find(path("c.docx") + ": not a .docx document"), std::string::npos) << errors;
  EXPECT_TRUE(exists(path("btag.docx")));
  EXPECT_FALSE(exists(path("ctag.docx")));
}

// The text file's entry with its time, then the .doc's tagged copy.
TEST_F(EngineFixture, DroppedTextAndDocFiles) {
  if (!document::officeAvailable()) GTEST_SKIP() << "LibreOffice is not installed";
  start();
  putCp949("a.txt", "나는 간다\n");
  document::Error error;
  ASSERT_TRUE(document::writeRowsAsDocument({"너도 와"}, path("b.doc"), error)) << error.message;
  std::string log, errors;
  EXPECT_EQ(analyzeDroppedFiles(*engine_, {path("a.txt"), path("b.doc")}, log, errors), 0) << errors;
  const std::string head = path("a.txt.tag") + "\t분석 완료..\r\n";
  const std::string tail = path("btag.doc") + "\t분석 완료..\r\n";
  ASSERT_GT(log.size(), head.size() + tail.size()) << log;
  EXPECT_EQ(log.substr(0, head.size()), head);
  // The time's length varies, so it is what remains between head and tail, less two for its own
  // line end: "time 12" leaves 7 characters.
  EXPECT_TRUE(testing::isTimeText(log.substr(head.size(), log.size() - head.size() - tail.size() - 2))) << log;
  EXPECT_EQ(log.substr(log.size() - tail.size() - 2), "\r\n" + tail);
  std::string text;
  ASSERT_TRUE(document::readDocumentText(path("btag.doc"), text, error)) << error.message;
  // The text read back closes its paragraph with a carriage return, which takes the place of the
  // analysis's own line end.
  EXPECT_EQ(text, withoutLineEnds(paragraphAnalyzer(*engine_)("너도 와")) + "\r");
}

TEST_F(EngineFixture, WithoutLibreOfficeTheBatchEndsAtTheDoc) {
  start();
  const char* old = std::getenv("PRAMEK_SOFFICE");
  // The value is copied because setenv may invalidate the pointer from getenv. Afterwards old only
  // tells whether the variable was set.
  const std::string saved = old ? old : "";
  // Nothing was written under this name, so the lookup fails even on a machine that has
  // LibreOffice.
  setenv("PRAMEK_SOFFICE", path("no-soffice").c_str(), 1);
  std::string doc("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  doc.resize(512, '\0');
  // The explicit length is needed because the text holds zero bytes: 12 letters of two bytes each
  // make 24. The padding above places them at offset 512.
  doc += std::string("W\0o\0r\0d\0D\0o\0c\0u\0m\0e\0n\0t\0", 24);
  put("x.doc", doc);
  putCp949("y.txt", "나는\n");
  std::string log, errors;
  bool missing = false;
  // Unlike the damaged document, which gives 1 and lets the batch continue, a missing LibreOffice
  // gives 2 and ends it at once.
  EXPECT_EQ(analyzeDroppedFiles(*engine_, {path("x.doc"), path("y.txt")}, log, errors, &missing), 2);
  // Restored before the checks, since the environment is shared by the whole process and later
  // tests read it.
  if (old) setenv("PRAMEK_SOFFICE", saved.c_str(), 1);
  else unsetenv("PRAMEK_SOFFICE");
  EXPECT_TRUE(missing);
  EXPECT_EQ(log, "");
  EXPECT_NE(errors.find(path("x.doc") + ": LibreOffice is not installed"), std::string::npos) << errors;
  // Two files were given and the run ended at the first, which leaves one.
  EXPECT_NE(errors.find("the remaining 1 file(s) were not analyzed"), std::string::npos) << errors;
  EXPECT_FALSE(exists(path("y.txt.tag")));
  EXPECT_FALSE(exists(path("xtag.doc")));
}

}  // namespace
}  // namespace pramek

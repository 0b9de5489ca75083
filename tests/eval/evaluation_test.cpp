/*
 * Checks the scoring of tagger output against an answer file, from the comparison of two analyses
 * up to a full run that tags a file first. Korean text is written here in UTF-8 and turned into
 * CP949 for the files and for sameAnalysis, while the reports come back as UTF-8. ScoreTest writes
 * the tagged file by hand, so each count can be worked out from its input. EvaluateTest lets the
 * engine produce the tagged file and then scores it.
 */
#include "eval/evaluation.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "batch/batch_fixture.h"
#include "engine/fixture.h"
#include "text/codepage.h"

namespace pramek {
namespace {

// The answer comes first and the system output second, both in CP949. A swap of 았/었 or 아/어 is
// accepted in either direction, but a differing tag is not.
TEST(SameAnalysis, Table) {
  struct Case {
    const char* answer;
    const char* system;
    bool same;
  };
  const Case cases[] = {
      {"나/NP+는/JX", "나/NP+는/JX", true},
      {"잡/VV+았/EP+다/EF", "잡/VV+었/EP+다/EF", true},
      {"먹/VV+었/EP+다/EF", "먹/VV+았/EP+다/EF", true},
      {"잡/VV+아/EC", "잡/VV+어/EC", true},
      {"먹/VV+어/EC", "먹/VV+아/EC", true},
      // Only the first pair that applies is forgiven.
      {"잡/VV+았/EP+아/EC", "잡/VV+었/EP+어/EC", false},
      {"나/NP+는/JX", "나/NN+는/JX", false},
      {"잡/VV+았/EP+다/EF", "잡/VV+았/EP+다/EC", false},
      // 았 in the answer but no 었 in the system output: the 아/어 pairs do not apply.
      {"잡/VV+았/EP", "잡/VV+겠/EP", false},
      {"", "", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(sameAnalysis(utf8ToCp949(c.answer), utf8ToCp949(c.system)), c.same)
        << c.answer << " / " << c.system;
}

// The last five characters of the path go behind a fixed stem: "/d/test_sentence_03.txt" ends in
// "3.txt", which gives "answer_0" + "3.txt".
TEST(TestSetNames, BuiltFromTheFolderAndTheLastFiveCharacters) {
  TestSetNames n = testSetNames("/d/test_sentence_03.txt");
  EXPECT_EQ(n.tagged, "/d/test_sentence_03.txt.tag");
  EXPECT_EQ(n.answer, "/d/answer_03.txt");
  EXPECT_EQ(n.result, "/d/result_03.txt");
  // The stem of the given name is dropped: "other.txt" ends in "r.txt", so the names point to set
  // "0r" and not to the given file.
  n = testSetNames("/d/other.txt");
  EXPECT_EQ(n.tagged, "/d/test_sentence_0r.txt.tag");
  EXPECT_EQ(n.answer, "/d/answer_0r.txt");
  // A path of exactly five characters without a folder is the shortest case here, and the result
  // gets no folder either.
  n = testSetNames("1.txt");
  EXPECT_EQ(n.result, "result_01.txt");
}

class ScoreTest : public ::testing::Test {
 protected:
  // The folder is named after the running test, so the tests of this fixture do not meet each
  // other's files.
  ScoreTest() : fx_(std::string("score_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()) {}
  // Binary mode keeps the line ends as given. The temporary stream closes at the end of the
  // statement, so the file is complete before scoring reads it.
  void put(const std::string& name, const std::string& utf8) {
    std::ofstream(fx_.path(name), std::ios::binary) << utf8ToCp949(utf8);
  }
  std::string result(const std::string& name) {
    return cp949ToUtf8(testing::slurpFile(fx_.path(name)));
  }
  testing::FixtureDir fx_;
};

TEST_F(ScoreTest, ReportAndResultFileByteForByte) {
  put("test_sentence_01.txt", "나는 간다\n너도 잡았다\n");
  put("answer_01.txt", "나/NP+는/JX 가/VV+ㄴ다/EF\n너/NP+도/JX 잡/VV+았/EP+다/EF\n");
  // Each sentence takes three lines: the analyses, the marks and the statuses. Mark i belongs to
  // the boundary after eojeol i, so "AA" stands right of the first eojeol and left of the second.
  put("test_sentence_01.txt.tag",
      "나/NP+는/JX 가/VV+는다/EF\nAA zz\nFWD FWD_sy\n"
      "너/NN+도/JX 잡/VV+었/EP+다/EF\nAD zz\nGuess FWD\n");
  std::string error;
  std::string report = scoreTestSet(fx_.path("test_sentence_01.txt"), &error);
  EXPECT_EQ(error, "");
  // A share over no eojeol shows a dash (an en dash in the UTF-8 report, a hyphen in the
  // CP949 result file), never NaN.
  const std::string n4 = "–", n2 = "–", nr = "-";
  // 잡았다 counts as right through the 았/었 swap, which makes FWD 2/2 and the total 2 of 4. The second
  // rate leaves out the _sy statuses: 2 right of 3 is 66.6667%. In the mark table, AA has a right
  // eojeol on its left (100.00) and a wrong one on its right (0.00).
  EXPECT_EQ(report,
            "총 어절 수 : 4\r\n"
            "정답과 일치한 어절 수 : 2\r\n"
            "전체 시스템 정확률 : 50.0000%\r\n"
            "순수 한글 어절 정확률 : 66.6667%\r\n"
            "\r\n"
            "noHan 0/0 = " + n4 + "\r\n"
            "noHan_sy 0/0 = " + n4 + "\r\n"
            "FWD 2/2 = 100.0000\r\n"
            "FWD_sy 0/1 = 0.0000\r\n"
            "Guess 0/1 = 0.0000\r\n"
            "Guess_sy 0/0 = " + n4 + "\r\n"
            "uk 0/0 = " + n4 + "\r\n"
            "uk_sy 0/0 = " + n4 + "\r\n"
            "bi 정확률\t\r\nAA왼\tAA오\tAD왼\tAD오\tLD왼\tLD오\tno왼\tno오\tzz왼\tzz오\r\n"
            "100.00\t0.00\t0.00\t100.00\t" + n2 + "\t" + n2 + "\t" + n2 + "\t" + n2 +
            "\t50.00\t100.00\r\n\r\n");
  // Each wrong eojeol is listed with its sentence and position, answer, system output, left mark,
  // right mark and status. The first eojeol of a sentence has no mark before it and shows "fi".
  // Lines end in a bare line feed here, unlike in the report.
  EXPECT_EQ(result("result_01.txt"),
            "1 2\n나는 간다\n정: 가/VV+ㄴ다/EF\n테: 가/VV+는다/EF\nAA zz FWD_sy\n\n"
            "2 1\n너도 잡았다\n정: 너/NP+도/JX\n테: 너/NN+도/JX\nfi AD Guess\n\n"
            "총 어절 수 : 4\n총 다른 어절 수 : 2\n정확도 : 50.0000\n\n"
            "총 noHan 횟수 : 0\n총 noHan_sy 횟수 : 0\n총 FWD 횟수 : 2\n총 FWD_sy 횟수 : 1\n"
            "총 Guess 횟수 : 1\n총 Guess_sy 횟수 : 0\n총 uk 횟수 : 0\n총 uk_sy 횟수 : 0\n"
            "틀린 noHan 횟수 : 0\n틀린 noHan_sy 횟수 : 0\n틀린 FWD 횟수 : 0\n틀린 FWD_sy 횟수 : 1\n"
            "틀린 Guess 횟수 : 1\n틀린 Guess_sy 횟수 : 0\n틀린 uk 횟수 : 0\n틀린 uk_sy 횟수 : 0\n"
            "noHan 정확률 : " + nr + "\nnoHan_sy 정확률 : " + nr +
            "\nFWD 정확률 : 100.00\nFWD_sy 정확률 : 0.00\nGuess 정확률 : 0.00\n"
            "Guess_sy 정확률 : " + nr + "\nuk 정확률 : " + nr + "\nuk_sy 정확률 : " + nr + "\n"
            "AA개수 1 오답 왼쪽 0 오른쪽 1\nAD개수 1 오답 왼쪽 1 오른쪽 0\n"
            "LD개수 0 오답 왼쪽 0 오른쪽 0\nno개수 0 오답 왼쪽 0 오른쪽 0\n"
            "zz개수 2 오답 왼쪽 1 오른쪽 0\n\n");
}

TEST_F(ScoreTest, ShortAnswerAndShortTaggedLines) {
  // Three test lines, one answer line without a line end (its last byte is kept), and
  // a tagged sentence with fewer eojeol than its answer.
  put("test_sentence_02.txt", "나는 간다\n너도 와\n학교\n");
  // 학교/NNG has no tagged partner and does not enter the total, which stays at 2. The empty mark
  // and status lines do not keep the first two eojeol from being counted.
  put("answer_02.txt", "나/NP+는/JX 가/VV+ㄴ다/EF 학교/NNG");
  put("test_sentence_02.txt.tag", "나/NP+는/JX 가/VV+ㄴ다/EF\n\n\n");
  std::string report = scoreTestSet(fx_.path("test_sentence_02.txt"));
  EXPECT_EQ(report.substr(0, report.find("전체")),
            "총 어절 수 : 2\r\n정답과 일치한 어절 수 : 2\r\n");
  EXPECT_NE(report.find("전체 시스템 정확률 : 100.0000%\r\n"), std::string::npos);
  // The file has to begin with the totals, which proves that no wrong eojeol was listed before
  // them.
  EXPECT_EQ(result("result_02.txt").rfind("총 어절 수 : 2\n총 다른 어절 수 : 0\n", 0), 0u);
}

TEST_F(ScoreTest, MissingFilesGiveOpenFailure) {
  put("test_sentence_04.txt", "나는\n");
  // The tagged file is present, so the answer file is the one that cannot be opened, and the error
  // must name it.
  put("test_sentence_04.txt.tag", "나/NP+는/JX\n\n\n");
  std::string error;
  EXPECT_EQ(scoreTestSet(fx_.path("test_sentence_04.txt"), &error), "열기 실패");
  EXPECT_NE(error.find("answer_04.txt"), std::string::npos) << error;
  // A failed run must not leave a result file that could be taken for a score.
  EXPECT_FALSE(testing::fileExists(fx_.path("result_04.txt")));
  EXPECT_EQ(scoreTestSet(fx_.path("absent.txt")), "열기 실패");
}

class EvaluateTest : public testing::EngineFixture {};

TEST_F(EvaluateTest, TagsWithThePoolThenScores) {
  start();
  putCp949("test_sentence_01.txt", "나는 간다\n너도 와\n");
  putCp949("answer_01.txt", "나/NP+는/JX 가/VV+ㄴ다/EF\n너/NP+도/JX 오/VV+어/EF\n");
  std::FILE* messages = std::tmpfile();
  std::string error;
  // The answer has 오/VV+어/EF where the tagger gives 오/VV+아/EF; the swap is forgiven, so all 4
  // eojeol count as right. The 8 is the number of threads.
  std::string report = evaluateChosenFile(config(), dictionarySet(), path("test_sentence_01.txt"), &error, 8, messages);
  EXPECT_EQ(error, "");
  EXPECT_EQ(report.rfind("총 어절 수 : 4\r\n정답과 일치한 어절 수 : 4\r\n전체 시스템 정확률 : 100.0000%\r\n", 0), 0u)
      << report;
  const std::string tail = "\r\n멀티 스레드 결과입니다.\r\n";
  ASSERT_GT(report.size(), tail.size());
  EXPECT_EQ(report.substr(report.size() - tail.size()), tail);
  // The report ends with a time and the fixed closing line. Once that line is cut off, the time is
  // what follows the last line end.
  const std::string tagText = report.substr(0, report.size() - tail.size());
  EXPECT_TRUE(testing::isTimeText(tagText.substr(tagText.rfind("\r\n") + 2))) << tagText;
  EXPECT_EQ(cp949ToUtf8(slurp(path("test_sentence_01.txt.tag"))),
            "나/NP+는/JX 가/VV+ㄴ다/EF\n\n\n너/NP+도/JX 오/VV+아/EF\n\n\n");
  // The start messages must come in thread order, 0 to 7, although the threads run in parallel.
  std::rewind(messages);
  char line[64];
  for (int j = 0; j < 8; ++j) {
    ASSERT_NE(std::fgets(line, sizeof line, messages), nullptr);
    EXPECT_EQ(std::string(line), "thread " + std::to_string(j) + " start\n");
  }
  std::fclose(messages);

  // A test file named otherwise is tagged, but scored from the test_sentence_0 names.
  putCp949("mine.txt", "나는\n");
  // "mine.txt" ends in "e.txt", so scoring looks for set "0e", which does not exist here. Tagging
  // has already run by then, so mine.txt.tag is there despite the failure.
  report = evaluateChosenFile(config(), dictionarySet(), path("mine.txt"), &error, 2, nullptr);
  EXPECT_EQ(report.rfind("열기 실패", 0), 0u);
  EXPECT_TRUE(exists(path("mine.txt.tag")));
}

}  // namespace
}  // namespace pramek

// The correction workbench in the main window, against the shipped dictionary: loading,
// stepping, marking, corrections, saving and resuming, and bad input.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTreeWidget>
#include <sys/stat.h>
#include <unistd.h>

#include "gui_test_support.h"
#include "pramek/pramek.h"
#include "workbench.h"

using namespace pramek::gui;
using namespace pramek::gui::test;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The units are copied as they lie in memory, so the result matches the FF FE mark on a
// little-endian host only. size() counts 16-bit units, hence the factor 2. Without the mark the
// bytes can serve as a fragment to look for inside a larger file.
QByteArray utf16(const QString& text, bool bom = true) {
  QByteArray b = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
  b.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  return b;
}

// Three sentences whose analyses the shipped dictionary gives as below.
const char* kS0 = "나는 간다.";
// Eojeol are separated by spaces, morphemes by +, a morpheme from its tag by a slash, and __01 is
// a sense number. The tests compare these strings exactly, so a dictionary change that alters one
// analysis breaks many of them at once.
const char* kR0 = "나__01/NP+는/JX 가__01/VV+ㄴ다/EF+./SF";
const char* kS1 = "학교에 간다.";
const char* kR1 = "학교/NNG+에/JKB 가__01/VV+ㄴ다/EF+./SF";
const char* kS2 = "뷁뛟은 좋다.";
// The first eojeol is a guess by the analyzer. That makes this the sentence of the three that gets
// a mark in the raw mode, and several tests rely on stepping stopping here.
const char* kR2 = "뷁뛟/NNG+은/JX 좋/VA+다/EF+./SF";

// The line ends are mixed on purpose: a plain \n, then \r\n, then \n again, so the tests that load
// this text also need both forms to be split correctly.
QString threeLines() { return u(kS0) + "\n" + u(kS1) + "\r\n" + u(kS2) + "\n"; }

}  // namespace

// Rows of the sentence list come in groups of four: the sentence, its result, the reference and
// one more row, with the text in column 1. Sentence n therefore starts at row 4n and its result is
// in row 4n + 1. The work file of x.txt is xing.txt and the finished one xend.txt. Each test makes
// its own folder and windows, so they can run in any order.
class WorkbenchTest : public QObject {
  Q_OBJECT

  QString col1(TestWindow& w, int row) { return w.sentenceList()->topLevelItem(row)->text(1); }

 private slots:
  // Qt Test calls this first and then runs the slot of the same name once per row. The expected
  // row count is four times the number of groups, which is how the layout choice shows up in the
  // checks.
  void loadsGroupsOfFourInEveryEncoding_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("log");
    QTest::addColumn<int>("rows");
    QTest::newRow("utf-16 raw") << utf16(threeLines()) << true << u("unicode LE 파일. 걸린시간 ") << 12;
    QTest::newRow("utf-8") << threeLines().toUtf8() << true << u("utf-8 파일. 걸린시간 ") << 12;
    // B3 cannot begin a UTF-8 character, so these bytes can't be read as UTF-8. The text has three
    // lines but the middle one is empty and makes no group: two groups, 8 rows.
    QTest::newRow("cp949") << QByteArray("\xB3\xAA\xB4\xC2 \xB0\xA3\xB4\xD9.\n\n\xB3\xAA\xB4\xC2\r\n") << true
                           << u("ansi 파일. 걸린시간 ") << 8;
    // A Sejong file takes its lines in pairs; the second of each pair is the reference.
    QTest::newRow("utf-16 sejong") << utf16(u(kS0) + "\n" + u(kR0) + "\n" + u(kS1) + "\n" + u(kR1) + "\n")
                                   << false << u("걸린시간 ") << 8;
    // An ANSI file always takes the raw layout, whatever the mode.
    QTest::newRow("cp949 sejong mode") << QByteArray("\xB3\xAA\xB4\xC2\n\xB0\xA3\xB4\xD9\n") << false
                                       << u("ansi 파일. 걸린시간 ") << 8;
  }
  // Goes through the window's open action instead of loadFile, so the mode comes from
  // corpusIsTagged and the path from the file dialog's answer.
  void loadsGroupsOfFourInEveryEncoding() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, raw);
    QFETCH(QString, log);
    QFETCH(int, rows);
    QTemporaryDir dir;
    writeBytes(dir.path() + "/a.txt", bytes);
    TestWindow w(shippedConfig());
    w.recordWorkbench = false;
    w.corpusIsTagged = !raw;
    w.fileAnswer = dir.path() + "/a.txt";
    w.onWorkbenchOpenFile();
    QCOMPARE(w.sentenceList()->topLevelItemCount(), rows);
    // Only the first row of a group carries the number in column 0; the other three must stay
    // blank there. Row 4 shows 1, for example, and rows 5 to 7 show nothing.
    for (int g = 0; g < rows / 4; ++g) {
      QCOMPARE(w.sentenceList()->topLevelItem(g * 4)->text(0), QString::number(g));
      for (int r = 1; r < 4; ++r) QCOMPARE(w.sentenceList()->topLevelItem(g * 4 + r)->text(0), QString());
    }
    // The elapsed time differs from run to run, so only the text before it and the unit at the end
    // are compared.
    QVERIFY2(w.logPane()->toPlainText().startsWith(log), qPrintable(w.logPane()->toPlainText()));
    QVERIFY(w.logPane()->toPlainText().endsWith(u("초")));
    QCOMPARE(w.tabs()->currentIndex(), 2);
    QCOMPARE(w.currentFile, dir.path() + "/aing.txt");
    // One group before the first. A step adds 4, so the first one lands on row 0 without a special
    // case for a fresh file.
    QCOMPARE(w.workbench()->currentRow, -4);
    // The raw layout is checked by the raw rules, whatever the mode asked for.
    QCOMPARE(w.workbench()->rawMode, raw || !bytes.startsWith("\xFF"));
    // Only the Sejong row of the table gets in here. Its input lines go to rows 0 and 2 of the
    // group, which leaves row 1 free for the analyzer's result.
    if (!raw && bytes.startsWith("\xFF")) {
      QCOMPARE(col1(w, 0), u(kS0));
      QCOMPARE(col1(w, 2), u(kR0));
    }
    QVERIFY(w.messages.isEmpty());
  }

  // Two windows work on the same input one after the other. The first stops after two of three
  // sentences, so the second has to take its position and results from the work file alone.
  void stepsSavesAndResumesByteForByte() {
    QTemporaryDir dir;
    const QString in = dir.path() + "/b.txt";
    writeBytes(in, threeLines().toUtf8());
    {
      TestWindow w(shippedConfig());
      Workbench& wb = *w.workbench();
      wb.loadFile(in, true);
      w.onWorkbenchSentence();
      QCOMPARE(wb.currentRow, 0);
      QCOMPARE(col1(w, 1), u(kR0));
      QCOMPARE(wb.goodRow, 0);
      w.onWorkbenchSentence();
      QCOMPARE(col1(w, 5), u(kR1));
      w.onWorkbenchSave();
      QCOMPARE(w.messages.back(), dir.path() + "/bing.txt" + u("에 저장 되었습니다."));
      // The work file ends with the result of the current sentence. A blank line stands between
      // groups but not after the last one, and sentence 2 is absent because it has not been
      // reached.
      const QString expected = u(kS0) + "\r\n" + u(kR0) + "\r\n\r\n" + u(kS1) + "\r\n" + u(kR1) + "\r\n";
      QCOMPARE(readBytes(dir.path() + "/bing.txt"), utf16(expected));
    }
    {
      TestWindow w(shippedConfig());
      Workbench& wb = *w.workbench();
      wb.loadFile(in, true);
      QCOMPARE(w.messages, QStringList{u("작업중이던 파일이 있습니다.")});
      QCOMPARE(col1(w, 1), u(kR0));
      QCOMPARE(col1(w, 5), u(kR1));
      QCOMPARE(col1(w, 9), QString());
      // Resuming puts the position on the last group that has a stored result, not after it, so
      // the next step analyzes row 8.
      QCOMPARE(wb.currentRow, 4);
      w.onWorkbenchSentence();
      QCOMPARE(wb.currentRow, 8);
      QCOMPARE(col1(w, 9), u(kR2));
      // The guessed eojeol marks the sentence red.
      QCOMPARE(wb.stopRow, 8);
      // A sentence is either to be checked or good: stopRow holds the first kind and goodRow the
      // second, with -1 for none.
      QCOMPARE(wb.goodRow, -1);
      QCOMPARE(w.sentenceList()->topLevelItem(8)->background(1).color(), QColor(255, 150, 150));
      // There is no group after row 8, so this step only reports the end. The save that follows
      // then writes the finished file instead of the work file.
      w.onWorkbenchSentence();
      QCOMPARE(w.messages.back(), u("불러온 파일의 어절 분석이 끝났습니다."));
      w.onWorkbenchSave();
      // Done: the work file goes, the finished file holds every group's three lines.
      QVERIFY(!QFile::exists(dir.path() + "/bing.txt"));
      QCOMPARE(w.messages.back(), dir.path() + "/bend.txt" + u("에 저장 되었습니다."));
      // Unlike the work file, the finished file also has the blank line after its last group.
      const QString all = u(kS0) + "\r\n" + u(kR0) + "\r\n\r\n" + u(kS1) + "\r\n" + u(kR1) + "\r\n\r\n" + u(kS2) +
                          "\r\n" + u(kR2) + "\r\n\r\n";
      QCOMPARE(readBytes(dir.path() + "/bend.txt"), utf16(all));
    }
  }

  // The input has three sentence and reference pairs, the work file just the first sentence with
  // its result. The stored part must be matched to group 0 and the other groups left without a
  // result.
  void sejongWorkFileShorterThanTheFile() {
    QTemporaryDir dir;
    const QString in = dir.path() + "/s.txt";
    writeBytes(in, utf16(u(kS0) + "\n" + u(kR0) + "\n" + u(kS1) + "\n" + u(kR1) + "\n" + u(kS2) + "\n" + u(kR2) + "\n"));
    writeBytes(dir.path() + "/sing.txt", utf16(u(kS0) + "\r\n" + u(kR0) + "\r\n"));
    TestWindow w(shippedConfig());
    Workbench& wb = *w.workbench();
    wb.loadFile(in, false);
    QCOMPARE(w.messages, QStringList{u("작업중이던 파일이 있습니다.")});
    QCOMPARE(col1(w, 1), u(kR0));
    QCOMPARE(col1(w, 5), QString());
    QCOMPARE(wb.currentRow, 0);
    w.onWorkbenchSentence();
    QCOMPARE(wb.currentRow, 4);
    // The reference equals the analysis: nothing to check.
    QVERIFY(wb.markedRows.isEmpty());
    QCOMPARE(wb.goodRow, 4);
  }

  // Going back to an earlier sentence must not lose the place reached. Of four sentences three are
  // analyzed, so the furthest row is 8 and row 12 is still untouched.
  void reopenKeepsTheStoredResultAndReturns() {
    QTemporaryDir dir;
    const QString in = dir.path() + "/r.txt";
    writeBytes(in, (threeLines() + u("사과를 먹었다.\n")).toUtf8());
    TestWindow w(shippedConfig());
    Workbench& wb = *w.workbench();
    wb.loadFile(in, true);
    for (int i = 0; i < 3; ++i) w.onWorkbenchSentence();
    QCOMPARE(wb.currentRow, 8);
    // A stored correction in row 5 survives the re-analysis of its sentence.
    w.sentenceList()->topLevelItem(5)->setText(1, u("학교/NNG+에/JKB 가__02/VV+ㄴ다/EF+./SF"));
    // Only first rows of analyzed groups count.
    wb.reopenSentence(5);
    // Row 5 is inside a group and row 12 starts one that has no analysis yet. Both calls must
    // leave the current row at 8.
    wb.reopenSentence(12);
    QCOMPARE(wb.currentRow, 8);
    QTreeWidgetItem* row4 = w.sentenceList()->topLevelItem(4);
    emit w.sentenceList()->itemDoubleClicked(row4, 0);
    QCOMPARE(wb.currentRow, 4);
    // While an earlier sentence is open, savedRow keeps the furthest row reached. The next step
    // counts from there, 8 + 4 = 12, and not from the reopened row, which would give 8; after that
    // savedRow is -1 again.
    QCOMPARE(wb.savedRow, 8);
    QCOMPARE(wb.currentResult, u("학교/NNG+에/JKB 가__02/VV+ㄴ다/EF+./SF"));
    QCOMPARE(col1(w, 5), wb.currentResult);
    // The stored result has sense 02 where the analyzer gives 01, yet the sentence counts as good:
    // in the raw mode a difference from the analyzer's own choice is not a reason for a mark.
    QCOMPARE(wb.goodRow, 4);
    w.onWorkbenchSentence();
    QCOMPARE(wb.currentRow, 12);
    QCOMPARE(wb.savedRow, -1);
    // 연속 분석 after a reopen shows that sentence again, then goes on after the furthest
    // one analyzed, here the last: the end is reported.
    wb.reopenSentence(0);
    w.onWorkbenchContinuous();
    QCOMPARE(w.messages, QStringList{u("불러온 파일의 어절 분석이 끝났습니다.")});
    QCOMPARE(wb.savedRow, -1);
    QCOMPARE(wb.goodRow, -1);
  }

  // The first call passes the clean sentences at rows 0 and 4 and halts at 8 for its guessed
  // eojeol. The second starts after that one and comes to rest on the last sentence, although it
  // has nothing to check.
  void continuousStopsAtTheFirstSentenceToCheck() {
    QTemporaryDir dir;
    const QString in = dir.path() + "/c.txt";
    writeBytes(in, (threeLines() + u("사과를 먹었다.\n")).toUtf8());
    TestWindow w(shippedConfig());
    Workbench& wb = *w.workbench();
    wb.loadFile(in, true);
    w.onWorkbenchContinuous();
    QCOMPARE(wb.currentRow, 8);
    QCOMPARE(wb.stopRow, 8);
    w.onWorkbenchContinuous();
    QCOMPARE(wb.currentRow, 12);
    QCOMPARE(wb.goodRow, 12);
  }

  // Marking against stored results (a reopened sentence keeps its row 1).
  void markingRules_data() {
    // Marks and paints are separate results. A mark belongs to an eojeol and asks for a check; a
    // paint belongs to one morpheme in the log pane. In paints, k is black, r red and b blue, with
    // a space between eojeol.
    QTest::addColumn<bool>("raw");
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QList<int>>("markedEojeols");
    QTest::addColumn<QString>("paints");  // per eojeol, per morpheme: k r b
    QTest::newRow("raw clean") << true << u(kS0) << u(kR0) << QString() << QList<int>{} << u("kk kkk");
    QTest::newRow("raw guess") << true << u(kS2) << u(kR2) << QString() << QList<int>{0} << u("rr kkk");
    // The NA tag covers the whole eojeol as a single morpheme, so its group in paints has one
    // letter instead of two.
    QTest::newRow("raw NA") << true << u(kS0) << u("나는/NA 가__01/VV+ㄴ다/EF+./SF") << QString() << QList<int>{0}
                            << u("r kkk");
    // Just 나 and 가 turn blue, while the particle and the endings stay black. A missing number
    // alone is not enough: 학교/NNG has none in kR1 and is still black in the next row.
    QTest::newRow("raw missing sense") << true << u(kS0) << u("나/NP+는/JX 가/VV+ㄴ다/EF+./SF") << QString()
                                       << QList<int>{0, 1} << u("bk bkk");
    QTest::newRow("sejong same") << false << u(kS1) << u(kR1) << u(kR1) << QList<int>{} << u("kk kkk");
    // The second eojeol has sense 01 in the result and 02 in the reference. That marks it but
    // leaves its paint black, since the paint does not show differences from the reference.
    QTest::newRow("sejong differs") << false << u(kS1) << u(kR1) << u("학교/NNG+에/JKB 가__02/VV+ㄴ다/EF+./SF")
                                    << QList<int>{1} << u("kk kkk");
    // A guessed eojeol is only marked by the reference in the Sejong mode.
    QTest::newRow("sejong guess equal") << false << u(kS2) << u(kR2) << u(kR2) << QList<int>{} << u("rr kkk");
  }
  // The result under test is planted in the work file. Loading then resumes at row 0, and
  // reopening keeps the stored text where an ordinary step would put a fresh analysis.
  void markingRules() {
    QFETCH(bool, raw);
    QFETCH(QString, sentence);
    QFETCH(QString, stored);
    QFETCH(QString, reference);
    QFETCH(QList<int>, markedEojeols);
    QFETCH(QString, paints);
    QTemporaryDir dir;
    const QString in = dir.path() + "/m.txt";
    // The Sejong input is written as UTF-16 because an ANSI file would be forced into the raw
    // layout. The reference is the second line of the input itself; the work file has the same
    // form in both modes.
    if (raw) {
      writeBytes(in, (sentence + "\n").toUtf8());
      writeBytes(dir.path() + "/ming.txt", utf16(sentence + "\r\n" + stored + "\r\n"));
    } else {
      writeBytes(in, utf16(sentence + "\n" + reference + "\n"));
      writeBytes(dir.path() + "/ming.txt", utf16(sentence + "\r\n" + stored + "\r\n"));
    }
    TestWindow w(shippedConfig());
    Workbench& wb = *w.workbench();
    wb.loadFile(in, raw);
    QCOMPARE(wb.currentRow, 0);
    wb.reopenSentence(0);
    QCOMPARE(wb.currentResult, stored);
    QList<int> rows;
    // Eojeol have different numbers of candidate rows, so an index has to be turned into a list
    // row by the workbench and can't be computed here.
    for (int e : markedEojeols) rows << wb.detailRowOfEojeol(e);
    QCOMPARE(QList<int>(wb.markedRows.begin(), wb.markedRows.end()), rows);
    QString got;
    for (const auto& eojeol : wb.logPaint()) {
      if (!got.isEmpty()) got += ' ';
      for (Workbench::Paint p : eojeol)
        got += p == Workbench::Paint::Red ? 'r' : p == Workbench::Paint::Blue ? 'b' : p == Workbench::Paint::Green ? 'g' : 'k';
    }
    QCOMPARE(got, paints);
    // The last marked eojeol gets the darker red and the first of several the lighter one. With
    // eojeol 0 and 1 both marked, front() is the light row and back() the dark one; a single mark
    // is dark.
    if (!rows.isEmpty()) {
      QCOMPARE(wb.stopRow, 0);
      QCOMPARE(w.eojeolList()->topLevelItem(rows.back())->background(0).color(), QColor(255, 150, 150));
      if (rows.size() > 1)
        QCOMPARE(w.eojeolList()->topLevelItem(rows.front())->background(0).color(), QColor(255, 200, 200));
    }
    // This only shows that the colour reaches the pane somewhere. Which morpheme has it was
    // settled by the comparison of the paint letters above.
    const QString html = w.logPane()->toHtml();
    if (paints.contains('r')) QVERIFY(html.contains("#ff0000"));
    if (paints.contains('b')) QVERIFY(html.contains("#0000ff"));
  }

  // Follows one sentence through two choices, an apply, and the whole way back and forth in the
  // history. The checks depend on each other: the undo counts near the end hold only for exactly
  // these steps. In the list, column 0 has the candidates and column 1 the marker of the chosen
  // analysis.
  void chooseEditApplyUndoRedo() {
    QTemporaryDir dir;
    const QString in = dir.path() + "/e.txt";
    writeBytes(in, threeLines().toUtf8());
    TestWindow w(shippedConfig());
    w.show();
    Workbench& wb = *w.workbench();
    wb.loadFile(in, true);
    w.onWorkbenchSentence();
    w.tabs()->setCurrentIndex(1);
    QTreeWidget* list = w.eojeolList();
    // The marker of the first eojeol sits on its chosen candidate (number 1).
    QCOMPARE(list->topLevelItem(1)->text(1), u("    [  1] 나__01/NP+는/JX"));
    QVERIFY(list->topLevelItem(2)->text(0).startsWith(u("    [  2] 나__01/VV+는/ETM ---")));
    // Double click on candidate 2: currentResult changes, the lists do not.
    emit list->itemDoubleClicked(list->topLevelItem(2), 0);
    // Only the part between the number and the dashes is taken from the candidate line, and only
    // the first eojeol is replaced. The stored row 1 and the marker stay as they were until the
    // correction is applied.
    QCOMPARE(wb.currentResult, u("나__01/VV+는/ETM 가__01/VV+ㄴ다/EF+./SF"));
    QCOMPARE(col1(w, 1), u(kR0));
    QCOMPARE(list->topLevelItem(1)->text(1), u("    [  1] 나__01/NP+는/JX"));
    // One entry per eojeol, whatever the number of morphemes.
    QCOMPARE(wb.logPaint().size(), 2);
    QVERIFY(w.logPane()->toHtml().contains("#009600"));
    // Undo and redo of the choice.
    wb.undo();
    QCOMPARE(wb.currentResult, u(kR0));
    wb.redo();
    QCOMPARE(wb.currentResult, u("나__01/VV+는/ETM 가__01/VV+ㄴ다/EF+./SF"));
    // Right click on the marker row of the second eojeol when no candidate matches: the
    // marker is duplicated into column 0, an empty row follows, and the edit is kept.
    const int second = wb.detailRowOfEojeol(1);
    // Kept to show that opening the editor on an ordinary candidate adds no row. Later the same
    // variable is used for the marker's empty row, where one row is added.
    int count = list->topLevelItemCount();
    // Type a new analysis into candidate 1 of the second eojeol and choose it.
    wb.editCandidate(second + 1);
    QVERIFY(list->topLevelItem(second + 1)->flags() & Qt::ItemIsEditable);
    // The editor is closed and the text set on the item directly, so the choice below reads the
    // item and does not depend on the delegate's commit.
    list->closePersistentEditor(list->topLevelItem(second + 1), 0);
    list->topLevelItem(second + 1)->setText(0, u("    [  1] 가__02/VV+ㄴ다/EF+./SF"));
    emit list->itemDoubleClicked(list->topLevelItem(second + 1), 0);
    // The earlier choice for the first eojeol must survive: choosing changes one eojeol of
    // currentResult and copies the others.
    QCOMPARE(wb.currentResult, u("나__01/VV+는/ETM 가__02/VV+ㄴ다/EF+./SF"));
    QCOMPARE(list->topLevelItemCount(), count);
    // Apply: row 1 takes it, the sentence is shown again with the correction and its marks.
    w.applyCorrectionButton()->click();
    QCOMPARE(col1(w, 1), u("나__01/VV+는/ETM 가__02/VV+ㄴ다/EF+./SF"));
    QCOMPARE(w.messages.back(), u("파일 태깅 결과가 수정되었습니다."));
    QCOMPARE(wb.currentRow, 0);
    QCOMPARE(w.tabs()->currentIndex(), 2);
    // The second eojeol's analysis is not among its candidates: its marker sits on the
    // block's empty row with the number after the last candidate.
    const int end = wb.detailRowOfEojeol(1) + 1;
    // Walks down from the first candidate to the first row with an empty column 0, which closes
    // the block. The marker in column 1 of that row shows an analysis that no candidate has.
    int last = end;
    while (!list->topLevelItem(last)->text(0).isEmpty()) ++last;
    QVERIFY(list->topLevelItem(last)->text(1).endsWith(u("] 가__02/VV+ㄴ다/EF+./SF")));
    count = list->topLevelItemCount();
    wb.editCandidate(last);
    QCOMPARE(list->topLevelItemCount(), count + 1);
    // Column 0 was empty here, so the marker text is copied into it to have something to edit. The
    // added row then takes over as the empty end of the block.
    QCOMPARE(list->topLevelItem(last)->text(0), list->topLevelItem(last)->text(1));
    QCOMPARE(list->topLevelItem(last + 1)->text(0), QString());
    // Autosaved after the correction.
    QVERIFY(readBytes(dir.path() + "/eing.txt").contains(utf16(u("나__01/VV+는/ETM"), false)));
    // Undo of the applied correction restores row 1, then the choices.
    wb.undo();
    QCOMPARE(col1(w, 1), u(kR0));
    // Undoing an applied correction also rewrites the work file. Otherwise a restart would bring
    // the withdrawn correction back.
    QCOMPARE(readBytes(dir.path() + "/eing.txt"), utf16(u(kS0) + "\r\n" + u(kR0) + "\r\n"));
    wb.undo();
    wb.undo();
    QCOMPARE(wb.currentResult, u(kR0));
    // The history holds three steps: two choices and the apply. Opening an editor is not a step,
    // and the undo and redo pair near the start left no extra one, so three redos bring everything
    // back.
    QVERIFY(!wb.canUndo());
    wb.redo();
    wb.redo();
    wb.redo();
    QCOMPARE(col1(w, 1), u("나__01/VV+는/ETM 가__02/VV+ㄴ다/EF+./SF"));
    // Applying an unchanged result does nothing.
    w.messages.clear();
    // Makes the current result equal to the stored row, so the apply finds no difference and must
    // not announce a change.
    wb.currentResult = col1(w, 1);
    w.onWorkbenchApplyCorrection();
    QVERIFY(w.messages.isEmpty());
  }

  void applyToAllCountsAndUndoesAsOneStep() {
    QTemporaryDir dir;
    const QString in = dir.path() + "/all.txt";
    QString text;
    for (int i = 0; i < 5; ++i) text += u(kS0) + "\n" + u(kS1) + "\n";
    writeBytes(in, text.toUtf8());
    TestWindow w(shippedConfig());
    Workbench& wb = *w.workbench();
    wb.loadFile(in, true);
    // Ten sentences are loaded and seven analyzed, up to row 24. Rows 28, 32 and 36 stay without a
    // result and must not be touched or counted below.
    for (int i = 0; i < 7; ++i) w.onWorkbenchSentence();
    // Sentence 6 (kS0): the first eojeol 나는 takes candidate 2; groups 0, 8, 16 have 나는
    // with the same candidate list; group 24 is not analyzed yet.
    QCOMPARE(wb.currentRow, 24);
    wb.reopenSentence(16);
    emit w.eojeolList()->itemDoubleClicked(w.eojeolList()->topLevelItem(2), 0);
    // The plan lists the other analyzed sentences with the same eojeol: rows 0, 8 and 24. The open
    // sentence at row 16 is not counted, and row 32 has no analysis yet.
    QCOMPARE(wb.applyToAllPlan(0).size(), 3);
    w.answer = QMessageBox::No;
    // Declining returns 0 and changes nothing. The single question also shows that making the plan
    // asks nothing by itself.
    QCOMPARE(wb.applyToAll(0), 0);
    QCOMPARE(w.questions.size(), 1);
    w.answer = QMessageBox::Yes;
    QCOMPARE(wb.applyToAll(0), 3);
    // Four results change though the call returned 3, because the open sentence at row 16 takes
    // the choice as well.
    for (int g : {0, 8, 16, 24}) QCOMPARE(col1(w, g + 1), u("나__01/VV+는/ETM 가__01/VV+ㄴ다/EF+./SF"));
    for (int g : {4, 12, 20}) QCOMPARE(col1(w, g + 1), u(kR1));
    QCOMPARE(col1(w, 33), QString());
    const auto seen = wb.consistency(0);
    QCOMPARE(seen.size(), 1);
    // One distinct analysis is left for this eojeol, with a count of 4: the three planned
    // sentences and the open one.
    QCOMPARE(seen[0].second, 4);
    // One undo must restore all the changed sentences together, the open one in row 17 included.
    wb.undo();
    for (int g : {0, 8, 24}) QCOMPARE(col1(w, g + 1), u(kR0));
    QCOMPARE(col1(w, 17), u(kR0));
    wb.redo();
    QCOMPARE(col1(w, 9), u("나__01/VV+는/ETM 가__01/VV+ㄴ다/EF+./SF"));
    // Search by surface, lemma, tag and pattern.
    QCOMPARE(wb.search(Workbench::SearchField::Surface, u("학교에")).size(), 3);
    // 학교에 is in five of the loaded sentences, but two of them are not analyzed, so the searches
    // find 3. The 4 for ETM below depends on the redo just before, which put that tag back into
    // four results.
    QCOMPARE(wb.search(Workbench::SearchField::Lemma, u("학교")).size(), 3);
    QCOMPARE(wb.search(Workbench::SearchField::Tag, u("ETM")).size(), 4);
    QCOMPARE(wb.search(Workbench::SearchField::Pattern, u("*/NNG+에/JKB")).size(), 3);
  }

  void keyboardWork() {
    QTemporaryDir dir;
    const QString in = dir.path() + "/k.txt";
    writeBytes(in, threeLines().toUtf8());
    TestWindow w(shippedConfig());
    w.show();
    w.activateWindow();
    // Keyboard focus takes effect only in an active window, so the key clicks below wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&w));
    Workbench& wb = *w.workbench();
    wb.loadFile(in, true);
    w.onWorkbenchSentence();
    w.tabs()->setCurrentIndex(1);
    QTreeWidget* list = w.eojeolList();
    list->setFocus();
    // The first row of the eojeol's block is selected, not a candidate. The digit picks by
    // candidate number within that block.
    list->setCurrentItem(list->topLevelItem(0));
    QTest::keyClick(list, Qt::Key_3);
    QCOMPARE(wb.currentResult, u("날/VV+는/ETM 가__01/VV+ㄴ다/EF+./SF"));
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(wb.currentResult, u(kR0));
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(wb.currentResult, u("날/VV+는/ETM 가__01/VV+ㄴ다/EF+./SF"));
    // Ctrl+Return accepts (row 1 takes the choice) and analyzes the next sentence.
    QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(col1(w, 1), u("날/VV+는/ETM 가__01/VV+ㄴ다/EF+./SF"));
    // Accepting moved on by one sentence only. This one has no marks, so the F3 below has to
    // analyze the next sentence to find one.
    QCOMPARE(wb.currentRow, 4);
    // F3 goes on to the next marked eojeol, here in sentence 2.
    QTest::keyClick(list, Qt::Key_F3);
    QCOMPARE(wb.currentRow, 8);
    QCOMPARE(list->indexOfTopLevelItem(list->currentItem()), wb.markedRows.front());
    // F2 opens the editor on the selected candidate line.
    list->setCurrentItem(list->topLevelItem(wb.detailRowOfEojeol(1) + 1));
    QTest::keyClick(list, Qt::Key_F2);
    QVERIFY(list->viewport()->findChild<QLineEdit*>());
    QVERIFY(list->topLevelItem(wb.detailRowOfEojeol(1) + 1)->flags() & Qt::ItemIsEditable);
    // F1 lists the shortcuts.
    QStringList titles;
    // Answers the help dialog in place of a user and notes its title, so the test does not wait in
    // a modal loop. The 0 is what a rejected dialog returns.
    w.onDialog = [&](QDialog& d) {
      titles << d.windowTitle();
      return 0;
    };
    QTest::keyClick(list, Qt::Key_F1);
    QCOMPARE(titles, QStringList{u("작업대 단축키")});
    QVERIFY(Workbench::shortcutHelp().contains(u("Ctrl+Shift+Z")));
  }

  void exports() {
    QTemporaryDir dir;
    const QString in = dir.path() + "/x.txt";
    writeBytes(in, threeLines().toUtf8());
    TestWindow w(shippedConfig());
    Workbench& wb = *w.workbench();
    wb.loadFile(in, true);
    w.onWorkbenchSentence();
    w.onWorkbenchSentence();
    QString error;
    QVERIFY(wb.exportTagged(dir.path() + "/x.tagged", error));
    // Results alone, one per line, in UTF-8 without a byte order mark and with plain \n. The third
    // sentence has no analysis and leaves no line.
    QCOMPARE(readBytes(dir.path() + "/x.tagged"), (u(kR0) + "\n" + u(kR1) + "\n").toUtf8());
    QVERIFY(wb.exportConllu(dir.path() + "/x.conllu", error));
    const QString conllu = QString::fromUtf8(readBytes(dir.path() + "/x.conllu"));
    // The lemma column drops the sense number, so the full Sejong analysis goes into the last
    // column, where nothing of it is lost.
    QVERIFY(conllu.startsWith(u("# sent_id = 0\n# text = 나는 간다.\n1\t나는\t나+는\tPRON\tNP+JX\t_\t_\t_\t_\t_\tSejong=나__01/NP+는/JX\n")));
    // A blank line closes each sentence, so two of them mean two sentences exported.
    QCOMPARE(conllu.count(u("\n\n")), 2);
    // The target folder does not exist. The export has to return false and fill in the error text,
    // which is still empty after the successful exports only if they leave it alone.
    QVERIFY(!wb.exportTagged(dir.path() + "/missing/x.tagged", error));
    QVERIFY(!error.isEmpty());
    // Through the keys, with the path from the dialog.
    w.fileAnswer = dir.path() + "/keys.conllu";
    wb.exportAs(true);
    QCOMPARE(readBytes(dir.path() + "/keys.conllu"), readBytes(dir.path() + "/x.conllu"));
    QCOMPARE(w.messages.back(), dir.path() + "/keys.conllu" + u("에 저장 되었습니다."));
  }

  void documentsLoadAndSaveAsWorkDocuments() {
    QTemporaryDir dir;
    const QString in = dir.path() + "/report.docx";
    pramek::api::writeRowsAsDocument({kS0, kS1}, in.toStdString());
    TestWindow w(shippedConfig());
    Workbench& wb = *w.workbench();
    // Documents always take the raw layout.
    wb.loadFile(in, false);
    QVERIFY(wb.isDocument);
    // The work document keeps the extension of its input, with the same suffix on the base name as
    // for text files.
    QCOMPARE(wb.currentFile, dir.path() + "/reporting.docx");
    // Two paragraphs give two groups. Read in Sejong pairs, as the false argument asked, they
    // would give one group and 4 rows.
    QCOMPARE(w.sentenceList()->topLevelItemCount(), 8);
    QCOMPARE(col1(w, 4), u(kS1));
    w.onWorkbenchSentence();
    w.onWorkbenchSave();
    QCOMPARE(w.messages.back(), dir.path() + "/reporting.docx" + u("에 저장 되었습니다."));
    // Rows 0, 1 and 3 of each group up to the current one: the sentence and its result.
    const QString text = QString::fromStdString(pramek::api::readDocumentText((dir.path() + "/reporting.docx").toStdString()));
    // Paragraphs come back with \r after each. Only the first group is there because the second
    // sentence has not been reached.
    QCOMPARE(text, u(kS0) + "\r" + u(kR0) + "\r");
    // The input line shows the sentence.
    QCOMPARE(w.findChild<QLineEdit*>(QStringLiteral("1000"))->text(), u(kS0));
  }

  void badInput_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");
    QTest::newRow("empty") << QByteArray() << u("불러온 파일에 문장이 없습니다.") << 0;
    // The literal is split because E would otherwise be read as another hex digit of \x7F. The
    // length is given since the zero bytes would end the string early: 4 + 3 + 5 = 12.
    QTest::newRow("binary") << QByteArray("\x7F" "ELF\x02\x01\x01\0\0\0\0\0", 12) << u("텍스트 파일이 아닙니다") << 0;
    QTest::newRow("1 MB line") << QByteArray(1 << 20, 'a') << u("바이트보다 긴 줄") << 0;
    // After the two-byte mark a single byte remains, which is half a UTF-16 unit.
    QTest::newRow("odd utf-16") << QByteArray("\xFF\xFE\x41", 3) << u("UTF-16") << 0;
    // \r\n counts as one line end, and a lone \r or \n also ends a line. That gives four
    // sentences, 16 rows; the empty line at the end makes no group.
    QTest::newRow("mixed line ends") << u("가\r\n나\n다\r라\n\n").toUtf8() << QString() << 16;
  }
  void badInput() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(int, rows);
    QTemporaryDir dir;
    writeBytes(dir.path() + "/bad.txt", bytes);
    TestWindow w(shippedConfig());
    w.workbench()->loadFile(dir.path() + "/bad.txt", true);
    QCOMPARE(w.sentenceList()->topLevelItemCount(), rows);
    if (message.isEmpty())
      QVERIFY(w.messages.isEmpty());
    else
      QVERIFY2(w.messages.size() == 1 && w.messages[0].contains(message), qPrintable(w.messages.join('|')));
    w.onWorkbenchSentence();  // never crashes, whatever was loaded
  }

  // A work file whose sentence does not match the input may hold someone's work under a clashing
  // name. It is renamed, not overwritten, and the input starts from the beginning.
  void mismatchedWorkFileIsKeptAside() {
    QTemporaryDir dir;
    const QString in = dir.path() + "/w.txt";
    writeBytes(in, threeLines().toUtf8());
    const QByteArray other = utf16(u("다른 문장\r\n다른/NNG\r\n"));
    writeBytes(dir.path() + "/wing.txt", other);
    TestWindow w(shippedConfig());
    Workbench& wb = *w.workbench();
    wb.loadFile(in, true);
    QCOMPARE(w.messages.size(), 1);
    QVERIFY(w.messages[0].contains(u("맞지 않습니다")));
    QVERIFY(!QFile::exists(dir.path() + "/wing.txt"));
    QCOMPARE(readBytes(dir.path() + "/wing.txt.mismatch"), other);
    QCOMPARE(wb.currentRow, -4);
    w.onWorkbenchSentence();
    // This save creates a new work file under the usual name. The copy set aside must still have
    // its old bytes afterwards.
    w.onWorkbenchSave();
    QCOMPARE(readBytes(dir.path() + "/wing.txt.mismatch"), other);
    QVERIFY(QFile::exists(dir.path() + "/wing.txt"));
  }

  void newerWorkFileIsOfferedAtStart() {
    QTemporaryDir dir;
    const QString in = dir.path() + "/o.txt";
    writeBytes(in, threeLines().toUtf8());
    const QString state = dir.path() + "/state.ini";
    {
      TestWindow w(shippedConfig());
      // The state file has to be set before the load so that this window leaves its record there.
      // The second window learns which file was open from that record alone.
      w.workbench()->stateFile = state;
      w.workbench()->loadFile(in, true);
      w.onWorkbenchSentence();
      w.onWorkbenchSave();
    }
    // Moves a file's modification time into the past, so the test need not sleep. Qt changes the
    // time only on an open file, and ReadWrite opens it without truncating. The lambda returns
    // nothing because QVERIFY leaves with a bare return.
    auto age = [](const QString& path, int seconds) {
      QFile f(path);
      QVERIFY(f.open(QIODevice::ReadWrite));
      QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime));
    };
    age(in, 3600);
    TestWindow w(shippedConfig());
    Workbench& wb = *w.workbench();
    wb.stateFile = state;
    w.answer = QMessageBox::No;
    // Declining returns false but must not forget the file: the same window is asked again just
    // below and then resumes it.
    QVERIFY(!wb.offerResume());
    QCOMPARE(w.questions.size(), 1);
    QVERIFY(w.questions[0].contains(in));
    w.answer = QMessageBox::Yes;
    QVERIFY(wb.offerResume());
    QCOMPARE(wb.currentRow, 0);
    QCOMPARE(w.messages, QStringList{u("작업중이던 파일이 있습니다.")});
    // A work file older than its input is not offered.
    age(dir.path() + "/oing.txt", 7200);
    // The work file is now two hours old and the input one hour. The question count stays at 2, so
    // the user is not even asked.
    QVERIFY(!wb.offerResume());
    QCOMPARE(w.questions.size(), 2);
  }

  void failedFinishKeepsTheWorkFile() {
    // The finished file cannot be written (a folder holds its name): the work file stays.
    QTemporaryDir dir;
    const QString in = dir.path() + "/f.txt";
    writeBytes(in, (u(kS0) + "\n").toUtf8());
    // The folder has another one inside it, so a rename of the new file onto this name fails.
    QDir().mkpath(dir.path() + "/fend.txt/inside");
    TestWindow w(shippedConfig());
    Workbench& wb = *w.workbench();
    wb.loadFile(in, true);
    w.onWorkbenchSentence();
    // Writes the work file before the attempt to finish, so there is something to compare with
    // after the failure.
    QVERIFY(wb.autosave());
    const QByteArray before = readBytes(dir.path() + "/fing.txt");
    w.onWorkbenchSave();
    QVERIFY2(w.messages.back().contains(u("저장하지 못했습니다")), qPrintable(w.messages.back()));
    QCOMPARE(readBytes(dir.path() + "/fing.txt"), before);
    // The workbench must go on using the work file, so that the save can be tried again.
    QCOMPARE(wb.currentFile, dir.path() + "/fing.txt");
  }

  void failedSaveKeepsThePreviousFile() {
    // Root is not bound by permission bits, so the save would succeed and the test would prove
    // nothing.
    if (geteuid() == 0) QSKIP("a read-only folder does not stop root");
    QTemporaryDir dir;
    const QString in = dir.path() + "/ro.txt";
    writeBytes(in, threeLines().toUtf8());
    TestWindow w(shippedConfig());
    Workbench& wb = *w.workbench();
    wb.loadFile(in, true);
    w.onWorkbenchSentence();
    w.onWorkbenchSave();
    const QByteArray before = readBytes(dir.path() + "/roing.txt");
    QVERIFY(!before.isEmpty());
    // One more sentence makes the new content differ from the saved one; a save that got through
    // would show in the comparison.
    w.onWorkbenchSentence();
    // Without write permission on the folder, no file can be created in it or renamed there.
    chmod(QFile::encodeName(dir.path()).constData(), 0555);
    w.onWorkbenchSave();
    // Restored before the checks, because a failing check leaves the slot at once and
    // QTemporaryDir could then not remove the folder's contents.
    chmod(QFile::encodeName(dir.path()).constData(), 0755);
    QVERIFY2(w.messages.back().contains(u("저장하지 못했습니다")), qPrintable(w.messages.back()));
    QCOMPARE(readBytes(dir.path() + "/roing.txt"), before);
  }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included after it;
// without that the program does not link.
QTEST_MAIN(WorkbenchTest)
#include "workbench_test.moc"

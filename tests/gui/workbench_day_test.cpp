// A day's work in one test: a 300-sentence file corrected by clicks and keys, saved, the
// window destroyed and the file opened again; and a work file rewritten by a process
// killed in the middle of the write.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "gui_test_support.h"
#include "pramek/pramek.h"
#include "workbench.h"
#include "workbench_io.h"

using namespace pramek::gui;
using namespace pramek::gui::test;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

const char* const kBase[] = {"나는 간다.", "학교에 간다.", "뷁뛟은 좋다.", "사과를 먹었다.", "아버지가 방에 들어가신다."};

QString dayFile() {
  QString text;
  for (int i = 0; i < 300; ++i) text += u(kBase[i % 5]) + "\n";
  return text;
}

// Row of the visible item for mouse events.
QPoint centre(QTreeWidget* list, int row) {
  QTreeWidgetItem* item = list->topLevelItem(row);
  list->scrollToItem(item);
  return list->visualItemRect(item).center();
}

}  // namespace

class WorkbenchDayTest : public QObject {
  Q_OBJECT

 private slots:
  // First, before any window starts threads: the forked writer is killed mid-write.
  void killedAutosaveLeavesTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.path() + "/killing.txt";
    QStringList before, after;
    for (int i = 0; i < 2000; ++i) {
      before << u("문장 %1").arg(i) << u("분석/NNG") << QString();
      after << u("고친 문장 %1").arg(i) << u("고친/VV+ㄴ/ETM 분석/NNG") << QString();
    }
    QString error;
    QVERIFY(writeWorkFile(path, before, error));
    const QByteArray old = readBytes(path);
    QByteArray fresh;
    {
      const QString other = dir.path() + "/fresh.txt";
      QVERIFY(writeWorkFile(other, after, error));
      fresh = readBytes(other);
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
      const pid_t child = fork();
      QVERIFY(child >= 0);
      if (child == 0) {
        QString e;
        for (;;) writeWorkFile(path, after, e);
      }
      usleep(2000 + attempt * 3000);
      kill(child, SIGKILL);
      int status = 0;
      waitpid(child, &status, 0);
      QVERIFY(WIFSIGNALED(status));
      const QByteArray now = readBytes(path);
      QVERIFY2(now == old || now == fresh, "the work file was left half-written");
    }
  }

  void aDaysWork() {
    QTemporaryDir dir;
    const QString in = dir.path() + "/day.txt";
    writeBytes(in, dayFile().toUtf8());
    QStringList rowsAfter;
    int savedAt = -1;
    {
      TestWindow w(shippedConfig());
      w.show();
      w.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&w));
      w.recordWorkbench = false;
      w.fileAnswer = in;
      w.answer = QMessageBox::Yes;
      w.findChild<QPushButton*>(QStringLiteral("1001"))->click();
      QCOMPARE(w.sentenceList()->topLevelItemCount(), 1200);
      Workbench& wb = *w.workbench();
      QTreeWidget* list = w.eojeolList();
      w.findChild<QPushButton*>(QStringLiteral("1017"))->click();
      for (int s = 0; s < 40; ++s) {
        QCOMPARE(wb.currentRow, s * 4);
        w.tabs()->setCurrentIndex(1);
        list->setFocus();
        if (s % 5 == 0) {
          // Key 2 on the first eojeol.
          list->setCurrentItem(list->topLevelItem(wb.detailRowOfEojeol(0)));
          QTest::keyClick(list, Qt::Key_2);
        } else if (s % 5 == 2) {
          // Right click on candidate 1 of the guessed eojeol, type, Enter, double click.
          const int row = wb.detailRowOfEojeol(0) + 1;
          const QPoint p = centre(list, row);
          emit list->customContextMenuRequested(p);
          auto* editor = list->viewport()->findChild<QLineEdit*>();
          QVERIFY(editor);
          editor->selectAll();
          // Hangul arrives through the input method, not as key codes.
          editor->insert(u("    [  1] 뷁뛟/NNP+은/JX"));
          QTest::keyClick(editor, Qt::Key_Return);
          // The delegate commits on its next turn of the event loop.
          QTRY_COMPARE(list->topLevelItem(row)->text(0), u("    [  1] 뷁뛟/NNP+은/JX"));
          // A double click is a press, a release, then the double-click press.
          QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre(list, row));
          QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre(list, row));
          QCOMPARE(Workbench::tokens(wb.currentResult).value(0), u("뷁뛟/NNP+은/JX"));
        } else if (s == 36) {
          // Candidate 2 of "간다." here and in every earlier identical eojeol.
          list->setCurrentItem(list->topLevelItem(wb.detailRowOfEojeol(1)));
          QTest::keyClick(list, Qt::Key_2);
          const int planned = static_cast<int>(wb.applyToAllPlan(1).size());
          QVERIFY(planned >= 7);
          QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
          QCOMPARE(w.questions.size(), 1);
          // One undo takes the whole apply-to-all back; redo brings it again.
          const QString row5 = w.sentenceList()->topLevelItem(5)->text(1);
          QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
          QVERIFY(w.sentenceList()->topLevelItem(5)->text(1) != row5);
          QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
          QCOMPARE(w.sentenceList()->topLevelItem(5)->text(1), row5);
        }
        QTest::keyClick(list, Qt::Key_Return, Qt::ControlModifier);
      }
      QCOMPARE(wb.currentRow, 160);
      w.findChild<QPushButton*>(QStringLiteral("1024"))->click();
      QCOMPARE(w.messages.back(), dir.path() + "/daying.txt" + u("에 저장 되었습니다."));
      savedAt = wb.currentRow;
      for (int r = 0; r <= savedAt + 1; ++r) rowsAfter << w.sentenceList()->topLevelItem(r)->text(1);
    }
    // Corrections against what the analyzer gives on its own.
    pramek::api::Engine engine(pramek::api::Options::fromFile(shippedConfig().toStdString()));
    int corrections = 0;
    for (int g = 0; g <= savedAt; g += 4) {
      const QStringList mine = Workbench::tokens(rowsAfter[g + 1]);
      const QStringList own = Workbench::tokens(
          QString::fromStdString(engine.analyzeText(rowsAfter[g].toStdString()).text).trimmed());
      QCOMPARE(mine.size(), own.size());
      for (int i = 0; i < mine.size(); ++i) corrections += mine[i] != own[i];
    }
    qInfo("eojeol corrected: %d", corrections);
    QVERIFY2(corrections >= 25, qPrintable(QString::number(corrections)));

    TestWindow w(shippedConfig());
    w.recordWorkbench = false;
    w.fileAnswer = in;
    w.findChild<QPushButton*>(QStringLiteral("1001"))->click();
    QCOMPARE(w.messages, QStringList{u("작업중이던 파일이 있습니다.")});
    Workbench& wb = *w.workbench();
    QCOMPARE(wb.currentRow, savedAt);
    for (int r = 0; r <= savedAt + 1; ++r)
      if (r % 4 != 2) QCOMPARE(w.sentenceList()->topLevelItem(r)->text(1), rowsAfter[r]);
    QCOMPARE(w.sentenceList()->topLevelItem(savedAt + 5)->text(1), QString());
    w.findChild<QPushButton*>(QStringLiteral("1017"))->click();
    QCOMPARE(wb.currentRow, savedAt + 4);
  }
};

QTEST_MAIN(WorkbenchDayTest)
#include "workbench_day_test.moc"

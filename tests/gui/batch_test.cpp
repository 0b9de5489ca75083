// Files, folders and drops from the window: the log texts, the encodings, bad files,
// the progress dialog and cancelling a long run; and the extras dialog's tools.
#include <QAbstractButton>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>

#include "pramek/pramek.h"
#include "engine_worker.h"
#include "extras_dialog.h"
#include "gui_test_support.h"

using namespace pramek::gui;
using namespace pramek::gui::test;

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }

QByteArray utf16le(const QString& text) {
  QByteArray out("\xFF\xFE", 2);
  for (QChar c : text) {
    out.append(static_cast<char>(c.unicode() & 0xFF));
    out.append(static_cast<char>(c.unicode() >> 8));
  }
  return out;
}

// "나는 간다." in the engine's code page.
const QByteArray kCp949Sentence("\xB3\xAA\xB4\xC2 \xB0\xA3\xB4\xD9.\n");
}  // namespace

class BatchTest : public QObject {
  Q_OBJECT
  // Runs a folder or drop command and waits for its end.
  bool waitBatch(TestWindow& w, const std::function<void()>& command, bool* cancelled = nullptr) {
    QSignalSpy done(&w, &MainWindow::batchFinished);
    command();
    if (!done.wait(60000)) return false;
    if (cancelled) *cancelled = done.at(0).at(0).toBool();
    return true;
  }
  void drop(TestWindow& w, const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent event(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
  }

 private slots:
  void folderRunOnEveryEncoding() {
    QTemporaryDir dir;
    const QString f = dir.path();
    writeBytes(f + "/a.txt", u("나는 간다.\n학교에 갔다.\n").toUtf8());
    writeBytes(f + "/b.TXT", utf16le(u("나는 간다.\r\n")));
    writeBytes(f + "/c.txt", kCp949Sentence);
    writeBytes(f + "/notes.md", "skip me\n");
    QDir(f).mkdir("sub.txt");  // a folder, not a file
    TestWindow w(shippedConfig());
    w.show();
    QVERIFY(w.waitStarted());
    w.folderAnswer = f;
    QVERIFY(waitBatch(w, [&] { w.onFolderAnalysis(); }));
    const QStringList lines = w.resultText.split(u("\r\n"));
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines[0], u("//////////////파일 목록////////////////"));
    QVERIFY(lines[1].isEmpty());
    const QString names[] = {"/a.txt", "/b.TXT", "/c.txt"};
    for (int i = 0; i < 3; ++i)
      QVERIFY2(QRegularExpression("^" + QRegularExpression::escape(f + names[i]) + "\ttime \\d+$")
                   .match(lines[2 + i]).hasMatch(),
               qPrintable(lines[2 + i]));
    QVERIFY(lines[5].isEmpty());
    // The result box shows the log, and the other files are left alone.
    QCOMPARE(w.findChild<QPlainTextEdit*>("1004")->toPlainText(), displayText(w.resultText));
    QVERIFY(!QFile::exists(f + "/notes.md.tag"));
    // Each result is the analysis of the Korean text, whatever the input encoding: UTF-8
    // comes back as UTF-8, the others in the engine's code page.
    const QByteArray a = readBytes(f + "/a.txt.tag");
    QVERIFY2(a.startsWith(u("나__01/NP+는/JX 가__01/VV+ㄴ다/EF+./SF").toUtf8()), a.constData());
    const QByteArray c = readBytes(f + "/c.txt.tag");
    const QByteArray expected("\xB3\xAA__01/NP+\xB4\xC2/JX \xB0\xA1__01/VV+\xA4\xA4\xB4\xD9/EF+./SF");
    QVERIFY2(c.startsWith(expected), c.toHex().constData());
    QVERIFY2(readBytes(f + "/b.TXT.tag").startsWith(expected), readBytes(f + "/b.TXT.tag").toHex().constData());
  }

  void droppedFiles() {
    QTemporaryDir dir;
    const QString f = dir.path();
    writeBytes(f + "/one.txt", kCp949Sentence);
    writeBytes(f + "/two.txt", utf16le(u("나는 간다.\r\n")));
    writeBytes(f + "/broken.docx", "PK");
    pramek::api::writeRowsAsDocument({"나는 간다.", "학교에 갔다."}, (f + "/report.docx").toStdString());
    QTemporaryDir config;
    TestWindow w(writeConfig(config.path()));
    w.show();
    QVERIFY(w.waitStarted());

    // Several files: asked first; Cancel does nothing.
    w.answer = QMessageBox::Cancel;
    drop(w, {f + "/one.txt", f + "/two.txt"});
    QCOMPARE(w.questions, QStringList{u("파일들을 분석하겠습니까?")});
    QVERIFY(!w.batchRunning());
    QVERIFY(!QFile::exists(f + "/one.txt.tag"));

    // OK: each file in order, a vanished one and a document logged, the rest goes on.
    w.answer = QMessageBox::Ok;
    w.findChild<QTabWidget*>("1015")->setCurrentIndex(2);
    QVERIFY(waitBatch(w, [&] {
      drop(w, {f + "/one.txt", f + "/gone.txt", f + "/report.docx", f + "/broken.docx", f + "/two.txt"});
    }));
    QCOMPARE(w.findChild<QTabWidget*>("1015")->currentIndex(), 0);
    const QStringList lines = w.resultText.split(u("\r\n"));
    QCOMPARE(lines.size(), 9);
    QCOMPARE(lines[0], f + u("/one.txt.tag\t분석 완료.."));
    QVERIFY2(QRegularExpression("^time \\d+$").match(lines[1]).hasMatch(), qPrintable(lines[1]));
    QCOMPARE(lines[2], f + u("/gone.txt.tag\t분석 완료.."));
    QVERIFY2(lines[3].startsWith(u("no file\t")), qPrintable(lines[3]));
    // A document gets its tagged copy; a damaged one says why and the batch goes on.
    QCOMPARE(lines[4], f + u("/reporttag.docx\t분석 완료.."));
    QVERIFY2(lines[5].startsWith(f + u("/broken.docx\t파일을 열지 못했습니다.\t")), qPrintable(lines[5]));
    QCOMPARE(lines[6], f + u("/two.txt.tag\t분석 완료.."));
    QVERIFY(QRegularExpression("^time \\d+$").match(lines[7]).hasMatch());
    const QStringList paragraphs =
        QString::fromStdString(pramek::api::readDocumentText((f + "/reporttag.docx").toStdString()))
            .split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    QCOMPARE(paragraphs.size(), 2);
    QCOMPARE(paragraphs[0], u("나__01/NP+는/JX 가__01/VV+ㄴ다/EF+./SF"));
    // The plain driver: one line per result.
    const QByteArray expected("\xB3\xAA__01/NP+\xB4\xC2/JX \xB0\xA1__01/VV+\xA4\xA4\xB4\xD9/EF+./SF\n");
    QCOMPARE(readBytes(f + "/one.txt.tag"), expected);
    QCOMPARE(readBytes(f + "/two.txt.tag"), expected);
    QVERIFY(!QFile::exists(f + "/gone.txt.tag"));
  }

  void singleDropGoesToTheWorkbench() {
    QTemporaryDir dir;
    writeBytes(dir.path() + "/one.txt", kCp949Sentence);
    {
      TestWindow w(shippedConfig());
      w.show();
      QVERIFY(w.waitStarted());
      // Yes: raw corpus; No: Sejong (tagged) corpus.
      w.answer = QMessageBox::Yes;
      drop(w, {dir.path() + "/one.txt"});
      w.answer = QMessageBox::No;
      drop(w, {dir.path() + "/one.txt"});
      QCOMPARE(w.questions, (QStringList{u("원시말뭉치 입니까?(아니면 세종)"), u("원시말뭉치 입니까?(아니면 세종)")}));
      QCOMPARE(w.workbenchPaths, (QStringList{dir.path() + "/one.txt", dir.path() + "/one.txt"}));
      QCOMPARE(w.workbenchRawModes, (QList<bool>{true, false}));
      QVERIFY(w.corpusIsTagged);
      // The workbench loads the dropped file: one sentence, one group of four rows.
      w.recordWorkbench = false;
      w.answer = QMessageBox::Yes;
      drop(w, {dir.path() + "/one.txt"});
      QVERIFY(w.messages.isEmpty());
      QCOMPARE(w.sentenceList()->topLevelItemCount(), 4);
      QCOMPARE(w.currentFile, dir.path() + "/oneing.txt");
    }
    {
      // With Hanja output on, no question and the mode stays.
      QTemporaryDir config;
      TestWindow w(writeConfig(config.path(), {QStringLiteral("hangul_to_hanja 1")}));
      w.show();
      QVERIFY(w.waitStarted());
      drop(w, {dir.path() + "/one.txt"});
      QVERIFY(w.questions.isEmpty());
      QCOMPARE(w.workbenchRawModes, QList<bool>{true});
    }
  }

  void fileAnalysisWritesBesideItAndLogs() {
    QTemporaryDir dir;
    writeBytes(dir.path() + "/one.txt", kCp949Sentence);
    TestWindow w(shippedConfig());
    w.show();
    QVERIFY(w.waitStarted());
    w.fileAnswer = dir.path() + "/one.txt";
    QVERIFY(waitBatch(w, [&] { w.onFileAnalysis(); }));
    QVERIFY(QFile::exists(dir.path() + "/one.txt.tag"));
    auto* log = w.findChild<QTextEdit*>("1029");
    QVERIFY2(QRegularExpression("^time \\d+$").match(log->toPlainText()).hasMatch(),
             qPrintable(log->toPlainText()));
    pramek::api::writeRowsAsDocument({"나는 간다."}, (dir.path() + "/a.odt").toStdString());
    w.fileAnswer = dir.path() + "/a.odt";
    QVERIFY(waitBatch(w, [&] { w.onFileAnalysis(); }));
    QCOMPARE(log->toPlainText(), dir.path() + u("/atag.odt\t분석 완료..\n"));
    QVERIFY(QFile::exists(dir.path() + "/atag.odt"));
    // A cancelled file dialog changes nothing.
    w.fileAnswer.clear();
    w.onFileAnalysis();
    QVERIFY(!w.batchRunning());
    QCOMPARE(log->toPlainText(), dir.path() + u("/atag.odt\t분석 완료..\n"));
  }

  void longRunShowsProgressAndCancels() {
    QTemporaryDir dir;
    QByteArray text;
    for (int i = 0; i < 5000; ++i) text += kCp949Sentence;
    for (int i = 0; i < 200; ++i) writeBytes(dir.path() + QStringLiteral("/f%1.txt").arg(i, 3, 10, QChar('0')), text);
    TestWindow w(shippedConfig());
    w.show();
    QVERIFY(w.waitStarted());
    w.folderAnswer = dir.path();
    QSignalSpy done(&w, &MainWindow::batchFinished);
    w.onFolderAnalysis();
    QVERIFY(w.batchRunning());
    // While it runs, the window answers: the commands that would disturb it are off, and
    // the progress dialog counts the files.
    QTRY_VERIFY_WITH_TIMEOUT(w.resultText.count(u("\ttime ")) >= 2, 60000);
    QVERIFY(!w.findChild<QWidget*>("1033")->isEnabled());
    auto* progress = w.findChild<QProgressDialog*>("progress");
    QVERIFY(progress);
    QCOMPARE(progress->maximum(), 200 * 100);
    QVERIFY(progress->value() >= 100);
    // The user presses its "취소".
    auto* cancel = progress->findChild<QPushButton*>();
    QVERIFY(cancel);
    QCOMPARE(cancel->text(), u("취소"));
    cancel->click();
    QVERIFY(done.wait(60000));
    QVERIFY(done.at(0).at(0).toBool());
    QVERIFY(!w.batchRunning());
    QVERIFY(w.findChild<QWidget*>("1033")->isEnabled());
    QVERIFY(w.resultText.endsWith(u("분석을 취소했습니다.\r\n")));
    const int logged = w.resultText.count(u("\ttime "));
    QVERIFY2(logged < 200, qPrintable(QString::number(logged)));
    // Results arrived in order: f000, f001, ...
    for (int i = 0; i < logged; ++i)
      QVERIFY(w.resultText.contains(dir.path() + QStringLiteral("/f%1.txt\ttime ").arg(i, 3, 10, QChar('0'))));
    QVERIFY(!QFile::exists(dir.path() + "/f199.txt.tag"));
    // One long file stops in its middle: no result file, the window is free again.
    QByteArray longText;
    // Long enough that the run is still going when the cancel arrives, even on a busy
    // machine.
    for (int i = 0; i < 600000; ++i) longText += kCp949Sentence;
    writeBytes(dir.path() + "/long.txt", longText);
    w.fileAnswer = dir.path() + "/long.txt";
    QSignalSpy longDone(&w, &MainWindow::batchFinished);
    w.onFileAnalysis();
    QTRY_VERIFY_WITH_TIMEOUT(w.findChild<QProgressDialog*>("progress") &&
                                 w.findChild<QProgressDialog*>("progress")->value() >= 1,
                             60000);
    w.cancelBatch();
    QVERIFY(longDone.wait(60000));
    QVERIFY(longDone.at(0).at(0).toBool());
    QVERIFY(!QFile::exists(dir.path() + "/long.txt.tag"));
    // Closing during a run ends it too.
    w.onFolderAnalysis();
    QVERIFY(w.batchRunning());
    w.close();
    QVERIFY(!w.isVisible());
    // The close waited for the worker, which stopped at once: the last file never ran.
    QVERIFY(!QFile::exists(dir.path() + "/f199.txt.tag"));
  }

  void extrasDialog() {
    QTemporaryDir dir;
    const QString f = dir.path();
    // A tiny test set: sentences, and the answers in the tagger's written form.
    writeBytes(f + "/test_sentence_01.txt", kCp949Sentence + kCp949Sentence);
    const QByteArray answer("\xB3\xAA__01/NP+\xB4\xC2/JX \xB0\xA1__01/VV+\xA4\xA4\xB4\xD9/EF+./SF\n");
    writeBytes(f + "/answer_01.txt", answer + answer);
    writeBytes(f + "/news.txt", kCp949Sentence);
    TestWindow w(shippedConfig());
    QVERIFY(w.waitStarted());
    QString chosen;
    ExtrasDialog d(w.worker(), [&](const QString&, const QString&) { return chosen; });
    d.show();
    QCOMPARE(d.windowTitle(), u("기타 기능"));
    const std::pair<int, const char*> labels[] = {
        {1, "닫기"}, {1036, "성능 평가"}, {1037, "신조어 추출"}, {1038, "키워드 추출"}};
    for (const auto& [id, label] : labels) {
      auto* b = d.findChild<QAbstractButton*>(QString::number(id));
      QVERIFY(b);
      QCOMPARE(b->text(), u(label));
      QVERIFY(b->isVisible() && b->isEnabled());
    }
    auto* box = d.findChild<QPlainTextEdit*>("1000");
    // A cancelled file dialog still shows the completion text.
    d.onNewWords();
    QCOMPARE(d.text, u("신조어(미등록 명사) 추출 완료. new_word.txt를 확인하세요."));
    d.onKeywords();
    QCOMPARE(d.text, u("keyword2.txt를 확인하세요."));

    QSignalSpy finished(&d, &ExtrasDialog::toolFinished);
    chosen = f + "/news.txt";
    d.onNewWords();
    QVERIFY(d.running());
    QVERIFY(finished.wait(60000));
    QCOMPARE(d.text, u("신조어(미등록 명사) 추출 완료. new_word.txt를 확인하세요."));
    QVERIFY(QFile::exists(f + "/new_word.txt"));

    chosen = f + "/test_sentence_01.txt";
    d.onEvaluate();
    QVERIFY(finished.wait(120000));
    QVERIFY2(d.text.startsWith(u("총 어절 수 : 4\r\n정답과 일치한 어절 수 : 4\r\n전체 시스템 정확률 : 100.0000%")),
             qPrintable(d.text));
    QVERIFY(d.text.contains(u("\r\n멀티 스레드 결과입니다.\r\n")));
    QCOMPARE(box->toPlainText(), displayText(d.text));
  }
};

QTEST_MAIN(BatchTest)
#include "batch_test.moc"

// The main window as a person uses it: its controls, typing a sentence, the keys, the
// layout rule, bad input and start-up without an engine.
#include <QAbstractButton>
#include <QCheckBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include "gui_test_support.h"
#include "input_result.h"
#include "startup.h"

using namespace pramek::gui;
using namespace pramek::gui::test;

namespace {
// Drives a real main window through its own widgets, found by their numeric object names, and
// checks what a user would then see. The window tests build their own TestWindow and call
// waitStarted() before relying on the engine. typeAndEnter() then blocks until inputAnalyzed,
// after which resultText holds the new output with CRLF line ends. Tests that need other settings
// first write a private configuration into a temporary folder. Two tests need no window and call
// the input-length and configuration-lookup helpers directly.
QString u(const char* s) { return QString::fromUtf8(s); }
}  // namespace

// QtTest runs the private slots as tests, in the order they are declared. The plain private
// functions before them are helpers and are not run by themselves.
class MainWindowTest : public QObject {
  Q_OBJECT
 private:
  // Looks at direct children only, so a widget of the same name deeper down is not picked up. The
  // result is null for an unknown id, and callers that use static_cast rely on the id being
  // present.
  QWidget* control(QWidget& w, int id) {
    return w.findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
  }
  // The next control that Tab reaches: shown, enabled, taking focus by Tab, and not a
  // part inside another control.
  QWidget* nextTabStop(QWidget* from) {
    // The focus chain is a ring, so the search ends at the latest when it is back at the starting
    // control.
    QWidget* w = from->nextInFocusChain();
    // TabFocus is a single bit that StrongFocus also contains, so masking accepts both and rejects
    // ClickFocus. A widget without an object name is taken for an inner part and skipped.
    while (w != from && (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible() || !w->isEnabled() ||
                         w->objectName().isEmpty()))
      w = w->nextInFocusChain();
    return w;
  }
  // Types into the input line and presses Return, then waits for the result.
  bool typeAndEnter(TestWindow& w, const QString& text) {
    auto* input = static_cast<QLineEdit*>(control(w, 1000));
    input->setFocus();
    input->setText(text);
    // The spy is connected before the key goes out, so the result signal cannot be missed. wait()
    // then runs the event loop and returns false if nothing arrives within 20 seconds.
    QSignalSpy spy(&w, &MainWindow::inputAnalyzed);
    QTest::keyClick(input, Qt::Key_Return);
    return spy.wait(20000);
  }

 private slots:
  void controlsHaveTheirLabelsAndStates() {
    TestWindow w(shippedConfig());
    w.show();
    QVERIFY(w.waitStarted());
    QCOMPARE(w.windowTitle(), u("Pramek (품사 & 동형이의어 태깅 시스템)"));
    struct Row {
      int id;
      const char* label;
      bool visible;
      bool enabled;
    };
    // Visibility and enabled state are separate: the seven hidden buttons are enabled all the
    // same. They are the ones that check box 1013 reveals, together with the log pane 1029.
    const Row rows[] = {
        {1013, "UI 보이기", true, true},   {1001, "파일 열기", false, true},
        {1017, "문장 분석", false, true},  {1031, "연속 분석", false, true},
        {1024, "저장", false, true},       {1035, "파일 분석", false, true},
        {1055, "폴더 분석", false, true},  {1036, "기타 기능", true, true},
        {1037, "옵션 설정", true, true},   {1, "종료", true, true},
        {1033, "입력분석", true, true},    {1022, "형태소 수정 반영", false, true},
    };
    for (const Row& r : rows) {
      // The cast gives null both for a missing id and for a control that is no button, so the next
      // check reports the id before anything is dereferenced.
      auto* b = qobject_cast<QAbstractButton*>(control(w, r.id));
      QVERIFY2(b, qPrintable(QString::number(r.id)));
      QCOMPARE(b->text(), u(r.label));
      QCOMPARE(b->isVisible(), r.visible);
      QCOMPARE(b->isEnabled(), r.enabled);
    }
    QVERIFY(!static_cast<QCheckBox*>(control(w, 1013))->isChecked());
    QVERIFY(static_cast<QPushButton*>(control(w, 1033))->isDefault());
    auto* tabs = qobject_cast<QTabWidget*>(control(w, 1015));
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->tabText(0), u("직접 입력 분석"));
    QCOMPARE(tabs->tabText(1), u("어절 단위 보기"));
    QCOMPARE(tabs->tabText(2), u("문장 단위 보기"));
    QVERIFY(control(w, 1000)->isVisible());
    QVERIFY(static_cast<QPlainTextEdit*>(control(w, 1004))->isReadOnly());
    // The first tab is current, so the lists of the other two tabs are hidden; the log pane is
    // hidden because the check box is off.
    QVERIFY(!control(w, 1014)->isVisible());
    QVERIFY(!control(w, 1016)->isVisible());
    QVERIFY(!control(w, 1029)->isVisible());
    auto* sentences = static_cast<QTreeWidget*>(control(w, 1016));
    QCOMPARE(sentences->headerItem()->text(0), u("번호"));
    QCOMPARE(sentences->headerItem()->text(1), u("파일 태깅 결과"));
    QCOMPARE(sentences->columnWidth(0), 50);
    QCOMPARE(sentences->columnWidth(1), 3000);
    QCOMPARE(sentences->selectionBehavior(), QAbstractItemView::SelectRows);
    auto* eojeols = static_cast<QTreeWidget*>(control(w, 1014));
    QCOMPARE(eojeols->headerItem()->text(0), u("형태소 분석 결과"));
    QCOMPARE(eojeols->headerItem()->text(1), u("세종말뭉치 분석 결과"));
    QCOMPARE(eojeols->columnWidth(0), 375);
    QVERIFY(eojeols->editTriggers() != QAbstractItemView::NoEditTriggers);
    // Hangul is drawn with a face that has it.
    const QString family = QFontInfo(w.font()).family();
    // QFontInfo describes the face really in use, not the one requested, so a silent fallback to
    // some other font shows up here.
    QVERIFY2(family.contains(u("CJK")) || family.contains(u("고딕")) || family.contains(u("Malgun")),
             qPrintable(family));
    // Tab order follows the template: visible controls in table order.
    QCOMPARE(nextTabStop(control(w, 1013))->objectName(), QStringLiteral("1036"));
    QCOMPARE(nextTabStop(control(w, 1))->objectName(), QStringLiteral("1015"));
    QCOMPARE(nextTabStop(control(w, 1000))->objectName(), QStringLiteral("1033"));
    QCOMPARE(nextTabStop(control(w, 1033))->objectName(), QStringLiteral("1004"));
    // The result box leads back to the check box, which closes the ring. These stops hold only
    // while the check box is off, since hidden buttons are skipped.
    QCOMPARE(nextTabStop(control(w, 1004))->objectName(), QStringLiteral("1013"));
    // The version texts.
    QVERIFY(w.resultText.startsWith(u("프로그램 버전 ")));
    QVERIFY(w.resultText.contains(u("\r\n학습사전 버전 ")));
    QVERIFY(w.resultText.contains(u("\r\nVelund 버전 0.8.1")));
    QVERIFY(w.engineReady());
  }

  void enterFillsTheResultBoxWithItsSections() {
    TestWindow w(shippedConfig());
    w.show();
    QVERIFY(w.waitStarted());
    QVERIFY(typeAndEnter(w, u("나는 간다")));
    const QString tagging = u(kTaggingHeader) + u("나__01/NP+는/JX 가__01/VV+ㄴ다/EF");
    QVERIFY2(w.resultText.startsWith(tagging), qPrintable(w.resultText.left(200)));
    // indexOf() gives -1 when the header is missing, so the position is checked before it is used
    // to cut out the text between the sections.
    const int detailAt = w.resultText.indexOf(u(kDetailHeader));
    QVERIFY(detailAt > 0);
    // Tagging section, blank line, then the listing header; no dependency section.
    QCOMPARE(w.resultText.mid(tagging.size(), detailAt - tagging.size()), u("\r\n\r\n"));
    QVERIFY(!w.resultText.contains(u(kDependencyHeader)));
    const QString detail = w.resultText.mid(detailAt + u(kDetailHeader).size());
    QVERIFY(detail.startsWith(u("나는 FWD")));
    QVERIFY(detail.contains(u("[  1] 나__01/NP+는/JX ---")));
    QVERIFY(detail.contains(u("간다 FWD zz")));
    // The box shows the same text.
    auto* box = static_cast<QPlainTextEdit*>(control(w, 1004));
    // The edit box returns plain line feeds while resultText keeps CRLF, so the expected text has
    // to go through displayText() first.
    QCOMPARE(box->toPlainText(), displayText(w.resultText));

    // Characters outside the engine's code page come back unchanged (a Latin letter as SL).
    QVERIFY(typeAndEnter(w, u("나는 😀 간다 é")));
    // Split at CRLF, the tagging header takes pieces 0 and 1, so piece 2 is the tagged sentence.
    const QString tagged = w.resultText.section(u("\r\n"), 2, 2);
    QVERIFY2(tagged.contains(u("😀/SW")) && tagged.contains(u("é/SL")), qPrintable(tagged));
  }

  void dependencySectionFollowsTheOutputStyle() {
    QTemporaryDir dir;
    // The override replaces the FILE_OUT_STYLE line in a copy of the configuration, so the shipped
    // one stays as it is for the other tests.
    const QString config = writeConfig(dir.path(), {QStringLiteral("FILE_OUT_STYLE 4")});
    TestWindow w(config);
    w.show();
    QVERIFY(w.waitStarted());
    QVERIFY(w.showDependency);
    QVERIFY(typeAndEnter(w, u("그는 학교에 간다.")));
    const int depAt = w.resultText.indexOf(u(kDependencyHeader));
    const int detailAt = w.resultText.indexOf(u(kDetailHeader));
    QVERIFY2(depAt > 0 && detailAt > depAt, qPrintable(w.resultText));
    const QStringList lines =
        w.resultText.mid(depAt + u(kDependencyHeader).size(), detailAt - depAt - u(kDependencyHeader).size())
            .split(u("\r\n"));
    // One line per eojeol, the last (the root) without head and relation, then a blank.
    QCOMPARE(lines.size(), 5);
    // Eojeol 1 has head 3 and relation 12. Three rows, each ended by CRLF, and one more blank line
    // split into five pieces, the last two empty.
    QCOMPARE(lines[0], u(" 1  3 12\t그__01/NP+는/JX"));
    QCOMPARE(lines[1], u(" 2  3  1\t학교/NNG+에/JKB"));
    QCOMPARE(lines[2], u(" 3 \t가__01/VV+ㄴ다/EF+./SF"));
    QVERIFY(lines[3].isEmpty() && lines[4].isEmpty());

    // Choosing another output style in the options dialog turns the section off.
    w.onDialog = [](QDialog& d) {
      // This hook runs in place of the dialog's own event loop. accept() sets the result code that
      // is handed back, so the window sees a confirmed dialog.
      qobject_cast<QAbstractButton*>(d.findChild<QWidget*>(QStringLiteral("1040")))->click();
      d.accept();
      return d.result();
    };
    // The new settings take effect through a later signal, so showDependency is read only after
    // settingsApplied has arrived.
    QSignalSpy applied(&w, &MainWindow::settingsApplied);
    static_cast<QPushButton*>(control(w, 1037))->click();
    QVERIFY(applied.wait(20000));
    QVERIFY(!w.showDependency);
    QVERIFY(typeAndEnter(w, u("그는 학교에 간다.")));
    QVERIFY(!w.resultText.contains(u(kDependencyHeader)));
  }

  void showButtonsTabsAndKeys() {
    TestWindow w(shippedConfig());
    w.show();
    QVERIFY(w.waitStarted());
    const int shownByCheck[] = {1001, 1017, 1031, 1035, 1024, 1029, 1022, 1055};
    // A check box reacts only over its indicator and label, which may not fill the widget, so the
    // click goes near the left edge instead of the centre.
    QTest::mouseClick(control(w, 1013), Qt::LeftButton, {}, QPoint(5, control(w, 1013)->height() / 2));
    QVERIFY(static_cast<QCheckBox*>(control(w, 1013))->isChecked());
    for (int id : shownByCheck) QVERIFY2(control(w, id)->isVisible(), qPrintable(QString::number(id)));
    static_cast<QCheckBox*>(control(w, 1013))->click();
    for (int id : shownByCheck) QVERIFY(!control(w, id)->isVisible());

    auto* tabs = static_cast<QTabWidget*>(control(w, 1015));
    struct TabCase {
      int tab;
      QList<int> shown, hidden;
    };
    // Tab 0 comes last so that the key checks below start from the first tab with the input line
    // visible.
    const TabCase cases[] = {{1, {1014}, {1016, 1000, 1004, 1033}},
                             {2, {1016}, {1014, 1000, 1004, 1033}},
                             {0, {1000, 1004, 1033}, {1014, 1016}}};
    for (const TabCase& c : cases) {
      tabs->setCurrentIndex(c.tab);
      for (int id : c.shown) QVERIFY(control(w, id)->isVisible());
      for (int id : c.hidden) QVERIFY(!control(w, id)->isVisible());
    }

    // Keypad 2 and 3 switch tabs even while the input line has the focus; 1 comes back.
    auto* input = control(w, 1000);
    input->setFocus();
    QTest::keyClick(input, Qt::Key_2, Qt::KeypadModifier);
    QCOMPARE(tabs->currentIndex(), 1);
    // On tab 1 the input line is hidden, so the key goes to the list that is now on screen; the
    // same holds for the next key.
    QTest::keyClick(control(w, 1014), Qt::Key_3, Qt::KeypadModifier);
    QCOMPARE(tabs->currentIndex(), 2);
    QTest::keyClick(control(w, 1016), Qt::Key_1, Qt::KeypadModifier);
    QCOMPARE(tabs->currentIndex(), 0);
    // The main-row digits still type.
    QTest::keyClick(input, Qt::Key_2);
    // An exact "2" also proves that the earlier keypad 2 switched the tab without leaving a digit
    // in the line.
    QCOMPARE(static_cast<QLineEdit*>(input)->text(), QStringLiteral("2"));
    // Keypad 4 runs "문장 분석": with no file loaded the workbench says it is at the end.
    QTest::keyClick(input, Qt::Key_4, Qt::KeypadModifier);
    // TestWindow collects the window's notices in messages instead of opening a box that would
    // block the test.
    QCOMPARE(w.messages, QStringList{u("불러온 파일의 어절 분석이 끝났습니다.")});

    // Esc never closes the window, wherever the focus is.
    for (int id : {1000, 1004, 1033}) {
      control(w, id)->setFocus();
      QTest::keyClick(control(w, id), Qt::Key_Escape);
      QVERIFY(w.isVisible());
    }
  }

  void resizeRuleAndItsLimit() {
    TestWindow w(shippedConfig());
    w.show();
    QVERIFY(w.waitStarted());
    const double s = w.layoutScale();
    // Scales a template length and rounds to the nearest pixel: at scale 1.25, 15 gives 18.75 and
    // so 19. Only the margins and fixed sizes are scaled, not the window's 900 by 700.
    auto p = [s](int v) { return static_cast<int>(v * s + 0.5); };
    w.resize(900, 700);
    // At scale 1 this is x 15, y 50, width 875 and height 640, which leaves 10 pixels free at the
    // right and bottom.
    QCOMPARE(control(w, 1015)->geometry(), QRect(p(15), p(50), 900 - p(25), 700 - p(60)));
    QCOMPARE(control(w, 1000)->geometry(), QRect(p(30), p(90), 900 - p(160), p(25)));
    // The button keeps its distance from the right edge. At scale 1 it starts at 780, 10 pixels
    // after the input line ends at 770.
    QCOMPARE(control(w, 1033)->geometry(), QRect(900 - p(120), p(85), p(100), p(40)));
    QCOMPARE(control(w, 1004)->geometry(), QRect(p(30), p(140), 900 - p(55), 700 - p(170)));
    QCOMPARE(control(w, 1014)->geometry(), QRect(p(30), p(90), 900 - p(55), 700 - p(120)));
    QCOMPARE(control(w, 1029)->geometry(), QRect(p(15), 700 - p(110), 900 - p(140), p(100)));
    QCOMPARE(control(w, 1022)->geometry(), QRect(900 - p(120), 700 - p(90), p(110), p(80)));
    // With the buttons shown the tab, lists and result box leave room for the log pane.
    static_cast<QCheckBox*>(control(w, 1013))->click();
    // Each of these heights loses 120 template pixels. At scale 1 the tab then ends at 570 and the
    // log pane starts at 590.
    QCOMPARE(control(w, 1015)->geometry().height(), 700 - p(180));
    QCOMPARE(control(w, 1004)->geometry().height(), 700 - p(290));
    QCOMPARE(control(w, 1016)->geometry().height(), 700 - p(240));
    // 500 pixels wide or 400 high or less: nothing moves.
    QList<QRect> before;
    const int ids[] = {1015, 1000, 1033, 1004, 1014, 1016, 1029, 1022};
    for (int id : ids) before << control(w, id)->geometry();
    // The first two sizes sit exactly on one limit each, which shows that the limits are
    // inclusive; the third is below both. The window itself must still take the new size.
    for (QSize size : {QSize(500, 700), QSize(900, 400), QSize(320, 240)}) {
      w.resize(size);
      QCOMPARE(w.size(), size);
      for (int i = 0; i < 8; ++i) QCOMPARE(control(w, ids[i])->geometry(), before[i]);
    }
  }

  void longPasteIsCutWithAMessage() {
    TestWindow w(shippedConfig());
    w.show();
    QVERIFY(w.waitStarted());
    auto* input = static_cast<QLineEdit*>(control(w, 1000));
    QString text;
    while (text.size() < 100000) text += u("가나다라 ");
    // The five-character group reaches 100000 exactly, so nothing is cut now; the line keeps the
    // length exact if the group is changed.
    text.truncate(100000);
    QVERIFY(typeAndEnter(w, text));
    // QLineEdit stops at 32767 characters by default, so this passes only with a raised limit.
    QCOMPARE(input->text().size(), 100000);  // the line holds the whole paste
    // "가나다라 " is 9 bytes in the engine's code page: 4,999 bytes keep 555 whole groups
    // and the two syllables after them.
    const int kept = keptInputLength(text.toStdU16String(), MainWindow::kInputLimit - 1);
    // 555 groups take 4995 bytes, and the 4 left over hold two syllables of 2 bytes, which makes
    // 2777 characters.
    QCOMPARE(kept, 555 * 5 + 2);
    QVERIFY2(w.resultText.contains(u("입력이 5000바이트를 넘어 앞의 %1자만 분석했습니다.").arg(kept)),
             qPrintable(w.resultText.right(200)));
    QVERIFY(w.resultText.startsWith(u(kTaggingHeader)));
    // The tagged line covers the kept part: 555 eojeols and the cut one.
    QCOMPARE(w.resultText.section(u("\r\n"), 2, 2).count(QLatin1Char(' ')) + 1, 556);
  }

  void missingConfigurationOpensWithItsError() {
    QTemporaryDir dir;
    TestWindow w(dir.path() + QStringLiteral("/absent/vekcfg.txt"));
    w.show();
    // Start-up counts as finished even when loading failed; engineReady() is what tells the two
    // outcomes apart.
    QVERIFY(w.waitStarted());
    QVERIFY(!w.engineReady());
    QVERIFY(w.resultText.startsWith(u("프로그램 버전 ")));
    QVERIFY2(w.resultText.contains(u("failed load Vekcfg.txt")), qPrintable(w.resultText));
    QVERIFY(typeAndEnter(w, u("나는 간다")));
    // inputAnalyzed still arrives without an engine, and the notice replaces the whole earlier
    // text, start-up error included.
    QCOMPARE(w.resultText, u(kNotReadyText));
    // The file commands say the same instead of running.
    QTemporaryDir folder;
    writeBytes(folder.path() + QStringLiteral("/a.txt"), "x\n");
    w.folderAnswer = folder.path();
    QSignalSpy done(&w, &MainWindow::batchFinished);
    w.onFolderAnalysis();
    // The run must end with batchFinished even though nothing can be analysed, or a caller waiting
    // for it would hang until its timeout.
    QVERIFY(done.wait(10000));
    QVERIFY(w.resultText.contains(u(kNotReadyText)));
    QVERIFY(!QFile::exists(folder.path() + QStringLiteral("/a.txt.tag")));
  }

  void closingShutsTheEngineDown() {
    // Closing only hides the window, so it lives on the heap and the test deletes it after
    // watching the worker go.
    auto* w = new TestWindow(shippedConfig());
    w->show();
    QVERIFY(w->waitStarted());
    // QPointer turns null when the object is destroyed, so it can watch the worker without owning
    // it.
    QPointer<EngineWorker> worker = w->worker();
    static_cast<QPushButton*>(control(*w, 1))->click();
    QVERIFY(!w->isVisible());
    // The worker thread has ended and released its object.
    QTRY_VERIFY(worker.isNull());
    delete w;
  }

  void lineInputHelpers_data() {
    // The limit counts bytes in the engine's code page, while the kept length counts UTF-16 units,
    // as QString::size() does.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("kept");
    QTest::newRow("ascii fits") << u("abc") << 3 << 3;
    // Two syllables take 4 of the 5 bytes; the third would need 6, and half a character is never
    // kept.
    QTest::newRow("hangul two bytes") << u("가나다") << 5 << 2;
    QTest::newRow("surrogate pair kept whole") << u("a😀b") << 3 << 3;
    // The emoji counts as 2 bytes but is two UTF-16 units. After "a" only 1 byte is left, so the
    // pair is dropped whole and 1 unit remains; with a limit of 3 it fits and 3 units remain.
    QTest::newRow("surrogate pair not split") << u("a😀b") << 2 << 1;
    QTest::newRow("empty") << QString() << 10 << 0;
  }
  void lineInputHelpers() {
    QFETCH(QString, text);
    QFETCH(int, limit);
    QFETCH(int, kept);
    QCOMPARE(keptInputLength(text.toStdU16String(), limit), kept);
  }

  // The order of choice is the given path, a non-empty environment value, the file in the parent
  // of the working folder, then the one in dict beside the program's folder. Files are created
  // from the lowest rank up, so each step changes the answer.
  void configurationLookup() {
    QTemporaryDir root;
    const QString r = root.path();
    QDir().mkpath(r + "/work/here");
    QDir().mkpath(r + "/prog/bin");
    QDir().mkpath(r + "/prog/dict");
    const std::string cwd = (r + "/work/here").toStdString();
    const std::string bin = (r + "/prog/bin").toStdString();
    const std::string parentConfig = (r + "/work/vekcfg.txt").toStdString();
    const std::string shipped = (r + "/prog/dict/vekcfg.txt").toStdString();
    // Nothing exists: the parent-folder path, so that the start-up error names it.
    QCOMPARE(findWindowConfig("", nullptr, cwd, bin), parentConfig);
    writeBytes(QString::fromStdString(shipped), "MEMORY 1\n");
    QCOMPARE(findWindowConfig("", nullptr, cwd, bin), shipped);
    writeBytes(QString::fromStdString(parentConfig), "MEMORY 1\n");
    QCOMPARE(findWindowConfig("", nullptr, cwd, bin), parentConfig);
    // The environment path does not exist here and is returned all the same, so a wrong setting is
    // not silently replaced by another file. The given path below behaves alike.
    QCOMPARE(findWindowConfig("", "/env/vekcfg.txt", cwd, bin), std::string("/env/vekcfg.txt"));
    QCOMPARE(findWindowConfig("", "", cwd, bin), parentConfig);
    QCOMPARE(findWindowConfig("/given.txt", "/env/vekcfg.txt", cwd, bin), std::string("/given.txt"));
    // The parent of the root is the root itself.
    QCOMPARE(parentFolderConfig("/"), std::string("/vekcfg.txt"));
    QCOMPARE(parentFolderConfig("/home"), std::string("/vekcfg.txt"));
    // A trailing slash does not count as a level of its own: the parent of /home/user/ is /home.
    QCOMPARE(parentFolderConfig("/home/user/"), std::string("/home/vekcfg.txt"));
  }

  void hanjaOutputHidesTheDependencySection() {
    QTemporaryDir dir;
    TestWindow w(writeConfig(dir.path(), {QStringLiteral("FILE_OUT_STYLE 4"), QStringLiteral("hangul_to_hanja 2")}));
    w.show();
    QVERIFY(w.waitStarted());
    // The flag still follows the output style; with Hanja output on, the section is left out of
    // the result text without the flag being cleared.
    QVERIFY(w.showDependency);
    QVERIFY(typeAndEnter(w, u("학교에 간다.")));
    QVERIFY(!w.resultText.contains(u(kDependencyHeader)));
    QVERIFY(w.resultText.contains(u(kDetailHeader)));
  }
};

// Supplies main() with an application object. The moc output is included below because the
// Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"

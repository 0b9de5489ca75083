// The options dialog: its controls, the enabling rules while open, the values "확인"
// stores for each choice, the user dictionary, and the configuration written back.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFileInfo>
#include <QSlider>

#include "gui_test_support.h"
#include "options_dialog.h"

using namespace pramek::gui;
using namespace pramek::gui::test;

namespace {
// Decodes the literal as UTF-8, so the Korean strings compare correctly only while this source
// itself is saved and compiled as UTF-8.
QString u(const char* s) { return QString::fromUtf8(s); }

// Baseline for the direct dialog tests. The loop sets the whole hanjaLevels array, index 0
// included, because the confirm test later compares indexes 0 to 8. Fields not assigned here, such
// as analyzeMore and separateCompound, are left to the defaults of Settings itself, and several
// expected values rely on them.
Settings shippedLike() {
  Settings s;
  s.memory = 300;
  s.tagStyle = 0;
  s.hadaVerb = 1;
  s.fileOutStyle = 0;
  s.cate = 0;
  s.hangulToHanja = 0;
  s.hanjaToHangul = 0;
  for (bool& level : s.hanjaLevels) level = true;
  return s;
}
}  // namespace

// Two kinds of slot live here. The first ones build an OptionsDialog directly, click controls by
// number and read its getters. The later ones open it through a TestWindow, whose onDialog
// callback plays the user, and then look at the configuration file and the next analysis. The
// numbers are the controls' object names, so renumbering a control breaks both kinds. One test
// object runs all the slots, so dir_ and the dictionary file in it outlive a single slot.
class OptionsDialogTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Shared by the slots that do not look at the dictionary's content. Opening a dialog creates the
  // file when it is missing, so later slots find it there. A slot that checks its bytes must use a
  // folder of its own, as userDictionaryPane does.
  QString dictionary() const { return dir_.path() + QStringLiteral("/customDic.txt"); }
  static QAbstractButton* button(OptionsDialog& d, int id) { return d.control(id); }
  // Finds a control by its number as object name, among direct children only, so that widgets
  // nested inside other controls cannot match. It gives null for an unknown number, and callers
  // static_cast the result without a check, so they must know both that the id exists and which
  // class it has.
  static QWidget* widget(OptionsDialog& d, int id) {
    return d.findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
  }

 private slots:
  void controlsAndOpeningState() {
    OptionsDialog d(shippedLike(), true, false, dictionary());
    d.show();
    QCOMPARE(d.windowTitle(), u("설정"));
    const std::pair<int, const char*> labels[] = {
        {1, "확인"}, {2, "취소"}, {1052, "태깅 말뭉치"}, {1053, "원시 말뭉치"}, {1038, "어간형"},
        {1039, "어근형"}, {1020, "세종"}, {1021, "ETRI"}, {1013, "사용자 사전"}, {1040, "다온"},
        {1041, "ETRI"}, {1042, "세종말뭉치"}, {1043, "의존관계"}, {1044, "출력 없음"},
        {1045, "의미분별(한자 사전뜻풀이 일부)"}, {1046, "의미범주(명사어휘망)"}, {1047, "한자 변환"},
        {1048, "한자 변환 안함"}, {1049, "한글(한자) 병기"}, {1062, "8급"}, {1069, "1급"},
        {1050, "분해안함"}, {1051, "사전기반"}, {1057, "사전기반+알고리즘"}, {1055, "한자 그대로"},
        {1056, "한글로 변환"}};
    for (const auto& [id, label] : labels) {
      // A failed QVERIFY2 leaves the slot, which keeps the next line from using a null button; the
      // message names the missing id.
      QVERIFY2(button(d, id), qPrintable(QString::number(id)));
      QCOMPARE(button(d, id)->text(), u(label));
    }
    // This says something only because show() ran before: children of a hidden dialog all report
    // that they are not visible.
    for (int id : {1058, 1059, 1060}) QVERIFY(!button(d, id)->isVisible());
    // Checked from the settings: Sejong, 어근형, 다온, no senses, no Hanja, no splitting.
    for (int id : {1052, 1039, 1020, 1040, 1044, 1048, 1050, 1055}) QVERIFY(button(d, id)->isChecked());
    for (int id = 1040; id <= 1046; ++id) QVERIFY(button(d, id)->isEnabled());
    // The labels put level 8 at 1062 and level 1 at 1069, so ids rise as levels fall. With Hanja
    // output off the boxes are disabled but still checked: disabling must not lose the stored
    // levels.
    for (int id = 1062; id <= 1069; ++id) {
      QVERIFY(!button(d, id)->isEnabled());
      QVERIFY(button(d, id)->isChecked());
    }
    // Both fields belong to choice 1057 and stay disabled under 1050, which these settings open
    // with.
    QVERIFY(!widget(d, 1006)->isEnabled());
    QVERIFY(!widget(d, 1007)->isEnabled());
    auto* slider = static_cast<QSlider*>(widget(d, 1054));
    QCOMPARE(slider->value(), 300);
    QCOMPARE(slider->maximum(), 2000);
    QCOMPARE(static_cast<QLineEdit*>(widget(d, 1004))->text(), QStringLiteral("300"));
    // The text field has to follow the slider at once, since no event loop runs between these two
    // lines.
    slider->setValue(1234);
    QCOMPARE(static_cast<QLineEdit*>(widget(d, 1004))->text(), QStringLiteral("1234"));
    // Narrow without the user dictionary, wide with it.
    const int narrow = d.width();
    // The pane may lie wholly outside the narrow dialog or begin within its last 10 pixels. With a
    // width of 400, for instance, a pane at x = 392 still passes through the second condition,
    // because 392 is at least 390.
    QVERIFY(!widget(d, 1000)->geometry().intersects(QRect(0, 0, narrow - 1, d.height())) ||
            widget(d, 1000)->x() >= narrow - 10);
    button(d, 1013)->click();
    // Integer arithmetic asks for nearly double the width: from 400, the dialog must grow beyond
    // 760.
    QVERIFY(d.width() > narrow * 19 / 10);
    QVERIFY(d.rect().contains(widget(d, 1000)->geometry()));
    // Every control lies inside the wide dialog.
    for (QWidget* w : d.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      if (w->isVisible()) QVERIFY2(d.rect().contains(w->geometry()), qPrintable(w->objectName()));
    // The second click closes the pane again and must restore exactly the width measured before,
    // so repeated toggling cannot make the dialog creep.
    button(d, 1013)->click();
    QCOMPARE(d.width(), narrow);
  }

  void enablingRules() {
    OptionsDialog d(shippedLike(), false, false, dictionary());
    d.show();
    // Each pass ends by choosing 1048 again, so 1049 is tried from the same enabled state as 1047,
    // and the way back is checked for both.
    for (int id : {1047, 1049}) {
      button(d, id)->click();
      for (int o = 1040; o <= 1046; ++o) QVERIFY(!button(d, o)->isEnabled());
      for (int l = 1062; l <= 1069; ++l) QVERIFY(button(d, l)->isEnabled());
      button(d, 1048)->click();
      for (int o = 1040; o <= 1046; ++o) QVERIFY(button(d, o)->isEnabled());
      for (int l = 1062; l <= 1069; ++l) QVERIFY(!button(d, l)->isEnabled());
    }
    auto* syllables = static_cast<QLineEdit*>(widget(d, 1006));
    button(d, 1057)->click();
    QVERIFY(syllables->isEnabled() && widget(d, 1007)->isEnabled());
    QCOMPARE(syllables->text(), QStringLiteral("3"));
    // Choosing 1057 first in each pass enables the fields again; otherwise 1051 would be tested on
    // fields that 1050 had already disabled. Leaving 1057 also resets the syllable count from 3 to
    // 0.
    for (int id : {1050, 1051}) {
      button(d, 1057)->click();
      button(d, id)->click();
      QVERIFY(!syllables->isEnabled() && !widget(d, 1007)->isEnabled());
      QCOMPARE(syllables->text(), QStringLiteral("0"));
    }
    // 1047 is in the Hanja group: choosing it unchecks 1048, not a sense radio.
    button(d, 1045)->click();
    button(d, 1047)->click();
    QVERIFY(button(d, 1045)->isChecked());
    QVERIFY(!button(d, 1048)->isChecked());
  }

  // Qt Test runs this before the slot of the same name and then calls that slot once for each row.
  // The clicks are made in list order, and "out" is the complete Settings expected afterwards, not
  // just the changed part.
  void confirmStoresTheChosenValues_data() {
    QTest::addColumn<Settings>("in");
    QTest::addColumn<QList<int>>("clicks");
    QTest::addColumn<QString>("syllables");  // typed into 1006 after the clicks, if any
    QTest::addColumn<Settings>("out");
    QTest::addColumn<bool>("dependency");

    const Settings base = shippedLike();
    // Each call changes a fresh copy of base, so rows cannot affect one another and an expected
    // value differs from the baseline only in the fields its lambda names.
    auto with = [&](auto change) {
      Settings s = base;
      change(s);
      return s;
    };
    QTest::newRow("nothing changed") << base << QList<int>{} << QString() << base << false;
    QTest::newRow("ETRI tags, stem form")
        << base << QList<int>{1021, 1038} << QString()
        << with([](Settings& s) { s.tagStyle = 1; s.hadaVerb = 0; }) << false;
    QTest::newRow("dependency output") << base << QList<int>{1043} << QString()
                                       << with([](Settings& s) { s.fileOutStyle = 4; }) << true;
    QTest::newRow("sejong corpus output") << base << QList<int>{1042} << QString()
                                          << with([](Settings& s) { s.fileOutStyle = 3; }) << false;
    const Settings style2 = with([](Settings& s) { s.fileOutStyle = 2; });
    QTest::newRow("style 2 has no radio and stays") << style2 << QList<int>{} << QString() << style2 << false;
    QTest::newRow("semantic categories") << base << QList<int>{1046} << QString()
                                         << with([](Settings& s) { s.cate = 2; }) << false;
    // The order of clicks matters: 1047 enables the level boxes, and click() does nothing on a
    // disabled button. The boxes start checked, so one click each on 1062 and 1069 clears
    // hanjaLevels[8] and hanjaLevels[1].
    QTest::newRow("hanja output, levels 8 and 1 off")
        << base << QList<int>{1047, 1062, 1069} << QString()
        << with([](Settings& s) { s.hangulToHanja = 1; s.hanjaLevels[8] = false; s.hanjaLevels[1] = false; })
        << false;
    QTest::newRow("hangul with hanja") << base << QList<int>{1049} << QString()
                                       << with([](Settings& s) { s.hangulToHanja = 2; }) << false;
    // A CATE the sense radios do not show opens with none of them checked and is kept,
    // also when "한자 변환" (which sits beside them) is chosen.
    const Settings cate3 = with([](Settings& s) { s.cate = 3; });
    QTest::newRow("cate 3 with hanja output") << cate3 << QList<int>{1047} << QString()
                                              << with([](Settings& s) { s.cate = 3; s.hangulToHanja = 1; })
                                              << false;
    QTest::newRow("cate 3 without hanja") << cate3 << QList<int>{} << QString() << cate3 << false;
    const Settings cate7 = with([](Settings& s) { s.cate = 7; });
    QTest::newRow("unknown cate kept with hanja output")
        << cate7 << QList<int>{1047} << QString()
        << with([](Settings& s) { s.cate = 7; s.hangulToHanja = 1; }) << false;
    QTest::newRow("sense radio chosen over an unknown cate")
        << cate7 << QList<int>{1045} << QString() << with([](Settings& s) { s.cate = 1; }) << false;
    QTest::newRow("input hanja to hangul") << base << QList<int>{1056} << QString()
                                           << with([](Settings& s) { s.hanjaToHangul = 1; }) << false;
    // Starts with a stored 4 to show that choosing 1051 sets analyzeMore back to 0 while
    // separateCompound becomes 1.
    QTest::newRow("dictionary splitting")
        << with([](Settings& s) { s.analyzeMore = 4; }) << QList<int>{1051} << QString()
        << with([](Settings& s) { s.separateCompound = 1; s.analyzeMore = 0; }) << false;
    const Settings splitting = with([](Settings& s) {
      s.analyzeMoreNNG = 1; s.separateCompound = 1; s.analyzeMore = 5; s.analyzeMoreMiniFreq = 2; });
    // From the splitting values 1, 1 and 5, choosing 1050 brings analyzeMoreNNG, separateCompound
    // and analyzeMore back to their defaults. analyzeMoreMiniFreq is no part of that choice and
    // keeps its 2.
    QTest::newRow("no splitting") << splitting << QList<int>{1050} << QString()
                                  << with([](Settings& s) { s.analyzeMoreMiniFreq = 2; }) << false;
    QTest::newRow("algorithm with 4 syllables stores 4")
        << base << QList<int>{1057} << QStringLiteral("4")
        << with([](Settings& s) { s.analyzeMoreNNG = 1; s.separateCompound = 1; s.analyzeMore = 4; })
        << false;
    // The typed 2 is not stored: analyzeMore keeps the 5 it came in with, and the dialog still
    // closes as accepted. Compare the row above, where 4 is taken over.
    QTest::newRow("algorithm with 2 syllables keeps the stored value")
        << splitting << QList<int>{} << QStringLiteral("2") << splitting << false;
    // The corpus choice is not part of Settings, so "out" equals the input; the slot sees the
    // effect through corpusIsTagged().
    QTest::newRow("raw corpus") << base << QList<int>{1053} << QString() << base << false;
  }

  void confirmStoresTheChosenValues() {
    QFETCH(Settings, in);
    QFETCH(QList<int>, clicks);
    QFETCH(QString, syllables);
    QFETCH(Settings, out);
    QFETCH(bool, dependency);
    OptionsDialog d(in, true, false, dictionary());
    d.show();
    for (int id : clicks) button(d, id)->click();
    // Typed after the clicks because choosing 1057 fills in its own 3, which would overwrite an
    // earlier entry.
    if (!syllables.isEmpty()) static_cast<QLineEdit*>(widget(d, 1006))->setText(syllables);
    button(d, 1)->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    const Settings& got = d.settings();
    // The fields are compared one by one first, so that a failure shows which value is wrong and
    // both numbers. The whole comparison further down then covers fields not listed here, such as
    // memory.
    QCOMPARE(got.tagStyle, out.tagStyle);
    QCOMPARE(got.hadaVerb, out.hadaVerb);
    QCOMPARE(got.fileOutStyle, out.fileOutStyle);
    QCOMPARE(got.cate, out.cate);
    QCOMPARE(got.hangulToHanja, out.hangulToHanja);
    QCOMPARE(got.hanjaToHangul, out.hanjaToHangul);
    QCOMPARE(got.analyzeMore, out.analyzeMore);
    QCOMPARE(got.analyzeMoreNNG, out.analyzeMoreNNG);
    QCOMPARE(got.separateCompound, out.separateCompound);
    QCOMPARE(got.analyzeMoreMiniFreq, out.analyzeMoreMiniFreq);
    for (int level = 0; level < 9; ++level) QCOMPARE(got.hanjaLevels[level], out.hanjaLevels[level]);
    QVERIFY(got == out);
    QCOMPARE(d.showDependency(), dependency);
    // The expected flag is derived from the clicks: it is false exactly for rows that choose 1053,
    // the raw corpus.
    QCOMPARE(d.corpusIsTagged(), !clicks.contains(1053));
    QVERIFY(!d.memoryChanged());
  }

  // memoryChanged() compares the confirmed budget with the one the dialog opened with, not whether
  // the slider moved. So 300 to 800 and back to 300 counts as unchanged, while stopping at 800
  // counts as a change.
  void memoryBudget() {
    {
      OptionsDialog d(shippedLike(), false, false, dictionary());
      auto* slider = static_cast<QSlider*>(widget(d, 1054));
      slider->setValue(800);
      slider->setValue(300);  // back to where it was: only the caches are cleared
      button(d, 1)->click();
      QVERIFY(!d.memoryChanged());
      QCOMPARE(d.settings().memory, 300u);
    }
    {
      OptionsDialog d(shippedLike(), false, false, dictionary());
      static_cast<QSlider*>(widget(d, 1054))->setValue(800);
      button(d, 1)->click();
      QVERIFY(d.memoryChanged());
      QCOMPARE(d.settings().memory, 800u);
    }
    {
      // A budget above the slider's usual range is shown, and kept when left alone.
      Settings big = shippedLike();
      big.memory = 2048;
      OptionsDialog d(big, false, false, dictionary());
      // A slider clamps its value to its maximum, normally 2000 here, so showing 2048 requires the
      // dialog to widen the range for such a budget. Without that, merely confirming would lower
      // the budget to 2000.
      QCOMPARE(static_cast<QSlider*>(widget(d, 1054))->value(), 2048);
      button(d, 1)->click();
      QVERIFY(!d.memoryChanged());
      QCOMPARE(d.settings().memory, 2048u);
    }
  }

  // The blocks build on one another through the same file: created empty, left empty by Cancel,
  // written by confirming, read back, then kept through a refused save. Their order matters, and
  // each scope destroys its dialog before the next one opens the file.
  void userDictionaryPane() {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/customDic.txt");
    {
      // A missing file is created empty.
      OptionsDialog d(shippedLike(), false, false, path);
      QVERIFY(QFile::exists(path));
      QCOMPARE(readBytes(path), QByteArray());
      auto* edit = static_cast<QPlainTextEdit*>(widget(d, 1000));
      edit->setPlainText(u("갈비찜\n갈비/NNG+찜/NNG\n"));
      button(d, 2)->click();  // Cancel leaves the file alone
      QCOMPARE(readBytes(path), QByteArray());
    }
    {
      OptionsDialog d(shippedLike(), false, false, path);
      static_cast<QPlainTextEdit*>(widget(d, 1000))->setPlainText(u("갈비찜\n갈비/NNG+찜/NNG\n"));
      button(d, 1)->click();
      // Written in the engine's code page with CR LF line ends.
      QCOMPARE(readBytes(path), QByteArray("\xB0\xA5\xBA\xF1\xC2\xF2\r\n\xB0\xA5\xBA\xF1/NNG+\xC2\xF2/NNG\r\n"));
    }
    {
      // Read back as text in the next opening.
      OptionsDialog d(shippedLike(), false, false, path);
      // The getter keeps the CR LF of the file, whereas the text widget reports its lines with a
      // plain LF, hence two different expectations for the same content.
      QCOMPARE(d.userDictionaryText(), u("갈비찜\r\n갈비/NNG+찜/NNG\r\n"));
      QCOMPARE(static_cast<QPlainTextEdit*>(widget(d, 1000))->toPlainText(), u("갈비찜\n갈비/NNG+찜/NNG\n"));
      // A character the code page lacks is refused: the dialog stays open, nothing is
      // written and no value is handed back.
      d.show();
      static_cast<QPlainTextEdit*>(widget(d, 1000))->setPlainText(u("😀\n😀/SW\n"));
      // Changes a setting before the refused confirmation. If the dialog took over its values
      // before saving the dictionary, tagStyle would read 1 below instead of 0.
      button(d, 1021)->click();
      button(d, 1)->click();
      QVERIFY(d.isVisible());
      QVERIFY(!d.lastError().isEmpty());
      QCOMPARE(d.settings().tagStyle, 0);
      QCOMPARE(readBytes(path), QByteArray("\xB0\xA5\xBA\xF1\xC2\xF2\r\n\xB0\xA5\xBA\xF1/NNG+\xC2\xF2/NNG\r\n"));
    }
    {
      // An unwritable place keeps the dialog open as well.
      OptionsDialog d(shippedLike(), false, false, dir.path() + QStringLiteral("/no/such/customDic.txt"));
      d.show();
      QCOMPARE(d.userDictionaryText(), QString());
      button(d, 1)->click();
      QVERIFY(d.isVisible());
      QVERIFY(d.lastError().contains(u("사용자 사전")));
      d.reject();
    }
  }

  // Opens with both flags true and then clicks controls that would change the tag style, the
  // corpus kind and the output style. After Cancel the getters must return what went into the
  // constructor, not what the controls show.
  void cancelHandsBackTheInputValues() {
    OptionsDialog d(shippedLike(), true, true, dictionary());
    button(d, 1021)->click();
    button(d, 1053)->click();
    button(d, 1042)->click();
    button(d, 2)->click();
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(d.settings() == shippedLike());
    QVERIFY(d.corpusIsTagged());
    QVERIFY(d.showDependency());
  }

  // Through the main window: "확인" writes the configuration back in its fixed layout
  // and the next analysis uses the new values; "취소" leaves the file as it was.
  void writeBackThroughTheWindow() {
    QTemporaryDir dir;
    const QString config = writeConfig(dir.path(), {QStringLiteral("myOwnKey keep me")});
    const QByteArray before = readBytes(config);
    TestWindow w(config);
    w.show();
    QVERIFY(w.waitStarted());

    w.onDialog = [](QDialog& d) {
      qobject_cast<QAbstractButton*>(d.findChild<QWidget*>(QStringLiteral("1021")))->click();
      qobject_cast<QAbstractButton*>(d.findChild<QWidget*>(QStringLiteral("1041")))->click();
      d.reject();
      return d.result();
    };
    w.onOptions();
    // A cancelled dialog gives no signal to wait for, so the event loop runs briefly to let a
    // mistaken write reach the file before the bytes are compared.
    QTest::qWait(200);
    QCOMPARE(readBytes(config), before);

    w.onDialog = [](QDialog& d) {
      qobject_cast<QAbstractButton*>(d.findChild<QWidget*>(QStringLiteral("1021")))->click();
      qobject_cast<QAbstractButton*>(d.findChild<QWidget*>(QStringLiteral("1057")))->click();
      qobject_cast<QLineEdit*>(d.findChild<QWidget*>(QStringLiteral("1006")))->setText(QStringLiteral("4"));
      qobject_cast<QAbstractButton*>(d.findChild<QWidget*>(QStringLiteral("1")))->click();
      return d.result();
    };
    // The spy must exist before onOptions(), and wait() only counts signals that arrive after it
    // starts, so the test expects the settings to be applied from the event loop once onOptions()
    // has returned.
    QSignalSpy applied(&w, &MainWindow::settingsApplied);
    w.onOptions();
    QVERIFY(applied.wait(20000));
    // The second argument carries the error text of the write-back and is empty on success;
    // failedWriteBackIsReported checks the opposite case.
    QCOMPARE(applied.at(0).at(1).toString(), QString());
    const QStringList lines = QString::fromUtf8(readBytes(config)).split(QLatin1Char('\n'));
    // The fixed layout: MEMORY first, known keys in order, then the other keys sorted.
    QVERIFY(lines[0].startsWith(QStringLiteral("MEMORY ")));
    QCOMPARE(lines[1], QStringLiteral("VEK_DIR ") + dir.path() + QStringLiteral("/data/"));
    QCOMPARE(lines[2], QStringLiteral("TAG_STYLE 1"));
    QVERIFY(lines.contains(QStringLiteral("analyzeMore 4")));
    QVERIFY(lines.contains(QStringLiteral("analyzeMoreNNG 1")));
    QVERIFY(lines.contains(QStringLiteral("separate_compound 1")));
    QVERIFY(lines.contains(QStringLiteral("myOwnKey keep me")));
    QVERIFY(lines.indexOf(QStringLiteral("myOwnKey keep me")) > lines.indexOf(QStringLiteral("debug_msg 0")));
    QVERIFY(!lines.join(QLatin1Char('\n')).contains(QLatin1Char(';')));
    // No temporary file is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("vekcfg.txt")});
    // The user dictionary went to the configured folder, not the shipped one.
    QVERIFY(QFile::exists(dir.path() + QStringLiteral("/data/customDic.txt")));
    QVERIFY(!QFile::exists(shippedData() + QStringLiteral("customDic.txt")));

    // The next analysis uses the coarse tag set.
    auto* input = w.findChild<QLineEdit*>(QStringLiteral("1000"));
    input->setText(u("나는 간다"));
    QSignalSpy done(&w, &MainWindow::inputAnalyzed);
    w.onInputAnalysis();
    QVERIFY(done.wait(20000));
    // Sections count from 0, so this takes the third CR LF separated part of the result.
    const QString tagged = w.resultText.section(u("\r\n"), 2, 2);
    // With the finer tags the same sentence gives JX and EF, as memoryChangeRebuildsTheEngine
    // expects; here they become JO and EM, which proves that TAG_STYLE 1 reached the engine.
    QCOMPARE(tagged, u("나__01/NP+는/JO 가__01/VV+ㄴ다/EM"));
  }

  // A new memory budget rebuilds the engine, which analyzes as before.
  void memoryChangeRebuildsTheEngine() {
    QTemporaryDir dir;
    const QString config = writeConfig(dir.path(), {QStringLiteral("MEMORY 300")});
    TestWindow w(config);
    w.show();
    QVERIFY(w.waitStarted());
    w.onDialog = [](QDialog& d) {
      qobject_cast<QSlider*>(d.findChild<QWidget*>(QStringLiteral("1054")))->setValue(500);
      qobject_cast<QAbstractButton*>(d.findChild<QWidget*>(QStringLiteral("1")))->click();
      return d.result();
    };
    QSignalSpy applied(&w, &MainWindow::settingsApplied);
    w.onOptions();
    QVERIFY(applied.wait(30000));
    QVERIFY(applied.at(0).at(0).toBool());
    QVERIFY(w.engineReady());
    // The line break in the pattern matters: without it "MEMORY 5000" would pass too.
    QVERIFY(QString::fromUtf8(readBytes(config)).startsWith(QStringLiteral("MEMORY 500\n")));
    w.findChild<QLineEdit*>(QStringLiteral("1000"))->setText(u("나는 간다"));
    QSignalSpy done(&w, &MainWindow::inputAnalyzed);
    w.onInputAnalysis();
    QVERIFY(done.wait(20000));
    QCOMPARE(w.resultText.section(u("\r\n"), 2, 2), u("나__01/NP+는/JX 가__01/VV+ㄴ다/EF"));
  }

  // A configuration that cannot be written back is reported; the new values still apply.
  void failedWriteBackIsReported() {
    QTemporaryDir dir;
    const QString config = writeConfig(dir.path());
    TestWindow w(config);
    w.show();
    QVERIFY(w.waitStarted());
    // A folder where the file was: it cannot be replaced.
    QVERIFY(QFile::remove(config));
    QVERIFY(QDir().mkdir(config));
    w.onDialog = [](QDialog& d) {
      qobject_cast<QAbstractButton*>(d.findChild<QWidget*>(QStringLiteral("1021")))->click();
      qobject_cast<QAbstractButton*>(d.findChild<QWidget*>(QStringLiteral("1")))->click();
      return d.result();
    };
    QSignalSpy applied(&w, &MainWindow::settingsApplied);
    w.onOptions();
    QVERIFY(applied.wait(20000));
    // The first argument stays true although saving failed: it stands apart from the write-back
    // error in the second. The window therefore shows one message and still holds tagStyle 1 in
    // memory.
    QVERIFY(applied.at(0).at(0).toBool());
    QVERIFY(!applied.at(0).at(1).toString().isEmpty());
    QCOMPARE(w.messages.size(), 1);
    QVERIFY(w.messages[0].contains(u("저장하지 못했습니다")));
    QVERIFY(QFileInfo(config).isDir());
    QCOMPARE(w.settings().tagStyle, 1);
  }

  // A user-dictionary entry typed into the pane decides the next analysis.
  void userDictionaryTakesEffect() {
    QTemporaryDir dir;
    TestWindow w(writeConfig(dir.path()));
    w.show();
    QVERIFY(w.waitStarted());
    auto analyze = [&w](const QString& text) {
      w.findChild<QLineEdit*>(QStringLiteral("1000"))->setText(text);
      QSignalSpy done(&w, &MainWindow::inputAnalyzed);
      w.onInputAnalysis();
      done.wait(20000);
      return w.resultText.section(u("\r\n"), 2, 2);
    };
    // Fixes the result without a dictionary entry first, so that the different answer at the end
    // can only come from the entry added in between.
    QCOMPARE(analyze(u("나는")), u("나__01/NP+는/JX"));
    w.onDialog = [](QDialog& d) {
      // An entry takes two lines: the word as it appears in text, then its analysis.
      d.findChild<QPlainTextEdit*>(QStringLiteral("1000"))->setPlainText(u("나는\n날/VV+는/ETM\n"));
      qobject_cast<QAbstractButton*>(d.findChild<QWidget*>(QStringLiteral("1")))->click();
      return d.result();
    };
    QSignalSpy applied(&w, &MainWindow::settingsApplied);
    w.onOptions();
    QVERIFY(applied.wait(20000));
    QCOMPARE(analyze(u("나는")), u("날/VV+는/ETM"));
  }
};

// QTEST_MAIN creates the application object the widgets need and runs the private slots in the
// order they are declared. The .moc include below is required because a Q_OBJECT class is defined
// in this source file rather than in a header.
QTEST_MAIN(OptionsDialogTest)
#include "options_dialog_test.moc"

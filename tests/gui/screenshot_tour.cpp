// Drives the window through its main states and saves one picture of each (the widgets'
// own rendering) into a folder: start-up, an analyzed sentence, the dependency view, the
// tabs, the file buttons, the options and extras dialogs, a folder run and its progress.
// Usage: gui_screenshots CONFIG OUTDIR
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "dialog_units.h"
#include "extras_dialog.h"
#include "main_window.h"
#include "tour_support.h"

using namespace pramek::gui;
using pramek::gui::tour::save;

namespace {

void click(QWidget* parent, const char* id) {
  qobject_cast<QAbstractButton*>(parent->findChild<QWidget*>(QString::fromUtf8(id)))->click();
}

class TourWindow : public MainWindow {
 public:
  using MainWindow::MainWindow;
  QString folder, file;
  std::function<int(QDialog&)> onDialog;

 protected:
  QString chooseFolder() override { return folder; }
  QString chooseFile(const QString&, const QString&) override { return file; }
  int execDialog(QDialog& d) override { return onDialog ? onDialog(d) : QDialog::Rejected; }
  void inform(const QString&) override {}
};

bool wait(QObject* o, const char* signal, int ms = 60000) {
  QSignalSpy spy(o, signal);
  return spy.wait(ms);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!tour::begin(app, argc, argv)) return 2;

  // Work on a copy of the configuration, so that the options dialog writes no shipped file.
  QTemporaryDir work;
  const QString config = work.path() + "/vekcfg.txt";
  {
    QFile in(QString::fromLocal8Bit(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
      std::fprintf(stderr, "cannot read %s\n", argv[1]);
      return 1;
    }
    QString text = QString::fromUtf8(in.readAll());
    // Its dictionary folder as links, so that the user dictionary the options dialog
    // creates stays out of the shipped folder.
    const QString shipped = QFileInfo(in.fileName()).absolutePath() + "/data/";
    const QString dataDir = work.path() + "/data/";
    QDir().mkpath(dataDir);
    for (const QString& name : QDir(shipped).entryList(QDir::Files)) QFile::link(shipped + name, dataDir + name);
    QStringList lines = text.split('\n');
    for (QString& l : lines)
      if (l.startsWith("VEK_DIR ")) l = "VEK_DIR " + dataDir;
    QFile out(config);
    out.open(QIODevice::WriteOnly);
    out.write(lines.join('\n').toUtf8());
  }

  TourWindow w(config);
  w.show();
  if (!w.started() && !wait(&w, SIGNAL(engineStarted(bool)))) return 1;
  save(&w, "00-startup-template-size");
  w.resize(1000, 700);
  save(&w, "01-startup");

  auto* input = w.findChild<QLineEdit*>("1000");
  input->setText(QString::fromUtf8("아버지가 방에 들어가신다. 나는 😀 간다"));
  w.onInputAnalysis();
  wait(&w, SIGNAL(inputAnalyzed()));
  save(&w, "02-analyzed-sentence");

  // The options dialog: narrow, then with the user dictionary; confirming the dependency
  // output style.
  w.onDialog = [](QDialog& d) {
    d.show();
    save(&d, "03-options");
    click(&d, "1013");
    save(&d, "04-options-user-dictionary");
    click(&d, "1047");
    save(&d, "05-options-hanja-output");
    click(&d, "1048");
    click(&d, "1043");
    d.accept();
    return d.result();
  };
  w.onOptions();
  wait(&w, SIGNAL(settingsApplied(bool, QString)));
  input->setText(QString::fromUtf8("그는 학교에 간다."));
  w.onInputAnalysis();
  wait(&w, SIGNAL(inputAnalyzed()));
  save(&w, "06-dependency");

  auto* tabs = w.findChild<QTabWidget*>("1015");
  tabs->setCurrentIndex(1);
  save(&w, "07-tab-eojeol");
  tabs->setCurrentIndex(2);
  save(&w, "08-tab-sentence");
  tabs->setCurrentIndex(0);
  click(&w, "1013");
  save(&w, "09-ui-shown");

  // The extras dialog after a tool ran without a file, then the evaluation of a small
  // test set (sentences and their hand-tagged answers).
  QTemporaryDir testSet;
  {
    QFile t(testSet.path() + "/test_sentence_01.txt"), a(testSet.path() + "/answer_01.txt");
    t.open(QIODevice::WriteOnly);
    a.open(QIODevice::WriteOnly);
    // "나는 간다." and "학교에 갔다." in the engine's code page, one answer wrong on purpose.
    t.write("\xB3\xAA\xB4\xC2 \xB0\xA3\xB4\xD9.\n\xC7\xD0\xB1\xB3\xBF\xA1 \xB0\xAC\xB4\xD9.\n");
    a.write("\xB3\xAA__01/NP+\xB4\xC2/JX \xB0\xA1__01/VV+\xA4\xA4\xB4\xD9/EF+./SF\n"
            "\xC7\xD0\xB1\xB3/NNG+\xBF\xA1/JKB \xB0\xA1__02/VX+\xBE\xFA/EP+\xB4\xD9/EF+./SF\n");
  }
  w.onDialog = [&w, &testSet](QDialog& d) {
    d.show();
    auto* e = qobject_cast<ExtrasDialog*>(&d);
    w.file.clear();
    e->onNewWords();
    save(&d, "10-extras");
    w.file = testSet.path() + "/test_sentence_01.txt";
    e->onEvaluate();
    wait(e, SIGNAL(toolFinished()), 120000);
    save(&d, "10b-extras-evaluation");
    w.file.clear();
    return QDialog::Accepted;
  };
  w.onExtras();

  // A folder run with its log, and a longer one with its progress dialog.
  QTemporaryDir folder;
  const QByteArray sentence = QString::fromUtf8("나는 학교에 간다.\n").toUtf8();
  for (const char* name : {"가.txt", "나.txt", "report.txt"}) {
    QFile f(folder.path() + "/" + QString::fromUtf8(name));
    f.open(QIODevice::WriteOnly);
    f.write(sentence.repeated(20));
  }
  w.folder = folder.path();
  w.onFolderAnalysis();
  wait(&w, SIGNAL(batchFinished(bool)));
  save(&w, "11-folder-run");

  QTemporaryDir big;
  for (int i = 0; i < 40; ++i) {
    QFile f(big.path() + QString("/part%1.txt").arg(i, 2, 10, QChar('0')));
    f.open(QIODevice::WriteOnly);
    f.write(sentence.repeated(4000));
  }
  w.folder = big.path();
  w.onFolderAnalysis();
  QTimer::singleShot(1500, [&] {
    if (auto* p = w.findChild<QProgressDialog*>("progress")) {
      save(p, "12-progress");
      p->findChild<QAbstractButton*>()->click();
    }
  });
  wait(&w, SIGNAL(batchFinished(bool)));
  save(&w, "13-cancelled-run");
  w.close();
  return tour::failures ? 1 : 0;
}

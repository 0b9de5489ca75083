// Pictures of the correction workbench: a loaded file, a sentence with marked eojeol,
// a missing sense in blue, the in-place editor, the search and consistency views.
// Usage: workbench_screenshots CONFIG OUTDIR
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <cstdio>

#include "dialog_units.h"
#include "main_window.h"
#include "tour_support.h"
#include "workbench.h"

using namespace pramek::gui;
using pramek::gui::tour::save;

namespace {

class TourWindow : public MainWindow {
 public:
  using MainWindow::MainWindow;
  QString file;
  std::function<int(QDialog&)> onDialog;

 protected:
  QString chooseFile(const QString&, const QString&) override { return file; }
  int execDialog(QDialog& d) override { return onDialog ? onDialog(d) : QDialog::Rejected; }
  QMessageBox::StandardButton ask(const QString&, QMessageBox::StandardButtons,
                                  QMessageBox::StandardButton) override {
    return QMessageBox::Yes;
  }
  void inform(const QString&) override {}
};

void write(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
}

QByteArray utf16(const QString& text) {
  QByteArray b("\xFF\xFE", 2);
  b.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (!tour::begin(app, argc, argv)) return 2;
  QTemporaryDir work;
  const QString in = work.path() + "/day.txt";
  QString text;
  const char* base[] = {"나는 학교에 간다.", "아버지가 방에 들어가신다.", "뷁뛟은 쀍 좋다.", "사과를 먹었다.", "나는 사과를 먹었다."};
  for (int i = 0; i < 30; ++i) text += QString::fromUtf8(base[i % 5]) + "\n";
  write(in, text.toUtf8());

  TourWindow w(QString::fromLocal8Bit(argv[1]));
  w.show();
  w.resize(1000, 700);
  Workbench& wb = *w.workbench();
  // The buttons and the log pane shown.
  w.findChild<QCheckBox*>("1013")->click();
  w.file = in;
  w.onWorkbenchOpenFile();
  save(&w, "20-workbench-loaded");

  // Continuous analysis stops at the first sentence with guessed eojeol: two marks, the
  // earlier lighter, the last darker; the log pane has them in red.
  w.onWorkbenchContinuous();
  w.onWorkbenchContinuous();
  w.tabs()->setCurrentIndex(2);
  save(&w, "21-workbench-sentences-red-green");
  w.tabs()->setCurrentIndex(1);
  save(&w, "22-workbench-marked-eojeol");
  // A sentence without anything to check, reopened: its group is green.
  wb.reopenSentence(0);
  w.tabs()->setCurrentIndex(2);
  save(&w, "22b-workbench-sentence-green");
  w.onWorkbenchSentence();

  // A stored result without sense numbers: the morphemes are blue.
  const QString blueIn = work.path() + "/sense.txt";
  write(blueIn, QString::fromUtf8("나는 학교에 간다.\n").toUtf8());
  write(work.path() + "/senseing.txt",
        utf16(QString::fromUtf8("나는 학교에 간다.\r\n나/NP+는/JX 학교/NNG+에/JKB 가/VV+ㄴ다/EF+./SF\r\n")));
  w.file = blueIn;
  w.onWorkbenchOpenFile();
  wb.reopenSentence(0);
  w.tabs()->setCurrentIndex(1);
  save(&w, "23-workbench-missing-sense-blue");

  // Back to the day's file: a candidate chosen (green in the log pane) and the in-place
  // editor open on a marker row.
  w.file = in;
  w.onWorkbenchOpenFile();
  w.onWorkbenchSentence();
  w.tabs()->setCurrentIndex(1);
  QTreeWidget* list = w.eojeolList();
  wb.chooseCandidate(wb.detailRowOfEojeol(0) + 2);
  save(&w, "24-workbench-chosen-green");
  wb.editCandidate(wb.detailRowOfEojeol(1) + 1);
  save(&w, "25-workbench-inplace-editor");
  list->closePersistentEditor(list->currentItem(), 0);
  w.onWorkbenchApplyCorrection();
  for (int i = 0; i < 8; ++i) w.onWorkbenchSentence();

  w.onDialog = [](QDialog& d) {
    d.show();
    if (auto* field = d.findChild<QComboBox*>("field")) {
      field->setCurrentIndex(1);
      d.findChild<QLineEdit*>("text")->setText(QString::fromUtf8("사과"));
      d.findChild<QPushButton*>("find")->click();
      save(&d, "26-workbench-search");
    } else {
      save(&d, d.objectName() == "workbenchHelp" ? "28-workbench-help" : "27-workbench-consistency");
    }
    return QDialog::Accepted;
  };
  wb.showSearch();
  w.tabs()->setCurrentIndex(1);
  list->setCurrentItem(list->topLevelItem(wb.detailRowOfEojeol(0)));
  wb.showConsistency();
  wb.showHelp();
  w.close();
  return tour::failures ? 1 : 0;
}

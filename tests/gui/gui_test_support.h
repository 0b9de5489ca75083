// Shared pieces of the window tests: a main window whose platform dialogs are answered by
// the test, and fixture configurations over the shipped dictionary.
#pragma once
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

#include "main_window.h"

namespace pramek::gui::test {

inline QString shippedConfig() { return QStringLiteral(PRAMEK_BINARY_DIR "/dict/vekcfg.txt"); }
inline QString shippedData() { return QStringLiteral(PRAMEK_BINARY_DIR "/dict/data/"); }

// A dictionary folder in `dir` whose files are links to the shipped ones, so that what a
// test writes there (the user dictionary) stays out of the shipped folder.
inline QString linkedData(const QString& dir) {
  const QString data = dir + QStringLiteral("/data/");
  QDir().mkpath(data);
  for (const QString& name : QDir(shippedData()).entryList(QDir::Files))
    QFile::link(shippedData() + name, data + name);
  return data;
}

// A copy of the shipped configuration in `dir` with VEK_DIR pointing at `dataDir` (by
// default a linked copy of the shipped folder in `dir`) and each "KEY value" of
// `overrides` replacing its line (or added). Returns its path.
inline QString writeConfig(const QString& dir, const QStringList& overrides = {},
                           QString dataDir = QString()) {
  if (dataDir.isEmpty()) dataDir = linkedData(dir);
  QFile in(shippedConfig());
  in.open(QIODevice::ReadOnly);
  QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
  QStringList unused = overrides;
  for (QString& line : lines) {
    const QString key = line.section(QLatin1Char(' '), 0, 0);
    if (key == QLatin1String("VEK_DIR")) line = QStringLiteral("VEK_DIR ") + dataDir;
    for (const QString& o : overrides)
      if (o.section(QLatin1Char(' '), 0, 0) == key) {
        line = o;
        unused.removeAll(o);
      }
  }
  lines += unused;
  const QString path = dir + QStringLiteral("/vekcfg.txt");
  QFile out(path);
  out.open(QIODevice::WriteOnly | QIODevice::Truncate);
  out.write(lines.join(QLatin1Char('\n')).toUtf8());
  return path;
}

inline QByteArray readBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
}

class TestWindow : public MainWindow {
 public:
  explicit TestWindow(const QString& config) : MainWindow(config) {}

  QString fileAnswer, folderAnswer;
  QMessageBox::StandardButton answer = QMessageBox::Yes;
  QStringList questions, messages;
  std::function<int(QDialog&)> onDialog;
  QStringList workbenchPaths;
  QList<bool> workbenchRawModes;

  // Waits for the engine; false when it did not start in time.
  bool waitStarted() {
    if (started()) return true;
    QSignalSpy spy(this, &MainWindow::engineStarted);
    return spy.wait(30000) || started();
  }

  bool recordWorkbench = true;
  void openWorkbench(const QString& path, bool rawMode) override {
    if (!recordWorkbench) return MainWindow::openWorkbench(path, rawMode);
    workbenchPaths << path;
    workbenchRawModes << rawMode;
  }

 protected:
  QString chooseFile(const QString&, const QString&) override { return fileAnswer; }
  QString chooseFolder() override { return folderAnswer; }
  QMessageBox::StandardButton ask(const QString& text, QMessageBox::StandardButtons,
                                  QMessageBox::StandardButton) override {
    questions << text;
    return answer;
  }
  void inform(const QString& text) override { messages << text; }
  int execDialog(QDialog& dialog) override {
    if (onDialog) return onDialog(dialog);
    return QDialog::Rejected;
  }
};

}  // namespace pramek::gui::test

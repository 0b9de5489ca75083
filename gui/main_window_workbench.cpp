// The window's side of the correction workbench: its buttons (1001, 1017, 1031, 1024,
// 1022), keypad keys 4, 5, 6 and 8, and openWorkbench, which a chosen or dropped file
// reaches with its corpus mode. The work itself is done by the Workbench over the
// window's lists, log pane and result box, with the window's dialogs.
#include <QTextEdit>

#include "main_window.h"
#include "workbench.h"

namespace pramek::gui {

void MainWindow::setUpWorkbench(const QString& configPath) {
  Workbench::Controls controls;
  controls.tabs = tabs_;
  controls.sentences = sentenceList_;
  controls.eojeols = eojeolList_;
  controls.log = log_;
  controls.result = result_;
  controls.input = input_;
  Workbench::Hooks hooks;
  hooks.inform = [this](const QString& text) { inform(text); };
  hooks.confirm = [this](const QString& text) {
    return ask(text, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
  };
  hooks.chooseFile = [this](const QString& title, const QString& filter) {
    return chooseFile(title, filter);
  };
  hooks.exec = [this](QDialog& d) { return execDialog(d); };
  workbench_ = new Workbench(controls, std::move(hooks), configPath, this);
  workbench_->installShortcuts(this);
  // Changed options reach the workbench's next sentence.
  connect(this, &MainWindow::settingsApplied, workbench_, [this] { workbench_->resetEngine(); });
  connect(workbench_, &Workbench::changed, this, [this] { currentFile = workbench_->currentFile; });
}

void MainWindow::openWorkbench(const QString& path, bool rawMode) {
  workbench_->loadFile(path, rawMode);
}

void MainWindow::onWorkbenchOpenFile() {
  const QString path = chooseFile(QString::fromUtf8("파일 열기"),
                                  QString::fromUtf8("텍스트 (*.txt);;워드파일 (*.doc *.docx *.odt)"));
  if (path.isEmpty()) return;
  currentFile = path;
  openWorkbench(path, !corpusIsTagged);
}

void MainWindow::onWorkbenchSentence() { workbench_->analyzeNextSentence(); }
void MainWindow::onWorkbenchContinuous() { workbench_->analyzeContinuously(); }
void MainWindow::onWorkbenchSave() { workbench_->saveWork(); }
void MainWindow::onWorkbenchApplyCorrection() { workbench_->applyCorrection(); }

}  // namespace pramek::gui

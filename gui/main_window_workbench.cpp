// The window's side of the correction workbench: its buttons (1001, 1017, 1031, 1024,
// 1022), keypad keys 4, 5, 6 and 8, and openWorkbench, which a chosen or dropped file
// reaches with its corpus mode. The workbench itself is not part of this build yet, so
// each command says so in the log pane and a message box; the workbench replaces these
// bodies with its own calls (its lists and log pane are reachable through the window's
// accessors, and the engine through worker()).
#include <QTextEdit>

#include "main_window.h"

namespace pramek::gui {

void MainWindow::workbenchNotAvailable(const QString& command) {
  const QString text = QString::fromUtf8("교정 작업대는 아직 없습니다 (%1).").arg(command);
  if (log_) log_->setPlainText(text);
  inform(text);
}

void MainWindow::openWorkbench(const QString& path, bool rawMode) {
  workbenchNotAvailable(QString::fromUtf8("파일 열기: %1, %2")
                            .arg(path, rawMode ? QString::fromUtf8("원시 말뭉치")
                                               : QString::fromUtf8("세종 말뭉치")));
}

void MainWindow::onWorkbenchOpenFile() {
  const QString path = chooseFile(QString::fromUtf8("파일 열기"), QString::fromUtf8("텍스트 (*.txt)"));
  if (path.isEmpty()) return;
  currentFile = path;
  openWorkbench(path, !corpusIsTagged);
}

void MainWindow::onWorkbenchSentence() { workbenchNotAvailable(QString::fromUtf8("문장 분석")); }
void MainWindow::onWorkbenchContinuous() { workbenchNotAvailable(QString::fromUtf8("연속 분석")); }
void MainWindow::onWorkbenchSave() { workbenchNotAvailable(QString::fromUtf8("저장")); }
void MainWindow::onWorkbenchApplyCorrection() {
  workbenchNotAvailable(QString::fromUtf8("형태소 수정 반영"));
}

}  // namespace pramek::gui

// The main window: typed-input analysis, files, folders and dropped files, the options
// and extras dialogs, and the controls of the correction workbench.
#pragma once
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QThread>

#include "backend.h"
#include "dialog_units.h"
#include "engine_worker.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QProgressDialog;
class QPushButton;
class QTabWidget;
class QTextEdit;
class QTreeWidget;

namespace pramek::gui {

class Workbench;

class MainWindow : public QDialog {
  Q_OBJECT
 public:
  // Starts the engine from `configPath` on the window's worker thread.
  explicit MainWindow(const QString& configPath, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Window state copied from and to the controls around each command.
  QString inputText;
  QString resultText;  // lines ended by CR LF
  QString startDirectory;
  bool showDependency = false;
  bool corpusIsTagged = false;  // the workbench's corpus mode: Sejong (tagged) or raw
  QString currentFile;
  const QString folderDialogTitle = QString::fromUtf8("디렉토리를 선택하세요");

  bool engineReady() const { return engineReady_; }
  bool started() const { return started_; }
  bool batchRunning() const { return batchRunning_; }
  const Settings& settings() const { return settings_; }
  const QString& dictionaryFolder() const { return dictionaryFolder_; }
  // Pixels per unit of the resize rule (1 for the template's own font metrics).
  double layoutScale() const { return scale_; }
  // Byte limit of the typed input in the engine's code page, terminating zero included.
  static constexpr int kInputLimit = 5000;

  // The files the user dropped (or a test hands in).
  void handleDroppedPaths(const QStringList& paths);
  // Loads a file into the correction workbench in the given corpus mode.
  virtual void openWorkbench(const QString& path, bool rawMode);

 public slots:
  void onInputAnalysis();
  void onShowButtons();
  void onTabChanged(int index);
  void onOptions();
  void onExtras();
  void onFileAnalysis();
  void onFolderAnalysis();
  void cancelBatch();
  // Workbench commands (buttons 1001, 1017, 1031, 1024, 1022; keypad 4, 5, 6, 8).
  void onWorkbenchOpenFile();
  void onWorkbenchSentence();
  void onWorkbenchContinuous();
  void onWorkbenchSave();
  void onWorkbenchApplyCorrection();

 signals:
  void engineStarted(bool ready);
  void inputAnalyzed();
  void settingsApplied(bool ready, const QString& error);
  void batchFinished(bool cancelled);
  void toolFinished(const QString& text);

 protected:
  // Platform dialogs, replaceable so that tests can answer them.
  virtual QString chooseFile(const QString& title, const QString& filter);
  virtual QString chooseFolder();
  virtual QMessageBox::StandardButton ask(const QString& text, QMessageBox::StandardButtons buttons,
                                          QMessageBox::StandardButton defaultButton);
  virtual void inform(const QString& text);
  // The options dialog, modal; returns whether it was confirmed.
  virtual int execDialog(QDialog& dialog);

  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 public:
  void onResize(int width, int height);
  // Destroys the engine and ends its thread; safe to call twice.
  void shutdown();
  EngineWorker* worker() const { return worker_; }
  // The controls the correction workbench fills and reads.
  QTabWidget* tabs() const { return tabs_; }
  QTreeWidget* sentenceList() const { return sentenceList_; }
  QTreeWidget* eojeolList() const { return eojeolList_; }
  QTextEdit* logPane() const { return log_; }
  QPushButton* applyCorrectionButton() const { return applyCorrection_; }
  Workbench* workbench() const { return workbench_; }

 private:
  void buildControls();
  void startBatch(BatchKind kind, const QStringList& paths);
  void setResultText(const QString& text);
  void appendResult(const QString& text);
  void setLogText(const QString& text);
  bool keypadShortcut(int key);
  void setUpWorkbench(const QString& configPath);

  DialogUnits units_;
  double scale_ = 1.0;
  QThread thread_;
  EngineWorker* worker_ = nullptr;
  bool started_ = false;
  bool engineReady_ = false;
  bool batchRunning_ = false;
  bool shutDown_ = false;
  BatchKind batchKind_ = BatchKind::Folder;
  quint64 nextRequest_ = 1;
  quint64 batchId_ = 0;
  quint64 inputId_ = 0;
  int batchFile_ = 0;
  int batchFiles_ = 1;
  QString inputNote_;
  Settings settings_;
  QString dictionaryFolder_;
  QPointer<QProgressDialog> progress_;

  QCheckBox* showUi_ = nullptr;           // 1013
  QPushButton* openFile_ = nullptr;       // 1001
  QPushButton* sentence_ = nullptr;       // 1017
  QPushButton* continuous_ = nullptr;     // 1031
  QPushButton* save_ = nullptr;           // 1024
  QPushButton* fileAnalysis_ = nullptr;   // 1035
  QPushButton* folderAnalysis_ = nullptr; // 1055
  QPushButton* extras_ = nullptr;         // 1036
  QPushButton* options_ = nullptr;        // 1037
  QPushButton* quit_ = nullptr;           // 1
  QTabWidget* tabs_ = nullptr;            // 1015
  QLineEdit* input_ = nullptr;            // 1000
  QPushButton* analyze_ = nullptr;        // 1033
  QPlainTextEdit* result_ = nullptr;      // 1004
  QTreeWidget* sentenceList_ = nullptr;   // 1016
  QTreeWidget* eojeolList_ = nullptr;     // 1014
  QPushButton* applyCorrection_ = nullptr;// 1022
  QTextEdit* log_ = nullptr;              // 1029
  Workbench* workbench_ = nullptr;
};

// The caption of the main window.
extern const char* const kMainCaption;
// CR LF line ends as the result box shows them.
QString displayText(const QString& crlfText);

}  // namespace pramek::gui

/*
 * Runs the main window: it builds the controls, lays them out on resize, and passes analysis work
 * to an EngineWorker living on thread_. Slots post calls to the worker by name with a queued
 * connection, and the worker's signals come back queued to the window's thread, so the window
 * stays responsive. Input and batch requests carry an id from nextRequest_, and answers with an
 * outdated id are dropped. batchRunning_ is set from startBatch() to batchDone and blocks the
 * other analyses and the options meanwhile. shutdown() has to stop the thread before the window's
 * members are destroyed.
 */
#include "main_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUrl>

#include "extras_dialog.h"
#include "input_result.h"
#include "options_dialog.h"

namespace pramek::gui {

const char* const kMainCaption = "Pramek (품사 & 동형이의어 태깅 시스템)";

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Height of a character of the template's own font (10 points) on a 96-dpi screen: the
// resize rule's pixel figures are scaled by this font's height over it.
constexpr double kTemplateCharHeight = 18.0;

}  // namespace

// For showing only: callers keep the CR LF text and give the control this LF copy.
QString displayText(const QString& crlfText) {
  QString s = crlfText;
  return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// The order matters: the controls exist before anything writes to them, and the worker's signals
// are connected before its thread starts, so that its first answer is not lost.
MainWindow::MainWindow(const QString& configPath, QWidget* parent)
    : QDialog(parent), units_(koreanFont(10)) {
  // Queued calls and signals copy their arguments through the meta-type system, so Settings has to
  // be registered under the name used in them.
  qRegisterMetaType<pramek::gui::Settings>("pramek::gui::Settings");
  setObjectName(QStringLiteral("CWinVekDlg"));
  setWindowTitle(u(kMainCaption));
  setFont(koreanFont(10));
  // A top-level application window: resizable, minimisable, in the task bar.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
  setSizeGripEnabled(true);
  setWindowIcon(QIcon(QStringLiteral(":/pramek.svg")));
  // Turns the resize rule's pixel figures into this screen's: a base height of 27 gives 1.5, so a
  // figure of 100 becomes 150.
  scale_ = units_.baseY() / kTemplateCharHeight;

  startDirectory = QDir::currentPath();
  buildControls();
  setUpWorkbench(configPath);

  // Created without a parent, because an object with a parent cannot be moved to another thread.
  // The finished connection below deletes it instead.
  worker_ = new EngineWorker;
  worker_->moveToThread(&thread_);
  connect(&thread_, &QThread::finished, worker_, &QObject::deleteLater);
  connect(worker_, &EngineWorker::started, this,
          [this](bool ready, const QString& text, const Settings& s, const QString& folder) {
            started_ = true;
            engineReady_ = ready;
            settings_ = s;
            dictionaryFolder_ = folder;
            // Only the starting value: the options dialog can change the switch later.
            showDependency = s.fileOutStyle == 4;
            setResultText(text);
            emit engineStarted(ready);
          });
  connect(worker_, &EngineWorker::inputDone, this, [this](quint64 id, const QString& text) {
    // Only the newest request is shown: if 5 and 6 were posted, the answer to 5 is dropped.
    // inputNote_ also belongs to the newest request, so text and note match.
    if (id != inputId_) return;
    setResultText(text + inputNote_);
    emit inputAnalyzed();
  });
  connect(worker_, &EngineWorker::applied, this, [this](bool ready, const QString& saveError) {
    // Readiness is taken over even when an error is reported, since applying can change the
    // engine's state.
    engineReady_ = ready;
    if (!saveError.isEmpty()) inform(u("설정을 반영하거나 저장하지 못했습니다: ") + saveError);
    emit settingsApplied(ready, saveError);
  });
  // The bar counts a hundred steps per file, so that a long file moves it as well.
  connect(worker_, &EngineWorker::batchListed, this, [this](quint64 id, int count) {
    if (id != batchId_ || !progress_) return;
    // At least one file, because a maximum of 0 would turn the bar into a busy indicator. Three
    // files give a maximum of 300.
    batchFiles_ = std::max(count, 1);
    progress_->setMaximum(batchFiles_ * 100);
  });
  connect(worker_, &EngineWorker::batchFile, this,
          [this](quint64 id, int index, int count, const QString& path) {
            if (id != batchId_ || !progress_) return;
            batchFile_ = index;
            // index counts from 0 and the label from 1: index 1 of 3 sets the bar to 100 and shows
            // "2/3".
            progress_->setValue(index * 100);
            progress_->setLabelText(QStringLiteral("%1/%2  %3").arg(index + 1).arg(count).arg(path));
          });
  connect(worker_, &EngineWorker::batchBytes, this, [this](quint64 id, qint64 done, qint64 total) {
    if (id != batchId_ || !progress_ || total <= 0) return;
    // Adds the share of the current file: at index 2 with 50 of 200 bytes done the value is 200 +
    // 25 = 225. The cap of 99 keeps a finished file from reaching the next file's range; the test
    // above keeps total from being a zero divisor.
    progress_->setValue(batchFile_ * 100 + static_cast<int>(std::min<qint64>(99, done * 100 / total)));
  });
  connect(worker_, &EngineWorker::batchEntry, this, [this](quint64 id, const QString& entry) {
    if (id != batchId_) return;
    // A single file reports to the log, which holds one text at a time; folder and dropped batches
    // collect their entries in the result box.
    if (batchKind_ == BatchKind::Single)
      setLogText(entry);
    else
      appendResult(entry);
  });
  connect(worker_, &EngineWorker::batchDone, this,
          [this](quint64 id, bool cancelled, const QString& error) {
            if (id != batchId_) return;
            batchRunning_ = false;
            // Automatic closing is off, so deleting the dialog is what takes it off the screen.
            if (progress_) {
              progress_->reset();
              progress_->deleteLater();
            }
            if (cancelled) {
              if (batchKind_ == BatchKind::Single)
                setLogText(u("분석을 취소했습니다."));
              else
                appendResult(u("분석을 취소했습니다.\r\n"));
            }
            // Can follow a cancellation. In the log the error then replaces the cancel message,
            // while in the result box it is added below it.
            if (!error.isEmpty()) {
              if (batchKind_ == BatchKind::Single)
                setLogText(error);
              else
                appendResult(error + QStringLiteral("\r\n"));
            }
            // The same five controls that startBatch() disables; the two lists have to stay equal,
            // or a control stays locked after a batch.
            for (QWidget* w : {static_cast<QWidget*>(analyze_), static_cast<QWidget*>(fileAnalysis_),
                               static_cast<QWidget*>(folderAnalysis_),
                               static_cast<QWidget*>(options_), static_cast<QWidget*>(extras_)})
              w->setEnabled(true);
            emit batchFinished(cancelled);
          });
  connect(worker_, &EngineWorker::toolDone, this, &MainWindow::toolFinished);
  thread_.start();
  // Waits in the worker's queue until the thread's event loop runs. The started handler above
  // receives the outcome.
  QMetaObject::invokeMethod(worker_, "start", Qt::QueuedConnection, Q_ARG(QString, configPath));

  setAcceptDrops(true);
  // Installed on the application, so it sees the events of every object in this thread;
  // eventFilter() narrows them to this window.
  qApp->installEventFilter(this);
}

// Covers a window destroyed without being closed. The thread has to end here, because destroying a
// QThread that is still running aborts the program.
MainWindow::~MainWindow() {
  qApp->removeEventFilter(this);
  shutdown();
}

// Places the controls in dialog units, hides those that the initial state does not show, and
// connects signals last, so that filling the tab control does not trigger onTabChanged().
void MainWindow::buildControls() {
  auto button = [this](int id, const char* label, int x, int y, int w, int h) {
    auto* b = new QPushButton(u(label), this);
    b->setObjectName(QString::number(id));
    b->setGeometry(units_.rect(x, y, w, h));
    // Leaves Enter to 입력분석, the default button, whichever of these buttons has the focus.
    b->setAutoDefault(false);
    return b;
  };
  showUi_ = new QCheckBox(u("UI 보이기"), this);
  showUi_->setObjectName(QStringLiteral("1013"));
  showUi_->setGeometry(units_.rect(7, 7, 44, 15));
  openFile_ = button(1001, "파일 열기", 53, 7, 45, 16);
  sentence_ = button(1017, "문장 분석", 98, 7, 45, 16);
  continuous_ = button(1031, "연속 분석", 144, 7, 45, 16);
  save_ = button(1024, "저장", 189, 7, 45, 16);
  fileAnalysis_ = button(1035, "파일 분석", 244, 7, 45, 16);
  folderAnalysis_ = button(1055, "폴더 분석", 289, 7, 45, 16);
  extras_ = button(1036, "기타 기능", 334, 7, 45, 16);
  options_ = button(1037, "옵션 설정", 379, 7, 45, 16);
  quit_ = button(1, "종료", 424, 7, 45, 16);

  // The tab control only switches which of the controls over it are shown; they are
  // its siblings, laid over its page area.
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("1015"));
  tabs_->setGeometry(units_.rect(7, 24, 462, 241));
  for (const char* title : {"직접 입력 분석", "어절 단위 보기", "문장 단위 보기"})
    tabs_->addTab(new QWidget, u(title));

  input_ = new QLineEdit(this);
  input_->setObjectName(QStringLiteral("1000"));
  input_->setGeometry(units_.rect(19, 41, 375, 12));
  // A long paste arrives whole; the analysis then cuts it and says so.
  input_->setMaxLength(1 << 20);
  analyze_ = new QPushButton(u("입력분석"), this);
  analyze_->setObjectName(QStringLiteral("1033"));
  analyze_->setGeometry(units_.rect(400, 39, 61, 16));
  analyze_->setDefault(true);
  result_ = new QPlainTextEdit(this);
  result_->setObjectName(QStringLiteral("1004"));
  result_->setReadOnly(true);
  result_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  result_->setGeometry(units_.rect(18, 62, 443, 194));

  // Both lists fill the same page area, and onTabChanged() shows one at a time. The column widths
  // are pixels, unlike the geometry, which is in dialog units.
  auto list = [this](int id, std::initializer_list<std::pair<const char*, int>> columns) {
    auto* l = new QTreeWidget(this);
    l->setObjectName(QString::number(id));
    l->setRootIsDecorated(false);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setGeometry(units_.rect(18, 44, 443, 212));
    QStringList labels;
    for (const auto& c : columns) labels << u(c.first);
    l->setHeaderLabels(labels);
    int i = 0;
    for (const auto& c : columns) l->setColumnWidth(i++, c.second);
    return l;
  };
  sentenceList_ = list(1016, {{"번호", 50}, {"파일 태깅 결과", 3000}});
  eojeolList_ = list(1014, {{"형태소 분석 결과", 375}, {"세종말뭉치 분석 결과", 375}});
  // Lets a cell be edited with the edit key or by clicking a selected row, but only for items that
  // carry the editable flag.
  eojeolList_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
  applyCorrection_ = button(1022, "형태소 수정 반영", 406, 229, 56, 36);
  log_ = new QTextEdit(this);
  log_->setObjectName(QStringLiteral("1029"));
  log_->setReadOnly(true);
  log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  log_->setGeometry(units_.rect(7, 225, 394, 40));

  // Matches an unchecked "UI 보이기" box and the first tab, the state in which onShowButtons() and
  // onTabChanged() would leave these controls.
  for (QWidget* w : {static_cast<QWidget*>(openFile_), static_cast<QWidget*>(sentence_),
                     static_cast<QWidget*>(continuous_), static_cast<QWidget*>(save_),
                     static_cast<QWidget*>(fileAnalysis_), static_cast<QWidget*>(folderAnalysis_),
                     static_cast<QWidget*>(sentenceList_), static_cast<QWidget*>(eojeolList_),
                     static_cast<QWidget*>(applyCorrection_), static_cast<QWidget*>(log_)})
    w->hide();
  // The extras are offered: the corpus tools are complete.
  extras_->setEnabled(true);

  // Tab order: the template's control order.
  const QList<QWidget*> order = {showUi_, openFile_, sentence_, continuous_, save_,
                                 fileAnalysis_, folderAnalysis_, extras_, options_, quit_,
                                 tabs_, input_, analyze_, result_, sentenceList_, eojeolList_,
                                 applyCorrection_, log_};
  // Each call places the second widget right after the first, so the pairs have to be chained from
  // the front.
  for (int i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);
  // Siblings overlap, so stacking decides what is visible: the lists reach from 44 to 256 units
  // down and the log starts at 225, so the log is raised after them. The tab control is raised in
  // this loop too and then put back under everything.
  for (QWidget* w : order) w->raise();
  tabs_->lower();

  // clicked comes from the user only; changing the box in code does not run onShowButtons().
  connect(showUi_, &QCheckBox::clicked, this, &MainWindow::onShowButtons);
  connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::onTabChanged);
  connect(analyze_, &QPushButton::clicked, this, &MainWindow::onInputAnalysis);
  connect(options_, &QPushButton::clicked, this, &MainWindow::onOptions);
  connect(extras_, &QPushButton::clicked, this, &MainWindow::onExtras);
  connect(quit_, &QPushButton::clicked, this, &MainWindow::close);
  connect(fileAnalysis_, &QPushButton::clicked, this, &MainWindow::onFileAnalysis);
  connect(folderAnalysis_, &QPushButton::clicked, this, &MainWindow::onFolderAnalysis);
  connect(openFile_, &QPushButton::clicked, this, &MainWindow::onWorkbenchOpenFile);
  connect(sentence_, &QPushButton::clicked, this, &MainWindow::onWorkbenchSentence);
  connect(continuous_, &QPushButton::clicked, this, &MainWindow::onWorkbenchContinuous);
  connect(save_, &QPushButton::clicked, this, &MainWindow::onWorkbenchSave);
  connect(applyCorrection_, &QPushButton::clicked, this, &MainWindow::onWorkbenchApplyCorrection);

  resize(units_.x(475), units_.y(270));
  input_->setFocus();
}

// Sets the stored text and the box together; resultText keeps CR LF while the box gets LF.
void MainWindow::setResultText(const QString& text) {
  resultText = text;
  result_->setPlainText(displayText(text));
}

void MainWindow::appendResult(const QString& text) {
  resultText += text;
  // The whole text is set again for each entry, which also resets the cursor, so it is moved to
  // the end to keep the newest entry in view.
  result_->setPlainText(displayText(resultText));
  result_->moveCursor(QTextCursor::End);
}

void MainWindow::setLogText(const QString& text) { log_->setPlainText(displayText(text)); }

// Reads the line, cuts it to the byte limit if needed and posts it to the worker. The text comes
// back through inputDone, where the note about a cut is added.
void MainWindow::onInputAnalysis() {
  if (batchRunning_) return;
  inputText = input_->text();
  // The engine takes at most the limit's bytes in its code page: longer input is cut
  // between characters and the result says so.
  const std::u16string wide = inputText.toStdU16String();
  // The result counts UTF-16 units, the same units that QString::left() takes, so it can be used
  // directly for the cut.
  const int kept = keptInputLength(wide, kInputLimit - 1);
  QString text = inputText;
  // Cleared on each run, or the note of an earlier long input would be added to a short one.
  inputNote_.clear();
  if (kept < static_cast<int>(wide.size())) {
    text = inputText.left(kept);
    inputNote_ = u("\r\n\r\n입력이 %1바이트를 넘어 앞의 %2자만 분석했습니다.\r\n")
                     .arg(kInputLimit)
                     .arg(kept);
  }
  inputId_ = nextRequest_++;
  // The dependency section is left out whenever a Hanja conversion is set, even with the switch
  // on.
  const bool dependency = showDependency && settings_.hangulToHanja == 0;
  QMetaObject::invokeMethod(worker_, "analyzeInput", Qt::QueuedConnection, Q_ARG(quint64, inputId_),
                            Q_ARG(QString, text), Q_ARG(bool, dependency));
}

// Shows or hides the file and workbench controls together, then lays out again, because the tab
// area gives up height to the log and the correction button.
void MainWindow::onShowButtons() {
  const bool shown = showUi_->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(openFile_), static_cast<QWidget*>(sentence_),
                     static_cast<QWidget*>(continuous_), static_cast<QWidget*>(fileAnalysis_),
                     static_cast<QWidget*>(save_), static_cast<QWidget*>(log_),
                     static_cast<QWidget*>(applyCorrection_), static_cast<QWidget*>(folderAnalysis_)})
    w->setVisible(shown);
  onResize(width(), height());
}

// The tab pages are empty; switching works by showing the sibling controls that belong to the
// index.
void MainWindow::onTabChanged(int index) {
  input_->setVisible(index == 0);
  result_->setVisible(index == 0);
  analyze_->setVisible(index == 0);
  eojeolList_->setVisible(index == 1);
  sentenceList_->setVisible(index == 2);
}

// Replaces the template layout once the window is larger than 500 by 400 pixels; at or below
// either figure the last geometry stays. At scale 1 and 800 by 600 with the buttons shown, the tab
// area is 775 by 420 and ends at 470, and the log starts at 490. With the buttons hidden the area
// grows to 540 high.
void MainWindow::onResize(int w, int h) {
  if (w <= 500 || h <= 400) return;
  const bool shown = showUi_->isChecked();
  // Scales and rounds to the nearest pixel: at scale 1.5, 15 gives 22.5 and so 23. The window's
  // own size is already in real pixels and is not scaled.
  auto p = [this](int v) { return static_cast<int>(v * scale_ + 0.5); };
  tabs_->setGeometry(p(15), p(50), w - p(25), h - p(shown ? 180 : 60));
  const QRect listRect(p(30), p(90), w - p(55), h - p(shown ? 240 : 120));
  eojeolList_->setGeometry(listRect);
  sentenceList_->setGeometry(listRect);
  log_->setGeometry(p(15), h - p(110), w - p(140), p(100));
  input_->setGeometry(p(30), p(90), w - p(160), p(25));
  analyze_->setGeometry(w - p(120), p(85), p(100), p(40));
  result_->setGeometry(p(30), p(140), w - p(55), h - p(shown ? 290 : 170));
  applyCorrection_->setGeometry(w - p(120), h - p(90), p(110), p(80));
}

void MainWindow::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  onResize(width(), height());
}

// Calls the slots directly instead of clicking buttons, so the keys also work while the buttons
// are hidden. Returns false for a key with no action.
bool MainWindow::keypadShortcut(int key) {
  switch (key) {
    case Qt::Key_1: tabs_->setCurrentIndex(0); return true;
    case Qt::Key_2: tabs_->setCurrentIndex(1); return true;
    case Qt::Key_3: tabs_->setCurrentIndex(2); return true;
    case Qt::Key_4: onWorkbenchSentence(); return true;
    case Qt::Key_5: onWorkbenchContinuous(); return true;
    case Qt::Key_6: onWorkbenchApplyCorrection(); return true;
    case Qt::Key_8: onWorkbenchSave(); return true;
    default: return false;
  }
}

// Takes keypad 1 to 6 and 8 away from the focused control. Digits of the main row lack the keypad
// modifier and are typed as usual.
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Keypad keys act before the focused control sees them, in every control of the window.
  if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
    auto* w = qobject_cast<QWidget*>(watched);
    auto* key = static_cast<QKeyEvent*>(event);
    // A dialog opened over the window is a window of its own, so keypad digits typed there are
    // left alone.
    if (w && w->window() == this && (key->modifiers() & Qt::KeypadModifier)) {
      if (key->key() >= Qt::Key_1 && key->key() <= Qt::Key_8 && key->key() != Qt::Key_7) {
        // Qt asks with this event before it tries shortcuts. Accepting it makes the key arrive as
        // an ordinary KeyPress, which is then handled and swallowed below.
        if (event->type() == QEvent::ShortcutOverride) {
          event->accept();
          return false;
        }
        keypadShortcut(key->key());
        return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // Esc stays with the focused control: it never closes the window.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  // Other keys keep QDialog's handling, which includes Enter pressing the default button.
  QDialog::keyPressEvent(event);
}

// Stops the engine before the window goes, so closing waits for the worker to reach its stop call.
void MainWindow::closeEvent(QCloseEvent* event) {
  shutdown();
  event->accept();
}

// Ends the worker and its thread. closeEvent() and the destructor both call it, and shutDown_
// makes the second call do nothing. The worker is deleted as the thread finishes, so nothing may
// be posted to it afterwards.
void MainWindow::shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  if (worker_) {
    // Set before the blocking call, which has to wait behind whatever the worker is doing; a
    // direct write does not queue behind that work.
    worker_->cancel = true;
    // A blocking call needs a running event loop on the other side, or it would wait forever.
    if (thread_.isRunning())
      QMetaObject::invokeMethod(worker_, "stop", Qt::BlockingQueuedConnection);
  }
  // quit() ends the event loop and wait() returns once the thread has really finished.
  thread_.quit();
  thread_.wait();
}

// Edits the settings in a modal dialog. On acceptance the window's copies change at once, and the
// worker reports through applied whether it could use and save them.
void MainWindow::onOptions() {
  if (batchRunning_) return;
  // Relative paths resolve against the starting folder again, whatever changed the working folder
  // since.
  QDir::setCurrent(startDirectory);
  // Joined without a separator, so dictionaryFolder_ has to end with one.
  const QString userDictionary = dictionaryFolder_ + QStringLiteral("customDic.txt");
  OptionsDialog dialog(settings_, corpusIsTagged, showDependency, userDictionary, this);
  const int result = execDialog(dialog);
  if (result == QDialog::Accepted) {
    corpusIsTagged = dialog.corpusIsTagged();
    showDependency = dialog.showDependency();
    settings_ = dialog.settings();
    // The engine is rebuilt for a new memory budget, otherwise its caches are cleared;
    // then the configuration file is written back.
    QMetaObject::invokeMethod(worker_, "apply", Qt::QueuedConnection,
                              Q_ARG(pramek::gui::Settings, settings_),
                              Q_ARG(bool, dialog.memoryChanged()), Q_ARG(bool, true));
  }
  // Posted after a cancelled dialog as well. The worker handles calls in posting order, so after
  // an acceptance the reload follows apply.
  QMetaObject::invokeMethod(worker_, "reloadUserDictionary", Qt::QueuedConnection);
}

int MainWindow::execDialog(QDialog& dialog) { return dialog.exec(); }

void MainWindow::onExtras() {
  // The dialog gets the window's chooseFile() as a callback and lives on the stack, so the
  // callback cannot outlive the window.
  ExtrasDialog dialog(
      worker_, [this](const QString& title, const QString& filter) { return chooseFile(title, filter); },
      this);
  execDialog(dialog);
}

// Common start of the three kinds of batch: it takes a new id, locks the controls and posts the
// work. The callers check batchRunning_ first. A folder batch passes the folder as its only path.
void MainWindow::startBatch(BatchKind kind, const QStringList& paths) {
  batchRunning_ = true;
  batchKind_ = kind;
  batchId_ = nextRequest_++;
  for (QWidget* w : {static_cast<QWidget*>(analyze_), static_cast<QWidget*>(fileAnalysis_),
                     static_cast<QWidget*>(folderAnalysis_), static_cast<QWidget*>(options_),
                     static_cast<QWidget*>(extras_)})
    w->setEnabled(false);
  batchFile_ = 0;
  // One file is assumed until batchListed brings the real count and widens the bar's range.
  batchFiles_ = 1;
  progress_ = new QProgressDialog(u("파일을 분석하는 중입니다…"), u("취소"), 0, 100, this);
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setWindowTitle(u(kMainCaption));
  // The window stays usable during a batch, which is why the slots test batchRunning_ themselves.
  progress_->setWindowModality(Qt::NonModal);
  // In milliseconds: a batch expected to finish sooner shows no dialog.
  progress_->setMinimumDuration(300);
  // Otherwise the dialog would reset and hide itself on reaching the maximum; it should stay until
  // batchDone.
  progress_->setAutoClose(false);
  progress_->setAutoReset(false);
  connect(progress_, &QProgressDialog::canceled, this, &MainWindow::cancelBatch);
  // Clears a cancellation left from an earlier batch; done before posting, so that it cannot erase
  // one meant for this batch.
  worker_->cancel = false;
  QMetaObject::invokeMethod(worker_, "runBatch", Qt::QueuedConnection, Q_ARG(quint64, batchId_),
                            Q_ARG(int, static_cast<int>(kind)), Q_ARG(QStringList, paths));
}

// Only raises the flag. The controls stay locked until the worker answers with batchDone.
void MainWindow::cancelBatch() {
  if (batchRunning_ && worker_) worker_->cancel = true;
}

void MainWindow::onFileAnalysis() {
  if (batchRunning_) return;
  inputText = input_->text();
  const QString path = chooseFile(u("파일 분석"), u("텍스트 (*.txt);;워드파일 (*.doc)"));
  // An empty path means the choice was cancelled; currentFile and the log then stay as they were.
  if (path.isEmpty()) return;
  currentFile = path;
  log_->clear();
  startBatch(BatchKind::Single, {path});
}

void MainWindow::onFolderAnalysis() {
  if (batchRunning_) return;
  const QString folder = chooseFolder();
  inputText = input_->text();
  if (folder.isEmpty()) return;
  // Written before the batch starts, because its entries are appended below this header.
  setResultText(QString::fromUtf8(kFolderHeader));
  startBatch(BatchKind::Folder, {folder});
}

// One path opens in the workbench; several become a batch after a confirmation. Drops and files
// from the command line both come through here.
void MainWindow::handleDroppedPaths(const QStringList& paths) {
  if (paths.size() <= 1) {
    const QString path = paths.isEmpty() ? QString() : paths.front();
    // With either of these conversions set the question is skipped and corpusIsTagged keeps its
    // value. Otherwise Yes means raw text, which sets it to false and passes true to
    // openWorkbench().
    if (settings_.hangulToHanja != 1 && settings_.hangulToHanja != 2) {
      const auto answer = ask(u("원시말뭉치 입니까?(아니면 세종)"),
                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
      corpusIsTagged = answer == QMessageBox::No;
    }
    currentFile = path;
    openWorkbench(path, !corpusIsTagged);
    return;
  }
  if (batchRunning_) {
    inform(u("분석이 끝난 뒤에 다시 놓으세요."));
    return;
  }
  if (ask(u("파일들을 분석하겠습니까?"), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) !=
      QMessageBox::Ok)
    return;
  inputText = input_->text();
  // Emptied and brought to the front, since the entries of a dropped batch are appended to the
  // result box on the first tab.
  setResultText(QString());
  tabs_->setCurrentIndex(0);
  currentFile = paths.back();
  startBatch(BatchKind::Dropped, paths);
}

// Accepts whatever carries URLs; dropEvent() sorts out which of them are local files.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths << url.toLocalFile();
  // A drop with only remote URLs is left unaccepted and changes nothing.
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  handleDroppedPaths(paths);
}

// Returns an empty string when the user cancels, which the callers test for; chooseFolder() does
// the same.
QString MainWindow::chooseFile(const QString& title, const QString& filter) {
  return QFileDialog::getOpenFileName(this, title, QString(), filter);
}

QString MainWindow::chooseFolder() {
  return QFileDialog::getExistingDirectory(this, folderDialogTitle, QString(),
                                           QFileDialog::ShowDirsOnly);
}

QMessageBox::StandardButton MainWindow::ask(const QString& text, QMessageBox::StandardButtons buttons,
                                            QMessageBox::StandardButton defaultButton) {
  return QMessageBox::question(this, u("Pramek"), text, buttons, defaultButton);
}

void MainWindow::inform(const QString& text) { QMessageBox::information(this, u("Pramek"), text); }

}  // namespace pramek::gui

// The correction workbench: a loaded file in groups of four rows of the sentence list,
// one sentence at a time analyzed into the eojeol list and the log pane, corrections
// chosen or typed, applied, saved into the work file and resumed from it.
#pragma once
#include <QColor>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>

class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace pramek::api {
class Engine;
}

namespace pramek::gui {

class Workbench : public QObject {
  Q_OBJECT
 public:
  struct Controls {
    QTabWidget* tabs = nullptr;
    QTreeWidget* sentences = nullptr;  // 1016
    QTreeWidget* eojeols = nullptr;    // 1014
    QTextEdit* log = nullptr;          // 1029
    QPlainTextEdit* result = nullptr;  // 1004
    QLineEdit* input = nullptr;        // 1000: shows the current sentence
  };
  struct Hooks {
    std::function<void(const QString&)> inform;
    // Yes/no question; true for yes.
    std::function<bool(const QString&)> confirm;
    std::function<QString(const QString& title, const QString& filter)> chooseFile;
    // Runs a modal dialog of the workbench (tests answer it instead).
    std::function<int(QDialog&)> exec;
  };
  Workbench(const Controls& controls, Hooks hooks, QString configPath, QObject* parent = nullptr);
  ~Workbench() override;

  // The engine is made on first use from the configuration; a changed configuration
  // drops it so that the next sentence sees the new options.
  void resetEngine();
  // The workbench's keys on `window` (undo, redo, search, ...) and 1-9 in the eojeol list.
  void installShortcuts(QWidget* window);

  // State of the work (names as the window's own documentation uses them).
  QString currentFile;
  bool rawMode = true;
  int currentRow = -4;
  int savedRow = -1;
  bool revisiting = false;
  int goodRow = -1;
  int stopRow = -1;
  int sentenceNumber = 0;
  QVector<int> markedRows;  // at most kMaxMarks
  QString currentResult;
  QString detailText;
  QString inputText;
  QString resultText;
  bool isDocument = false;
  static constexpr int kMaxMarks = 100;

  // The commands.
  void loadFile(const QString& path, bool raw);
  void analyzeNextSentence();
  void analyzeContinuously();
  void reopenSentence(int row);
  void showSentence();
  void chooseCandidate(int row);
  void editCandidate(int row);
  void applyCorrection();
  void saveWork();

  // Undo and redo of corrections within the loaded file.
  bool canUndo() const { return !undo_.isEmpty(); }
  bool canRedo() const { return !redo_.isEmpty(); }
  void undo();
  void redo();

  // Keyboard work: candidate n (from 1) of the eojeol of the selected row; the next
  // marked eojeol, analyzing further sentences when this one has no more; the sentence
  // accepted (its correction applied) and the next analyzed.
  bool chooseNumbered(int n);
  bool nextMarked();
  void acceptAndNext();
  static QString shortcutHelp();
  void showHelp();

  // Search over the loaded file's sentences and results.
  enum class SearchField { Surface, Lemma, Tag, Pattern };
  struct Hit {
    int group = 0;  // first row of the group
    int eojeol = 0;
    QString surface, analysis;
  };
  QVector<Hit> search(SearchField field, const QString& text) const;
  void showSearch();

  // The correction of `eojeol` in the current sentence applied to every eojeol of the file
  // with the same surface and the same candidate list; returns how many were changed.
  // The groups considered are those already analyzed (they have a result).
  struct BulkChange {
    int group = 0, eojeol = 0;
    QString before, after;
  };
  QVector<BulkChange> applyToAllPlan(int eojeol) const;
  int applyToAll(int eojeol, bool ask = true);

  // How the surface of `eojeol` was analyzed elsewhere in the file: analysis and count.
  QVector<QPair<QString, int>> consistency(int eojeol) const;
  void showConsistency();

  // Where the last loaded file is remembered (empty: nowhere). offerResume asks to go on
  // with that file when its work file is newer than the file itself; true when it did.
  QString stateFile;
  bool offerResume();

  // Exports of the analyzed rows.
  bool exportConllu(const QString& path, QString& error);
  bool exportTagged(const QString& path, QString& error);
  // Asks for the path (beside the loaded file by default) and exports; reports the outcome.
  void exportAs(bool conllu);

  // The work file written now (after each applied correction); false on failure.
  bool autosave(QString* error = nullptr);
  QString lastAutosaveError;

  // The eojeol index of an eojeol-list row, -1 for none.
  int eojeolOfRow(int row) const;
  // The eojeol-list row of eojeol i's detail line.
  int detailRowOfEojeol(int i) const;
  int eojeolCount() const { return static_cast<int>(blocks_.size()); }
  // The tokens of a result text.
  static QStringList tokens(const QString& result);

  // Log pane colours of the eojeol's morphemes in the current rendering (for tests).
  enum class Paint { Black, Red, Blue, Green };
  QVector<QVector<Paint>> logPaint() const { return paint_; }
  // The sentence's eojeol surfaces from the detail listing.
  QStringList surfaces() const;

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Block {
    QString detailLine;
    QStringList candidates;  // analyses, labels removed
    int firstRow = 0;        // row of the detail line
    int endRow = 0;          // the empty row ending the block
  };
  using Blocks = QVector<Block>;
  static Blocks parseListing(const QString& detail, QStringList* lines = nullptr);
  struct RowChange {
    int row;
    QString before, after;
  };
  struct Step {
    QVector<RowChange> rows;
    QString resultBefore, resultAfter;
    int group = -1;  // the group shown when the step was made
    QSet<int> greensBefore, greensAfter;
  };

  pramek::api::Engine* engine();
  QString analyzeText(const QString& sentence, QString& detail);
  void clearLists();
  QString rowText(int row) const;
  void setRowText(int row, const QString& text);
  int rowCount() const;
  void paintSentenceRows();
  void renderEojeolList();
  void renderLog();
  void scrollSentences(int row);
  void parseDetail();
  bool senseTest(int eojeol, const QString& lemma, const QString& tag, QStringList* list) const;
  void pushStep(Step step);
  void applyStep(const Step& s, bool forward);
  QStringList workFileLines(int lastRow) const;
  bool keepWorkFileAside(const QString& why);
  QString groupSurfaceKey(int group, int eojeol) const;
  void rememberFile(const QString& path);

  Controls c_;
  Hooks hooks_;
  QString configPath_;
  std::unique_ptr<pramek::api::Engine> engine_;
  QString engineError_;
  QVector<Block> blocks_;
  QVector<QVector<Paint>> paint_;
  QSet<int> greens_;  // eojeol replaced by a correction not yet applied
  QString reference_;
  QVector<Step> undo_, redo_;
  int paintedGood_ = -1, paintedStop_ = -1;
  // Analyses of whole groups, kept for search, consistency and apply-to-all:
  // group -> candidate lists per eojeol.
  QHash<int, QVector<QStringList>> candidateCache_;
  QHash<int, QStringList> surfaceCache_;
  bool loading_ = false;
  int lastChosenEojeol_ = -1;
};

// Morphemes of an analysis "a/NNG+b/JKS": lemma and tag pairs (a lemma may itself be '+'
// or hold '/').
QVector<QPair<QString, QString>> splitMorphemes(const QString& analysis);

}  // namespace pramek::gui

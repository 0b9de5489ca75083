// The extras dialog: accuracy evaluation, new-word extraction and keyword extraction,
// each on one chosen file, run on the engine's thread.
#pragma once
#include <QDialog>
#include <QString>
#include <functional>

#include "dialog_units.h"

class QPlainTextEdit;
class QPushButton;

namespace pramek::gui {

class EngineWorker;

class ExtrasDialog : public QDialog {
  Q_OBJECT
 public:
  using FileChooser = std::function<QString(const QString& title, const QString& filter)>;
  ExtrasDialog(EngineWorker* worker, FileChooser chooseFile, QWidget* parent = nullptr);

  QString text;  // the dialog's text, CR LF line ends
  bool running() const { return running_; }

 public slots:
  void onEvaluate();
  void onNewWords();
  void onKeywords();

 signals:
  void toolFinished();

 private:
  void run(const char* slot, const QString& path);
  // The two extraction tools: pick a text file, then run `slot` on it; with no file chosen,
  // `done` is shown at once.
  void extract(const QString& title, const QString& done, const char* slot);
  void showText();

  DialogUnits units_;
  EngineWorker* worker_;
  FileChooser chooseFile_;
  bool running_ = false;
  QPushButton* evaluate_ = nullptr;   // 1036
  QPushButton* newWords_ = nullptr;   // 1037
  QPushButton* keywords_ = nullptr;   // 1038
  QPlainTextEdit* textBox_ = nullptr; // 1000
};

}  // namespace pramek::gui

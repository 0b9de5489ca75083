/*
 * Lays out the tools dialog and runs one corpus tool at a time on the engine worker. A button slot
 * asks chooseFile_ for a path, puts a progress line in the text box and hands the path to run(),
 * which locks the three tool buttons and posts the call to the worker. The worker answers with
 * toolDone, whose handler shows the result and frees the buttons. running_ spans that interval and
 * turns away a second start.
 */
#include "extras_dialog.h"

#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPushButton>

#include "engine_worker.h"

namespace pramek::gui {

namespace {
QString u(const char* s) { return QString::fromUtf8(s); }
}  // namespace

ExtrasDialog::ExtrasDialog(EngineWorker* worker, FileChooser chooseFile, QWidget* parent)
    : QDialog(parent), units_(koreanFont(9)), worker_(worker), chooseFile_(std::move(chooseFile)) {
  setObjectName(QStringLiteral("DlgETC"));
  setWindowTitle(u("기타 기능"));
  setFont(koreanFont(9));
  auto make = [this](int id, const char* label, int x, int y, int w, int h) {
    auto* b = new QPushButton(u(label), this);
    b->setObjectName(QString::number(id));
    b->setGeometry(units_.rect(x, y, w, h));
    // Keeps Enter on 닫기: an auto-default button would become the default one while it has the
    // focus.
    b->setAutoDefault(false);
    return b;
  };
  newWords_ = make(1037, "신조어 추출", 7, 7, 71, 20);
  keywords_ = make(1038, "키워드 추출", 84, 7, 71, 20);
  evaluate_ = make(1036, "성능 평가", 283, 7, 67, 21);
  QPushButton* close = make(1, "닫기", 355, 7, 50, 22);
  close->setDefault(true);
  textBox_ = new QPlainTextEdit(this);
  textBox_->setObjectName(QStringLiteral("1000"));
  textBox_->setReadOnly(true);
  textBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
  textBox_->setGeometry(units_.rect(7, 43, 398, 235));
  setFixedSize(units_.x(412), units_.y(285));
  // Template order: 닫기, 성능 평가, 신조어 추출, 키워드 추출, the text.
  setTabOrder(close, evaluate_);
  setTabOrder(evaluate_, newWords_);
  setTabOrder(newWords_, keywords_);
  setTabOrder(keywords_, textBox_);

  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(evaluate_, &QPushButton::clicked, this, &ExtrasDialog::onEvaluate);
  connect(newWords_, &QPushButton::clicked, this, &ExtrasDialog::onNewWords);
  connect(keywords_, &QPushButton::clicked, this, &ExtrasDialog::onKeywords);
  // With `this` as context the connection ends with the dialog, so a late result cannot reach a
  // destroyed one.
  connect(worker_, &EngineWorker::toolDone, this, [this](const QString& result) {
    // The window shares this worker, so a result is taken only while this dialog waits for one.
    if (!running_) return;
    running_ = false;
    text = result;
    showText();
    for (QPushButton* b : {evaluate_, newWords_, keywords_}) b->setEnabled(true);
    setFocus();
    emit toolFinished();
  });
}

void ExtrasDialog::showText() {
  // Works on a copy because replace() edits in place and `text` has to keep its CR LF line ends.
  QString shown = text;
  textBox_->setPlainText(shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void ExtrasDialog::run(const char* slot, const QString& path) {
  running_ = true;
  for (QPushButton* b : {evaluate_, newWords_, keywords_}) b->setEnabled(false);
  // The slot is found by name at run time: it must be an invokable worker method taking one
  // QString. If the lookup fails, no toolDone follows and the buttons stay disabled.
  QMetaObject::invokeMethod(worker_, slot, Qt::QueuedConnection, Q_ARG(QString, path));
}

void ExtrasDialog::onEvaluate() {
  if (running_) return;
  text.clear();
  showText();
  const QString path = chooseFile_(u("성능 평가"), u("텍스트 (*.txt);;워드파일 (*.doc)"));
  // Cancelling leaves the box empty and, unlike extract(), emits no toolFinished.
  if (path.isEmpty()) return;
  text = u("평가 중입니다…");
  showText();
  run("evaluate", path);
}

void ExtrasDialog::onNewWords() {
  extract(u("신조어 추출"), u("신조어(미등록 명사) 추출 완료. new_word.txt를 확인하세요."),
          "extractNewWords");
}

void ExtrasDialog::onKeywords() {
  extract(u("키워드 추출"), u("keyword2.txt를 확인하세요."), "extractKeywords");
}

void ExtrasDialog::extract(const QString& title, const QString& done, const char* slot) {
  if (running_) return;
  const QString path = chooseFile_(title, u("텍스트 (*.txt)"));
  if (path.isEmpty()) {
    // The completion text appears whether or not a file was chosen.
    text = done;
    showText();
    setFocus();
    emit toolFinished();
    return;
  }
  text = u("추출 중입니다…");
  showText();
  run(slot, path);
}

}  // namespace pramek::gui

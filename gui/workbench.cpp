/*
 * Steps through a text sentence by sentence, shows the engine's analysis with its candidates, and
 * lets the user correct and save it. loadFile fills the sentence list in groups of four rows:
 * sentence, result, reference, blank; currentRow is the sentence row of the current group.
 * analyzeNextSentence or reopenSentence picks the group, and showSentence runs the engine, parses
 * the listing into blocks_ and renders the lists and the log. A chosen candidate lives in
 * currentResult until applyCorrection stores it in the result row. savedRow remembers how far the
 * work had got while an earlier sentence is open.
 */
#include "workbench.h"

#include <QAbstractItemView>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <ctime>

#include "pramek/pramek.h"
#include "workbench_io.h"

namespace pramek::gui {

namespace api = pramek::api;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

const QColor kStopColour(255, 150, 150);
const QColor kGoodColour(150, 255, 150);
const QColor kMarkedColour(255, 200, 200);
const QColor kLastMarkColour(255, 150, 150);
constexpr int kEojeolRole = Qt::UserRole + 1;

// "    [  3] 나/NP+는/JX --- 12.5 " -> "나/NP+는/JX"; labels "[..]" before a '/' removed.
QString candidateAnalysis(const QString& line) {
  const qsizetype close = line.indexOf(u("] "));
  if (close < 0) return {};
  QString rest = line.mid(close + 2).trimmed();
  const qsizetype dash = rest.lastIndexOf(u(" ---"));
  if (dash >= 0) rest = rest.left(dash).trimmed();
  static const QRegularExpression label(u("\\[[^\\[\\]/]+\\](?=/)"));
  rest.remove(label);
  const qsizetype space = rest.indexOf(QLatin1Char(' '));
  return space < 0 ? rest : rest.left(space);
}

// Pads the number to three places, so 3 and "나/NP" give "    [  3] 나/NP", the form
// candidateAnalysis takes apart again when the row is chosen.
QString marker(int number, const QString& analysis) {
  return QString::asprintf("    [%3d] ", number) + analysis;
}

bool hasSenseNumber(const QString& lemma) {
  static const QRegularExpression sense(u("__\\d\\d$"));
  return sense.match(lemma).hasMatch();
}

// The text is filled in last, because a later arg() would replace a "%1" occurring in it, and
// escaped, because a morpheme such as "<" would otherwise act as markup.
QString colourSpan(const QString& text, const QColor& c) {
  return QString::fromLatin1("<span style=\"color:rgb(%1,%2,%3)\">%4</span>")
      .arg(c.red())
      .arg(c.green())
      .arg(c.blue())
      .arg(text.toHtmlEscaped());
}

}  // namespace

QVector<QPair<QString, QString>> splitMorphemes(const QString& analysis) {
  // A '+' separates morphemes when what precedes it ends in "/TAG" and it does not begin
  // a morpheme itself ("+/SW").
  QVector<QPair<QString, QString>> out;
  static const QRegularExpression tagEnd(u("/([A-Z]+)$"));
  qsizetype start = 0;
  // The loop runs one step past the last character so that the final piece is emitted too.
  // "가/NNG++/SW" splits at 5 into "가/NNG"; the '+' at 6 equals start and is kept, giving "+/SW".
  // In "a+b/SL" the piece "a" has no tag, so the scan goes on and yields "a+b" with tag SL. A tail
  // without a tag is returned with an empty one.
  for (qsizetype i = 1; i <= analysis.size(); ++i) {
    if (i < analysis.size() && (analysis[i] != QLatin1Char('+') || i == start)) continue;
    const QString piece = analysis.mid(start, i - start);
    const auto m = tagEnd.match(piece);
    if (!m.hasMatch() && i < analysis.size()) continue;
    if (m.hasMatch())
      out.push_back({piece.left(m.capturedStart()), m.captured(1)});
    else if (!piece.isEmpty())
      out.push_back({piece, QString()});
    start = i + 1;
  }
  return out;
}

// Both lists are needed by the later methods, which use them unchecked; tabs, log, result and
// input may be null. A double click reopens a sentence or chooses a candidate, and the context
// menu request edits one.
Workbench::Workbench(const Controls& controls, Hooks hooks, QString configPath, QObject* parent)
    : QObject(parent), c_(controls), hooks_(std::move(hooks)), configPath_(std::move(configPath)) {
  if (c_.sentences) {
    c_.sentences->setUniformRowHeights(true);
    connect(c_.sentences, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { reopenSentence(c_.sentences->indexOfTopLevelItem(item)); });
  }
  if (c_.eojeols) {
    c_.eojeols->setUniformRowHeights(true);
    c_.eojeols->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(c_.eojeols, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { chooseCandidate(c_.eojeols->indexOfTopLevelItem(item)); });
    connect(c_.eojeols, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
      if (QTreeWidgetItem* item = c_.eojeols->itemAt(p))
        editCandidate(c_.eojeols->indexOfTopLevelItem(item));
    });
  }
}

Workbench::~Workbench() = default;

// engine() builds a new one from the configuration file at the next analysis, which is how changed
// options take effect.
void Workbench::resetEngine() { engine_.reset(); }

// Built on first use and kept. A failed start leaves engine_ null and the reason in engineError_,
// and the next call tries again, so callers must handle null.
api::Engine* Workbench::engine() {
  if (!engine_) {
    try {
      engine_ = std::make_unique<api::Engine>(api::Options::fromFile(configPath_.toStdString()));
      engineError_.clear();
    } catch (const std::exception& e) {
      engineError_ = QString::fromUtf8(e.what());
    }
  }
  return engine_.get();
}

// Returns the analysis as one line, since a result fills one list row and tokens() splits it at
// spaces: lines "a" and "b" become "a b". Empty when there is no engine.
QString Workbench::analyzeText(const QString& sentence, QString& detail) {
  detail.clear();
  api::Engine* e = engine();
  if (!e) return {};
  const api::TextResult r = e->analyzeText(sentence.toStdString(), true);
  QString text = QString::fromStdString(r.text);
  detail = QString::fromStdString(r.detail);
  long style = 0, hanja = 0;
  try {
    style = e->options().getInt("FILE_OUT_STYLE");
    hanja = e->options().getInt("hangul_to_hanja");
  } catch (const std::exception&) {
  }
  if ((style == 3 || style == 4) && hanja == 0) text = text.section(QLatin1Char('\n'), 0, 0);
  text.remove(QLatin1Char('\r'));
  while (text.endsWith(QLatin1Char('\n'))) text.chop(1);
  text.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text;
}

int Workbench::rowCount() const { return c_.sentences->topLevelItemCount(); }

// Rows outside the list read as empty and setRowText ignores them, so callers may add 1 or 2 to
// currentRow without a check.
QString Workbench::rowText(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  return c_.sentences->topLevelItem(row)->text(1);
}

void Workbench::setRowText(int row, const QString& text) {
  if (row < 0 || row >= rowCount()) return;
  c_.sentences->topLevelItem(row)->setText(1, text);
}

// Token i belongs to blocks_[i]. Empty parts are skipped, as a double space would shift the later
// indices.
QStringList Workbench::tokens(const QString& result) {
  return result.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The undo steps, the caches and the painted rows are all kept by row number, so they must go
// together with the rows they refer to.
void Workbench::clearLists() {
  c_.sentences->clear();
  c_.eojeols->clear();
  blocks_.clear();
  paint_.clear();
  greens_.clear();
  markedRows.clear();
  paintedGood_ = paintedStop_ = -1;
  candidateCache_.clear();
  surfaceCache_.clear();
  undo_.clear();
  redo_.clear();
}

bool Workbench::keepWorkFileAside(const QString& why) {
  // Takes the first free name, "x.mismatch", then "x.mismatch1", "x.mismatch2", so that a work
  // file set aside earlier is kept.
  QString aside = currentFile + u(".mismatch");
  for (int i = 1; QFileInfo::exists(aside); ++i)
    aside = currentFile + QString::fromLatin1(".mismatch%1").arg(i);
  const bool moved = QFile::rename(currentFile, aside);
  if (hooks_.inform)
    hooks_.inform(moved ? u("작업중이던 파일이 불러온 파일과 맞지 않습니다 (%1).\n작업 파일은 %2 로 옮겨 두었습니다.")
                              .arg(why, aside)
                        : u("작업중이던 파일이 불러온 파일과 맞지 않습니다 (%1).\n작업 파일을 옮기지 못해 "
                            "이 파일의 저장을 막았습니다.")
                              .arg(why));
  return moved;
}

void Workbench::loadFile(const QString& path, bool raw) {
  loading_ = true;
  rawMode = raw;
  currentFile = path;
  // One group before the first, so that the step of 4 in analyzeNextSentence lands on row 0.
  currentRow = -4;
  goodRow = stopRow = savedRow = -1;
  revisiting = false;
  sentenceNumber = 0;
  currentResult.clear();
  detailText.clear();
  clearLists();
  if (c_.log) c_.log->clear();
  isDocument = api::isDocumentPath(path.toStdString());

  QStringList lines;
  QString logText;
  bool hadWorkFile = false;
  bool sejongLayout = false;
  QStringList work;
  if (isDocument) {
    try {
      const QString text = QString::fromStdString(api::readDocumentText(path.toStdString()));
      lines = text.split(QRegularExpression(u("[\r\n]")), Qt::SkipEmptyParts);
    } catch (const api::DocumentError& e) {
      loading_ = false;
      if (hooks_.inform)
        hooks_.inform(e.windowMessage().empty() ? QString::fromUtf8(e.what())
                                                : QString::fromStdString(e.windowMessage()));
      return;
    } catch (const std::exception& e) {
      loading_ = false;
      if (hooks_.inform) hooks_.inform(QString::fromUtf8(e.what()));
      return;
    }
    currentFile = QString::fromStdString(api::workDocumentPath(path.toStdString()));
    rawMode = true;
    if (c_.tabs) c_.tabs->setCurrentIndex(0);
  } else {
    // "a.txt" becomes "aing.txt", the work file. The last four characters are cut without a look,
    // so the path must end in a three-letter extension.
    currentFile = path.left(path.size() - 4) + u("ing.txt");
    if (c_.tabs) c_.tabs->setCurrentIndex(0);
    const std::clock_t start = std::clock();
    LoadedText loaded = readWorkbenchText(path);
    if (!loaded.error.isEmpty()) {
      loading_ = false;
      currentFile = path;
      if (hooks_.inform) hooks_.inform(loaded.error);
      return;
    }
    lines = loaded.lines;
    sejongLayout = loaded.encoding != TextEncoding::Ansi && !rawMode;
    // A file in the raw layout has no reference row to compare with, so its sentences are
    // checked by the raw rules (otherwise every eojeol would differ from the empty row).
    if (!sejongLayout) rawMode = true;
    if (QFileInfo::exists(currentFile)) {
      QString error;
      if (!readWorkFile(currentFile, work, error)) {
        loading_ = false;
        keepWorkFileAside(error);
        work.clear();
      } else {
        hadWorkFile = true;
      }
    }
    const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    const QString secs = QString::asprintf("%.2f", static_cast<float>(seconds));
    if (sejongLayout)
      logText = u("걸린시간 %1초").arg(secs);
    else if (loaded.encoding == TextEncoding::Utf16)
      logText = u("unicode LE 파일. 걸린시간 %1초").arg(secs);
    else if (loaded.encoding == TextEncoding::Utf8)
      logText = u("utf-8 파일. 걸린시간 %1초").arg(secs);
    else
      logText = u("ansi 파일. 걸린시간 %1초").arg(secs);
  }

  // Groups of four rows, made in one batch.
  QList<QTreeWidgetItem*> items;
  QVector<QString> sentencesOfGroups;
  // In the Sejong layout the lines come in pairs, a sentence and its reference analysis; otherwise
  // every line is a sentence.
  const int step = sejongLayout ? 2 : 1;
  items.reserve(static_cast<int>(lines.size() / step * 4 + 4));
  for (qsizetype i = 0; i < lines.size(); i += step) {
    // Group k takes rows 4k to 4k + 3, so group 2 has rows 8 to 11. The second row stays empty
    // until a result is restored or analyzed; the third holds the reference, if there is one.
    auto* first = new QTreeWidgetItem;
    first->setText(0, QString::number(sentenceNumber++));
    first->setText(1, lines[i]);
    auto* second = new QTreeWidgetItem;
    auto* third = new QTreeWidgetItem;
    if (sejongLayout && i + 1 < lines.size()) third->setText(1, lines[i + 1]);
    items << first << second << third << new QTreeWidgetItem;
    sentencesOfGroups << lines[i];
  }

  // Results of the work file, checked against the sentences they belong to.
  QStringList results;
  if (hadWorkFile) {
    QString mismatch;
    if (!sejongLayout) {
      for (qsizetype k = 0; k * 3 < work.size(); ++k) {
        if (k >= sentencesOfGroups.size()) {
          mismatch = u("작업 파일의 문장이 더 많습니다");
          break;
        }
        if (work[k * 3] != sentencesOfGroups[k]) {
          mismatch = u("%1번 문장이 다릅니다").arg(k);
          break;
        }
        if (k * 3 + 1 < work.size()) results << work[k * 3 + 1];
      }
    } else {
      QStringList nonEmpty;
      for (const QString& l : work)
        if (!l.isEmpty()) nonEmpty << l;
      for (qsizetype k = 0; k * 2 + 1 < nonEmpty.size(); ++k) {
        if (k >= sentencesOfGroups.size() || nonEmpty[k * 2] != sentencesOfGroups[k]) {
          mismatch = u("%1번 문장이 다릅니다").arg(k);
          break;
        }
        results << nonEmpty[k * 2 + 1];
      }
    }
    if (!mismatch.isEmpty()) {
      results.clear();
      hadWorkFile = false;
      // With an empty currentFile saveWork and autosave return without writing, which protects the
      // work file that could not be moved.
      if (!keepWorkFileAside(mismatch)) currentFile.clear();
    }
  }
  // currentRow ends on the last restored group, so the next analysis continues behind it: three
  // results give row 8, and the next sentence is row 12.
  for (qsizetype k = 0; k < results.size(); ++k) {
    items[static_cast<int>(k * 4 + 1)]->setText(1, results[k]);
    currentRow = static_cast<int>(k * 4);
  }
  c_.sentences->addTopLevelItems(items);
  if (!isDocument) rememberFile(path);

  if (c_.log) {
    c_.log->clear();
    if (!logText.isEmpty()) c_.log->setPlainText(logText);
  }
  loading_ = false;
  if (hadWorkFile && hooks_.inform) hooks_.inform(u("작업중이던 파일이 있습니다."));
  if (items.isEmpty() && !isDocument && hooks_.inform)
    hooks_.inform(u("불러온 파일에 문장이 없습니다."));
  if (c_.tabs) c_.tabs->setCurrentIndex(2);
  scrollSentences(currentRow + 10 < rowCount() ? currentRow + 10 : currentRow + 4);
  emit changed();
}

void Workbench::scrollSentences(int row) {
  if (row < 0 || row >= rowCount()) return;
  c_.sentences->scrollToItem(c_.sentences->topLevelItem(row));
}

// Moves on by one group, except while revisiting is set, when the current group is shown again.
// After a look back, savedRow is restored first: with row 8 reopened while the work stood at 40,
// the next call goes to 44, not 12.
void Workbench::analyzeNextSentence() {
  const int n = rowCount();
  const QString done = u("불러온 파일의 어절 분석이 끝났습니다.");
  if (currentRow + 4 >= n && (currentRow >= n || !revisiting)) {
    if (hooks_.inform) hooks_.inform(done);
    return;
  }
  goodRow = stopRow = -1;
  if (savedRow != -1 && !revisiting) {
    currentRow = savedRow;
    savedRow = -1;
  }
  if (!revisiting) {
    currentRow += 4;
    // Reached when savedRow was the last group: the test at the top saw the reopened row, which
    // still had groups after it.
    if (currentRow >= n) {
      if (hooks_.inform) hooks_.inform(done);
      return;
    }
  }
  showSentence();
  if (c_.tabs) {
    c_.tabs->setCurrentIndex(0);
    c_.tabs->setCurrentIndex(2);
  }
  scrollSentences(0);
  scrollSentences(currentRow + 10 < n ? currentRow + 10 : currentRow + 2);
}

// Runs until showSentence finds something to mark and sets stopRow, or the last group has been
// shown. reshow is noted beforehand because showing a sentence again leaves currentRow unmoved
// without meaning the end.
void Workbench::analyzeContinuously() {
  stopRow = -1;
  do {
    const int before = currentRow;
    const bool reshow = revisiting;
    analyzeNextSentence();
    if (currentRow == before && !reshow) break;  // nothing moved: the end was reported
  } while (stopRow == -1 && currentRow + 4 < rowCount());
}

void Workbench::reopenSentence(int row) {
  if (row < 0 || row % 4 != 0) return;
  if (!(row <= currentRow || row <= savedRow)) return;
  goodRow = stopRow = -1;
  // Kept from the first reopening on; a second one must not overwrite the real progress with the
  // row looked at in between.
  if (savedRow == -1) savedRow = currentRow;
  currentRow = row;
  revisiting = true;
  if (rawMode) goodRow = row;
  showSentence();
  if (c_.tabs) {
    c_.tabs->setCurrentIndex(0);
    c_.tabs->setCurrentIndex(2);
  }
}

// A line without a leading space opens a block, indented lines are its candidates and an empty
// line closes it. With a header at row 0, two candidates and an empty line, firstRow is 0 and
// endRow 3. linesOut gets the trimmed lines, whose indices are the row numbers used in the blocks.
Workbench::Blocks Workbench::parseListing(const QString& detail, QStringList* linesOut) {
  Blocks blocks;
  QStringList lines = detail.split(u("\n"));
  for (QString& l : lines)
    if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
  if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
  // The status-label line that leads the listing is not an eojeol's row.
  while (!lines.isEmpty() && lines.front().startsWith(QLatin1Char(' '))) lines.removeFirst();
  int open = -1;
  for (int i = 0; i < lines.size(); ++i) {
    const QString& l = lines[i];
    if (l.isEmpty()) {
      if (open >= 0) blocks[open].endRow = i;
      open = -1;
    } else if (l.startsWith(QLatin1Char(' ')) && open >= 0) {
      blocks[open].candidates << candidateAnalysis(l);
    } else if (!l.startsWith(QLatin1Char(' '))) {
      blocks.push_back(Block{l, {}, i, i});
      open = static_cast<int>(blocks.size()) - 1;
    }
  }
  if (linesOut) *linesOut = lines;
  return blocks;
}

void Workbench::parseDetail() {
  QStringList lines;
  blocks_ = parseListing(detailText, &lines);
  // The rows, one per listing line, reusing the list's items.
  QTreeWidget* list = c_.eojeols;
  list->setUpdatesEnabled(false);
  while (list->topLevelItemCount() > lines.size()) delete list->takeTopLevelItem(list->topLevelItemCount() - 1);
  QList<QTreeWidgetItem*> fresh;
  for (int i = list->topLevelItemCount(); i < lines.size(); ++i) fresh << new QTreeWidgetItem;
  list->addTopLevelItems(fresh);
  int eojeol = -1;
  for (int i = 0; i < lines.size(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    // Counts headers by the same rule as parseListing, so the number is an index into blocks_. The
    // empty row after an eojeol carries its number too, which lets a marker placed there be
    // chosen.
    if (!lines[i].isEmpty() && !lines[i].startsWith(QLatin1Char(' '))) ++eojeol;
    item->setText(0, lines[i]);
    // Items are reused, so markers, backgrounds and the editable flag left from the previous
    // sentence have to be reset.
    item->setText(1, QString());
    item->setData(0, kEojeolRole, eojeol);
    item->setBackground(0, QBrush());
    item->setBackground(1, QBrush());
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  }
  list->setUpdatesEnabled(true);
}

QStringList Workbench::surfaces() const {
  QStringList out;
  for (const Block& b : blocks_) out << b.detailLine.section(QLatin1Char(' '), 0, 0);
  return out;
}

int Workbench::eojeolOfRow(int row) const {
  if (row < 0 || row >= c_.eojeols->topLevelItemCount()) return -1;
  return c_.eojeols->topLevelItem(row)->data(0, kEojeolRole).toInt();
}

int Workbench::detailRowOfEojeol(int i) const {
  return i >= 0 && i < blocks_.size() ? blocks_[i].firstRow : -1;
}

// Looks in the eojeol's own candidates first and in all blocks if nothing turns up there. For "배"
// with tag NNG, "배__01/NNG" counts, while "배__01" under another tag or a longer lemma such as
// "배__x__01" does not.
bool Workbench::senseTest(int eojeol, const QString& lemma, const QString& tag,
                          QStringList* list) const {
  // The senses a lemma has show up as numbered forms of it among the candidates.
  QSet<QString> forms;
  const QString prefix = lemma + u("__");
  auto scan = [&](const Block& b) {
    for (const QString& c : b.candidates)
      for (const auto& [l, t] : splitMorphemes(c))
        if (t == tag && l.startsWith(prefix) && hasSenseNumber(l) && l.size() == prefix.size() + 2)
          forms.insert(l + u("/") + t);
  };
  if (eojeol >= 0 && eojeol < blocks_.size()) scan(blocks_[eojeol]);
  if (forms.isEmpty())
    for (const Block& b : blocks_) scan(b);
  if (list) {
    QStringList sorted(forms.begin(), forms.end());
    sorted.sort();
    *list = sorted;
  }
  return !forms.isEmpty();
}

void Workbench::renderEojeolList() {
  // Markers, marks and colours of the current rows from currentResult.
  QTreeWidget* list = c_.eojeols;
  const QStringList chosen = tokens(currentResult);
  const QStringList reference = tokens(reference_);
  markedRows.clear();
  paint_.clear();
  QString senses;
  for (int i = 0; i < blocks_.size(); ++i) {
    const Block& b = blocks_[i];
    const QString analysis = i < chosen.size() ? chosen[i] : QString();
    // The marker goes beside the matching candidate, or on the empty row that ends the block when
    // none matches. With firstRow 0 and two candidates, a match with the second gives row 2 and
    // number 2, no match gives row 3 and number 3.
    int k = static_cast<int>(b.candidates.indexOf(analysis));
    const int row = k >= 0 ? b.firstRow + 1 + k : b.endRow;
    if (row < list->topLevelItemCount() && !analysis.isEmpty())
      list->topLevelItem(row)->setText(1, marker(k >= 0 ? k + 1 : static_cast<int>(b.candidates.size()) + 1, analysis));
    const bool guess = b.detailLine.contains(u("Guess"));
    bool blue = false;
    QVector<Paint> paints;
    for (const auto& [lemma, tag] : splitMorphemes(analysis)) {
      Paint p = Paint::Black;
      // Tags beginning with N, M, V or X, NA excepted, are checked for senses. A lemma without a
      // number turns blue when numbered forms of it exist, since its sense is still to be chosen.
      const bool senseTag = !tag.isEmpty() && QString(u("NMVX")).contains(tag[0]) && tag != u("NA");
      QStringList list2;
      if (senseTag && !hasSenseNumber(lemma) && senseTest(i, lemma, tag, &list2)) {
        p = Paint::Blue;
        blue = true;
        inputText = lemma;
        for (const QString& s : list2) senses += s + u("\r\n");
        senses += u("\r\n");
      } else if (tag == u("NA") || guess) {
        p = Paint::Red;
      }
      paints << p;
    }
    paint_ << paints;
    bool mark = blue;
    // An open sense marks the eojeol in either mode. Beyond that, raw text marks guesses and /NA
    // tags, while tagged text marks an analysis that differs from the reference at the same
    // position.
    if (!mark) {
      if (rawMode)
        mark = guess || analysis.contains(u("/NA"));
      else
        mark = analysis.size() > 1 && analysis != (i < reference.size() ? reference[i] : QString());
    }
    if (mark && markedRows.size() < kMaxMarks) markedRows << b.firstRow;
  }
  resultText = senses;
  for (int i = 0; i < markedRows.size(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(markedRows[i]);
    const QColor c = i + 1 == markedRows.size() ? kLastMarkColour : kMarkedColour;
    item->setBackground(0, c);
    item->setBackground(1, c);
  }
}

void Workbench::renderLog() {
  if (!c_.log) return;
  const QStringList chosen = tokens(currentResult);
  QString html = u("<div style=\"font-size:9pt\">");
  for (int i = 0; i < blocks_.size(); ++i) {
    const QString analysis = i < chosen.size() ? chosen[i] : QString();
    // A chosen eojeol is drawn in green as a whole and skips paint_. That matters because
    // chooseCandidate changes currentResult without rendering the eojeol list again, so paint_
    // still describes the analysis that was replaced.
    if (greens_.contains(i)) {
      html += colourSpan(analysis, QColor(0, 150, 0)) + u(" ");
      continue;
    }
    const auto morphemes = splitMorphemes(analysis);
    for (int m = 0; m < morphemes.size(); ++m) {
      const auto& [lemma, tag] = morphemes[m];
      const Paint p = i < paint_.size() && m < paint_[i].size() ? paint_[i][m] : Paint::Black;
      const QColor c = p == Paint::Red ? QColor(255, 0, 0) : p == Paint::Blue ? QColor(0, 0, 255) : QColor(0, 0, 0);
      if (m) html += colourSpan(u("+"), QColor(0, 0, 0));
      html += colourSpan(tag.isEmpty() ? lemma : lemma + u("/") + tag, c);
    }
    html += u(" ");
  }
  html += u("</div>");
  c_.log->setHtml(html);
}

void Workbench::paintSentenceRows() {
  // Only the rows painted before are cleared: the list may hold tens of thousands.
  for (int row : {paintedGood_, paintedStop_})
    if (row >= 0 && row < rowCount())
      for (int col : {0, 1}) c_.sentences->topLevelItem(row)->setBackground(col, QBrush());
  // The stop colour is applied second and wins when both rows are the same, as when reopenSentence
  // has set goodRow in raw mode.
  for (auto [row, colour] : {std::pair{goodRow, kGoodColour}, std::pair{stopRow, kStopColour}})
    if (row >= 0 && row < rowCount())
      for (int col : {0, 1}) c_.sentences->topLevelItem(row)->setBackground(col, colour);
  paintedGood_ = goodRow;
  paintedStop_ = stopRow;
}

void Workbench::showSentence() {
  if (currentRow < 0 || currentRow >= rowCount()) return;
  inputText.clear();
  resultText.clear();
  const QString sentence = rowText(currentRow);
  const QString result = analyzeText(sentence, detailText);
  if (!engineError_.isEmpty() && !engine_) {
    if (hooks_.inform) hooks_.inform(engineError_);
    return;
  }
  // A revisited sentence keeps its stored result, which may hold corrections; the fresh analysis
  // then serves for the candidate listing alone. The flag is spent here, so the following call
  // moves on.
  if (revisiting)
    revisiting = false;
  else
    setRowText(currentRow + 1, result);
  currentResult = rowText(currentRow + 1);
  reference_ = rawMode ? QString() : rowText(currentRow + 2);
  greens_.clear();
  parseDetail();
  QVector<QStringList> cands;
  for (const Block& b : blocks_) cands << b.candidates;
  candidateCache_[currentRow] = cands;
  surfaceCache_[currentRow] = surfaces();
  renderEojeolList();
  renderLog();
  if (!markedRows.isEmpty()) {
    stopRow = currentRow;
    const int last = c_.eojeols->topLevelItemCount() - 1;
    const int first = markedRows.front();
    const int target = last - first < 19 ? last : first + 18;
    if (target >= 0) c_.eojeols->scrollToItem(c_.eojeols->topLevelItem(target));
  } else {
    goodRow = currentRow;
  }
  paintSentenceRows();
  if (c_.result) c_.result->setPlainText(QString(resultText).replace(u("\r\n"), u("\n")));
  inputText = sentence;
  if (c_.input) c_.input->setText(inputText);
  emit changed();
}

void Workbench::chooseCandidate(int row) {
  if (row < 0 || row >= c_.eojeols->topLevelItemCount()) return;
  QTreeWidgetItem* item = c_.eojeols->topLevelItem(row);
  // A listing candidate stands in column 0. On an empty row the text comes from column 1, where
  // renderEojeolList puts an analysis that is not among the candidates.
  QString text = item->text(0);
  if (text.size() < 2) text = item->text(1);
  if (!text.contains(QLatin1Char('['))) return;
  const QString analysis = candidateAnalysis(text);
  const int eojeol = eojeolOfRow(row);
  QStringList chosen = tokens(currentResult);
  if (analysis.isEmpty() || eojeol < 0 || eojeol >= chosen.size()) return;
  if (chosen[eojeol] == analysis && greens_.contains(eojeol)) return;
  Step s;
  s.group = currentRow;
  s.resultBefore = currentResult;
  s.greensBefore = greens_;
  chosen[eojeol] = analysis;
  currentResult = chosen.join(QLatin1Char(' '));
  greens_.insert(eojeol);
  lastChosenEojeol_ = eojeol;
  s.resultAfter = currentResult;
  s.greensAfter = greens_;
  pushStep(std::move(s));
  renderLog();
  emit changed();
}

void Workbench::editCandidate(int row) {
  if (row < 0 || row >= c_.eojeols->topLevelItemCount()) return;
  QTreeWidgetItem* item = c_.eojeols->topLevelItem(row);
  if (item->text(0).contains(QLatin1Char('['))) {
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    c_.eojeols->editItem(item, 0);
    return;
  }
  if (!item->text(1).contains(QLatin1Char('['))) return;
  const QString m = item->text(1);
  // The marker moves to column 0 to become an editable candidate row, and a new empty row below
  // takes over as the end of the block.
  item->setText(0, m);
  auto* blank = new QTreeWidgetItem;
  blank->setData(0, kEojeolRole, item->data(0, kEojeolRole));
  c_.eojeols->insertTopLevelItem(row + 1, blank);
  for (int& r : markedRows)
    if (r > row) ++r;
  // The blocks follow the inserted row.
  for (Block& b : blocks_) {
    // Editing row 3, the end of a block at rows 0 to 3, moves its endRow to 4 and the start of the
    // next block from 4 to 5. The >= is needed for the edited block itself.
    if (b.firstRow > row) ++b.firstRow;
    if (b.endRow >= row) ++b.endRow;
  }
  item->setFlags(item->flags() | Qt::ItemIsEditable);
  c_.eojeols->editItem(item, 0);
}

void Workbench::applyCorrection() {
  if (currentResult.isEmpty()) return;
  revisiting = false;
  const QStringList stored = tokens(rowText(currentRow + 1));
  const QStringList now = tokens(currentResult);
  bool differs = false;
  for (int i = 0; i < stored.size(); ++i)
    if (i >= now.size() || stored[i] != now[i]) differs = true;
  if (!differs) return;
  Step s;
  s.group = currentRow;
  s.rows.push_back({currentRow + 1, rowText(currentRow + 1), currentResult});
  s.resultBefore = s.resultAfter = currentResult;
  s.greensBefore = greens_;
  // Makes analyzeNextSentence show this group again instead of moving on, even at the last group,
  // and keeps showSentence from overwriting the corrected row with the engine's result.
  revisiting = true;
  setRowText(currentRow + 1, currentResult);
  pushStep(std::move(s));
  analyzeNextSentence();
  autosave();
  if (hooks_.inform) hooks_.inform(u("파일 태깅 결과가 수정되었습니다."));
  if (c_.tabs) c_.tabs->setCurrentIndex(2);
}

QStringList Workbench::workFileLines(int lastRow) const {
  QStringList out;
  const int n = rowCount();
  // Ends at the result row of the group, or at the end of the list for the last one. With lastRow
  // 4 and 12 rows in the list, rows 0, 1, 3, 4 and 5 are written; reference rows such as 2 are
  // left out.
  const int end = lastRow + 4 >= n ? n - 1 : lastRow + 1;
  for (int r = 0; r <= end && r < n; ++r)
    if (r % 4 != 2) out << rowText(r);
  return out;
}

void Workbench::saveWork() {
  // Returns to the real progress, or a look back would cut the file short at the reopened
  // sentence.
  if (savedRow != -1) {
    currentRow = savedRow;
    savedRow = -1;
  }
  if (currentRow < 0 || currentFile.isEmpty()) return;
  const int n = rowCount();
  if (isDocument) {
    std::vector<std::string> rows;
    const int end = currentRow + 4 >= n ? n - 1 : currentRow + 1;
    for (int r = 0; r <= end && r < n; ++r)
      if (r % 4 != 2) rows.push_back(rowText(r).toStdString());
    try {
      api::writeRowsAsDocument(rows, currentFile.toStdString());
    } catch (const api::DocumentError& e) {
      if (hooks_.inform)
        hooks_.inform(e.windowMessage().empty() ? QString::fromUtf8(e.what())
                                                : QString::fromStdString(e.windowMessage()));
      return;
    } catch (const std::exception& e) {
      if (hooks_.inform) hooks_.inform(QString::fromUtf8(e.what()));
      return;
    }
  } else {
    QString target = currentFile;
    const bool finished = currentRow + 4 >= n;
    if (finished) target = currentFile.left(currentFile.size() - 7) + u("end.txt");
    QString error;
    // The finished file is written before the work file goes, so a failed write loses
    // nothing.
    if (!writeWorkFile(target, workFileLines(currentRow), error)) {
      if (hooks_.inform)
        hooks_.inform(u("%1 에 저장하지 못했습니다: %2\n이전 파일은 그대로 있습니다.").arg(target, error));
      return;
    }
    if (finished) {
      QFile::remove(currentFile);
      currentFile = target;
    }
  }
  if (hooks_.inform) hooks_.inform(currentFile + u("에 저장 되었습니다."));
}

// Saves through savedRow if one is kept, so a correction to row 8 while the work stood at 40 still
// writes up to row 41. Documents and names not ending in "ing.txt" are refused with false, and the
// error argument is then left untouched.
bool Workbench::autosave(QString* error) {
  const int row = savedRow != -1 ? savedRow : currentRow;
  if (isDocument || row < 0 || currentFile.isEmpty() || !currentFile.endsWith(u("ing.txt")))
    return false;
  QString e;
  const bool ok = writeWorkFile(currentFile, workFileLines(row), e);
  lastAutosaveError = ok ? QString() : e;
  if (error) *error = e;
  return ok;
}

void Workbench::pushStep(Step step) {
  undo_.push_back(std::move(step));
  redo_.clear();
}

// Row texts are changed whichever group they belong to, but currentResult and the green marks just
// when that group is the current one. A step without rows, from chooseCandidate, leaves the file
// as it is.
void Workbench::applyStep(const Step& s, bool forward) {
  for (const RowChange& r : s.rows) setRowText(r.row, forward ? r.after : r.before);
  if (s.group == currentRow) {
    currentResult = forward ? s.resultAfter : s.resultBefore;
    greens_ = forward ? s.greensAfter : s.greensBefore;
    renderEojeolList();
    renderLog();
  }
  if (!s.rows.isEmpty()) autosave();
  emit changed();
}

void Workbench::undo() {
  if (undo_.isEmpty()) return;
  Step s = undo_.takeLast();
  // The step then goes straight to the other stack, since pushStep would clear the remaining redo
  // steps.
  applyStep(s, false);
  redo_.push_back(std::move(s));
}

void Workbench::redo() {
  if (redo_.isEmpty()) return;
  Step s = redo_.takeLast();
  applyStep(s, true);
  undo_.push_back(std::move(s));
}

}  // namespace pramek::gui

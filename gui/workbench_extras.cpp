// What the workbench offers beyond stepping and correcting: keyboard work, search,
// apply-to-all, the consistency view and the exports.
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QSettings>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "pramek/pramek.h"
#include "workbench.h"
#include "workbench_io.h"

namespace pramek::gui {

namespace {

// The labels in this code are UTF-8 literals, so they are decoded explicitly here instead of
// relying on an implicit conversion.
QString u(const char* s) { return QString::fromUtf8(s); }

// A close button labelled in Korean like the rest of the window (Qt's own label is
// English without a translation installed).
QDialogButtonBox* closeButton(QDialog& d) {
  // A Close button carries the reject role, so pressing it makes the box emit rejected, not
  // accepted; that is why reject is the signal wired to end the dialog.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &d);
  buttons->button(QDialogButtonBox::Close)->setText(u("닫기"));
  QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
  return buttons;
}

// Cuts a trailing sense label of two underscores and exactly two digits, so "말__01" becomes "말". A
// label elsewhere in the lemma, or with another number of digits, stays. The expression is static
// so that it is compiled once, since search calls this for each morpheme it looks at.
QString lemmaWithoutSense(const QString& lemma) {
  static const QRegularExpression sense(u("__\\d\\d$"));
  QString l = lemma;
  l.remove(sense);
  return l;
}

}  // namespace

// One shortcut per line, key and description parted by a tab. The text is written by hand, not
// built from installShortcuts, so a changed key has to be changed in both places.
QString Workbench::shortcutHelp() {
  return u("1 – 9\t선택한 어절의 그 번호 후보를 고릅니다\n"
           "F3\t다음 표시된 어절로 (없으면 다음 문장들을 분석해 찾습니다)\n"
           "Ctrl+Enter\t이 문장을 확정하고 다음 문장을 분석합니다\n"
           "F2 / 오른쪽 클릭\t분석을 직접 고칩니다\n"
           "Ctrl+Z\t되돌리기\n"
           "Ctrl+Shift+Z\t다시 하기\n"
           "Ctrl+F\t찾기 (어절, 원형, 품사, 분석 패턴)\n"
           "Ctrl+Shift+A\t방금 고친 분석을 같은 어절 모두에 적용\n"
           "F4\t같은 어절이 파일의 다른 곳에서 어떻게 분석되었는지\n"
           "Ctrl+Shift+E\t고친 결과를 CoNLL-U로 내보내기\n"
           "Ctrl+Shift+T\t고친 결과를 한 줄에 한 문장씩 내보내기\n"
           "F1\t이 도움말");
}

// The shortcuts belong to `window` and work wherever the focus is inside it. The digits and F2 are
// left to the event filter on the eojeol list, so that typing a number in another field does not
// choose a candidate.
void Workbench::installShortcuts(QWidget* window) {
  auto add = [&](const QKeySequence& keys, auto slot) {
    auto* s = new QShortcut(keys, window);
    s->setContext(Qt::WindowShortcut);
    connect(s, &QShortcut::activated, this, slot);
  };
  add(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { undo(); });
  add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { redo(); });
  add(QKeySequence(Qt::Key_F3), [this] { nextMarked(); });
  add(QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { acceptAndNext(); });
  // Key_Return is the main Enter key and Key_Enter the one on the keypad; Qt tells them apart, so
  // both are bound.
  add(QKeySequence(Qt::CTRL | Qt::Key_Enter), [this] { acceptAndNext(); });
  add(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { showSearch(); });
  add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), [this] {
    // With no eojeol row selected, the command falls back to the eojeol chosen last, so it still
    // works after the selection is gone.
    const int e = eojeolOfRow(c_.eojeols->indexOfTopLevelItem(c_.eojeols->currentItem()));
    applyToAll(e >= 0 ? e : lastChosenEojeol_);
  });
  add(QKeySequence(Qt::Key_F4), [this] { showConsistency(); });
  add(QKeySequence(Qt::Key_F1), [this] { showHelp(); });
  add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), [this] { exportAs(true); });
  add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), [this] { exportAs(false); });
  c_.eojeols->installEventFilter(this);
}

// Returning true consumes the key, so the tree does not also take a digit as its type-to-search
// input or F2 as its own edit key. Anything else goes on to the base class.
bool Workbench::eventFilter(QObject* watched, QEvent* event) {
  if (watched == c_.eojeols && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // No modifier may be held, and keypad keys are left out too, as they carry KeypadModifier: a 3
    // from the number row chooses a candidate, a 3 from the keypad goes on to the list.
    const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
                       !(key->modifiers() & Qt::KeypadModifier);
    if (plain && key->key() >= Qt::Key_1 && key->key() <= Qt::Key_9) {
      chooseNumbered(key->key() - Qt::Key_0);
      return true;
    }
    // F2 edits as a right click does (rows are editable only through editCandidate).
    if (plain && key->key() == Qt::Key_F2 && c_.eojeols->currentItem() &&
        !c_.eojeols->isPersistentEditorOpen(c_.eojeols->currentItem())) {
      editCandidate(c_.eojeols->indexOfTopLevelItem(c_.eojeols->currentItem()));
      return true;
    }
  }
  return QObject::eventFilter(watched, event);
}

void Workbench::showHelp() {
  QDialog d(c_.eojeols ? c_.eojeols->window() : nullptr);
  d.setObjectName(u("workbenchHelp"));
  d.setWindowTitle(u("작업대 단축키"));
  auto* layout = new QVBoxLayout(&d);
  auto* text = new QLabel(shortcutHelp(), &d);
  text->setTextFormat(Qt::PlainText);
  layout->addWidget(text);
  layout->addWidget(closeButton(d));
  if (hooks_.exec) hooks_.exec(d);
}

// Works from any row of an eojeol's block, not just its detail line. Returns false and changes
// nothing when no eojeol is selected or it has fewer than n candidates.
bool Workbench::chooseNumbered(int n) {
  QTreeWidgetItem* item = c_.eojeols->currentItem();
  const int e = eojeolOfRow(c_.eojeols->indexOfTopLevelItem(item));
  if (e < 0 || e >= blocks_.size() || n < 1 || n > blocks_[e].candidates.size()) return false;
  // Candidates follow the detail line directly: with firstRow 12, candidate 1 is row 13 and
  // candidate 3 is row 15.
  chooseCandidate(blocks_[e].firstRow + n);
  return true;
}

// Looks first for a mark below the selected row, then goes on through the following sentences.
// Moving on is not a mere look ahead: each sentence passed is accepted through acceptAndNext,
// which stores its result. Returns false when the last group is reached without finding a mark.
bool Workbench::nextMarked() {
  // With nothing selected the index is -1, so a mark in row 0 still counts as below it. Taking the
  // first larger row relies on markedRows being in ascending order.
  const int at = c_.eojeols->indexOfTopLevelItem(c_.eojeols->currentItem());
  for (int r : markedRows)
    if (r > at) {
      c_.eojeols->setCurrentItem(c_.eojeols->topLevelItem(r));
      c_.eojeols->scrollToItem(c_.eojeols->topLevelItem(r));
      return true;
    }
  // None left here: the sentence is accepted and the next one with marks is looked for.
  while (currentRow + 4 < rowCount()) {
    acceptAndNext();
    if (!markedRows.isEmpty()) {
      c_.eojeols->setCurrentItem(c_.eojeols->topLevelItem(markedRows.front()));
      c_.eojeols->scrollToItem(c_.eojeols->topLevelItem(markedRows.front()));
      if (c_.tabs) c_.tabs->setCurrentIndex(1);
      return true;
    }
  }
  return false;
}

// Stores the current result in the row below its sentence if it differs from what is there, then
// analyzes the next sentence. An unchanged result adds no undo step and causes no autosave.
void Workbench::acceptAndNext() {
  if (currentRow >= 0 && !currentResult.isEmpty() && rowText(currentRow + 1) != currentResult) {
    Step s;
    s.group = currentRow;
    // The old row text has to be read before setRowText replaces it, or undo would have nothing to
    // go back to.
    s.rows.push_back({currentRow + 1, rowText(currentRow + 1), currentResult});
    s.resultBefore = s.resultAfter = currentResult;
    s.greensBefore = s.greensAfter = greens_;
    setRowText(currentRow + 1, currentResult);
    pushStep(std::move(s));
    autosave();
  }
  // Cleared before the call so that analyzeNextSentence does not start with the state left by a
  // reopened sentence.
  revisiting = false;
  analyzeNextSentence();
}

// Searches the stored result rows, so a choice in the current sentence that has not been applied
// is not found yet. Groups without a result are skipped, and empty text finds nothing.
QVector<Workbench::Hit> Workbench::search(SearchField field, const QString& text) const {
  QVector<Hit> hits;
  if (text.isEmpty()) return hits;
  QRegularExpression pattern;
  if (field == SearchField::Pattern) {
    pattern = QRegularExpression(QRegularExpression::wildcardToRegularExpression(
        text, QRegularExpression::UnanchoredWildcardConversion));
    if (!pattern.isValid()) return hits;
  }
  const int n = rowCount();
  for (int g = 0; g + 1 < n; g += 4) {
    const QStringList analyses = tokens(rowText(g + 1));
    if (analyses.isEmpty()) continue;
    // The cached surfaces come from the engine's listing and are preferred; splitting the sentence
    // row is the fallback for groups not analyzed in this session.
    const QStringList words = surfaceCache_.contains(g) ? surfaceCache_.value(g) : tokens(rowText(g));
    for (int i = 0; i < analyses.size(); ++i) {
      const QString surface = i < words.size() ? words[i] : QString();
      bool match = false;
      switch (field) {
        case SearchField::Surface: match = surface == text; break;
        case SearchField::Pattern: match = pattern.match(analyses[i]).hasMatch(); break;
        case SearchField::Lemma:
        case SearchField::Tag:
          // A lemma matches with or without its sense label: "말" finds "말__01" and "말__02", while
          // "말__01" finds only that sense. A tag must match whole. The eojeol is reported once,
          // however many of its morphemes match.
          for (const auto& [l, t] : splitMorphemes(analyses[i]))
            if (field == SearchField::Lemma ? lemmaWithoutSense(l) == text || l == text : t == text)
              match = true;
          break;
      }
      if (match) hits.push_back({g, i, surface, analyses[i]});
    }
  }
  return hits;
}

void Workbench::showSearch() {
  QDialog d(c_.eojeols->window());
  d.setObjectName(u("workbenchSearch"));
  d.setWindowTitle(u("찾기"));
  auto* layout = new QVBoxLayout(&d);
  auto* row = new QHBoxLayout;
  auto* field = new QComboBox(&d);
  field->setObjectName(u("field"));
  // The order must stay that of SearchField, because the combo index is cast straight to the enum.
  field->addItems({u("어절"), u("원형"), u("품사"), u("분석 패턴 (*, ?)")});
  auto* text = new QLineEdit(&d);
  text->setObjectName(u("text"));
  auto* go = new QPushButton(u("찾기"), &d);
  go->setObjectName(u("find"));
  row->addWidget(field);
  row->addWidget(text, 1);
  row->addWidget(go);
  layout->addLayout(row);
  auto* results = new QTreeWidget(&d);
  results->setObjectName(u("results"));
  results->setHeaderLabels({u("번호"), u("어절"), u("분석"), u("문장")});
  results->setRootIsDecorated(false);
  layout->addWidget(results);
  auto* count = new QLabel(&d);
  count->setObjectName(u("count"));
  layout->addWidget(count);
  // The widget pointers are copied into the lambda, as it runs after this setup from the dialog's
  // event loop; the widgets live as long as the dialog.
  auto run = [=, this] {
    results->clear();
    const auto hits = search(static_cast<SearchField>(field->currentIndex()), text->text().trimmed());
    QList<QTreeWidgetItem*> items;
    for (const Hit& h : hits) {
      auto* item = new QTreeWidgetItem({QString::number(h.group / 4), h.surface, h.analysis, rowText(h.group)});
      // The group's first row travels with the item, so a double click can reopen the sentence
      // without working back from the displayed number, which is the row divided by 4.
      item->setData(0, Qt::UserRole, h.group);
      items << item;
    }
    results->addTopLevelItems(items);
    for (int c = 0; c < 3; ++c) results->resizeColumnToContents(c);
    count->setText(u("%1개 찾았습니다.").arg(hits.size()));
  };
  connect(go, &QPushButton::clicked, &d, run);
  connect(text, &QLineEdit::returnPressed, &d, run);
  connect(results, &QTreeWidget::itemDoubleClicked, &d, [this, &d](QTreeWidgetItem* item) {
    reopenSentence(item->data(0, Qt::UserRole).toInt());
    d.accept();
  });
  d.resize(720, 420);
  if (hooks_.exec) hooks_.exec(d);
}

QString Workbench::groupSurfaceKey(int group, int eojeol) const {
  const QStringList words = surfaceCache_.contains(group) ? surfaceCache_.value(group) : tokens(rowText(group));
  return eojeol < words.size() ? words[eojeol] : QString();
}

// Works out the changes without touching any result row; applyToAll carries them out. The target
// is taken from currentResult, so a choice not yet applied counts. An index out of range, or an
// eojeol with no surface or analysis, gives an empty plan.
QVector<Workbench::BulkChange> Workbench::applyToAllPlan(int eojeol) const {
  QVector<BulkChange> plan;
  if (eojeol < 0 || eojeol >= blocks_.size()) return plan;
  const QString surface = surfaces().value(eojeol);
  const QStringList cands = blocks_[eojeol].candidates;
  const QString target = tokens(currentResult).value(eojeol);
  if (surface.isEmpty() || target.isEmpty()) return plan;
  // Covers the groups up to the current or the last saved one, whichever is further, so reopening
  // an early sentence does not shrink the range.
  const int last = std::max(currentRow, savedRow);
  for (int g = 0; g <= last && g + 1 < rowCount(); g += 4) {
    const QStringList analyses = tokens(rowText(g + 1));
    // The substring test is a cheap first check that spares most unrelated groups an engine run;
    // the exact comparison follows below.
    if (analyses.isEmpty() || !rowText(g).contains(surface)) continue;
    QStringList words;
    QVector<QStringList> groupCands;
    if (candidateCache_.contains(g)) {
      words = surfaceCache_.value(g);
      groupCands = candidateCache_.value(g);
    } else {
      // Analyzed in an earlier session: its candidates are worked out again.
      auto* self = const_cast<Workbench*>(this);
      QString detail;
      self->analyzeText(rowText(g), detail);
      const Workbench::Blocks parsed = parseListing(detail);
      for (const Block& b : parsed) {
        // The surface is the part of the detail line before its first space.
        words << b.detailLine.section(QLatin1Char(' '), 0, 0);
        groupCands << b.candidates;
      }
      self->candidateCache_[g] = groupCands;
      self->surfaceCache_[g] = words;
    }
    for (int i = 0; i < analyses.size() && i < words.size() && i < groupCands.size(); ++i) {
      if (g == currentRow && i == eojeol) continue;
      // Equal candidate lists are required because the same surface may be offered other analyses
      // elsewhere, where the target might not even be a choice. Eojeols that already have the
      // target are left out, so the plan's size is the number of real changes.
      if (words[i] == surface && groupCands[i] == cands && analyses[i] != target)
        plan.push_back({g, i, analyses[i], target});
    }
  }
  return plan;
}

// With `ask` false neither the question nor the "nothing found" message appears. Without a confirm
// hook the change goes ahead, whereas offerResume declines in that case.
int Workbench::applyToAll(int eojeol, bool ask) {
  const QVector<BulkChange> plan = applyToAllPlan(eojeol);
  if (plan.isEmpty()) {
    if (ask && hooks_.inform) hooks_.inform(u("같은 어절이 더 없습니다."));
    return 0;
  }
  const QString surface = surfaces().value(eojeol);
  const QString target = plan.front().after;
  if (ask && hooks_.confirm &&
      !hooks_.confirm(u("'%1'의 분석을 %2 (으)로 %3곳에서 바꿉니다. 바꿀까요?").arg(surface, target).arg(plan.size())))
    return 0;
  // All rows go into one step, so a single undo takes back the whole bulk change.
  Step s;
  s.group = currentRow;
  s.resultBefore = s.resultAfter = currentResult;
  s.greensBefore = s.greensAfter = greens_;
  // Changes are gathered per group first: two hits in group 8 edit one token list, and row 9 is
  // written and recorded once with both.
  QMap<int, QStringList> rows;
  for (const BulkChange& c : plan) {
    if (!rows.contains(c.group)) rows[c.group] = tokens(rowText(c.group + 1));
    rows[c.group][c.eojeol] = c.after;
  }
  for (auto it = rows.begin(); it != rows.end(); ++it) {
    const QString after = it.value().join(QLatin1Char(' '));
    s.rows.push_back({it.key() + 1, rowText(it.key() + 1), after});
    setRowText(it.key() + 1, after);
  }
  // The current sentence's own stored row keeps its correction too.
  if (rowText(currentRow + 1) != currentResult) {
    s.rows.push_back({currentRow + 1, rowText(currentRow + 1), currentResult});
    setRowText(currentRow + 1, currentResult);
  }
  pushStep(std::move(s));
  autosave();
  emit changed();
  return static_cast<int>(plan.size());
}

// Counts the current sentence by its result on screen, not its stored row, so a fresh choice shows
// up at once.
QVector<QPair<QString, int>> Workbench::consistency(int eojeol) const {
  QVector<QPair<QString, int>> out;
  const QString surface = surfaces().value(eojeol);
  if (surface.isEmpty()) return out;
  QMap<QString, int> counts;
  const int n = rowCount();
  for (int g = 0; g + 1 < n; g += 4) {
    const QStringList analyses = g == currentRow ? tokens(currentResult) : tokens(rowText(g + 1));
    if (analyses.isEmpty() || !rowText(g).contains(surface)) continue;
    const QStringList words = surfaceCache_.contains(g) ? surfaceCache_.value(g) : tokens(rowText(g));
    for (int i = 0; i < analyses.size() && i < words.size(); ++i)
      if (words[i] == surface) ++counts[analyses[i]];
  }
  for (auto it = counts.begin(); it != counts.end(); ++it) out.push_back({it.key(), it.value()});
  // The map yields analyses in string order and the stable sort keeps that order among equal
  // counts, so the list comes out the same each time.
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

void Workbench::showConsistency() {
  int e = eojeolOfRow(c_.eojeols->indexOfTopLevelItem(c_.eojeols->currentItem()));
  if (e < 0) e = lastChosenEojeol_;
  QDialog d(c_.eojeols->window());
  d.setObjectName(u("workbenchConsistency"));
  const QString surface = surfaces().value(e);
  d.setWindowTitle(u("'%1'의 분석").arg(surface));
  auto* layout = new QVBoxLayout(&d);
  auto* list = new QTreeWidget(&d);
  list->setObjectName(u("analyses"));
  list->setHeaderLabels({u("분석"), u("횟수")});
  list->setRootIsDecorated(false);
  for (const auto& [analysis, count] : consistency(e))
    list->addTopLevelItem(new QTreeWidgetItem({analysis, QString::number(count)}));
  list->resizeColumnToContents(0);
  layout->addWidget(new QLabel(u("파일에서 '%1' 어절이 분석된 모양:").arg(surface), &d));
  layout->addWidget(list);
  layout->addWidget(closeButton(d));
  d.resize(480, 300);
  if (hooks_.exec) hooks_.exec(d);
}

bool Workbench::offerResume() {
  if (stateFile.isEmpty()) return false;
  QSettings state(stateFile, QSettings::IniFormat);
  const QString file = state.value(u("lastFile")).toString();
  const bool raw = state.value(u("rawMode"), true).toBool();
  // The work file's name is made by replacing the last four characters, so a shorter path cannot
  // have one: "novel.txt" becomes "noveling.txt". Document paths are not offered for resuming.
  if (file.size() < 4 || api::isDocumentPath(file.toStdString())) return false;
  const QFileInfo input(file), work(file.left(file.size() - 4) + u("ing.txt"));
  // The work file must be strictly newer; an input file changed since, or at the same moment, is
  // not resumed.
  if (!input.exists() || !work.exists() || work.lastModified() <= input.lastModified()) return false;
  if (!hooks_.confirm ||
      !hooks_.confirm(u("%1 의 작업중이던 파일이 있습니다 (%2에 저장).\n이어서 작업하시겠습니까?")
                          .arg(file, work.lastModified().toString(u("yyyy-MM-dd HH:mm")))))
    return false;
  loadFile(file, raw);
  return true;
}

// Stores the rawMode member, not an argument, so it must already hold the mode of `path`.
// offerResume reads both values back.
void Workbench::rememberFile(const QString& path) {
  if (stateFile.isEmpty()) return;
  QSettings state(stateFile, QSettings::IniFormat);
  state.setValue(u("lastFile"), path);
  state.setValue(u("rawMode"), rawMode);
}

// Does nothing before a sentence has been analyzed or reopened, and an empty path from the file
// chooser ends it without a message.
void Workbench::exportAs(bool conllu) {
  if (currentRow < 0 || !hooks_.chooseFile) return;
  const QString path = hooks_.chooseFile(conllu ? u("CoNLL-U로 내보내기") : u("분석 결과 내보내기"),
                                         conllu ? u("CoNLL-U (*.conllu)") : u("텍스트 (*.txt *.tag)"));
  if (path.isEmpty()) return;
  QString error;
  const bool ok = conllu ? exportConllu(path, error) : exportTagged(path, error);
  if (hooks_.inform)
    hooks_.inform(ok ? path + u("에 저장 되었습니다.") : u("%1 에 저장하지 못했습니다: %2").arg(path, error));
}

// Writes one line per group that has a result. The current group is taken from currentResult, so a
// correction not yet applied is exported too. Groups without a result leave no blank line, so line
// numbers need not match sentence numbers.
bool Workbench::exportTagged(const QString& path, QString& error) {
  QByteArray out;
  const int last = std::max(currentRow, savedRow);
  for (int g = 0; g <= last && g + 1 < rowCount(); g += 4) {
    const QString r = g == currentRow ? currentResult : rowText(g + 1);
    if (!r.isEmpty()) out += r.toUtf8() + '\n';
  }
  return writeFileAtomically(path, out, error);
}

bool Workbench::exportConllu(const QString& path, QString& error) {
  QByteArray out;
  const int last = std::max(currentRow, savedRow);
  for (int g = 0; g <= last && g + 1 < rowCount(); g += 4) {
    const QStringList analyses = tokens(g == currentRow ? currentResult : rowText(g + 1));
    if (analyses.isEmpty()) continue;
    const QStringList words = surfaceCache_.contains(g) ? surfaceCache_.value(g) : tokens(rowText(g));
    // Numbered by group from 0, as in the search list: the group at row 8 is sentence 2. Skipped
    // groups leave gaps, so an id still leads back to its place in the file.
    out += "# sent_id = " + QByteArray::number(g / 4) + '\n';
    out += "# text = " + rowText(g).toUtf8() + '\n';
    for (int i = 0; i < analyses.size(); ++i) {
      const auto morphemes = splitMorphemes(analyses[i]);
      QStringList lemmas, tags;
      for (const auto& [l, t] : morphemes) {
        lemmas << lemmaWithoutSense(l);
        tags << t;
      }
      // The universal tag follows the first morpheme alone: "a/NNG+b/JKS" gets the one for NNG,
      // while the lemma and tag fields keep both parts as "a+b" and "NNG+JKS".
      std::string first = tags.isEmpty() ? std::string() : tags.front().toStdString();
      const char* upos = api::uposForTag(first);
      // If the sentence has fewer surfaces than analyses, the joined lemmas stand in, so the form
      // is still filled from the analysis.
      QString form = i < words.size() ? words[i] : lemmas.join(QString());
      // Tabs and line ends cannot stand inside a CoNLL-U field.
      form.replace(QLatin1Char('\t'), QLatin1Char(' '));
      out += QByteArray::number(i + 1) + '\t' + form.toUtf8() + '\t' + lemmas.join(u("+")).toUtf8() + '\t' +
             upos + '\t' + tags.join(u("+")).toUtf8() + "\t_\t_\t_\t_\t_\tSejong=" + analyses[i].toUtf8() + '\n';
    }
    out += '\n';
  }
  return writeFileAtomically(path, out, error);
}

}  // namespace pramek::gui

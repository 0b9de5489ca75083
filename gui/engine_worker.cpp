/*
 * Answers the window's requests by running them on one Backend and emitting the outcome as
 * signals. start() creates the backend, the other slots check that it is there, and stop()
 * destroys it. A batch is first resolved to a list of files, then worked through one by one, with
 * signals for each file, its progress and its log entry, and batchDone at the end. The atomic
 * cancel flag is the one piece of state meant to be touched from other threads while a slot runs.
 */
#include "engine_worker.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "input_result.h"

namespace pramek::gui {

const char* const kFolderHeader = "//////////////파일 목록////////////////\r\n\r\n";
const char* const kDroppedDone = "\t분석 완료..\r\n";
const char* const kNotReadyText = "엔진이 준비되지 않았습니다. 설정 파일과 사전을 확인하세요.";

namespace {

std::string utf8(const QString& s) { return s.toStdString(); }
QString qs(const std::string& s) { return QString::fromStdString(s); }

bool endsWithInsensitive(const std::string& s, const std::string& tail) {
  if (s.size() < tail.size()) return false;
  return std::equal(tail.begin(), tail.end(), s.end() - tail.size(), [](char a, char b) {
    // tolower is undefined for negative values, and the bytes of a Korean file name can be
    // negative as plain char; hence the casts.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

bool listTextFiles(const std::string& folder, std::vector<std::string>& files,
                   std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  if (ec) {
    error = folder + ": " + ec.message();
    return false;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) {
      error = folder + ": " + ec.message();
      return false;
    }
    // Has its own error code, so a file whose status cannot be read is merely skipped and does not
    // look like a failure of the directory listing.
    std::error_code fileEc;
    const std::string name = it->path().filename().string();
    // Regular files stand for the archive attribute of the folder rule.
    if (endsWithInsensitive(name, ".txt") && it->is_regular_file(fileEc))
      files.push_back(it->path().string());
  }
  // Directory iteration has no defined order; sorting makes the runs and their log repeatable. The
  // order is by bytes, so "B.txt" comes before "a.txt".
  std::sort(files.begin(), files.end());
  return true;
}

EngineWorker::EngineWorker() = default;
EngineWorker::~EngineWorker() = default;

void EngineWorker::start(const QString& configPath) {
  backend_ = std::make_unique<Backend>();
  const bool ready = backend_->start(utf8(configPath));
  // The version lines, then the start-up errors under them.
  std::string text = "프로그램 버전 " + backend_->programVersion() + "\r\n" + "학습사전 버전 " +
                     backend_->learnedDictionaryVersion() + "\r\n" + "Velund 버전 " + "0.8.1";
  if (!backend_->errors().empty()) text += "\r\n" + backend_->errors();
  // Sent after a failed start too, with whatever settings could be read, so the window gets its
  // version and error text either way.
  emit started(ready, qs(text), backend_->settings(), qs(backend_->dictionaryFolder()));
}

// Answers each request with one inputDone carrying the same id, whether the text is a result or an
// error, so the window can match answers to questions.
void EngineWorker::analyzeInput(quint64 id, const QString& text, bool withDependency) {
  if (!backend_ || !backend_->ready()) {
    emit inputDone(id, QString::fromUtf8(kNotReadyText));
    return;
  }
  InputAnalysis a = backend_->analyzeInput(utf8(text), withDependency);
  if (!a.error.empty()) {
    emit inputDone(id, qs(a.error));
    return;
  }
  emit inputDone(id, qs(inputResultText(a, withDependency)));
}

void EngineWorker::apply(const Settings& settings, bool rebuild, bool save) {
  if (!backend_) {
    emit applied(false, QString());
    return;
  }
  const bool ready = backend_->apply(settings, rebuild);
  std::string error = backend_->errors();
  std::string saveError;
  // Saving is tried even when the engine was lost, and its error goes under those of apply(), so
  // one signal reports both.
  if (save && !backend_->saveConfiguration(saveError)) error += (error.empty() ? "" : "\r\n") + saveError;
  emit applied(ready, qs(error));
}

void EngineWorker::reloadUserDictionary() {
  if (backend_) backend_->reloadUserDictionary();
}

// Each way out emits batchDone once: not ready, folder not listed, cancelled or finished. Its flag
// is true only for a cancelled run, and entries sent before the cancel remain valid.
void EngineWorker::runBatch(quint64 id, int kindValue, const QStringList& paths) {
  const auto kind = static_cast<BatchKind>(kindValue);
  if (!backend_ || !backend_->ready()) {
    emit batchDone(id, false, QString::fromUtf8(kNotReadyText));
    return;
  }
  std::vector<std::string> files;
  if (kind == BatchKind::Folder) {
    std::string error;
    if (paths.isEmpty() || !listTextFiles(utf8(paths.front()), files, error)) {
      emit batchDone(id, false, qs(error));
      return;
    }
  } else {
    for (const QString& p : paths) files.push_back(utf8(p));
  }
  // The file count goes out before the first batchFile, and is sent for an empty folder as well,
  // with 0.
  emit batchListed(id, static_cast<int>(files.size()));
  Progress progress;
  progress.cancel = &cancel;
  // Told after every line; the window hears of each whole percent only.
  int lastPercent = -1;
  progress.onBytes = [this, id, &lastPercent](std::size_t done, std::size_t total) {
    // An empty file counts as 0 percent, which avoids dividing by zero. The division cuts off:
    // 1999 of 10000 bytes is 19, and no signal goes out until 20 is reached.
    const int percent = total ? static_cast<int>(done * 100 / total) : 0;
    if (percent == lastPercent) return;
    lastPercent = percent;
    emit batchBytes(id, static_cast<qint64>(done), static_cast<qint64>(total));
  };
  const int count = static_cast<int>(files.size());
  for (int i = 0; i < count; ++i) {
    if (cancel) {
      emit batchDone(id, true, QString());
      return;
    }
    const std::string& path = files[i];
    emit batchFile(id, i, count, qs(path));
    // Without this reset, a file starting at the percentage where the previous one ended would not
    // have its first progress reported.
    lastPercent = -1;
    std::string entry;
    // Tagging a document takes no Progress, so a cancel during it is noticed only at the check
    // before the next file.
    if (Backend::isDocument(path)) {
      // The tagged copy of a document: its name, then "분석 완료.." (a drop) or alone.
      Backend::DocumentOutcome doc = backend_->tagDocument(path);
      if (kind == BatchKind::Single)
        entry = doc.error.empty() ? doc.outputPath + kDroppedDone : doc.error + "\r\n" + doc.detail;
      else if (doc.error.empty())
        entry = doc.outputPath + kDroppedDone;
      else
        entry = path + "\t" + doc.error + "\t" + doc.detail + "\r\n";
      emit batchEntry(id, qs(entry));
      continue;
    }
    FileOutcome run = backend_->analyzeFile(path, kind == BatchKind::Dropped, progress);
    // The file that was interrupted gets no log entry; the batch ends here without touching the
    // remaining files.
    if (run.cancelled) {
      emit batchDone(id, true, QString());
      return;
    }
    // The driver's own text, then why it failed when it did.
    std::string text = run.text;
    if (!run.error.empty()) text += "\t" + run.error;
    // For a.txt and driver text "time 3", Folder gives "a.txt\ttime 3\r\n", Dropped names
    // a.txt.tag with the done marker and puts "time 3" on the next line, and Single passes "time
    // 3" alone.
    switch (kind) {
      case BatchKind::Folder: entry = path + "\t" + text + "\r\n"; break;
      case BatchKind::Dropped: entry = path + ".tag" + kDroppedDone + text + "\r\n"; break;
      case BatchKind::Single: entry = text; break;
    }
    emit batchEntry(id, qs(entry));
  }
  emit batchDone(id, false, QString());
}

void EngineWorker::evaluate(const QString& path) {
  if (!backend_ || !backend_->ready()) {
    emit toolDone(QString::fromUtf8(kNotReadyText));
    return;
  }
  // Backend::evaluate puts its error messages into the returned text, so there is no separate
  // error to add here.
  emit toolDone(qs(backend_->evaluate(utf8(path))));
}

void EngineWorker::extractNewWords(const QString& path) {
  std::string error;
  // The returned text is not used: the message shown names the file to look at, and only the error
  // is added to it.
  if (backend_ && backend_->ready()) backend_->extractNewWords(utf8(path), error);
  QString text = QString::fromUtf8("신조어(미등록 명사) 추출 완료. new_word.txt를 확인하세요.");
  if (!backend_ || !backend_->ready()) text = QString::fromUtf8(kNotReadyText);
  else if (!error.empty()) text += "\r\n" + qs(error);
  emit toolDone(text);
}

void EngineWorker::extractKeywords(const QString& path) {
  std::string error;
  if (backend_ && backend_->ready()) backend_->extractKeywords(utf8(path), error);
  QString text = QString::fromUtf8("keyword2.txt를 확인하세요.");
  if (!backend_ || !backend_->ready()) text = QString::fromUtf8(kNotReadyText);
  else if (!error.empty()) text += "\r\n" + qs(error);
  emit toolDone(text);
}

// Run as a slot, this destroys the engine on the thread that used it. Requests handled afterwards
// find no backend and get the not-ready answer, or are ignored in the case of
// reloadUserDictionary.
void EngineWorker::stop() { backend_.reset(); }

}  // namespace pramek::gui

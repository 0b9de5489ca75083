// The engine's own thread: every request of the window is queued here and answered by a
// signal, in the order it was asked, so the window never waits on an analysis.
#pragma once
#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

#include "backend.h"

Q_DECLARE_METATYPE(pramek::gui::Settings)

namespace pramek::gui {

// What a batch of files writes and logs.
enum class BatchKind {
  Folder,    // every *.txt of a folder, full result writers, "path\ttime N" lines
  Dropped,   // several dropped files, one line per result, "result\t분석 완료.." entries
  Single,    // "파일 분석": one file, the log pane shows the driver text
};

class EngineWorker : public QObject {
  Q_OBJECT
 public:
  EngineWorker();
  ~EngineWorker() override;

  // Set from any thread; the running batch stops before its next line or file. Cleared
  // by the window when it asks for a batch, so that a cancel (or shutdown) that comes
  // before the batch has started still counts.
  std::atomic<bool> cancel{false};

 public slots:
  void start(const QString& configPath);
  void analyzeInput(quint64 id, const QString& text, bool withDependency);
  void apply(const pramek::gui::Settings& settings, bool rebuild, bool save);
  void reloadUserDictionary();
  // `paths`: the files, or for a folder run the one folder.
  void runBatch(quint64 id, int kind, const QStringList& paths);
  void evaluate(const QString& path);
  void extractNewWords(const QString& path);
  void extractKeywords(const QString& path);
  // Destroys the engine; the thread may end afterwards.
  void stop();

 signals:
  void started(bool ready, const QString& versionText, const pramek::gui::Settings& settings,
               const QString& dictionaryFolder);
  void inputDone(quint64 id, const QString& resultText);
  void applied(bool ready, const QString& saveError);
  void batchListed(quint64 id, int fileCount);
  void batchFile(quint64 id, int index, int count, const QString& path);
  void batchBytes(quint64 id, qint64 done, qint64 total);
  void batchEntry(quint64 id, const QString& entry);
  void batchDone(quint64 id, bool cancelled, const QString& error);
  void toolDone(const QString& text);

 private:
  std::unique_ptr<Backend> backend_;
};

// Folder runs: the regular files of `folder` whose names end in ".txt" in any case, in
// name order. False (with `error`) when the folder cannot be listed.
bool listTextFiles(const std::string& folder, std::vector<std::string>& files,
                   std::string& error);

extern const char* const kFolderHeader;     // "//////////////파일 목록////////////////\r\n\r\n"
extern const char* const kDroppedDone;      // "\t분석 완료..\r\n"
extern const char* const kNotReadyText;

}  // namespace pramek::gui

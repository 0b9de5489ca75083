// Parallel file tagging: worker threads, each with an engine of its own, claim batches
// of consecutive lines of a chunk; results are written in input order once the chunk
// is done.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"

namespace pramek {

constexpr int kPoolWorkers = 8;
constexpr std::size_t kChunkLines = 10000;
constexpr std::size_t kClaimBatch = 10;
constexpr std::size_t kPoolLineBytes = 49999;

struct WorkItem {
  std::string line;    // as read, line end included
  std::string result;  // what the worker produced for it
  int state = 0;       // 0 free, 1 claimed, 2 done
};

struct WorkerPool;

struct Worker {
  int stop = 0;
  WorkerPool* pool = nullptr;
  std::thread thread;
  int index = 0;
  // -2 idle; otherwise the last item claimed or processed. Written under the pool's
  // lock; the main thread also reads it while it waits.
  long cursor = -2;
  long last = -1;
  bool started = false;  // the thread runs (it has printed its start line)
  std::unique_ptr<Engine> engine;
};

// Turns one item's line into its result with the worker's engine; the default is
// analyzeToText without extras.
using ItemProcessor = std::function<void(Engine& engine, WorkItem& item)>;

struct WorkerPool {
  std::vector<WorkItem> items;
  std::vector<std::unique_ptr<Worker>> workers;
  std::mutex lock;
  // Workers wait here for a chunk (or the stop); the main thread waits on `idle` for
  // every worker to go idle.
  std::condition_variable work;
  std::condition_variable idle;
  std::uint64_t chunk = 0;
  ItemProcessor process;
  std::FILE* messages = stdout;  // "thread %d start" lines; null for none
  std::string errors;            // texts of engines that could not be built
  int working() const;           // workers that have an engine
};

// Builds `workers` workers (each creating its engine over `options` and `dictionaries`,
// which must outlive the pool) and starts their threads. A worker whose engine fails
// keeps no engine and never claims items.
std::unique_ptr<WorkerPool> createPool(const Config& options, const DictionarySet& dictionaries,
                                       int workers = kPoolWorkers, std::FILE* messages = stdout);
// Tags every line of inPath into outPath: each result followed by three LFs, in input
// order. "time %d" or "no file". `error` (optional) receives the reason of a failure,
// including a result file that could not be written.
std::string tagFileParallel(WorkerPool& pool, const std::string& inPath, const std::string& outPath,
                            std::string* error = nullptr);
// The same over an open stream: each chunk's results, in input order, go to `sink`
// (items only; the sink writes them). Lines are read with `lineBytes` per piece. False
// with `error` set when the input fails or the sink reports a failure.
bool tagStreamParallel(WorkerPool& pool, std::FILE* in,
                       const std::function<bool(std::vector<WorkItem>&)>& sink, std::string& error,
                       std::size_t lineBytes = kPoolLineBytes);
void destroyPool(std::unique_ptr<WorkerPool>& pool);

}  // namespace pramek

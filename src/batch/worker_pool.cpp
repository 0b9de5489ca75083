/*
 * Passes lines, chunk by chunk, from one reading thread to worker threads and hands finished
 * chunks on in input order. tagFileParallel opens the files and calls tagStreamParallel, which
 * fills pool.items, has runChunk set the workers' cursors and then calls the sink. One mutex
 * guards item states and cursors; `work` wakes the workers and `idle` wakes the calling thread. A
 * pool serves one run at a time, because its runs share the same item list.
 */
#include "batch/worker_pool.h"

#include <chrono>

#include "batch/file_io.h"
#include "engine/driver.h"

namespace pramek {

namespace {

// The start line is printed before `started` is set, and createPool waits for that flag before
// starting the next thread, so start lines appear in index order.
void runWorker(Worker& w) {
  WorkerPool& pool = *w.pool;
  if (pool.messages) {
    std::fprintf(pool.messages, "thread %d start\n", w.index);
    std::fflush(pool.messages);
  }
  std::unique_lock<std::mutex> lk(pool.lock);
  w.started = true;
  pool.idle.notify_all();
  for (;;) {
    pool.work.wait(lk, [&] { return w.stop == 1 || w.cursor != -2; });
    if (w.stop == 1) break;
    // Claim up to kClaimBatch consecutive free items after the cursor.
    const long n = static_cast<long>(pool.items.size());
    // With cursor 19 the scan begins at item 20; if 20 to 29 are free, they are claimed, `last`
    // becomes 29 and the next scan begins at 30. A batch ends early at an item already taken or at
    // the chunk's end.
    long b = w.cursor + 1;
    while (b < n && pool.items[static_cast<std::size_t>(b)].state != 0) ++b;
    if (b >= n) {
      w.cursor = -2;
      pool.idle.notify_all();
      continue;
    }
    long e = b;
    while (e < n && e < b + static_cast<long>(kClaimBatch) &&
           pool.items[static_cast<std::size_t>(e)].state == 0) {
      pool.items[static_cast<std::size_t>(e)].state = 1;
      ++e;
    }
    w.cursor = b;
    w.last = e - 1;
    // Processing runs unlocked so that engines work in parallel; state 1 keeps other workers off
    // these items, and the vector is not resized until the chunk is done.
    lk.unlock();
    // Claimed items are touched by this worker only until they are marked done.
    for (long i = w.cursor; i <= w.last; ++i) pool.process(*w.engine, pool.items[static_cast<std::size_t>(i)]);
    lk.lock();
    // Marked done under the lock before this worker can go idle, so once every cursor is -2 no
    // item is still in state 1.
    for (long i = w.cursor; i <= w.last; ++i) pool.items[static_cast<std::size_t>(i)].state = 2;
    w.cursor = w.last;
  }
}

// Hands the chunk in pool.items to the workers and returns once every item is done.
// The caller holds the lock.
void runChunk(WorkerPool& pool, std::unique_lock<std::mutex>& lk) {
  for (std::size_t j = 0; j < pool.workers.size(); ++j) {
    Worker& w = *pool.workers[j];
    if (w.engine) w.cursor = static_cast<long>(10 * j) - 1;  // worker j starts at 10·j
  }
  ++pool.chunk;
  for (;;) {
    pool.work.notify_all();
    pool.idle.wait(lk, [&] {
      for (const auto& w : pool.workers)
        if (w->cursor != -2) return false;
      return true;
    });
    // Items that only an engine-less worker would have started from are still free;
    // the working workers then search the chunk from its start.
    bool left = false;
    for (const WorkItem& item : pool.items)
      if (item.state == 0) left = true;
    if (!left) return;
    for (auto& w : pool.workers)
      if (w->engine) w->cursor = -1;
  }
}

}  // namespace

int WorkerPool::working() const {
  int n = 0;
  for (const auto& w : workers)
    if (w->engine) ++n;
  return n;
}

std::unique_ptr<WorkerPool> createPool(const Config& options, const DictionarySet& dictionaries,
                                       int workers, std::FILE* messages) {
  auto pool = std::make_unique<WorkerPool>();
  pool->messages = messages;
  pool->process = [](Engine& engine, WorkItem& item) {
    analyzeToText(engine, item.line, nullptr, item.result);
  };
  if (workers < 1) workers = 1;
  for (int j = 0; j < workers; ++j) {
    auto w = std::make_unique<Worker>();
    // Engines are built on the calling thread before any worker thread exists, so pool->errors
    // needs no lock here.
    w->engine = createEngine(options, dictionaries, pool->errors);
    pool->workers.push_back(std::move(w));
  }
  for (int j = 0; j < workers; ++j) {
    Worker& w = *pool->workers[static_cast<std::size_t>(j)];
    w.pool = pool.get();
    w.index = j;
    w.thread = std::thread(runWorker, std::ref(w));
    std::unique_lock<std::mutex> lk(pool->lock);
    pool->idle.wait(lk, [&] { return w.started; });
  }
  pool->items.reserve(kChunkLines);
  return pool;
}

bool tagStreamParallel(WorkerPool& pool, std::FILE* in,
                       const std::function<bool(std::vector<WorkItem>&)>& sink, std::string& error,
                       std::size_t lineBytes) {
  // Without an engine no cursor would leave -2, and runChunk would loop forever over free items.
  if (pool.working() == 0) {
    error = "no worker could build an engine";
    if (!pool.errors.empty()) error += ": " + pool.errors;
    return false;
  }
  std::string line;
  bool end = false;
  while (!end) {
    std::unique_lock<std::mutex> lk(pool.lock);
    pool.items.clear();
    // 25000 pieces make chunks of 10000, 10000 and 5000; after exactly 10000 the next round
    // collects nothing and leaves the loop.
    while (pool.items.size() < kChunkLines) {
      readLinePiece(in, line, lineBytes);
      if (line.empty()) {
        end = true;
        break;
      }
      pool.items.push_back(WorkItem{line, std::string(), 0});
    }
    // A read error discards the partly filled chunk, though earlier chunks have already reached
    // the sink.
    if (std::ferror(in)) {
      error = "read error: " + systemError();
      return false;
    }
    if (pool.items.empty()) break;
    runChunk(pool, lk);
    lk.unlock();
    if (!sink(pool.items)) return false;
  }
  std::lock_guard<std::mutex> lk(pool.lock);
  pool.items.clear();
  return true;
}

std::string tagFileParallel(WorkerPool& pool, const std::string& inPath, const std::string& outPath,
                            std::string* error) {
  removeResultFile(outPath);
  const auto start = std::chrono::steady_clock::now();
  std::string why;
  std::FILE* in = std::fopen(inPath.c_str(), "r");
  if (!in) {
    if (error) *error = inPath + ": " + systemError();
    return "no file";
  }
  OutputFile out;
  bool ok = out.open(outPath, why);
  if (!ok) why = "cannot create " + outPath + ": " + why;
  // The workers are idle between runs, so their engines can be touched from this thread.
  for (auto& w : pool.workers)
    if (w->engine) clearEngineCaches(*w->engine);
  if (ok) {
    ok = tagStreamParallel(
        pool, in,
        [&](std::vector<WorkItem>& items) {
          for (const WorkItem& item : items) {
            std::fwrite(item.result.data(), 1, item.result.size(), out.file());
            std::fwrite("\n\n\n", 1, 3, out.file());
          }
          // The stream's error flag stays set, so one test per chunk covers its writes.
          if (std::ferror(out.file())) {
            why = "cannot write " + outPath + ": " + systemError();
            return false;
          }
          return true;
        },
        why);
    if (!ok && why.rfind("read error", 0) == 0) why = inPath + ": " + why;
  }
  std::fclose(in);
  if (ok && !out.commit(why)) {
    why = "cannot write " + outPath + ": " + why;
    ok = false;
  }
  if (!ok && error) *error = why;
  return elapsedTimeText(start);
}

void destroyPool(std::unique_ptr<WorkerPool>& pool) {
  if (!pool) return;
  {
    // Setting `stop` under the lock keeps a worker from missing it between testing its condition
    // and going to sleep.
    std::lock_guard<std::mutex> lk(pool->lock);
    for (auto& w : pool->workers) w->stop = 1;
  }
  pool->work.notify_all();
  for (auto& w : pool->workers) {
    // A worker finishes the batch it holds before it sees `stop`, so its engine may be destroyed
    // only after the join.
    if (w->thread.joinable()) w->thread.join();
    destroyEngine(w->engine);
  }
  pool.reset();
}

}  // namespace pramek

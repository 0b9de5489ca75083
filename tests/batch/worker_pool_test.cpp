#include "batch/worker_pool.h"

#include <gtest/gtest.h>

#include "batch/batch_fixture.h"
#include "engine/driver.h"

namespace pramek {
namespace {

class PoolTest : public testing::EngineFixture {
 protected:
  // n lines cycling through a few sentences, an empty line among them.
  std::string input(std::size_t n) {
    static const char* lines[] = {"나는 간다", "너도 와", "", "학교", "나는 학교 간다"};
    std::string utf8;
    for (std::size_t i = 0; i < n; ++i) utf8 += std::string(lines[i % 5]) + "\n";
    return utf8ToCp949(utf8);
  }
  // What one engine gives line by line: each result and three LFs.
  std::string sequential(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t lf = text.find('\n', start);
      std::string line = text.substr(start, lf - start + 1);
      analyzeToText(*engine_, line, nullptr, out);
      out += "\n\n\n";
      start = lf + 1;
    }
    return out;
  }
};

TEST_F(PoolTest, OutputInInputOrderAcrossChunkSizes) {
  start();
  auto pool = createPool(config(), dictionarySet(), kPoolWorkers, nullptr);
  ASSERT_EQ(pool->working(), kPoolWorkers) << pool->errors;
  for (std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(5), kChunkLines,
                        kChunkLines + 1}) {
    const std::string text = input(n);
    put("in.txt", text);
    std::string error;
    std::string t = tagFileParallel(*pool, path("in.txt"), path("in.txt.tag"), &error);
    EXPECT_TRUE(testing::isTimeText(t)) << t << error;
    EXPECT_EQ(slurp(path("in.txt.tag")), sequential(text)) << n << " lines";
  }
  EXPECT_EQ(tagFileParallel(*pool, path("absent.txt"), path("in.txt.tag")), "no file");
  EXPECT_FALSE(exists(path("in.txt.tag")));
  destroyPool(pool);
  EXPECT_EQ(pool, nullptr);
}

TEST_F(PoolTest, ChunksAndClaimsFollowTheStartOffsets) {
  start();
  auto pool = createPool(config(), dictionarySet(), kPoolWorkers, nullptr);
  // Record which worker's engine processed each line.
  std::vector<int> owner;
  std::vector<std::size_t> chunkSizes;
  pool->process = [&](Engine& e, WorkItem& item) {
    int w = -1;
    for (std::size_t j = 0; j < pool->workers.size(); ++j)
      if (pool->workers[j]->engine.get() == &e) w = static_cast<int>(j);
    item.result = std::to_string(w);
  };
  std::string text;
  for (int i = 0; i < 5; ++i) text += "x\n";
  put("five.txt", text);
  std::FILE* in = std::fopen(path("five.txt").c_str(), "r");
  std::string error;
  ASSERT_TRUE(tagStreamParallel(*pool, in, [&](std::vector<WorkItem>& items) {
    chunkSizes.push_back(items.size());
    for (auto& item : items) owner.push_back(std::stoi(item.result));
    return true;
  }, error)) << error;
  std::fclose(in);
  // Five lines: worker 0 takes them all, the others find nothing from 10·j on.
  EXPECT_EQ(owner, std::vector<int>(5, 0));

  text.clear();
  for (std::size_t i = 0; i < kChunkLines + 1; ++i) text += "x\n";
  put("big.txt", text);
  in = std::fopen(path("big.txt").c_str(), "r");
  owner.clear();
  chunkSizes.clear();
  ASSERT_TRUE(tagStreamParallel(*pool, in, [&](std::vector<WorkItem>& items) {
    chunkSizes.push_back(items.size());
    for (auto& item : items) owner.push_back(std::stoi(item.result));
    return true;
  }, error));
  std::fclose(in);
  EXPECT_EQ(chunkSizes, (std::vector<std::size_t>{kChunkLines, 1}));
  // Claims start at 10·j and take ten free items, so every aligned block of ten has a
  // single owner; the last line, alone in its chunk, goes to worker 0.
  int splitBlocks = 0;
  for (std::size_t b = 0; b + 10 <= kChunkLines; b += 10)
    for (std::size_t i = b; i < b + 10; ++i)
      if (owner[i] != owner[b] || owner[i] < 0) ++splitBlocks;
  EXPECT_EQ(splitBlocks, 0);
  EXPECT_EQ(owner.back(), 0);
  destroyPool(pool);
}

TEST_F(PoolTest, WorkerWithoutEngineTakesNoItems) {
  start();
  auto pool = createPool(config(), dictionarySet(), 3, nullptr);
  {
    std::lock_guard<std::mutex> lk(pool->lock);
    destroyEngine(pool->workers[0]->engine);  // as if its construction had failed
  }
  EXPECT_EQ(pool->working(), 2);
  const std::string text = input(25);
  put("in.txt", text);
  tagFileParallel(*pool, path("in.txt"), path("out.tag"));
  // Worker 0's starting items are still tagged, by the others.
  EXPECT_EQ(slurp(path("out.tag")), sequential(text));
  destroyPool(pool);

  pool = createPool(config(), dictionarySet(), 1, nullptr);
  {
    std::lock_guard<std::mutex> lk(pool->lock);
    destroyEngine(pool->workers[0]->engine);
  }
  std::string error;
  tagFileParallel(*pool, path("in.txt"), path("none.tag"), &error);
  EXPECT_NE(error.find("no worker"), std::string::npos) << error;
  EXPECT_FALSE(exists(path("none.tag")));
  destroyPool(pool);
}

}  // namespace
}  // namespace pramek

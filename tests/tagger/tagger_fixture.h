// Shared set-up of the tagger tests: the fixture model pairs built into a temporary
// directory, the process-wide configuration and dictionary set, and sentences made of
// hand-written candidate lists. Korean text is written in UTF-8 here and converted to
// the engine's CP949.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/config.h"
#include "core/records.h"
#include "tagger/model.h"

namespace pramek::test {

// UTF-8 -> CP949 and back.
std::string K(const std::string& utf8);
std::string U(const std::string& cp949);

// The directory holding the fixture pairs (built once per process).
const std::string& fixturePairDirectory();

// Installs `cfg` and a dictionary set with the six model pairs loaded with `budget`
// bytes of memory (0 keeps them on disk), then builds a model on them.
std::unique_ptr<TaggingModel> installModel(const Config& cfg, uint32_t budget = 1u << 30);
void uninstallModel(std::unique_ptr<TaggingModel>& model);

struct CandidateSpec {
  std::string analysis;  // UTF-8
  double score;
  bool user = false;
};

// Eojeol records owned by the builder; `sentence` points at them.
struct SentenceBuilder {
  std::deque<EojeolRecord> records;
  Sentence sentence;
  EojeolRecord& add(const std::string& surface, std::vector<CandidateSpec> candidates);
};

// UTF-8 analyses of a tagged sentence and the scores of a record.
std::vector<std::string> analyses(const TaggedSentence& tagged);
std::vector<std::string> analyses(const EojeolRecord& record);
std::vector<double> scores(const EojeolRecord& record);

class TaggerTest : public ::testing::Test {
 protected:
  void use(const Config& cfg, uint32_t budget = 1u << 30) {
    uninstallModel(model);
    model = installModel(cfg, budget);
  }
  void TearDown() override { uninstallModel(model); }
  std::unique_ptr<TaggingModel> model;
};

}  // namespace pramek::test

/*
 * Turns tab-separated text fixtures into dictionary pairs in a temporary directory, loads them as
 * the installed dictionary set and builds a model on the same directory. The pairs are written on
 * first use and shared by later models, while the set is loaded anew for each installModel call.
 * Each install is to be undone through uninstallModel, since configuration and set outlive the
 * model object.
 */
#include "tagger_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/dictionary_set.h"
#include "lexicon/pair_writer.h"
#include "text/codepage.h"

namespace pramek::test {
namespace {

// The order must match slots in installModel, where index i ties a file name to its slot.
const char* const kPairs[] = {"firstA", "biAD", "biLD", "biAF", "biEF", "biFF"};

std::vector<PairRecord> readFixture(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::vector<PairRecord> records;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t tab = line.find('\t');
    EXPECT_NE(tab, std::string::npos) << path << ": " << line;
    // EXPECT_NE only records the failure. Without this skip, tab + 1 would wrap to 0 and the whole
    // line would become both fields.
    if (tab == std::string::npos) continue;
    records.push_back({K(line.substr(0, tab)), K(line.substr(tab + 1))});
  }
  return records;
}

std::string buildPairs() {
  char pattern[] = "/tmp/pramek_tagger_XXXXXX";
  const char* made = mkdtemp(pattern);
  EXPECT_NE(made, nullptr);
  const std::string dir = std::string(made ? made : "/tmp") + "/";
  for (const char* name : kPairs) {
    const auto records = readFixture(std::string(PRAMEK_TEST_DATA) + "/tagger/fixtures/" + name + ".txt");
    std::string error;
    EXPECT_TRUE(writePair(dir + name, records, chooseModuli(records.size()), &error)) << error;
  }
  return dir;
}

}  // namespace

std::string K(const std::string& utf8) { return utf8ToCp949(utf8); }
std::string U(const std::string& cp949) { return cp949ToUtf8(cp949); }

const std::string& fixturePairDirectory() {
  // Removed when the test process ends.
  static const struct PairDirectory {
    std::string path = buildPairs();
    ~PairDirectory() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } dir;
  return dir.path;
}

std::unique_ptr<TaggingModel> installModel(const Config& cfg, uint32_t budget) {
  // Private memory: test processes run side by side and must not share regions.
  const DictLoading privately{.shared = false};
  installConfig(cfg);
  auto set = std::make_unique<DictionarySet>();
  const std::string& dir = fixturePairDirectory();
  DictSlot* slots[] = {&set->firstA, &set->biAD, &set->biLD, &set->biAF, &set->biEF, &set->biFF};
  uint32_t used = 0;
  // The same counter goes through all twelve loads, so the budget covers the six pairs together.
  std::string errors;
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(loadIndex(*slots[i], dir + kPairs[i] + ".idx", budget, used, errors, privately)) << errors;
    EXPECT_FALSE(loadDic(*slots[i], dir + kPairs[i] + ".dic", budget, used, errors, privately)) << errors;
  }
  set->wagwaWords = {K("싸우/VV"), K("결혼/NNG")};
  installDictionarySet(std::move(set));
  return std::make_unique<TaggingModel>(dir);
}

void uninstallModel(std::unique_ptr<TaggingModel>& model) {
  // The model goes first because it was built on the installed set. A null model is fine here, as
  // on a test's first use().
  model.reset();
  installDictionarySet(nullptr);
}

EojeolRecord& SentenceBuilder::add(const std::string& surface, std::vector<CandidateSpec> candidates) {
  // A deque keeps its elements in place when it grows at the end, so the pointers already in
  // sentence stay valid.
  EojeolRecord& r = records.emplace_back();
  r.surface = K(surface);
  for (const CandidateSpec& c : candidates) r.candidates.emplace_back(K(c.analysis), c.score, c.user);
  sentence.push_back(&r);
  return r;
}

std::vector<std::string> analyses(const TaggedSentence& tagged) {
  std::vector<std::string> out;
  for (const Candidate& c : tagged) out.push_back(U(c.analysis));
  return out;
}

std::vector<std::string> analyses(const EojeolRecord& record) { return analyses(record.candidates); }

// Keeps candidate order, so entry i belongs to entry i of analyses(record).
std::vector<double> scores(const EojeolRecord& record) {
  std::vector<double> out;
  for (const Candidate& c : record.candidates) out.push_back(c.score);
  return out;
}

}  // namespace pramek::test

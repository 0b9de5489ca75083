#include "engine/engine.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "morph/analyzer.h"
#include "output/tagset.h"
#include "parser/parser.h"
#include "tagger/model.h"
#include "tagger/sense_context.h"

// There is no process locale to switch to Korean here: every conversion between the
// engine's CP949 and the outside goes through text/codepage.h.

namespace pramek {
namespace {

constexpr const char* kConfigFailure = "failed load Vekcfg.txt\n";
constexpr const char* kWagwaFile = "wagwa-des-noun-verb.txt";

bool isWordSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// MEMORY megabytes in bytes. A budget of 4 GiB or more saturates instead of wrapping
// around to a small number.
uint32_t budgetBytes(uint32_t megabytes) {
  return megabytes >= 4096 ? UINT32_MAX : megabytes << 20;
}

// Loads the pairs of the dictionary set in their fixed order within the memory budget.
class SetLoader {
 public:
  SetLoader(DictionarySet& set, const Config& c, std::string& errors)
      : set_(set), c_(c), dir_(c.VEK_DIR), budget_(budgetBytes(c.MEMORY)), errors_(errors) {
    how_.shared = c.sharedDictionaries;
    how_.acceptDamaged = c.accept_damaged_dict != 0;
    how_.verbose = c.debug_msg != 0;
  }

  void run() {
    index(set_.ckma, "ckma");
    body(set_.ckma, "ckma");
    if (c_.Noun_Attribute != 0) {
      index(set_.nounAttributeM, "nounAttributeM");
      body(set_.nounAttributeM, "nounAttributeM");
    }
    index(set_.separate_compound, "separate_compound");
    index(set_.hadaVerb, "hadaVerb");
    index(set_.wsd_info, "wsd_info");
    index(set_.wsd_info_UCS2LE, "wsd_info_UCS2LE");
    semanticCategories(true);
    index(set_.hanja_mapping, "hanja_mapping");
    index(set_.hanja_mapping2_UCS2LE, "hanja_mapping2_UCS2LE");

    index(set_.firstA, "firstA", c_.tagging != 0 ? remaining() : 0);
    if (c_.tagging == 2) {
      if (c_.useAF) index(set_.biAF, "biAF");
      if (c_.useEF) index(set_.biEF, "biEF");
      if (c_.useFF) index(set_.biFF, "biFF");
    }
    if (c_.useLD) index(set_.biLD, "biLD");
    if (c_.useAD) index(set_.biAD, "biAD");

    body(set_.separate_compound, "separate_compound");
    body(set_.hadaVerb, "hadaVerb");
    body(set_.wsd_info, "wsd_info");
    body(set_.wsd_info_UCS2LE, "wsd_info_UCS2LE");
    semanticCategories(false);
    body(set_.hanja_mapping, "hanja_mapping");
    body(set_.hanja_mapping2_UCS2LE, "hanja_mapping2_UCS2LE");

    if (c_.tagging != 0) body(set_.firstA, "firstA");
    if (c_.tagging == 2) {
      if (c_.useAF) body(set_.biAF, "biAF");
      if (c_.useEF) body(set_.biEF, "biEF");
      if (c_.useFF) body(set_.biFF, "biFF");
    }
    if (c_.tagging == 1) {
      if (c_.useLD) body(set_.biLD, "biLD");
      body(set_.biAD, "biAD", c_.useAD ? remaining() : 0);
    }

    index(set_.predicate_patterns, "predicate_patterns");
    body(set_.predicate_patterns, "predicate_patterns");

    // Optional: a dictionary without the pair works as before, so its absence is no error.
    if (c_.sense_context != 0) {
      std::string discarded;
      index(set_.sense_context, "sense_context", remaining(), &discarded);
      body(set_.sense_context, "sense_context", remaining(), &discarded);
    }

    // The learned attachment stage is optional too: the parser reads a missing or
    // damaged pair as absent and keeps the rule chain's trees.
    if (c_.parser_model != 0) {
      std::string discarded;
      index(set_.attachment_model, "attachment_model", remaining(), &discarded);
      body(set_.attachment_model, "attachment_model", remaining(), &discarded);
    }
  }

 private:
  uint32_t remaining() const { return used_ < budget_ ? budget_ - used_ : 0; }

  void index(DictSlot& slot, const char* name) { index(slot, name, remaining()); }
  void index(DictSlot& slot, const char* name, uint32_t budget, std::string* errors = nullptr) {
    const std::string path = dir_ + name + ".idx";
    if (loadIndex(slot, path, budget, used_, errors ? *errors : errors_, how_) && !errors)
      note(slot, name, path);
  }
  void body(DictSlot& slot, const char* name) { body(slot, name, remaining()); }
  void body(DictSlot& slot, const char* name, uint32_t budget, std::string* errors = nullptr) {
    const std::string path = dir_ + name + ".dic";
    // A pair refused with its index was noted there.
    const bool refusedBefore = !slot.damage.empty();
    if (loadDic(slot, path, budget, used_, errors ? *errors : errors_, how_) && !errors && !refusedBefore)
      note(slot, name, path);
  }

  // Records a file the loader could not use, and whether the configuration needs it:
  // firstA is read only when tagging is on and biAD only with useAD (its body is
  // loaded under tagging 1 regardless).
  void note(const DictSlot& slot, const char* name, const std::string& path) {
    PairProblem p;
    p.pair = name;
    p.path = path;
    p.damaged = !slot.damage.empty();
    if (p.damaged) p.why = slot.damage.substr(std::min(slot.damage.size(), path.size() + 2));
    const std::string n = name;
    p.needed = !((n == "firstA" && c_.tagging == 0) || (n == "biAD" && c_.useAD == 0));
    set_.problems.push_back(std::move(p));
  }

  // Held in memory and reported only when the categories are listed from memory (CATE 2);
  // otherwise left on disk and its absence ignored.
  void semanticCategories(bool isIndex) {
    std::string discarded;
    const bool inMemory = c_.CATE == 2;
    const uint32_t budget = inMemory ? remaining() : 0;
    std::string* errors = inMemory ? nullptr : &discarded;
    if (isIndex)
      index(set_.semantic_ctg, "semantic_ctg", budget, errors);
    else
      body(set_.semantic_ctg, "semantic_ctg", budget, errors);
  }

  DictionarySet& set_;
  const Config& c_;
  const std::string dir_;
  const uint32_t budget_;
  DictLoading how_;
  uint32_t used_ = 0;
  std::string& errors_;
};

void readWagwaWords(const std::string& path, std::set<std::string>& words, std::string& errors) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    errors += "can not open " + path + "\n";
    return;
  }
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isWordSpace(text[i])) ++i;
    std::size_t start = i;
    while (i < text.size() && !isWordSpace(text[i])) ++i;
    if (i > start) words.insert(text.substr(start, i - start));
  }
}

void openHandle(FileHandle& handle, const std::string& path, std::string& errors) {
  if (!handle.open(path)) errors += "can not open " + path + "\n";
}

}  // namespace

Engine::Engine() = default;
Engine::~Engine() = default;

int startEngine(const std::string* configPath, std::string& errors) {
  errors.clear();
  if (configPath ? loadConfig(*configPath) != 0 : configOrNull() == nullptr) {
    std::fputs(kConfigFailure, stdout);
    std::fflush(stdout);
    errors += kConfigFailure;
    return 1;
  }
  const Config& c = config();
  installDictionarySet(nullptr);
  installDictionarySet(loadDictionarySet(c, errors));
  return errors.empty() ? 0 : 4;
}

std::unique_ptr<DictionarySet> loadDictionarySet(const Config& c, std::string& errors) {
  auto set = std::make_unique<DictionarySet>();
  fillCoarseTagMap(set->coarseTagMap);
  SetLoader(*set, c, errors).run();
  readWagwaWords(c.VEK_DIR + kWagwaFile, set->wagwaWords, errors);
  return set;
}

namespace {

// The engine's stages over `set`, reading their options through `context` (empty: the
// process-wide records).
std::unique_ptr<Engine> buildEngine(const Config& c, DictionarySet& set,
                                    const StageContext& context) {
  const std::string& dir = c.VEK_DIR;
  auto engine = std::make_unique<Engine>();
  engine->context = context;
  engine->dictionaryFiles.context = context;
  fillNumeralWords(engine->numeralWords);
  engine->analyzer = std::make_unique<MorphAnalyzer>(dir, &engine->errors, set.ckma,
                                                     set.nounAttributeM, context);

  OutputDictFiles& f = engine->dictionaryFiles;
  struct Pair {
    const char* name;
    FileHandle* dic;
    FileHandle* idx;
  };
  const Pair pairs[] = {
      {"hadaVerb", &f.hadaVerbDic, &f.hadaVerbIdx},
      {"separate_compound", &f.separateCompoundDic, &f.separateCompoundIdx},
      {"wsd_info", &f.wsdInfoDic, &f.wsdInfoIdx},
      {"wsd_info_UCS2LE", &f.wsdInfoWideDic, &f.wsdInfoWideIdx},
      {"semantic_ctg", &f.semanticCtgDic, &f.semanticCtgIdx},
      {"hanja_mapping", &f.hanjaMappingDic, &f.hanjaMappingIdx},
      {"hanja_mapping2_UCS2LE", &f.hanjaMappingWideDic, &f.hanjaMappingWideIdx},
  };
  for (const Pair& p : pairs) {
    openHandle(*p.dic, dir + p.name + ".dic", engine->errors);
    openHandle(*p.idx, dir + p.name + ".idx", engine->errors);
  }

  std::string parserErrors;
  engine->parser = std::make_unique<DependencyParser>(dir, parserErrors);
  engine->parser->context = context;
  engine->errors += parserErrors;
  engine->model = std::make_unique<TaggingModel>(dir, context);
  engine->model->parser = engine->parser.get();
  engine->parser->model = engine->model.get();
  if (c.sense_context != 0) {
    engine->senseContext = std::make_unique<SenseContext>(set.sense_context, dir);
    // Weights for tuning without a rebuild; the pair's own weights otherwise.
    const std::string weights = c.lookupOther("sense_context_weights");
    if (!weights.empty()) engine->senseContext->overrideWeights(weights);
  }
  if (c.parser_model != 0) engine->parser->loadAttachmentModel(dir);
  return engine;
}

std::unique_ptr<Engine> finishEngine(std::unique_ptr<Engine> engine, std::string& errors) {
  errors += engine->errors;
  if (!engine->errors.empty()) {
    destroyEngine(engine);
    return nullptr;
  }
  return engine;
}

}  // namespace

std::unique_ptr<Engine> createEngine(std::string& errors) {
  const Config* c = configOrNull();
  if (!c) {
    errors += kConfigFailure;
    return nullptr;
  }
  // Without a prior start-up every pair behaves as empty.
  if (!dictionarySetOrNull()) {
    auto set = std::make_unique<DictionarySet>();
    fillCoarseTagMap(set->coarseTagMap);
    installDictionarySet(std::move(set));
  }
  return finishEngine(buildEngine(*c, dictionarySet(), StageContext{}), errors);
}

std::unique_ptr<Engine> createEngine(const Config& config, const DictionarySet& set,
                                     std::string& errors) {
  // The slots are only read; their lookup filters are built behind atomics.
  DictionarySet& slots = const_cast<DictionarySet&>(set);
  return finishEngine(buildEngine(config, slots, StageContext{&config, &set}), errors);
}

void destroyEngine(std::unique_ptr<Engine>& engine) {
  if (!engine) return;
  engine->senseContext.reset();
  engine->model.reset();
  engine->analyzer.reset();
  engine->parser.reset();
  OutputDictFiles& f = engine->dictionaryFiles;
  for (FileHandle* h : {&f.hadaVerbDic, &f.hadaVerbIdx, &f.separateCompoundDic,
                        &f.separateCompoundIdx, &f.wsdInfoDic, &f.wsdInfoIdx, &f.wsdInfoWideDic,
                        &f.wsdInfoWideIdx, &f.semanticCtgDic, &f.semanticCtgIdx,
                        &f.hanjaMappingDic, &f.hanjaMappingIdx, &f.hanjaMappingWideDic,
                        &f.hanjaMappingWideIdx})
    h->close();
  engine->numeralWords.clear();
  engine.reset();
}

void clearEngineCaches(Engine& engine) {
  if (engine.analyzer) engine.analyzer->clearCaches();
  if (engine.model) engine.model->clearCaches();
  if (engine.senseContext) engine.senseContext->clearCache();
}

void shutdownEngine() {
  releaseConfig();
  installDictionarySet(nullptr);
}

const char* engineVersion() { return "2.2.6.0"; }

std::string learnedDictionaryVersion(const Engine* engine) {
  if (!engine || !engine->analyzer) return "ckma \xB7\xCE\xB5\xE5 \xBD\xC7\xC6\xD0";  // ckma 로드 실패
  return engine->analyzer->learnedDictionaryVersion();
}

}  // namespace pramek

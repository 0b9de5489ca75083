// Engine start-up and shut-down: the process-wide configuration and dictionary set, and
// the per-engine object with analyzer, model, parser and output-dictionary handles.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "core/config.h"
#include "core/context.h"
#include "core/dictionary_set.h"
#include "core/records.h"
#include "lexicon/dict_slot.h"

namespace pramek {

class MorphAnalyzer;     // morph/analyzer.h
class TaggingModel;      // tagger/model.h
class DependencyParser;  // parser/parser.h
class SenseContext;      // tagger/sense_context.h

// Read handles of the output dictionaries, for lookups from disk.
struct OutputDictFiles {
  StageContext context;  // the engine's options and dictionary set
  FileHandle hadaVerbDic, hadaVerbIdx;
  FileHandle separateCompoundDic, separateCompoundIdx;
  FileHandle wsdInfoDic, wsdInfoIdx;
  FileHandle wsdInfoWideDic, wsdInfoWideIdx;
  FileHandle semanticCtgDic, semanticCtgIdx;
  FileHandle hanjaMappingDic, hanjaMappingIdx;
  FileHandle hanjaMappingWideDic, hanjaMappingWideIdx;
};

struct Engine {
  StageContext context;
  OutputDictFiles dictionaryFiles;
  std::vector<std::string> numeralWords;
  std::string errors;
  std::unique_ptr<MorphAnalyzer> analyzer;
  std::unique_ptr<TaggingModel> model;
  std::unique_ptr<DependencyParser> parser;
  // Null when sense_context is 0; reads as absent when the pair is.
  std::unique_ptr<SenseContext> senseContext;
  // Records and sentence lists of finished requests, reused by the next one so that an
  // eojeol's record, candidate list and analysis strings keep their allocations.
  std::vector<std::unique_ptr<EojeolRecord>> spareRecords;
  std::vector<Sentence> spareSentences;

  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
};

// 0 everything opened, 1 configuration unreadable, 4 a dictionary or data file missing.
// Without a path (nullptr) the existing configuration record is used.
int startEngine(const std::string* configPath, std::string& errors);
// Loads the dictionary set `c` calls for (errors appended, one line per missing file).
std::unique_ptr<DictionarySet> loadDictionarySet(const Config& c, std::string& errors);
// The engine, or null when its construction reported errors (appended to `errors`).
std::unique_ptr<Engine> createEngine(std::string& errors);
// The same over explicit options and dictionaries, which must outlive the engine: every
// stage of it reads these and never the process-wide records.
std::unique_ptr<Engine> createEngine(const Config& config, const DictionarySet& set,
                                     std::string& errors);
void destroyEngine(std::unique_ptr<Engine>& engine);
void clearEngineCaches(Engine& engine);
void shutdownEngine();
const char* engineVersion();
std::string learnedDictionaryVersion(const Engine* engine);

}  // namespace pramek

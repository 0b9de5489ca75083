// The file and corpus-tool subcommands of pramek.
#pragma once
#include <string>
#include <vector>

#include "cli_common.h"

namespace CLI {
class App;
}

namespace pramek::cli {

struct CommandContext;
// pramek eval-deps (dependency attachment against treebank trees).
void registerEvalDepsCommand(CLI::App& app, CommandContext& ctx);

struct AnalyzeOptions {
  std::vector<std::string> paths;
  std::string output;          // -o; "-" = standard output; empty = beside the input
  int jobs = 0;                // -j; 0 = the number of cores, at most 8
  bool jobsGiven = false;
  std::string format = "native";  // native, conllu, json
  std::string encoding = "utf8";  // of standard input and output
  bool dependency = false;
  std::string progress = "auto";  // auto, always, never
};

int runAnalyze(const EngineOptions& engineOptions, const AnalyzeOptions& options);
int runEvaluate(const EngineOptions& engineOptions, const std::string& testFile, int jobs);
int runNewWords(const EngineOptions& engineOptions, const std::string& file);
int runKeywords(const EngineOptions& engineOptions, const std::string& file,
                const std::string& stopWords);

// Worker threads for -j 0: the number of cores, at most the pool's eight.
int defaultJobs();

}  // namespace pramek::cli

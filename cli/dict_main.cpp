// pramek-dict: builds the dictionary directory from the corpora and lexicons.
#include <CLI/CLI.hpp>

#include <chrono>
#include <iostream>

#include "builder/builder.h"

int main(int argc, char** argv) {
  CLI::App app{"pramek-dict: builds the Pramek dictionary directory"};
  app.require_subcommand(1);

  pramek::builder::BuildOptions opt;
  auto* build = app.add_subcommand("build", "compile the dictionary directory from the sources");
  build->add_option("--data", opt.dataDir, "data folder (corpora/, lexicons/)")->required();
  build->add_option("--out", opt.outDir, "output dictionary folder (replaced when complete)")
      ->required();
  build->add_option("--limit-sentences", opt.limitSentences,
                    "use only the first N training sentences (0: all)");
  build->add_option("--threads", opt.threads, "writer threads (0: all cores)");
  bool noLexicons = false;
  build->add_flag("--no-lexicons", noLexicons, "train from the corpora only");

  CLI11_PARSE(app, argc, argv);

  if (build->parsed()) {
    opt.useLexicons = !noLexicons;
    pramek::builder::BuildSummary summary;
    std::string error;
    auto start = std::chrono::steady_clock::now();
    bool ok = pramek::builder::buildDictionary(opt, summary, &error, &std::cerr);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    if (!ok) {
      std::cerr << "pramek-dict: " << error << "\n";
      return 1;
    }
    std::cerr << pramek::builder::formatSummary(summary);
    std::cerr << "built in " << ms / 1000.0 << " s\n";
  }
  return 0;
}

// pramek eval: scores the tagger against hand-tagged text.
#include <iostream>
#include <sstream>

#include "api/gold_scoring.h"
#include "cli_commands.h"
#include "eval/gold_eval.h"

namespace pramek::cli {
namespace {

// Reads hand-tagged sentences from the given files into one list, tags them with an engine opened
// for plain tagged output, and prints the score report. The command registration binds options to
// a shared struct, and its callback runs the scoring while CLI11 parses, leaving the exit code in
// the context. A file that cannot be read, or an empty list, ends the run before the engine is
// opened.
struct EvalOptions {
  std::vector<std::string> gold;
  std::string format = "auto";
  std::string textFile;
  std::size_t limit = 0;
  std::size_t confusions = 30;
  bool conventions = false;
};

// A named format wins over the path. Under auto the search is case-sensitive and covers
// directories, so data/kaist/a.txt is KAIST but data/KAIST/a.txt is CoNLL-U.
builder::GoldFormat guessFormat(const std::string& path, const std::string& format) {
  if (format == "kaist") return builder::GoldFormat::Kaist;
  if (format == "conllu") return builder::GoldFormat::Conllu;
  // KAIST treebank files keep KAIST tags in the last column.
  return path.find("kaist") != std::string::npos ? builder::GoldFormat::Kaist
                                                 : builder::GoldFormat::Conllu;
}

int runEval(CommandContext& ctx, const EvalOptions& opt) {
  std::vector<builder::GoldSentence> gold;
  for (const std::string& path : opt.gold) {
    builder::ReadStats stats;
    std::string error;
    bool ok;
    // With a text file the gold paths are answer files, and the format option is not consulted.
    if (!opt.textFile.empty()) {
      ok = builder::readGoldTagged(opt.textFile, path, gold, stats, &error);
    } else {
      ok = builder::readGoldConllu(path, guessFormat(path, opt.format), gold, stats, &error);
    }
    if (!ok) {
      std::cerr << "pramek eval: " << path << ": " << error << "\n";
      return 1;
    }
    for (const auto& [reason, n] : stats.skipped)
      std::cerr << "pramek eval: " << path << ": skipped " << n << " (" << reason << ")\n";
  }
  // Zero keeps everything. The cut follows all reading, so skip messages can concern sentences
  // beyond it.
  if (opt.limit && gold.size() > opt.limit) gold.resize(opt.limit);
  if (gold.empty()) {
    std::cerr << "pramek eval: no gold sentences to score\n";
    return 1;
  }
  auto engine = openEngine(plainTaggedLine(ctx.engine), "pramek eval");
  if (!engine) return 1;
  builder::EvalOptions scoring;
  scoring.conventionMapping = opt.conventions;
  scoring.confusionLimit = opt.confusions;
  builder::EvalReport report = builder::evaluate(gold, api::goldAnalyzer(*engine), scoring);
  std::cout << builder::formatReport(report);
  // Sentences out of step fail the run only when none could be scored: 3 out of step beside 10
  // scored still gives 0.
  return report.outOfStep > 0 && report.sentences == 0 ? 1 : 0;
}

}  // namespace

void registerEvalCommand(CLI::App& app, CommandContext& ctx) {
  // The callback's copy of the pointer keeps the bound fields alive after this function returns.
  auto opt = std::make_shared<EvalOptions>();
  CLI::App* cmd = app.add_subcommand("eval", "score the tagger against hand-tagged corpora");
  cmd->description(
      "Score the tagger against gold files: CoNLL-U (GSD, KSL: LEMMA and XPOS), the KAIST\n"
      "treebank (column 10, KAIST tags converted to Sejong tags), or with --text a plain\n"
      "text file and its answer file of one tagged line per sentence.");
  cmd->footer("Normalisation applied to gold and system alike:\n" +
              builder::normalisationDescription());
  cmd->add_option("gold", opt->gold, "gold files (CoNLL-U), or the answer file with --text")
      ->required();
  cmd->add_option("--format", opt->format, "gold format")
      ->check(CLI::IsMember({"auto", "conllu", "kaist"}));
  cmd->add_option("--text", opt->textFile, "plain text file whose answer file is given");
  cmd->add_option("--limit", opt->limit, "score only the first N sentences");
  cmd->add_option("--confusions", opt->confusions, "number of confusions listed");
  cmd->add_flag("--conventions", opt->conventions,
                "also apply the convention mapping described below to gold and system");
  // Each --set takes one value, so in "--set A=1 gold.conllu" the path remains a gold file.
  cmd->add_option("--set", ctx.engine.overrides, "override a configuration key, KEY=VALUE")
      ->allow_extra_args(false);
  cmd->add_option("--config", ctx.engine.configPath, "configuration file");
  cmd->callback([&ctx, opt] {
    ctx.ran = true;
    ctx.status = runEval(ctx, *opt);
  });
}

}  // namespace pramek::cli

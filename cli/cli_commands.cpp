/*
 * Declares the subcommands on a CLI11 app and ties each one to the function that does its work.
 * Parsing fills static option records; the callback of the subcommand that was given then merges
 * its own engine options over those in the context, runs the tool to its end and stores the exit
 * status there. The caller therefore reads ctx.ran first, since ctx.status keeps its initial 0
 * when no subcommand ran.
 */
#include "cli_commands.h"

#include <memory>

#include "cli_batch.h"

namespace pramek::cli {

namespace {

// The engine options a subcommand also accepts after its name; they add to (or
// replace) those given before it.
struct SubEngineOptions {
  std::string configPath;
  std::vector<std::string> overrides;
};

// CLI11 keeps references to the fields of `o` and writes them during the parse, so `o` must
// outlive it.
void addEngineOptions(CLI::App* sub, SubEngineOptions& o) {
  sub->add_option("--config", o.configPath, "configuration file");
  // Each --set takes exactly one value, so in "--set TAG_STYLE=0 a.txt" the file stays a
  // positional argument; TakeAll keeps the values of repeated options.
  sub->add_option("--set", o.overrides, "override a configuration key, KEY=VALUE (repeatable)")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

// A path given after the subcommand replaces the earlier one, while overrides accumulate. The
// subcommand's come last and are applied last: TAG_STYLE=0 before the name and TAG_STYLE=1 after
// it are applied in that order.
EngineOptions merged(const EngineOptions& top, const SubEngineOptions& sub) {
  EngineOptions e = top;
  if (!sub.configPath.empty()) e.configPath = sub.configPath;
  e.overrides.insert(e.overrides.end(), sub.overrides.begin(), sub.overrides.end());
  return e;
}

}  // namespace

void registerCommands(CLI::App& app, CommandContext& ctx) {
  // The option records live as long as the program's parse does.
  static AnalyzeOptions analyze;
  // One record per subcommand, so that options bound to one never reach another.
  static SubEngineOptions analyzeEngine, evaluateEngine, newWordsEngine, keywordsEngine;
  static std::string evaluateFile, newWordsFile, keywordsFile, stopWords;
  // 0 stands for "not given": the range check refuses it on the command line, and runEvaluate then
  // takes defaultJobs().
  static int evaluateJobs = 0;

  CLI::App* a = app.add_subcommand(
      "analyze",
      "Analyze files: a file gives FILE.tag beside it, a folder every *.txt in it, several\n"
      "files the multi-file batch; without a path, standard input to standard output.\n"
      "A document (.docx, .odt, .doc) gives its tagged copy (report.docx -> reporttag.docx);\n"
      "with -o - or --format json|conllu, its eligible paragraphs' analyses, numbered.");
  a->add_option("path", analyze.paths, "files or one folder (use -- before a name starting with -)");
  a->add_option("-o,--output", analyze.output, "result file for a single input; - for standard output");
  a->add_option("-j,--jobs", analyze.jobs, "worker threads (default: the machine's cores)")
      ->check(CLI::Range(1, 64));
  a->add_option("--format", analyze.format, "output format")
      ->check(CLI::IsMember({"native", "conllu", "json"}));
  a->add_option("--encoding", analyze.encoding, "encoding of standard input and output")
      ->check(CLI::IsMember({"utf8", "cp949"}));
  a->add_flag("--dependency", analyze.dependency, "add dependency heads");
  a->add_option("--progress", analyze.progress, "progress bar on standard error")
      ->check(CLI::IsMember({"auto", "always", "never"}));
  addEngineOptions(a, analyzeEngine);
  a->callback([&ctx, a] {
    // The value alone cannot tell an explicit -j from the default, so the occurrences are counted.
    analyze.jobsGiven = a->count("--jobs") > 0;
    ctx.ran = true;
    ctx.status = runAnalyze(merged(ctx.engine, analyzeEngine), analyze);
  });

  CLI::App* e = app.add_subcommand(
      "evaluate",
      "Tag a test set (test_sentence_0N.txt) with the worker pool and score it against\n"
      "answer_0N.txt beside it; writes result_0N.txt and prints the report.");
  e->add_option("test_file", evaluateFile, "the test file")->required();
  e->add_option("-j,--jobs", evaluateJobs, "worker threads (default: cores, at most 8)")
      ->check(CLI::Range(1, 64));
  addEngineOptions(e, evaluateEngine);
  e->callback([&ctx] {
    ctx.ran = true;
    ctx.status = runEvaluate(merged(ctx.engine, evaluateEngine), evaluateFile, evaluateJobs);
  });

  CLI::App* n = app.add_subcommand(
      "new-words", "List the words the dictionary does not know in new_word.txt beside FILE.");
  n->add_option("file", newWordsFile, "CP949 text file")->required();
  addEngineOptions(n, newWordsEngine);
  n->callback([&ctx] {
    ctx.ran = true;
    ctx.status = runNewWords(merged(ctx.engine, newWordsEngine), newWordsFile);
  });

  CLI::App* k = app.add_subcommand(
      "keywords",
      "Collect nouns and adnominal predicates into keyword_n.txt, keyword_v.txt and the\n"
      "scored pairs keyword2.txt beside FILE.");
  k->add_option("file", keywordsFile, "CP949 text file")->required();
  // When left empty, runKeywords falls back to its default list; only a list named here is checked
  // for being readable.
  k->add_option("--stop-words", stopWords, "stop-word list (default: ../stopword_keyword.txt)");
  addEngineOptions(k, keywordsEngine);
  k->callback([&ctx] {
    ctx.ran = true;
    ctx.status = runKeywords(merged(ctx.engine, keywordsEngine), keywordsFile, stopWords);
  });

  registerEvalDepsCommand(app, ctx);
}

}  // namespace pramek::cli

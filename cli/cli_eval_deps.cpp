// pramek eval-deps: scores the dependency parser against treebank trees.
#include <iostream>
#include <memory>

#include "cli_batch.h"
#include "cli_commands.h"
#include "engine/driver.h"
#include "parser/parser.h"
#include "text/charclass.h"
#include "text/codepage.h"
#include "tools/dep_eval.h"

namespace pramek::cli {
namespace {

struct EvalDepsOptions {
  std::vector<std::string> gold;
  std::string format = "auto";
  bool goldTags = false;
  bool auxHeads = false;
  bool headFinal = false;
  std::size_t limit = 0;
  std::size_t errors = 30;
};

builder::CorpusFormat formatOf(const std::string& path, const std::string& format) {
  if (format == "kaist") return builder::CorpusFormat::Kaist;
  if (format == "conllu") return builder::CorpusFormat::Sejong;
  // KAIST treebank files keep their KAIST tags in the last column.
  return path.find("kaist") != std::string::npos ? builder::CorpusFormat::Kaist
                                                 : builder::CorpusFormat::Sejong;
}

// The parser's heads for one gold sentence, from the tagger's analyses or the gold's.
std::vector<int> parseWith(Engine& engine, const DepGoldSentence& s, bool goldTags) {
  const std::string raw = utf8ToCp949(s.text());
  std::string tagged;
  if (goldTags) {
    for (const DepGoldEojeol& e : s.eojeol) {
      if (!tagged.empty()) tagged += ' ';
      tagged += utf8ToCp949(e.analysis);
    }
  } else {
    std::string out;
    analyzeToText(engine, raw, nullptr, out);
    // One analysis per eojeol, whatever sentences the engine cut the line into.
    for (const std::string& a : splitOnBlanks(out)) {
      if (!tagged.empty()) tagged += ' ';
      tagged += a;
    }
  }
  if (tagged.empty() || !engine.parser) return {};
  DependencyParser& p = *engine.parser;
  p.parseDependencies(tagged, raw);
  return std::vector<int>(p.heads.begin(), p.heads.end());
}

int runEvalDeps(CommandContext& ctx, const EvalDepsOptions& opt) {
  std::vector<DepGoldSentence> gold;
  for (const std::string& path : opt.gold) {
    builder::ReadStats stats;
    std::string error;
    if (!readDepGoldFile(path, formatOf(path, opt.format), gold, stats, &error)) {
      std::cerr << "pramek eval-deps: " << path << ": " << error << "\n";
      return 1;
    }
    for (const auto& [reason, n] : stats.skipped)
      std::cerr << "pramek eval-deps: " << path << ": skipped " << n << " (" << reason << ")\n";
  }
  if (opt.limit && gold.size() > opt.limit) gold.resize(opt.limit);
  if (opt.headFinal) {
    for (DepGoldSentence& s : gold)
      rewriteHeadFinal(s, {"aux", "conj", "flat", "appos", "fixed"});
  } else if (opt.auxHeads) {
    for (DepGoldSentence& s : gold) auxiliariesAsHeads(s);
  }
  if (gold.empty()) {
    std::cerr << "pramek eval-deps: no gold sentences to score\n";
    return 1;
  }
  auto engine = startFromOptions(plainTaggedLine(ctx.engine), "pramek eval-deps");
  if (!engine) return 1;
  Engine& e = *engine;
  const bool goldTags = opt.goldTags;
  DepReport report = scoreDependencies(
      gold, [&e, goldTags](const DepGoldSentence& s) { return parseWith(e, s, goldTags); },
      opt.errors);
  std::cout << (goldTags ? "analyses: gold" : "analyses: tagger")
            << (opt.headFinal  ? ", gold made head-final (aux conj flat appos fixed)\n"
                : opt.auxHeads ? ", auxiliaries as heads\n"
                               : "\n") << formatDepReport(report);
  destroyEngine(engine);
  shutdownEngine();
  return report.sentences == 0 ? 1 : 0;
}

}  // namespace

void registerEvalDepsCommand(CLI::App& app, CommandContext& ctx) {
  auto opt = std::make_shared<EvalDepsOptions>();
  CLI::App* cmd = app.add_subcommand(
      "eval-deps",
      "Score the dependency parser's heads against treebank trees (GSD CoNLL-U, or the KAIST\n"
      "treebank), per eojeol: the unlabelled attachment share, by the gold eojeol's last\n"
      "tag and by attachment distance, and the most frequent kinds of error.");
  cmd->add_option("gold", opt->gold, "gold CoNLL-U files")->required();
  cmd->add_option("--format", opt->format, "gold format (auto: kaist when the path says so)")
      ->check(CLI::IsMember({"auto", "conllu", "kaist"}));
  cmd->add_flag("--gold-tags", opt->goldTags,
                "parse the gold analyses instead of the tagger's (the rules alone)");
  cmd->add_flag("--aux-heads", opt->auxHeads,
                "rewrite the gold so that a main verb depends on its auxiliary predicate, as\n"
                "the parser attaches it (the treebanks attach the auxiliary to the verb)");
  cmd->add_flag("--head-final", opt->headFinal,
                "rewrite aux, conj, flat, appos and fixed the same way: the first of a chain\n"
                "depends on the next, the last takes the first's head");
  cmd->add_option("--limit", opt->limit, "score only the first N sentences");
  cmd->add_option("--errors", opt->errors, "number of error kinds listed");
  cmd->add_option("--set", ctx.engine.overrides,
                  "override a configuration key, KEY=VALUE (repeatable)")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cmd->add_option("--config", ctx.engine.configPath, "configuration file");
  cmd->callback([&ctx, opt] {
    ctx.ran = true;
    ctx.status = runEvalDeps(ctx, *opt);
  });
}

}  // namespace pramek::cli

// pramek eval-deps: scores the dependency parser against treebank trees.
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

#include "api/engine_impl.h"
#include "cli_batch.h"
#include "cli_commands.h"
#include "eval/dep_eval.h"
#include "parser/parser.h"
#include "text/codepage.h"

namespace pramek::cli {
namespace {

// Compares the dependency parser's heads with treebank trees and prints the rule chain and the
// learned stage side by side. Gold sentences are read once and copied into two sets of trees,
// while parsing works on the unaltered list. For each source of analyses, every sentence is parsed
// by one or both parsers, the heads are stored by sentence id, and the scorer fetches them again
// through a lookup function. Both parsers are one object with a switch, so the order of switching,
// parsing and copying matters.
struct EvalDepsOptions {
  std::vector<std::string> gold;
  std::string format = "auto";
  std::string tags = "tagger";
  bool goldTags = false;
  bool auxHeads = false;
  std::size_t limit = 0;
  std::size_t errors = 30;
};

// The path is consulted only under auto, and the whole of it is searched, directories included.
// Lower-case "kaist" is the only spelling that matches.
builder::CorpusFormat formatOf(const std::string& path, const std::string& format) {
  if (format == "kaist") return builder::CorpusFormat::Kaist;
  if (format == "conllu") return builder::CorpusFormat::Sejong;
  // KAIST treebank files keep their KAIST tags in the last column.
  return path.find("kaist") != std::string::npos ? builder::CorpusFormat::Kaist
                                                 : builder::CorpusFormat::Sejong;
}

// The analyses of one gold sentence as a tagged line: the tagger's or the gold's.
std::string taggedLine(api::Engine& engine, const DepGoldSentence& s, bool goldTags) {
  // Built up in CP949, although both the gold and the engine hand over UTF-8 analyses; the parser
  // is given this line together with a raw text converted the same way.
  std::string tagged;
  auto add = [&tagged](const std::string& utf8) {
    if (!tagged.empty()) tagged += ' ';
    tagged += utf8ToCp949(utf8);
  };
  if (goldTags) {
    for (const DepGoldEojeol& e : s.eojeol) add(e.analysis);
    return tagged;
  }
  // One analysis per eojeol, whatever sentences the engine cut the line into.
  for (const api::Sentence& sentence : engine.analyze(s.text()).sentences)
    for (const api::Eojeol& e : sentence.eojeols) add(e.analysis);
  return tagged;
}

// Heads of every sentence by the rule chain and by the learned stage, by sentence id.
struct SystemHeads {
  // The id is the only link between a parse and its gold sentence, so ids have to be distinct
  // across all the files of a run. The learned map stays empty without a model.
  std::map<std::string, std::vector<int>> rules, learned;
};

SystemHeads parseAll(api::Engine& engine, const std::vector<DepGoldSentence>& gold, bool goldTags) {
  SystemHeads out;
  // Both parsers on the same analyses: the engine's own parser, switched between them.
  DependencyParser& p = *engine.impl().engine->parser;
  const bool haveModel = p.hasAttachmentModel();
  for (const DepGoldSentence& s : gold) {
    const std::string tagged = taggedLine(engine, s, goldTags);
    // A sentence without analyses gets no entry in either map, and the lookup later answers it
    // with an empty list of heads.
    if (tagged.empty()) continue;
    const std::string raw = utf8ToCp949(s.text());
    // The switch is set before each parse, and the heads are copied out at once because the second
    // parse works in the same parser object.
    p.useAttachmentModel = false;
    p.parseDependencies(tagged, raw);
    out.rules[s.id].assign(p.heads.begin(), p.heads.end());
    if (!haveModel) continue;
    p.useAttachmentModel = true;
    p.parseDependencies(tagged, raw);
    out.learned[s.id].assign(p.heads.begin(), p.heads.end());
  }
  // Leaves the learned stage switched on exactly when a model is loaded, whatever the switch was
  // on entry.
  p.useAttachmentModel = haveModel;
  return out;
}

// The returned function holds a reference to the map, not a copy, so the map must outlive the
// scoring call it is passed to. An unknown id yields no heads instead of an error.
ParseGoldSentence lookupHeads(const std::map<std::string, std::vector<int>>& heads) {
  return [&heads](const DepGoldSentence& s) {
    auto it = heads.find(s.id);
    return it == heads.end() ? std::vector<int>{} : it->second;
  };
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
  // Cutting here, before the copies are made, keeps the parsed list and both sets of trees the
  // same length.
  if (opt.limit && gold.size() > opt.limit) gold.resize(opt.limit);
  if (gold.empty()) {
    std::cerr << "pramek eval-deps: no gold sentences to score\n";
    return 1;
  }
  // The trees as the treebank gives them (or with auxiliaries as heads), and head-final.
  std::vector<DepGoldSentence> raw = gold, headFinal = gold;
  // Only the raw copy is changed. The head-final trees start from the treebank's own heads, so
  // --aux-heads does not affect their columns.
  if (opt.auxHeads)
    for (DepGoldSentence& s : raw) auxiliariesAsHeads(s);
  for (DepGoldSentence& s : headFinal) rewriteHeadFinal(s, headFinalRelations());

  auto engine = openEngine(plainTaggedLine(ctx.engine), "pramek eval-deps");
  if (!engine) return 1;
  api::Engine& e = *engine;
  // The engine keeps ownership; this pointer is valid only while the engine lives, and it is null
  // when the engine has no parser.
  DependencyParser* parser = e.impl().engine->parser.get();
  if (!parser) return 1;
  // Both parsers are scored whatever parser_model says; without the model pair only
  // the rule chain (the loader has said why).
  if (!parser->hasAttachmentModel()) parser->loadAttachmentModel(e.impl().config().VEK_DIR);
  // Asked again because the load just tried may have failed. From here on this one value decides
  // whether learned columns are scored and shown.
  const bool haveModel = parser->hasAttachmentModel();

  // Each entry is a complete pass with its own table. --gold-tags overrides --tags, and "both"
  // runs the tagger's analyses first, then the gold's.
  std::vector<bool> modes;
  if (opt.goldTags || opt.tags == "gold") modes = {true};
  else if (opt.tags == "both") modes = {false, true};
  else modes = {false};
  const std::string rawLabel = opt.auxHeads ? "aux-heads" : "raw";
  int64_t scored = 0;
  for (bool goldTags : modes) {
    const SystemHeads heads = parseAll(e, gold, goldTags);
    const DepReport rulesRaw = scoreDependencies(raw, lookupHeads(heads.rules), opt.errors);
    const DepReport rulesFinal = scoreDependencies(headFinal, lookupHeads(heads.rules), opt.errors);
    // Declared outside the condition because the columns store pointers to the reports, which are
    // read when the table is formatted. With a model the order is rules raw, learned raw, rules
    // head-final, learned head-final; without one only the two rules columns remain.
    DepReport learnedRaw, learnedFinal;
    std::vector<DepColumn> columns = {{"rules " + rawLabel, &rulesRaw}};
    if (haveModel) {
      learnedRaw = scoreDependencies(raw, lookupHeads(heads.learned), opt.errors);
      learnedFinal = scoreDependencies(headFinal, lookupHeads(heads.learned), opt.errors);
      columns.push_back({"learned " + rawLabel, &learnedRaw});
    }
    columns.push_back({"rules head-final", &rulesFinal});
    if (haveModel) columns.push_back({"learned head-final", &learnedFinal});
    std::cout << (goldTags ? "analyses: gold" : "analyses: tagger")
              << "; gold trees " << rawLabel
              << " and head-final (aux conj flat appos fixed)\n"
              << formatDepComparison(columns);
    const DepReport& shown = haveModel ? learnedFinal : rulesFinal;
    for (const std::string& note : shown.outOfStepNotes) std::cout << "  out of step: " << note << "\n";
    std::cout << (haveModel ? "learned" : "rules") << ", head-final gold: wrong heads: too near "
              << shown.tooNear << ", too far " << shown.tooFar << ", other side " << shown.otherSide
              << ", root missed " << shown.missedRoot << ", false root " << shown.falseRoot << "\n";
    std::cout << "most frequent errors (eojeol tag: gold head tag, system head tag):\n";
    for (const auto& [kind, n] : shown.errors) {
      char buf[32];
      // The widest 64-bit value takes 20 characters, so with four spaces and the terminating NUL
      // at most 25 of the 32 bytes are used.
      std::snprintf(buf, sizeof buf, "  %7lld  ", static_cast<long long>(n));
      std::cout << buf << kind << "\n";
    }
    // Counted from the rules report because that one exists with or without a model. The exit code
    // is 1 only if no pass scored a sentence.
    scored += rulesRaw.sentences;
  }
  return scored == 0 ? 1 : 0;
}

}  // namespace

void registerEvalDepsCommand(CLI::App& app, CommandContext& ctx) {
  auto opt = std::make_shared<EvalDepsOptions>();
  CLI::App* cmd = app.add_subcommand(
      "eval-deps",
      "Score the dependency parser's heads against treebank trees (GSD CoNLL-U, or the KAIST\n"
      "treebank), per eojeol: the rule chain and the learned attachment stage (when its\n"
      "model pair is there) side by side, against the trees as given and made head-final\n"
      "(aux, conj, flat, appos and fixed chains turned round: the first depends on the next,\n"
      "the last takes the first's head); the unlabelled attachment share, by the gold\n"
      "eojeol's last tag and by attachment distance, and the learned stage's most frequent\n"
      "kinds of error against the head-final trees.");
  cmd->add_option("gold", opt->gold, "gold CoNLL-U files")->required();
  cmd->add_option("--format", opt->format, "gold format (auto: kaist when the path says so)")
      ->check(CLI::IsMember({"auto", "conllu", "kaist"}));
  cmd->add_option("--tags", opt->tags,
                  "whose analyses are parsed: the tagger's, the gold's, or both in turn")
      ->check(CLI::IsMember({"tagger", "gold", "both"}));
  cmd->add_flag("--gold-tags", opt->goldTags, "the same as --tags gold");
  cmd->add_flag("--aux-heads", opt->auxHeads,
                "rewrite the gold so that a main verb depends on its auxiliary predicate, as\n"
                "the parser attaches it (the treebanks attach the auxiliary to the verb)");
  cmd->add_option("--limit", opt->limit, "score only the first N sentences");
  cmd->add_option("--errors", opt->errors, "number of error kinds listed");
  // TakeAll keeps every repeated --set in the order given, while a single value per --set leaves
  // the words after it to the gold list.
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

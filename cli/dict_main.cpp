// pramek-dict: builds the dictionary directory from the corpora and lexicons.
#include <CLI/CLI.hpp>

#include <chrono>
#include <fstream>
#include <iostream>

#include "api/gold_scoring.h"
#include "builder/builder.h"
#include "builder/sense_training.h"
#include "eval/gold_eval.h"
#include "io/output_file.h"

namespace {

// Analyzes gold sentences with the engine the configuration names and scores them.
int runEval(const std::string& config, const std::vector<std::string>& goldPaths,
            const std::string& format, int64_t limit, std::size_t confusions,
            bool conventions, const std::string& errorsPath) {
  std::vector<pramek::builder::GoldSentence> gold;
  // One counter object serves all the files, so skipped sentences are reported once by reason
  // after the last file, without naming the file they came from.
  pramek::builder::ReadStats stats;
  std::string error;
  // Any value other than "kaist" selects CoNLL-U. The path plays no part in the choice.
  auto f = format == "kaist" ? pramek::builder::GoldFormat::Kaist : pramek::builder::GoldFormat::Conllu;
  for (const auto& goldPath : goldPaths) {
    if (!pramek::builder::readGoldConllu(goldPath, f, gold, stats, &error)) {
      std::cerr << "pramek-dict: " << error << "\n";
      return 1;
    }
  }
  // Zero and negative limits keep everything. The size is cast to signed so that both sides of the
  // comparison are signed, and the cast back is reached only with a positive limit: of 120
  // sentences a limit of 100 keeps the first 100.
  if (limit > 0 && static_cast<int64_t>(gold.size()) > limit) gold.resize(static_cast<std::size_t>(limit));
  for (const auto& [k, v] : stats.skipped) std::cerr << "gold skipped " << k << ": " << v << "\n";
  // Declared outside the try block so that the engine outlives it. Construction reports failure by
  // throwing, and only api::Error is turned into a message and exit code here.
  std::unique_ptr<pramek::api::Engine> engine;
  try {
    engine = std::make_unique<pramek::api::Engine>(pramek::api::Options::fromFile(config));
  } catch (const pramek::api::Error& e) {
    std::cerr << "pramek-dict: " << e.what() << "\n";
    return 1;
  }
  // The tagger's own choice: neither the homograph stage nor the output rewrites.
  pramek::api::RequestOptions request;
  request.senseContext = false;
  request.postProcess = false;
  // The analyzer works on this engine, so the engine has to stay alive until evaluate has
  // returned.
  const auto analyze = pramek::api::goldAnalyzer(*engine, request);
  std::vector<std::string> errorLines;
  pramek::builder::EvalOptions scoring;
  scoring.conventionMapping = conventions;
  scoring.confusionLimit = confusions;
  // The scorer is given a place for error lines only when an errors file was asked for; otherwise
  // it receives a null pointer.
  auto report = pramek::builder::evaluate(gold, analyze, scoring,
                                          errorsPath.empty() ? nullptr : &errorLines);
  // The file is written before the report is printed, so a failed write ends with code 1 and
  // nothing on standard output. The lines are joined into one text first, each closed with a
  // newline, and handed over in a single call.
  if (!errorsPath.empty()) {
    std::string text, why;
    for (const auto& l : errorLines) text += l + "\n";
    if (!pramek::writeOutputFile(errorsPath, text, why)) {
      std::cerr << "pramek-dict: cannot write " << errorsPath << ": " << why << "\n";
      return 1;
    }
  }
  std::cout << pramek::builder::formatReport(report);
  return 0;
}

}  // namespace

// Every option is bound to a local variable of this function, parsing fills them in, and the
// branches after it run the chosen subcommand. A new option must therefore be added before the
// parse, and its variable must still be in scope there.
int main(int argc, char** argv) {
  CLI::App app{"pramek-dict: builds the Pramek dictionary directory"};
  // Exactly one subcommand has to be named; running the program bare is a parse error.
  app.require_subcommand(1);

  // An option that is not given leaves its field at the value BuildOptions starts with. The
  // defaults quoted in the help texts below are plain words, so they have to be changed by hand
  // together with that struct.
  pramek::builder::BuildOptions opt;
  auto* build = app.add_subcommand("build", "compile the dictionary directory from the sources");
  // Required here means required for build only; the other subcommands run without these folders.
  build->add_option("--data", opt.dataDir, "data folder (corpora/, lexicons/)")->required();
  build->add_option("--out", opt.outDir, "output dictionary folder (replaced when complete)")
      ->required();
  build->add_option("--limit-sentences", opt.limitSentences,
                    "use only the first N training sentences (0: all)");
  build->add_option("--threads", opt.threads, "writer threads (0: all cores)");
  build->add_option("--ad-min", opt.adMinCount, "least count of a biAD key (default 2)");
  build->add_option("--ld-min", opt.ldMinCount, "least count of a biLD key (default 2)");
  build->add_option("--ad-prior", opt.adPrior,
                    "biAD: weight of the left word's own analysis shares mixed into each record (default 0: raw counts)");
  build->add_option("--ad-scale", opt.adScale, "biAD: multiplier of the mixed counts before rounding (default 1)");
  build->add_option("--first-prior", opt.firstPrior, "firstA: as --ad-prior for the first word (default 2)");
  build->add_option("--first-scale", opt.firstScale, "firstA: as --ad-scale (default 10)");
  build->add_option("--ld-ratio-scale", opt.ldRatioScale,
                    "biLD: observed over expected times this scale (default 3; 0: the raw count)");
  build->add_option("--ld-ratio-prior", opt.ldRatioPrior,
                    "biLD: pseudo-count pulling a thin pair's ratio towards 1 (default 1)");
  build->add_option("--af-prior", opt.afPrior,
                    "biAF: weight of the left word's own analysis shares mixed into the left entries (0: none)");
  build->add_option("--unseen-pair-count", opt.unseenPairCount,
                    "weight of a noun + suffix pair never seen although expected (default 0.1, 0: none)");
  build->add_option("--unseen-pair-min-expected", opt.unseenPairMinExpected,
                    "least expected count for such a record (default 10)");
  build->add_flag("--ad-drop-lexicon-best", opt.adDropLexiconBest,
                  "leave out biAD records that only repeat the lexicon's best analysis");
  build->add_option("--komoran-word-scale", opt.komoranWordScale,
                    "multiplier of KOMORAN morpheme scores (0: leave out)");
  build->add_option("--komoran-irregular-scale", opt.komoranIrregularScale,
                    "multiplier of KOMORAN irregular-form scores (0: leave out)");
  // Two spellings of one option, both writing the same field.
  build->add_option("--preanalyzed-weight,--preanalysed-weight", opt.preanalyzedWeight,
                    "weight of a khaiii pre-analyzed eojeol (default 10; 0: leave out)");
  build->add_option("--inflection-weight", opt.inflectionWeight,
                    "weight of a mecab-ko-dic inflected form (0: leave out)");
  build->add_option("--hada-tail-weight", opt.hadaTailWeight,
                    "weight per occurrence of an ending chain re-spelled after 하 (0: none)");
  build->add_option("--seed-proper-noun-weight", opt.seedProperNounWeight,
                    "weight of a seed-lexicon proper noun no other source spells (0: leave out)");
  // The --no-... switches go into local flags because the matching BuildOptions fields are worded
  // positively. Each flag needs a second line after the parse that stores its opposite; without
  // that line the switch would be accepted and have no effect.
  bool noProperNounCues = false;
  build->add_flag("--no-proper-noun-cues", noProperNounCues,
                  "leave out the nouns that follow proper nouns (the tagger's context rule)");
  bool noNameModel = false;
  build->add_flag("--no-name-model", noNameModel,
                  "leave out the name model (surname and given-name syllable statistics)");
  bool noLexicons = false;
  build->add_flag("--no-lexicons", noLexicons, "train from the corpora only");
  build->add_option("--sense-model-weight", opt.senseModelWeight,
                    "weight of an analyzed homograph example in the model pairs (0: none)");
  build->add_option("--sense-lexicon-weight", opt.senseLexiconWeight,
                    "weight of an analyzed homograph example in the lexicon (0: none)");
  bool noSensePhrases = false;
  build->add_flag("--no-sense-phrases", noSensePhrases,
                  "train homograph choice on the example sentences only, not the phrases");
  build->add_option("--sense-phrase-model-weight", opt.sensePhraseModelWeight,
                    "weight of an analyzed example phrase in the model pairs (0: none)");
  build->add_option("--sense-phrase-lexicon-weight", opt.sensePhraseLexiconWeight,
                    "weight of an analyzed example phrase in the lexicon (0: none)");
  build->add_option("--sibling-scale", opt.siblingScale,
                    "score of a sibling homograph against its analysis, times the prior ratio (0: none)");
  build->add_option("--sibling-limit", opt.siblingLimit, "sibling homographs per morpheme (0: none)");
  build->add_flag("--allow-missing", opt.allowMissing,
                  "build without a source that cannot be read (WordNet, the Hanja word list, a lexicon, ...) "
                  "instead of failing; the summary names what was left out");
  bool noSenseContext = false;
  build->add_flag("--no-sense-context", noSenseContext,
                  "leave out the sentence-context sense model (the sense_context pair)");
  build->add_option("--sense-context-phrase-weight", opt.senseContextPhraseWeight,
                    "count of an example phrase in the sense model against 1 per sentence");
  build->add_option("--sense-context-definition-weight", opt.senseContextDefinitionWeight,
                    "count of a word of a homograph's definitions in the sense model (0: none)");
  build->add_option("--sense-context-features", opt.senseContextMaxFeatures,
                    "features kept per lemma in the sense model, most frequent first");
  bool noSenseContextHanja = false, noSenseContextDefinitionClasses = false;
  build->add_flag("--no-sense-context-hanja", noSenseContextHanja,
                  "leave the Hanja characters of context nouns and homographs out of the sense model");
  build->add_flag("--no-sense-context-definition-classes", noSenseContextDefinitionClasses,
                  "count only the words of a homograph's definitions, not their categories and Hanja");
  build->add_option("--sense-context-weights", opt.senseContextWeights,
                    "scoring weights written into the sense model, \"alpha 0.1 tagger 1 ...\"");
  bool noAttachment = false;
  build->add_flag("--no-attachment-model", noAttachment,
                  "leave out the learned attachment stage (attachment_model)");
  build->add_option("--attach-epochs", opt.attachment.epochs,
                    "attachment model: training passes over the trees (default 8)");
  // The value is an exponent: 22 gives 4,194,304 weights, and each step up doubles the table. The
  // check allows 256 to 67,108,864 weights and refuses anything else during parsing, before a
  // build has started.
  build->add_option("--attach-bits", opt.attachment.bits,
                    "attachment model: the weight table holds 2^N weights (default 22)")
      ->check(CLI::Range(8, 26));
  build->add_option("--attach-near", opt.attachment.nearWindow,
                    "attachment model: every head this near is a candidate; farther ones only\n"
                    "when they are predicates, endings, the last eojeol or the rules' head (default 8)")
      ->check(CLI::Range(1, 1000));
  // The range starts at 1, so this option can raise the share of the GSD trees but cannot remove
  // them from training.
  build->add_option("--attach-gsd-copies", opt.attachment.gsdCopies,
                    "attachment model: each GSD training tree counts this many times (default 3)")
      ->check(CLI::Range(1, 10));
  bool noEnrichment = false;
  build->add_flag("--no-enrichment", noEnrichment,
                  "leave the sense, semantic, Hanja and compound pairs empty");

  // These variables belong to eval alone; its --config and --limit are separate from the options
  // of the other subcommands, since each subcommand has its own option names.
  std::string config, format = "conllu";
  std::vector<std::string> goldPaths;
  int64_t limit = 0;
  std::size_t confusions = 30;
  auto* eval = app.add_subcommand("eval", "score the engine against a gold file");
  eval->add_option("--config", config, "configuration file of the engine")->required();
  // Bound to a vector, so several files may follow one --gold; they are scored as one set.
  eval->add_option("--gold", goldPaths, "gold CoNLL-U files (one or more)")->required();
  eval->add_option("--format", format, "conllu (GSD, KSL) or kaist");
  eval->add_option("--limit", limit, "score only the first N sentences");
  eval->add_option("--confusions", confusions, "length of the error list");
  // Empty means that no error file was asked for, which is how runEval tells the two cases apart.
  std::string errorsPath;
  eval->add_option("--errors", errorsPath, "write every wrong eojeol to this file");
  bool conventions = false;
  eval->add_flag("--conventions", conventions,
                 "also apply the convention mapping to gold and system (see below)");
  eval->footer(pramek::builder::normalisationDescription());

  std::string senseConfig, senseData;
  int senseThreads = 4;
  auto* evalSenses = app.add_subcommand(
      "eval-senses",
      "score homograph choice on the held-out tenth of the dictionary entries' examples");
  evalSenses->add_option("--config", senseConfig, "configuration file of the engine")->required();
  evalSenses->add_option("--data", senseData, "data folder (dictionary/nikl-entries.jsonl)")->required();
  evalSenses->add_option("--threads", senseThreads, "engines analyzing in parallel (default 4)");
  // Goes together with --sense-tune of build. A dictionary built without that switch has not kept
  // the tuning tenth out of its training, so scoring that tenth would measure examples the
  // dictionary has already learned from.
  bool senseTune = false;
  int senseWorst = 20;
  evalSenses->add_option("--worst", senseWorst, "lemmas in the confusion list (default 20)");
  evalSenses->add_flag("--tune", senseTune,
                       "score the tuning tenth (for a dictionary built with --sense-tune)");
  // Registered on build although it stands after the eval-senses options; only its place before
  // the parse matters.
  bool buildTune = false;
  build->add_flag("--sense-tune", buildTune,
                  "also keep the tuning tenth of the homograph examples out of training");

  // The macro returns from main by itself on a parse error and also for --help, so everything
  // after it can rely on required options being present and range checks having passed.
  CLI11_PARSE(app, argc, argv);
  // As exactly one subcommand was parsed, at most one of these branches is taken and their order
  // does not matter.
  if (evalSenses->parsed()) {
    pramek::builder::SenseEvalReport report;
    std::string error;
    if (!pramek::builder::evaluateSensesWithEngine(senseConfig, senseData, senseThreads, report, &error,
                                                   senseTune)) {
      std::cerr << "pramek-dict: " << error << "\n";
      return 1;
    }
    // Results go to standard output and errors to standard error, so the report can be redirected
    // alone.
    std::cout << pramek::builder::formatSenseReport(report, senseWorst);
    return 0;
  }
  if (eval->parsed()) {
    return runEval(config, goldPaths, format, limit, confusions, conventions, errorsPath);
  }

  if (build->parsed()) {
    // Carries the local flags into the build options, which must happen before buildDictionary
    // reads them. These assignments always run, so without its switch a feature is set to true
    // whatever BuildOptions started with: --no-lexicons makes useLexicons false, and leaving it
    // out makes it true.
    opt.senseTuning = buildTune;
    opt.useLexicons = !noLexicons;
    opt.nameModel = !noNameModel;
    opt.properNounCues = !noProperNounCues;
    opt.sensePhrases = !noSensePhrases;
    opt.senseContext = !noSenseContext;
    opt.senseContextHanja = !noSenseContextHanja;
    opt.senseContextDefinitionClasses = !noSenseContextDefinitionClasses;
    opt.enrich = !noEnrichment;
    opt.attachmentModel = !noAttachment;
    pramek::builder::BuildSummary summary;
    std::string error;
    // A steady clock is used because adjusting the system time during a long build would distort a
    // wall-clock difference.
    auto start = std::chrono::steady_clock::now();
    // Standard error is passed in as the build's message stream, and the summary goes there too,
    // so this function writes nothing to standard output for a build.
    bool ok = pramek::builder::buildDictionary(opt, summary, &error, &std::cerr);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
    if (!ok) {
      std::cerr << "pramek-dict: " << error << "\n";
      return 1;
    }
    std::cerr << pramek::builder::formatSummary(summary);
    // Dividing by 1000.0 keeps the fraction: 12345 ms prints as 12.345 s, where integer division
    // would give 12.
    std::cerr << "built in " << ms / 1000.0 << " s\n";
  }
  return 0;
}

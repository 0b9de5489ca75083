/*
 * Trains a model on gold trees paired with what the parser's rule chain makes of the same
 * sentences, and writes it into the dictionary folder as a .dic and .idx pair. The trees are read
 * and made head-final first, then a temporary engine over the unfinished dictionary parses their
 * gold analyses. The parser fills a capture structure for each sentence, which goes to the trainer
 * together with the gold heads. Missing trees or a missing engine leave the pair out but still
 * return true, so the rest of the build can go on.
 */
#include "builder/attachment_training.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <unordered_set>

#include "api/engine_impl.h"
#include "builder/dep_gold.h"
#include "builder/sense_training.h"
#include "lexicon/pair_writer.h"
#include "parser/parser.h"
#include "text/codepage.h"

namespace pramek::builder {

namespace fs = std::filesystem;

namespace {

// The same training parts as the rest of the dictionary: GSD train without the sentences
// also in dev or test, the KAIST documents outside the dev and test lists.
std::vector<DepGoldSentence> readTrainingTrees(const std::string& dataDir, int gsdCopies,
                                               AttachmentBuildSummary& out) {
  std::vector<DepGoldSentence> trees;
  ReadStats stats;
  const std::string gsd = dataDir + "/corpora/gsd/";
  std::vector<DepGoldSentence> train;
  // A GSD file that cannot be read is passed over, as is a missing KAIST folder; with neither, the
  // result is empty and the caller skips the model.
  if (readDepGoldFile(gsd + "ko-gsd-ud-train.conllu", CorpusFormat::Sejong, train, stats, nullptr)) {
    const auto heldText = gsdHeldOutTexts(gsd);
    for (auto& s : train) {
      if (heldText.count(s.text())) {
        ++out.excludedOverlap;
        continue;
      }
      // With gsdCopies 3 this adds two copies and the move below adds the third; 1 or less still
      // gives one. The move comes last because it empties `s`.
      for (int c = 1; c < gsdCopies; ++c) trees.push_back(s);
      trees.push_back(std::move(s));
    }
  }
  const std::string kaist = dataDir + "/corpora/kaist/";
  std::error_code ec;
  if (fs::is_directory(kaist, ec)) {
    for (const auto& f : kaistTrainingFiles(kaist)) readDepGoldFile(f, CorpusFormat::Kaist, trees, stats, nullptr);
  }
  return trees;
}

}  // namespace

bool buildAttachmentModel(const BuildOptions& opt, const std::string& dictDir,
                          BuildSummary& summary, AttachmentBuildSummary& out, std::string* error,
                          std::ostream* log) {
  auto note = [log](const std::string& text) {
    if (log) *log << "pramek-dict: " << text << std::endl;
  };
  std::vector<DepGoldSentence> trees = readTrainingTrees(opt.dataDir, opt.attachment.gsdCopies, out);
  // GSD trees come first in the list, so a small limit may leave no KAIST trees. Copies count
  // towards the limit and towards goldSentences.
  if (opt.limitSentences > 0 && static_cast<int64_t>(trees.size()) > opt.limitSentences)
    trees.resize(static_cast<std::size_t>(opt.limitSentences));
  out.goldSentences = static_cast<int64_t>(trees.size());
  if (trees.empty()) {
    summary.skipped["attachment model not built (no training trees)"]++;
    return true;
  }
  // Done before parsing, so that the sentences parsed and the gold heads taken below come from the
  // same rewritten trees.
  for (DepGoldSentence& s : trees) rewriteHeadFinal(s, headFinalRelations());

  // The rule chain as the engine runs it on this dictionary: its heads are the prior the
  // model learns to trust or overrule.
  const std::string cfg = dictDir + ".attachment.cfg";
  {
    // The enclosing block closes the stream, so the settings are flushed before the engine reads
    // them.
    std::ofstream o(cfg, std::ios::binary);
    o << kSensePassSettings << "VEK_DIR " << dictDir << "/\n";
    if (!o) {
      if (error) *error = "cannot write " + cfg;
      return false;
    }
  }
  std::unique_ptr<api::Engine> engine;
  std::string why;
  try {
    engine = std::make_unique<api::Engine>(api::Options::fromFile(cfg));
  } catch (const api::Error& e) {
    why = e.what();
  }
  std::error_code ec;
  // Removed whether or not the engine started; a failed removal is ignored.
  fs::remove(cfg, ec);
  // Borrowed from the engine, which must stay alive as long as the parser is used.
  DependencyParser* parserOrNull = engine ? engine->impl().engine->parser.get() : nullptr;
  if (!parserOrNull) {
    summary.skipped["attachment model not built (no engine: " + why + ")"]++;
    return true;
  }
  note("attachment model: rule chain over " + std::to_string(trees.size()) + " training trees");
  AttachmentTrainer trainer(opt.attachment);
  DependencyParser& parser = *parserOrNull;
  // The captured heads must come from the rule chain alone, since they are the prior to be learned
  // from, not a model's own output.
  parser.useAttachmentModel = false;
  for (const DepGoldSentence& s : trees) {
    std::string tagged;
    for (const DepGoldEojeol& e : s.eojeol) {
      if (!tagged.empty()) tagged += ' ';
      // The parser receives the gold analyses joined by spaces, so tagging mistakes do not enter
      // the training input.
      tagged += utf8ToCp949(e.analysis);
    }
    AttachmentSentence input;
    // The parser holds a pointer to this local variable, so it is reset right after the call,
    // before `input` is moved or goes out of scope.
    parser.captureAttachmentInput = &input;
    parser.parseDependencies(tagged, utf8ToCp949(s.text()));
    parser.captureAttachmentInput = nullptr;
    const std::size_t n = s.eojeol.size();
    // Gold heads are matched to the parser's eojeol by index, which means nothing when the counts
    // differ.
    if (input.eojeol.size() != n) {
      ++out.outOfStep;
      continue;
    }
    // -1 stands for no gold head. In a sentence of four eojeol, entries 0 to 2 receive heads and
    // entry 3 keeps -1.
    std::vector<int32_t> gold(n, -1);
    // The last eojeol is the root of every head-final tree; a gold root elsewhere is
    // out of the model's reach and not trained on.
    for (std::size_t i = 0; i + 1 < n; ++i) gold[i] = s.eojeol[i].head;
    trainer.add(std::move(input), std::move(gold));
  }
  // `parser` refers into the engine and must not be used from here on; the trainer owns the inputs
  // moved into it.
  engine.reset();

  note("attachment model: training, " + std::to_string(opt.attachment.epochs) + " epochs");
  AttachmentModel model = trainer.train(out.training);
  const std::vector<PairRecord> records = encodeAttachmentModel(model);
  const std::string base = dictDir + "/" + kAttachmentPairName;
  if (!writeBucketedPair(base, records, error)) return false;
  PairSummary ps;
  ps.name = kAttachmentPairName;
  ps.records = records.size();
  ps.bodyBytes = fs::file_size(base + ".dic", ec);
  ps.indexBytes = fs::file_size(base + ".idx", ec);
  summary.pairs.push_back(ps);
  std::string epochs;
  for (double a : out.training.epochAccuracy) {
    char buf[16];
    // An accuracy of 0.91237 becomes " 0.9124"; the leading space separates the epochs in the log
    // line.
    std::snprintf(buf, sizeof buf, " %.4f", a);
    epochs += buf;
  }
  summary.attachmentTraining["training trees"] = out.training.sentences;
  summary.attachmentTraining["GSD train sentences dropped (also in dev/test)"] = out.excludedOverlap;
  summary.attachmentTraining["trees the parser cut differently (not used)"] = out.outOfStep;
  summary.attachmentTraining["dependents trained"] = out.training.arcs;
  summary.attachmentTraining["dependents without a gold head after them (not trained)"] =
      out.training.arcsSkipped;
  note("attachment model: training accuracy by epoch" + epochs);
  return true;
}

}  // namespace pramek::builder

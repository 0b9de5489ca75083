// Running the build: the homograph first pass, the final counts into tables, the
// enrichment pairs and the attachment model, all into a folder swapped in at the end.
#include "builder/builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "builder/attachment_training.h"
#include "builder/counting.h"
#include "builder/enrich_pairs.h"
#include "builder/names.h"
#include "builder/sense_training.h"
#include "builder/sources.h"
#include "builder/tables.h"
#include "io/output_file.h"

namespace pramek::builder {

namespace fs = std::filesystem;

namespace {

// A null log makes this a no-op, so callers pass log straight through without testing it.
// std::endl flushes, which lets each line show while the long stage it announces is still running.
void progress(std::ostream* log, const std::string& text) {
  if (log) *log << "pramek-dict: " << text << std::endl;
}

// The first pass: today's dictionary into a scratch folder, the engine on it over the
// training examples, and the marked examples counted into c. Then the sibling
// candidates. Counts go to summary.skipped.
bool addSenseTraining(Collector& c, const BuildOptions& opt, BuildSummary& summary,
                      std::ostream* log, std::string* error) {
  // No sense inventory is not an error: there is nothing to learn from, so the build goes on with
  // the counts as they are.
  if (!c.senses) return true;
  // With both sentence weights at 0 the whole first pass is skipped, and with it the example
  // phrases and the sentence-context model, whatever their own weights are.
  if (opt.senseModelWeight > 0 || opt.senseLexiconWeight > 0) {
    fs::path pass = fs::absolute(opt.outDir).lexically_normal();
    // A trailing slash leaves an empty filename after normalizing. Without this step "out/" would
    // give "out/.sense-pass", inside the output folder, instead of "out.sense-pass" beside it.
    if (pass.filename().empty()) pass = pass.parent_path();
    pass += ".sense-pass";
    std::error_code ec;
    fs::remove_all(pass, ec);
    // This call sets ec afresh, so the test below covers creating the folder and not the removal
    // of leftovers before it.
    fs::create_directories(pass / "data", ec);
    if (ec) {
      if (error) *error = "cannot create " + pass.string() + ": " + ec.message();
      return false;
    }
    progress(log, "homograph examples: first pass into " + pass.string());
    std::vector<PairSummary> ignored;
    // These tables hold the counts as they stand before any example is added. Their pair sizes go
    // to a throwaway vector so that the scratch files do not show up in the summary.
    if (!writeTables(pass / "data", makeTables(c, opt, summary.version), c, opt, ignored, error)) {
      fs::remove_all(pass, ec);
      return false;
    }
    const std::string cfg = (pass / "vekcfg.txt").string();
    {
      std::string why;
      if (!writeOutputFile(cfg, std::string(kSensePassSettings) + "VEK_DIR " + (pass / "data").string() + "/\n",
                           why)) {
        if (error) *error = "cannot write " + cfg + ": " + why;
        fs::remove_all(pass, ec);
        return false;
      }
    }
    std::string engineError;
    bool engineOk = true;
    // The callback has no way to report failure through its result, so it records it in engineOk,
    // which stays false once set. What it returns can be trusted only after engineOk has been
    // tested, as is done before the context model and again before counting.
    BatchAnalyzer analyze = [&](const std::vector<std::string>& texts) {
      std::vector<AnalyzedText> out;
      if (!analyzeWithEngine(cfg, texts, opt.threads, out, &engineError)) engineOk = false;
      return out;
    };
    EnrichCounts counts;
    SenseEvidence ev = collectSenseEvidence(*c.senses, analyze, counts, opt.sensePhrases, opt.senseTuning);
    if (engineOk && opt.senseContext) {
      std::vector<DefinitionText> defs = definitionTexts(*c.senses);
      std::vector<std::string> defTexts;
      for (const auto& d : defs) defTexts.push_back(d.text);
      // Definitions are run through the engine only if they carry weight. Otherwise an empty
      // vector is handed on while defs still holds the texts, so the two can differ in length.
      std::vector<AnalyzedText> analyzedDefs = opt.senseContextDefinitionWeight > 0 ? analyze(defTexts)
                                                                                   : std::vector<AnalyzedText>();
      SenseContextOptions so;
      so.phraseWeight = opt.senseContextPhraseWeight;
      so.definitionWeight = opt.senseContextDefinitionWeight;
      so.maxFeatures = opt.senseContextMaxFeatures;
      so.hanja = opt.senseContextHanja;
      so.definitionClasses = opt.senseContextDefinitionClasses;
      readSenseWeights(opt.senseContextWeights, so.weights);
      c.senseContext = senseContextRecords(*c.senses, ev, defs, analyzedDefs, so);
      progress(log, "sentence-context sense model: " + std::to_string(c.senseContext.size() - 1) +
                        " lemmas, " + std::to_string(defs.size()) + " definitions");
    }
    // Removed before the engine result is tested, so that success and failure both leave no
    // scratch folder.
    fs::remove_all(pass, ec);
    if (!engineOk) {
      if (error) *error = "homograph examples: " + engineError;
      return false;
    }
    for (std::size_t i = 0; i < ev.texts.size(); ++i) {
      std::vector<PreparedEojeol> es;
      for (const auto& e : ev.texts[i]) es.push_back(prepareAnalyzed(e));
      // The index of the headword's eojeol within this example. It is used both to pick the eojeol
      // for the lexicon and to tell the model which position the example is about.
      const auto focus = static_cast<std::size_t>(ev.headword[i]);
      // An example whose headword could not be prepared is dropped whole and counted by reason.
      // Other eojeol that failed stay in es, so focus keeps pointing at the right position.
      if (!es[focus].ok) {
        counts.add("sense examples: headword eojeol not aligned with its analysis");
        continue;
      }
      const bool phrase = ev.phrase[i];
      // Phrases and sentences are weighted apart, and each weight switches its own target off at
      // 0. With the default options a sentence counts 10 in the lexicon and 3 in the model, a
      // phrase 1 and 3.
      const int64_t lexiconWeight = phrase ? opt.sensePhraseLexiconWeight : opt.senseLexiconWeight;
      const int64_t modelWeight = phrase ? opt.sensePhraseModelWeight : opt.senseModelWeight;
      if (lexiconWeight > 0) addEojeolToLexicon(c, es[focus].runs, lexiconWeight, true);
      if (modelWeight > 0) addSentenceToModel(c, es, modelWeight, focus);
    }
    for (const auto& [k, v] : counts.byReason) summary.senseTraining[k] += v;
    progress(log, "homograph examples: " + std::to_string(ev.texts.size()) + " analyzed examples counted");
  }
  // Outside the block above, so siblings are added even when both example weights are 0, and after
  // it, so the example counts are already in.
  if (opt.siblingScale > 0 && opt.siblingLimit > 0) {
    int64_t n = addSiblingAnalyses(c.ckma.map, *c.senses, opt.siblingScale, opt.siblingLimit);
    summary.senseTraining["sibling analyses added"] += n;
    progress(log, "homograph siblings: " + std::to_string(n) + " analyses added");
  }
  return true;
}

}  // namespace

// Works line by line on the settings compiled into the program. Lines other than VEK_DIR pass
// through unchanged, and each ends in a newline even if the last one had none. If there is no
// VEK_DIR line, none is added.
std::string dictionaryFolderSettings() {
  static const char kShipped[] = {
#include "default_settings.inc"
  };
  std::string settings(kShipped, sizeof kShipped - 1);
  std::string out;
  std::istringstream in(settings);
  std::string line;
  while (std::getline(in, line)) {
    // The path is relative so that the file, written while the folder still has its temporary
    // name, stays right after the folder is renamed.
    if (line.rfind("VEK_DIR ", 0) == 0) line = "VEK_DIR ./";
    out += line + "\n";
  }
  return out;
}

bool buildDictionary(const BuildOptions& opt, BuildSummary& summary, std::string* error,
                     std::ostream* log) {
  // Every source is looked for first, so that a missing one stops the build before the
  // work rather than leaving a dictionary without its pairs.
  std::map<std::string, int64_t> leftOut;
  for (const MissingSource& m : missingSources(opt)) {
    if (!opt.allowMissing) {
      if (error)
        *error = "cannot read " + m.path + " (" + m.gives +
                 "); install it (scripts/setup.sh) or give --allow-missing to build without it";
      return false;
    }
    // Kept apart from the summary for now, because summary.skipped is assigned as a whole after
    // counting and would lose these entries.
    leftOut["source missing, built without it: " + m.path + " (" + m.gives + ")"]++;
  }
  std::vector<CorpusSentence> corpus;
  progress(log, "reading corpora under " + opt.dataDir);
  if (!loadTrainingCorpus(opt.dataDir, corpus, summary, error)) return false;
  // Keeps the first sentences in loading order. The cut comes before any counting, so the proper
  // noun cues, the enrichment pairs and the version string all work from the same shortened
  // corpus.
  if (opt.limitSentences > 0 && static_cast<int64_t>(corpus.size()) > opt.limitSentences)
    corpus.resize(static_cast<std::size_t>(opt.limitSentences));
  summary.trainingSentences = static_cast<int64_t>(corpus.size());

  Collector c;
  // The corpus and the lexicons name each lemma with the same homograph number the
  // enrichment pairs are keyed by.
  SenseInventory senses;
  {
    // If this file is absent or unreadable, c.senses stays null. Lemmas are then prepared without
    // an inventory and the later homograph stage returns at once. The inventory itself lives
    // outside this block because c keeps a pointer to it until the tables are written.
    const std::string nikl = opt.dataDir + "/dictionary/nikl-entries.jsonl";
    std::error_code ec;
    if (fs::exists(nikl, ec)) {
      EnrichCounts counts;
      std::string err;
      if (senses.readFile(nikl, counts, &err)) c.senses = &senses;
      else c.skipped["sense numbers not attached (" + err + ")"]++;
      // Malformed entries, counted by reason; the homograph order for the corpus comes
      // from the training examples.
      for (const auto& [k, v] : counts.byReason)
        if (k.rfind("nikl: ", 0) == 0 && k != "nikl: lines read") c.skipped[k] += v;
      if (c.senses) countTrainingExamples(senses, opt.senseTuning);
    }
  }
  // Corpus first, so that the 하다 roots it teaches are known to the lexicon readers.
  progress(log, "counting " + std::to_string(corpus.size()) + " training sentences");
  for (const auto& s : corpus) {
    std::vector<PreparedEojeol> es;
    es.reserve(s.eojeol.size());
    // Each eojeol gives one entry, usable or not, so positions in es match those in the sentence.
    for (const auto& e : s.eojeol) es.push_back(prepare(e, c.senses, &c.hada, c.skipped));
    for (const auto& p : es) {
      if (!p.ok) continue;
      summary.trainingEojeol++;
      addEojeolToLexicon(c, p.runs, kCorpusWeight, false);
    }
    // The whole sentence goes in, including the eojeol skipped above, so the model code can see
    // where a gap lies between neighbours.
    addSentenceToModel(c, es);
  }
  if (opt.properNounCues) c.properNounCues = properNounCueRecords(countProperNounCues(corpus));
  if (opt.useLexicons) {
    progress(log, "reading lexicons");
    readLexicons(c, opt, summary);
  }
  // Done before the first pass, so the scratch dictionary and the final one both contain these
  // keys. A tail seen 3 times with weight 2 adds 6.
  if (opt.hadaTailWeight > 0)
    for (const auto& [key, analyses] : c.hadaTails.map)
      for (const auto& [a, n] : analyses) c.ckma.add(key, a, n * opt.hadaTailWeight);
  // A copy, not a link: reasons added to c.skipped after this point do not reach the summary.
  summary.skipped = c.skipped;
  summary.skipped.insert(leftOut.begin(), leftOut.end());
  // Must be set before addSenseTraining, which writes it into the first-pass tables.
  summary.version = "1.0-" + std::to_string(summary.trainingSentences);

  // ---- records ----
  progress(log, "making records");
  // Homograph choice: a first pass over the examples, then the siblings of every
  // numbered analysis.
  if (!addSenseTraining(c, opt, summary, log, error)) return false;
  // The second call to makeTables in a build that ran the first pass. This one sees the counts
  // with the examples and siblings added.
  Tables tables = makeTables(c, opt, summary.version);

  // ---- write into a temporary folder, then swap it in ----
  fs::path out = fs::absolute(opt.outDir).lexically_normal();
  // As for the scratch folder, a trailing slash is dropped: "build/dict/" becomes "build/dict",
  // and the work is done in "build/dict.building". Sharing a parent folder lets the swap at the
  // end be a plain rename.
  if (out.filename().empty()) out = out.parent_path();
  fs::path tmp = out;
  tmp += ".building";
  std::error_code ec;
  fs::remove_all(tmp, ec);
  fs::create_directories(tmp, ec);
  if (ec) {
    if (error) *error = "cannot create " + tmp.string() + ": " + ec.message();
    return false;
  }
  progress(log, "writing " + std::to_string(tables.size()) + " pairs into " + tmp.string());
  if (!writeTables(tmp, std::move(tables), c, opt, summary.pairs, error)) {
    fs::remove_all(tmp, ec);
    return false;
  }
  // Sense descriptions, semantic categories, Hanja forms, compound splits and the
  // dictionary-informed word lists replace the placeholders above where their sources
  // are present.
  if (opt.enrich) {
    EnrichOptions eo;
    eo.dataDir = opt.dataDir;
    eo.outDir = tmp.string();
    eo.progress = log;
    eo.corpus = &corpus;
    EnrichSummary es;
    std::string enrichError;
    if (buildEnrichmentPairs(eo, es, enrichError)) {
      for (const auto& p : es.pairs) {
        // A pair written again by the enrichment step takes over the entry of the same name, so
        // the summary lists it once, with its final size.
        auto it = std::find_if(summary.pairs.begin(), summary.pairs.end(),
                               [&](const PairSummary& x) { return x.name == p.name; });
        PairSummary ps{p.name, p.records, p.bodyBytes, p.indexBytes};
        if (it != summary.pairs.end()) *it = ps;
        else summary.pairs.push_back(ps);
      }
    } else if (opt.allowMissing) {
      // This covers any failure of the enrichment step, not just an absent source.
      summary.skipped["enrichment pairs not built (" + enrichError + ")"]++;
    } else {
      if (error) *error = "enrichment pairs: " + enrichError;
      fs::remove_all(tmp, ec);
      return false;
    }
  }
  {
    std::string why;
    const std::string cfg = (tmp / "vekcfg.txt").string();
    if (!writeOutputFile(cfg, dictionaryFolderSettings(), why)) {
      if (error) *error = "cannot write " + cfg + ": " + why;
      fs::remove_all(tmp, ec);
      return false;
    }
  }
  // Last, because it runs the rule chain on the finished dictionary.
  if (opt.attachmentModel) {
    AttachmentBuildSummary as;
    // allowMissing is not consulted here: a false result ends the build and the new folder is
    // discarded.
    if (!buildAttachmentModel(opt, tmp.string(), summary, as, error, log)) {
      fs::remove_all(tmp, ec);
      return false;
    }
  }
  fs::path old = out;
  old += ".old";
  // A leftover ".old" folder would make the rename below fail, since a directory cannot be renamed
  // onto one that is not empty.
  fs::remove_all(old, ec);
  if (fs::exists(out, ec)) {
    fs::rename(out, old, ec);
    if (ec) {
      if (error) *error = "cannot move the previous " + out.string() + " aside: " + ec.message();
      fs::remove_all(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, out, ec);
  if (ec) {
    if (error) *error = "cannot rename " + tmp.string() + " to " + out.string() + ": " + ec.message();
    std::error_code ec2;
    // Puts the previous dictionary back. A separate error code is used and not examined, because
    // on a first build there is nothing to restore and the failure has already been described in
    // *error. The new folder stays on disk until the next build clears it.
    fs::rename(old, out, ec2);
    return false;
  }
  fs::remove_all(old, ec);
  progress(log, "done: " + out.string());
  return true;
}

std::string formatSummary(const BuildSummary& s) {
  std::ostringstream o;
  o << "dictionary version " << s.version << "\n";
  o << "training: " << s.trainingSentences << " sentences, " << s.trainingEojeol
    << " eojeol used; " << s.excludedOverlap << " GSD train sentences dropped (also in dev/test)\n";
  o << "read: " << s.reading.sentences << " sentences, " << s.reading.eojeol << " eojeol\n";
  for (const auto& [k, v] : s.reading.skipped) o << "  skipped (reading) " << k << ": " << v << "\n";
  for (const auto& [k, v] : s.skipped) o << "  skipped " << k << ": " << v << "\n";
  for (const auto& [k, v] : s.lexiconEntries) o << "lexicon " << k << ": " << v << " entries\n";
  for (const auto& [k, v] : s.senseTraining) o << k << ": " << v << "\n";
  for (const auto& [k, v] : s.attachmentTraining) o << "attachment model: " << k << ": " << v << "\n";
  // Sorted in a copy, as the summary is const. The maps above need no sorting because they iterate
  // in key order.
  std::vector<PairSummary> pairs = s.pairs;
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const auto& p : pairs) {
    char buf[200];
    // snprintf cuts a row that does not fit in buf instead of writing past it. The casts match
    // %llu on platforms where uint64_t is a different type.
    std::snprintf(buf, sizeof buf, "%-24s %10zu records %12llu + %10llu bytes\n", p.name.c_str(),
                  p.records, static_cast<unsigned long long>(p.bodyBytes),
                  static_cast<unsigned long long>(p.indexBytes));
    o << buf;
  }
  return o.str();
}

}  // namespace pramek::builder

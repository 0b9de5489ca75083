// The dictionary builder: compiles the dictionary directory from the corpora and
// lexicons under a data folder.
#pragma once
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "builder/corpus.h"
#include "parser/attachment.h"

namespace pramek::builder {

struct BuildOptions {
  std::string dataDir;
  std::string outDir;
  int64_t limitSentences = 0;  // 0: every training sentence
  bool useLexicons = true;
  int threads = 0;  // 0: hardware concurrency
  bool enrich = true;  // sense, semantic, Hanja and compound pairs from the dictionary data
  // A source the options call for that cannot be read fails the build (see
  // missingSources); with allowMissing the build goes on without it and the summary
  // names it.
  bool allowMissing = false;
  // Context tables: a biAD key seen fewer than adMinCount times, or a biLD key seen fewer
  // than ldMinCount times, is left out (the engine then falls back to weaker evidence).
  int64_t adMinCount = 2;
  int64_t ldMinCount = 2;
  // biAD: with adDropLexiconBest, a record whose analyses are only the left word's best
  // lexicon analysis is left out (it would only repeat what the lexicon says).
  bool adDropLexiconBest = false;
  // biAD and firstA values: the context counts mixed with the word's own analysis shares
  // in the corpus, round(scale * (n + prior * share)); prior 0 and scale 1 keep the raw
  // counts. The first word's record is often a single sentence, hence its prior.
  double adPrior = 0;
  int64_t adScale = 1;
  double firstPrior = 2;
  int64_t firstScale = 10;
  // biLD values: observed over expected, pulled towards 1 by ldRatioPrior pseudo-counts,
  // times ldRatioScale (0: the raw count).
  double ldRatioScale = 3;
  double ldRatioPrior = 1;
  // biAF: the left word's own analysis shares mixed into each record's left entries with
  // this weight (0: the record's own relative frequencies).
  double afPrior = 0;
  // Weight multipliers of the widening lexicons (0 leaves a source out).
  int64_t komoranWordScale = 1;
  int64_t komoranIrregularScale = 1;
  int64_t preanalyzedWeight = 10;
  int64_t inflectionWeight = 1;
  // Weight of a proper noun of the seed lexicon's place, group and other proper-noun
  // files that no other source spells (0: leave them out).
  int64_t seedProperNounWeight = 1;
  // Weight per corpus occurrence of an ending chain re-spelled after 하 (0: none), so
  // that an unseen noun + 하다 + seen endings still has an ending key.
  int64_t hadaTailWeight = 1;
  // Surname and given-name syllable statistics from the lexicons' people, written into
  // ckma for the analyzer's name candidates (off: the analyzer guesses as without them).
  bool nameModel = true;
  // The nouns that follow proper nouns in training (대통령, 감독, 씨), written into firstA
  // for the tagger's proper_noun_context rule (off: no cue records).
  bool properNounCues = true;
  // A frequent noun never seen before a derivational suffix (친구 + 하/XSV) gets an
  // explicit connection record at this fraction of one occurrence, so that the tag-level
  // fallback does not treat it like an average noun. Applies where the expected count
  // under independence is at least unseenPairMinExpected; 0 disables.
  double unseenPairCount = 0.1;
  double unseenPairMinExpected = 10.0;
  // Homograph choice from the dictionary entries' example sentences (outside the held-out
  // tenth): each analyzed example counts this much in the model pairs next to its
  // headword's eojeol and in the lexicon for that eojeol (0 leaves the examples out).
  int64_t senseModelWeight = 3;
  int64_t senseLexiconWeight = 10;
  // The entries' example phrases (배를 타다) count as training examples too, with
  // their own weights.
  bool sensePhrases = true;
  // A second tenth of the homograph examples is kept out of training as well, for
  // choosing weights without looking at the held-out tenth.
  bool senseTuning = false;
  int64_t sensePhraseModelWeight = 3;
  int64_t sensePhraseLexiconWeight = 1;
  // Sibling candidates of every ambiguous homograph: score scale against the analysis
  // they come from, and how many per morpheme (0: none).
  double siblingScale = 0.5;
  int siblingLimit = 4;
  // The sentence-context sense model (the sense_context pair) from the same examples:
  // feature counts per phrase and per word of a homograph's definitions against one per
  // sentence, the most features kept per (lemma, tag), and the scoring weights written
  // into the pair ("alpha 0.1 tagger 1 ...", "" for the defaults).
  bool senseContext = true;
  double senseContextPhraseWeight = 1.0;
  double senseContextDefinitionWeight = 0.5;
  int senseContextMaxFeatures = 1000;
  bool senseContextHanja = true;
  bool senseContextDefinitionClasses = true;
  std::string senseContextWeights;
  // The learned attachment stage (the attachment_model pair), trained on the treebanks'
  // training trees against the rule chain of the dictionary just built.
  bool attachmentModel = true;
  AttachmentTrainingOptions attachment;
};

struct PairSummary {
  std::string name;
  std::size_t records = 0;
  uint64_t bodyBytes = 0;
  uint64_t indexBytes = 0;
};

struct BuildSummary {
  ReadStats reading;                       // corpus readers
  std::map<std::string, int64_t> skipped;  // later stages, by reason
  int64_t trainingSentences = 0;
  int64_t trainingEojeol = 0;
  int64_t excludedOverlap = 0;  // GSD train sentences also in dev or test
  std::map<std::string, int64_t> lexiconEntries;  // accepted entries per lexicon file
  std::map<std::string, int64_t> senseTraining;   // homograph examples and siblings
  std::map<std::string, int64_t> attachmentTraining;  // trees and arcs of the model
  std::vector<PairSummary> pairs;
  std::string version;
};

// Weight of one corpus occurrence; a KOMORAN entry counts 1 to 9 and a pre-analyzed
// eojeol as much as one occurrence, so corpus evidence dominates wherever there is any.
inline constexpr int64_t kCorpusWeight = 10;

// A source file the options call for that cannot be read, and what it gives.
struct MissingSource {
  std::string path;
  std::string gives;
};
std::vector<MissingSource> missingSources(const BuildOptions& options);

// The configuration written beside the pairs as vekcfg.txt: the shipped settings with
// VEK_DIR naming the folder the configuration is in.
std::string dictionaryFolderSettings();

// Builds into a temporary folder beside options.outDir and renames it into place,
// with a vekcfg.txt that uses it (pramek --config DIR/vekcfg.txt).
// Progress lines go to *log when given. False with *error on failure; the previous
// contents of outDir are then left as they were.
bool buildDictionary(const BuildOptions& options, BuildSummary& summary, std::string* error,
                     std::ostream* log = nullptr);

// The summary as text (records and bytes per pair, skips by reason).
std::string formatSummary(const BuildSummary& summary);

// Training sentences (GSD train without dev/test overlap, KAIST outside the dev and
// test documents), in a fixed order.
bool loadTrainingCorpus(const std::string& dataDir, std::vector<CorpusSentence>& out,
                        BuildSummary& summary, std::string* error);

}  // namespace pramek::builder

// The enrichment pairs of the dictionary directory: sense descriptions (wsd_info and its
// UTF-16 twin), semantic categories, Hanja forms (both pairs), compound splits, and the
// parser's and tagging rules' word lists (predicate_patterns, hadaNNG2.txt,
// wagwa-des-noun-verb.txt). Record builders are pure functions of their sources; keys
// are CP949 (UTF-16LE in the _UCS2LE pairs) and every list is sorted by key bytes.
#pragma once
#include <cstdint>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "builder/corpus.h"
#include "builder/enrich_senses.h"
#include "builder/enrich_sources.h"
#include "lexicon/pair_writer.h"

namespace pramek::builder {

struct EnrichOptions {
  std::string dataDir;  // the shared data folder (dictionary/, lexicons/, corpora/, semantic/)
  std::string outDir;   // where the pairs and word lists are written
  std::string hanjaWordList = "/usr/share/libhangul/hanja/hanja.txt";
  std::string unihanMappings = "/usr/share/unicode/Unihan_OtherMappings.txt.bz2";
  std::string wordnetNouns = "/usr/share/wordnet/data.noun";
  std::ostream* progress = &std::cerr;
  // UTF-8 lemmas (no sense suffix) the main lexicon holds. When given, words known
  // only from the Hanja word list or WordNet are kept only if the lexicon has them.
  const std::set<std::string>* lexiconLemmas = nullptr;
  // Training sentences for the corpus-derived lists; when null they are read from
  // dataDir with loadTrainingCorpus.
  const std::vector<CorpusSentence>* corpus = nullptr;
};

struct EnrichPairSummary {
  std::string name;
  std::size_t records = 0;
  uint64_t bodyBytes = 0;
  uint64_t indexBytes = 0;
};

struct EnrichSummary {
  EnrichCounts counts;  // skipped input and repairs, by reason
  std::vector<EnrichPairSummary> pairs;  // word lists too (records = lines, index 0)
  double seconds = 0;
};

// --- record builders -------------------------------------------------------------

// Label of a sense of `lemma`: its first Hanja spelling that matches the reading and
// that CP949 holds, else the first words of its definition; never contains ':'.
std::string senseLabel(const Homograph& h, const std::string& lemma);

// wsd_info: "lemma__NN/TAG" -> "label:definition".
std::vector<PairRecord> wsdInfoRecords(const SenseInventory& senses, EnrichCounts& counts);

// The _UCS2LE twin of a CP949 pair: keys and values converted unit for unit.
std::vector<PairRecord> wideTwin(const std::vector<PairRecord>& records);

// semantic_ctg: "lemma__NN" of every noun -> 의미 범주, else 주제 및 상황 범주, else the
// WordNet class of the lemma (only where the lemma has one noun homograph, or none).
std::vector<PairRecord> semanticRecords(const SenseInventory& senses,
                                        const std::map<std::string, std::string>& wordnet,
                                        const std::set<std::string>* lexiconLemmas,
                                        EnrichCounts& counts);

// The level of a Hanja spelling: 3 when every Hanja in it is one of the basic
// education characters, -1 (no level) otherwise.
int hanjaLevel(const std::u16string& form, const std::set<char32_t>& basic);

// True when `form` spells `reading` syllable for syllable: same length in UTF-16 units,
// every position a BMP Hanja or the reading's own syllable, at least one Hanja.
bool formMatchesReading(const std::u16string& form, const std::u16string& reading);

// hanja_mapping ("lemma__NN" -> "FORM[ LEVEL]") and hanja_mapping2_UCS2LE (-> "F1 F2 F3
// F4[ LEVEL]", '-' for a missing form): the entries' origins for nouns, affixes and
// determiners; for lemmas the entries lack, the word list's form when it is the only one.
void hanjaRecords(const SenseInventory& senses,
                  const std::map<std::string, std::vector<std::string>>& wordList,
                  const std::set<char32_t>& basic, const std::set<std::string>* lexiconLemmas,
                  std::vector<PairRecord>& narrow, std::vector<PairRecord>& wide,
                  EnrichCounts& counts);

// separate_compound: "word/TAG" -> "part/TAG+part/TAG" from the seed compounds, then the
// standard dictionary's spacing marks (국가^안전^보장^회의) where every part is a noun of
// the inventory. `spaced` holds (lemma as written with ^, tag).
std::vector<PairRecord> compoundRecords(const std::vector<CompoundSource>& seeds,
                                        const std::vector<std::pair<std::string, std::string>>& spaced,
                                        const SenseInventory& senses, EnrichCounts& counts);

// predicate_patterns: verb morpheme text -> the particles (lemmas of the last morpheme,
// tags JKS JKC JKO JKB) its dependents end in, most frequent first, kept when seen at
// least `minCount` times and in at least `minShare` of the verb's case-marked dependents.
// With `senses`, verbs carry the homograph numbers the lexicon gives them.
std::vector<PairRecord> predicatePatternRecords(const std::vector<CorpusSentence>& corpus,
                                                EnrichCounts& counts, int64_t minCount = 2,
                                                double minShare = 0.02,
                                                const SenseInventory* senses = nullptr);

// hadaNNG2.txt lines "noun/NNG form" (CP949): the 하다-verb forms of a noun, from the
// corpus (stem-merged 공부하/VV after a noun 공부) and the entries (verb 공부하다 beside
// noun 공부), most frequent form first.
std::vector<std::string> hadaFormLines(const std::vector<CorpusSentence>& corpus,
                                       const SenseInventory& senses, EnrichCounts& counts);

// wagwa-des-noun-verb.txt words (CP949 "lemma/TAG"): heads (first morpheme NNG, VV or VA)
// of dependents ending in 와/과 tagged JKB in the corpus, seen at least twice, plus the
// predicates that the entries' phrases show after "X와"/"X과" (친구와 싸우다).
std::vector<std::string> wagwaWordLines(const std::vector<CorpusSentence>& corpus,
                                        const std::vector<std::string>& phrases,
                                        const SenseInventory& senses, EnrichCounts& counts);

// --- writing ------------------------------------------------------------------

// Writes records (sorted here) as outDir/name.dic/.idx and fills *summary.
bool writeEnrichPair(const std::string& outDir, const std::string& name,
                     std::vector<PairRecord> records, EnrichPairSummary* summary, std::string& error);
// Writes lines, in the given order, as outDir/name through a temporary file.
bool writeWordList(const std::string& outDir, const std::string& name,
                   std::vector<std::string> lines, EnrichPairSummary* summary, std::string& error);

// Every pair above from the sources under opt.dataDir and the Debian data files, into
// opt.outDir. Progress lines go to opt.progress. A group of pairs whose sources are
// absent is skipped and noted in summary.counts ("enrich: ... not built, cannot read
// ..."). False with `error` when the entries cannot be read, a source is unreadable
// half-way, or a file cannot be written.
bool buildEnrichmentPairs(const EnrichOptions& opt, EnrichSummary& summary, std::string& error);

// Standalone entry points, one per pair group (each reads only the sources it needs
// and fails when one of them cannot be read).
bool buildWsdInfoPairs(const EnrichOptions& opt, EnrichSummary& summary, std::string& error);
bool buildSemanticPair(const EnrichOptions& opt, EnrichSummary& summary, std::string& error);
bool buildHanjaPairs(const EnrichOptions& opt, EnrichSummary& summary, std::string& error);
bool buildCompoundPair(const EnrichOptions& opt, EnrichSummary& summary, std::string& error);
bool buildCorpusLists(const EnrichOptions& opt, EnrichSummary& summary, std::string& error);

// The summary as text: records and bytes per pair, skips by reason, time.
std::string formatEnrichSummary(const EnrichSummary& summary);

}  // namespace pramek::builder

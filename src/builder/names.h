// The name model: surname and given-name syllable statistics of Korean personal names,
// against the syllables of common nouns, written as ckma records that the analyzer reads
// to propose a proper noun for an unknown surname + one or two syllables.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "builder/counting.h"
#include "lexicon/pair_writer.h"

namespace pramek::builder {

// Counts gathered from the lexicons (UTF-8 syllables).
struct NameCounts {
  std::map<std::string, int64_t> surname, first, last, background;
  int64_t people = 0;  // person entries counted
  int64_t nouns = 0;   // common-noun entries counted
};

// Adds a person entry (surname + two syllables); false when it is not of that shape.
bool addPersonEntry(NameCounts& counts, const std::string& utf8);
// Adds the syllables of a common noun of two to four syllables to the background.
bool addBackgroundNoun(NameCounts& counts, const std::string& utf8);

// Reads KOMORAN's morpheme list: its NNP entries of three syllables that start with a
// surname and are not a place, group or other proper noun of the seed lexicon's lists are
// people; its NNG entries are the background. Missing files count nothing.
NameCounts countNames(const std::string& komoranWordPath, const std::string& seedDir,
                      std::map<std::string, int64_t>& skipped);

// The ckma records of the model (CP949 keys): "name:" + syllable holds
// `4 S n F n L n B n` (as a surname, as the first and last given-name syllable, in the
// background), "name:" alone the totals. Empty when no person was counted.
std::vector<PairRecord> nameModelRecords(const NameCounts& counts);

// What an eojeol that is one noun alone was in training, counted by the noun the next
// eojeol starts with (UTF-8 lemma without its homograph number): a proper noun (shaped
// like a person: a surname alone or a surname + two syllables) or a common noun.
struct CueCounts {
  int64_t proper = 0, people = 0, common = 0;
};
std::map<std::string, CueCounts> countProperNounCues(const std::vector<CorpusSentence>& corpus);

// The firstA records of the cues (see tagger/name_context.h): the nouns after which a
// noun alone was a proper noun at least as often as a common noun, and a person at least
// kLeastCue times and in at least half of the proper nouns (대통령, 감독, not 전투 or
// 스타디움, after which GSD writes most unknown names as common nouns); the bare prefix
// holds the totals over all nouns. Empty when no noun qualifies.
inline constexpr int64_t kLeastCue = 3;
std::vector<PairRecord> properNounCueRecords(const std::map<std::string, CueCounts>& counts);

// The seed lexicon's proper-noun files taught to the lexicon: places, stations,
// addresses, groups and other proper nouns. Its encyclopedia titles are left out: many
// are common-noun concepts (잉여가치, 종교개혁) that the treebanks write as NNG.
inline constexpr const char* kSeedProperNounFiles[] = {
    "Place.csv", "Place-station.csv", "Place-address.csv", "Group.csv", "NNP.csv"};

// Adds the NNP entries of those files under seedDir as noun pieces of weight w, for
// spellings of two or more Hangul syllables that ckma has no analysis of yet. Returns
// how many were added; missing files add nothing.
int64_t addSeedProperNouns(KeyCounts& ckma, const std::string& seedDir, int64_t w,
                           std::map<std::string, int64_t>& skipped);

}  // namespace pramek::builder

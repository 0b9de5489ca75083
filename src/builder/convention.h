// Noun segmentation as the Sejong-convention sources write it. KAIST writes many nouns
// whole that GSD and the pre-analyzed eojeol list cut into known nouns and affixes
// (생산수단, 객관성, 대규모); the KAIST reader rewrites them from the evidence of those
// sources, so that training and the KAIST gold follow one convention.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "builder/corpus.h"

namespace pramek::builder {

class SegmentationEvidence {
 public:
  // One eojeol analysis of a Sejong-convention source (GSD train, pre-analyzed eojeol).
  void addSejong(const std::vector<CorpusMorpheme>& ms);
  // A noun a lexicon of the convention lists whole (KOMORAN's NNG and NNP entries):
  // lexicalised, never cut.
  void addLexicalised(const std::string& lemma);
  // Derives the affix rates; call once after the last add.
  void finish();

  // The split of a KAIST noun (UTF-8, one morpheme) the evidence gives, or empty when
  // it stays whole.
  std::vector<CorpusMorpheme> split(const CorpusMorpheme& noun) const;
  // The one noun the sources write for the common nouns and affixes ms[i..i+n) of a
  // KAIST token (노동/NNG+조합/NNG -> 노동조합/NNG), as {n, noun}; {0, {}} when none.
  std::pair<std::size_t, CorpusMorpheme> joined(const std::vector<CorpusMorpheme>& ms,
                                                std::size_t i) const;
  // The one verb the sources write for the chain verb + 아/어 + auxiliary that starts at
  // ms[i] (이루/VV+어/EC+지/VX -> 이루어지/VV), or empty when they write it apart at least
  // as often. `form` is the eojeol the chain is spelled in (이루어졌다, 가져왔다).
  std::vector<CorpusMorpheme> wholeVerb(const std::vector<CorpusMorpheme>& ms, std::size_t i,
                                        const std::string& form) const;

  bool empty() const { return writes_.empty(); }

  // Thresholds of the productive rules.
  static constexpr double kAffixRate = 0.5;   // share of the affix's uses written apart
  static constexpr int64_t kAffixUses = 3;    // uses written apart at least

 private:
  std::vector<CorpusMorpheme> asWritten(const std::string& lemma) const;
  std::vector<CorpusMorpheme> byAffix(const std::u16string& w) const;
  std::vector<CorpusMorpheme> byCompound(const std::u16string& w) const;
  bool knownNoun(const std::string& lemma, std::string* tag = nullptr) const;

  // Concatenated lemmas of a nominal run -> its analysis in the sources -> count.
  std::unordered_map<std::string, std::map<std::string, int64_t>> writes_;
  // Nouns the sources write whole, with their most frequent tag.
  std::unordered_map<std::string, std::map<std::string, int64_t>> nouns_;
  std::unordered_set<std::string> lexicalised_;
  // Verbs and adjectives the sources write whole -> tag -> count; chains they write apart,
  // keyed "verb+auxiliary" -> count.
  std::unordered_map<std::string, std::map<std::string, int64_t>> verbs_;
  std::unordered_map<std::string, int64_t> chains_;
  // Affix -> (uses written apart after/before a noun, whole nouns that end/start with it).
  std::unordered_map<std::string, std::pair<int64_t, int64_t>> suffix_, prefix_;
};

// The evidence of the data folder a KAIST file sits in (DATA/corpora/kaist/FILE): GSD
// train without its held-out overlap, the pre-analyzed eojeol and KOMORAN's nouns.
// Loaded once per folder; null when the folder has no GSD train.
const SegmentationEvidence* evidenceForKaistFile(const std::string& path);

// Rewrites the nouns of one converted KAIST token in place, and with its surface `form`
// its verb chains; returns how many were rewritten.
int applySegmentation(std::vector<CorpusMorpheme>& ms, const SegmentationEvidence& ev,
                      const std::string& form = "");

}  // namespace pramek::builder

// Readers of the training and evaluation corpora. Everything here is UTF-8; the
// conversion to the engine's CP949 happens when dictionary keys are made.
#pragma once
#include <cstdint>
#include <istream>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

namespace pramek::builder {

class SegmentationEvidence;

struct CorpusMorpheme {
  std::string lemma;  // may carry a sense suffix (__NN) after normalisation
  std::string tag;    // Sejong tag
  bool operator==(const CorpusMorpheme&) const = default;
};

struct CorpusEojeol {
  std::string surface;
  std::vector<CorpusMorpheme> morphemes;
  int head = -1;  // index of the head eojeol in the sentence, -1 for the root or unknown
  // Kept only when the reader is asked to keep unreadable eojeol: the surface is known,
  // the analysis is not (morphemes empty).
  bool unreadable = false;
};

struct CorpusSentence {
  std::string id;
  std::string text;  // the "# text" line when there is one
  std::vector<CorpusEojeol> eojeol;
};

// Counts of what a reader met and what it skipped, by reason. A malformed line makes
// its whole sentence unusable: the line is counted under its reason and the sentence
// under "sentence dropped".
struct ReadStats {
  int64_t sentences = 0;  // sentences delivered
  int64_t eojeol = 0;     // eojeol delivered
  std::map<std::string, int64_t> skipped;
  void skip(const std::string& reason, int64_t n = 1) { skipped[reason] += n; }
  void add(const ReadStats& o);
};

enum class CorpusFormat {
  Sejong,  // CoNLL-U with LEMMA = '+'-joined morphemes and XPOS = their Sejong tags
  Kaist,   // CoNLL-U whose column 10 holds lemma/kaisttag+..., spaces before punctuation
};

// Reads a whole CoNLL-U stream. Never throws on bad input; returns the sentences that
// were read completely and sound.
// With keepUnreadable a malformed token no longer drops its sentence: its eojeol is kept
// with `unreadable` set (and counted as "eojeol kept unreadable"), so that a gold file
// can still score the rest of the sentence. A token of a word split by a typing space
// (deprel goeswith, no tag) makes the eojeol it belongs to unreadable too.
// With `segmentation`, the nouns of KAIST tokens are cut as that evidence says
// (convention.h).
std::vector<CorpusSentence> readConllu(std::istream& in, CorpusFormat format, ReadStats& stats,
                                       const std::string& idPrefix = "",
                                       bool keepUnreadable = false,
                                       const SegmentationEvidence* segmentation = nullptr);
// The sentence-id prefix of a file's sentences: KAIST files have no sent_id, so their
// sentences are named after the file ("M2TA_064:"); other formats keep their own ids.
std::string sentenceIdPrefix(const std::string& path, CorpusFormat format);
// File form; false with a message when the file cannot be opened. A KAIST file is read
// with the segmentation evidence of the data folder it sits in.
bool readConlluFile(const std::string& path, CorpusFormat format,
                    std::vector<CorpusSentence>& out, ReadStats& stats, std::string* error,
                    bool keepUnreadable = false);

// Learner data often gives only the stem as the lemma of a stem + ending token
// (싶습니다: lemma 싶, tags VX+EF). For one lemma and two tags the ending is read off
// the surface: what follows the stem (싶+습니다), a final consonant the stem's last
// syllable took (하+ㄴ다 for 한다), or the 여 of a contracted 하 (하+여 for 해). False
// when the surface does not show the ending that way.
bool recoverEnding(const std::string& form, std::vector<std::string>& lemmas,
                   std::size_t tagCount);

// True when every morpheme tag belongs to the Sejong tag set the engine works with
// (learner tags NF, NV, NA included).
bool isSejongTag(const std::string& tag);

// The fields of a line cut at every `sep` (empty fields kept).
std::vector<std::string> splitOn(const std::string& s, char sep);

// KAIST tags to Sejong tags (the table is in corpus.cpp and dict/README.md). Some
// conversions look at the lemma or merge morphemes (the adverb suffix 히 joins its
// stem into one MAG, written as `form` spells it when the stem changes: 다르+이 ->
// 달리). False with *reason when a tag is outside the KAIST set.
bool convertKaist(const std::vector<CorpusMorpheme>& kaist, std::vector<CorpusMorpheme>& out,
                  std::string* reason, const std::string& form = {});

// The plain text of a sentence: its eojeol joined by single spaces.
std::string sentenceText(const CorpusSentence& s);

// The held-out parts every model trains without. The texts of the GSD dev and test
// sentences under `gsdDir` (a GSD training sentence with one of them is left out), and the
// KAIST files under `kaistDir` outside its dev and test document lists, sorted.
std::unordered_set<std::string> gsdHeldOutTexts(const std::string& gsdDir);
std::vector<std::string> kaistTrainingFiles(const std::string& kaistDir);

}  // namespace pramek::builder

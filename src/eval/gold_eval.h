// Scoring of system analyses against hand-tagged text, per eojeol. Gold and system
// strings are UTF-8 analysis strings (lemma/TAG joined by '+').
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "builder/corpus.h"

namespace pramek::builder {

struct GoldEojeol {
  std::string surface;
  std::string analysis;
  bool scored = true;  // false: the gold file gives no usable analysis (still analyzed)
};

struct GoldSentence {
  std::string id;
  std::vector<GoldEojeol> eojeol;
  std::string text() const;  // surfaces joined by single spaces
};

enum class GoldFormat {
  Conllu,  // GSD / KSL: LEMMA + XPOS, eojeol rebuilt from SpaceAfter=No
  Kaist,   // KAIST column 10, converted to Sejong tags
};

// Reads a gold CoNLL-U file. A malformed token leaves its eojeol unscored (the rest of
// the sentence is scored); what could not be read is counted in stats.
bool readGoldConllu(const std::string& path, GoldFormat format, std::vector<GoldSentence>& out,
                    ReadStats& stats, std::string* error);
// One sentence per line in two files: the plain text (eojeol separated by blanks) and
// its tagged line (one analysis per eojeol, in order). A line pair whose counts differ
// is skipped and counted.
bool readGoldTagged(const std::string& textPath, const std::string& taggedPath,
                    std::vector<GoldSentence>& out, ReadStats& stats, std::string* error);
std::vector<GoldSentence> goldFromCorpus(const std::vector<CorpusSentence>& corpus);

// What the system gives for one eojeol.
struct SystemEojeol {
  std::string analysis;
  int32_t status = 0;  // EojeolStatus: 0 noHan, 1 FWD, 2 Guess, 3 uk
  bool hasSymbol = false;
};
// Analyzes one sentence (UTF-8 text, eojeol separated by single spaces).
using AnalyzeSentence = std::function<std::vector<SystemEojeol>(const std::string& text)>;

struct EvalCounts {
  int64_t eojeol = 0;
  int64_t exact = 0;           // after normalisation
  int64_t exactForgiving = 0;  // also forgiving 았/었, 아/어, 였/여
  int64_t goldMorphemes = 0;
  int64_t systemMorphemes = 0;
  int64_t matchedMorphemes = 0;
  void add(const EvalCounts& o);
  double exactRate() const;
  double forgivingRate() const;
  double precision() const;
  double recall() const;
  double f1() const;
};

struct EvalReport {
  int64_t sentences = 0;  // scored
  EvalCounts all;
  std::map<std::string, EvalCounts> byStatus;  // "FWD", "Guess", "uk", "noHan"
  EvalCounts withSymbol, withoutSymbol;
  std::vector<std::pair<std::string, int64_t>> confusions;  // "gold => system", count
  int64_t outOfStep = 0;  // sentences whose eojeol counts differ (not scored)
  int64_t unscoredEojeol = 0;  // gold eojeol without a usable analysis
  std::vector<std::string> outOfStepNotes;
};

// How a scoring run compares.
struct EvalOptions {
  // Off by default. On, scoring also applies the convention mapping (the rules the
  // builder applies to its training data, and MAJ as MAG) to gold and system alike.
  bool conventionMapping = false;
  std::size_t confusionLimit = 30;  // confusions kept in the report
};

// The normalisation applied to gold and system alike before comparing; the surface
// decides how symbol, number and foreign-letter runs are written.
std::string normaliseForScoring(const std::string& surface, const std::string& analysis,
                                bool conventionMapping = false);
// Part of that mapping: an EC that closes the sentence (only symbols after it in its
// last eojeol) or stands before a quotation mark becomes EF.
std::string mapFinalEnding(const std::string& analysis, bool lastInSentence);
// The text that describes that normalisation (for --help).
std::string normalisationDescription();

// Scores one eojeol.
EvalCounts scoreEojeol(const std::string& surface, const std::string& gold,
                       const std::string& system, bool conventionMapping = false);

// With errorLines, every wrong eojeol is listed as
// "sentence id TAB surface TAB status TAB gold TAB system" (normalised strings).
EvalReport evaluate(const std::vector<GoldSentence>& gold, const AnalyzeSentence& analyze,
                    const EvalOptions& options = {},
                    std::vector<std::string>* errorLines = nullptr);
std::string formatReport(const EvalReport& report);

}  // namespace pramek::builder

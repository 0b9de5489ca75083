/*
 * Owns the process-wide dictionary set behind one pointer and turns the problems met while loading
 * it into lines a user can read. The accessors lend the installed set without giving up ownership,
 * so a pointer or reference taken earlier dangles once another set is installed.
 * describePairProblem builds its line with the help of pairLoss, and withoutPairProblemLines takes
 * the matching loader lines out of the error text, so that a file is not reported twice.
 */
#include "core/dictionary_set.h"

#include <map>

namespace pramek {
namespace {
std::unique_ptr<DictionarySet> g_set;
}  // namespace

DictionarySet* dictionarySetOrNull() { return g_set.get(); }

// Dereferences without a check, so a set must be installed first; use dictionarySetOrNull where
// that is uncertain.
DictionarySet& dictionarySet() { return *g_set; }

void installDictionarySet(std::unique_ptr<DictionarySet> set) { g_set = std::move(set); }

std::string pairLoss(const std::string& name) {
  static const std::map<std::string, std::string> losses = {
      {"ckma", "the analyzer's lexicon: no eojeol can be analyzed"},
      {"nounAttributeM", "the noun attributes (Noun_Attribute)"},
      {"separate_compound", "the compound-noun splits (separate_compound)"},
      {"hadaVerb", "the 하다-verb rewriting (hadaVerb)"},
      {"wsd_info", "the sense labels"},
      {"wsd_info_UCS2LE", "the sense labels of wide output"},
      {"semantic_ctg", "the semantic categories (CATE)"},
      {"hanja_mapping", "the Hanja spellings (hangul_to_hanja)"},
      {"hanja_mapping2_UCS2LE", "the Hanja spellings of wide output (hangul_to_hanja)"},
      {"predicate_patterns", "the dependency parser's predicate patterns"},
      {"firstA", "the tagger's table of first eojeol: sentence starts are tagged by lexicon scores alone"},
      {"biAD", "the tagger's eojeol-to-next-morpheme table (useAD)"},
      {"biLD", "the tagger's morpheme-pair table (useLD)"},
      {"biAF", "the tagger's eojeol-pair table (useAF)"},
      {"biEF", "the tagger's eojeol-ending-pair table (useEF)"},
      {"biFF", "the tagger's noun-verb table (useFF)"},
  };
  auto it = losses.find(name);
  return it == losses.end() ? std::string() : it->second;
}

std::string describePairProblem(const PairProblem& p) {
  std::string line = p.damaged ? "dictionary file " + p.path + " is damaged: " + p.why
                               : "dictionary file " + p.path + " is missing";
  const std::string loss = pairLoss(p.pair);
  if (!loss.empty()) line += "; without it the analysis would lose " + loss;
  if (p.damaged) line += "; accept_damaged_dict 1 loads it anyway";
  return line;
}

std::string withoutPairProblemLines(const std::string& errors, const std::vector<PairProblem>& problems) {
  std::string out;
  std::size_t start = 0;
  while (start < errors.size()) {
    std::size_t end = errors.find('\n', start);
    // `end` takes in the '\n', which is why the texts compared below carry their "\r\n"; a last
    // line without a newline runs to the end of the text.
    end = end == std::string::npos ? errors.size() : end + 1;
    const std::string line = errors.substr(start, end - start);
    bool covered = false;
    for (const PairProblem& p : problems) {
      // The two load failures are compared whole, the damage line only up to its colon because the
      // reason after it varies.
      if (line == "loadIndex " + p.path + " fail\r\n" || line == "loadDic " + p.path + " fail\r\n" ||
          line.rfind("damaged dictionary file " + p.path + ": ", 0) == 0) {
        covered = true;
        break;
      }
    }
    if (!covered) out += line;
    start = end;
  }
  return out;
}

}  // namespace pramek

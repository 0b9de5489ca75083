/*
 * Re-weights candidate scores between neighbouring eojeol and then picks the best candidate of
 * each. tagByPairs takes one greedy choice to find the adverbs, walks the pairs from right to left
 * through reweightPair, and chooses again from the changed scores. Scores are edited in place, so
 * each pair starts from what the pair to its right left behind. That direction matters: a biAF hit
 * replaces the left scores but multiplies the right ones, so walking the other way would overwrite
 * evidence already gathered. The parsed tables live in the model's scratch storage and are
 * overwritten by the next parse.
 */
#include "tagger/pairwise.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/config.h"
#include "tagger/lattice.h"
#include "tagger/model.h"

namespace pramek {
namespace {

bool lead(unsigned char b) { return b >= 0x80; }

// The first morpheme: its first byte (character) always, then up to the next '+' that is
// not the trail byte of a two-byte character.
std::string_view firstMorpheme(std::string_view a) {
  if (a.empty()) return a;
  std::size_t i = lead(static_cast<unsigned char>(a[0])) ? 2 : 1;
  while (i < a.size()) {
    const unsigned char b = static_cast<unsigned char>(a[i]);
    if (lead(b))
      i += 2;
    else if (b == '+')
      break;
    else
      ++i;
  }
  // A lead byte at the very end moves i one past the end, hence the min.
  return a.substr(0, std::min(i, a.size()));
}

// The last morpheme: after the last '+' that follows a single-byte character and does
// not introduce a symbol tag ("+/S..." is a '+' symbol morpheme).
std::string_view lastMorpheme(std::string_view a) {
  // Position 0 is not tested, so a '+' opening the analysis is not a separator. In "3/SN++/SW" the
  // second '+' is skipped because "/S" follows it, and the first one cuts, giving "+/SW".
  for (std::size_t p = a.size(); p-- > 1;) {
    if (a[p] != '+' || lead(static_cast<unsigned char>(a[p - 1]))) continue;
    if (a.substr(p + 1, 2) == "/S") continue;
    return a.substr(p + 1);
  }
  return a;
}

std::string_view tagOf(std::string_view text) {
  // The last slash counts, so for a whole analysis this is the tag of its last morpheme, and a
  // slash inside a lemma does no harm.
  const std::size_t slash = text.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : text.substr(slash + 1);
}

bool tagStarts(std::string_view text, char c) {
  const std::string_view t = tagOf(text);
  return !t.empty() && t[0] == c;
}

std::string_view verbStem(std::string_view text) {
  // Stops at the first single-byte character, so both a sense number and the tag fall away:
  // 되__01/VV gives 되. Text that starts with a single-byte character gives an empty stem.
  std::size_t i = 0;
  while (i + 1 < text.size() && lead(static_cast<unsigned char>(text[i]))) i += 2;
  return text.substr(0, i);
}

// Both helpers count bytes: four bytes are two Hangul syllables in CP949, and a shorter string
// passes whole.
std::string_view firstBytes(std::string_view s) { return s.substr(0, 4); }
std::string_view lastBytes(std::string_view s) { return s.size() <= 4 ? s : s.substr(s.size() - 4); }

void addStem(std::vector<std::string>& stems, std::string_view stem) {
  // First-seen order is kept because lookups try the stems in order; a duplicate would make
  // nounVerbStep add the same record twice.
  for (const std::string& s : stems)
    if (s == stem) return;
  stems.emplace_back(stem);
}

// analysis == prefix + "+" + entry (or == entry without a prefix).
bool equalsPrefixed(std::string_view analysis, std::string_view prefix, bool hasPrefix,
                    std::string_view entry) {
  if (!hasPrefix) return analysis == entry;
  // The length test must come first: it keeps the index at prefix.size() in range.
  return analysis.size() == prefix.size() + 1 + entry.size() &&
         analysis.substr(0, prefix.size()) == prefix && analysis[prefix.size()] == '+' &&
         analysis.substr(prefix.size() + 1) == entry;
}

std::size_t bestIndex(const CandidateList& list) {
  // Returns 0 for an empty list too, so callers check for emptiness before indexing.
  std::size_t best = 0;
  for (std::size_t i = 1; i < list.size(); ++i)
    if (list[i].score > list[best].score) best = i;
  return best;
}


// The noun morpheme of an analysis: from the second-to-last morpheme back to the first,
// the first tagged N* or X*. Cut the way parseMorphemes cuts (a malformed morpheme ends
// the list).
bool nounMorpheme(const std::string& analysis, Morpheme& out) {
  std::vector<Morpheme> list;
  for (std::string_view piece : splitAnalysis(analysis)) {
    Morpheme m;
    m.text.assign(piece);
    const bool ok = parseMorpheme(m);
    list.push_back(std::move(m));
    if (!ok) break;
  }
  // Starts at the second-to-last morpheme: a list of three visits 1, then 0, while a list of one
  // visits nothing and yields no noun.
  for (std::size_t j = list.size() >= 2 ? list.size() - 1 : 0; j-- > 0;) {
    const std::string& t = list[j].tag;
    if (!t.empty() && (t[0] == 'N' || t[0] == 'X')) {
      out = std::move(list[j]);
      return true;
    }
  }
  return false;
}

// The noun-verb step over biFF.
PairOutcome nounVerbStep(TaggingModel& model, EojeolRecord& left, EojeolRecord& right,
                         PairOutcome outcome) {
  if (left.candidates.empty()) return outcome;
  if (!tagStarts(left.candidates[bestIndex(left.candidates)].analysis, 'J')) return outcome;

  // Must precede the loop below: hasVerb is indexed by the sorted order, and the two stems kept
  // are the first distinct ones in that order.
  std::stable_sort(right.candidates.begin(), right.candidates.end(), scoreBefore);
  std::vector<std::string> stems;
  std::vector<char> hasVerb(right.candidates.size(), 0);
  for (std::size_t i = 0; i < right.candidates.size(); ++i) {
    const std::string_view f = firstMorpheme(right.candidates[i].analysis);
    if (!tagStarts(f, 'V')) continue;
    hasVerb[i] = 1;
    if (stems.size() < 2) addStem(stems, verbStem(f));
  }
  if (stems.empty()) return outcome;

  std::vector<std::string> nouns(left.candidates.size());
  std::vector<char> hasNoun(left.candidates.size(), 0);
  std::string nounKey;
  bool keyFound = false;
  for (std::size_t i = 0; i < left.candidates.size(); ++i) {
    Morpheme m;
    if (!nounMorpheme(left.candidates[i].analysis, m)) continue;
    hasNoun[i] = 1;
    nouns[i] = m.text;
    // The key comes from the first left candidate with a noun, in list order; the other candidates
    // are still compared by their own full noun text.
    if (!keyFound) {
      nounKey = lemmaWithoutSense(m);
      keyFound = true;
    }
  }

  // Copies, because the parsed entries may view buffer, which the lookup for the second stem can
  // overwrite.
  std::vector<std::pair<std::string, double>> leftTable, rightList;
  std::string key, buffer;
  auto& le = model.scratch.left;
  auto& re = model.scratch.right;
  for (const std::string& stem : stems) {
    key = nounKey + " " + stem;
    std::string_view value;
    if (!model.lookupModelRecord(ModelPair::biFF, key, value, buffer)) continue;
    // A biEF outcome is kept; biFF evidence shows in the result only when nothing else was found.
    if (outcome == PairNone) outcome = PairNounVerb;
    parseWeightedList(value, le, re);
    for (const WeightedEntry& e : le) {
      // Weights of the same noun add up over the stems: 0.2 and 0.3 give 0.5, a factor of about
      // 0.73. The right entries are not merged, so the first match counts.
      auto it = std::find_if(leftTable.begin(), leftTable.end(),
                             [&](const auto& p) { return p.first == e.text; });
      if (it == leftTable.end())
        leftTable.emplace_back(std::string(e.text), e.weight);
      else
        it->second += e.weight;
    }
    for (const WeightedEntry& e : re) rightList.emplace_back(std::string(e.text), e.weight);
  }
  if (leftTable.empty()) return outcome;

  auto factor = [](const std::vector<std::pair<std::string, double>>& table, std::string_view text) {
    for (const auto& p : table)
      if (p.first == text) return std::pow(p.second, 0.45);
    // The miss factor equals that of a listed weight of about 0.21.
    return 0.5;
  };
  for (std::size_t i = 0; i < left.candidates.size(); ++i)
    if (hasNoun[i]) left.candidates[i].score *= factor(leftTable, nouns[i]);
  for (std::size_t i = 0; i < right.candidates.size(); ++i)
    if (hasVerb[i])
      right.candidates[i].score *= factor(rightList, firstMorpheme(right.candidates[i].analysis));
  return outcome;
}

}  // namespace

void chooseGreedy(const Sentence& sentence, TaggedSentence& tagged) {
  tagged.clear();
  for (const EojeolRecord* e : sentence) {
    if (e->candidates.empty())
      tagged.emplace_back();
    else
      tagged.push_back(e->candidates[bestIndex(e->candidates)]);
  }
}

PairOutcome reweightPair(TaggingModel& model, EojeolRecord& left, EojeolRecord& right, double x,
                         double y) {
  const Config& cfg = model.context.cfg();
  const std::string_view prefix = firstBytes(right.surface);

  std::vector<std::string> stems;
  for (const Candidate& c : right.candidates) {
    const std::string_view f = firstMorpheme(c.analysis);
    if (!tagStarts(f, 'V')) continue;
    const std::string_view stem = verbStem(f);
    // Longer stems are left out of the biAF and biEF keys, where the surface prefix is also at
    // most four bytes.
    if (stem.size() <= 4) addStem(stems, stem);
  }

  PairOutcome outcome = PairNone;
  std::string_view symbol;  // quotation morpheme put before the left entries
  bool hasSymbol = false;
  std::string_view value;
  // The value and the entries parsed from it may view this buffer, so it must stay unchanged until
  // both candidate lists are scored.
  std::string& buffer = model.scratch.value;
  bool hit = false;
  if (cfg.useAF) {
    hit = model.lookupWithStems(ModelPair::biAF, left.surface, prefix, stems, value, buffer);
    if (!hit && !left.candidates.empty()) {
      const std::string_view m = firstMorpheme(left.candidates[0].analysis);
      const std::string_view surface = left.surface;
      const std::size_t firstChar =
          !surface.empty() && lead(static_cast<unsigned char>(surface[0])) ? 2 : 1;
      // An opening quotation mark hides the word's record, so the lookup is repeated without it.
      // An entry 나/NP+는/JX then has to match an analysis that has the mark's morpheme and '+' in
      // front.
      if (tagOf(m) == "SS" && surface.size() > firstChar) {
        hit = model.lookupWithStems(ModelPair::biAF, surface.substr(firstChar), prefix, stems, value,
                                    buffer);
        if (hit) {
          symbol = m;
          hasSymbol = true;
        }
      }
    }
    if (hit) outcome = PairAF;
  }
  if (!hit && cfg.useEF) {
    hit = model.lookupWithStems(ModelPair::biEF, lastBytes(left.surface), prefix, stems, value,
                                buffer);
    if (hit) outcome = PairEF;
  }

  if (hit) {
    auto& le = model.scratch.left;
    auto& re = model.scratch.right;
    parseWeightedList(value, le, re);
    if (outcome == PairAF) {
      if (x != 1.0)
        for (WeightedEntry& e : le) e.weight = std::pow(e.weight, x);
      for (Candidate& c : left.candidates) {
        double score = TaggingModel::afLeftMiss;
        for (const WeightedEntry& e : le) {
          if (equalsPrefixed(c.analysis, symbol, hasSymbol, e.text)) {
            score = e.weight;
            break;
          }
        }
        // Replaces the score instead of scaling it, since the biAF entry covers the whole left
        // analysis; an unlisted analysis drops to afLeftMiss.
        c.score = score;
      }
      // With y = 1 a weight of 0.25 becomes 0.25^2.5 = 0.03125; with y = 0.4 the exponent is 1 and
      // it stays 0.25.
      for (WeightedEntry& e : re) e.weight = std::pow(e.weight, y * 2.5);
    } else {
      for (WeightedEntry& e : le) e.weight = std::pow(e.weight, x * 0.6);
      for (Candidate& c : left.candidates) {
        const std::string_view last = lastMorpheme(c.analysis);
        double factor = TaggingModel::efLeftMiss;
        for (const WeightedEntry& e : le) {
          // The symbol is set only on a biAF hit, so here this is a plain comparison with the last
          // morpheme.
          if (equalsPrefixed(last, symbol, hasSymbol, e.text)) {
            factor = e.weight;
            break;
          }
        }
        c.score *= factor;
      }
      for (WeightedEntry& e : re) e.weight = std::pow(e.weight, y * 1.5);
    }
    // The miss factors are used as they are, not raised to y.
    const double miss = outcome == PairAF ? TaggingModel::afRightMiss : TaggingModel::efRightMiss;
    for (Candidate& c : right.candidates) {
      const std::string_view f = firstMorpheme(c.analysis);
      double factor = miss;
      for (const WeightedEntry& e : re) {
        if (e.text == f) {
          factor = e.weight;
          break;
        }
      }
      c.score *= factor;
    }
  }

  // A biAF record settles the pair; biFF is consulted after a biEF hit or no hit.
  if (outcome == PairAF) return outcome;
  return nounVerbStep(model, left, right, outcome);
}

void tagByPairs(TaggingModel& model, const Sentence& sentence, TaggedSentence& tagged,
                std::vector<std::string>* labels) {
  tagged.clear();
  const std::size_t n = sentence.size();
  if (labels) labels->assign(n > 0 ? n - 1 : 0, std::string());
  if (n == 0) return;

  EojeolRecord& first = *sentence[0];
  bool user = false;
  // One user entry among the first eojeol's candidates is enough to leave its scores without the
  // first-word counts.
  for (const Candidate& c : first.candidates) user = user || c.userEntry;
  if (!user) applyFirstWordCounts(model, first, nullptr);

  chooseGreedy(sentence, tagged);
  std::vector<char> adverb(n);
  // Adverb flags come from the scores before any pair is weighed and are not refreshed during the
  // walk.
  for (std::size_t i = 0; i < n; ++i) adverb[i] = tagOf(tagged[i].analysis) == "MAG";

  for (std::size_t a = n - 1; a-- > 0;) {
    double y = 1.0;
    if (adverb[a] && !adverb[a + 1]) {
      // A smaller y pulls weights below 1 towards 1, so a neighbour across an adverb boundary
      // moves the right scores less.
      y = 0.4;
    } else if (!adverb[a] && adverb[a + 1]) {
      y = 0.25;
      // Looks past the adverbs: with a noun, an adverb and a verb, the noun is first weighed
      // against the verb at full strength, then against the adverb. The first outcome gets no
      // label.
      for (std::size_t j = a + 2; j < n; ++j) {
        if (!adverb[j]) {
          reweightPair(model, *sentence[a], *sentence[j], 1.0, 1.0);
          break;
        }
      }
    }
    const PairOutcome outcome = reweightPair(model, *sentence[a], *sentence[a + 1], 1.0, y);
    // A pair with biFF evidence alone is labelled "no", like one without a record.
    if (labels) (*labels)[a] = outcome == PairAF ? "AF" : outcome == PairEF ? "EF" : "no";
  }

  chooseGreedy(sentence, tagged);
}

}  // namespace pramek

/*
 * Trains and scores the choice between homographs, the numbered senses of one lemma and tag.
 * Dictionary examples are split by hash into training and held-out sets, analyzed in batches
 * through a callback, and searched for their headword. Training examples become marked evidence,
 * from which context records of weighted features are built; held-out ones are compared with the
 * number the engine chose. Inventory text is UTF-8 while analyses and record keys are CP949, so
 * lemmas are converted before matching. countTrainingExamples must run before definitionTexts and
 * evaluateSenses, which read the counts it stores.
 */
#include "builder/sense_training.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "builder/keys.h"
#include "builder/normalize.h"
#include "core/records.h"
#include "pramek/pramek.h"
#include "text/codepage.h"

namespace pramek::builder {

namespace {

// The number in a "lemma__NN" text, 0 without a suffix.
int senseNumberOf(const std::string& lemma, const std::string& plain) {
  // Starts reading behind the two underscores. With a two-byte plain lemma, a text ending in __03
  // is read from byte 4 and gives 3; a lemma equal to plain has nothing there and gives 0.
  if (lemma.size() <= plain.size() + 2) return 0;
  int n = 0;
  for (std::size_t i = plain.size() + 2; i < lemma.size(); ++i) {
    // One character that is not a digit voids the whole number, so a partly numeric tail is not
    // read as a sense.
    if (lemma[i] < '0' || lemma[i] > '9') return 0;
    n = n * 10 + (lemma[i] - '0');
  }
  return n;
}

// The morphemes of one analysis string; callers that rewrite the analysis check ok first, while
// the searching ones simply loop over ms.
struct ParsedAnalysis {
  std::vector<Morpheme> ms;
  bool ok = false;
};

// The score 0.0 only fills the Candidate that parseMorphemes expects. The morphemes are moved out
// because the candidate ends with this call.
ParsedAnalysis parse(const std::string& analysis) {
  ParsedAnalysis p;
  Candidate c(analysis, 0.0);
  p.ok = parseMorphemes(c) && c.morphemes;
  if (c.morphemes) p.ms = std::move(*c.morphemes);
  return p;
}

// A homograph of a CP949 (lemma, tag) with its prior.
struct Sibling {
  std::string lemma;  // CP949, with suffix
  int number = 0;
  double prior = 0;
};

}  // namespace

// Adjacent literals join into one text, so each setting needs its own \n or it would run into the
// next one.
const char* const kSensePassSettings =
    "MEMORY 2048\nTAG_STYLE 0\nhadaVerb 0\nhanja_to_hangul 0\ncache 20000\n"
    "Noun_Attribute 0\nanalyzeMore 0\nanalyzeMoreNNG 0\ntagging 1\nuseAD 1\nuseLD 1\n"
    "useEF 1\nuseAF 1\nuseFF 1\nrecursive 0\nseparate_compound 0\nprobability_equation 0\n"
    "light 0\ntaggingRule 1\ndebug_msg 0\nconE_E 1\nconEC_VX 1\nconJ_J 1\nconN_J 1\n"
    "conN_N 1\nconN_XSN 1\nconV_E 1\nconXPN_N 1\n";

// Tags are judged by their first letter: NNG, VV, VX and MAG pass, while particles and endings do
// not. VCP and VCN have to be refused first because the V test would let them in, and the empty
// tag because tag[0] is read.
bool senseBearingTag(const std::string& tag) {
  if (tag.empty() || tag == "VCP" || tag == "VCN") return false;
  return tag[0] == 'N' || tag[0] == 'V' || tag[0] == 'M' || tag == "IC";
}

// The common gate for counting, example selection, sibling analyses and definition texts, so that
// they agree on which lemmas are open. One homograph with a fixed number closes the whole lemma,
// even when the others have none.
bool ambiguousForTagger(const std::string& tag, const std::vector<Homograph>& homographs) {
  if (homographs.size() < 2 || !senseBearingTag(tag)) return false;
  return std::none_of(homographs.begin(), homographs.end(),
                      [](const Homograph& h) { return h.fixedNumber; });
}

// The split into training, tuning and held-out examples hangs on this value alone. Changing the
// constants, the separators or the encoding of the strings moves examples between the sets and
// makes earlier scores incomparable.
uint64_t exampleHash(const std::string& lemma, const std::string& tag, const std::string& text) {
  // FNV-1a over "lemma/tag\ttext": fixed across platforms and runs.
  uint64_t h = 1469598103934665603ull;
  auto feed = [&](const std::string& s) {
    // The bytes must be read as unsigned: where char is signed, a UTF-8 byte of 0x80 or more would
    // be sign-extended before the XOR and give another hash on that platform.
    for (unsigned char c : s) {
      h ^= c;
      h *= 1099511628211ull;
    }
  };
  feed(lemma);
  feed("/");
  feed(tag);
  feed("\t");
  feed(text);
  return h;
}

// Bucket 0 of ten, about a tenth of the examples. isTrainingExample refuses it whatever its tuning
// flag says.
bool isHeldOutExample(const std::string& lemma, const std::string& tag, const std::string& text) {
  return exampleHash(lemma, tag, text) % 10 == 0;
}

// Bucket 1 of ten. It is kept out of training only while tuning is on.
bool isTuningExample(const std::string& lemma, const std::string& tag, const std::string& text) {
  return exampleHash(lemma, tag, text) % 10 == 1;
}

// With tuning off, buckets 1 to 9 train; with tuning on, 2 to 9 do. An example whose hash ends in
// the decimal digit 1 therefore changes sides with the flag, so training and scoring must be given
// the same value, or a tuning score would include examples that were trained on.
bool isTrainingExample(const std::string& lemma, const std::string& tag, const std::string& text,
                       bool tuning) {
  const uint64_t bucket = exampleHash(lemma, tag, text) % 10;
  return bucket != 0 && !(tuning && bucket == 1);
}

void countTrainingExamples(SenseInventory& inventory, bool tuning) {
  for (auto& [key, list] : inventory.mutableEntries()) {
    const bool ambiguous = ambiguousForTagger(key.second, list);
    for (auto& h : list) {
      // Reset before the ambiguity test, so a second call with another tuning value leaves no old
      // count behind, and lemmas that are not ambiguous end at 0. Only full examples are counted
      // here, not phrases.
      h.trainingExamples = 0;
      if (!ambiguous) continue;
      for (const auto& t : h.examples)
        if (isTrainingExample(key.first, key.second, t, tuning)) h.trainingExamples++;
    }
  }
}

// One selection serves both sides. For heldOut, tuning picks bucket 1 instead of bucket 0; for
// training, it removes bucket 1. Each result carries the number of the homograph it was listed
// under, which is the right answer later on.
std::vector<SenseExample> senseExamples(const SenseInventory& inventory, bool heldOut,
                                        bool phrases, bool tuning) {
  std::vector<SenseExample> out;
  for (const auto& [key, list] : inventory.entries()) {
    if (!ambiguousForTagger(key.second, list)) continue;
    for (const auto& h : list) {
      for (const auto& t : h.examples)
        if (heldOut ? (tuning ? isTuningExample(key.first, key.second, t)
                              : isHeldOutExample(key.first, key.second, t))
                    : isTrainingExample(key.first, key.second, t, tuning))
          out.push_back({key.first, key.second, h.number, t});
      // Phrases are only ever training material, and they pass the same hash test as sentences, so
      // those falling in a held-out bucket are dropped.
      if (heldOut || !phrases) continue;
      for (const auto& t : h.phrases)
        if (isTrainingExample(key.first, key.second, t, tuning))
          out.push_back({key.first, key.second, h.number, t, true});
    }
  }
  return out;
}

// Looks for the headword as one morpheme first and as root plus suffix only when the whole text
// has no such morpheme. In both passes the first hit in text order wins, so a headword that occurs
// twice is judged by its first occurrence.
HeadwordMatch matchHeadword(const AnalyzedText& text, const std::string& lemmaCp949,
                            const std::string& tag) {
  HeadwordMatch found;
  // Kept for the second pass. That pass is reached only when the first has run through every
  // eojeol, so all entries are filled by then.
  std::vector<ParsedAnalysis> parsed(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    parsed[i] = parse(text[i].analysis);
    for (std::size_t j = 0; j < parsed[i].ms.size(); ++j) {
      const Morpheme& m = parsed[i].ms[j];
      if (m.tag != tag || lemmaWithoutSense(m) != lemmaCp949) continue;
      found.eojeol = static_cast<int>(i);
      found.morpheme = static_cast<int>(j);
      found.number = senseNumberOf(m.lemma, lemmaCp949);
      return found;
    }
  }
  // A 하다- or 되다-word as its root and suffix: 공부하/VV as 공부/NNG+하/XSV.
  const char* suffixTag = tag == "VV" ? "XSV" : tag == "VA" ? "XSA" : nullptr;
  // Only VV and VA have a split form; for other tags the result is returned as not found.
  if (!suffixTag) return found;
  for (const char* syllable : {"하", "되"}) {
    const std::string suffix = utf8ToCp949(syllable);
    // The lemma must be longer than the suffix, so a bare 하 does not produce an empty root.
    if (lemmaCp949.size() <= suffix.size() ||
        lemmaCp949.compare(lemmaCp949.size() - suffix.size(), suffix.size(), suffix) != 0)
      continue;
    const std::string root = lemmaCp949.substr(0, lemmaCp949.size() - suffix.size());
    for (std::size_t i = 0; i < parsed.size(); ++i) {
      const auto& ms = parsed[i].ms;
      for (std::size_t j = 0; j + 1 < ms.size(); ++j) {
        // The suffix has to follow the root directly within the same eojeol, and its tag has to
        // fit the headword: XSV for VV, XSA for VA.
        if (ms[j + 1].tag != suffixTag || lemmaWithoutSense(ms[j + 1]) != suffix) continue;
        if (lemmaWithoutSense(ms[j]) != root) continue;
        found.eojeol = static_cast<int>(i);
        found.morpheme = static_cast<int>(j);
        found.derived = true;
        // The morpheme index points at the root, and its tag is passed on because the caller must
        // look the root up in the inventory under that tag, not under the verb's. The number is
        // likewise the root's and cannot be compared with the verb's own.
        found.rootTag = ms[j].tag;
        found.number = senseNumberOf(ms[j].lemma, root);
        return found;
      }
    }
  }
  return found;
}

// For callers that want the headword as a morpheme of its own. A root plus suffix match returns
// -1, and *number is written only on success.
int findHeadword(const AnalyzedText& text, const std::string& lemmaCp949, const std::string& tag,
                 int* number) {
  HeadwordMatch m = matchHeadword(text, lemmaCp949, tag);
  if (m.derived) return -1;
  if (number && m.eojeol >= 0) *number = m.number;
  return m.eojeol;
}

namespace {
// UTF-8 here, because rootOf works on inventory lemmas and spellings; matchHeadword converts the
// same two syllables to CP949 for the analyses.
const char* const kDerivingSyllables[] = {"하", "되"};

// The root of a 하다- or 되다-word's lemma (공부하 -> 공부), "" when it is none.
std::string rootOf(const std::string& lemma) {
  for (const char* s : kDerivingSyllables) {
    const std::size_t n = std::strlen(s);
    if (lemma.size() > n && lemma.compare(lemma.size() - n, n, s) == 0) return lemma.substr(0, lemma.size() - n);
  }
  return "";
}
}  // namespace

// Translates a homograph number of a 하다- or 되다-word into the number of its root, since the two
// entries are numbered separately. Returns -1 when the lemma has no such suffix, an entry or the
// number is missing, or the spellings do not settle on one root.
int derivedRootNumber(const SenseInventory& inventory, const std::string& lemma,
                      const std::string& tag, int number, const std::string& rootTag) {
  const std::string rootLemma = rootOf(lemma);
  if (rootLemma.empty()) return -1;
  const auto* word = inventory.find(lemma, tag);
  const auto* root = inventory.find(rootLemma, rootTag);
  if (!word || !root) return -1;
  auto own = std::find_if(word->begin(), word->end(), [&](const Homograph& h) { return h.number == number; });
  if (own == word->end()) return -1;
  // With a single root there is nothing to choose, so the spelling is not compared.
  if (root->size() == 1) return root->front().number;
  // The word's Hanja spelling covers the suffix (減縮하); the root's does not.
  std::vector<std::string> spellings;
  // A spelling of 減縮하 is reduced to 減縮 and can then equal the root's spelling; one without the
  // suffix is taken as it is.
  for (const auto& o : own->origins) {
    const std::string r = rootOf(o);
    spellings.push_back(r.empty() ? o : r);
  }
  auto shares = [&](const Homograph& r) {
    // A word without any Hanja spelling can only correspond to a root that has none either.
    if (spellings.empty()) return r.origins.empty();
    for (const auto& o : spellings)
      if (std::find(r.origins.begin(), r.origins.end(), o) != r.origins.end()) return true;
    return false;
  };
  int match = -1, matches = 0;
  for (const auto& r : *root)
    if (shares(r)) match = r.number, ++matches;
  // Two roots sharing the spelling are as useless as none: picking one would put a guess into the
  // training data.
  return matches == 1 ? match : -1;
}

namespace {
// Gives morpheme `morpheme` of eojeol `index` the homograph number.
bool markAt(AnalyzedText& text, int index, int morpheme, int number) {
  if (index < 0 || static_cast<std::size_t>(index) >= text.size()) return false;
  ParsedAnalysis p = parse(text[index].analysis);
  if (!p.ok || morpheme < 0 || static_cast<std::size_t>(morpheme) >= p.ms.size()) return false;
  Morpheme& m = p.ms[morpheme];
  // The old sense suffix is removed before the new one is added, so a number already chosen by the
  // engine is replaced. The text must be rebuilt from the lemma afterwards, because the analysis
  // is joined from the texts.
  m.lemma = lemmaWithoutSense(m) + senseSuffixText(number);
  rebuildText(m);
  text[index].analysis = joinMorphemeTexts(p.ms);
  return true;
}

// The number of morpheme `morpheme` of eojeol `index` in the tagger's own choice.
int taggerNumberAt(const AnalyzedText& text, int index, int morpheme) {
  const auto& e = text[static_cast<std::size_t>(index)];
  // An empty tagger field means there is no separate tagger choice, so the final analysis stands
  // in for it. The morpheme index was found in the final analysis and is reused here; if it lies
  // outside the parsed morphemes, the result is 0, and a negative sense is raised to 0 as well.
  ParsedAnalysis p = parse(e.tagger.empty() ? e.analysis : e.tagger);
  if (morpheme < 0 || static_cast<std::size_t>(morpheme) >= p.ms.size()) return 0;
  return std::max(0, p.ms[morpheme].sense);
}
}  // namespace

// Renumbers only the first morpheme of the eojeol with this lemma and tag. On false the analysis
// is unchanged.
bool markHeadword(AnalyzedText& text, int index, const std::string& lemmaCp949,
                  const std::string& tag, int number) {
  if (index < 0 || static_cast<std::size_t>(index) >= text.size()) return false;
  ParsedAnalysis p = parse(text[index].analysis);
  if (!p.ok) return false;
  for (auto& m : p.ms) {
    if (m.tag != tag || lemmaWithoutSense(m) != lemmaCp949) continue;
    m.lemma = lemmaCp949 + senseSuffixText(number);
    rebuildText(m);
    text[index].analysis = joinMorphemeTexts(p.ms);
    return true;
  }
  return false;
}

// Turns training examples into analyses whose headword carries the dictionary's number instead of
// the engine's. The vectors of the result are parallel: position i in each describes the same
// example, so they must be filled together. Examples that cannot be used are counted by reason and
// left out.
SenseEvidence collectSenseEvidence(const SenseInventory& inventory, const BatchAnalyzer& analyze,
                                   EnrichCounts& counts, bool phrases, bool tuning) {
  SenseEvidence ev;
  std::vector<SenseExample> examples = senseExamples(inventory, /*heldOut=*/false, phrases, tuning);
  std::vector<std::string> texts, lemmas;
  // Pointers into examples, which must therefore not change after this loop. They keep texts,
  // lemmas and examples aligned when unconvertible ones are skipped.
  std::vector<const SenseExample*> used;
  for (const auto& e : examples) {
    std::string cpText, cpLemma;
    // The converted text serves only as a test; the analyzer is given the UTF-8 original.
    if (!toCp949(e.text, cpText) || !toCp949(e.lemma, cpLemma)) {
      counts.add("sense examples: characters CP949 lacks");
      continue;
    }
    texts.push_back(e.text);
    lemmas.push_back(std::move(cpLemma));
    used.push_back(&e);
  }
  std::vector<AnalyzedText> analyzed = analyze(texts);
  for (std::size_t i = 0; i < used.size() && i < analyzed.size(); ++i) {
    const SenseExample& e = *used[i];
    HeadwordMatch at = matchHeadword(analyzed[i], lemmas[i], e.tag);
    int number = e.number;
    std::pair<std::string, std::string> entry{e.lemma, e.tag};
    // A split headword trains its root: both the number and the entry switch to the root's, so
    // evidence for 공부하/VV found as 공부/NNG+하/XSV is filed under 공부/NNG. The limit is 0 rather than
    // -1 because 0 means no sense number to mark.
    if (at.derived) {
      number = derivedRootNumber(inventory, e.lemma, e.tag, e.number, at.rootTag);
      entry = {rootOf(e.lemma), at.rootTag};
      if (number <= 0) {
        counts.add("sense examples: found as root + 하 without a corresponding root homograph");
        continue;
      }
      // Counted in addition to the outcome below, so the categories overlap and do not add up to
      // the number of examples.
      counts.add("sense examples: found as root + 하");
    }
    if (at.eojeol < 0 || !markAt(analyzed[i], at.eojeol, at.morpheme, number)) {
      counts.add("sense examples: headword not found in the analysis");
      continue;
    }
    counts.add("sense examples: used for training");
    ev.texts.push_back(std::move(analyzed[i]));
    ev.headword.push_back(at.eojeol);
    ev.phrase.push_back(e.phrase);
    ev.morpheme.push_back(at.morpheme);
    ev.number.push_back(number);
    ev.entry.push_back(std::move(entry));
  }
  return ev;
}

// Fills out[i] with the analysis of texts[i], whatever thread handles it. On false, out still has
// one empty entry per text.
bool analyzeWithEngine(const std::string& configPath, const std::vector<std::string>& texts,
                       int threads, std::vector<AnalyzedText>& out, std::string* error) {
  out.assign(texts.size(), {});
  // hardware_concurrency may return 0 when it is unknown, so at least one engine is asked for.
  const unsigned n = threads > 0 ? unsigned(threads) : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::unique_ptr<api::Engine>> engines;
  try {
    const api::Options options = api::Options::fromFile(configPath);
    const auto resources = api::Resources::load(options);
    for (unsigned t = 0; t < n; ++t) engines.push_back(std::make_unique<api::Engine>(resources, options));
  } catch (const api::Error& e) {
    // If an engine fails after others were built, the work goes on with those; only having none at
    // all is an error.
    if (engines.empty()) {
      if (error) *error = "no engine on " + configPath + ": " + e.what();
      return false;
    }
  }
  // The tagger's choice and the sentence-wide homograph stage's, without the output
  // rewrites: training sees the analyses the model itself made.
  api::RequestOptions request;
  request.postProcess = false;
  request.taggerChoice = true;
  // Chunks of a fixed size, each on freshly cleared caches: the analyzer's run cache
  // does not then carry anything from one chunk into the next.
  constexpr std::size_t kChunk = 512;
  // Rounded up so the last partial chunk is included: 1000 texts give (1000 + 511) / 512 = 2
  // chunks.
  const std::size_t chunks = (texts.size() + kChunk - 1) / kChunk;
  std::atomic<std::size_t> next{0};
  auto work = [&](api::Engine& engine) {
    // fetch_add hands each chunk to exactly one thread. As a chunk owns its range of i, the
    // threads write to different out[i] and need no lock.
    for (std::size_t c; (c = next.fetch_add(1)) < chunks;) {
      engine.clearCaches();
      for (std::size_t i = c * kChunk; i < std::min(texts.size(), (c + 1) * kChunk); ++i)
        for (const api::Sentence& s : engine.analyze(texts[i], request).sentences)
          for (const api::Eojeol& e : s.eojeols)
            out[i].push_back({utf8ToCp949(e.surface), utf8ToCp949(e.analysis),
                              utf8ToCp949(e.taggerAnalysis)});
    }
  };
  std::vector<std::thread> pool;
  // The calling thread works with engine 0, so the pool starts at 1. Each engine is used by one
  // thread only.
  for (std::size_t t = 1; t < engines.size(); ++t) pool.emplace_back(work, std::ref(*engines[t]));
  work(*engines[0]);
  for (auto& th : pool) th.join();
  return true;
}

// For each scored analysis with a sense number, adds the same analysis with one morpheme switched
// to another homograph, so that the tagger has the alternatives to choose from. Returns the number
// of analyses added.
int64_t addSiblingAnalyses(CkmaCounts& ckma, const SenseInventory& inventory, double scale,
                           int maxSiblings) {
  // (CP949 lemma without sense, tag) -> its homographs, highest prior first.
  std::map<std::pair<std::string, std::string>, std::vector<Sibling>> homographs;
  for (const auto& [key, list] : inventory.entries()) {
    if (!ambiguousForTagger(key.second, list)) continue;
    std::string cpLemma;
    if (!toCp949(key.first, cpLemma)) continue;
    std::vector<Sibling> v;
    for (const auto& c : inventory.attach(key.first, key.second))
      v.push_back({cpLemma + senseSuffixText(c.number), c.number, c.prior});
    homographs[{cpLemma, key.second}] = std::move(v);
  }
  int64_t added = 0;
  // Each record is extended on its own; siblings met twice keep the larger score, so the
  // result does not depend on the order the hash maps are walked in.
  for (auto& [key, record] : ckma) {
    // New analyses are gathered apart because the record is being walked; inserting at once could
    // disturb the loop and make siblings of siblings.
    std::map<std::string, int64_t> fresh;
    for (const auto& [analysis, score] : record) {
      if (analysis.find("__") == std::string::npos) continue;
      // A trailing # is taken off for parsing and put back on the result. Without it, only
      // single-morpheme analyses are extended.
      const bool whole = !analysis.empty() && analysis.back() == '#';
      ParsedAnalysis p = parse(whole ? analysis.substr(0, analysis.size() - 1) : analysis);
      if (!p.ok || (!whole && p.ms.size() != 1)) continue;
      for (std::size_t i = 0; i < p.ms.size(); ++i) {
        const Morpheme& m = p.ms[i];
        auto it = homographs.find({lemmaWithoutSense(m), m.tag});
        if (it == homographs.end()) continue;
        const auto& hs = it->second;
        auto own = std::find_if(hs.begin(), hs.end(), [&](const Sibling& s) { return s.lemma == m.lemma; });
        if (own == hs.end()) continue;
        int made = 0;
        for (const auto& s : hs) {
          // The limit counts siblings tried, not added: one skipped for a low score or because it
          // is already recorded still uses up a place. The list runs from the highest prior, so
          // the rarest are cut.
          if (made >= maxSiblings) break;
          if (&s == &*own) continue;
          ++made;
          // The score is divided by the prior of the recorded homograph and multiplied by the
          // sibling's. With score 100, priors 0.5 and 0.2 and scale 1, the sibling gets 40. The
          // cap at score - 1 keeps it below the analysis it came from, even with a large scale.
          int64_t v = static_cast<int64_t>(std::floor(double(score) * s.prior / own->prior * scale));
          v = std::min(v, score - 1);
          if (v < 1) {
            // Below 1, an analysis ending in # is still kept with the minimum score of 1, while
            // others are dropped. A # analysis of score 1 therefore gets siblings equal to it.
            if (!whole) continue;
            v = 1;
          }
          // Copied afresh for every sibling, so only morpheme i differs from the recorded analysis
          // and numbers are not varied in combination.
          std::vector<Morpheme> alt = p.ms;
          alt[i].lemma = s.lemma;
          rebuildText(alt[i]);
          std::string text = joinMorphemeTexts(alt) + (whole ? "#" : "");
          // An analysis already in the record keeps its own score.
          if (record.count(text)) continue;
          auto [f, isNew] = fresh.emplace(text, v);
          if (!isNew) f->second = std::max(f->second, v);
        }
      }
    }
    for (const auto& [text, v] : fresh) {
      record.emplace(text, v);
      ++added;
    }
  }
  return added;
}

// Texts for the definition evidence of senseContextRecords, which pairs them by position with
// their analyses; the order must be kept in between.
std::vector<DefinitionText> definitionTexts(const SenseInventory& inventory) {
  std::vector<DefinitionText> out;
  for (const auto& [key, list] : inventory.entries()) {
    if (!ambiguousForTagger(key.second, list)) continue;
    int trained = 0;
    for (const auto& h : list) trained += h.trainingExamples;
    // Relies on countTrainingExamples. A lemma without training examples is left out, though a
    // single trained homograph is enough to bring in the definitions of all of them.
    if (trained == 0) continue;
    for (const auto& h : list) {
      std::string text;
      for (const auto& d : h.definitions) text += d + " ";
      // "식생활 > 과일": the category words themselves.
      for (const std::string* c : {&h.category, &h.topic})
        for (char ch : *c) text += ch == '>' ? ' ' : ch;
      if (!text.empty()) out.push_back({key.first, key.second, h.number, text});
    }
  }
  return out;
}

namespace {

// Keyed by homograph number. The positions used in the written record are assigned only at the
// end.
struct ContextCounts {
  std::map<int, double> examples, mass;
  std::map<std::string, std::map<int, double>> features;
};

// One list per eojeol, even when it yields no morphemes, so that the stored headword indexes still
// fit.
std::vector<MorphemeList> morphemesOf(const AnalyzedText& text) {
  std::vector<MorphemeList> out(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) out[i] = parse(text[i].analysis).ms;
  return out;
}

// The category features of a homograph: "c" + its semantic category (spaces as '_')
// and "C" + the category's top level.
std::vector<std::string> categoryFeatures(const Homograph& h) {
  std::vector<std::string> out;
  std::string c, top;
  if (h.category.empty() || !toCp949(h.category, c)) return out;
  // Spaces separate features in the records, so a feature may not contain one. A category 식생활 > 과일
  // gives c식생활_>_과일 and C식생활. Working on bytes is sound here because the second byte of a CP949
  // character is never a space, an underscore or a >.
  std::replace(c.begin(), c.end(), ' ', '_');
  std::size_t cut = c.find("_>_");
  out.push_back("c" + c);
  if (cut != std::string::npos) out.push_back("C" + c.substr(0, cut));
  return out;
}

// The Hanja of a homograph's first spelling, one feature "z" + character each: the
// characters carry the meaning that related Sino-Korean words share (檢眼, 眼鏡).
std::vector<std::string> hanjaFeatures(const Homograph& h) {
  std::vector<std::string> out;
  std::string o;
  if (h.origins.empty() || !toCp949(h.origins.front(), o)) return out;
  for (std::size_t i = 0; i + 1 < o.size();) {
    const auto lead = static_cast<unsigned char>(o[i]);
    if (lead >= 0x80) {
      // Lead bytes 0xCA to 0xFD hold the Hanja in CP949. Other two-byte characters, such as
      // Hangul, are stepped over whole, so their second byte is not mistaken for a lead byte. A
      // repeated character gives one feature.
      if (lead >= 0xCA && lead <= 0xFD) {
        std::string f = "z" + o.substr(i, 2);
        if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
      }
      i += 2;
    } else {
      ++i;
    }
  }
  return out;
}

// Four significant digits keep the records short: 0.25 stays 0.25, and 12345.6 becomes 1.235e+04.
std::string formatReal(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4g", v);
  return buf;
}

}  // namespace

// Builds the key and value records for choosing a homograph by context: first the weights, then
// the category features of nouns, then one record per lemma. Lemmas enter the table only through
// evidence; definitions and categories merely add to lemmas already there.
std::vector<PairRecord> senseContextRecords(const SenseInventory& inventory, const SenseEvidence& ev,
                                            const std::vector<DefinitionText>& definitions,
                                            const std::vector<AnalyzedText>& analyzedDefinitions,
                                            const SenseContextOptions& options) {
  // (CP949 key, entry) -> counts
  std::map<std::string, std::pair<std::pair<std::string, std::string>, ContextCounts>> table;
  // The configured weights are written to the output instead of being multiplied into the counts.
  // Category is switched on here so its features are extracted.
  SenseWeights plain;  // training counts every feature once
  plain.category = 1;
  std::vector<SenseFeature> features;
  // Nouns -> the category features of their homographs, most probable homograph first.
  std::map<std::string, std::vector<std::string>> nounCategories;
  if (options.weights.category != 0)
    for (const auto& [key, list] : inventory.entries()) {
      if (key.second.empty() || key.second[0] != 'N') continue;
      std::string cpLemma;
      if (!toCp949(key.first, cpLemma)) continue;
      std::vector<std::string> fs;
      bool first = true;
      for (const auto& c : inventory.attach(key.first, key.second)) {
        auto h = std::find_if(list.begin(), list.end(), [&](const Homograph& x) { return x.number == c.number; });
        if (h == list.end()) continue;
        // The limit of four covers the category features; Hanja features are appended beyond it.
        for (auto& f : categoryFeatures(*h))
          if (std::find(fs.begin(), fs.end(), f) == fs.end() && fs.size() < 4) fs.push_back(f);
        // The characters of the most probable homograph only: a rarer one's would blur them.
        if (first && options.hanja)
          for (auto& f : hanjaFeatures(*h)) fs.push_back(f);
        first = false;
      }
      if (!fs.empty()) nounCategories[cpLemma + "/" + key.second] = std::move(fs);
    }
  // Features are hashed once here. The map is not changed afterwards, so the pointers categoriesOf
  // hands out stay valid.
  std::map<std::string, std::vector<SenseFeature>> nounFeatures;
  for (const auto& [noun, fs] : nounCategories)
    for (const auto& f : fs) nounFeatures[noun].push_back({f, 1.0, senseFeatureHash(f)});
  auto categoriesOf = [&](const Morpheme& noun) -> const std::vector<SenseFeature>* {
    auto it = nounFeatures.find(plainText(noun));
    return it == nounFeatures.end() ? nullptr : &it->second;
  };
  for (std::size_t i = 0; i < ev.texts.size() && i < ev.entry.size(); ++i) {
    std::string cpLemma;
    if (!toCp949(ev.entry[i].first, cpLemma)) continue;
    const std::string key = cpLemma + "/" + ev.entry[i].second;
    auto& [entry, c] = table[key];
    // The table key is CP949 for the record, but the UTF-8 entry is kept because the inventory is
    // searched with it below.
    entry = ev.entry[i];
    const double weight = ev.phrase[i] ? options.phraseWeight : options.sentenceWeight;
    std::vector<MorphemeList> ms = morphemesOf(ev.texts[i]);
    senseFeatures(ms, senseHeads(ms), ev.headword[i], ev.morpheme[i], plain, features,
                  [&](int k, int j) { return categoriesOf(ms[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)]); });
    // Weighted like the features, so this is a sum of weights and not a plain number of examples.
    c.examples[ev.number[i]] += weight;
    for (const auto& f : features) {
      c.features[f.text][ev.number[i]] += weight;
      c.mass[ev.number[i]] += weight;
    }
  }
  for (std::size_t i = 0; i < definitions.size() && i < analyzedDefinitions.size(); ++i) {
    std::string cpLemma;
    if (options.definitionWeight <= 0 || !toCp949(definitions[i].lemma, cpLemma)) continue;
    const std::string key = cpLemma + "/" + definitions[i].tag;
    auto found = table.find(key);
    if (found == table.end()) continue;  // nothing to choose for this lemma in context
    ContextCounts& c = found->second.second;
    // Each feature counts once per definition text, however often a word recurs or however many of
    // its nouns share a category. The headword itself is skipped, as it says nothing about which
    // homograph is meant.
    std::set<std::string> seen;
    for (const auto& e : analyzedDefinitions[i])
      for (const auto& m : parse(e.analysis).ms) {
        if (!senseContentTag(m.tag)) continue;
        if (lemmaWithoutSense(m) == cpLemma && m.tag == definitions[i].tag) continue;
        if (!seen.insert("w" + plainText(m)).second) continue;
        c.features["w" + plainText(m)][definitions[i].number] += options.definitionWeight;
        c.mass[definitions[i].number] += options.definitionWeight;
        if (m.tag[0] != 'N' || !options.definitionClasses) continue;
        if (const auto* fs = categoriesOf(m))
          for (const auto& f : *fs)
            if (seen.insert(f.text).second) c.features[f.text][definitions[i].number] += options.definitionWeight;
      }
  }
  std::vector<PairRecord> out;
  out.push_back({kSenseWeightsKey, formatSenseWeights(options.weights)});
  for (const auto& [noun, fs] : nounCategories) {
    std::string v;
    for (const auto& f : fs) v += (v.empty() ? "" : " ") + f;
    out.push_back({kSenseCategoryPrefix + noun, v});
  }
  for (auto& [key, value] : table) {
    auto& [entry, c] = value;
    const auto* list = inventory.find(entry.first, entry.second);
    // Evidence redirected from a 하다-word can land on a root with a single homograph; no choice
    // exists there, so no record is written.
    if (!list || list->size() < 2) continue;
    // Each homograph's own category, as if a context word of that category had been
    // seen with it.
    if (options.weights.category != 0 && options.definitionWeight > 0)
      for (const auto& h : *list)
        for (const auto& f : categoryFeatures(h)) {
          c.features[f][h.number] += options.definitionWeight;
          c.mass[h.number] += options.definitionWeight;
        }
    if (options.weights.category != 0 && options.hanja && options.definitionWeight > 0)
      for (const auto& h : *list)
        for (const auto& f : hanjaFeatures(h)) {
          c.features[f][h.number] += options.definitionWeight;
          c.mass[h.number] += options.definitionWeight;
        }
    std::vector<int> numbers;
    for (const auto& h : *list) numbers.push_back(h.number);
    std::map<int, int> indexOf;
    for (std::size_t h = 0; h < numbers.size(); ++h) indexOf[numbers[h]] = static_cast<int>(h);
    // The most frequent features, ties by text, so the record does not depend on order.
    std::vector<std::pair<double, std::string>> ranked;
    for (const auto& [f, byNumber] : c.features) {
      double total = 0;
      for (const auto& [n, v] : byNumber) total += v;
      // Totals are negated so that an ascending sort puts the largest first and still orders equal
      // totals by text.
      ranked.emplace_back(-total, f);
    }
    std::sort(ranked.begin(), ranked.end());
    if (options.maxFeatures > 0 && ranked.size() > static_cast<std::size_t>(options.maxFeatures))
      ranked.resize(static_cast<std::size_t>(options.maxFeatures));
    // Summed only from the features that survive the cut, so the masses in the head agree with the
    // lines below it.
    std::vector<double> mass(numbers.size(), 0.0);
    std::string lines;
    for (const auto& [negative, f] : ranked) {
      // Feature lines use the position in the head, not the homograph number. For homographs 1 and
      // 2 with example weights 3 and 1, and one feature f seen twice with the first and once with
      // the second, the value is "2 1 3 2 2 1 1", then the line "f 0:2 1:1". The head holds the
      // homograph count, then number, example weight and mass for each.
      lines += "\n" + f;
      for (const auto& [n, v] : c.features[f]) {
        auto at = indexOf.find(n);
        if (at == indexOf.end()) continue;
        lines += " " + std::to_string(at->second) + ":" + formatReal(v);
        mass[static_cast<std::size_t>(at->second)] += v;
      }
    }
    std::string head = std::to_string(numbers.size());
    for (std::size_t h = 0; h < numbers.size(); ++h) {
      auto e = c.examples.find(numbers[h]);
      head += " " + std::to_string(numbers[h]) + " " + formatReal(e == c.examples.end() ? 0.0 : e->second) +
              " " + formatReal(mass[h]);
    }
    out.push_back({key, head + lines});
  }
  return out;
}

// Runs the held-out examples, or the tuning ones, and compares the chosen number with the
// dictionary's. Examples that cannot be converted, found or mapped to a root are counted apart and
// enter no accuracy figure, so the percentages describe scored examples only.
SenseEvalReport evaluateSenses(const SenseInventory& inventory, const BatchAnalyzer& analyze,
                               bool tuning) {
  SenseEvalReport r;
  std::vector<SenseExample> examples = senseExamples(inventory, /*heldOut=*/true, false, tuning);
  r.examples = static_cast<int64_t>(examples.size());
  std::vector<std::string> texts, lemmas;
  std::vector<const SenseExample*> used;
  for (const auto& e : examples) {
    std::string cpText, cpLemma;
    if (!toCp949(e.text, cpText) || !toCp949(e.lemma, cpLemma)) {
      r.unconvertible++;
      continue;
    }
    texts.push_back(e.text);
    lemmas.push_back(std::move(cpLemma));
    used.push_back(&e);
  }
  std::vector<AnalyzedText> analyzed = analyze(texts);
  for (std::size_t i = 0; i < used.size(); ++i) {
    const SenseExample& e = *used[i];
    HeadwordMatch at;
    // An analyzer that returns fewer results than texts leaves the rest unmatched, to be counted
    // as not found.
    if (i < analyzed.size()) at = matchHeadword(analyzed[i], lemmas[i], e.tag);
    if (at.eojeol < 0) {
      r.notFound++;
      continue;
    }
    int want = e.number;
    if (at.derived) {
      // For a split headword the engine numbered the root, so the expected number is translated
      // too. Comparing with e.number would mix two numberings.
      want = derivedRootNumber(inventory, e.lemma, e.tag, e.number, at.rootTag);
      if (want <= 0) {
        r.derivedUnmatched++;
        continue;
      }
    }
    // The baseline: the homograph with most training examples, ties to the lower number.
    const auto* list = inventory.find(e.lemma, e.tag);
    int baseline = 0, best = -1, covered = 0, trained = 0;
    // best starts at -1 so that the first homograph becomes the baseline even when no homograph
    // has training examples.
    for (const auto& h : *list) {
      if (h.trainingExamples > 0) ++covered;
      trained += h.trainingExamples;
      if (h.trainingExamples > best) best = h.trainingExamples, baseline = h.number;
    }
    SenseEvalCounts c;
    c.scored = 1;
    c.right = at.number == want;
    c.taggerRight = taggerNumberAt(analyzed[i], at.eojeol, at.morpheme) == want;
    // The baseline picks among the headword's own homographs, so it is compared with e.number and
    // not with the translated root number.
    c.baselineRight = baseline == e.number;
    r.all.add(c);
    r.byTag[e.tag].add(c);
    if (covered >= 2) r.contested.add(c);
    if (at.derived) r.derived.add(c);
    // Bands use the total over all homographs of the lemma: 3 and 9 examples make 12 and fall into
    // 5-14.
    const char* band = trained < 5 ? "training examples 0-4" : trained < 15 ? "training examples 5-14"
                       : trained < 40 ? "training examples 15-39" : "training examples 40+";
    r.byBand[band].add(c);
    SenseLemmaErrors& le = r.byLemma[e.lemma + "/" + e.tag];
    le.counts.add(c);
    // The pair is expected, then chosen; a chosen 0 means the engine gave no number.
    if (!c.right) le.confusions[{want, at.number}]++;
  }
  return r;
}

// Plain-text report of the totals, the breakdowns and the lemmas with most errors. A negative
// worst lists all of these lemmas, and 0 lists none.
std::string formatSenseReport(const SenseEvalReport& r, int worst) {
  auto pct = [](int64_t a, int64_t b) {
    char buf[32];
    // A group without scored examples prints 0.00% instead of dividing by zero.
    std::snprintf(buf, sizeof buf, "%.2f%%", b > 0 ? 100.0 * double(a) / double(b) : 0.0);
    return std::string(buf);
  };
  std::string o;
  auto line = [&](const std::string& name, const SenseEvalCounts& c) {
    char buf[300];
    std::snprintf(buf, sizeof buf, "%-28s %8lld scored  right %8lld (%s)  tagger alone %8lld (%s)  baseline %8lld (%s)\n",
                  name.c_str(), static_cast<long long>(c.scored), static_cast<long long>(c.right),
                  pct(c.right, c.scored).c_str(), static_cast<long long>(c.taggerRight),
                  pct(c.taggerRight, c.scored).c_str(), static_cast<long long>(c.baselineRight),
                  pct(c.baselineRight, c.scored).c_str());
    o += buf;
  };
  o += "held-out examples of ambiguous lemmas: " + std::to_string(r.examples) + "\n";
  o += "not analyzed (characters CP949 lacks): " + std::to_string(r.unconvertible) + "\n";
  o += "headword not found in the analysis (not scored): " + std::to_string(r.notFound) + "\n";
  o += "found as root + 하, no corresponding root homograph (not scored): " +
       std::to_string(r.derivedUnmatched) + "\n";
  line("all", r.all);
  line("trained on 2+ homographs", r.contested);
  line("found as root + 하", r.derived);
  for (const auto& [tag, c] : r.byTag) line("tag " + tag, c);
  for (const auto& [band, c] : r.byBand) line(band, c);
  // The lemmas with most wrong choices, and what was chosen instead.
  std::vector<std::pair<int64_t, std::string>> ranked;
  for (const auto& [lemma, le] : r.byLemma)
    if (le.counts.scored > le.counts.right) ranked.emplace_back(-(le.counts.scored - le.counts.right), lemma);
  std::sort(ranked.begin(), ranked.end());
  if (worst >= 0 && ranked.size() > static_cast<std::size_t>(worst)) ranked.resize(static_cast<std::size_t>(worst));
  if (!ranked.empty()) o += "lemmas with most wrong choices (right number -> chosen number x times):\n";
  for (const auto& [negative, lemma] : ranked) {
    const SenseLemmaErrors& le = r.byLemma.at(lemma);
    // Padded by display width: a Hangul syllable takes two columns, three bytes.
    std::size_t width = 0;
    // Continuation bytes are skipped and lead bytes from 0xE0 count as two columns. 가르치/VV is 3 x
    // 2 + 3 = 9 wide and gets 11 spaces to reach 20.
    for (unsigned char ch : lemma)
      if ((ch & 0xC0) != 0x80) width += ch >= 0xE0 ? 2 : 1;
    const std::string padded = lemma + std::string(width < 20 ? 20 - width : 0, ' ');
    char buf[200];
    std::snprintf(buf, sizeof buf, "  %s wrong %3lld of %3lld (tagger alone wrong %3lld):", padded.c_str(),
                  static_cast<long long>(-negative), static_cast<long long>(le.counts.scored),
                  static_cast<long long>(le.counts.scored - le.counts.taggerRight));
    o += buf;
    for (const auto& [pair, n] : le.confusions)
      o += " " + std::to_string(pair.first) + "->" + std::to_string(pair.second) + " x" + std::to_string(n);
    o += "\n";
  }
  return o;
}

// Reads the inventory, counts its training examples and then scores; the baseline and the bands
// depend on the counting step. The tuning value goes to both, so the counts exclude the examples
// being scored.
bool evaluateSensesWithEngine(const std::string& configPath, const std::string& dataDir,
                              int threads, SenseEvalReport& report, std::string* error,
                              bool tuning) {
  SenseInventory inventory;
  EnrichCounts counts;
  if (!inventory.readFile(dataDir + "/dictionary/nikl-entries.jsonl", counts, error)) return false;
  countTrainingExamples(inventory, tuning);
  std::string engineError;
  bool ok = true;
  report = evaluateSenses(inventory, [&](const std::vector<std::string>& texts) {
    std::vector<AnalyzedText> out;
    // The callback cannot report failure through its result, so ok and engineError carry it out.
    // After a failure the examples are counted as not found, and the report means nothing unless
    // this function returns true.
    if (!analyzeWithEngine(configPath, texts, threads, out, &engineError)) ok = false;
    return out;
  }, tuning);
  if (!ok && error) *error = engineError;
  return ok;
}

}  // namespace pramek::builder

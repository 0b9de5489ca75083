#include "builder/sense_training.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include "builder/keys.h"
#include "builder/normalize.h"
#include "engine/driver.h"
#include "engine/engine.h"
#include "engine/records.h"
#include "tagger/tagging_driver.h"
#include "text/codepage.h"

namespace pramek::builder {

namespace {

// The number in a "lemma__NN" text, 0 without a suffix.
int senseNumberOf(const std::string& lemma, const std::string& plain) {
  if (lemma.size() <= plain.size() + 2) return 0;
  int n = 0;
  for (std::size_t i = plain.size() + 2; i < lemma.size(); ++i) {
    if (lemma[i] < '0' || lemma[i] > '9') return 0;
    n = n * 10 + (lemma[i] - '0');
  }
  return n;
}

struct ParsedAnalysis {
  std::vector<Morpheme> ms;
  bool ok = false;
};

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

const char* const kSensePassSettings =
    "MEMORY 2048\nTAG_STYLE 0\nhadaVerb 0\nhanja_to_hangul 0\ncache 20000\n"
    "Noun_Attribute 0\nanalyzeMore 0\nanalyzeMoreNNG 0\ntagging 1\nuseAD 1\nuseLD 1\n"
    "useEF 1\nuseAF 1\nuseFF 1\nrecursive 0\nseparate_compound 0\nprobability_equation 0\n"
    "light 0\ntaggingRule 1\ndebug_msg 0\nconE_E 1\nconEC_VX 1\nconJ_J 1\nconN_J 1\n"
    "conN_N 1\nconN_XSN 1\nconV_E 1\nconXPN_N 1\n";

bool senseBearingTag(const std::string& tag) {
  if (tag.empty() || tag == "VCP" || tag == "VCN") return false;
  return tag[0] == 'N' || tag[0] == 'V' || tag[0] == 'M' || tag == "IC";
}

bool ambiguousForTagger(const std::string& tag, const std::vector<Homograph>& homographs) {
  if (homographs.size() < 2 || !senseBearingTag(tag)) return false;
  return std::none_of(homographs.begin(), homographs.end(),
                      [](const Homograph& h) { return h.fixedNumber; });
}

uint64_t exampleHash(const std::string& lemma, const std::string& tag, const std::string& text) {
  // FNV-1a over "lemma/tag\ttext": fixed across platforms and runs.
  uint64_t h = 1469598103934665603ull;
  auto feed = [&](const std::string& s) {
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

bool isHeldOutExample(const std::string& lemma, const std::string& tag, const std::string& text) {
  return exampleHash(lemma, tag, text) % 10 == 0;
}

namespace {
std::atomic<bool> tuning{false};
}

void setSenseTuning(bool on) { tuning = on; }

bool isTuningExample(const std::string& lemma, const std::string& tag, const std::string& text) {
  return exampleHash(lemma, tag, text) % 10 == 1;
}

bool isTrainingExample(const std::string& lemma, const std::string& tag, const std::string& text) {
  const uint64_t bucket = exampleHash(lemma, tag, text) % 10;
  return bucket != 0 && !(tuning && bucket == 1);
}

void countTrainingExamples(SenseInventory& inventory) {
  for (auto& [key, list] : inventory.mutableEntries()) {
    const bool ambiguous = ambiguousForTagger(key.second, list);
    for (auto& h : list) {
      h.trainingExamples = 0;
      if (!ambiguous) continue;
      for (const auto& t : h.examples)
        if (isTrainingExample(key.first, key.second, t)) h.trainingExamples++;
    }
  }
}

std::vector<SenseExample> senseExamples(const SenseInventory& inventory, bool heldOut,
                                        bool phrases) {
  std::vector<SenseExample> out;
  for (const auto& [key, list] : inventory.entries()) {
    if (!ambiguousForTagger(key.second, list)) continue;
    for (const auto& h : list) {
      for (const auto& t : h.examples)
        if (heldOut ? (tuning ? isTuningExample(key.first, key.second, t)
                              : isHeldOutExample(key.first, key.second, t))
                    : isTrainingExample(key.first, key.second, t))
          out.push_back({key.first, key.second, h.number, t});
      if (heldOut || !phrases) continue;
      for (const auto& t : h.phrases)
        if (isTrainingExample(key.first, key.second, t))
          out.push_back({key.first, key.second, h.number, t, true});
    }
  }
  return out;
}

int findHeadword(const AnalysedText& text, const std::string& lemmaCp949, const std::string& tag,
                 int* number) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    ParsedAnalysis p = parse(text[i].analysis);
    for (const auto& m : p.ms) {
      if (m.tag != tag || lemmaWithoutSense(m) != lemmaCp949) continue;
      if (number) *number = senseNumberOf(m.lemma, lemmaCp949);
      return static_cast<int>(i);
    }
  }
  return -1;
}

bool markHeadword(AnalysedText& text, int index, const std::string& lemmaCp949,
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

SenseEvidence collectSenseEvidence(const SenseInventory& inventory, const BatchAnalyser& analyse,
                                   EnrichCounts& counts, bool phrases) {
  SenseEvidence ev;
  std::vector<SenseExample> examples = senseExamples(inventory, /*heldOut=*/false, phrases);
  std::vector<std::string> texts, lemmas;
  std::vector<const SenseExample*> used;
  for (const auto& e : examples) {
    std::string cpText, cpLemma;
    if (!toCp949(e.text, cpText) || !toCp949(e.lemma, cpLemma)) {
      counts.add("sense examples: characters CP949 lacks");
      continue;
    }
    texts.push_back(e.text);
    lemmas.push_back(std::move(cpLemma));
    used.push_back(&e);
  }
  std::vector<AnalysedText> analysed = analyse(texts);
  for (std::size_t i = 0; i < used.size() && i < analysed.size(); ++i) {
    int at = findHeadword(analysed[i], lemmas[i], used[i]->tag);
    if (at < 0 || !markHeadword(analysed[i], at, lemmas[i], used[i]->tag, used[i]->number)) {
      counts.add("sense examples: headword not found in the analysis");
      continue;
    }
    counts.add("sense examples: used for training");
    ev.texts.push_back(std::move(analysed[i]));
    ev.headword.push_back(at);
    ev.phrase.push_back(used[i]->phrase);
  }
  return ev;
}

bool analyseWithEngine(const std::string& configPath, const std::vector<std::string>& texts,
                       int threads, std::vector<AnalysedText>& out, std::string* error) {
  out.assign(texts.size(), {});
  std::string errors;
  if (startEngine(&configPath, errors) == 1) {
    if (error) *error = "cannot read " + configPath + ": " + errors;
    return false;
  }
  const unsigned n = threads > 0 ? unsigned(threads) : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::unique_ptr<Engine>> engines;
  for (unsigned t = 0; t < n; ++t) {
    auto e = createEngine(errors);
    if (!e) break;
    engines.push_back(std::move(e));
  }
  if (engines.empty()) {
    if (error) *error = "no engine on " + configPath + ": " + errors;
    shutdownEngine();
    return false;
  }
  // Chunks of a fixed size, each on freshly cleared caches: the analyser's run cache
  // does not then carry anything from one chunk into the next.
  constexpr std::size_t kChunk = 512;
  const std::size_t chunks = (texts.size() + kChunk - 1) / kChunk;
  std::atomic<std::size_t> next{0};
  auto work = [&](Engine& engine) {
    for (std::size_t c; (c = next.fetch_add(1)) < chunks;) {
      clearEngineCaches(engine);
      for (std::size_t i = c * kChunk; i < std::min(texts.size(), (c + 1) * kChunk); ++i) {
        EojeolList records;
        splitEojeols(*engine.analyser, utf8ToCp949(texts[i]), records, nullptr);
        std::vector<Sentence> sentences;
        splitSentences(records, sentences);
        for (const auto& s : sentences) {
          if (s.empty()) continue;
          TaggedSentence tagged;
          tagSentence(*engine.model, s, tagged, nullptr);
          for (std::size_t k = 0; k < s.size() && k < tagged.size(); ++k)
            out[i].push_back({s[k]->surface, tagged[k].analysis});
        }
      }
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t t = 1; t < engines.size(); ++t) pool.emplace_back(work, std::ref(*engines[t]));
  work(*engines[0]);
  for (auto& th : pool) th.join();
  for (auto& e : engines) destroyEngine(e);
  shutdownEngine();
  return true;
}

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
    std::map<std::string, int64_t> fresh;
    for (const auto& [analysis, score] : record) {
      if (analysis.find("__") == std::string::npos) continue;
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
          if (made >= maxSiblings) break;
          if (&s == &*own) continue;
          ++made;
          int64_t v = static_cast<int64_t>(std::floor(double(score) * s.prior / own->prior * scale));
          v = std::min(v, score - 1);
          if (v < 1) {
            if (!whole) continue;
            v = 1;
          }
          std::vector<Morpheme> alt = p.ms;
          alt[i].lemma = s.lemma;
          rebuildText(alt[i]);
          std::string text = joinMorphemeTexts(alt) + (whole ? "#" : "");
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

SenseEvalReport evaluateSenses(const SenseInventory& inventory, const BatchAnalyser& analyse) {
  SenseEvalReport r;
  std::vector<SenseExample> examples = senseExamples(inventory, /*heldOut=*/true);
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
  std::vector<AnalysedText> analysed = analyse(texts);
  for (std::size_t i = 0; i < used.size(); ++i) {
    const SenseExample& e = *used[i];
    int got = 0;
    if (i >= analysed.size() || findHeadword(analysed[i], lemmas[i], e.tag, &got) < 0) {
      r.notFound++;
      continue;
    }
    // The baseline: the homograph with most training examples, ties to the lower number.
    const auto* list = inventory.find(e.lemma, e.tag);
    int baseline = 0, best = -1, covered = 0;
    for (const auto& h : *list) {
      if (h.trainingExamples > 0) ++covered;
      if (h.trainingExamples > best) best = h.trainingExamples, baseline = h.number;
    }
    SenseEvalCounts c;
    c.scored = 1;
    c.right = got == e.number;
    c.baselineRight = baseline == e.number;
    r.all.add(c);
    r.byTag[e.tag].add(c);
    if (covered >= 2) r.contested.add(c);
  }
  return r;
}

std::string formatSenseReport(const SenseEvalReport& r) {
  auto pct = [](int64_t a, int64_t b) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f%%", b > 0 ? 100.0 * double(a) / double(b) : 0.0);
    return std::string(buf);
  };
  std::string o;
  auto line = [&](const std::string& name, const SenseEvalCounts& c) {
    char buf[200];
    std::snprintf(buf, sizeof buf, "%-28s %8lld scored  right %8lld (%s)  baseline %8lld (%s)\n",
                  name.c_str(), static_cast<long long>(c.scored), static_cast<long long>(c.right),
                  pct(c.right, c.scored).c_str(), static_cast<long long>(c.baselineRight),
                  pct(c.baselineRight, c.scored).c_str());
    o += buf;
  };
  o += "held-out examples of ambiguous lemmas: " + std::to_string(r.examples) + "\n";
  o += "not analysed (characters CP949 lacks): " + std::to_string(r.unconvertible) + "\n";
  o += "headword not found in the analysis (not scored): " + std::to_string(r.notFound) + "\n";
  line("all", r.all);
  line("trained on 2+ homographs", r.contested);
  for (const auto& [tag, c] : r.byTag) line("tag " + tag, c);
  return o;
}

bool evaluateSensesWithEngine(const std::string& configPath, const std::string& dataDir,
                              int threads, SenseEvalReport& report, std::string* error) {
  SenseInventory inventory;
  EnrichCounts counts;
  if (!inventory.readFile(dataDir + "/dictionary/nikl-entries.jsonl", counts, error)) return false;
  countTrainingExamples(inventory);
  std::string engineError;
  bool ok = true;
  report = evaluateSenses(inventory, [&](const std::vector<std::string>& texts) {
    std::vector<AnalysedText> out;
    if (!analyseWithEngine(configPath, texts, threads, out, &engineError)) ok = false;
    return out;
  });
  if (!ok && error) *error = engineError;
  return ok;
}

}  // namespace pramek::builder

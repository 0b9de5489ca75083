/*
 * Builds supplementary dictionary pairs and word lists from a sense inventory and further sources:
 * sense descriptions, noun categories, Hanja forms, compound splits and three lists drawn from the
 * corpus. The record and line functions work on data in memory and report many of their losses by
 * reason in EnrichCounts; the drivers at the end read the sources, call them and write the results
 * through put and putList. The public build functions go through standalone, which creates the
 * output directory and loads the inventory before a step runs. Where several entries want one key
 * without a tag, Claims settles which keeps it.
 */
#include "builder/enrich_pairs.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "builder/builder.h"
#include "builder/keys.h"
#include "builder/normalize.h"
#include "io/output_file.h"
#include "text/codepage.h"

namespace pramek::builder {

namespace fs = std::filesystem;

namespace {

// Precomposed syllables only; single jamo do not pass.
bool isHangulSyllable(char16_t u) { return u >= 0xAC00 && u <= 0xD7A3; }
// The unified block, Extension A and the compatibility ideographs. Hanja beyond the BMP are
// surrogate pairs in UTF-16 and match none of these ranges.
bool isBmpHanja(char16_t u) {
  return (u >= 0x3400 && u <= 0x4DBF) || (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF);
}

bool endsWith(const std::string& s, const std::string& t) {
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

std::vector<std::string> words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Preference among tags sharing a tagless key (semantic_ctg, hanja_mapping).
int tagOrder(const std::string& tag) {
  // An earlier place is preferred. The 100 for a tag not listed stays below the 1000 that
  // claimRank adds, so tag order cannot outweigh a fixed number.
  static const char* order[] = {"NNG", "NNB", "NNP", "NP", "NR", "XSN", "XPN", "XR", "MM", "MAG", "MAJ"};
  for (int i = 0; i < int(std::size(order)); ++i)
    if (tag == order[i]) return i;
  return 100;
}

// Tagless records: the first claimant by (fixed number, tag order) keeps a key.
struct Claims {
  struct Claim {
    int rank;
    std::string value;
    std::string wide;
  };
  std::map<std::string, Claim> map;
  int64_t shared = 0;
  void offer(const std::string& key, int rank, std::string value, std::string wide = {}) {
    auto it = map.find(key);
    if (it == map.end()) {
      map.emplace(key, Claim{rank, std::move(value), std::move(wide)});
      return;
    }
    // Counts every later offer for a taken key, whether it wins or not. On equal rank the earlier
    // claim stays, so the order of the offers matters.
    ++shared;
    if (rank < it->second.rank) it->second = Claim{rank, std::move(value), std::move(wide)};
  }
};

// Lower wins. A fixed number under NNP gives 2 and an unfixed one under NNG gives 1000, so the
// fixed one keeps the key. The highest possible value is 1100, below the 2000 used for claims from
// outside the inventory.
int claimRank(const Homograph& h, const std::string& tag) { return (h.fixedNumber ? 0 : 1000) + tagOrder(tag); }

// std::string compares as unsigned bytes. The value breaks ties between equal keys, so the result
// does not depend on the order of the input.
void sortRecords(std::vector<PairRecord>& r) {
  std::sort(r.begin(), r.end(), [](const PairRecord& a, const PairRecord& b) {
    return a.key != b.key ? a.key < b.key : a.value < b.value;
  });
}

std::string wideBytes(const std::string& cp949) { return utf16leBytes(cp949ToUtf16(cp949)); }

// The corpus with one convention (merged 하다 stems, sense numbers), as the lexicon has it.
std::vector<std::vector<CorpusMorpheme>> normalisedEojeol(const CorpusSentence& s, HadaMap* hada,
                                                          const SenseInventory* senses) {
  // Holds one morpheme list per eojeol at the same index as in s.eojeol, which lets callers use
  // the head numbers on the result. A null hada is passed when only the morphemes are wanted.
  std::vector<std::vector<CorpusMorpheme>> out;
  NormaliseOptions opt;
  opt.senses = senses;
  for (const auto& e : s.eojeol) {
    auto ms = e.morphemes;
    normaliseMorphemes(ms, opt, hada);
    out.push_back(std::move(ms));
  }
  return out;
}

void progress(const EnrichOptions& opt, const std::string& line) {
  if (opt.progress) *opt.progress << "enrich: " << line << std::endl;
}

}  // namespace

// ---- sense descriptions -------------------------------------------------------

std::string senseLabel(const Homograph& h, const std::string& lemma) {
  // Prefers the first Hanja origin that fits the reading and can be written in CP949, returned in
  // UTF-8; the definition is used when there is none.
  const std::u16string reading = utf8ToUtf16(lemma);
  for (const auto& o : h.origins) {
    std::string cp;
    if (formMatchesReading(utf8ToUtf16(o), reading) && toCp949(o, cp)) return o;
  }
  // The first two words of the definition, after any leading "(...)" usage notes.
  std::string d = h.definition;
  // For "(옛말로) 아주 큰 집." the note is cut and the label becomes 아주 큰. A bracket that is never closed
  // ends the loop with the text as it is.
  while (!d.empty() && d[0] == '(') {
    std::size_t close = d.find(')');
    if (close == std::string::npos) break;
    d = d.substr(close + 1);
  }
  auto ws = words(d);
  std::string label;
  for (std::size_t i = 0; i < ws.size() && i < 2; ++i) label += (label.empty() ? "" : " ") + ws[i];
  while (!label.empty() && (label.back() == '.' || label.back() == ',')) label.pop_back();
  // The record joins label and definition with ':', so a colon inside the label would shift the
  // border between them.
  std::replace(label.begin(), label.end(), ':', ' ');
  return label;
}

std::vector<PairRecord> wsdInfoRecords(const SenseInventory& senses, EnrichCounts& counts) {
  std::vector<PairRecord> out;
  for (const auto& [key, list] : senses.entries()) {
    const auto& [lemma, tag] = key;
    std::string cpLemma;
    // Without a CP949 key none of the lemma's homographs can be stored, so the count grows by the
    // length of the list.
    if (!toCp949(lemma, cpLemma)) {
      counts.add("wsd_info: lemma outside CP949", int64_t(list.size()));
      continue;
    }
    for (const auto& h : list) {
      std::string label = senseLabel(h, lemma);
      if (label.empty() && h.definition.empty()) {
        counts.add("wsd_info: no definition");
        continue;
      }
      // The label can be empty although there is a definition, for instance when that consists of
      // a bracketed note alone; the lemma then takes its place.
      if (label.empty()) label = lemma;
      std::string text = label + ":" + h.definition, cp;
      if (!toCp949(text, cp)) {
        cp = utf8ToCp949(text);  // kept losslessly; the wide twin restores the characters
        counts.add("wsd_info: definition characters escaped");
      }
      out.push_back({cpLemma + senseSuffixText(h.number) + "/" + tag, cp});
    }
  }
  sortRecords(out);
  return out;
}

// Keeps the order of the narrow records. Sorted CP949 text need not be sorted as UTF-16LE bytes,
// and writeEnrichPair sorts again before writing.
std::vector<PairRecord> wideTwin(const std::vector<PairRecord>& records) {
  std::vector<PairRecord> out;
  out.reserve(records.size());
  for (const auto& r : records) out.push_back({wideBytes(r.key), wideBytes(r.value)});
  return out;
}

// ---- semantic categories --------------------------------------------------------

std::vector<PairRecord> semanticRecords(const SenseInventory& senses,
                                        const std::map<std::string, std::string>& wordnet,
                                        const std::set<std::string>* lexiconLemmas,
                                        EnrichCounts& counts) {
  Claims claims;
  // Adds up the homographs of a lemma over all its noun tags: one under NNG and one under NNB make
  // 2. The loop below needs the full totals, so they are gathered first.
  std::map<std::string, int> nounHomographs;  // lemma -> homographs under noun tags
  for (const auto& [key, list] : senses.entries())
    if (key.second[0] == 'N') nounHomographs[key.first] += int(list.size());
  for (const auto& [key, list] : senses.entries()) {
    const auto& [lemma, tag] = key;
    if (tag[0] != 'N') continue;
    std::string cpLemma;
    if (!toCp949(lemma, cpLemma)) {
      counts.add("semantic_ctg: lemma outside CP949", int64_t(list.size()));
      continue;
    }
    for (const auto& h : list) {
      std::string value = !h.category.empty() ? h.category : h.topic;
      // WordNet classes belong to a lemma, not to one of its homographs. With two noun homographs
      // the class could be meant for either, so it is used only when there is exactly one.
      if (value.empty() && nounHomographs[lemma] == 1) {
        auto w = wordnet.find(lemma);
        if (w != wordnet.end()) {
          value = w->second;
          counts.add("semantic_ctg: class from WordNet");
        }
      }
      std::string cp;
      if (value.empty()) continue;
      if (!toCp949(value, cp)) {
        counts.add("semantic_ctg: category outside CP949");
        continue;
      }
      // The key has no tag, so NNG and NNP entries with the same lemma and number meet here and
      // claimRank decides between them.
      claims.offer(cpLemma + senseSuffixText(h.number), claimRank(h, tag), cp);
    }
  }
  // Lemmas only WordNet knows keep their plain form (the lexicon carries no number).
  for (const auto& [lemma, cls] : wordnet) {
    // Lemmas with noun entries were handled above, even if they ended up without a category. A
    // null lexiconLemmas means that no lemma is filtered out by the next test.
    if (nounHomographs.count(lemma)) continue;
    if (lexiconLemmas && !lexiconLemmas->count(lemma)) continue;
    std::string cpLemma;
    if (!toCp949(lemma, cpLemma)) {
      counts.add("semantic_ctg: lemma outside CP949");
      continue;
    }
    claims.offer(cpLemma, 2000, cls);
    counts.add("semantic_ctg: lemma only in WordNet");
  }
  if (claims.shared) counts.add("semantic_ctg: key shared by several tags", claims.shared);
  std::vector<PairRecord> out;
  for (auto& [k, c] : claims.map) out.push_back({k, c.value});
  sortRecords(out);
  return out;
}

// ---- Hanja forms ------------------------------------------------------------

// Levels: Unicode's kKoreanEducationHanja marks the 1,800 characters of the basic Hanja
// list for education (no finer grading is open data). A form whose Hanja all belong to
// that list gets level 3; any other form gets no level, which never blocks a conversion.
int hanjaLevel(const std::u16string& form, const std::set<char32_t>& basic) {
  // Hangul syllables in a mixed form are passed over. Two listed Hanja give 3, one unlisted
  // character gives -1, and a form without Hanja also gives -1, because any stays false.
  bool any = false;
  for (char16_t u : form) {
    if (isHangulSyllable(u)) continue;
    any = true;
    if (!basic.count(char32_t(u))) return -1;
  }
  return any ? 3 : -1;
}

bool formMatchesReading(const std::u16string& form, const std::u16string& reading) {
  // Compares position by position, so the lengths must agree. For the reading 학교, both 學校 and the
  // mixed 學교 match, while 학교 itself does not, since at least one Hanja is required.
  if (form.size() != reading.size() || form.empty()) return false;
  bool any = false;
  for (std::size_t i = 0; i < form.size(); ++i) {
    if (form[i] == reading[i] && isHangulSyllable(form[i])) continue;
    if (!isBmpHanja(form[i]) || !isHangulSyllable(reading[i])) return false;
    any = true;
  }
  return any;
}

void hanjaRecords(const SenseInventory& senses,
                  const std::map<std::string, std::vector<std::string>>& wordList,
                  const std::set<char32_t>& basic, const std::set<std::string>* lexiconLemmas,
                  std::vector<PairRecord>& narrow, std::vector<PairRecord>& wide,
                  EnrichCounts& counts) {
  auto eligible = [](const std::string& tag) { return tag[0] == 'N' || tag[0] == 'X' || tag[0] == 'M'; };
  Claims cl;
  std::set<std::string> entryLemmas;
  // One lemma's forms -> the two values; false when no form fits.
  auto values = [&](const std::u16string& reading, const std::vector<std::string>& forms,
                    std::string& nValue, std::string& wValue) {
    // Collects the distinct forms that fit, in their given order. The narrow value takes the first
    // of them that CP949 can hold, the wide value up to four, so the two may lead with different
    // forms.
    std::vector<std::u16string> fit;
    nValue.clear();
    for (const auto& f : forms) {
      std::u16string u = utf8ToUtf16(f);
      if (!formMatchesReading(u, reading)) {
        counts.add("hanja_mapping: form does not match the reading");
        continue;
      }
      if (std::find(fit.begin(), fit.end(), u) != fit.end()) continue;
      fit.push_back(u);
      std::string cp;
      // Gives for example "學校 3", or the form alone when it has no level. Once a value is set,
      // later forms matter for the wide value only.
      if (nValue.empty()) {
        if (toCp949(f, cp)) {
          int level = hanjaLevel(u, basic);
          nValue = cp + (level >= 0 ? " " + std::to_string(level) : "");
        } else {
          counts.add("hanja_mapping: form outside CP949 (wide pair only)");
        }
      }
    }
    if (fit.empty()) return false;
    std::u16string w;
    // The wide value has four form fields, with '-' for an empty one, and the level after them if
    // there is one: a single form of level 3 gives "學校 - - - 3". The fixed number of fields keeps
    // the level in fifth place.
    for (std::size_t i = 0; i < 4; ++i) {
      if (i) w += u' ';
      w += i < fit.size() ? fit[i] : std::u16string(u"-");
    }
    if (fit.size() > 4) counts.add("hanja_mapping: forms beyond the fourth dropped", int64_t(fit.size() - 4));
    int level = hanjaLevel(fit[0], basic);
    if (level >= 0) w += u" " + utf8ToUtf16(std::to_string(level));
    wValue = utf16leBytes(w);
    return true;
  };
  for (const auto& [key, list] : senses.entries()) {
    const auto& [lemma, tag] = key;
    if (!eligible(tag)) continue;
    // Noted before the other tests, so the word list below cannot supply a form for a lemma the
    // inventory has, even when its entries give no Hanja.
    entryLemmas.insert(lemma);
    std::string cpLemma;
    if (!toCp949(lemma, cpLemma)) {
      counts.add("hanja_mapping: lemma outside CP949", int64_t(list.size()));
      continue;
    }
    std::u16string reading = utf8ToUtf16(lemma);
    for (const auto& h : list) {
      if (h.origins.empty()) continue;
      std::string n, w;
      if (!values(reading, h.origins, n, w)) continue;
      cl.offer(cpLemma + senseSuffixText(h.number), claimRank(h, tag), n, w);
    }
  }
  // The word list, for words the entries lack, when it gives one spelling only.
  for (const auto& [reading, forms] : wordList) {
    if (entryLemmas.count(reading)) continue;
    if (lexiconLemmas && !lexiconLemmas->count(reading)) continue;
    // Several spellings for one reading are different words, and nothing here tells which one a
    // text means.
    if (forms.size() != 1) {
      counts.add("hanja_mapping: word list reading with several spellings");
      continue;
    }
    std::string cpLemma;
    if (!toCp949(reading, cpLemma)) {
      counts.add("hanja_mapping: lemma outside CP949");
      continue;
    }
    std::string n, w;
    if (!values(utf8ToUtf16(reading), forms, n, w)) continue;
    cl.offer(cpLemma, 2000, n, w);
    counts.add("hanja_mapping: form from the word list");
  }
  if (cl.shared) counts.add("hanja_mapping: key shared by several tags", cl.shared);
  narrow.clear();
  wide.clear();
  for (const auto& [k, c] : cl.map) {
    // An empty narrow value means that CP949 could hold none of the fitting forms; such a key
    // appears in the wide pair alone.
    if (!c.value.empty()) narrow.push_back({k, c.value});
    wide.push_back({wideBytes(k), c.wide});
  }
  sortRecords(narrow);
  sortRecords(wide);
}

// ---- compound splits ---------------------------------------------------------

std::vector<PairRecord> compoundRecords(const std::vector<CompoundSource>& seeds,
                                        const std::vector<std::pair<std::string, std::string>>& spaced,
                                        const SenseInventory& senses, EnrichCounts& counts) {
  // key -> (source rank, value); the seed lexicon first, the dictionary's spacing next.
  std::map<std::string, std::pair<int, std::string>> chosen;
  // Checks one decomposition and records it. The checks return at the first failure, so a rejected
  // word is counted under one reason.
  auto offer = [&](const std::string& word, const std::string& tag,
                   const std::vector<std::pair<std::string, std::string>>& parts, int rank) {
    if (tag.empty() || (tag[0] != 'N' && tag[0] != 'X')) {
      counts.add("separate_compound: word not a noun or affix");
      return;
    }
    std::string joined, value;
    for (const auto& [l, t] : parts) {
      joined += l;
      if (!isSejongTag(t)) {
        counts.add("separate_compound: part with an unknown tag");
        return;
      }
      // The part gets its sense number only where senseSuffix returns one; otherwise it stays
      // plain, as in 손/NNG+가방/NNG.
      std::string fixed = senseSuffix(l, t);
      value += (value.empty() ? "" : "+") + l + (fixed.empty() ? "" : "__" + fixed) + "/" + t;
    }
    if (joined != word) {
      counts.add("separate_compound: parts do not spell the word");
      return;
    }
    std::string k, v;
    if (!toCp949(word + "/" + tag, k) || !toCp949(value, v)) {
      counts.add("separate_compound: text outside CP949");
      return;
    }
    // emplace leaves an existing entry alone. For a different value, rank and then text are
    // compared, so a seed of rank 0 beats the dictionary's 1, and among equals the smaller text
    // wins whatever the order of arrival.
    auto [it, fresh] = chosen.emplace(k, std::make_pair(rank, v));
    if (!fresh && it->second.second != v) {
      counts.add("separate_compound: conflicting decomposition");
      if (std::make_pair(rank, v) < it->second) it->second = {rank, v};
    }
  };
  for (const auto& s : seeds) offer(s.word, s.tag, s.parts, 0);
  for (const auto& [headword, tag] : spaced) {
    std::string h;
    // Drops hyphens and digits but keeps '^', at which the parts are separated below. The bytes of
    // Hangul in UTF-8 lie above ASCII, so testing single bytes does not touch them.
    for (char c : headword)
      if (c != '-' && !(c >= '0' && c <= '9')) h += c;
    std::vector<std::pair<std::string, std::string>> parts;
    std::string word;
    bool ok = true;
    std::size_t start = 0;
    // Every part must be a headword of the inventory and takes the first of NNG, NNP and NNB it is
    // found under. An empty part, as between two '^', has no tag and ends the loop.
    while (ok) {
      std::size_t p = h.find('^', start);
      std::string part = h.substr(start, p == std::string::npos ? std::string::npos : p - start);
      word += part;
      std::string partTag;
      for (const char* t : {"NNG", "NNP", "NNB"})
        if (!part.empty() && senses.find(part, t)) {
          partTag = t;
          break;
        }
      if (partTag.empty()) ok = false;
      else parts.push_back({part, partTag});
      if (p == std::string::npos) break;
      start = p + 1;
    }
    // A headword without '^' yields one part and is no compound, so it is turned away here as
    // well.
    if (!ok || parts.size() < 2) {
      counts.add("separate_compound: spaced headword with a part not in the inventory");
      continue;
    }
    offer(word, tag, parts, 1);
  }
  std::vector<PairRecord> out;
  for (auto& [k, v] : chosen) out.push_back({k, v.second});
  sortRecords(out);
  return out;
}

// ---- corpus lists -----------------------------------------------------------

std::vector<PairRecord> predicatePatternRecords(const std::vector<CorpusSentence>& corpus,
                                                EnrichCounts& counts, int64_t minCount,
                                                double minShare, const SenseInventory* senses) {
  std::map<std::string, std::map<std::string, int64_t>> seen;  // verb -> particle -> count
  for (const auto& s : corpus) {
    auto es = normalisedEojeol(s, nullptr, senses);
    for (std::size_t k = 0; k < s.eojeol.size(); ++k) {
      int h = s.eojeol[k].head;
      // Passes over roots, heads outside the sentence and an eojeol that is its own head. The sign
      // is tested before the cast, which would turn -1 into a huge index.
      if (h < 0 || std::size_t(h) >= es.size() || std::size_t(h) == k || es[k].empty()) continue;
      const auto& last = es[k].back();
      if (last.tag != "JKS" && last.tag != "JKC" && last.tag != "JKO" && last.tag != "JKB") continue;
      // The first predicate in the head eojeol takes the particle: with 먹/VV + 고/EC + 싶/VX the
      // count goes to 먹/VV and not to 싶/VX.
      for (const auto& m : es[h]) {
        if (m.tag == "VV" || m.tag == "VX" || m.tag == "VA") {
          seen[m.lemma + "/" + m.tag][last.lemma] += 1;
          break;
        }
      }
    }
  }
  std::vector<PairRecord> out;
  for (const auto& [verb, ps] : seen) {
    // The share is measured against all case particles seen with the verb. With 200 in all and a
    // minShare of 0.02 a particle needs 4 occurrences, so one seen 3 times is dropped although it
    // passes a minCount of 2.
    int64_t total = 0;
    for (const auto& [p, n] : ps) total += n;
    std::vector<std::pair<std::string, int64_t>> keep;
    for (const auto& [p, n] : ps)
      if (n >= minCount && double(n) >= minShare * double(total)) keep.push_back({p, n});
    if (keep.empty()) continue;
    // The most frequent particle comes first in the value; equal counts fall back on the text, so
    // that the order is fixed.
    std::sort(keep.begin(), keep.end(), [](const auto& a, const auto& b) {
      return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::string value;
    for (const auto& [p, n] : keep) value += (value.empty() ? "" : " ") + p;
    std::string k, v;
    if (!toCp949(verb, k) || !toCp949(value, v)) {
      counts.add("predicate_patterns: text outside CP949");
      continue;
    }
    out.push_back({k, v});
  }
  sortRecords(out);
  return out;
}

std::vector<std::string> hadaFormLines(const std::vector<CorpusSentence>& corpus,
                                       const SenseInventory& senses, EnrichCounts& counts) {
  HadaMap hada;
  // Run for its side effect: the normalised morphemes are thrown away, and what is kept are the
  // stems and roots collected in hada.
  for (const auto& s : corpus) normalisedEojeol(s, &hada, &senses);
  // noun text -> form -> (corpus count); entry-only forms count 0.
  std::map<std::string, std::map<std::string, int64_t>> forms;
  // Turns the map round, from stem to roots into noun to stems: 공부하/VV with the root 공부/NNG+하/XSV
  // counts under 공부/NNG for the form 공부하/VV. Roots that are not a common noun plus one more part
  // are left out.
  for (const auto& [stem, roots] : hada) {
    for (const auto& [root, n] : roots) {
      std::vector<CorpusMorpheme> parts;
      if (!splitAnalysisUtf8(root, parts) || parts.size() != 2 || parts[0].tag != "NNG") continue;
      forms[parts[0].lemma + "/NNG"][stem] += n;
    }
  }
  for (const auto& [key, list] : senses.entries()) {
    if (key.second != "NNG") continue;
    // Adds the verb and adjective forms that the inventory lists. emplace does not touch a form
    // the corpus has already counted, so the 0 applies to new ones only.
    for (const char* t : {"VV", "VA"})
      if (senses.find(key.first + "하", t)) forms[key.first + "/NNG"].emplace(key.first + "하/" + t, 0);
  }
  std::vector<std::string> lines;
  for (const auto& [noun, fs] : forms) {
    std::vector<std::pair<std::string, int64_t>> v(fs.begin(), fs.end());
    // Puts the form most used in the corpus first. The sort is stable, so equal counts keep the
    // text order they had in the map, and forms known only from entries come last.
    std::stable_sort(v.begin(), v.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::string k;
    if (!toCp949(noun, k)) {
      counts.add("hadaNNG2: text outside CP949");
      continue;
    }
    for (const auto& [f, n] : v) {
      std::string cf;
      if (!toCp949(f, cf)) {
        counts.add("hadaNNG2: text outside CP949");
        continue;
      }
      lines.push_back(k + " " + cf);
    }
  }
  return lines;
}

std::vector<std::string> wagwaWordLines(const std::vector<CorpusSentence>& corpus,
                                        const std::vector<std::string>& phrases,
                                        const SenseInventory& senses, EnrichCounts& counts) {
  std::map<std::string, int64_t> heads;
  for (const auto& s : corpus) {
    auto es = normalisedEojeol(s, nullptr, &senses);
    for (std::size_t k = 0; k < es.size(); ++k) {
      int h = s.eojeol[k].head;
      if (h < 0 || std::size_t(h) >= es.size() || std::size_t(h) == k || es[k].empty() || es[h].empty()) continue;
      const auto& last = es[k].back();
      // Only the case particle JKB says that the head takes 와/과; under JC it merely joins two
      // nouns.
      if (last.tag != "JKB" || (last.lemma != "와" && last.lemma != "과")) continue;
      const auto& f = es[h].front();
      if (f.tag == "NNG" || f.tag == "VV" || f.tag == "VA") heads[f.lemma + "/" + f.tag] += 1;
    }
  }
  std::set<std::string> out;
  // Two occurrences are asked of the corpus so that a single wrong tag or head does not add a
  // word. For a dictionary phrase below, one is enough.
  for (const auto& [w, n] : heads)
    if (n >= 2) out.insert(w);
  // Dictionary phrases: "친구와 싸우다." names 싸우/VV.
  for (const auto& p : phrases) {
    auto ws = words(p);
    for (std::size_t i = 0; i + 1 < ws.size(); ++i) {
      if (!endsWith(ws[i], "와") && !endsWith(ws[i], "과")) continue;
      std::string next = ws[i + 1];
      while (!next.empty() && (next.back() == '.' || next.back() == ',')) next.pop_back();
      if (!endsWith(next, "다")) continue;
      // Takes off the final 다, three bytes in UTF-8: "싸우다." loses its full stop above and leaves
      // the stem 싸우 here.
      std::string stem = next.substr(0, next.size() - std::string("다").size());
      for (const char* t : {"VV", "VA"})
        if (!stem.empty() && senses.find(stem, t)) out.insert(senses.attach(stem, t).front().lemma + "/" + t);
    }
  }
  std::vector<std::string> lines;
  for (const auto& w : out) {
    std::string cp;
    if (!toCp949(w, cp)) {
      counts.add("wagwa: text outside CP949");
      continue;
    }
    lines.push_back(cp);
  }
  // The set was ordered by UTF-8 text, and the order of the CP949 bytes can differ, so the
  // finished lines are sorted again.
  std::sort(lines.begin(), lines.end());
  return lines;
}

// ---- writing ----------------------------------------------------------------

bool writeEnrichPair(const std::string& outDir, const std::string& name,
                     std::vector<PairRecord> records, EnrichPairSummary* summary, std::string& error) {
  // Sorted here whatever the caller did, since the records of a wide twin arrive in the order of
  // their CP949 keys.
  sortRecords(records);
  std::string base = (fs::path(outDir) / name).string();
  std::string err;
  if (!writeBucketedPair(base, records, &err)) {
    error = "writing " + name + ": " + err;
    return false;
  }
  if (summary) {
    std::error_code ec;
    summary->name = name;
    summary->records = records.size();
    summary->bodyBytes = fs::file_size(base + ".dic", ec);
    summary->indexBytes = fs::file_size(base + ".idx", ec);
  }
  return true;
}

// Writes the lines in the order given, each closed by a newline; sorting is left to the caller,
// because the order of the hadaNNG2.txt lines carries meaning. A word list has no index file, so
// its index size is set to 0.
bool writeWordList(const std::string& outDir, const std::string& name, std::vector<std::string> lines,
                   EnrichPairSummary* summary, std::string& error) {
  fs::path path = fs::path(outDir) / name;
  std::string text, why;
  for (const auto& l : lines) text += l + '\n';
  if (!writeOutputFile(path.string(), text, why)) {
    error = "cannot write " + path.string() + ": " + why;
    return false;
  }
  if (summary) {
    std::error_code ec;
    summary->name = name;
    summary->records = lines.size();
    summary->bodyBytes = fs::file_size(path, ec);
    summary->indexBytes = 0;
  }
  return true;
}

// ---- drivers ----------------------------------------------------------------

namespace {

std::string niklPath(const EnrichOptions& o) { return (fs::path(o.dataDir) / "dictionary" / "nikl-entries.jsonl").string(); }

bool loadSenses(const EnrichOptions& opt, SenseInventory& inv, EnrichSummary& summary, std::string& error) {
  progress(opt, "reading " + niklPath(opt));
  if (!inv.readFile(niklPath(opt), summary.counts, &error)) return false;
  progress(opt, std::to_string(inv.entries().size()) + " (lemma, tag) with " +
                    std::to_string(inv.homographCount()) + " homographs");
  return true;
}

// An existing directory is no error for create_directories, so repeated runs write into the same
// place.
bool ensureOut(const EnrichOptions& opt, std::string& error) {
  std::error_code ec;
  fs::create_directories(opt.outDir, ec);
  if (ec) {
    error = "cannot create " + opt.outDir + ": " + ec.message();
    return false;
  }
  return true;
}

// The summary gains an entry only after the pair is written, so it lists just the finished ones
// when a step stops halfway.
bool put(const EnrichOptions& opt, EnrichSummary& summary, const std::string& name,
         std::vector<PairRecord> records, std::string& error) {
  EnrichPairSummary s;
  if (!writeEnrichPair(opt.outDir, name, std::move(records), &s, error)) return false;
  progress(opt, name + ": " + std::to_string(s.records) + " records");
  summary.pairs.push_back(s);
  return true;
}

bool putList(const EnrichOptions& opt, EnrichSummary& summary, const std::string& name,
             std::vector<std::string> lines, std::string& error) {
  EnrichPairSummary s;
  if (!writeWordList(opt.outDir, name, std::move(lines), &s, error)) return false;
  progress(opt, name + ": " + std::to_string(s.records) + " lines");
  summary.pairs.push_back(s);
  return true;
}

bool wsdFrom(const EnrichOptions& opt, const SenseInventory& inv, EnrichSummary& summary, std::string& error) {
  auto r = wsdInfoRecords(inv, summary.counts);
  // The twin has to be made before r is moved into the first put. The && below also means that the
  // wide pair is not written when the narrow one failed.
  auto w = wideTwin(r);
  return put(opt, summary, "wsd_info", std::move(r), error) &&
         put(opt, summary, "wsd_info_UCS2LE", std::move(w), error);
}

bool semanticFrom(const EnrichOptions& opt, const SenseInventory& inv, EnrichSummary& summary, std::string& error) {
  std::string tab, noun;
  std::string tabPath = (fs::path(opt.dataDir) / "semantic" / "wn-wikt-kor.tab").string();
  progress(opt, "reading " + tabPath + " and " + opt.wordnetNouns);
  // Both files are read in full before either is parsed, so an unreadable one stops the step with
  // nothing written.
  if (!readWholeFile(tabPath, tab, &error) || !readWholeFile(opt.wordnetNouns, noun, &error)) return false;
  std::istringstream t(tab), n(noun);
  std::map<std::string, std::string> wn;
  readWordnetClasses(t, n, wn, summary.counts);
  return put(opt, summary, "semantic_ctg", semanticRecords(inv, wn, opt.lexiconLemmas, summary.counts), error);
}

bool hanjaFrom(const EnrichOptions& opt, const SenseInventory& inv, EnrichSummary& summary, std::string& error) {
  std::string list, unihan;
  progress(opt, "reading " + opt.hanjaWordList + " and " + opt.unihanMappings);
  if (!readWholeFile(opt.hanjaWordList, list, &error) || !readWholeFile(opt.unihanMappings, unihan, &error))
    return false;
  std::istringstream l(list), u(unihan);
  std::map<std::string, std::vector<std::string>> words;
  std::set<char32_t> basic;
  readHanjaWordList(l, words, summary.counts);
  readEducationHanja(u, basic, summary.counts);
  progress(opt, std::to_string(basic.size()) + " basic education Hanja, " + std::to_string(words.size()) +
                    " word readings");
  std::vector<PairRecord> narrow, wide;
  // Both pairs come from a single call and one set of claims, so a key means the same entry in the
  // narrow and the wide pair.
  hanjaRecords(inv, words, basic, opt.lexiconLemmas, narrow, wide, summary.counts);
  return put(opt, summary, "hanja_mapping", std::move(narrow), error) &&
         put(opt, summary, "hanja_mapping2_UCS2LE", std::move(wide), error);
}

bool compoundFrom(const EnrichOptions& opt, const SenseInventory& inv, EnrichSummary& summary, std::string& error) {
  fs::path dir = fs::path(opt.dataDir) / "lexicons" / "mecab-ko-dic-seed";
  std::vector<std::string> files;
  std::error_code ec;
  // If the directory cannot be opened, the iterator equals the end and the loop does nothing,
  // which is why ec is examined after it.
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".csv") files.push_back(e.path().string());
  if (ec) {
    error = "cannot list " + dir.string() + ": " + ec.message();
    return false;
  }
  // Directory order is not specified. Sorting makes the seeds arrive in the same order on every
  // system.
  std::sort(files.begin(), files.end());
  std::vector<CompoundSource> seeds;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    if (!in) {
      error = "cannot open " + f;
      return false;
    }
    readSeedCompounds(in, seeds, summary.counts);
  }
  progress(opt, std::to_string(seeds.size()) + " seed compounds from " + std::to_string(files.size()) + " files");
  return put(opt, summary, "separate_compound", compoundRecords(seeds, inv.spacedHeadwords, inv, summary.counts),
             error);
}

bool corpusFrom(const EnrichOptions& opt, const SenseInventory& inv, EnrichSummary& summary, std::string& error) {
  std::vector<CorpusSentence> own;
  // A corpus the caller already holds is used without a copy. Otherwise it is loaded into own,
  // which must live as long as this pointer is used.
  const std::vector<CorpusSentence>* corpus = opt.corpus;
  if (!corpus) {
    progress(opt, "reading the training corpus under " + opt.dataDir);
    BuildSummary bs;
    if (!loadTrainingCorpus(opt.dataDir, own, bs, &error)) return false;
    for (const auto& [reason, n] : bs.reading.skipped) summary.counts.add("corpus: " + reason, n);
    corpus = &own;
  }
  progress(opt, std::to_string(corpus->size()) + " training sentences");
  // A particle has to occur at least twice with a verb and make up 2 percent of its case particles
  // to be listed.
  return put(opt, summary, "predicate_patterns", predicatePatternRecords(*corpus, summary.counts, 2, 0.02, &inv), error) &&
         putList(opt, summary, "hadaNNG2.txt", hadaFormLines(*corpus, inv, summary.counts), error) &&
         putList(opt, summary, "wagwa-des-noun-verb.txt",
                 wagwaWordLines(*corpus, inv.comitativePhrases, inv, summary.counts), error);
}

// Runs f with a loaded inventory. The && keeps the order: no directory, no reading; no inventory,
// no step. The time is recorded after a failure too.
template <class F>
bool standalone(const EnrichOptions& opt, EnrichSummary& summary, std::string& error, F f) {
  auto t0 = std::chrono::steady_clock::now();
  SenseInventory inv;
  bool ok = ensureOut(opt, error) && loadSenses(opt, inv, summary, error) && f(opt, inv, summary, error);
  summary.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return ok;
}

}  // namespace

// This and the next four build one group each and load the inventory anew every time;
// buildEnrichmentPairs loads it once for all groups.
bool buildWsdInfoPairs(const EnrichOptions& opt, EnrichSummary& summary, std::string& error) {
  return standalone(opt, summary, error, wsdFrom);
}
bool buildSemanticPair(const EnrichOptions& opt, EnrichSummary& summary, std::string& error) {
  return standalone(opt, summary, error, semanticFrom);
}
bool buildHanjaPairs(const EnrichOptions& opt, EnrichSummary& summary, std::string& error) {
  return standalone(opt, summary, error, hanjaFrom);
}
bool buildCompoundPair(const EnrichOptions& opt, EnrichSummary& summary, std::string& error) {
  return standalone(opt, summary, error, compoundFrom);
}
bool buildCorpusLists(const EnrichOptions& opt, EnrichSummary& summary, std::string& error) {
  return standalone(opt, summary, error, corpusFrom);
}

namespace {

// The first of `paths` that cannot be read, or "".
std::string unreadable(const std::vector<std::string>& paths) {
  for (const auto& p : paths) {
    std::error_code ec;
    // For a directory it is enough to exist, since its content is left to the step; a file must
    // open for reading.
    if (fs::is_directory(p, ec)) continue;
    std::ifstream in(p, std::ios::binary);
    if (!in) return p;
  }
  return {};
}

}  // namespace

bool buildEnrichmentPairs(const EnrichOptions& opt, EnrichSummary& summary, std::string& error) {
  using Step = bool (*)(const EnrichOptions&, const SenseInventory&, EnrichSummary&, std::string&);
  const fs::path data(opt.dataDir);
  struct Group {
    const char* name;
    std::vector<std::string> sources;
    Step step;
  };
  std::vector<std::string> corpusSources;
  // With a corpus already in memory the list stays empty, so the absence of the corpora directory
  // does not cause the group to be skipped.
  if (!opt.corpus) corpusSources = {(data / "corpora").string()};
  // The sources are those a step needs besides the inventory. wsd_info has none, as it is made
  // from the loaded entries alone.
  const Group groups[] = {
      {"wsd_info", {}, wsdFrom},
      {"semantic_ctg", {(data / "semantic" / "wn-wikt-kor.tab").string(), opt.wordnetNouns}, semanticFrom},
      {"hanja_mapping", {opt.hanjaWordList, opt.unihanMappings}, hanjaFrom},
      {"separate_compound", {(data / "lexicons" / "mecab-ko-dic-seed").string()}, compoundFrom},
      {"corpus lists", corpusSources, corpusFrom},
  };
  // A group whose sources are absent is left out (its pairs stay as they were) and
  // noted; only the entries themselves and write failures stop the whole step.
  return standalone(opt, summary, error,
                    [&groups](const EnrichOptions& o, const SenseInventory& inv, EnrichSummary& s, std::string& e) {
                      for (const auto& g : groups) {
                        std::string missing = unreadable(g.sources);
                        if (!missing.empty()) {
                          s.counts.add(std::string("enrich: ") + g.name + " not built, cannot read " + missing);
                          progress(o, std::string(g.name) + " skipped: cannot read " + missing);
                          continue;
                        }
                        // A failure ends the run here. Pairs written by earlier groups stay on
                        // disk and in the summary.
                        if (!g.step(o, inv, s, e)) return false;
                      }
                      return true;
                    });
}

// Gives one line per written file with its body and index size, then the counted reasons and the
// time. Word lists show 0 as their second size.
std::string formatEnrichSummary(const EnrichSummary& summary) {
  std::ostringstream out;
  for (const auto& p : summary.pairs)
    out << p.name << ": " << p.records << " records, " << p.bodyBytes << " + " << p.indexBytes << " bytes\n";
  for (const auto& [reason, n] : summary.counts.byReason) out << reason << ": " << n << "\n";
  out << "time: " << summary.seconds << " s\n";
  return out.str();
}

}  // namespace pramek::builder

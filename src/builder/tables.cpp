/*
 * Turns the counts gathered in a Collector into key and value records grouped by table name, then
 * writes each group to disk. makeTables builds the groups in memory with helpers that filter,
 * smooth, sort and format the counts. writeTables takes that result over, lets a pool of threads
 * write one .dic and .idx pair per table, and afterwards writes two plain word lists straight from
 * the same Collector, which must therefore outlive both steps. Lists are sorted by falling count
 * and then by text, so their order does not depend on how the counts are stored.
 */
#include "builder/tables.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <thread>

#include "builder/model_values.h"
#include "io/output_file.h"
#include "morph/eojeol_cut.h"
#include "text/codepage.h"

namespace pramek::builder {

namespace fs = std::filesystem;

namespace {

// The leading number tells a reader how many analysis and count couples follow. Counts of A 3 and
// B 5 give "2 B 5 A 3"; equal counts fall back to the order of the text.
std::string candidateText(const Counts& analyses) {
  std::vector<std::pair<std::string, int64_t>> v(analyses.begin(), analyses.end());
  std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::string out = std::to_string(v.size());
  for (const auto& [a, n] : v) {
    out += ' ';
    out += a;
    out += ' ';
    out += std::to_string(n);
  }
  return out;
}

// Same order as candidateText but without the leading number, so A 3 and B 5 give "B 5 A 3" and
// empty counts give an empty string.
std::string countList(const Counts& analyses) {
  std::vector<std::pair<std::string, int64_t>> v(analyses.begin(), analyses.end());
  std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  std::string out;
  for (const auto& [a, n] : v) {
    if (!out.empty()) out += ' ';
    out += a;
    out += ' ';
    out += std::to_string(n);
  }
  return out;
}

// Six significant digits, so one third is written as 0.333333 and 0.75 stays 0.75.
std::string formatWeight(double w) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", w);
  return buf;
}

// Counts become shares of their own side's total. Left A 3, B 1 and right C 2 give "2 A 0.75 B
// 0.25 C 1".
std::string weightedList(const SidedCounts& s) {
  auto sorted = [](const Counts& c) {
    std::vector<std::pair<std::string, int64_t>> v(c.begin(), c.end());
    std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
      return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    return v;
  };
  auto l = sorted(s.left), r = sorted(s.right);
  int64_t lt = 0, rt = 0;
  for (const auto& x : l) lt += x.second;
  for (const auto& x : r) rt += x.second;
  // The leading number counts the left entries alone; whatever follows them belongs to the right
  // side. An empty side has a total of zero, but its loop never runs, so nothing is divided by it.
  std::string out = std::to_string(l.size());
  for (const auto& [e, n] : l) out += " " + e + " " + formatWeight(double(n) / double(lt));
  for (const auto& [e, n] : r) out += " " + e + " " + formatWeight(double(n) / double(rt));
  return out;
}

// Writes the bits lowest byte first whatever the machine's own byte order. The result is exactly 8
// bytes and may hold NUL bytes, so it has to be handled by length and not as a C string.
std::string doubleBytes(double v) {
  std::string out(8, '\0');
  uint64_t bits;
  std::memcpy(&bits, &v, 8);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return out;
}

// Observed over expected: N * c(x,y) / (c(x,.) * c(.,y)).
void connectionRecords(const Counts& pairs, const Counts& left, const Counts& right,
                       std::vector<PairRecord>& out) {
  // n is the sum over all pairs. With n = 100, a pair seen 4 times, and sides seen 10 and 8 times,
  // the stored value is 100 * 4 / (10 * 8) = 5, meaning five times more often than chance.
  double n = 0;
  for (const auto& [k, v] : pairs) n += double(v);
  for (const auto& [k, v] : pairs) {
    // The key is split at its first space. at() throws when a side is absent, so each counted pair
    // needs both of its sides counted as well.
    std::size_t sp = k.find(' ');
    double cl = double(left.at(k.substr(0, sp)));
    double cr = double(right.at(k.substr(sp + 1)));
    out.push_back({k, doubleBytes(n * double(v) / (cl * cr))});
  }
}

// Connection records for pairs that were never seen although independence predicts
// them: a frequent noun before a frequent verb- or adjective-forming suffix.
void unseenPairRecords(const Counts& pairs, const Counts& left, const Counts& right,
                       double count, double minExpected, std::vector<PairRecord>& out) {
  // A count of zero or less switches these records off.
  if (count <= 0) return;
  double n = 0;
  for (const auto& [k, v] : pairs) n += double(v);
  // The names are held as pointers to the keys of left and right, which stay in place because both
  // are constant here.
  std::vector<std::pair<const std::string*, double>> lefts, rights;
  for (const auto& [m, v] : left) {
    std::string t = tagOf(m);
    if (t == "NNG" || t == "NNP" || t == "XR") lefts.push_back({&m, double(v)});
  }
  for (const auto& [m, v] : right) {
    std::string t = tagOf(m);
    if (t == "XSV" || t == "XSA") rights.push_back({&m, double(v)});
  }
  // Compares the texts behind the pointers, not the addresses, which would differ from run to run.
  auto byName = [](const auto& a, const auto& b) { return *a.first < *b.first; };
  std::sort(lefts.begin(), lefts.end(), byName);
  std::sort(rights.begin(), rights.end(), byName);
  for (const auto& [r, cr] : rights)
    for (const auto& [l, cl] : lefts) {
      // With n = 1000 and sides seen 50 and 40 times, 50 * 40 / 1000 = 2 meetings were expected.
      // If minExpected is 2 or less the pair gets a record, and a count of 0.5 in place of the
      // observed one gives 1000 * 0.5 / 2000 = 0.25.
      if (cl * cr / n < minExpected) continue;
      std::string key = *l + " " + *r;
      // A pair that was seen already has its record from connectionRecords; a second one would
      // break the uniqueness of keys.
      if (pairs.count(key)) continue;
      out.push_back({key, doubleBytes(n * count / (cl * cr))});
    }
}

void sortRecords(std::vector<PairRecord>& r) {
  std::sort(r.begin(), r.end(), [](const PairRecord& a, const PairRecord& b) { return a.key < b.key; });
  // Keys are unique by construction except where a pair key and a word key meet; keep
  // the first (writePair does the same).
}

bool writeOne(const std::string& dir, const std::string& name, std::vector<PairRecord> records,
              PairSummary& ps, std::string* error) {
  sortRecords(records);
  ps.name = name;
  ps.records = records.size();
  std::string base = dir + "/" + name;
  if (!writeBucketedPair(base, records, error)) return false;
  // The error code form of file_size does not throw, so a size that cannot be read does not turn a
  // finished write into a failure.
  std::error_code ec;
  ps.bodyBytes = fs::file_size(base + ".dic", ec);
  ps.indexBytes = fs::file_size(base + ".idx", ec);
  return true;
}

// The threshold applies to the sum over a key's analyses, not to each one. With minTotal 3, counts
// of 2 and 1 are both kept. The candidate flag chooses the form with the leading number.
std::vector<PairRecord> keyCountRecords(const KeyCounts& k, bool candidate, int64_t minTotal) {
  std::vector<PairRecord> out;
  out.reserve(k.map.size());
  for (const auto& [key, counts] : k.map) {
    int64_t total = 0;
    for (const auto& [a, n] : counts) total += n;
    if (total < minTotal) continue;
    out.push_back({key, candidate ? candidateText(counts) : countList(counts)});
  }
  return out;
}

// Only the left counts are held against minTotal; the right counts are written along but cannot
// save a key whose left side is too rare.
std::vector<PairRecord> sidedRecords(const std::unordered_map<std::string, SidedCounts>& t,
                                     int64_t minTotal) {
  std::vector<PairRecord> out;
  for (const auto& [key, s] : t) {
    int64_t total = 0;
    for (const auto& [a, n] : s.left) total += n;
    if (total < minTotal) continue;
    out.push_back({key, weightedList(s)});
  }
  return out;
}

// Whole-word analyses of a word in the lexicon, by weight (the '#' mark removed).
Counts wholeWordAnalyses(const Collector& c, std::string_view word) {
  // An analysis without the trailing '#' is passed over. Both an unknown word and a word with no
  // marked analysis give an empty result.
  Counts out;
  auto it = c.ckma.map.find(std::string(word));
  if (it == c.ckma.map.end()) return out;
  for (const auto& [a, n] : it->second)
    if (!a.empty() && a.back() == '#') out[a.substr(0, a.size() - 1)] += n;
  return out;
}

// The corpus analysis counts of a whole eojeol surface (empty when never seen).
const Counts& wordAnalysisCounts(const Collector& c, const std::string& surface) {
  // The function returns a reference, so the empty answer has to be an object that outlives the
  // call.
  static const Counts none;
  auto w = c.words.map.find(surface);
  return w == c.words.map.end() ? none : w->second;
}

// Builds one record per word and context key, leaving out rare keys and, on request, those that
// repeat the lexicon's first choice.
std::vector<PairRecord> contextRecords(const Collector& c, const BuildOptions& opt) {
  std::vector<PairRecord> out;
  out.reserve(c.biAD.map.size());
  for (const auto& [key, counts] : c.biAD.map) {
    int64_t total = 0;
    for (const auto& [a, n] : counts) total += n;
    if (total < opt.adMinCount) continue;
    // The word is everything before the last space; a key without a space counts as a word as a
    // whole.
    std::size_t space = key.rfind(' ');
    if (space == std::string::npos) space = key.size();
    const std::string word = key.substr(0, space);
    // A key seen with a single analysis is dropped if that analysis is also the heaviest
    // whole-word analysis in the lexicon. Keys with two or more analyses stay, since their
    // proportions carry information.
    if (opt.adDropLexiconBest && counts.size() == 1) {
      Counts lexicon = wholeWordAnalyses(c, word);
      // best points into the local lexicon copy, so it must be used before that goes out of scope.
      // Ties go to the smaller text, the same choice the sorted lists put first.
      const std::string* best = nullptr;
      int64_t bestN = -1;
      for (const auto& [a, n] : lexicon)
        if (n > bestN || (n == bestN && a < *best)) best = &a, bestN = n;
      if (best && *best == counts.begin()->first) continue;
    }
    // A prior of 0 with a scale of 1 leaves the raw counts. Otherwise they are smoothed with the
    // word's counts over all contexts, which are empty for a word never seen whole.
    if (opt.adPrior > 0 || opt.adScale > 1) {
      out.push_back({key, countList(smoothWithPrior(counts, wordAnalysisCounts(c, word),
                                                    opt.adPrior, opt.adScale))});
    } else {
      out.push_back({key, countList(counts)});
    }
  }
  return out;
}

std::vector<PairRecord> firstWordRecords(const Collector& c, const BuildOptions& opt) {
  // Without smoothing the raw counts are written, with no minimum. In the other path the key
  // itself is the word to look up, as it carries no context.
  if (opt.firstPrior <= 0 && opt.firstScale <= 1) return keyCountRecords(c.firstA, false, 0);
  std::vector<PairRecord> out;
  out.reserve(c.firstA.map.size());
  for (const auto& [key, counts] : c.firstA.map) {
    out.push_back({key, countList(smoothWithPrior(counts, wordAnalysisCounts(c, key),
                                                  opt.firstPrior, opt.firstScale))});
  }
  return out;
}

std::vector<PairRecord> morphemeContextRecords(const Collector& c, const BuildOptions& opt) {
  std::vector<PairRecord> out;
  // Summed before the ldMinCount filter below, so the total covers the rare pairs that get no
  // record of their own.
  int64_t total = 0;
  if (opt.ldRatioScale > 0)
    for (const auto& [k, n] : c.biLD) total += n;
  for (const auto& [k, n] : c.biLD) {
    if (n < opt.ldMinCount) continue;
    if (opt.ldRatioScale <= 0) {
      out.push_back({k, std::to_string(n)});
      continue;
    }
    // The two halves of the key look up how often each side occurs; a side that was not counted
    // enters ratioValue as 0.
    std::size_t space = k.find(' ');
    auto l = c.biLDLeft.find(k.substr(0, space)), r = c.biLDRight.find(k.substr(space + 1));
    out.push_back({k, std::to_string(ratioValue(n, l == c.biLDLeft.end() ? 0 : l->second,
                                                r == c.biLDRight.end() ? 0 : r->second, total,
                                                opt.ldRatioScale, opt.ldRatioPrior))});
  }
  return out;
}

}  // namespace

Tables makeTables(const Collector& c, const BuildOptions& opt, const std::string& version) {
  std::map<std::string, std::vector<PairRecord>> tables;
  {
    auto& r = tables["ckma"];
    // This assignment replaces the vector, so it has to come before the calls below, which append
    // to it.
    r = keyCountRecords(c.ckma, true, 0);
    connectionRecords(c.morphPair, c.morphLeft, c.morphRight, r);
    unseenPairRecords(c.morphPair, c.morphLeft, c.morphRight, opt.unseenPairCount,
                      opt.unseenPairMinExpected, r);
    connectionRecords(c.tagPair, c.tagLeft, c.tagRight, r);
    r.insert(r.end(), c.nameModel.begin(), c.nameModel.end());
    // Shaped like candidateText output with one candidate: the number 1, a whole-word analysis
    // ending in '#', and its count 1.
    r.push_back({std::string(morph::kVersionKey), "1 " + std::string(morph::kVersionLemma) + version + "/NNG# 1"});
  }
  tables["firstA"] = firstWordRecords(c, opt);
  tables["firstA"].insert(tables["firstA"].end(), c.properNounCues.begin(), c.properNounCues.end());
  // With no records the table is not created at all, so writeTables produces no pair of that name.
  if (!c.senseContext.empty()) tables["sense_context"] = c.senseContext;
  tables["biAD"] = contextRecords(c, opt);
  tables["biLD"] = morphemeContextRecords(c, opt);
  if (opt.afPrior > 0) {
    // Mixed counts at a fine scale; the list is normalised when written.
    std::unordered_map<std::string, SidedCounts> mixed;
    for (const auto& [key, s] : c.biAF) {
      int64_t total = 0;
      for (const auto& [a, n] : s.left) total += n;
      // Tested on the raw counts, because after smoothing at scale 1000 the threshold in
      // sidedRecords no longer measures how often the key was seen.
      if (total < 2) continue;
      // Only the left side is mixed with the counts of the word before the first space; the right
      // side is passed on as counted.
      SidedCounts m{smoothWithPrior(s.left, wordAnalysisCounts(c, key.substr(0, key.find(' '))),
                                    opt.afPrior, 1000),
                    s.right};
      mixed.emplace(key, std::move(m));
    }
    tables["biAF"] = sidedRecords(mixed, 2);
  } else {
    tables["biAF"] = sidedRecords(c.biAF, 2);
  }
  tables["biEF"] = sidedRecords(c.biEF, 2);
  tables["biFF"] = sidedRecords(c.biFF, 2);
  {
    auto& r = tables["nounAttributeM"];
    for (const auto& [noun, attrs] : c.nounAttribute.map) {
      std::vector<std::pair<std::string, int64_t>> v(attrs.begin(), attrs.end());
      int64_t total = 0;
      for (const auto& a : v) total += a.second;
      if (total < 3) continue;
      std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
      });
      // Sorted before the cut, so the 30 most frequent attributes remain.
      if (v.size() > 30) v.resize(30);
      std::string val;
      for (const auto& [a, n] : v) val += (val.empty() ? "" : " ") + a + " " + std::to_string(n);
      r.push_back({noun, val});
    }
  }
  {
    auto& r = tables["hadaVerb"];
    for (const auto& [stem, roots] : c.hada) {
      // Finds the most frequent root other than the stem itself, while whole takes the count of
      // the stem written as one piece. With whole 4 and a best root of 7 the stem is mapped to
      // that root; with 7 and 7 it is not.
      const std::string* best = nullptr;
      int64_t bestCount = -1, whole = 0;
      for (const auto& [root, n] : roots) {
        if (root == stem)
          whole = n;
        else if (n > bestCount)
          best = &root, bestCount = n;
      }
      // A stem the sources write whole at least as often (위하다, 대하다) stays whole.
      if (!best || whole >= bestCount) continue;
      std::string k, v;
      if (toCp949(stem, k) && toCp949(*best, v)) r.push_back({k, v});
    }
  }
  {
    auto& r = tables["predicate_patterns"];
    for (const auto& [verb, words] : c.patterns.map) {
      std::vector<std::pair<std::string, int64_t>> v;
      for (const auto& [w, n] : words)
        if (n >= 2) v.push_back({w, n});
      if (v.empty()) continue;
      std::sort(v.begin(), v.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
      });
      // Only the words are written; their counts survive as the order, most frequent first.
      std::string val;
      for (const auto& [w, n] : v) val += (val.empty() ? "" : " ") + w;
      r.push_back({verb, val});
    }
  }
  // Naming a table is enough to create it with no records, so writeTables still writes a pair for
  // it.
  for (const char* name : {"separate_compound", "wsd_info", "wsd_info_UCS2LE", "semantic_ctg",
                           "hanja_mapping", "hanja_mapping2_UCS2LE"})
    tables[name];

  return tables;
}

bool writeTables(const fs::path& tmp, Tables tables, const Collector& c, const BuildOptions& opt,
                 std::vector<PairSummary>& pairs, std::string* error) {
  // A vector lets the threads pick tables by index. The records are moved out of the map, not
  // copied.
  std::vector<std::pair<std::string, std::vector<PairRecord>>> jobs(
      std::make_move_iterator(tables.begin()), std::make_move_iterator(tables.end()));
  // Each job writes to its own slot in these three vectors, so no lock is needed. The flags are
  // char because vector<bool> packs neighbours into shared bytes, which threads may not write at
  // the same time.
  std::vector<PairSummary> sums(jobs.size());
  std::vector<std::string> errs(jobs.size());
  std::vector<char> oks(jobs.size(), 0);
  // hardware_concurrency may return 0 when the number is unknown, hence the minimum of one thread.
  unsigned threads = opt.threads > 0 ? unsigned(opt.threads) : std::max(1u, std::thread::hardware_concurrency());
  {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < std::min<unsigned>(threads, unsigned(jobs.size())); ++t) {
      pool.emplace_back([&] {
        // fetch_add hands each index to exactly one thread; a thread ends when it draws an index
        // past the last job.
        for (std::size_t j; (j = next.fetch_add(1)) < jobs.size();)
          oks[j] = writeOne(tmp.string(), jobs[j].first, std::move(jobs[j].second), sums[j], &errs[j]);
      });
    }
    // The threads use the locals by reference, and their results are read next, so all must have
    // finished here.
    for (auto& th : pool) th.join();
  }
  // Reports the first failure in order of table name, whichever thread met it. Summaries of the
  // tables before it have been appended by then.
  for (std::size_t j = 0; j < jobs.size(); ++j) {
    if (!oks[j]) {
      if (error) *error = "writing " + jobs[j].first + ": " + errs[j];
      return false;
    }
    pairs.push_back(sums[j]);
  }
  // Word lists.
  {
    std::ostringstream w, h;
    // Copied into an ordered map so that the file's lines come out in a fixed order.
    std::map<std::string, std::pair<int64_t, int64_t>> sorted(c.wagwa.begin(), c.wagwa.end());
    // Needs a first count of at least 2 that also beats the second: 3 against 2 is written, while
    // 2 against 2 and 1 against 0 are not.
    for (const auto& [text, n] : sorted)
      if (n.first >= 2 && n.first > n.second) w << text << "\n";
    for (const auto& [stem, roots] : c.hada) {
      for (const auto& [root, n] : roots) {
        std::vector<CorpusMorpheme> parts;
        // Keeps only roots made of exactly two morphemes, the second tagged XSV.
        if (!splitAnalysisUtf8(root, parts) || parts.size() != 2 || parts[1].tag != "XSV") continue;
        std::string k, f;
        if (toCp949(parts[0].lemma + "/" + parts[0].tag, k) && toCp949(stem, f)) h << k << " " << f << "\n";
      }
    }
    std::string why;
    // The second list is not attempted when the first fails, so the reason reported belongs to the
    // write that failed.
    if (!writeOutputFile((tmp / "wagwa-des-noun-verb.txt").string(), w.str(), why) ||
        !writeOutputFile((tmp / "hadaNNG2.txt").string(), h.str(), why)) {
      if (error) *error = "cannot write the word lists in " + tmp.string() + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace pramek::builder

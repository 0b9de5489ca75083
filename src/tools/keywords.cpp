/*
 * Analyzes a text file line by line, counts the noun groups and adnominal predicates found in its
 * eojeols, and scores every noun form against every predicate form. Each eojeol is cut into Hangul
 * runs that are matched with groups of morphemes, and the forms found gather in the maps of
 * KeywordCollections. Stop words have to be loaded before the first line, because they are tested
 * as a form is added. Writing the two lists empties the maps but leaves sorted entries, from which
 * the pairs are then built.
 */
#include "tools/keywords.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "batch/file_io.h"
#include "engine/driver.h"
#include "morph/analyzer.h"
#include "morph/eojeol_cut.h"
#include "tagger/pairwise.h"
#include "text/charclass.h"
#include "text/codepage.h"

namespace pramek {

// A relative path, so opening it depends on the working directory of the process, not on the
// folder of the analyzed text.
const char* const kStopWordFile = "../stopword_keyword.txt";

namespace {

using FormMap = std::map<std::string, std::vector<KeywordForm>>;

struct Entry {
  std::string key;
  double total = 0;
  std::vector<KeywordForm> forms;
};

bool isHangulAt(std::string_view s, std::size_t at, int* length) {
  return classifyChar(s.data() + at, s.data() + s.size(), length) == Hangul;
}

// Maximal runs of Hangul characters.
std::vector<std::string> hangulRuns(const std::string& s) {
  std::vector<std::string> runs;
  std::string run;
  std::size_t i = 0;
  while (i < s.size()) {
    int len = 1;
    bool hangul = isHangulAt(s, i, &len);
    // Guarantees that the walk moves on even when no length is reported.
    if (len < 1) len = 1;
    if (hangul) {
      run.append(s, i, static_cast<std::size_t>(len));
    } else if (!run.empty()) {
      runs.push_back(std::move(run));
      // A moved-from string has no specified content, so it is cleared before the next run is
      // collected.
      run.clear();
    }
    i += static_cast<std::size_t>(len);
  }
  if (!run.empty()) runs.push_back(std::move(run));
  return runs;
}

// Bytes of `run` attributed to morphemes first..last.
std::string attributed(const std::string& run, const std::vector<int32_t>& owner, int first,
                       int last) {
  std::string out;
  for (std::size_t b = 0; b < run.size() && b < owner.size(); ++b)
    if (owner[b] >= first && owner[b] <= last) out.push_back(run[b]);
  return out;
}

std::string joined(const MorphemeList& ms, int first, int last) {
  std::string out;
  for (int i = first; i <= last; ++i) {
    if (i > first) out += '+';
    out += ms[static_cast<std::size_t>(i)].text;
  }
  return out;
}

// Parses one '+'-joined group again, so that morpheme indexes count from the start of this run and
// match the owners alignAnalysis gives its bytes. When the two cannot be aligned, nothing is
// recorded for the run.
void recordGroup(KeywordCollections& keywords, const std::string& run, const std::string& group) {
  Candidate c(group, 0);
  parseMorphemes(c);
  if (!c.morphemes || c.morphemes->empty()) return;
  const MorphemeList& ms = *c.morphemes;
  std::vector<int32_t> owner;
  if (!alignAnalysis(run, ms, owner)) return;
  const int n = static_cast<int>(ms.size());
  auto tagIs = [&](int i, std::initializer_list<const char*> tags) {
    for (const char* t : tags)
      if (ms[static_cast<std::size_t>(i)].tag == t) return true;
    return false;
  };
  // Predicate stems followed, through endings, by an adnominal ending.
  int open = -1;
  // A later VV or VA replaces the open one, and EP, EC and EF keep it open. Thus VV+EP+ETM is
  // stored under the VV with all three morphemes as its form, while VV+EC+VA+ETM is stored under
  // the VA from that point on.
  for (int i = 0; i < n; ++i) {
    if (tagIs(i, {"VV", "VA"})) {
      open = i;
    } else if (open >= 0) {
      if (tagIs(i, {"ETM"})) {
        addKeywordForm(keywords, ms[static_cast<std::size_t>(open)], attributed(run, owner, open, i),
                       joined(ms, open, i));
        open = -1;
      } else if (!tagIs(i, {"EP", "EC", "EF"})) {
        open = -1;
      }
    }
  }
  // Noun groups, with a derivational suffix other than the plural one.
  auto record = [&](int u, int end) {
    if (end < u) return;
    // The last morpheme is the key: NNG+NNG counts under the second noun, and a group closed by a
    // suffix counts under the suffix.
    addKeywordForm(keywords, ms[static_cast<std::size_t>(end)], attributed(run, owner, u, end),
                   joined(ms, u, end));
  };
  static const std::string pluralSuffix = utf8ToCp949("들__09/XSN");
  int u = -1;
  for (int i = 0; i < n; ++i) {
    if (u < 0) {
      if (tagIs(i, {"XPN", "NNG", "NNP"})) u = i;
      continue;
    }
    if (tagIs(i, {"NNG", "NNP"})) continue;
    // The plural suffix falls through to the general case below, which records the group without
    // it.
    if (tagIs(i, {"XSN"}) && ms[static_cast<std::size_t>(i)].text != pluralSuffix) {
      record(u, i);
      u = -1;
      continue;
    }
    record(u, i - 1);
    // NNG and NNP have already continued above, so only a prefix can begin a new group at the
    // morpheme that ended the last one.
    u = tagIs(i, {"XPN"}) ? i : -1;
  }
  // A group that reaches the last morpheme has nothing after it to close it.
  if (u >= 0) record(u, n - 1);
}

// Sums, sorts (stable, by total, largest first) and writes one map; the map is emptied.
bool writeList(FormMap& map, const std::string& path, std::vector<Entry>& entries,
               std::string& error) {
  entries.clear();
  for (auto& [key, forms] : map) {
    Entry e{key, 0, std::move(forms)};
    for (const KeywordForm& f : e.forms) e.total += f.count;
    entries.push_back(std::move(e));
  }
  map.clear();
  // Sorting comes before the file is opened, so the caller gets ordered entries even if writing
  // fails. Equal totals keep the key order of the map.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.total > b.total; });
  OutputFile out;
  if (!out.open(path, error)) {
    error = "cannot create " + path + ": " + error;
    return false;
  }
  for (Entry& e : entries) {
    std::fprintf(out.file(), "%s %lf ", e.key.c_str(), e.total);
    std::fprintf(out.file(), "%d\n", static_cast<int>(e.forms.size()));
    std::stable_sort(e.forms.begin(), e.forms.end(),
                     [](const KeywordForm& a, const KeywordForm& b) { return a.count > b.count; });
    for (const KeywordForm& f : e.forms)
      std::fprintf(out.file(), "\t%s %s %lf\n", f.surface.c_str(), f.morphemes.c_str(), f.count);
  }
  if (!out.commit(error)) {
    error = "cannot write " + path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace

// Counts one occurrence under the text of `head`. A stop word can name the head, the whole
// morpheme string or the surface, each compared as a whole. Forms are told apart by morphemes
// alone, so the surface kept is that of the first occurrence.
void addKeywordForm(KeywordCollections& keywords, const Morpheme& head, const std::string& surface,
                    const std::string& morphemes) {
  const auto& stop = keywords.keywordStopWords;
  if (stop.count(head.text) || stop.count(morphemes) || stop.count(surface)) return;
  if (head.tag.empty()) return;
  FormMap* map = nullptr;
  if (head.tag[0] == 'V') map = &keywords.keywordPredicates;
  else if (head.tag[0] == 'N' || head.tag[0] == 'X') map = &keywords.keywordNouns;
  if (!map) return;
  auto& forms = (*map)[head.text];
  for (KeywordForm& f : forms)
    if (f.morphemes == morphemes) {
      f.count += 1;
      return;
    }
  forms.push_back({surface, morphemes, 1});
}

void recordKeywords(Engine& /*engine*/, KeywordCollections& keywords, const std::string& surface,
                    const Candidate& candidate) {
  // Parsing fills in the candidate, so it works on a copy of the const argument.
  Candidate c = candidate;
  parseMorphemes(c);
  if (!c.morphemes) return;
  const std::vector<std::string> runs = hangulRuns(surface);
  if (runs.empty()) return;
  std::vector<std::string> groups;
  std::string group;
  // Morphemes that do not start with Hangul split the groups just as other characters split the
  // runs: a surface like 한국(서울) has two runs, and the bracket morphemes leave two groups.
  for (const Morpheme& m : *c.morphemes) {
    int len = 0;
    const bool hangul = !m.text.empty() && isHangulAt(m.text, 0, &len);
    if (hangul) {
      if (!group.empty()) group += '+';
      group += m.text;
    } else if (!group.empty()) {
      groups.push_back(std::move(group));
      group.clear();
    }
  }
  if (!group.empty()) groups.push_back(std::move(group));
  // Runs and groups are paired by position, so with unequal counts the whole eojeol is passed
  // over.
  if (groups.size() != runs.size()) return;
  for (std::size_t k = 0; k < runs.size(); ++k) recordGroup(keywords, runs[k], groups[k]);
}

std::string extractKeywords(Engine& engine, KeywordCollections& keywords, const std::string& path,
                            std::string* error, const std::string& stopWordPath) {
  const auto start = std::chrono::steady_clock::now();
  auto fail = [&](const std::string& why) {
    // Keeps the first message only; later steps still run after a failure. The caller's string
    // must be empty on entry to receive one.
    if (error && error->empty()) *error = why;
  };
  keywords.keywordStopWords.clear();
  // A stop word file that cannot be opened is no error; the run then goes without stop words.
  if (std::FILE* s = std::fopen(stopWordPath.c_str(), "r")) {
    std::string line;
    for (;;) {
      readLinePiece(s, line, 9999);
      if (line.empty()) break;
      std::vector<std::string> words = splitOnBlanks(line);
      // Only the first word of a line counts.
      if (!words.empty()) keywords.keywordStopWords.insert(words.front());
    }
    std::fclose(s);
  }
  std::FILE* in = std::fopen(path.c_str(), "r");
  if (!in) {
    fail(path + ": " + systemError());
    return "no file";
  }
  const std::string taggedPath = resultPath(path);
  OutputFile tagged;
  std::string why;
  // Without the tagged file the analysis goes on, which is why each write below tests for it.
  if (!tagged.open(taggedPath, why)) fail("cannot create " + taggedPath + ": " + why);
  std::string line, result;
  for (;;) {
    readLinePiece(in, line, kMaxLineBytes);
    if (line.empty()) break;
    result.clear();
    analyzeToText(engine, line, nullptr, result);
    if (result.empty()) continue;
    if (tagged.file()) {
      std::fwrite(result.data(), 1, result.size(), tagged.file());
      std::fputc('\n', tagged.file());
    }
    const std::vector<std::string> eojeols = splitOnBlanks(line);
    std::vector<std::string> analyses;
    std::size_t i = 0;
    while (i < result.size()) {
      while (i < result.size() && result[i] == ' ') ++i;
      std::size_t s = i;
      while (i < result.size() && result[i] != ' ') ++i;
      if (i > s) analyses.push_back(result.substr(s, i - s));
    }
    // Analyses belong to eojeols by position; on a mismatch the line stays in the tagged output
    // but yields no keywords.
    if (eojeols.size() != analyses.size()) continue;
    for (std::size_t k = 0; k < eojeols.size(); ++k)
      recordKeywords(engine, keywords, eojeols[k], Candidate(analyses[k], 0));
  }
  // The error flag belongs to the stream and must be read before closing it.
  if (std::ferror(in)) fail(path + ": read error");
  std::fclose(in);
  if (tagged.file() && !tagged.commit(why)) fail("cannot write " + taggedPath + ": " + why);

  const std::string dir = folderOf(path);
  std::vector<Entry> predicates, nouns;
  if (!writeList(keywords.keywordPredicates, dir + "keyword_v.txt", predicates, why)) fail(why);
  if (!writeList(keywords.keywordNouns, dir + "keyword_n.txt", nouns, why)) fail(why);

  struct Pair {
    std::string text;
    double value;
  };
  // Holds one record per combination until sorted: 200 noun forms and 300 predicate forms make
  // 60,000.
  std::vector<Pair> pairs;
  for (const Entry& noun : nouns)
    for (const KeywordForm& n : noun.forms)
      for (const Entry& predicate : predicates)
        for (const KeywordForm& p : predicate.forms) {
          // The predicate stands on the left because its adnominal form precedes the noun it
          // modifies; the counts serve as starting scores.
          EojeolRecord left, right;
          left.surface = p.surface;
          left.candidates.emplace_back(p.morphemes, p.count);
          right.surface = n.surface;
          right.candidates.emplace_back(n.morphemes, n.count);
          int j = PairNone;
          if (engine.model) j = reweightPair(*engine.model, left, right, 1.0, 1.0);
          const double k = left.candidates.empty() ? p.count : left.candidates.front().score;
          const double m = right.candidates.empty() ? n.count : right.candidates.front().score;
          double value;
          // Scores that differ from the counts show that the model reweighted the pair, and their
          // geometric mean is used. Otherwise the fourth root of the product is scaled down:
          // counts 2 and 8 give 2, so 0.002 for PairNone and 0.02 for any other result.
          if (k != p.count || m != n.count)
            value = std::sqrt(k * m);
          else
            value = std::pow(p.count * n.count, 0.25) / (j == PairNone ? 1000.0 : 100.0);
          char buf[64];
          std::snprintf(buf, sizeof buf, " %lf %d", value, j);
          pairs.push_back({p.surface + " " + n.surface + buf, value});
        }
  // Sorts by the full value, not the six decimals in the text; ties keep the order of the noun and
  // predicate lists.
  std::stable_sort(pairs.begin(), pairs.end(),
                   [](const Pair& a, const Pair& b) { return a.value > b.value; });
  OutputFile scored;
  const std::string pairPath = dir + "keyword2.txt";
  if (scored.open(pairPath, why)) {
    for (const Pair& p : pairs) {
      std::fwrite(p.text.data(), 1, p.text.size(), scored.file());
      std::fputc('\n', scored.file());
    }
    if (!scored.commit(why)) fail("cannot write " + pairPath + ": " + why);
  } else {
    fail("cannot create " + pairPath + ": " + why);
  }
  return elapsedTimeText(start);
}

}  // namespace pramek

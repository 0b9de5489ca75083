/*
 * Runs a parser over gold sentences, tallies how many heads it got right and prints the tallies as
 * text. scoreDependencies calls the parse callback once per gold sentence, leaves out sentences
 * whose head count differs, and adds the rest eojeol by eojeol to the total, class, tag and
 * distance counts; a wrong head also falls into exactly one error kind. The two formatters read
 * finished reports and change nothing in them. They find the distance counts by position, with
 * index 1 as the left-hand heads, so the bucket order set during scoring binds them too.
 */
#include "eval/dep_eval.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "builder/normalize.h"

namespace pramek {

namespace {

// These tags are passed over when an eojeol is classed, so a full stop or quotation mark does not
// hide the ending or particle before it.
bool isSymbolTag(const std::string& t) {
  return t == "SF" || t == "SP" || t == "SS" || t == "SE" || t == "SO" || t == "SW";
}

}  // namespace

// Searches from the back: with tags VV, EF, SF the result is EF, and with SS, SF alone it is SF.
// An analysis that yields no morphemes gives "?", which depTagClass then counts as "other".
std::string lastContentTag(const std::string& analysis) {
  std::vector<builder::CorpusMorpheme> ms;
  builder::splitAnalysisUtf8(analysis, ms);
  if (ms.empty()) return "?";
  for (auto it = ms.rbegin(); it != ms.rend(); ++it)
    if (!isSymbolTag(it->tag)) return it->tag;
  return ms.back().tag;
}

// The first letter is enough: JKS and JX give "particle", EC and EF give "ending". The three
// strings are the keys that both formatters look up in byClass, so they must change together.
std::string depTagClass(const std::string& analysis) {
  const std::string t = lastContentTag(analysis);
  if (t[0] == 'J') return "particle";
  if (t[0] == 'E') return "ending";
  return "other";
}

// The two sides mark a root differently: a gold root has a negative head, a system root has its
// own index. Both conventions are handled here, and neither side is converted first.
DepReport scoreDependencies(const std::vector<DepGoldSentence>& gold,
                            const ParseGoldSentence& parse, std::size_t errorKinds) {
  DepReport r;
  // All six buckets are created up front, so empty ones are printed too and distanceBucket can
  // return a plain index into this list.
  for (const char* b : {"root", "left", "1", "2", "3-5", "6+"}) r.byDistance.push_back({b, {}});
  // For eojeol 2, head 3 has distance 1 and gives index 2 ("1"), head 7 has distance 5 and gives
  // index 4 ("3-5"), and head 8 gives index 5 ("6+"). A head of 0 lies before it and gives index 1
  // ("left").
  auto distanceBucket = [](int i, int head) -> std::size_t {
    if (head < 0) return 0;
    if (head < i) return 1;
    const int d = head - i;
    return d == 1 ? 2 : d == 2 ? 3 : d <= 5 ? 4 : 5;
  };
  // A sorted map, so that errors of equal frequency stay in alphabetical order after the stable
  // sort below.
  std::map<std::string, int64_t> errorCounts;
  for (const DepGoldSentence& s : gold) {
    const std::vector<int> heads = parse(s);
    const int n = static_cast<int>(s.eojeol.size());
    // Heads are compared by position, so with differing counts the comparison would pair unrelated
    // eojeol. The counter takes in each such sentence, while the notes stop at ten.
    if (static_cast<int>(heads.size()) != n) {
      ++r.outOfStep;
      if (r.outOfStepNotes.size() < 10)
        r.outOfStepNotes.push_back(s.id + ": gold " + std::to_string(n) + ", system " +
                                   std::to_string(heads.size()));
      continue;
    }
    ++r.sentences;
    // The tags of the whole sentence are needed before the scoring loop, because an error label
    // names the tag of a head that may come later in the sentence.
    std::vector<std::string> tags(n);
    for (int i = 0; i < n; ++i) tags[i] = lastContentTag(s.eojeol[i].analysis);
    for (int i = 0; i < n; ++i) {
      const int g = s.eojeol[i].head;
      const int h = heads[i];
      // A head outside the sentence counts as no head at all.
      const bool sysRoot = h == i;
      const bool sysValid = h >= 0 && h < n;
      // For i = 2 and g = 4, h = 4 is right, while h = 2 is a root and therefore wrong. For a gold
      // root nothing but h == i is right.
      const bool right = g < 0 ? sysRoot : (!sysRoot && h == g);
      r.all.add(right);
      r.byClass[depTagClass(s.eojeol[i].analysis)].add(right);
      r.byTag[tags[i]].add(right);
      r.byDistance[distanceBucket(i, g)].second.add(right);
      if (g < 0) r.goldRoots.add(right);
      if (right) continue;
      // The order of the tests matters: roots are settled first, then direction, then distance.
      // With i = 3 and g = 5, h = 4 is too near, h = 6 too far, and h = 1 on the other side. An
      // index outside the sentence is counted with the other side, so the distance tests see valid
      // heads alone.
      if (g < 0) {
        ++r.missedRoot;
      } else if (sysRoot) {
        ++r.falseRoot;
      } else if (!sysValid || (h < i) != (g < i)) {
        ++r.otherSide;
      } else if (std::abs(h - i) < std::abs(g - i)) {
        ++r.tooNear;
      } else {
        ++r.tooFar;
      }
      // g indexes the tags here, so a gold head that is not negative must lie inside the sentence.
      // The system head is range-checked and becomes "NONE" when it is outside.
      const std::string goldHead = g < 0 ? "ROOT" : tags[g];
      const std::string sysHead = sysRoot ? "ROOT" : sysValid ? tags[h] : "NONE";
      ++errorCounts[tags[i] + ": gold " + goldHead + ", system " + sysHead];
    }
  }
  r.errors.assign(errorCounts.begin(), errorCounts.end());
  std::stable_sort(r.errors.begin(), r.errors.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  // Cut after sorting, so the kinds that remain are the most frequent ones.
  if (r.errors.size() > errorKinds) r.errors.resize(errorKinds);
  return r;
}

// Prints one report as fixed-width rows. Counts of zero eojeol show 0.00%, since DepCounts::rate
// avoids the division.
std::string formatDepReport(const DepReport& r) {
  std::string out;
  char buf[256];
  auto line = [&](const std::string& label, const DepCounts& c) {
    std::snprintf(buf, sizeof buf, "  %-10s %8lld / %8lld  %6.2f%%\n", label.c_str(),
                  static_cast<long long>(c.correct), static_cast<long long>(c.eojeol),
                  100.0 * c.rate());
    out += buf;
  };
  std::snprintf(buf, sizeof buf, "sentences scored: %lld, out of step (not scored): %lld\n",
                static_cast<long long>(r.sentences), static_cast<long long>(r.outOfStep));
  out += buf;
  for (const std::string& note : r.outOfStepNotes) out += "  out of step: " + note + "\n";
  out += "unlabelled attachment (correct / eojeol):\n";
  line("all", r.all);
  line("gold roots", r.goldRoots);
  // Heads before their eojeol (head-initial relations of some treebanks) are out of
  // reach of a head-final parser; the share without them shows the rest.
  if (r.byDistance.size() > 1) {
    // With 100 eojeol and 80 correct, of which 10 have left heads and none of these is correct,
    // the row shows 80 / 90, or 88.89%. A report that was never filled has no buckets and gets no
    // such row.
    const DepCounts& left = r.byDistance[1].second;
    line("no left", DepCounts{r.all.eojeol - left.eojeol, r.all.correct - left.correct});
  }
  out += "by the gold eojeol's last tag:\n";
  for (const char* c : {"particle", "ending", "other"}) {
    // A class that did not occur has no map entry and is printed as a row of zeros, which keeps
    // the layout the same for all reports.
    auto it = r.byClass.find(c);
    line(c, it == r.byClass.end() ? DepCounts{} : it->second);
  }
  out += "by the gold attachment (distance to a head after the eojeol):\n";
  for (const auto& [label, c] : r.byDistance) line(label, c);
  std::snprintf(buf, sizeof buf,
                "wrong heads: too near %lld, too far %lld, other side %lld, root missed %lld, "
                "false root %lld\n",
                static_cast<long long>(r.tooNear), static_cast<long long>(r.tooFar),
                static_cast<long long>(r.otherSide), static_cast<long long>(r.missedRoot),
                static_cast<long long>(r.falseRoot));
  out += buf;
  out += "most frequent errors (eojeol tag: gold head tag, system head tag):\n";
  for (const auto& [kind, n] : r.errors) {
    std::snprintf(buf, sizeof buf, "  %7lld  ", static_cast<long long>(n));
    // The label is appended as a string and not through buf, so its length is not bound by the
    // buffer.
    out += buf + kind + "\n";
  }
  return out;
}

// The first column sets the frame: its report supplies the sentence counts, the tags listed and
// the distance labels, and without it the result is empty. A later column with a null report is
// printed as zeros.
std::string formatDepComparison(const std::vector<DepColumn>& columns, int64_t minTagCount) {
  std::string out;
  if (columns.empty() || !columns.front().report) return out;
  char buf[64];
  out += "                ";
  for (const DepColumn& c : columns) {
    // The label is cut to 18 bytes because a cell below is 9 digits, a blank, 7 digits and a
    // percent sign, which is 18 as well.
    std::snprintf(buf, sizeof buf, " %*s", 18, c.label.substr(0, 18).c_str());
    out += buf;
  }
  out += "\n";
  // One row: the label, then per column eojeol count and share.
  auto row = [&](const std::string& label, auto&& pick) {
    std::snprintf(buf, sizeof buf, "  %-14s", label.c_str());
    out += buf;
    for (const DepColumn& c : columns) {
      const DepCounts counts = c.report ? pick(*c.report) : DepCounts{};
      std::snprintf(buf, sizeof buf, " %9lld %7.2f%%", static_cast<long long>(counts.eojeol),
                    100.0 * counts.rate());
      out += buf;
    }
    out += "\n";
  };
  auto inMap = [](const std::map<std::string, DepCounts>& m, const std::string& k) {
    auto it = m.find(k);
    return it == m.end() ? DepCounts{} : it->second;
  };
  std::snprintf(buf, sizeof buf, "sentences scored: %lld, out of step: %lld\n",
                static_cast<long long>(columns.front().report->sentences),
                static_cast<long long>(columns.front().report->outOfStep));
  out += buf;
  out += "unlabelled attachment (eojeol, correct share):\n";
  row("all", [](const DepReport& r) { return r.all; });
  row("gold roots", [](const DepReport& r) { return r.goldRoots; });
  row("no left", [](const DepReport& r) {
    if (r.byDistance.size() < 2) return r.all;
    const DepCounts& left = r.byDistance[1].second;
    return DepCounts{r.all.eojeol - left.eojeol, r.all.correct - left.correct};
  });
  out += "by the gold eojeol's last tag:\n";
  for (const char* c : {"particle", "ending", "other"})
    row(c, [&](const DepReport& r) { return inMap(r.byClass, c); });
  // Counts are stored negated so that an ascending sort puts the most frequent tag first: -500
  // comes before -200. Equal counts are ordered by tag name.
  std::vector<std::pair<int64_t, std::string>> tags;
  for (const auto& [tag, counts] : columns.front().report->byTag)
    if (counts.eojeol >= minTagCount) tags.push_back({-counts.eojeol, tag});
  std::sort(tags.begin(), tags.end());
  for (const auto& [count, tag] : tags)
    row("  " + tag, [&](const DepReport& r) { return inMap(r.byTag, tag); });
  out += "by the gold attachment (distance to a head after the eojeol):\n";
  for (std::size_t b = 0; b < columns.front().report->byDistance.size(); ++b) {
    // A later report may have fewer buckets than the first, so the index is checked for each
    // column.
    row(columns.front().report->byDistance[b].first, [b](const DepReport& r) {
      return b < r.byDistance.size() ? r.byDistance[b].second : DepCounts{};
    });
  }
  return out;
}

}  // namespace pramek

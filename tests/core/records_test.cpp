/*
 * Checks how an analysis such as a/NNG+b/XSN is taken apart, put together again and ranked against
 * others. splitAnalysis cuts it at the '+' signs, parseMorpheme splits a piece into lemma, tag and
 * sense number, and parseMorphemes hangs the resulting list on a Candidate; rebuildText and then
 * rebuildAnalysis carry edits of that list back into the string. The remaining tests work on lists
 * of candidates, which are merged by analysis, pruned by score and filtered by the tag of the last
 * morpheme.
 */
#include "core/records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include <string>
#include <vector>

namespace pramek {
namespace {

// CP949 bytes of a few syllables used below.
#define HA "\xC7\xCF"    // 하
// These are macros so that the compiler joins them with neighbouring literals, as in MEOK "/VV".
// The closing quote also ends the hex escape, which would otherwise swallow a following letter
// from a to f.
#define MEOK "\xB8\xD4"  // 먹
#define EOT "\xBE\xFA"   // 었
#define DA "\xB4\xD9"    // 다
#define GA "\xB0\xA1"    // 가
#define NA "\xB3\xAA"    // 나

TEST(ParseMorpheme, Table) {
  struct Case {
    const char* text;
    bool ok;
    const char* lemma;
    const char* tag;
    int sense;
  };
  // The last slash separates lemma and tag, so //SP is the lemma / with the tag SP. A sense number
  // stays part of the lemma and is read as far as its digits go, 1a giving 1; without one the
  // sense is -1. The two shortest malformed texts lose their lemma too, while the longer ones keep
  // it.
  const Case cases[] = {
      {HA "__01/VV", true, HA "__01", "VV", 1},
      {NA "__101/NNG", true, NA "__101", "NNG", 101},
      {"//SP", true, "/", "SP", -1},
      {"+/SW", true, "+", "SW", -1},
      {"a/b/NNG", true, "a/b", "NNG", -1},
      {MEOK "/VV", true, MEOK, "VV", -1},
      // Sense suffix tests need the lemma to be longer than the suffix.
      {"__01/NNG", true, "__01", "NNG", -1},
      {"x__01/NNG", true, "x__01", "NNG", 1},
      {"x__1a/NNG", true, "x__1a", "NNG", 1},
      // Malformed texts.
      {"a/N", false, "error", "error", -1},
      {"", false, "error", "error", -1},
      {"abc/", false, "abc", "error", -1},
      {"/abc", false, "/abc", "error", -1},
      {"abcd", false, "abcd", "error", -1},
  };
  for (const Case& tc : cases) {
    Morpheme m;
    m.text = tc.text;
    EXPECT_EQ(parseMorpheme(m), tc.ok) << tc.text;
    EXPECT_EQ(m.lemma, tc.lemma) << tc.text;
    EXPECT_EQ(m.tag, tc.tag) << tc.text;
    EXPECT_EQ(m.sense, tc.sense) << tc.text;
  }
}

TEST(ParseMorpheme, SenseFreeFormsAndRebuild) {
  struct Case {
    const char* text;
    const char* bare;
    const char* plain;
  };
  const Case cases[] = {
      {HA "__01/VV", HA, HA "/VV"},
      {NA "__101/NNG", NA, NA "/NNG"},
      {"//SP", "/", "//SP"},
      {"__01/NNG", "__01", "__01/NNG"},
  };
  for (const Case& tc : cases) {
    Morpheme m;
    m.text = tc.text;
    parseMorpheme(m);
    EXPECT_EQ(lemmaWithoutSense(m), tc.bare) << tc.text;
    EXPECT_EQ(plainText(m), tc.plain) << tc.text;
  }
  Morpheme m;
  m.text = HA "__01/VV";
  parseMorpheme(m);
  m.tag = "VX";
  // The text is made from lemma and tag, not from the sense field, and the lemma still carries
  // __01, so the number survives the change of tag.
  rebuildText(m);
  EXPECT_EQ(m.text, HA "__01/VX");
}

TEST(SplitAnalysis, PlusRule) {
  struct Case {
    const char* analysis;
    std::vector<std::string> pieces;
  };
  // A '+' at the start of a piece belongs to it: a/NN++/SW splits at the first '+' and leaves
  // +/SW. A closing '+' yields an empty last piece, while an empty analysis yields no piece at
  // all. A lone lead byte at the end is a piece of one byte.
  const std::vector<Case> cases = {
      {MEOK "/VV+" EOT "/EP+" DA "/EF+./SF", {MEOK "/VV", EOT "/EP", DA "/EF", "./SF"}},
      {"+/SW+" GA "/JKS", {"+/SW", GA "/JKS"}},
      {"a/NN++/SW", {"a/NN", "+/SW"}},
      // A lead byte takes the next byte even when that byte is '+'.
      {"a/NN+\xC7+b/NN", {"a/NN", "\xC7+b/NN"}},
      {"a/NN+", {"a/NN", ""}},
      {"", {}},
      {"\xC7", {"\xC7"}},
  };
  for (const Case& tc : cases) {
    std::vector<std::string> got;
    for (std::string_view p : splitAnalysis(tc.analysis)) got.emplace_back(p);
    EXPECT_EQ(got, tc.pieces) << tc.analysis;
  }
  EXPECT_EQ(finalTag(MEOK "/VV+" DA "/EF"), "EF");
  EXPECT_EQ(finalTag("x//SP"), "SP");
  EXPECT_EQ(finalTag("none"), "");
}

TEST(ParseMorphemes, BuildsRebuildsAndReleases) {
  Candidate c(HA "__01/VV+" EOT "/EP+" DA "/EF", 1.0);
  ASSERT_TRUE(parseMorphemes(c));
  ASSERT_TRUE(c.morphemes);
  ASSERT_EQ(c.morphemes->size(), 3u);
  EXPECT_EQ((*c.morphemes)[0].sense, 1);
  EXPECT_EQ((*c.morphemes)[2].tag, "EF");

  (*c.morphemes)[0].lemma = HA;
  // Two steps are needed: this one renews the text of the edited morpheme, and rebuildAnalysis
  // then joins the texts of the whole list.
  rebuildText((*c.morphemes)[0]);
  rebuildAnalysis(c);
  EXPECT_EQ(c.analysis, HA "/VV+" EOT "/EP+" DA "/EF");

  // A copy never carries the list; the original keeps its own.
  Candidate copy = c;
  EXPECT_FALSE(copy.morphemes);
  EXPECT_TRUE(c.morphemes);
  CandidateList list;
  list.push_back(c);
  EXPECT_FALSE(list[0].morphemes);

  releaseMorphemes(c);
  EXPECT_FALSE(c.morphemes);
}

TEST(ParseMorphemes, MalformedPieceStaysWithItsErrorFields) {
  Candidate c("a/NNG+x/+b/NNG", 1.0);
  EXPECT_FALSE(parseMorphemes(c));
  ASSERT_TRUE(c.morphemes);
  // The analysis has three pieces but the list two: parsing stops at the malformed x/, which stays
  // as the last entry, and b/NNG is not reached.
  ASSERT_EQ(c.morphemes->size(), 2u);
  EXPECT_EQ((*c.morphemes)[0].tag, "NNG");
  EXPECT_EQ((*c.morphemes)[1].lemma, "error");
  EXPECT_EQ((*c.morphemes)[1].tag, "error");

  // A second parse discards the first list.
  c.analysis = "b/NNG";
  EXPECT_TRUE(parseMorphemes(c));
  EXPECT_EQ(c.morphemes->size(), 1u);

  // Rebuilding without a list leaves the analysis alone.
  Candidate bare("keep/NNG", 0.0);
  rebuildAnalysis(bare);
  EXPECT_EQ(bare.analysis, "keep/NNG");
}

TEST(MergeCandidate, FlagsAndScores) {
  CandidateList list;
  mergeCandidate(list, Candidate("a/NNG", 1.0), true);
  mergeCandidate(list, Candidate("b/NNG", 2.0), true);
  // With false the 0.5 is not added and the score stays 1.0, yet the user flag is taken over. The
  // next call passes true, so 1.0 + 0.25 = 1.25. Entries match by the whole analysis, which keeps
  // a/NNP apart from a/NNG.
  mergeCandidate(list, Candidate("a/NNG", 0.5, true), false);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_DOUBLE_EQ(list[0].score, 1.0);
  EXPECT_TRUE(list[0].userEntry);
  mergeCandidate(list, Candidate("a/NNG", 0.25), true);
  EXPECT_DOUBLE_EQ(list[0].score, 1.25);
  EXPECT_TRUE(list[0].userEntry);  // OR of both flags
  mergeCandidate(list, Candidate("a/NNP", 0.25), true);
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list[2].analysis, "a/NNP");
}

std::vector<std::string> analyses(const CandidateList& list) {
  std::vector<std::string> out;
  for (const Candidate& c : list) out.push_back(c.analysis);
  return out;
}

TEST(PruneCandidates, Table) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, double>> input;
    int n;
    std::vector<std::string> expected;
  };
  // In the second row a/NNG leads, so after the four kept entries the ranks 5 to 10 are searched
  // for X tags; e/XSN and g/XPN fill the two extra places and h/XSV comes too late. In the third
  // row c/NNP at rank 3 still triggers the search, although n = 2 cuts it off itself. The letter
  // looked at is the third from the end, which NN does not have.
  const std::vector<Case> cases = {
      {"sorts stably and cuts",
       {{"a/VV", 1}, {"b/VV", 3}, {"c/VV", 3}, {"d/VV", 2}},
       2,
       {"b/VV", "c/VV"}},
      {"best ends in NNG: two X entries from ranks 5 to 10 are kept",
       {{"a/NNG", 10}, {"b/VV", 9}, {"c/VV", 8}, {"d/VV", 7}, {"e/XSN", 6}, {"f/VV", 5},
        {"g/XPN", 4}, {"h/XSV", 3}},
       4,
       {"a/NNG", "b/VV", "c/VV", "d/VV", "e/XSN", "g/XPN"}},
      {"third entry ends in N",
       {{"a/VV", 10}, {"b/VV", 9}, {"c/NNP", 8}, {"d/XSN", 7}},
       2,
       {"a/VV", "b/VV", "d/XSN"}},
      {"N only at rank 4 does not count",
       {{"a/VV", 10}, {"b/VV", 9}, {"c/VV", 8}, {"d/NNG", 7}, {"e/XSN", 6}},
       3,
       {"a/VV", "b/VV", "c/VV"}},
      {"X beyond rank 10 is not looked at",
       {{"a/NNG", 12}, {"b/VV", 11}, {"c/VV", 10}, {"d/VV", 9}, {"e/VV", 8}, {"f/VV", 7},
        {"g/VV", 6}, {"h/VV", 5}, {"i/VV", 4}, {"j/VV", 3}, {"k/XSN", 2}},
       8,
       {"a/NNG", "b/VV", "c/VV", "d/VV", "e/VV", "f/VV", "g/VV", "h/VV"}},
      {"n of 10 never adds extras",
       {{"a/NNG", 12}, {"b/VV", 11}, {"c/VV", 10}, {"d/VV", 9}, {"e/VV", 8}, {"f/VV", 7},
        {"g/VV", 6}, {"h/VV", 5}, {"i/VV", 4}, {"j/VV", 3}, {"k/XSN", 2}},
       10,
       {"a/NNG", "b/VV", "c/VV", "d/VV", "e/VV", "f/VV", "g/VV", "h/VV", "i/VV", "j/VV"}},
      {"short analyses are never N or X", {{"NN", 3}, {"X", 2}, {"b", 1}}, 1, {"NN"}},
      {"list not longer than n is left alone", {{"a/VV", 1}, {"b/VV", 2}}, 2, {"a/VV", "b/VV"}},
  };
  for (const Case& tc : cases) {
    CandidateList list;
    for (auto [a, s] : tc.input) list.emplace_back(a, s);
    pruneCandidates(list, tc.n);
    EXPECT_EQ(analyses(list), tc.expected) << tc.name;
  }
}

// Pruning orders only the places it keeps; the result must be that of a full stable
// sort, ties (0.0 and -0.0 among them) in list order, and NaN scores included.
TEST(PruneCandidates, SameAsAFullStableSortOnTiedScores) {
  // Takes the list by value, so the full sort leaves the caller's list in its first order for
  // pruneCandidates.
  auto reference = [](CandidateList list, int n) {
    const std::size_t keep = static_cast<std::size_t>(n);
    if (list.size() <= keep) return analyses(list);
    std::stable_sort(list.begin(), list.end(), scoreBefore);
    CandidateList aside;
    if (n < 10) {
      for (std::size_t i = 0; i < std::min<std::size_t>(3, list.size()); ++i) {
        const std::string& a = list[i].analysis;
        if (a.size() < 3 || a[a.size() - 3] != 'N') continue;
        for (std::size_t j = keep; j < 10 && j < list.size() && aside.size() < 2; ++j) {
          const std::string& b = list[j].analysis;
          if (b.size() >= 3 && b[b.size() - 3] == 'X') aside.push_back(std::move(list[j]));
        }
        // One N entry is enough; going on would search the same ranks again, over entries already
        // moved out. The extras must be set aside before the resize below destroys everything past
        // keep.
        break;
      }
    }
    list.resize(keep);
    for (Candidate& c : aside) list.push_back(std::move(c));
    return analyses(list);
  };
  std::mt19937 rng(5);
  // The repeated 2.0 and the pair 0.0 and -0.0 compare equal and so produce ties; the numbered
  // names w0, w1 and so on make their order visible.
  const double scores[] = {1.0, 2.0, 2.0, 0.0, -0.0, 3.5, -1.0};
  const char* tags[] = {"NNG", "XSN", "VV", "XPN", "JKS"};
  for (int round = 0; round < 400; ++round) {
    CandidateList list;
    const std::size_t size = 1 + rng() % 16;
    for (std::size_t i = 0; i < size; ++i)
      list.emplace_back("w" + std::to_string(i) + "/" + tags[rng() % 5], scores[rng() % 7]);
    if (round % 50 == 0) list[rng() % size].score = std::nan("");
    const int n = static_cast<int>(rng() % 12);
    const auto expected = reference(list, n);
    pruneCandidates(list, n);
    EXPECT_EQ(analyses(list), expected) << "round " << round << ", n " << n;
  }
}

TEST(FilterByFinalTag, Modes) {
  CandidateList in;
  for (const char* a : {"a/NNG", "b/VV+c/XSN", "d/XPN", "e/XSV", "f/MAG", "g/DT", "h/AD",
                        "i/IJ", "j/VV+k/NNB", "//SP"})
    in.emplace_back(a, 1.0);
  struct Case {
    int mode;
    std::vector<std::string> expected;
  };
  // The last tag decides, so b/VV+c/XSN counts as XSN. Mode 0 takes the noun tags with XSN and XPN
  // but not XSV; mode 1 takes the noun tags with DT, AD and IJ but not MAG. Other modes add
  // nothing.
  const Case cases[] = {
      {0, {"a/NNG", "b/VV+c/XSN", "d/XPN", "j/VV+k/NNB"}},
      {1, {"a/NNG", "g/DT", "h/AD", "i/IJ", "j/VV+k/NNB"}},
      {2, {}},
      {-1, {}},
  };
  for (const Case& tc : cases) {
    CandidateList out;
    // An entry already in the output has to stay in front: the filter appends and does not clear.
    out.emplace_back("keep/NNG", 0.0);
    filterByFinalTag(in, out, tc.mode);
    std::vector<std::string> expected = {"keep/NNG"};
    expected.insert(expected.end(), tc.expected.begin(), tc.expected.end());
    EXPECT_EQ(analyses(out), expected) << tc.mode;
  }
}

TEST(StatusLabel, Values) {
  EXPECT_STREQ(statusLabel(NoHangul), "noHan");
  EXPECT_STREQ(statusLabel(Found), "FWD");
  EXPECT_STREQ(statusLabel(Guessed), "Guess");
  EXPECT_STREQ(statusLabel(Unknown), "uk");
  // Values outside the enumeration give an empty string, not a null pointer, which EXPECT_STREQ
  // would tell apart.
  EXPECT_STREQ(statusLabel(4), "");
  EXPECT_STREQ(statusLabel(-1), "");
}

}  // namespace
}  // namespace pramek

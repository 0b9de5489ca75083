#include "eval/dep_eval.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace pramek {
namespace {

std::vector<int> headsOf(const DepGoldSentence& s) {
  std::vector<int> h;
  for (const auto& e : s.eojeol) h.push_back(e.head);
  return h;
}

std::vector<std::string> surfacesOf(const DepGoldSentence& s) {
  std::vector<std::string> v;
  for (const auto& e : s.eojeol) v.push_back(e.surface);
  return v;
}

// Tokens finer than eojeol: an opening quote joined to the next word but attached to
// the quoted clause, a name whose bracketed apposition follows it (head token first),
// a closing quote and particle after a verb, a final full stop.
TEST(DepGoldReader, LiftsTokenHeadsToEojeol) {
  std::vector<DepGoldSentence> gold;
  builder::ReadStats stats;
  std::string error;
  ASSERT_TRUE(readDepGoldFile(PRAMEK_TEST_DATA "/eval/dep_fixtures/quote_tree.conllu",
                              builder::CorpusFormat::Sejong, gold, stats, &error))
      << error;
  ASSERT_EQ(gold.size(), 1u);
  const DepGoldSentence& s = gold[0];
  EXPECT_EQ(s.id, "quote-1");
  EXPECT_EQ(surfacesOf(s), (std::vector<std::string>{"\"미국", "정부가", "서울(한국)", "회의를",
                                                     "열었다\"고", "말했다."}));
  // "미국 goes with its word (to 정부가), not with the quote (to 열었다"고).
  EXPECT_EQ(headsOf(s), (std::vector<int>{1, 4, 3, 4, 5, -1}));
  // The relation is that of the token that gave the head: the word, not the quote.
  EXPECT_EQ(s.eojeol[0].relation, "nmod");
  EXPECT_EQ(s.eojeol[2].relation, "nmod");
  EXPECT_EQ(s.eojeol[5].relation, "root");
  EXPECT_EQ(s.text(), "\"미국 정부가 서울(한국) 회의를 열었다\"고 말했다.");
  EXPECT_NE(s.eojeol[0].analysis.find("미국/NNP"), std::string::npos) << s.eojeol[0].analysis;
  EXPECT_EQ(depTagClass(s.eojeol[4].analysis), "particle") << s.eojeol[4].analysis;
  EXPECT_EQ(depTagClass(s.eojeol[5].analysis), "ending") << s.eojeol[5].analysis;
  EXPECT_EQ(stats.sentences, 1);
  EXPECT_EQ(stats.eojeol, 6);
  EXPECT_TRUE(stats.skipped.empty());
}

TEST(DepGoldReader, MissingFileIsAnError) {
  std::vector<DepGoldSentence> gold;
  builder::ReadStats stats;
  std::string error;
  EXPECT_FALSE(readDepGoldFile(PRAMEK_TEST_DATA "/eval/dep_fixtures/none.conllu",
                               builder::CorpusFormat::Sejong, gold, stats, &error));
  EXPECT_NE(error.find("none.conllu"), std::string::npos);
  EXPECT_TRUE(gold.empty());
}

std::string row(const std::string& id, const std::string& form, const std::string& lemma,
                const std::string& upos, const std::string& xpos, const std::string& head,
                const std::string& misc = "_") {
  return id + "\t" + form + "\t" + lemma + "\t" + upos + "\t" + xpos + "\t_\t" + head +
         "\tdep\t_\t" + misc + "\n";
}

// A sound sentence follows every broken one: it must still be read, with its own tree.
TEST(DepGoldReader, BrokenSentencesAreSkippedAndCounted) {
  const std::string sound = "# sent_id = ok\n" + row("1", "나는", "나+는", "PRON", "NP+JX", "2") +
                            row("2", "갔다", "가+았+다", "VERB", "VV+EP+EF", "0") + "\n";
  struct Case {
    const char* name;
    std::string broken;
    const char* reason;
  };
  const std::vector<Case> cases = {
      {"head not a number",
       "# sent_id = bad\n" + row("1", "나는", "나+는", "PRON", "NP+JX", "x") +
           row("2", "갔다", "가+았+다", "VERB", "VV+EP+EF", "0") + "\n",
       "unreadable token line"},
      {"head names no token",
       "# sent_id = bad\n" + row("1", "나는", "나+는", "PRON", "NP+JX", "9") +
           row("2", "갔다", "가+았+다", "VERB", "VV+EP+EF", "0") + "\n",
       "head outside the sentence"},
      {"eojeol pointing only into itself",
       "# sent_id = bad\n" + row("1", "나는", "나+는", "PRON", "NP+JX", "1") +
           row("2", "갔다", "가+았+다", "VERB", "VV+EP+EF", "0") + "\n",
       "eojeol without a head"},
      {"line cut short", "# sent_id = bad\n1\t나는\t나+는\tPRON\n\n", "wrong column count"},
  };
  for (const Case& c : cases) {
    for (bool soundFirst : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (soundFirst ? ", after a sound one" : ""));
      std::istringstream in(soundFirst ? sound + c.broken : c.broken + sound);
      builder::ReadStats stats;
      auto gold = readDepGold(in, builder::CorpusFormat::Sejong, stats);
      ASSERT_EQ(gold.size(), 1u);
      EXPECT_EQ(gold[0].id, "ok");
      EXPECT_EQ(headsOf(gold[0]), (std::vector<int>{1, -1}));
      EXPECT_EQ(stats.sentences, 1);
      EXPECT_EQ(stats.skipped.count(c.reason), 1u) << c.reason;
    }
  }
  // A file cut inside its last line.
  std::string cut = sound + "# sent_id = cut\n" + row("1", "나는", "나+는", "PRON", "NP+JX", "2");
  cut += "2\t갔";
  std::istringstream in(cut);
  builder::ReadStats stats;
  auto gold = readDepGold(in, builder::CorpusFormat::Sejong, stats);
  ASSERT_EQ(gold.size(), 1u);
  EXPECT_EQ(gold[0].id, "ok");
  EXPECT_FALSE(stats.skipped.empty());
}

std::string kaistRow(const std::string& id, const std::string& form, const std::string& upos,
                     const std::string& head, const std::string& kaist) {
  return id + "\t" + form + "\t" + form + "\t" + upos + "\t_\t" + head + "\tdep\t_\t_\t" +
         kaist + "\n";
}

// KAIST files have no sent_id and put blanks around symbols; the reader numbers the
// sentences, a dropped one included, and joins the symbols to their eojeol.
TEST(DepGoldReader, KaistSymbolsJoinTheirEojeol) {
  const std::string text =
      "# 깨진 문장 .\n" + kaistRow("1", "깨진", "VERB", "0", "깨지/zzz+ㄴ/etm") + "\n" +
      "# \" 책 \" 이 좋다 .\n" + kaistRow("1", "\"", "PUNCT", "2", "\"/sl") +
      kaistRow("2", "책", "NOUN", "5", "책/ncn") + kaistRow("3", "\"", "PUNCT", "2", "\"/sr") +
      kaistRow("4", "이", "ADP", "2", "이/jcs") + kaistRow("5", "좋다", "ADJ", "0", "좋/paa+다/ef") +
      kaistRow("6", ".", "PUNCT", "5", "./sf") + "\n";
  std::istringstream in(text);
  builder::ReadStats stats;
  auto gold = readDepGold(in, builder::CorpusFormat::Kaist, stats, "doc:");
  ASSERT_EQ(gold.size(), 1u);
  EXPECT_EQ(gold[0].id, "doc:2");
  EXPECT_EQ(surfacesOf(gold[0]), (std::vector<std::string>{"\"책\"이", "좋다."}));
  EXPECT_EQ(headsOf(gold[0]), (std::vector<int>{1, -1}));
  EXPECT_EQ(stats.skipped.count("sentence dropped"), 1u);
}

TEST(DepGoldAuxiliaries, MainVerbDependsOnItsAuxiliaries) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, std::string>> before;  // head, relation
    std::vector<int> after;
  };
  const std::vector<Case> cases = {
      // 영국은 팔 수 있게 되었다: the chain ends at the root.
      {"root verb, two auxiliaries",
       {{1, "nsubj"}, {-1, "root"}, {1, "fixed"}, {1, "aux"}, {1, "aux"}},
       {1, 3, 1, 4, -1}},
      // 밥을 먹고 싶어서 잤다: the auxiliary takes the verb's head.
      {"inner verb", {{1, "obj"}, {3, "advcl"}, {1, "aux"}, {-1, "root"}}, {1, 2, 3, -1}},
      {"no auxiliary", {{1, "obj"}, {-1, "root"}}, {1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DepGoldSentence s;
    for (const auto& [head, relation] : c.before) s.eojeol.push_back({"", "", head, relation});
    auxiliariesAsHeads(s);
    EXPECT_EQ(headsOf(s), c.after);
  }
}

// 현대증권 배성영 수석연구원은 ... 내다봤다, with a name chain and a coordination.
TEST(DepGoldAuxiliaries, HeadFinalChainsForNamedRelations) {
  DepGoldSentence s;
  const std::vector<std::pair<int, std::string>> before = {
      {5, "nsubj"}, {0, "flat"}, {0, "flat:name"}, {5, "obj"}, {3, "conj"}, {-1, "root"}};
  for (const auto& [head, relation] : before) s.eojeol.push_back({"", "", head, relation});
  DepGoldSentence auxOnly = s;
  auxiliariesAsHeads(auxOnly);
  EXPECT_EQ(headsOf(auxOnly), headsOf(s));
  rewriteHeadFinal(s, {"flat", "conj"});
  EXPECT_EQ(headsOf(s), (std::vector<int>{1, 2, 5, 4, 5, -1}));
}

TEST(DepTagClass, LastNonSymbolTagDecides) {
  const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> cases = {
      {"오/VV+았/EP+다/EF+./SF", {"EF", "ending"}},
      {"책/NNG+을/JKO+,/SP", {"JKO", "particle"}},
      {"\"/SS+미국/NNP", {"NNP", "other"}},
      {"G/SL+20/SN", {"SN", "other"}},
      {"./SF", {"SF", "other"}},
      {"+/SW", {"SW", "other"}},
      {"", {"?", "other"}},
  };
  for (const auto& [analysis, want] : cases) {
    EXPECT_EQ(lastContentTag(analysis), want.first) << analysis;
    EXPECT_EQ(depTagClass(analysis), want.second) << analysis;
  }
}

DepGoldSentence sentence(const std::string& id,
                         const std::vector<std::pair<std::string, int>>& eojeol) {
  DepGoldSentence s;
  s.id = id;
  for (const auto& [analysis, head] : eojeol) s.eojeol.push_back({"", analysis, head, ""});
  return s;
}

// Worked by hand: A 4 of 5; B (twice) 0 of 3 with a head too far, a false root and a
// missed root; C 1 of 3 with a head out of range and a gold head to the left; D out of
// step.
TEST(DepScoring, HandWorkedExample) {
  const DepGoldSentence b = sentence(
      "B", {{"책/NNG+을/JKO", 1}, {"읽/VV+고/EC", 2}, {"자/VV+ㄴ다/EF", -1}});
  DepGoldSentence b2 = b;
  b2.id = "B2";
  const std::vector<DepGoldSentence> gold = {
      sentence("A", {{"나/NP+는/JX", 4},
                     {"어제/MAG", 3},
                     {"산/NNG+에/JKB", 3},
                     {"가/VV+았/EP+고/EC", 4},
                     {"오/VV+았/EP+다/EF+./SF", -1}}),
      b,
      b2,
      sentence("C", {{"서울/NNP", 2}, {"시장/NNG", 0}, {"오/VV+ㄴ다/EF", -1}}),
      sentence("D", {{"나/NP", 1}, {"가/VV+ㄴ다/EF", -1}}),
  };
  const std::map<std::string, std::vector<int>> system = {
      {"A", {4, 2, 3, 4, 4}}, {"B", {2, 1, 0}}, {"B2", {2, 1, 0}},
      {"C", {7, 2, 2}},       {"D", {1, 1, 1}},
  };
  DepReport r = scoreDependencies(
      gold, [&](const DepGoldSentence& s) { return system.at(s.id); }, 4);

  EXPECT_EQ(r.sentences, 4);
  EXPECT_EQ(r.outOfStep, 1);
  EXPECT_EQ(r.outOfStepNotes, (std::vector<std::string>{"D: gold 2, system 3"}));
  EXPECT_EQ(r.all.eojeol, 14);
  EXPECT_EQ(r.all.correct, 5);
  EXPECT_EQ(r.goldRoots.eojeol, 4);
  EXPECT_EQ(r.goldRoots.correct, 2);

  const std::map<std::string, std::pair<int64_t, int64_t>> byClass = {
      {"particle", {2, 4}}, {"ending", {3, 7}}, {"other", {0, 3}}};
  for (const auto& [c, want] : byClass) {
    ASSERT_EQ(r.byClass.count(c), 1u) << c;
    EXPECT_EQ(r.byClass.at(c).correct, want.first) << c;
    EXPECT_EQ(r.byClass.at(c).eojeol, want.second) << c;
  }
  const std::vector<std::tuple<std::string, int64_t, int64_t>> byDistance = {
      {"root", 2, 4}, {"left", 0, 1}, {"1", 2, 6}, {"2", 0, 2}, {"3-5", 1, 1}, {"6+", 0, 0}};
  ASSERT_EQ(r.byDistance.size(), byDistance.size());
  for (std::size_t i = 0; i < byDistance.size(); ++i) {
    const auto& [label, correct, total] = byDistance[i];
    EXPECT_EQ(r.byDistance[i].first, label);
    EXPECT_EQ(r.byDistance[i].second.correct, correct) << label;
    EXPECT_EQ(r.byDistance[i].second.eojeol, total) << label;
  }

  EXPECT_EQ(r.tooNear, 1);
  EXPECT_EQ(r.tooFar, 2);
  EXPECT_EQ(r.falseRoot, 2);
  EXPECT_EQ(r.missedRoot, 2);
  EXPECT_EQ(r.otherSide, 2);

  // Three kinds twice (from B and B2), then the single ones; only four listed.
  ASSERT_EQ(r.errors.size(), 4u);
  std::map<std::string, int64_t> top(r.errors.begin(), r.errors.begin() + 3);
  EXPECT_EQ(top, (std::map<std::string, int64_t>{{"JKO: gold EC, system EF", 2},
                                                 {"EC: gold EF, system ROOT", 2},
                                                 {"EF: gold ROOT, system JKO", 2}}));
  EXPECT_EQ(r.errors[3].second, 1);

  // By the gold eojeol's own last tag: JKO in B and B2, wrong both times; EF, the root,
  // right in A and C, wrong in B and B2.
  ASSERT_EQ(r.byTag.count("JKO"), 1u);
  EXPECT_EQ(r.byTag.at("JKO").eojeol, 2);
  EXPECT_EQ(r.byTag.at("JKO").correct, 0);
  EXPECT_EQ(r.byTag.at("EF").eojeol, 4);
  EXPECT_EQ(r.byTag.at("EF").correct, 2);

  // Side by side with a perfect system (which also keeps D in step): one column each,
  // tags listed from the least count given.
  const DepReport perfect = scoreDependencies(gold, [](const DepGoldSentence& s) {
    std::vector<int> h;
    for (int i = 0; i < static_cast<int>(s.eojeol.size()); ++i)
      h.push_back(s.eojeol[i].head < 0 ? i : s.eojeol[i].head);
    return h;
  });
  const std::string table = formatDepComparison({{"system", &r}, {"perfect", &perfect}}, 3);
  EXPECT_NE(table.find("  all                   14   35.71%        16  100.00%"), std::string::npos)
      << table;
  EXPECT_NE(table.find("    EF"), std::string::npos) << table;
  EXPECT_EQ(table.find("    JKO"), std::string::npos) << table;  // only 2 eojeol

  const std::string text = formatDepReport(r);
  EXPECT_NE(text.find("sentences scored: 4, out of step (not scored): 1"), std::string::npos)
      << text;
  EXPECT_NE(text.find("35.71%"), std::string::npos) << text;  // 5 / 14
  // Without the one left head: 5 / 13.
  EXPECT_NE(text.find("38.46%"), std::string::npos) << text;
}

TEST(DepScoring, SingleKindsNamedInFull) {
  const std::vector<DepGoldSentence> gold = {
      sentence("C", {{"서울/NNP", 2}, {"시장/NNG", 0}, {"오/VV+ㄴ다/EF", -1}}),
      sentence("A", {{"어제/MAG", 2}, {"산/NNG+에/JKB", 2}, {"가/VV+ㄴ다/EF", -1}})};
  const std::map<std::string, std::vector<int>> system = {{"C", {7, 2, 2}}, {"A", {1, 2, 2}}};
  DepReport r =
      scoreDependencies(gold, [&](const DepGoldSentence& s) { return system.at(s.id); });
  std::map<std::string, int64_t> errors(r.errors.begin(), r.errors.end());
  EXPECT_EQ(errors, (std::map<std::string, int64_t>{{"NNP: gold EF, system NONE", 1},
                                                    {"NNG: gold NNP, system EF", 1},
                                                    {"MAG: gold EF, system JKB", 1}}));
  EXPECT_EQ(r.tooNear, 1);
  EXPECT_EQ(r.otherSide, 2);
}

TEST(DepScoring, EmptyReportFormats) {
  DepReport r = scoreDependencies({}, [](const DepGoldSentence&) { return std::vector<int>{}; });
  EXPECT_EQ(r.sentences, 0);
  EXPECT_NE(formatDepReport(r).find("0.00%"), std::string::npos);
  EXPECT_FALSE(formatDepReport(DepReport{}).empty());
}

}  // namespace
}  // namespace pramek

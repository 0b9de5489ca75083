/*
 * Runs tagSentence on small sentences and checks the chosen analyses and the boundary labels under
 * different settings. Each test calls use() with a configuration before it touches the model, then
 * builds a sentence and passes in the result list, with or without a label list. The cases cover
 * the tagging modes, ties, empty input and the rule step that runs on top of the modes.
 */
#include "tagger/tagging_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tagger_fixture.h"

namespace pramek::test {
namespace {

using Strings = std::vector<std::string>;

// With the defaults no rule applies, while useAD and useLD are on, so a test names only the
// settings it varies.
Config driverConfig(int tagging, int taggingRule = 0, int tagStyle = 0) {
  Config cfg;
  cfg.tagging = tagging;
  cfg.taggingRule = taggingRule;
  cfg.TAG_STYLE = tagStyle;
  cfg.useAD = 1;
  cfg.useLD = 1;
  return cfg;
}

class TaggingDriver : public TaggerTest {};

// The noun leads by 2.0 to 1.0. A mode that goes by candidate score picks it, so the choice of 감+기
// shows that evidence from the next eojeol was used.
SentenceBuilder coldSentence() {
  SentenceBuilder s;
  s.add("감기", {{"감기__01/NNG", 2.0}, {"감__01/VV+기/ETN", 1.0}});
  s.add("걸렸다", {{"걸리__01/VV+었/EP+다/EF", 1.0}});
  return s;
}

TEST_F(TaggingDriver, ModeSelectsTheTagger) {
  struct Case {
    int tagging;
    Strings chosen, labels;
  };
  // Two eojeols give one boundary label and a closing zz. Only tagging 1 changes the choice; the
  // values 3 and -1 behave like 0.
  const Case cases[] = {
      {0, {"감기__01/NNG", "걸리__01/VV+었/EP+다/EF"}, {"no", "zz"}},
      {1, {"감__01/VV+기/ETN", "걸리__01/VV+었/EP+다/EF"}, {"AD", "zz"}},
      {2, {"감기__01/NNG", "걸리__01/VV+었/EP+다/EF"}, {"no", "zz"}},
      {3, {"감기__01/NNG", "걸리__01/VV+었/EP+다/EF"}, {"no", "zz"}},
      {-1, {"감기__01/NNG", "걸리__01/VV+었/EP+다/EF"}, {"no", "zz"}},
  };
  for (const Case& c : cases) {
    use(driverConfig(c.tagging));
    SentenceBuilder s = coldSentence();
    TaggedSentence tagged;
    // The stale entries in both lists must be gone afterwards, since the results replace old
    // contents instead of being appended.
    tagged.emplace_back("stale", 1.0);
    Strings labels{"stale"};
    tagSentence(*model, s.sentence, tagged, &labels);
    EXPECT_EQ(analyses(tagged), c.chosen) << "tagging " << c.tagging;
    EXPECT_EQ(labels, c.labels) << "tagging " << c.tagging;
  }
}

TEST_F(TaggingDriver, PairwiseLabelsEndWithZz) {
  use(driverConfig(2));
  // Five eojeols have four boundaries, hence four labels before the closing zz.
  SentenceBuilder s;
  s.add("철수가", {{"철수/NNP+가/JKS", 1.0}, {"철수/NNP+가/JKC", 0.5}});
  s.add("빨리", {{"빨리/MAG", 1.0}});
  s.add("갔다", {{"가__01/VV+았/EP+다/EF", 1.0}, {"갈__02/VV+았/EP+다/EF", 0.9}});
  s.add("학교에", {{"학교/NNG+에/JKB", 1.0}, {"학/NNG+교에/NNP", 1.2}});
  s.add("갔다", {{"가__01/VV+았/EP+다/EF", 1.0}, {"갈__02/VV+았/EP+다/EF", 0.8}});
  TaggedSentence tagged;
  Strings labels;
  tagSentence(*model, s.sentence, tagged, &labels);
  // 갔다 학교에 has no record.
  EXPECT_EQ(labels, (Strings{"AF", "AF", "no", "EF", "zz"}));
  EXPECT_EQ(tagged.size(), 5u);
}

TEST_F(TaggingDriver, BestCandidateTiesAndOneEojeol) {
  use(driverConfig(0));
  SentenceBuilder s;
  // The second and third candidates tie at 2.0 and the earlier one wins. A single eojeol has no
  // boundary, so zz is the only label.
  s.add("배", {{"배__01/NNG", 1.0}, {"배__02/NNG", 2.0}, {"배__03/NNG", 2.0}});
  TaggedSentence tagged;
  Strings labels;
  tagSentence(*model, s.sentence, tagged, &labels);
  EXPECT_EQ(analyses(tagged), (Strings{"배__02/NNG"}));
  EXPECT_EQ(labels, (Strings{"zz"}));
  // No label list: still tagged.
  tagSentence(*model, s.sentence, tagged, nullptr);
  EXPECT_EQ(analyses(tagged), (Strings{"배__02/NNG"}));
}

TEST_F(TaggingDriver, EmptySentenceGivesNothing) {
  // Rules are switched on as well, so the empty sentence is tried with both lattice tagging and
  // rules enabled. Not even the closing zz may appear.
  use(driverConfig(1, 1));
  Sentence empty;
  TaggedSentence tagged;
  tagged.emplace_back("stale", 1.0);
  Strings labels{"stale"};
  tagSentence(*model, empty, tagged, &labels);
  EXPECT_TRUE(tagged.empty());
  EXPECT_TRUE(labels.empty());
}

TEST_F(TaggingDriver, RulesOnlyWithTaggingRuleOneAndSejongTags) {
  struct Case {
    int taggingRule, tagStyle;
    const char* particle;
  };
  // JKC is not among the candidates, so the first row passes only if the rule rewrites the chosen
  // analysis. The other rows each change one setting and must keep JKS.
  const Case cases[] = {{1, 0, "친구/NNG+가/JKC"}, {1, 1, "친구/NNG+가/JKS"}, {2, 0, "친구/NNG+가/JKS"},
                        {0, 0, "친구/NNG+가/JKS"}};
  for (int tagging : {0, 1, 2}) {
    for (const Case& c : cases) {
      use(driverConfig(tagging, c.taggingRule, c.tagStyle));
      SentenceBuilder s;
      s.add("친구가", {{"친구/NNG+가/JKS", 1.0}});
      s.add("되었다", {{"되__01/VV+었/EP+다/EF", 1.0}});
      TaggedSentence tagged;
      tagSentence(*model, s.sentence, tagged, nullptr);
      EXPECT_EQ(analyses(tagged), (Strings{c.particle, "되__01/VV+었/EP+다/EF"}))
          << "tagging " << tagging << " taggingRule " << c.taggingRule << " TAG_STYLE " << c.tagStyle;
    }
  }
}

}  // namespace
}  // namespace pramek::test

namespace pramek::test {
namespace {

TEST_F(TaggingDriver, EojeolWithoutCandidatesStillGetsAnEntry) {
  for (int tagging : {0, 1, 2}) {
    use(driverConfig(tagging, 1));
    SentenceBuilder s;
    s.add("친구가", {{"친구/NNG+가/JKS", 1.0}});
    // An eojeol without candidates keeps its place with an empty analysis, so tagged[i] still
    // belongs to eojeol i and 되었다 stays at index 2.
    s.add("", {});
    s.add("되었다", {{"되__01/VV+었/EP+다/EF", 1.0}});
    TaggedSentence tagged;
    Strings labels;
    tagSentence(*model, s.sentence, tagged, &labels);
    // ASSERT stops the test here on a wrong size, before the lines below index into the list.
    ASSERT_EQ(tagged.size(), 3u) << "tagging " << tagging;
    EXPECT_EQ(tagged[1].analysis, "");
    EXPECT_EQ(U(tagged[2].analysis), "되__01/VV+었/EP+다/EF");
    EXPECT_EQ(labels.size(), 3u);
  }
}

}  // namespace
}  // namespace pramek::test

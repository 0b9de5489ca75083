// The proper-noun context rule: a guessed noun alone before a noun that follows people or
// inside title brackets, and a surname syllable alone before the bound noun 씨.
#include "tagger/name_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tagger/tagging_driver.h"
#include "tagger_fixture.h"

namespace pramek::test {
namespace {

using Strings = std::vector<std::string>;

Config contextConfig(int on, int tagStyle = 0) {
  Config cfg;
  cfg.tagging = 0;
  cfg.taggingRule = 1;
  cfg.TAG_STYLE = tagStyle;
  cfg.proper_noun_context = on;
  return cfg;
}

class ProperNounContext : public TaggerTest {};

TEST_F(ProperNounContext, GuessedNounOrSurnameBeforeACue) {
  struct Case {
    const char* surface;
    const char* analysis;
    int status;
    const char* next;  // the next eojeol's analysis
    const char* expected;
  };
  const Case cases[] = {
      // A guessed noun before a cue noun, with or without a particle after the cue.
      {"쿠르츠바흐", "쿠르츠바흐/NNG", Guessed, "대통령/NNG+은/JX", "쿠르츠바흐/NNP"},
      // Found in the lexicon: a known common noun stays one.
      {"학교", "학교/NNG", Found, "대통령/NNG", "학교/NNG"},
      // No cue record for 감독 in the fixture.
      {"쿠르츠바흐", "쿠르츠바흐/NNG", Guessed, "감독/NNG+은/JX", "쿠르츠바흐/NNG"},
      // A particle after the guessed noun: not a noun alone.
      {"쿠르츠바흐가", "쿠르츠바흐/NNG+가/JKS", Guessed, "대통령/NNG", "쿠르츠바흐/NNG+가/JKS"},
      // The cue must start the next eojeol.
      {"쿠르츠바흐", "쿠르츠바흐/NNG", Guessed, "전/NNG+대통령/NNG", "쿠르츠바흐/NNG"},
      // A surname alone before 씨, its homograph number dropped; not another syllable,
      // not 씨 as a common noun (seed), not a surname before another cue.
      {"신", "신__04/NNG", Found, "씨__02/NNB+는/JX", "신/NNP"},
      {"책", "책__01/NNG", Found, "씨__02/NNB+는/JX", "책__01/NNG"},
      {"신", "신__04/NNG", Found, "씨__01/NNG+를/JKO", "신__04/NNG"},
      {"전", "전__08/NNG", Found, "대통령/NNG+은/JX", "전__08/NNG"},
  };
  for (int on : {0, 1}) {
    use(contextConfig(on));
    for (const Case& c : cases) {
      SentenceBuilder s;
      s.add(c.surface, {{c.analysis, 1.0}}).status = c.status;
      s.add("x", {{c.next, 1.0}}).status = Found;
      TaggedSentence tagged;
      tagSentence(*model, s.sentence, tagged, nullptr);
      EXPECT_EQ(analyses(tagged), (Strings{on ? c.expected : c.analysis, c.next}))
          << c.surface << " before " << c.next << ", rule " << on;
    }
  }
}

TEST_F(ProperNounContext, LastEojeolAndOtherTagStylesUnchanged) {
  for (int style : {0, 1}) {
    use(contextConfig(1, style));
    SentenceBuilder s;
    s.add("대통령", {{"대통령/NNG", 1.0}}).status = Found;
    s.add("쿠르츠바흐", {{"쿠르츠바흐/NNG", 1.0}}).status = Guessed;
    TaggedSentence tagged;
    tagSentence(*model, s.sentence, tagged, nullptr);
    EXPECT_EQ(analyses(tagged), (Strings{"대통령/NNG", "쿠르츠바흐/NNG"})) << style;
  }
  use(contextConfig(1, 1));
  SentenceBuilder s;
  s.add("쿠르츠바흐", {{"쿠르츠바흐/NNG", 1.0}}).status = Guessed;
  s.add("대통령", {{"대통령/NNG", 1.0}}).status = Found;
  TaggedSentence tagged;
  tagSentence(*model, s.sentence, tagged, nullptr);
  EXPECT_EQ(analyses(tagged), (Strings{"쿠르츠바흐/NNG", "대통령/NNG"}));
}

// A guessed noun alone inside title brackets, before particles only, is a work's title.
TEST_F(ProperNounContext, GuessedNounInTitleBrackets) {
  struct Case {
    const char* analysis;
    int status;
    const char* expected;
  };
  const Case cases[] = {
      {"《/SS+쿠르츠바흐/NNG+》/SS+를/JKO", Guessed, "《/SS+쿠르츠바흐/NNP+》/SS+를/JKO"},
      {"「/SS+쿠르츠바흐/NNG+」/SS", Guessed, "「/SS+쿠르츠바흐/NNP+」/SS"},
      {"《/SS+박하사탕/NNG+》/SS+은/JX", Found, "《/SS+박하사탕/NNG+》/SS+은/JX"},  // a known word
      {"《/SS+쿠르츠바흐/NNG+」/SS", Guessed, "《/SS+쿠르츠바흐/NNG+」/SS"},        // brackets differ
      {"'/SS+쿠르츠바흐/NNG+'/SS+를/JKO", Guessed, "'/SS+쿠르츠바흐/NNG+'/SS+를/JKO"},  // quotes
      {"《/SS+쿠르츠/NNG+바흐/NNG+》/SS", Guessed, "《/SS+쿠르츠/NNG+바흐/NNG+》/SS"},  // two nouns
      {"《/SS+책/NNG+》/SS", Guessed, "《/SS+책/NNG+》/SS"},                          // one syllable
      {"《/SS+쿠르츠바흐/NNG+》/SS+이/VCP+다/EF", Guessed, "《/SS+쿠르츠바흐/NNG+》/SS+이/VCP+다/EF"},
  };
  use(contextConfig(1));
  for (const Case& c : cases) {
    SentenceBuilder s;
    s.add("x", {{c.analysis, 1.0}}).status = c.status;
    TaggedSentence tagged;
    tagSentence(*model, s.sentence, tagged, nullptr);
    EXPECT_EQ(analyses(tagged), (Strings{c.expected})) << c.analysis;
  }
}

}  // namespace
}  // namespace pramek::test

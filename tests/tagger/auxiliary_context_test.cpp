/*
 * Checks that a main verb reading already chosen by the tagger gives way to an auxiliary one when
 * the eojeol before it ends in a suitable linking ending. Each case supplies candidate lists,
 * takes the first of each as the tagger's choice, runs the function on both, and compares the
 * analyses left in the tagged sentence.
 */
#include "tagger/auxiliary_context.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tagger_fixture.h"

namespace pramek::test {
namespace {

using Strings = std::vector<std::string>;

// Each eojeol's first candidate is the tagger's choice.
struct Case {
  const char* what;
  std::vector<std::vector<CandidateSpec>> eojeol;
  Strings chosen;
};

TEST(AuxiliariesAfterLinkingEnding, TakesTheAuxiliaryReadingOfTheSameEojeol) {
  // VV outscores VX by 100 to 50, so a swap must come from the preceding eojeol and not from the
  // scores.
  const std::vector<CandidateSpec> boatda = {{"보__01/VV+았/EP+다/EF", 100}, {"보__01/VX+았/EP+다/EF", 50}};
  const std::vector<CandidateSpec> dueotda = {{"두__01/VV+었/EP+다/EF", 100}, {"두__02/VX+었/EP+다/EF", 40}};
  // The first three rows swap; the other five must keep their first reading. In the row without
  // the same endings, the VX candidate differs only in its final tag, EC instead of EF.
  const Case cases[] = {
      {"after 어", {{{"먹__02/VV+어/EC", 1}}, boatda}, {"먹__02/VV+어/EC", "보__01/VX+았/EP+다/EF"}},
      {"the auxiliary's own homograph number", {{{"넣/VV+어/EC", 1}}, dueotda},
       {"넣/VV+어/EC", "두__02/VX+었/EP+다/EF"}},
      {"after 어다", {{{"가지__01/VV+어다/EC", 1}}, {{"주__01/VV+었/EP+다/EF", 100}, {"주__02/VX+었/EP+다/EF", 40}}},
       {"가지__01/VV+어다/EC", "주__02/VX+었/EP+다/EF"}},
      {"after another ending", {{{"먹__02/VV+고/EC", 1}}, boatda}, {"먹__02/VV+고/EC", "보__01/VV+았/EP+다/EF"}},
      {"after a symbol", {{{"먹__02/VV+어/EC+,/SP", 1}}, boatda},
       {"먹__02/VV+어/EC+,/SP", "보__01/VV+았/EP+다/EF"}},
      {"a verb that is no auxiliary", {{{"먹__02/VV+어/EC", 1}}, {{"자/VV+았/EP+다/EF", 100}, {"자/VX+았/EP+다/EF", 1}}},
       {"먹__02/VV+어/EC", "자/VV+았/EP+다/EF"}},
      {"no candidate with the same endings",
       {{{"먹__02/VV+어/EC", 1}}, {{"보__01/VV+았/EP+다/EF", 100}, {"보__01/VX+았/EP+다/EC", 50}}},
       {"먹__02/VV+어/EC", "보__01/VV+았/EP+다/EF"}},
      {"first eojeol", {boatda}, {"보__01/VV+았/EP+다/EF"}},
  };
  for (const Case& c : cases) {
    SentenceBuilder s;
    TaggedSentence tagged;
    for (const auto& list : c.eojeol) {
      s.add("x", list);
      tagged.emplace_back(K(list.front().analysis), list.front().score);
    }
    auxiliariesAfterLinkingEnding(s.sentence, tagged);
    EXPECT_EQ(analyses(tagged), c.chosen) << c.what;
  }
}

}  // namespace
}  // namespace pramek::test

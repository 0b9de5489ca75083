#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tagger/tagging_driver.h"
#include "tagger_fixture.h"

namespace pramek::test {
namespace {

using Analyses = std::vector<std::string>;

TaggedSentence taggedFrom(const Analyses& utf8) {
  TaggedSentence t;
  for (const std::string& a : utf8) t.emplace_back(K(a), 1.0);
  return t;
}

class TaggingRules : public TaggerTest {};

TEST_F(TaggingRules, EachRuleOnItsCases) {
  use(Config{});  // wagwaWords: 싸우/VV, 결혼/NNG
  struct Case {
    const char* rule;
    Analyses in, out;
  };
  const Case cases[] = {
      // 1. quotative particle as copula
      {"1", {"책/NNG+이라고/JKQ"}, {"책/NNG+이/VCP+라고/EC"}},
      {"1", {"학교/NNG+라고/JKQ"}, {"학교/NNG+이/VCP+라고/EC"}},
      {"1", {"가/VV+라고/JKQ"}, {"가/VV+라고/JKQ"}},
      {"1", {"책/NNG", "이라고/JKQ+는/JX"}, {"책/NNG", "이/VCP+라고/EC"}},
      {"1", {"“/SS+책/NNG+”/SS", "이라고/JKQ"}, {"“/SS+책/NNG+”/SS", "이라고/JKQ"}},
      {"1", {"이라고/JKQ"}, {"이라고/JKQ"}},
      // 2. auxiliary without a verb before it
      {"2", {"있__01/VX+다/EF"}, {"있__01/VA+다/EF"}},
      {"2", {"싶/VX+다/EF"}, {"싶/VA+다/EF"}},
      {"2", {"보__01/VX+았/EP+다/EF"}, {"보__01/VV+았/EP+다/EF"}},
      {"2", {"먹__02/VV+어/EC", "보__01/VX+았/EP+다/EF"}, {"먹__02/VV+어/EC", "보__01/VX+았/EP+다/EF"}},
      {"2", {"먹/VV+어/EC+보/VX+다/EF"}, {"먹/VV+어/EC+보/VX+다/EF"}},
      {"2", {"공부/NNG+하/XSV+어/EC", "있__01/VX+다/EF"}, {"공부/NNG+하/XSV+어/EC", "있__01/VX+다/EF"}},
      // 3. conjunctive particle between nominals; 누구 stops the rule for the sentence
      {"3", {"사과/NNG+와/JKB", "배/NNG"}, {"사과/NNG+와/JC", "배/NNG"}},
      {"3", {"사과/NNG+나/JX", "이__05/MM+배/NNG"}, {"사과/NNG+나/JC", "이__05/MM+배/NNG"}},
      {"3", {"철수/NNP+와/JKB", "사과/NNG+와/JKB", "배/NNG"}, {"철수/NNP+와/JC", "사과/NNG+와/JC", "배/NNG"}},
      {"3", {"누구/NP+와/JKB", "사과/NNG+와/JKB", "배/NNG"}, {"누구/NP+와/JKB", "사과/NNG+와/JKB", "배/NNG"}},
      {"3", {"사과/NNG+와/JKB", "먹/VV+다/EF"}, {"사과/NNG+와/JKB", "먹/VV+다/EF"}},
      {"3", {"와/JKB", "배/NNG"}, {"와/JKB", "배/NNG"}},
      // 4. conjunctive particle against what follows (rule 3's result is seen here)
      {"4", {"사과/NNG+와/JC", "함께/MAG"}, {"사과/NNG+와/JKB", "함께/MAG"}},
      {"4", {"친구/NNG+와/JC", "싸우/VV+었/EP+다/EF"}, {"친구/NNG+와/JKB", "싸우/VV+었/EP+다/EF"}},
      {"4", {"친구/NNG+와/JC", "같/VA+게/EC"}, {"친구/NNG+와/JKB", "같/VA+게/EC"}},
      {"4", {"친구/NNG+와/JC", "놀/VV+다/EF"}, {"친구/NNG+와/JC", "놀/VV+다/EF"}},
      {"4", {"사과/NNG+나/JC", "먹/VV+자/EF"}, {"사과/NNG+나/JX", "먹/VV+자/EF"}},
      {"4", {"철수/NNP+와/JKB", "결혼/NNG+하/XSV+았/EP+다/EF"}, {"철수/NNP+와/JKB", "결혼/NNG+하/XSV+았/EP+다/EF"}},
      {"4", {"철수/NNP+와/JKB", "공부/NNG+하/XSV+았/EP+다/EF"}, {"철수/NNP+와/JC", "공부/NNG+하/XSV+았/EP+다/EF"}},
      // the spoken comitatives 랑, 이랑, 하고 likewise
      {"4", {"친구/NNG+랑/JC", "같이/MAG"}, {"친구/NNG+랑/JKB", "같이/MAG"}},
      {"4", {"밥/NNG+이랑/JC", "같이/MAG"}, {"밥/NNG+이랑/JKB", "같이/MAG"}},
      {"4", {"친구/NNG+하고/JC", "싸우/VV+었/EP+다/EF"}, {"친구/NNG+하고/JKB", "싸우/VV+었/EP+다/EF"}},
      {"4", {"옷/NNG+하고/JC", "가방/NNG+을/JKO"}, {"옷/NNG+하고/JC", "가방/NNG+을/JKO"}},
      {"4", {"친구/NNG+랑/JC", "놀/VV+다/EF"}, {"친구/NNG+랑/JC", "놀/VV+다/EF"}},
      // 5. subject particle before 되다 / 아니다, adverbs between allowed
      {"5", {"친구/NNG+가/JKS", "되__01/VV+었/EP+다/EF"}, {"친구/NNG+가/JKC", "되__01/VV+었/EP+다/EF"}},
      {"5", {"친구/NNG+가/JKS", "빨리/MAG", "또/MAG", "되__01/VV+었/EP+다/EF"},
       {"친구/NNG+가/JKC", "빨리/MAG", "또/MAG", "되__01/VV+었/EP+다/EF"}},
      {"5", {"친구/NNG+가/JKS", "아니/VCN+다/EF"}, {"친구/NNG+가/JKC", "아니/VCN+다/EF"}},
      {"5", {"친구/NNG+가/JKS", "오/VV+았/EP+다/EF"}, {"친구/NNG+가/JKS", "오/VV+았/EP+다/EF"}},
      {"5", {"친구/NNG+가/JKS", "빨리/MAG"}, {"친구/NNG+가/JKS", "빨리/MAG"}},
      // 6. connective versus final ending
      {"6", {"가/VV+다/EF", "오/VV+다/EF"}, {"가/VV+다/EC", "오/VV+다/EF"}},
      {"6", {"가/VV+고/EC+./SF"}, {"가/VV+고/EF+./SF"}},
      {"6", {"가/VV+고/EC+”/SS"}, {"가/VV+고/EF+”/SS"}},
      {"6", {"같/VA+아요/EC+../SE"}, {"같/VA+아요/EF+../SE"}},
      {"6", {"좋/VA+아요/EC+ㅋㅋ/SW+.../SE"}, {"좋/VA+아요/EF+ㅋㅋ/SW+.../SE"}},
      {"6", {"하/VV+다/EF+고/JKQ"}, {"하/VV+다/EC+고/JKQ"}},
      {"6", {"가/VV+다/EF+./SF", "오/VV+다/EF"}, {"가/VV+다/EF+./SF", "오/VV+다/EF"}},
      // an opening bracket does not close a sentence; a closing one does
      {"6", {"가/VV+거나/EF+(/SS+또는/MAG"}, {"가/VV+거나/EC+(/SS+또는/MAG"}},
      {"6", {"가/VV+거나/EC+“/SS+또/MAG"}, {"가/VV+거나/EC+“/SS+또/MAG"}},
      {"6", {"보/VV+자/EC+)/SS"}, {"보/VV+자/EF+)/SS"}},
      // trailing jamo runs, emoticons and marks keep a final ending final
      {"6", {"좋/VA+네요/EF+ㅋㅋ/SW"}, {"좋/VA+네요/EF+ㅋㅋ/SW"}},
      {"6", {"좋/VA+아요/EF+~/SO+^^/SW"}, {"좋/VA+아요/EF+~/SO+^^/SW"}},
      {"6", {"좋/VA+아요/EF+~/SO+!/SF"}, {"좋/VA+아요/EF+~/SO+!/SF"}},
      {"6", {"좋/VA+고/EF+~/SO+밥/NNG"}, {"좋/VA+고/EC+~/SO+밥/NNG"}},
      // before a particle other than the quotative one a final ending stays final
      {"6", {"있/VV+는가/EF+를/JKO"}, {"있/VV+는가/EF+를/JKO"}},
      {"6", {"것/NNB+이/VCP+ㄴ가/EF+에/JKB"}, {"것/NNB+이/VCP+ㄴ가/EF+에/JKB"}},
      // 7. 와/과 before 관련
      {"7", {"환경/NNG+과/JC", "관련/NNG+되/XSV+ㄴ/ETM"}, {"환경/NNG+과/JKB", "관련/NNG+되/XSV+ㄴ/ETM"}},
      {"7", {"환경/NNG+과/JX", "관련/NNG"}, {"환경/NNG+과/JKB", "관련/NNG"}},
      {"7", {"환경/NNG+과/JC", "관계/NNG"}, {"환경/NNG+과/JC", "관계/NNG"}},
      // 8. numeral 조 after a prefix; only the last occurrence
      {"8", {"수/XPN+조__05/NR+원/NNB"}, {"수/XPN+조__13/NNB+원/NNB"}},
      {"8", {"수/XPN+조__05/NR+조__05/NR"}, {"수/XPN+조__05/NR+조__13/NNB"}},
      {"8", {"조__05/NR"}, {"조__05/NR"}},
      {"8", {"삼/NR+조__05/NR"}, {"삼/NR+조__05/NR"}},
      // 9. 고 alone before a proper noun is 故, not after a quotation mark or inside a word
      {"9", {"고/JKQ", "김대중/NNP", "전/NNG"}, {"고__03/MM", "김대중/NNP", "전/NNG"}},
      {"9", {"그/NP+는/JX", "고/EC", "정주영/NNP+의/JKG"}, {"그/NP+는/JX", "고__03/MM", "정주영/NNP+의/JKG"}},
      {"9", {"“/SS+가/VV+자/EF+”/SS", "고/JKQ", "김씨/NNP+에게/JKB"},
       {"“/SS+가/VV+자/EF+”/SS", "고/JKQ", "김씨/NNP+에게/JKB"}},
      {"9", {"고__01/NNG", "서남규/NNP"}, {"고__03/MM", "서남규/NNP"}},
      {"9", {"고/JKQ", "말/NNG"}, {"고/JKQ", "말/NNG"}},
      {"9", {"하/VV+다/EC+고/JKQ", "김대중/NNP"}, {"하/VV+다/EC+고/JKQ", "김대중/NNP"}},
      {"9", {"김대중/NNP", "고/JKQ"}, {"김대중/NNP", "고/JKQ"}},
      // 10. 하 after an ending of obligation or intention, or after 기 and a particle
      {"10", {"가/VV+아야/EC", "하__01/VV+ㄴ다/EF"}, {"가/VV+아야/EC", "하__01/VX+ㄴ다/EF"}},
      {"10", {"가/VV+아야/EC+만/JX", "하__01/VV+ㄴ다/EF"}, {"가/VV+아야/EC+만/JX", "하__01/VX+ㄴ다/EF"}},
      {"10", {"주/VV+려고/EC", "하__01/VV+는/ETM"}, {"주/VV+려고/EC", "하__01/VX+는/ETM"}},
      {"10", {"알/VV+고자/EC", "하__01/VV+ㄴ다/EF"}, {"알/VV+고자/EC", "하__01/VX+ㄴ다/EF"}},
      {"10", {"크/VA+기/ETN+는/JX", "하__01/VV+다/EF"}, {"크/VA+기/ETN+는/JX", "하__01/VX+다/EF"}},
      {"10", {"먹/VV+고/EC", "하__01/VV+ㄴ다/EF"}, {"먹/VV+고/EC", "하__01/VV+ㄴ다/EF"}},
      {"10", {"크/VA+기/ETN", "하__01/VV+다/EF"}, {"크/VA+기/ETN", "하__01/VV+다/EF"}},
      {"10", {"노래/NNG+도/JX", "하__01/VV+ㄴ다/EF"}, {"노래/NNG+도/JX", "하__01/VV+ㄴ다/EF"}},
      {"10", {"가/VV+아야/EC", "보__01/VV+ㄴ다/EF"}, {"가/VV+아야/EC", "보__01/VV+ㄴ다/EF"}},
      {"10", {"하__01/VV+ㄴ다/EF"}, {"하__01/VV+ㄴ다/EF"}},
      // 11. 또 and 또한 inside a sentence are adverbs; opening one they stay as tagged
      {"11", {"그/NP+는/JX", "또/MAJ", "오/VV+았/EP+다/EF"}, {"그/NP+는/JX", "또/MAG", "오/VV+았/EP+다/EF"}},
      {"11", {"이것/NP+은/JX", "또한/MAJ+,/SP", "문제/NNG"}, {"이것/NP+은/JX", "또한/MAG+,/SP", "문제/NNG"}},
      {"11", {"또한/MAJ", "그/NP+는/JX"}, {"또한/MAJ", "그/NP+는/JX"}},
      {"11", {"그리고/MAJ", "또/MAJ"}, {"그리고/MAJ", "또/MAG"}},
      {"11", {"그/NP+는/JX", "그리고/MAJ"}, {"그/NP+는/JX", "그리고/MAJ"}},
      {"11", {"그/NP+는/JX", "또/MAJ+는/JX"}, {"그/NP+는/JX", "또/MAJ+는/JX"}},
      // An analysis that cannot be cut is seen only as far as it can be cut.
      {"-", {"a/N+책/NNG+이라고/JKQ"}, {"a/N+책/NNG+이라고/JKQ"}},
  };
  for (const Case& c : cases) {
    TaggedSentence t = taggedFrom(c.in);
    applyTaggingRules(t);
    EXPECT_EQ(analyses(t), c.out) << "rule " << c.rule << ": " << c.in[0];
    for (const Candidate& cand : t) EXPECT_EQ(cand.morphemes, nullptr);
  }
}

// A rule that changes a morpheme of a candidate whose cut stopped at a malformed piece
// rebuilds the analysis without losing what was not cut.
TEST_F(TaggingRules, RebuildKeepsTheUncutRest) {
  use(Config{});
  struct Case {
    const char* rule;
    Analyses in, out;
  };
  const Case cases[] = {
      {"1", {"책/NNG+이라고/JKQ+ab+요/JX"}, {"책/NNG+이/VCP+라고/EC+ab+요/JX"}},
      {"2", {"있__01/VX+a/N+다/EF"}, {"있__01/VA+a/N+다/EF"}},
      {"2", {"보__01/VX+았/EP+x+다/EF+./SF"}, {"보__01/VV+았/EP+x+다/EF+./SF"}},
      {"6", {"가/VV+다/EF+q+./SF"}, {"가/VV+다/EC+q+./SF"}},
      {"6", {"먹/VV+다/EF", "가/VV+고/EC+./SF+b+c/SF"}, {"먹/VV+다/EC", "가/VV+고/EF+./SF+b+c/SF"}},
      {"8", {"수/XPN+조__05/NR+zz+원/NNB"}, {"수/XPN+조__13/NNB+zz+원/NNB"}},
      // Nothing after the malformed piece, or an empty last piece: nothing to keep.
      {"2", {"있__01/VX+ab"}, {"있__01/VA+ab"}},
      {"2", {"있__01/VX+"}, {"있__01/VA+"}},
      // Rule 1 at the start of an eojeol replaces the whole analysis on purpose.
      {"1", {"책/NNG", "이라고/JKQ+a+는/JX"}, {"책/NNG", "이/VCP+라고/EC"}},
      // A malformed last morpheme hides the particle from rules 3, 5 and 7.
      {"3", {"사과/NNG+와/JKB+w", "배/NNG"}, {"사과/NNG+와/JKB+w", "배/NNG"}},
  };
  for (const Case& c : cases) {
    TaggedSentence t = taggedFrom(c.in);
    applyTaggingRules(t);
    EXPECT_EQ(analyses(t), c.out) << "rule " << c.rule << ": " << c.in.back();
    for (const Candidate& cand : t) EXPECT_EQ(cand.morphemes, nullptr);
  }
}

// With the setting, a connective ending that closes the sentence without a full stop
// is final; without it, it keeps its tag.
TEST_F(TaggingRules, SentenceFinalConnectiveEnding) {
  use(Config{});
  struct Case {
    Analyses in, off, on;
  };
  const Case cases[] = {
      {{"어디/NP", "있/VV+지/EC"}, {"어디/NP", "있/VV+지/EC"}, {"어디/NP", "있/VV+지/EF"}},
      {{"재미있/VA+어요/EC+ㅋㅋ/SW"}, {"재미있/VA+어요/EC+ㅋㅋ/SW"}, {"재미있/VA+어요/EF+ㅋㅋ/SW"}},
      {{"좋/VA+네요/EC+~/SO+!/SF"}, {"좋/VA+네요/EF+~/SO+!/SF"}, {"좋/VA+네요/EF+~/SO+!/SF"}},
      // only the last eojeol, and only an ending that nothing but symbols follows
      {{"가/VV+고/EC", "오/VV+다/EF"}, {"가/VV+고/EC", "오/VV+다/EF"}, {"가/VV+고/EC", "오/VV+다/EF"}},
      {{"먹/VV+고/EC+밥/NNG"}, {"먹/VV+고/EC+밥/NNG"}, {"먹/VV+고/EC+밥/NNG"}},
      {{"먹/VV+고/EC+(/SS"}, {"먹/VV+고/EC+(/SS"}, {"먹/VV+고/EC+(/SS"}},
  };
  for (const Case& c : cases) {
    TaggedSentence off = taggedFrom(c.in), on = taggedFrom(c.in);
    applyTaggingRules(off);
    applyTaggingRules(on, nullptr, true);
    EXPECT_EQ(analyses(off), c.off) << c.in.back();
    EXPECT_EQ(analyses(on), c.on) << c.in.back();
  }
}

TEST_F(TaggingRules, WithoutWordListOnlyOtherConditionsApply) {
  use(Config{});
  uninstallModel(model);  // no dictionary set: no wagwa words
  TaggedSentence t = taggedFrom({"친구/NNG+와/JC", "싸우/VV+었/EP+다/EF"});
  applyTaggingRules(t);
  EXPECT_EQ(analyses(t), (Analyses{"친구/NNG+와/JC", "싸우/VV+었/EP+다/EF"}));
  TaggedSentence m = taggedFrom({"사과/NNG+와/JC", "함께/MAG"});
  applyTaggingRules(m);
  EXPECT_EQ(analyses(m), (Analyses{"사과/NNG+와/JKB", "함께/MAG"}));
}

TEST_F(TaggingRules, ScoresAreLeftAlone) {
  use(Config{});
  TaggedSentence t;
  t.emplace_back(K("책/NNG+이라고/JKQ"), 0.25, true);
  applyTaggingRules(t);
  EXPECT_EQ(t[0].score, 0.25);
  EXPECT_TRUE(t[0].userEntry);
}

}  // namespace
}  // namespace pramek::test

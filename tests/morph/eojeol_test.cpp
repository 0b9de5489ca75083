// Eojeol analysis: runs, contexts, re-weighting and the combination of run lists.
#include "morph_fixture.h"

namespace pramek::testing {
namespace {

struct EojeolCase {
  const char* name;
  const char* eojeol;
  int32_t status;
  bool hasSymbol;
  std::vector<Case> want;
};

class EojeolTest : public MorphTest, public ::testing::WithParamInterface<EojeolCase> {};

TEST_P(EojeolTest, EojeolGivesHandComputedCandidates) {
  build();
  const EojeolCase& c = GetParam();
  EojeolRecord out;
  analyzeEojeol(*analyzer, K(c.eojeol), out);
  EXPECT_EQ(U(out.surface), c.eojeol);
  EXPECT_EQ(out.status, c.status);
  EXPECT_EQ(out.hasSymbol, c.hasSymbol);
  expectList(out.candidates, c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, EojeolTest,
    ::testing::Values(
        // Found as a whole word: no context weighting.
        EojeolCase{"WholeWord", "사과", Found, false, {{"사과/NNG", 400003}}},
        // The counter after a number is looked up under "1 개".
        EojeolCase{"NumberContext", "3개", Found, true, {{"3/SN+개/NNB", 80}}},
        EojeolCase{"GroupedNumber", "1,000원", Found, true, {{"1,000/SN+원/NNB", 90}}},
        EojeolCase{"BrokenGrouping", "1,0000원", Found, true, {{"1/SN+,/SP+0000/SN+원/NNB", 90}}},
        EojeolCase{"DecimalNumber", "3.14", NoHangul, true, {{"3.14/SN", 1}}},
        // Bracket context: the context analysis, then the run's own whole-word
        // analyses at 0.1 unless already present.
        EojeolCase{"BracketContext", "(사랑)", Found, true,
                   {{"(/SS+사랑/NNG+)/SS", 7}, {"(/SS+사랑__02/NNG+)/SS", 0.1}}},
        EojeolCase{"Punctuation", "...", NoHangul, true, {{"./SF+./SF+./SF", 1}}},
        // A /NA context analysis is dropped; the run is then segmented after the
        // number and weighted by 1/SN and FIN/FIN (both absent: / 1e8 each), then
        // normalised to 100.
        EojeolCase{"NaContextFallsThrough", "3쿄", Guessed, true, {{"3/SN+쿄/NNG", 100}}},
        // 라고 after a quotation mark needs no lookup; 사과 is weighted by )/SS.
        EojeolCase{"QuotativeRago", "사과\"라고", Found, true, {{"사과/NNG+\"/SS+라고/JKQ", 100}}},
        // Guessed first run: FIR VV 0.5 / FIR JKS absent (÷1e8), both ends EF FIN 8/10;
        // normalised to the best (30 x 0.5 x 0.8 = 12).
        EojeolCase{"WordEdgeWeights", "갑니다", Guessed, false,
                   {{"가/VV+ㅂ니다/EF", 100},
                    {"가/JKS+이/VCP+ㅂ니다/EF", 100 / 1e8 * 0.8 / 12 * 100}}},
        // Web text: a jamo run, a symbol run and a Latin word with a letter CP949
        // lacks are one morpheme each (사과 weighted by the symbol after it, then
        // normalised to 100).
        EojeolCase{"JamoRun", "사과ㅋㅋ", Found, true, {{"사과/NNG+ㅋㅋ/SW", 100}}},
        EojeolCase{"SymbolRun", "사과^^", Found, true, {{"사과/NNG+^^/SW", 100}}},
        EojeolCase{"LatinWithDiacritic", "café", NoHangul, true, {{"café/SL", 1}}},
        // Hanja read as Hangul; the surface keeps the Hanja.
        EojeolCase{"HanjaReading", "沙果", Found, false, {{"사과/NNG", 400003}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A guessed run that cuts into two whole words gets their joined analysis too, but only
// when the left word ends as a word before a space does (a particle here, not the
// connective ending of 가아); the right side may also be built from known pieces or cut
// once more, and the left one built from pieces before a predicate. A predicate with a linking ending before an auxiliary verb
// form is one verb chain instead (가아버리다), not after a noun (책버리다).
TEST_F(EojeolTest, MissingSpaceBetweenTwoWords) {
  build();
  struct C {
    const char* eojeol;
    const char* joined;
    bool present;
  } cases[] = {
      {"나를가을", "나/NP+를/JKO+가을/NNG", true},
      {"가아가을", "가/VV+아/EC+가을/NNG", false},
      // A right side built from pieces counts after a particle, not after 의.
      {"나를사과을", "나/NP+를/JKO+사과/NNG+을/JKO", true},
      {"나의사과을", "나/NP+의/JKG+사과/NNG+을/JKO", false},
      // A left side built from pieces counts before a predicate only.
      {"사과을가아", "사과/NNG+을/JKO+가/VV+아/EC", true},
      {"사과을나를", "사과/NNG+을/JKO+나/NP+를/JKO", false},
      // Three words: the right side is cut once more.
      {"나를나를가을", "나/NP+를/JKO+나/NP+를/JKO+가을/NNG", true},
      {"가아버리다", "가/VV+아/EC+버리/VX+다/EF", true},
      {"책버리다", "책/NNG+버리/VX+다/EF", false},
  };
  for (const C& c : cases) {
    EojeolRecord out;
    analyzeEojeol(*analyzer, K(c.eojeol), out);
    EXPECT_EQ(out.status, Guessed) << c.eojeol;
    const bool present = std::any_of(out.candidates.begin(), out.candidates.end(),
                                     [&](const Candidate& x) { return U(x.analysis) == c.joined; });
    EXPECT_EQ(present, c.present) << c.eojeol;
  }
}

// A guessed noun of three syllables that starts with a surname is a name (NNP); it is
// joined as a common noun, so the particle after it is the same.
TEST_F(EojeolTest, GuessedNameIsProperNoun) {
  build();
  struct C {
    const char* eojeol;
    const char* best;
  } cases[] = {
      {"김영철을", "김영철/NNP+을/JKO"},
      {"책상철을", "책상철/NNG+을/JKO"},  // 책 is no surname
      {"김영철", "김영철/NNP"},
      {"김영을", "김영/NNG+을/JKO"},      // two syllables: not taken for a name
  };
  for (const C& c : cases) {
    EojeolRecord out;
    analyzeEojeol(*analyzer, K(c.eojeol), out);
    ASSERT_FALSE(out.candidates.empty()) << c.eojeol;
    const auto best = std::max_element(out.candidates.begin(), out.candidates.end(),
                                       [](const Candidate& x, const Candidate& y) { return x.score < y.score; });
    EXPECT_EQ(U(best->analysis), c.best) << c.eojeol;
  }
}

TEST_F(EojeolTest, HanjaStaysSymbolWhenReadingIsOff) {
  cfg.hanja_to_hangul = 0;
  build();
  EojeolRecord out;
  analyzeEojeol(*analyzer, K("沙果"), out);
  EXPECT_EQ(out.status, NoHangul);
  expectList(out.candidates, {{"沙果/SH", 1}});
}

TEST_F(EojeolTest, LightModesWeighDifferently) {
  // light 1: a non-bracket left context divides by 1e8; light 2: no weighting.
  cfg.light = 2;
  build();
  EojeolRecord out;
  analyzeEojeol(*analyzer, K("갑니다"), out);
  expectList(out.candidates, {{"가/VV+ㅂ니다/EF", 30}, {"가/JKS+이/VCP+ㅂ니다/EF", 100}});

  CandidateList list{{K("가/VV"), 2.0}};
  cfg.light = 1;
  reconfigure();
  weightByLeftContext(*analyzer, "1/SN", list);
  EXPECT_DOUBLE_EQ(list[0].score, 2e-8);
  weightByLeftContext(*analyzer, "FIR/FIR", list);
  EXPECT_DOUBLE_EQ(list[0].score, 1e-8);
}

TEST_F(EojeolTest, CombinationKeepsTheSevenBest) {
  build();
  // Three bracketed words of two candidates each give eight combinations; the one
  // made of three 0.1 analyses (0.001) is cut.
  EojeolRecord out;
  std::string eojeol = K("(사랑)(사랑)(사랑)");
  analyzeEojeol(*analyzer, eojeol, out);
  ASSERT_EQ(out.candidates.size(), 7u);
  for (std::size_t i = 1; i < out.candidates.size(); ++i)
    EXPECT_GE(out.candidates[i - 1].score, out.candidates[i].score);
  EXPECT_EQ(U(out.candidates[0].analysis),
            "(/SS+사랑/NNG+)/SS+(/SS+사랑/NNG+)/SS+(/SS+사랑/NNG+)/SS");
  EXPECT_DOUBLE_EQ(out.candidates[0].score, 7.0 * 7.0 * 7.0);
  EXPECT_DOUBLE_EQ(out.candidates.back().score, 7.0 * 0.1 * 0.1);
}

// The analysis cache: whatever its size, every eojeol it serves is the analysis the
// eojeol gets without it, and it never holds more than `cache` entries.
struct CacheCase {
  const char* name;
  int size;
};

class EojeolCacheTest : public MorphTest, public ::testing::WithParamInterface<CacheCase> {};

void expectSameRecord(const EojeolRecord& got, const EojeolRecord& want, std::size_t call) {
  EXPECT_EQ(got.surface, want.surface) << "call " << call;
  EXPECT_EQ(got.status, want.status) << "call " << call;
  EXPECT_EQ(got.hasSymbol, want.hasSymbol) << "call " << call;
  ASSERT_EQ(got.candidates.size(), want.candidates.size()) << "call " << call;
  for (std::size_t i = 0; i < want.candidates.size(); ++i) {
    EXPECT_EQ(got.candidates[i].analysis, want.candidates[i].analysis) << "call " << call;
    EXPECT_EQ(got.candidates[i].score, want.candidates[i].score) << "call " << call;
    EXPECT_EQ(got.candidates[i].userEntry, want.candidates[i].userEntry) << "call " << call;
  }
}

const char* const kCacheWords[] = {
    "사과",   "책을",   "가을",   "갑니다", "3개",      "(사랑)", "사과ㅋㅋ", "café",
    "沙果",   "나를가을", "김영철을", "쿄쿄",   "1,000원", "사과를", "...",     "(사랑)(사랑)(사랑)"};
constexpr std::size_t kWordCount = std::size(kCacheWords);

TEST_P(EojeolCacheTest, ServesTheUncachedAnalysisWithinItsSize) {
  writeCustomDic(K("사과를\n사과/NNG+를/JKO\n"));
  build();  // cache 0: the reference analyses
  std::vector<EojeolRecord> fresh(kWordCount);
  bool anyUserEntry = false;
  for (std::size_t w = 0; w < kWordCount; ++w) {
    analyzeEojeol(*analyzer, K(kCacheWords[w]), fresh[w]);
    for (const Candidate& c : fresh[w].candidates) anyUserEntry = anyUserEntry || c.userEntry;
  }
  ASSERT_TRUE(anyUserEntry);  // the user flag goes through the cache too
  EXPECT_EQ(analyzer->eojeolCache.size(), 0u);

  const std::size_t size = static_cast<std::size_t>(GetParam().size);
  cfg.cache = GetParam().size;
  reconfigure();
  for (std::size_t i = 0; i < 700; ++i) {
    const std::size_t w = (i * i * 7 + i / 3) % kWordCount;
    EojeolRecord out;
    out.candidates.emplace_back("stale", 1.0);
    analyzeEojeol(*analyzer, K(kCacheWords[w]), out);
    expectSameRecord(out, fresh[w], i);
    ASSERT_LE(analyzer->eojeolCache.size(), size) << "call " << i;
  }
  // Room for every word in one generation: each is analyzed once, then always served.
  if (size >= 2 * kWordCount) {
    EXPECT_EQ(analyzer->eojeolCache.misses(), kWordCount);
    EXPECT_EQ(analyzer->eojeolCache.hits(), 700 - kWordCount);
  }
  analyzer->clearCaches();
  EXPECT_EQ(analyzer->eojeolCache.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sizes, EojeolCacheTest,
                         ::testing::Values(CacheCase{"one", 1}, CacheCase{"two", 2},
                                           CacheCase{"seven", 7}, CacheCase{"allWords", 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// A frequent eojeol stays among a stream of eojeol seen once, where a cache that drops
// its oldest entry would lose it every few words.
TEST_F(EojeolTest, CacheKeepsAFrequentEojeolAmongOnceSeenOnes) {
  cfg.cache = 4;
  build();
  const char* syllables[] = {"가", "을", "책", "사", "과", "먹"};
  std::vector<std::string> once;
  for (const char* x : syllables)
    for (const char* y : syllables)
      for (const char* z : syllables) once.push_back(K(x) + K(y) + K(z));
  EojeolRecord first;
  analyzeEojeol(*analyzer, K("갑니다"), first);
  for (std::size_t i = 0; i < once.size(); ++i) {
    EojeolRecord out;
    analyzeEojeol(*analyzer, once[i], out);
    analyzeEojeol(*analyzer, K("갑니다"), out);
    expectSameRecord(out, first, i);
  }
  EXPECT_EQ(analyzer->eojeolCache.hits(), once.size());
  EXPECT_LE(analyzer->eojeolCache.size(), 4u);
}

// Kept analyses are not served once the options they were made under or the user
// dictionary change, nor while new-word extraction collects guesses (it has to see every
// eojeol).
TEST_F(EojeolTest, CacheFollowsOptionsAndStepsAsideForNewWords) {
  cfg.cache = 100;
  build();
  EojeolRecord out;
  analyzeEojeol(*analyzer, K("갑니다"), out);
  cfg.light = 2;
  installConfig(cfg);
  analyzeEojeol(*analyzer, K("갑니다"), out);
  expectList(out.candidates, {{"가/VV+ㅂ니다/EF", 30}, {"가/JKS+이/VCP+ㅂ니다/EF", 100}});

  // A user entry added at run time reaches an eojeol analyzed before it.
  const auto userEntries = [&] {
    return std::count_if(out.candidates.begin(), out.candidates.end(),
                         [](const Candidate& c) { return c.userEntry; });
  };
  analyzeEojeol(*analyzer, K("사과"), out);
  EXPECT_EQ(userEntries(), 0);
  ASSERT_TRUE(addUserEntry(*analyzer, K("사과"), K("사/NNG+과/JKB")));
  analyzeEojeol(*analyzer, K("사과"), out);
  EXPECT_EQ(userEntries(), 1) << describe(out.candidates);

  analyzer->newWordMode = 1;
  const uint64_t hits = analyzer->eojeolCache.hits();
  for (int i = 0; i < 2; ++i) analyzeEojeol(*analyzer, K("쿄쿄"), out);
  EXPECT_EQ(analyzer->eojeolCache.hits(), hits);
  EXPECT_EQ(analyzer->newWords.count(K("쿄쿄")), 1u);
  analyzer->newWordMode = 0;
}

// The analyzer keeps its working lists between eojeol (and between the levels of a nested
// segmentation): an eojeol analyzed after others, longer and shorter, gets what a new
// analyzer gives it.
TEST_F(EojeolTest, EarlierEojeolLeaveNothingBehind) {
  build();
  std::vector<EojeolRecord> alone(kWordCount);
  for (std::size_t w = 0; w < kWordCount; ++w) {
    MorphAnalyzer fresh(dir, &errors, ckma, attributes);
    analyzeEojeol(fresh, K(kCacheWords[w]), alone[w]);
  }
  for (std::size_t i = 0; i < 3 * kWordCount; ++i) {
    const std::size_t w = (i * 7 + i / kWordCount) % kWordCount;
    EojeolRecord out;
    analyzeEojeol(*analyzer, K(kCacheWords[w]), out);
    expectSameRecord(out, alone[w], i);
  }
}

// The engine hands a finished request's records to the next one: whatever a record held
// (more candidates, parsed morphemes, user flags, another status) is replaced, whether
// the analysis is made afresh or served from the cache.
TEST_F(EojeolTest, AReusedRecordHoldsOnlyItsNewAnalysis) {
  writeCustomDic(K("사과를\n사과/NNG+를/JKO\n"));
  build();
  std::vector<EojeolRecord> fresh(kWordCount);
  for (std::size_t w = 0; w < kWordCount; ++w) analyzeEojeol(*analyzer, K(kCacheWords[w]), fresh[w]);
  cfg.cache = 100;
  reconfigure();
  EojeolRecord reused;
  reused.status = Unknown;
  reused.hasSymbol = true;
  for (int i = 0; i < 9; ++i) {
    reused.candidates.emplace_back(std::string(40, 'x'), 7.0, true);
    parseMorphemes(reused.candidates.back());
  }
  for (int pass = 0; pass < 2; ++pass) {  // the first pass analyzes, the second is served
    for (std::size_t w = 0; w < kWordCount; ++w) {
      analyzeEojeol(*analyzer, K(kCacheWords[w]), reused);
      expectSameRecord(reused, fresh[w], pass * kWordCount + w);
      for (const Candidate& c : reused.candidates) EXPECT_FALSE(c.morphemes) << kCacheWords[w];
      for (Candidate& c : reused.candidates) parseMorphemes(c);
    }
  }
  EXPECT_EQ(analyzer->eojeolCache.hits(), kWordCount);
}

TEST(EojeolCacheUnitTest, RecordsTooLargeOrNoRoomAreNotKept) {
  EojeolCache cache;
  EojeolRecord big;
  big.candidates.emplace_back(std::string(70000, 'x'), 1.0);
  EojeolRecord small;
  small.status = Guessed;
  small.candidates.emplace_back("a/NNG", 2.5);
  cache.insert("big", EojeolCache::hash("big"), big);  // no capacity yet
  EojeolRecord out;
  EXPECT_FALSE(cache.find("big", EojeolCache::hash("big"), out));
  cache.setCapacity(8);
  cache.insert("big", EojeolCache::hash("big"), big);
  cache.insert("small", EojeolCache::hash("small"), small);
  EXPECT_FALSE(cache.find("big", EojeolCache::hash("big"), out));
  ASSERT_TRUE(cache.find("small", EojeolCache::hash("small"), out));
  EXPECT_EQ(out.surface, "small");
  EXPECT_EQ(out.status, Guessed);
  ASSERT_EQ(out.candidates.size(), 1u);
  EXPECT_EQ(out.candidates[0].score, 2.5);
  // Two keys under one hash are told apart by their bytes.
  EXPECT_FALSE(cache.find("smalm", EojeolCache::hash("small"), out));
  EXPECT_EQ(cache.size(), 1u);
}

TEST(NormaliseTest, BestBecomesHundred) {
  CandidateList list{{"a", 4.0}, {"b", 1.0}};
  normaliseTo100(list);
  EXPECT_DOUBLE_EQ(list[0].score, 100.0);
  EXPECT_DOUBLE_EQ(list[1].score, 25.0);
  CandidateList zeros{{"a", 0.0}};
  normaliseTo100(zeros);
  EXPECT_EQ(zeros[0].score, 0.0);
}

}  // namespace
}  // namespace pramek::testing

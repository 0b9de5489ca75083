#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "builder/builder.h"
#include "builder/keys.h"
#include "builder/sense_training.h"
#include "lexicon/dict_slot.h"

namespace pramek::builder {
namespace {

namespace fs = std::filesystem;

std::string cp(const std::string& utf8) {
  std::string out;
  EXPECT_TRUE(toCp949(utf8, out)) << utf8;
  return out;
}

std::string entry(const std::string& lemma, const std::string& pos, int number,
                  const std::string& grade, const std::vector<std::string>& examples) {
  std::string ex;
  for (const auto& e : examples) ex += (ex.empty() ? "\"" : ",\"") + e + "\"";
  return "{\"source\": \"한국어기초사전\", \"headword\": \"" + lemma + "\", \"lemma\": \"" + lemma +
         "\", \"pos\": \"" + pos + "\", \"homograph\": " + std::to_string(number) +
         ", \"grade\": \"" + grade + "\", \"senses\": [{\"definition\": \"뜻\", \"sentences\": [" + ex +
         "]}]}\n";
}

// 배 (three nouns), 하다 (a verb whose number the rules fix), 사과 (one homograph).
SenseInventory inventory(int examplesPerHomograph = 0) {
  auto ex = [&](const std::string& stem) {
    std::vector<std::string> v;
    for (int i = 0; i < examplesPerHomograph; ++i) v.push_back(stem + " " + std::to_string(i) + "번.");
    return v;
  };
  std::istringstream in(entry("배", "명사", 1, "초급", ex("배가 아프다")) +
                        entry("배", "명사", 2, "중급", ex("배를 탔다")) +
                        entry("배", "명사", 3, "", ex("배를 깎았다")) +
                        entry("하다", "동사", 1, "초급", ex("일을 하다")) +
                        entry("하다", "동사", 2, "", ex("하다가 말다")) +
                        entry("사과", "명사", 0, "초급", ex("사과를 먹었다")));
  SenseInventory inv;
  EnrichCounts counts;
  inv.read(in, counts);
  countTrainingExamples(inv);
  return inv;
}

TEST(SenseTraining, PhrasesTrainButAreNeverScoredOrCountedInThePriors) {
  auto withPhrases = [](int number, const std::string& stem) {
    std::string ph;
    for (int i = 0; i < 30; ++i) ph += (ph.empty() ? "\"" : ",\"") + stem + " " + std::to_string(i) + "\"";
    return "{\"source\": \"한국어기초사전\", \"headword\": \"배\", \"lemma\": \"배\", \"pos\": "
           "\"명사\", \"homograph\": " + std::to_string(number) +
           ", \"senses\": [{\"definition\": \"뜻\", \"sentences\": [\"배가 " + std::to_string(number) +
           "번 아프다.\"], \"phrases\": [" + ph + "]}]}\n";
  };
  std::istringstream in(withPhrases(1, "배가 고프다") + withPhrases(2, "배를 타다"));
  SenseInventory inv;
  EnrichCounts counts;
  inv.read(in, counts);
  countTrainingExamples(inv);
  const auto plain = senseExamples(inv, false);
  const auto all = senseExamples(inv, false, true);
  int phrases = 0;
  for (const auto& e : all) {
    if (!e.phrase) continue;
    ++phrases;
    EXPECT_TRUE(isTrainingExample(e.lemma, e.tag, e.text)) << e.text;
    EXPECT_NE(e.text.find(e.number == 1 ? "고프다" : "타다"), std::string::npos) << e.text;
  }
  EXPECT_EQ(all.size(), plain.size() + std::size_t(phrases));
  EXPECT_GT(phrases, 40);  // most of the 60, a tenth held out by the hash
  EXPECT_LT(phrases, 60);
  for (const auto& e : plain) EXPECT_FALSE(e.phrase);
  for (const auto& e : senseExamples(inv, true, true)) EXPECT_FALSE(e.phrase) << e.text;
  // Priors and the baseline read the sentences only.
  int total = 0;
  for (const auto& h : *inv.find("배", "NNG")) total += h.trainingExamples;
  EXPECT_EQ(total, int(plain.size()));
}

TEST(SenseTraining, AmbiguityIsPerTagAndNeverForFixedNumbers) {
  SenseInventory inv = inventory();
  EXPECT_TRUE(ambiguousForTagger("NNG", *inv.find("배", "NNG")));
  EXPECT_FALSE(ambiguousForTagger("NNG", *inv.find("사과", "NNG")));
  ASSERT_NE(inv.find("하", "VV"), nullptr);
  EXPECT_FALSE(ambiguousForTagger("VV", *inv.find("하", "VV")));
}

TEST(SenseTraining, SiblingsCarryTheirNumbersBelowTheirAnalysis) {
  SenseInventory inv = inventory();
  CkmaCounts ckma;
  const std::string b1 = cp("배__01/NNG"), b2 = cp("배__02/NNG"), b3 = cp("배__03/NNG");
  const std::string reul = cp("+를/JKO");
  ckma[cp("배를")][b1 + reul + "#"] = 100;
  ckma[cp("배")][b1] = 40;
  ckma[cp("배")][cp("배/NNB")] = 3;
  ckma[cp("배가")][b1 + cp("+가/JKS#")] = 50;
  ckma[cp("배가")][b2 + cp("+가/JKS#")] = 7;  // already there: kept as counted
  ckma[cp("배는")][b1 + cp("+는/JX")] = 30;   // a piece of two morphemes: no siblings
  ckma[cp("했다")][cp("하__01/VV+였/EP+다/EF#")] = 80;
  ckma[cp("배배")][b1 + "+" + b1 + "#"] = 1;  // too weak for a scaled score: 1 each

  const int64_t added = addSiblingAnalyses(ckma, inv, 0.5, 4);
  const auto& word = ckma[cp("배를")];
  ASSERT_TRUE(word.count(b2 + reul + "#"));
  ASSERT_TRUE(word.count(b3 + reul + "#"));
  EXPECT_LT(word.at(b2 + reul + "#"), 100);
  EXPECT_GE(word.at(b2 + reul + "#"), 1);
  // Priors by rank: the grade-ranked second homograph above the third.
  EXPECT_GT(word.at(b2 + reul + "#"), word.at(b3 + reul + "#"));
  EXPECT_EQ(word.at(b1 + reul + "#"), 100);

  const auto& piece = ckma[cp("배")];
  EXPECT_TRUE(piece.count(b2));
  EXPECT_LT(piece.at(b2), 40);
  EXPECT_EQ(piece.at(cp("배/NNB")), 3);

  EXPECT_EQ(ckma[cp("배가")].at(b2 + cp("+가/JKS#")), 7);
  EXPECT_TRUE(ckma[cp("배가")].count(b3 + cp("+가/JKS#")));
  EXPECT_EQ(ckma[cp("배는")].size(), 1u);
  EXPECT_EQ(ckma[cp("했다")].size(), 1u);
  // Each morpheme varies alone.
  EXPECT_TRUE(ckma[cp("배배")].count(b2 + "+" + b1 + "#"));
  EXPECT_TRUE(ckma[cp("배배")].count(b1 + "+" + b3 + "#"));
  EXPECT_FALSE(ckma[cp("배배")].count(b2 + "+" + b2 + "#"));
  EXPECT_EQ(ckma[cp("배배")].at(b2 + "+" + b1 + "#"), 1);
  EXPECT_TRUE(piece.count(b3));
  EXPECT_EQ(added, 2 + 2 + 1 + 4);

  // The limit caps siblings per morpheme, the most probable first.
  CkmaCounts one;
  one[cp("배를")][b1 + reul + "#"] = 100;
  addSiblingAnalyses(one, inv, 0.5, 1);
  EXPECT_TRUE(one[cp("배를")].count(b2 + reul + "#"));
  EXPECT_FALSE(one[cp("배를")].count(b3 + reul + "#"));
}

TEST(SenseTraining, HeldOutSplitIsFixedAndAboutATenth) {
  int held = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string t = "예문 " + std::to_string(i);
    const bool h = isHeldOutExample("배", "NNG", t);
    EXPECT_EQ(h, isHeldOutExample("배", "NNG", t));
    EXPECT_NE(h, isTrainingExample("배", "NNG", t));
    held += h;
  }
  EXPECT_GT(held, 200);
  EXPECT_LT(held, 400);
  // The tag is part of the key: the same text may fall on either side for another tag.
  EXPECT_NE(exampleHash("배", "NNG", "x"), exampleHash("배", "NNB", "x"));
}

// A stand-in for the engine: the headword eojeol gets the number the table gives, or
// the headword is left out.
struct FakeEngine {
  std::map<std::string, int> numberOf;  // text -> number written; -1: headword missing
  std::vector<std::string> seen;
  std::vector<AnalyzedText> operator()(const std::vector<std::string>& texts) {
    std::vector<AnalyzedText> out;
    for (const auto& t : texts) {
      seen.push_back(t);
      auto it = numberOf.find(t);
      int n = it == numberOf.end() ? 1 : it->second;
      AnalyzedText a;
      a.push_back({cp("그"), cp("그/MM")});
      if (n >= 0) a.push_back({cp("배를"), cp("배") + senseSuffixText(n) + cp("/NNG+를/JKO")});
      else a.push_back({cp("밥을"), cp("밥/NNG+을/JKO")});
      out.push_back(a);
    }
    return out;
  }
};

TEST(SenseTraining, TrainingNeverSeesTheHeldOutTenthAndMarksTheHeadword) {
  SenseInventory inv = inventory(40);
  FakeEngine fake;
  EnrichCounts counts;
  SenseEvidence ev = collectSenseEvidence(inv, std::ref(fake), counts);
  std::set<std::string> held;
  for (const auto& e : senseExamples(inv, true)) held.insert(e.text);
  ASSERT_FALSE(held.empty());
  for (const auto& t : fake.seen) EXPECT_FALSE(held.count(t)) << t;
  // 배 only: 사과 has one homograph, 하다 a fixed number.
  const auto train = senseExamples(inv, false);
  EXPECT_EQ(fake.seen.size(), train.size());
  EXPECT_EQ(train.size() + held.size(), 120u);
  ASSERT_EQ(ev.texts.size(), train.size());
  for (std::size_t i = 0; i < ev.texts.size(); ++i) {
    ASSERT_EQ(ev.headword[i], 1);
    EXPECT_EQ(ev.texts[i][1].analysis,
              cp("배") + senseSuffixText(train[i].number) + cp("/NNG+를/JKO"));
  }
  EXPECT_EQ(counts.get("sense examples: used for training"), int64_t(train.size()));
  // Training counts are what the priors and the baseline read.
  int total = 0;
  for (const auto& h : *inv.find("배", "NNG")) total += h.trainingExamples;
  EXPECT_EQ(total, int(train.size()));
}

// With tuning a second tenth leaves training too and is the one scored; the held-out
// tenth stays out of both.
TEST(SenseTraining, TuningKeepsASecondTenthOut) {
  SenseInventory inv = inventory(40);
  std::set<std::string> heldOut, tuning;
  for (const auto& e : senseExamples(inv, true)) heldOut.insert(e.text);
  for (const auto& e : senseExamples(inv, true, false, true)) tuning.insert(e.text);
  ASSERT_FALSE(tuning.empty());
  for (const auto& t : tuning) EXPECT_FALSE(heldOut.count(t)) << t;
  FakeEngine fake;
  EnrichCounts counts;
  collectSenseEvidence(inv, std::ref(fake), counts, false, true);
  for (const auto& t : fake.seen) EXPECT_FALSE(heldOut.count(t) || tuning.count(t)) << t;
  EXPECT_EQ(fake.seen.size() + heldOut.size() + tuning.size(), 120u);
  countTrainingExamples(inv, true);
  int total = 0;
  for (const auto& h : *inv.find("배", "NNG")) total += h.trainingExamples;
  EXPECT_EQ(total, int(fake.seen.size()));
}

TEST(SenseTraining, EvaluationCountsRightWrongAndNotFound) {
  SenseInventory inv = inventory(40);
  const auto held = senseExamples(inv, true);
  ASSERT_GE(held.size(), 3u);
  // The baseline is the homograph with most training examples, ties to the lower number.
  int baseline = 0, best = -1;
  for (const auto& h : *inv.find("배", "NNG"))
    if (h.trainingExamples > best) best = h.trainingExamples, baseline = h.number;
  FakeEngine fake;
  int64_t wantRight = 0, wantBaseline = 0;
  for (std::size_t i = 0; i < held.size(); ++i) {
    const int kind = int(i % 3);  // right, wrong, missing
    const int wrong = held[i].number == 3 ? 2 : 3;
    fake.numberOf[held[i].text] = kind == 0 ? held[i].number : kind == 1 ? wrong : -1;
    if (kind == 0) ++wantRight;
    if (kind != 2 && held[i].number == baseline) ++wantBaseline;
  }
  SenseEvalReport r = evaluateSenses(inv, std::ref(fake));
  EXPECT_EQ(r.examples, int64_t(held.size()));
  EXPECT_EQ(r.notFound, int64_t(held.size() / 3));
  EXPECT_EQ(r.all.scored, int64_t(held.size()) - r.notFound);
  EXPECT_EQ(r.all.right, wantRight);
  EXPECT_EQ(r.all.baselineRight, wantBaseline);
  EXPECT_EQ(r.byTag.at("NNG").scored, r.all.scored);
  EXPECT_NE(formatSenseReport(r).find("tag NNG"), std::string::npos);
}

TEST(SenseTraining, MarkAndFindWorkOnTheHeadwordOnly) {
  AnalyzedText t = {{cp("배가"), cp("배__01/NNG+가/JKS")}, {cp("배를"), cp("배__01/NNG+를/JKO")}};
  int n = -1;
  EXPECT_EQ(findHeadword(t, cp("배"), "NNG", &n), 0);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(findHeadword(t, cp("배"), "VV"), -1);
  EXPECT_EQ(findHeadword(t, cp("배를"), "NNG"), -1);
  ASSERT_TRUE(markHeadword(t, 1, cp("배"), "NNG", 103));
  EXPECT_EQ(t[1].analysis, cp("배__103/NNG+를/JKO"));
  EXPECT_EQ(t[0].analysis, cp("배__01/NNG+가/JKS"));
  EXPECT_FALSE(markHeadword(t, 2, cp("배"), "NNG", 2));
}

// 하다- and 되다-words are found as root + suffix too, and their homograph maps to the
// root's by the Hanja they share.
TEST(SenseTraining, DerivedWordsMatchTheirRootAndItsHomograph) {
  auto e = [](const std::string& lemma, const std::string& pos, int number, const std::string& origin) {
    return "{\"source\": \"한국어기초사전\", \"headword\": \"" + lemma + "\", \"lemma\": \"" + lemma +
           "\", \"pos\": \"" + pos + "\", \"homograph\": " + std::to_string(number) + ", \"origin\": \"" +
           origin + "\", \"senses\": [{\"definition\": \"뜻\", \"sentences\": []}]}\n";
  };
  std::istringstream in(e("감상", "명사", 1, "感傷") + e("감상", "명사", 2, "鑑賞") + e("감상", "명사", 3, "感想") +
                        e("감상하다", "동사", 1, "感傷하다") + e("감상하다", "동사", 2, "鑑賞하다") +
                        e("감상하다", "동사", 3, "") + e("개정되다", "동사", 1, "改定되다") +
                        e("개정되다", "동사", 2, "改正되다") + e("개정", "명사", 0, "改正"));
  SenseInventory inv;
  EnrichCounts counts;
  inv.read(in, counts);
  EXPECT_EQ(derivedRootNumber(inv, "감상하", "VV", 2, "NNG"), 2);
  EXPECT_EQ(derivedRootNumber(inv, "감상하", "VV", 1, "NNG"), 1);
  EXPECT_EQ(derivedRootNumber(inv, "감상하", "VV", 3, "NNG"), -1);  // no spelling to match
  EXPECT_EQ(derivedRootNumber(inv, "감상하", "VV", 9, "NNG"), -1);
  EXPECT_EQ(derivedRootNumber(inv, "감상하", "VV", 2, "XR"), -1);
  EXPECT_EQ(derivedRootNumber(inv, "개정되", "VV", 2, "NNG"), 0);  // the root has one homograph

  AnalyzedText t = {{cp("음악을"), cp("음악/NNG+을/JKO")}, {cp("감상했다"), cp("감상__03/NNG+하/XSV+였/EP+다/EF")}};
  HeadwordMatch m = matchHeadword(t, cp("감상하"), "VV");
  EXPECT_TRUE(m.derived);
  EXPECT_EQ(m.eojeol, 1);
  EXPECT_EQ(m.morpheme, 0);
  EXPECT_EQ(m.number, 3);
  EXPECT_EQ(m.rootTag, "NNG");
  EXPECT_EQ(findHeadword(t, cp("감상하"), "VV"), -1);  // the exact form only
  EXPECT_EQ(matchHeadword(t, cp("감상하"), "VA").eojeol, -1);  // XSV makes a verb, not an adjective
  t[1].analysis = cp("개정__02/NNG+되/XSV+었/EP+다/EF");
  EXPECT_TRUE(matchHeadword(t, cp("개정되"), "VV").derived);
  // The merged stem is found as it is.
  t[1].analysis = cp("감상하__02/VV+였/EP+다/EF");
  m = matchHeadword(t, cp("감상하"), "VV");
  EXPECT_FALSE(m.derived);
  EXPECT_EQ(m.number, 2);
}

// The records: features counted per homograph from the marked examples and the
// definitions; the model then prefers the homograph whose examples share the context.
TEST(SenseTraining, SenseContextRecordsCountExamplesAndDefinitions) {
  SenseInventory inv = inventory();
  SenseEvidence ev;
  auto add = [&](const std::string& verb, int number, bool phrase) {
    ev.texts.push_back({{cp("배를"), cp("배") + senseSuffixText(number) + cp("/NNG+를/JKO")},
                        {cp("x"), cp(verb + "/VV+었/EP+다/EF")}});
    ev.headword.push_back(0);
    ev.morpheme.push_back(0);
    ev.number.push_back(number);
    ev.phrase.push_back(phrase);
    ev.entry.push_back({"배", "NNG"});
  };
  add("타", 2, false);
  add("타", 2, true);
  add("깎", 3, false);
  std::vector<DefinitionText> defs = {{"배", "NNG", 1, "몸의 부분"}};
  std::vector<AnalyzedText> analyzedDefs = {{{cp("몸의"), cp("몸/NNG+의/JKG")}, {cp("부분."), cp("부분/NNG+./SF")}}};
  SenseContextOptions o;
  o.phraseWeight = 0.5;
  o.definitionWeight = 2;
  std::vector<PairRecord> records = senseContextRecords(inv, ev, defs, analyzedDefs, o);
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[0].key, kSenseWeightsKey);
  auto it = std::find_if(records.begin(), records.end(), [&](const PairRecord& r) { return r.key == cp("배/NNG"); });
  ASSERT_NE(it, records.end());
  SenseModel m;
  ASSERT_TRUE(parseSenseModel(it->value, m));
  EXPECT_EQ(m.numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(m.examples, (std::vector<double>{0, 1.5, 1}));
  EXPECT_EQ(m.countsOf(cp("h타/VV")), (std::vector<std::pair<int, double>>{{1, 1.5}}));
  EXPECT_EQ(m.countsOf(cp("w몸/NNG")), (std::vector<std::pair<int, double>>{{0, 2}}));
  SenseWeights w;
  w.tagger = 0;
  EXPECT_EQ(chooseSense(m, {{cp("h깎/VV"), 1}}, 2, w), 3);
  EXPECT_EQ(chooseSense(m, {{cp("w몸/NNG"), 1}}, 2, w), 1);
  // At most maxFeatures per lemma, the most frequent kept.
  o.maxFeatures = 1;
  records = senseContextRecords(inv, ev, defs, analyzedDefs, o);
  it = std::find_if(records.begin(), records.end(), [&](const PairRecord& r) { return r.key == cp("배/NNG"); });
  ASSERT_TRUE(parseSenseModel(it->value, m));
  EXPECT_EQ(m.featureCount(), 1u);
}

// The whole two-pass build on the small corpus of the builder tests with entries of our
// own: the engine runs on the first pass, siblings land in ckma, bad entries are counted.
TEST(SenseTraining, TwoPassBuildCountsExamplesSiblingsAndBadEntries) {
  const std::string kNoCp949 = "\xF0\x9F\x8D\x8E 사과를 먹었다.";  // an emoji
  const fs::path root = fs::path(PRAMEK_BINARY_DIR) / "builder-test" / "sense-two-pass";
  fs::remove_all(root);
  fs::create_directories(root / "data" / "dictionary");
  fs::copy(PRAMEK_TEST_DATA "/builder/data/corpora", root / "data" / "corpora",
           fs::copy_options::recursive);
  {
    std::ofstream o(root / "data" / "dictionary" / "nikl-entries.jsonl", std::ios::binary);
    std::vector<std::string> fruit, apology;
    for (int i = 0; i < 12; ++i) fruit.push_back("사과를 먹었다 " + std::to_string(i) + ".");
    for (int i = 0; i < 12; ++i) apology.push_back("그가 먼저 사과를 했다 " + std::to_string(i) + ".");
    for (int i = 0; i < 12; ++i) fruit.push_back("빨간 사과를 " + std::to_string(i) + "개 먹었다.");
    o << entry("사과", "명사", 1, "초급", fruit) << entry("사과", "명사", 2, "중급", apology);
    o << "{\"lemma\": \"먹다\", \"homograph\": 1}\n";                                   // no pos
    o << "{\"lemma\": \"먹다\", \"pos\": \"동사\", \"homograph\": [1]}\n";               // not a number
    o << "{\"lemma\": 7, \"pos\": \"동사\", \"homograph\": 1}\n";                         // wrong type
    o << "{\"lemma\": \"먹다\", \"pos\": \"동사\"\n";                                     // cut short
    o << entry("사과", "명사", 3, "", {kNoCp949});
  }
  BuildOptions opt;
  opt.dataDir = (root / "data").string();
  opt.outDir = (root / "dict").string();
  opt.threads = 2;
  opt.allowMissing = true;  // a made-up data folder of corpus and entries only
  BuildSummary s;
  std::string error;
  ASSERT_TRUE(buildDictionary(opt, s, &error)) << error;
  EXPECT_EQ(s.skipped.at("nikl: missing lemma or part of speech"), 1);
  EXPECT_EQ(s.skipped.at("nikl: homograph number not a number"), 1);
  EXPECT_EQ(s.skipped.at("nikl: field of the wrong type"), 1);
  EXPECT_EQ(s.skipped.at("nikl: malformed JSON line"), 1);
  // The example CP949 cannot hold counts only when it falls into training.
  const auto lacking = s.senseTraining.find("sense examples: characters CP949 lacks");
  EXPECT_EQ(lacking == s.senseTraining.end() ? 0 : lacking->second,
            isTrainingExample("사과", "NNG", kNoCp949) ? 1 : 0);
  EXPECT_GT(s.senseTraining.at("sense examples: used for training"), 10);
  EXPECT_GT(s.senseTraining.at("sibling analyses added"), 0);
  EXPECT_FALSE(fs::exists(root / "dict.sense-pass"));
  EXPECT_NE(formatSummary(s).find("sense examples: used for training"), std::string::npos);

  // The shipped lexicon lists every homograph of 사과 for the corpus word 사과를.
  std::ifstream dic(root / "dict" / "ckma.dic", std::ios::binary);
  std::stringstream body;
  body << dic.rdbuf();
  for (const char* n : {"__01", "__02", "__03"})
    EXPECT_NE(body.str().find(cp(std::string("사과") + n + "/NNG+를/JKO#")), std::string::npos) << n;

  // The sentence-context model: one record for 사과/NNG whose features tell the fruit
  // (eaten) from the apology (made).
  const DictLoading privately{.shared = false};
  DictSlot slot;
  uint32_t used = 0;
  std::string errors;
  loadIndex(slot, (root / "dict" / "sense_context.idx").string(), 1u << 30, used, errors, privately);
  loadDic(slot, (root / "dict" / "sense_context.dic").string(), 1u << 30, used, errors, privately);
  ASSERT_TRUE(errors.empty()) << errors;
  std::string value;
  ASSERT_TRUE(lookup(slot, nullptr, nullptr, cp("사과/NNG"), value));
  SenseModel model;
  ASSERT_TRUE(parseSenseModel(value, model));
  EXPECT_EQ(model.numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(chooseSense(model, {{cp("h먹/VV"), 1.0}}, 2, SenseWeights()), 1);
  // (The fixture corpus does not know 먼저 and guesses a noun.)
  EXPECT_EQ(chooseSense(model, {{cp("w먼저/NNG"), 1.0}}, 1, SenseWeights()), 2);
  ASSERT_TRUE(lookup(slot, nullptr, nullptr, kSenseWeightsKey, value));
  releaseSlot(slot);
  fs::remove_all(root);
}

}  // namespace
}  // namespace pramek::builder

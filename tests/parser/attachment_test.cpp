#include "parser/attachment.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/records.h"
#include "lexicon/pair_writer.h"
#include "parser/parser.h"

namespace pramek {
namespace {

namespace fs = std::filesystem;

std::string K(const std::string& utf8) {
  iconv_t cd = iconv_open("CP949", "UTF-8");
  std::string out(utf8.size() * 2 + 4, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  char* dst = out.data();
  std::size_t outLeft = out.size();
  iconv(cd, &in, &inLeft, &dst, &outLeft);
  iconv_close(cd);
  out.resize(out.size() - outLeft);
  return out;
}

// A sentence from analyses separated by blanks, with its morpheme lists.
TaggedSentence tagged(const std::string& utf8) {
  TaggedSentence s = taggedSentenceFromLine(K(utf8));
  for (Candidate& c : s) parseMorphemes(c);
  return s;
}

// A tree the chart may return: every eojeol but the last heads to its right, the last
// heads itself, and no two arcs cross.
bool isProjectiveHeadFinal(const std::vector<int32_t>& h) {
  const int n = static_cast<int>(h.size());
  if (n == 0 || h[n - 1] != n - 1) return false;
  for (int i = 0; i + 1 < n; ++i) {
    if (h[i] <= i || h[i] >= n) return false;
    for (int k = i + 1; k < h[i]; ++k)
      if (h[k] > h[i]) return false;  // an eojeol inside the arc heads beyond it
  }
  return true;
}

float treeScore(const std::vector<float>& scores, const std::vector<int32_t>& h) {
  const int n = static_cast<int>(h.size());
  float sum = 0;
  for (int i = 0; i + 1 < n; ++i) sum += scores[static_cast<std::size_t>(h[i]) * n + i];
  return sum;
}

TEST(AttachmentChart, FindsTheBestProjectiveTree) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> score(-3.0f, 3.0f);
  ChartScratch scratch;
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + static_cast<int>(rng() % 7);
    std::vector<float> scores(static_cast<std::size_t>(n) * n, kNoArc);
    for (int i = 0; i < n; ++i)
      for (int h = i + 1; h < n; ++h)
        // Some far arcs are not candidates, as the model's pruning leaves them.
        scores[static_cast<std::size_t>(h) * n + i] = (h > i + 1 && rng() % 4 == 0) ? kNoArc : score(rng);
    const std::vector<int32_t> got = decodeHeadFinal(scores, n, scratch);
    ASSERT_TRUE(isProjectiveHeadFinal(got)) << "round " << round;

    // Every head-final assignment, by brute force.
    float best = -3e38f;
    std::vector<int32_t> h(n, n - 1);
    std::function<void(int)> walk = [&](int i) {
      if (i == n - 1) {
        if (isProjectiveHeadFinal(h)) best = std::max(best, treeScore(scores, h));
        return;
      }
      for (int k = i + 1; k < n; ++k) {
        h[i] = k;
        walk(i + 1);
      }
    };
    walk(0);
    EXPECT_NEAR(treeScore(scores, got), best, 1e-3) << "round " << round;
  }
}

// Dependents ending in 는/JX belong to the last predicate, past nearer connective
// clauses; the rule heads given here always point to the next eojeol, so the model has
// to learn to overrule them.
std::vector<std::pair<TaggedSentence, std::vector<int32_t>>> topicExamples() {
  return {
      {tagged("나/NP+는/JX 밥/NNG+을/JKO 먹/VV+고/EC 자/VV+었/EP+다/EF"), {3, 2, 3, 3}},
      {tagged("그/NP+는/JX 책/NNG+을/JKO 읽/VV+고/EC 가/VV+았/EP+다/EF"), {3, 2, 3, 3}},
      {tagged("철수/NNP+는/JX 집/NNG+에/JKB 오/VV+아서/EC 쉬/VV+었/EP+다/EF"), {3, 2, 3, 3}},
      {tagged("우리/NP+는/JX 학교/NNG+에/JKB 가/VV+고/EC 놀/VV+았/EP+다/EF"), {3, 2, 3, 3}},
  };
}

AttachmentModel trainedModel(int epochs = 6) {
  AttachmentTrainingOptions o;
  o.bits = 14;
  o.epochs = epochs;
  AttachmentTrainer trainer(o);
  for (auto& [s, gold] : topicExamples()) {
    std::vector<int32_t> rules(s.size());
    for (std::size_t k = 0; k < s.size(); ++k) rules[k] = k + 1 < s.size() ? int32_t(k + 1) : int32_t(k);
    std::vector<int32_t> codes(s.size(), 1);
    codes[0] = 12;
    trainer.add(makeAttachmentSentence(s, rules, codes), gold);
  }
  AttachmentTrainingStats stats;
  AttachmentModel m = trainer.train(stats);
  EXPECT_EQ(stats.sentences, 4);
  EXPECT_EQ(stats.arcs, 12);
  EXPECT_EQ(stats.epochAccuracy.size(), static_cast<std::size_t>(epochs));
  return m;
}

TEST(AttachmentModelTraining, LearnsToOverruleTheRules) {
  const AttachmentModel model = trainedModel();
  // An unseen sentence of the same shape.
  const TaggedSentence s = tagged("너/NP+는/JX 물/NNG+을/JKO 마시/VV+고/EC 떠나/VV+았/EP+다/EF");
  AttachmentSentence input = makeAttachmentSentence(s, {1, 2, 3, 3}, {12, 1, 10, 1});
  std::vector<int32_t> heads, relations;
  ChartScratch scratch;
  ASSERT_TRUE(attachWithModel(model, input, heads, relations, scratch));
  EXPECT_EQ(heads, (std::vector<int32_t>{3, 2, 3, 3}));
  // A head the rules also gave keeps their code; a changed one takes the table's code
  // for its last tag (12 for JX: the rules' code where their head was right).
  EXPECT_EQ(relations[1], 1);
  EXPECT_EQ(relations[2], 10);
  EXPECT_EQ(relations[0], model.relationFor(input.eojeol[0]));

  // Nothing to decide: one eojeol, or none.
  const TaggedSentence one = tagged("가/VV+ㄴ다/EF");
  EXPECT_FALSE(attachWithModel(model, makeAttachmentSentence(one, {0}, {1}), heads, relations, scratch));
  EXPECT_FALSE(attachWithModel(AttachmentModel{}, input, heads, relations, scratch));
}

TEST(AttachmentModelPair, RoundTripAndDamage) {
  const AttachmentModel model = trainedModel(2);
  const std::vector<PairRecord> records = encodeAttachmentModel(model);
  ASSERT_EQ(records.size(), 3u);
  auto value = [&](const char* key) {
    for (const PairRecord& r : records)
      if (r.key == key) return r.value;
    return std::string();
  };
  const std::string header = value(kAttachmentHeaderKey), weights = value(kAttachmentWeightsKey),
                    codes = value(kAttachmentCodesKey);
  AttachmentModel back;
  std::string reason;
  ASSERT_TRUE(decodeAttachmentModel(header, weights, codes, back, &reason)) << reason;
  EXPECT_EQ(back.bits, model.bits);
  EXPECT_EQ(back.nearWindow, model.nearWindow);
  EXPECT_EQ(back.weights, model.weights);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(back.levels[k], model.levels[k]) << k;
  EXPECT_EQ(back.codeByTag, model.codeByTag);
  EXPECT_EQ(back.defaultCode, model.defaultCode);

  std::string flipped = weights;
  flipped[flipped.size() / 2] ^= 0x40;
  std::string badCodes = codes;
  badCodes.replace(badCodes.rfind("* "), std::string::npos, "* 99\n");
  struct Case {
    const char* name;
    std::string header, weights, codes;
  };
  const Case cases[] = {
      {"empty header", "", weights, codes},
      {"foreign header", "something else 1", weights, codes},
      {"later format", "pramek-attachment 3 bits 14 near 8 checksum 1", weights, codes},
      {"header cut short", header.substr(0, header.find(" checksum")), weights, codes},
      {"weights cut short", header, weights.substr(0, weights.size() - 4), codes},
      {"no weights", header, "", codes},
      {"a weight changed", header, flipped, codes},
      {"codes changed", header, weights, codes + "JKS 5\n"},
      {"unknown code", header, weights, badCodes},
  };
  for (const Case& c : cases) {
    AttachmentModel out;
    out.defaultCode = 77;
    std::string why;
    EXPECT_FALSE(decodeAttachmentModel(c.header, c.weights, c.codes, out, &why)) << c.name;
    EXPECT_FALSE(why.empty()) << c.name;
    EXPECT_TRUE(out.empty()) << c.name;
    EXPECT_EQ(out.defaultCode, 77) << c.name;  // untouched
  }
}

// The pair as the engine reads it: a sound one switches the stage on, a damaged or
// missing one leaves the rule chain's trees.
TEST(AttachmentModelPair, ParserLoadsOrFallsBack) {
  const fs::path dir = fs::temp_directory_path() / ("pramek_attach_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string prefix = dir.string() + "/";
  const AttachmentModel model = trainedModel();
  std::vector<PairRecord> records = encodeAttachmentModel(model);
  std::string error;
  ASSERT_TRUE(writePair(prefix + kAttachmentPairName, records, chooseModuli(records.size()), &error))
      << error;

  std::string errors;
  DependencyParser parser(prefix, errors);  // its own files are missing; not needed here
  const std::string line = K("너/NP+는/JX 물/NNG+을/JKO 마시/VV+고/EC 떠나/VV+았/EP+다/EF");
  parser.parseDependencies(line, "");
  const std::vector<int32_t> ruleHeads = parser.heads, ruleCodes = parser.relations;

  ASSERT_TRUE(parser.loadAttachmentModel(prefix));
  EXPECT_TRUE(parser.useAttachmentModel);
  parser.parseDependencies(line, "");
  EXPECT_EQ(parser.heads, (std::vector<int32_t>{3, 2, 3, 3}));
  // Switched off with the model loaded: the rule chain's result exactly.
  parser.useAttachmentModel = false;
  parser.parseDependencies(line, "");
  EXPECT_EQ(parser.heads, ruleHeads);
  EXPECT_EQ(parser.relations, ruleCodes);

  for (PairRecord& r : records)
    if (r.key == kAttachmentWeightsKey) r.value[100] ^= 1;
  ASSERT_TRUE(writePair(prefix + kAttachmentPairName, records, chooseModuli(records.size()), &error));
  EXPECT_FALSE(parser.loadAttachmentModel(prefix));
  EXPECT_FALSE(parser.hasAttachmentModel());
  parser.parseDependencies(line, "");
  EXPECT_EQ(parser.heads, ruleHeads);
  EXPECT_EQ(parser.relations, ruleCodes);

  fs::remove_all(dir);
  EXPECT_FALSE(parser.loadAttachmentModel(prefix));
  parser.parseDependencies(line, "");
  EXPECT_EQ(parser.heads, ruleHeads);
}

}  // namespace
}  // namespace pramek

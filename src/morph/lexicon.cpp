// The analyzer object and its lexicon lookups over ckma, nounAttributeM and the user
// dictionary.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

#include "core/config.h"
#include "morph/analyzer.h"
#include "morph/internal.h"

namespace pramek {

using namespace morph;

// Answers the analyzer's dictionary questions: which analyses a key has, how strongly two
// morphemes connect and how alike two nouns are. Candidate lookups read the ckma record first and
// then add user entries, scored relative to the best candidate so that they win. Construction
// loads the parameters and user dictionary, opens the files and only then makes its first lookups,
// because these need both. Adding a user entry raises the version number even when it only repeats
// a known value, which lets results kept under an older version be recognised as stale.
void UserDictionary::add(std::string_view key, std::string_view value) {
  ++version_;
  auto it = map_.find(key);
  if (it == map_.end()) it = map_.emplace(std::string(key), std::vector<Value>{}).first;
  for (auto& v : it->second) {
    if (v.text == value) {
      ++v.count;
      return;
    }
  }
  it->second.push_back(Value{std::string(value), 1});
}

// Null means the key is unknown. The vector stays owned by the dictionary, and a later add under
// the same key can move its elements, so references to them must not be kept.
const std::vector<UserDictionary::Value>* UserDictionary::find(std::string_view key) const {
  auto it = map_.find(key);
  return it == map_.end() ? nullptr : &it->second;
}

MorphAnalyzer::MorphAnalyzer(const std::string& directory, std::string* errorText,
                             DictSlot& ckma, DictSlot& nounAttributeM,
                             const StageContext& ctx)
    : context(ctx), ckma_(ckma), nounAttribute_(nounAttributeM) {
  reloadConnectionParameters(directory);

  auto openReported = [&](FileHandle& h, const std::string& path, bool report) {
    // A failed open only adds to the message; construction goes on. The file name is appended
    // directly to the directory, which must therefore end in a separator.
    if (!h.open(path) && errorText && report) *errorText += "can not open file : \n" + path;
  };
  openReported(ckmaBody_, directory + "ckma.dic", true);
  openReported(ckmaIndex_, directory + "ckma.idx", true);
  const Config* cfg = &context.cfg();
  bool attributes = cfg && cfg->Noun_Attribute != 0;
  // Both attribute files are tried in any case, but their absence is reported only when the
  // configuration uses noun attributes.
  openReported(attrBody_, directory + "nounAttributeM.dic", attributes);
  openReported(attrIndex_, directory + "nounAttributeM.idx", attributes);

  tagSetMode = 0;
  newWordMode = 0;

  CandidateList full, pieces;
  // The score of this common particle is the yardstick for others: segmentRun accepts most pieces
  // after a guessed noun only from referenceScore / 5000 upwards. Without a matching piece the
  // member keeps its initial value.
  lookupLexicon(kEul, full, &pieces);
  const std::string reference = std::string(kEul) + "/JKO";
  for (const auto& c : pieces) {
    if (c.analysis == reference) {
      referenceScore = c.score;
      break;
    }
  }
  // Reads its totals through lookupLexicon, so it has to come after the files are opened.
  loadNameModel(*this);
}

bool MorphAnalyzer::ckmaView(std::string_view key, std::string_view& value) {
  return lookupView(ckma_, ckmaIndex_.get(), ckmaBody_.get(), key, value, scratch_);
}

// Copies the value out, so that nounSimilarity can hold the attributes of one noun while it looks
// up the other with the same scratch_.
bool MorphAnalyzer::attributeView(std::string_view key, std::string& value) {
  std::string_view view;
  if (!lookupView(nounAttribute_, attrIndex_.get(), attrBody_.get(), key, view, scratch_))
    return false;
  value.assign(view);
  return true;
}

namespace {

// Room for `more` candidates, growing geometrically: a list may collect several lookups.
void makeRoom(CandidateList& list, std::size_t more) {
  // With capacity 8, 7 entries and 3 more to come, it reserves 16 rather than 10, so repeated
  // small lookups do not each reallocate.
  if (list.size() + more > list.capacity())
    list.reserve(std::max(list.size() + more, 2 * list.capacity()));
}

// Reads a CandidateText value into the lists (see lookupLexicon).
void readCandidateText(std::string_view value, CandidateList& full, CandidateList* pieces) {
  // A value is a count followed by that many pairs of analysis and score; a final # marks an
  // analysis of the whole word, the rest are pieces.
  TokenReader reader(value);
  std::string_view token;
  if (!reader.next(token)) return;
  long long count = parseInteger(token);
  if (count <= 0) return;
  // The pairs are read once, so that the lists can be sized before they are filled.
  static thread_local std::vector<std::pair<std::string_view, double>> pairs;
  pairs.clear();
  std::size_t whole = 0;
  for (long long i = 0; i < count; ++i) {
    std::string_view analysis, score;
    // A record cut short keeps the complete pairs read so far: a count of 3 with two full pairs
    // gives two candidates.
    if (!reader.next(analysis) || !reader.next(score)) break;
    pairs.emplace_back(analysis, static_cast<double>(parseInteger(score)));
    if (!analysis.empty() && analysis.back() == '#') ++whole;
  }
  if (pieces) {
    makeRoom(full, whole);
    makeRoom(*pieces, pairs.size() - whole);
    // With two lists the # decides the list and is removed; equal analyses are not merged here.
    for (const auto& [analysis, s] : pairs) {
      if (!analysis.empty() && analysis.back() == '#') {
        full.emplace_back(std::string(analysis.substr(0, analysis.size() - 1)), s);
      } else {
        pieces->emplace_back(std::string(analysis), s);
      }
    }
    return;
  }
  // Piece analyses first, in order; then the whole-word ones merged by maximum.
  makeRoom(full, pairs.size());
  for (const auto& [analysis, s] : pairs)
    if (analysis.empty() || analysis.back() != '#') full.emplace_back(std::string(analysis), s);
  // The loop variable is a copy, so removing the # leaves the stored pair as it was. The scan
  // covers the whole list, including what the caller had in it: a piece at 30 and the same
  // analysis as a whole word at 50 become one entry at 50.
  for (auto [analysis, s] : pairs) {
    if (analysis.empty() || analysis.back() != '#') continue;
    analysis.remove_suffix(1);
    bool merged = false;
    for (auto& c : full) {
      if (c.analysis == analysis) {
        if (s > c.score) c.score = s;
        merged = true;
        break;
      }
    }
    if (!merged) full.emplace_back(std::string(analysis), s);
  }
}

}  // namespace

// Returns true when either source knows the key, even if the ckma record yields no candidate.
// Without a piece list both kinds go into fullList.
bool MorphAnalyzer::lookupLexicon(std::string_view key, CandidateList& fullList,
                                  CandidateList* pieceList) {
  std::string_view value;
  bool found = ckmaView(key, value);
  if (found) readCandidateText(value, fullList, pieceList);

  const std::vector<UserDictionary::Value>* user =
      userDictionary.empty() ? nullptr : userDictionary.find(key);
  if (!user) return found;
  // The best score in both lists, but at least 1, so user entries keep a positive score when the
  // lexicon has nothing. With a best of 20, a whole-word entry gets 10000 and a piece 1000.
  double b = 1.0;
  for (const auto& c : fullList) b = std::max(b, c.score);
  if (pieceList)
    for (const auto& c : *pieceList) b = std::max(b, c.score);
  for (const auto& v : *user) {
    std::string_view text = v.text;
    if (!text.empty() && text.back() == '#') {
      text.remove_suffix(1);
      mergeCandidate(fullList, Candidate(std::string(text), 500.0 * b, true), true);
    } else {
      mergeCandidate(pieceList ? *pieceList : fullList, Candidate(std::string(text), 50.0 * b, true),
                     false);
    }
  }
  return true;
}

// The record holds the raw bytes of a double, in the machine's own format. A missing or too short
// record counts as 0, which callers take as no connection.
double MorphAnalyzer::connectionValue(std::string_view key) {
  std::string_view value;
  if (!connectionMemo_.lookup(ckma_, ckmaIndex_.get(), ckmaBody_.get(), key, value, scratch_) ||
      value.size() < sizeof(double))
    return 0.0;
  double v;
  // Copied bytewise because the record need not be aligned for a double.
  std::memcpy(&v, value.data(), sizeof v);
  // A corrupt record must not spread NaN or infinity through every score.
  return std::isfinite(v) ? v : 0.0;
}

// Cosine of the two attribute vectors: {x: 3, y: 4} against {x: 3} gives 9 / (5 * 3) = 0.6. A noun
// without attributes gives 0, the same as two nouns that share none.
double MorphAnalyzer::nounSimilarity(std::string_view leftMorpheme,
                                     std::string_view rightMorpheme) {
  auto lemma = [](std::string_view m) {
    auto slash = m.find('/');
    return slash == std::string_view::npos ? m : m.substr(0, slash);
  };
  std::string left, right;
  if (!attributeView(lemma(leftMorpheme), left) || left.empty()) return 0.0;
  if (!attributeView(lemma(rightMorpheme), right) || right.empty()) return 0.0;

  // The keys are views into left, which must outlive the map. A repeated key keeps its last value,
  // and the length is summed only afterwards, so overwritten values do not count.
  std::map<std::string_view, double> attributes;
  TokenReader lr(left);
  std::string_view k, v;
  while (lr.next(k) && lr.next(v)) attributes[k] = static_cast<double>(parseInteger(v));
  double a = 0.0;
  for (const auto& [key, value] : attributes) a += value * value;
  a = std::sqrt(a);

  double r = 0.0, dot = 0.0;
  TokenReader rr(right);
  std::string number;
  while (rr.next(k) && rr.next(v)) {
    // strtod needs a terminated string, which a token view is not.
    number.assign(v);
    double w = std::strtod(number.c_str(), nullptr);
    if (!std::isfinite(w)) w = 0.0;
    // Attributes the left noun lacks still add to the length, so they lower the similarity.
    r += w * w;
    auto it = attributes.find(k);
    if (it != attributes.end()) dot += it->second * w;
  }
  r = std::sqrt(r);
  if (a == 0.0 || r == 0.0) return 0.0;
  return dot / (a * r);
}

// The key keeps the order of the morphemes, so the reversed pair has its own entry.
double MorphAnalyzer::cachedSimilarity(std::string_view leftMorpheme,
                                       std::string_view rightMorpheme) {
  std::string key;
  key.reserve(leftMorpheme.size() + rightMorpheme.size() + 1);
  key.append(leftMorpheme).append(" ").append(rightMorpheme);
  auto it = similarityCache.find(key);
  if (it != similarityCache.end()) return it->second;
  double value = nounSimilarity(leftMorpheme, rightMorpheme);
  // Holds at most 100 entries and evicts the oldest inserted; a hit does not renew an entry. The
  // queue must list exactly the keys of the cache, so both are changed together.
  if (similarityCache.size() > 99 && !similarityOrder.empty()) {
    similarityCache.erase(similarityOrder.front());
    similarityOrder.pop_front();
  }
  similarityCache.emplace(key, value);
  // The key may be moved only now, after the cache has taken its own copy.
  similarityOrder.push_back(std::move(key));
  return value;
}

std::string MorphAnalyzer::learnedDictionaryVersion() {
  CandidateList full, pieces;
  lookupLexicon(kVersionKey, full, &pieces);
  if (full.empty()) return std::string(kUnknownVersion);
  std::string_view lemma = lemmaOf(firstMorpheme(full.front().analysis));
  // Drops the first four bytes of the lemma, so one of 12 bytes leaves 8; a lemma of four bytes or
  // fewer gives an empty string.
  return lemma.size() > 4 ? std::string(lemma.substr(4)) : std::string();
}

void MorphAnalyzer::clearCaches() {
  const Config* cfg = &context.cfg();
  if (cfg && cfg->debug_msg)
    std::printf("TagWord %d %d\n", static_cast<int>(similarityCache.size()),
                static_cast<int>(eojeolCache.size()));
  // Each cache is emptied together with its order queue; a leftover queue would make later
  // evictions remove nothing.
  similarityCache.clear();
  similarityOrder.clear();
  compoundCache.clear();
  compoundOrder.clear();
  eojeolCache.clear();
  nameSyllables.clear();
}

void MorphAnalyzer::reloadConnectionParameters(const std::string& directory) {
  // Rows are the left class and columns the right, indexed by the values of TagClass, so
  // reordering that enum would misplace every number. A 0 rules the pair out at light 2 and above,
  // except in recursive joins.
  static constexpr double kDefault[4][4] = {
      {0.0009131278, 0.0001942825, 2.2907122032, 0},
      {0, 0, 0, 10.3935860058},
      {0, 0, 0, 0},
      {0.0000339994, 0.0003497085, 0.003331945, 0.0029919506},
  };
  static constexpr double kFactor[4][4] = {
      {0.000913, 0.021182, 0.226572, 0.857143},
      {0, 0, 0, 0.858095},
      {0.040816, 0.571429, 0.005831, 0},
      {0.034985, 0.040816, 0.011662, 0.01666},
  };
  // Copied into members because segmentRun divides one classDefault cell by 200 for a join in
  // new-word mode and then restores it.
  std::memcpy(classDefault, kDefault, sizeof classDefault);
  std::memcpy(classFactor, kFactor, sizeof classFactor);
  const Config* cfg = &context.cfg();
  auto number = [&](const char* key) { return cfg ? cfg->lookupOtherNumber(key) : 0.0; };
  conN_N = number("conN_N");
  conN_J = number("conN_J");
  conV_E = number("conV_E");
  conJ_J = number("conJ_J");
  conE_E = number("conE_E");
  conEC_VX = number("conEC_VX");
  conN_XSN = number("conN_XSN");
  conXPN_N = number("conXPN_N");
  loadUserDictionary(directory);
  // Kept analyses were scored with the old parameters and user dictionary.
  eojeolCache.clear();
}

}  // namespace pramek

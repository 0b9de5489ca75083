// Joining the analyses of a left and a right piece, scored by how well the morphemes
// at the seam connect.
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/config.h"
#include "morph/analyzer.h"
#include "morph/internal.h"
#include "text/hangul.h"

namespace pramek {

using namespace morph;

// Pairs each left candidate with each right one, scores the seam between them and appends the
// joined analyses to the output list. Tags are first reduced to classes; a seam's value then comes
// from an exact morpheme-pair record, a tag-pair record or a class default, depending on the light
// setting. Penalties that depend on the whole candidates and the join mode follow, and last the
// two scores are combined. The working buffers are thread-local, so a join must not start another
// on the same thread. Precomputed powers of 5 and 200 serve the scoring here and elsewhere.
TagClass leftTagClass(std::string_view tag) {
  if (tag == "XSV") return Verbal;
  if (tag.empty()) return Nominal;
  switch (tag[0]) {
    case 'J': return Particle;
    case 'V': return Verbal;
    case 'E': return Ending;
    default: return Nominal;
  }
}

// VCP and XSV attach to what precedes them as a particle does, so on the right they count as
// Particle, while leftTagClass makes both Verbal.
TagClass rightTagClass(std::string_view tag) {
  if (tag == "VCP" || tag == "XSV") return Particle;
  return leftTagClass(tag);
}

namespace {

bool firstIs(std::string_view s, char c) { return !s.empty() && s[0] == c; }

// The seam-side facts of one candidate, computed once per list rather than per pair.
struct LeftSide {
  // These views point into the caller's analysis strings, so the input lists must not change
  // during a join, and the output must be a different list.
  std::string_view last;      // l
  std::string_view lastTag;   // tl
  std::string_view firstTag;  // tag of the first morpheme
  TagClass cls;
  int count;
};
struct RightSide {
  std::string_view first;    // r
  std::string_view firstTag; // tr
  std::string_view finalTag; // tag of the last morpheme
  TagClass cls;
  int count;
};

// Syllables after which a particle form only fits a vowel / only a consonant.
constexpr std::string_view kAfterVowel[] = {"\xB0\xA1", "\xB0\xED", "\xB3\xAA", "\xB4\xC2",
                                            "\xB6\xFB", "\xB7\xCE", "\xB8\xE7", "\xBE\xDF",
                                            "\xBF\xCD"};  // 가 고 나 는 랑 로 며 야 와
// A syllable in neither table fits after both kinds, so it is never penalised.
constexpr std::string_view kAfterConsonant[] = {"\xB0\xFA", "\xBE\xC6", "\xC0\xB8", "\xC0\xBA",
                                                "\xC0\xCC"};  // 과 아 으 은 이

// Scales an exact morpheme-pair value only; the tag-pair and class fallbacks apply their own
// factors. A pair of tags without a parameter keeps its value through the 1.0.
double parameterFor(const MorphAnalyzer& a, std::string_view tl, std::string_view tr) {
  if (firstIs(tl, 'N') && firstIs(tr, 'N')) return a.conN_N;
  if (firstIs(tl, 'N') && firstIs(tr, 'J')) return a.conN_J;
  if (firstIs(tl, 'V') && firstIs(tr, 'E')) return a.conV_E;
  if (firstIs(tl, 'J') && firstIs(tr, 'J')) return a.conJ_J;
  if (firstIs(tl, 'E') && firstIs(tr, 'E')) return a.conE_E;
  if (tl == "EC" && tr == "VX") return a.conEC_VX;
  if (firstIs(tl, 'N') && tr == "XSN") return a.conN_XSN;
  if (tl == "XPN" && firstIs(tr, 'N')) return a.conXPN_N;
  return 1.0;
}

// The last two-byte character of a morpheme before its first single-byte one.
std::string_view syllableBeforeAscii(std::string_view m) {
  std::string_view last;
  for (std::size_t i = 0; i < m.size(); i += 2) {
    // Stops at a digit or the slash before the tag, so 학교/NNG gives 교. A morpheme that starts with
    // a single-byte character gives an empty view, and a lone trailing byte is not read as a
    // syllable.
    if (static_cast<unsigned char>(m[i]) < 0x80 || i + 1 >= m.size()) break;
    last = m.substr(i, 2);
  }
  return last;
}

}  // namespace

void joinCandidates(MorphAnalyzer& a, const CandidateList& left, const CandidateList& right,
                    CandidateList& out, JoinMode mode) {
  if (left.empty() || right.empty()) return;
  const int light = a.context.cfg().light;
  const bool attributes = a.context.cfg().Noun_Attribute != 0;

  // Reused between calls (the join never recurses): two fewer allocations a join.
  static thread_local std::vector<LeftSide> ls;
  static thread_local std::vector<RightSide> rs;
  // Views left over from the previous call may refer to strings that no longer exist, so they are
  // dropped before anything is read.
  ls.clear();
  rs.clear();
  ls.reserve(left.size());
  for (const auto& c : left) {
    LeftSide s;
    s.last = lastMorpheme(c.analysis);
    s.lastTag = tagOf(s.last);
    s.firstTag = tagOf(firstMorpheme(c.analysis));
    s.cls = leftTagClass(s.lastTag);
    s.count = morphemeCount(c.analysis);
    ls.push_back(s);
  }
  rs.reserve(right.size());
  for (const auto& c : right) {
    RightSide s;
    s.first = firstMorpheme(c.analysis);
    s.firstTag = tagOf(s.first);
    s.finalTag = tagOf(lastMorpheme(c.analysis));
    s.cls = rightTagClass(s.firstTag);
    s.count = morphemeCount(c.analysis);
    rs.push_back(s);
  }

  static thread_local std::string key;
  constexpr std::string_view eotEp = "\xBE\xFA/EP";  // 었/EP
  constexpr std::string_view gaJk = "\xB0\xA1/JK";   // 가/JK
  // The seam value of a pair depends only on the left's last and the right's first
  // morpheme (and on this call's mode), so it is worked out once per distinct pair.
  auto seamValue = [&](std::string_view l, std::string_view r, std::string_view tl,
                       std::string_view tr, TagClass gl, TagClass gr) {
    double u = 0.0;
    bool exact = false;
    if (light == 0) {
      key.assign(l).append(" ").append(r);
      u = a.connectionValue(key);
      // A missing record reads as 0, which sends the pair on to the tag-level fallback.
      if (u > 0) {
        u *= parameterFor(a, tl, tr);
        exact = true;
      }
    }
    if (!exact) {
      // At light 2 and above no connection record is read. Below that, the tag pair, such as "NNG
      // JKO", is looked up and scaled by its class factor.
      if (light >= 2) {
        u = a.classDefault[gl][gr];
      } else {
        key.assign(tl).append(" ").append(tr);
        u = a.connectionValue(key) * a.classFactor[gl][gr];
      }
      // XSN, XPN and MM also fall into the Nominal class, so they are told apart here by tag
      // before two real nouns are compared by similarity.
      if (gl == Nominal && gr == Nominal) {
        if (firstIs(tl, 'N') && tr == "XSN") {
          u *= a.conN_XSN;
          if (startsWith(r, kSi)) u *= 100;
        } else if (tl == "XPN" && firstIs(tr, 'N')) {
          u *= a.conXPN_N;
        } else if (tl == "MM" && firstIs(tr, 'N')) {
          u *= 10;
        } else if (tl != "NR" && tr != "NR" && attributes && firstIs(tl, 'N') &&
                   firstIs(tr, 'N')) {
          double s = a.cachedSimilarity(l, r);
          // No measurable similarity costs a factor of ten. A positive one scales by five times
          // itself, so 0.4 doubles the value and 0.1 halves it; a negative one changes nothing.
          if (s == 0)
            u *= 0.1;
          else if (s > 0)
            u *= 5 * s;
        }
      }
    }

    if (mode == Adjacent || mode == Recursive) {
      // Six bytes are one two-byte syllable, the slash and a three-letter tag, so this matches 가
      // with a tag such as JKS or JKC and nothing after it.
      if (r.size() == 6 && startsWith(r, gaJk) &&
          endsWith(stripSense(lemmaOf(l)), kIn))
        u /= 10000;
      if (firstIs(tr, 'J') && firstIs(tl, 'N')) {
        std::string_view before = syllableBeforeAscii(l);
        if (!before.empty() && r.size() >= 2) {
          std::string_view head = r.substr(0, 2);
          bool vowelForm = false, consonantForm = false;
          for (auto f : kAfterVowel) vowelForm = vowelForm || head == f;
          for (auto f : kAfterConsonant) consonantForm = consonantForm || head == f;
          // The form must suit the sound before it: 는 after 책 or 은 after 학교 is divided by 100,
          // while 은 after 책 is left alone. The pair is made unlikely rather than removed.
          bool final = hasFinalConsonant(before);
          if (vowelForm && final) u /= 100;
          if (consonantForm && !final) u /= 100;
        }
      }
    }
    return u;
  };

  static thread_local std::vector<std::string_view> leftKinds, rightKinds;
  static thread_local std::vector<uint32_t> leftKindOf, rightKindOf;
  static thread_local std::vector<double> seamValues;
  static thread_local std::vector<char> seamKnown;
  leftKinds.clear();
  leftKindOf.clear();
  rightKinds.clear();
  rightKindOf.clear();
  for (const LeftSide& side : ls) indexDistinct(leftKinds, leftKindOf, side.last);
  for (const RightSide& side : rs) indexDistinct(rightKinds, rightKindOf, side.first);
  // Only the flags are reset. seamValues may still hold numbers from an earlier call, so a cell
  // must not be read before its flag is set.
  seamKnown.assign(leftKinds.size() * rightKinds.size(), 0);
  seamValues.resize(seamKnown.size());

  for (std::size_t li = 0; li < left.size(); ++li) {
    const Candidate& L = left[li];
    const LeftSide& lsd = ls[li];
    for (std::size_t ri = 0; ri < right.size(); ++ri) {
      const Candidate& R = right[ri];
      const RightSide& rsd = rs[ri];
      std::string_view l = lsd.last, r = rsd.first;
      const TagClass gl = lsd.cls, gr = rsd.cls;

      // Row-major cell of the pair: with 3 distinct right morphemes, left kind 2 and right kind 1
      // share cell 2 * 3 + 1 = 7.
      const std::size_t pair = leftKindOf[li] * rightKinds.size() + rightKindOf[ri];
      if (!seamKnown[pair]) {
        seamValues[pair] = seamValue(l, r, lsd.lastTag, rsd.firstTag, gl, gr);
        seamKnown[pair] = 1;
      }
      // A copy, because the penalties below depend on the whole candidates and must not reach
      // other pairs that share the cell.
      double u = seamValues[pair];

      // Past-tense contraction at the seam.
      std::string_view leftText = L.analysis, rightRest = R.analysis;
      std::string_view rightHead;
      bool contracted = false;
      // Two past-tense markers become one morpheme: 먹/VV+었/EP and 었/EP+다/EF give 먹/VV+었었/EP+다/EF.
      // The seam value was already taken from the uncontracted morphemes.
      if (mode != Compound && r == eotEp) {
        if (l == kOVx || l == kBoVx) {
          rightHead = "\xBE\xD2\xBE\xFA/EP";  // 았었/EP
          rightRest = std::string_view(R.analysis).substr(r.size());
          contracted = true;
        } else if (l == eotEp) {
          leftText = leftText.substr(0, leftText.size() - l.size());
          // The separator goes with the removed morpheme; otherwise the joined text would hold two
          // in a row.
          if (!leftText.empty() && leftText.back() == '+') leftText.remove_suffix(1);
          rightHead = "\xBE\xFA\xBE\xFA/EP";  // 었었/EP
          rightRest = std::string_view(R.analysis).substr(r.size());
          contracted = true;
        }
      }

      // Here a finished word seems to run straight into a new one. That is believable only if the
      // left part starts like a word and the right part ends like one; each failed test divides by
      // 1e9, so failing both costs 1e18.
      if (mode == Adjacent && (gl == Particle || gl == Ending) &&
          (gr == Nominal || gr == Verbal)) {
        std::string_view ft = lsd.firstTag;
        if (!(firstIs(ft, 'N') || firstIs(ft, 'M') || ft == "VV" || ft == "VA" || ft == "XPN"))
          u /= 1e9;
        std::string_view lt = rsd.finalTag;
        if (!(firstIs(lt, 'J') || firstIs(lt, 'M') || lt == "EC" || lt == "EF")) u /= 1e9;
      }
      // Adding 0.1 lets even a seam of 0 survive, at 1e-11, so a recursive split can still give a
      // result. In the other modes a zero seam drops the pair.
      if (mode == Recursive) u = (u + 0.1) / 1e10;
      if (u == 0) continue;

      const double sl = L.score, sr = R.score;
      double score;
      if (gl != Nominal || gr != Nominal) {
        score = sl * u * sr;
      } else {
        double sum = sl + sr;
        // Favours evenly matched nouns: equal scores give 1.2, and scores of 3 and 1 give 1.2 -
        // 2/4 = 0.7, hence 2 * 3 * 1 * 0.7 = 4.2 times u. The test for 0 avoids dividing by an
        // empty sum.
        double balance = sum != 0 ? 1.2 - std::fabs(sr - sl) / sum : 1.2;
        score = 2 * sl * sr * u * balance;
      }
      // Analyses with more morphemes lose: two on each side divide the score by 5^3 = 125.
      if (light == 0) score /= powerOfFive(lsd.count + rsd.count - 1);

      Candidate joined;
      joined.analysis.reserve(leftText.size() + 1 + rightHead.size() + rightRest.size());
      joined.analysis.append(leftText);
      if (contracted) {
        // The left text is empty when it was nothing but the 었/EP now merged into the head; a plus
        // sign would then start the analysis.
        if (!leftText.empty()) joined.analysis += '+';
        joined.analysis.append(rightHead).append(rightRest);
      } else {
        joined.analysis += '+';
        joined.analysis.append(R.analysis);
      }
      joined.score = score;
      joined.userEntry = L.userEntry || R.userEntry;
      out.push_back(std::move(joined));
    }
  }
}

namespace morph {
namespace {

constexpr int kPowerTableSize = 32;

// Exponents -kPowerTableSize < n < kPowerTableSize.
struct PowerTable {
  explicit PowerTable(double base) {
    for (int n = 0; n < 2 * kPowerTableSize - 1; ++n)
      values[n] = std::pow(base, static_cast<double>(n - (kPowerTableSize - 1)));
  }
  double operator()(double base, int n) const {
    // The table covers -31 to 31. Outside it the power is computed from the argument, so callers
    // must pass the base the table was built with.
    if (n <= -kPowerTableSize || n >= kPowerTableSize)
      return std::pow(base, static_cast<double>(n));
    return values[n + (kPowerTableSize - 1)];
  }
  double values[2 * kPowerTableSize - 1];
};

// Filled during static initialisation, so another file's static initialiser must not rely on these
// tables.
const PowerTable kFivePowers(5.0);
const PowerTable k200Powers(200.0);

}  // namespace

double powerOfFive(int n) { return kFivePowers(5.0, n); }
double powerOf200(int n) { return k200Powers(200.0, n); }

}  // namespace morph
}  // namespace pramek

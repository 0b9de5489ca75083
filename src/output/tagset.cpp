/*
 * Rewrites a candidate's Sejong tags into a coarser set. The fill functions load the tables,
 * converted to CP949, into a tag map and a numeral word list supplied by the caller. convertTagSet
 * then walks the morphemes, trying the numeral rule first, the tag map second and the rules for
 * auxiliary predicates last, and rebuilds the analysis string. Candidates of a sentence must be
 * converted from left to right, because one rule looks at the converted end of the preceding
 * eojeol.
 */
#include "output/tagset.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/dictionary_set.h"
#include "output/korean_text.h"

namespace pramek {
namespace {

using output_detail::cp949;

// Several names occur on both sides with different meanings, so a morpheme may be mapped only
// once: NNP becomes NR, and a second pass would turn that NR into NU. Likewise XSN becomes SF,
// which as a source tag maps to SY.
constexpr std::array<std::pair<const char*, const char*>, 41> kTagPairs{{
    {"NNG", "NN"}, {"SL", "NN"},  {"SH", "NN"},  {"SJ", "NN"},  {"NNB", "NX"}, {"NNP", "NR"},
    {"NR", "NU"},  {"VA", "AJ"},  {"VCN", "AJ"}, {"MAG", "AD"}, {"VCP", "CP"}, {"EC", "EM"},
    {"EF", "EM"},  {"ETM", "EM"}, {"MAJ", "AD"}, {"MM", "DT"},  {"IC", "IJ"},  {"JC", "JO"},
    {"JKB", "JO"}, {"JKC", "JO"}, {"JKS", "JO"}, {"JKG", "JO"}, {"JKO", "JO"}, {"JKV", "JO"},
    {"JX", "JO"},  {"JKQ", "JO"}, {"NA", "UK"},  {"XR", "NN"},  {"XPN", "PF"}, {"XSN", "SF"},
    {"XSV", "SV"}, {"XSA", "SJ"}, {"XSB", "SA"}, {"ETN", "SN"}, {"SP", "SY"},  {"SE", "SY"},
    {"SF", "SY"},  {"SO", "SY"},  {"SS", "SY"},  {"SW", "SY"},  {"SN", "NU"},
}};

// Auxiliary predicates that the coarse set tags AX (the lemma keeps its sense suffix).
constexpr std::array<const char*, 20> kAuxiliaryLemmas{
    "듯싶", "듯하", "만하", "법하", "빠지__02", "뻔하__01", "생기", "성싶", "성부르", "성하__02",
    "싶", "양하__01", "죽__01", "직하__03", "터지", "시푸", "잪", "접", "짚__02", "푸__04",
};

// Entries are a lemma, "__" and a two-digit sense number; isNumeralWord relies on that suffix and
// treats 00 specially.
constexpr std::array<const char*, 184> kNumeralWords{
    "간__12", "경__05", "공__11", "구__19", "극__04", "기만__02", "기백__02",
    "기백만__00", "기천__02", "기십__02", "기십만__00", "나술__00", "나유다__00", "나유타__00",
    "너댓__00", "너더댓__00", "너더댓째__00", "네째__00", "너덧__00", "너덧째__00", "네다섯__00",
    "네다섯째__00", "네다엿__00", "네닷__00", "네댓__00", "네댓째__00", "넷째__00", "눅십__00",
    "다섯째__00", "닐굽__00", "닐굽재__00", "닐흔__00", "다석__00", "다섯__00", "다아__00",
    "대여섯__00", "대여섯째__00", "대엿__00", "댓__00", "댓째__00", "두세째__00", "둘찌__00",
    "두서너째__00", "두어째__00", "두째__00", "둘째__00", "마근__01", "마흔__00", "막__04",
    "만__06", "메__12", "모__11", "모호__01", "묘__05", "무량대수__00", "무량수__02",
    "미__15", "백__05", "백만__00", "분__08", "불가사의__00", "사__13", "사__27",
    "서너째__00", "서르나문__00", "서른__00", "섬__06", "셋째__00", "셜흔__00", "수백__04",
    "수백만__00", "수만__00", "수십__00", "수십만__00", "수억__00", "수억만__00", "수유__07",
    "쉰__00", "수조__15", "수천__07", "수천만__00", "수천수만__00", "스물두째__00",
    "스물둘째__00", "스물째__00", "순식__00", "시채__01", "스무째__00", "십만__00", "아근__01",
    "아곱__00", "아흔__00", "아승기__00", "아홉__00", "아홉째__00", "아호__01", "야달__00",
    "애__08", "야답__00", "야든__01", "야들__02", "야듧__00", "야뜨__00", "야뜰__00",
    "야섯__00", "얄__02", "양__26", "여덟__00", "억__04", "여어__02", "여닐굽__00",
    "여삿__00", "여싯__00", "여쑤__00", "여__04", "여순__01", "여슬__00", "여슷__00",
    "여남__01", "여남은__00", "여남은째__00", "여남째__00", "여덟아홉__00", "여덟째__00",
    "여든__00", "여듧__00", "여라문__00", "여람__01", "여섯째__00", "여섯__00", "여신__02",
    "열두째__00", "열둘째__00", "엳아홉__00", "엳아홉째__00", "열__03", "열아문__00", "열째__00",
    "열차__03", "예닐곱__00", "예닐곱째__00", "열한째__00", "예일곱__00", "예수나문__00",
    "예수남은__00", "예순__00", "예슬곱__00", "온__08", "육덕__02", "이__23", "일천__01",
    "일백__02", "일고여덟__00", "일고여덟째__00", "일고__01", "일곱__00", "일곱째__00",
    "일여덟__00", "일여덟째__00", "일흔__00", "자__19", "재__13", "정__12", "조__05",
    "준순__02", "즈믄__00", "진__22", "찰나__00", "천__03", "천만__01", "첫재__00",
    "첫째__00", "청__04", "청정__04", "탄지__02", "푼__01", "한두째__00", "항하사__00",
    "해__10", "허__07", "허공__00", "혀나믄__00", "호__10", "홀__03",
};

// Endings after which 보__01/VX is the auxiliary adjective of conjecture (coarse texts).
constexpr std::array<const char*, 5> kConjectureEndings{"ㄴ가/EM", "은가/EM", "나/EM", "을까/EM",
                                                        "ㄹ까/EM"};

// Holds the CP949 forms compared against morpheme texts, converted once on first use instead of
// for every candidate.
struct FixedTexts {
  std::string boVx = cp949("보__01/VX");
  std::string boAx = cp949("보__01/AX");
  std::vector<std::string> conjectureEndings;
  FixedTexts() {
    for (const char* e : kConjectureEndings) conjectureEndings.push_back(cp949(e));
  }
};

const FixedTexts& fixedTexts() {
  static const FixedTexts texts;
  return texts;
}

}  // namespace

// One map holds two kinds of key: bare tags such as "NNG", and whole texts such as "싶/VX", which
// maps to "싶/AX". Bare "VX" must stay out of it, or convertTagSet would never reach its auxiliary
// rules.
void fillCoarseTagMap(std::map<std::string, std::string>& map) {
  for (const auto& [from, to] : kTagPairs) map[from] = to;
  for (const char* lemma : kAuxiliaryLemmas) {
    std::string l = cp949(lemma);
    map[l + "/VX"] = l + "/AX";
  }
}

void fillNumeralWords(std::vector<std::string>& words) {
  words.reserve(words.size() + kNumeralWords.size());
  for (const char* w : kNumeralWords) words.push_back(cp949(w));
}

bool isNumeralWord(const std::vector<std::string>& numeralWords, const Morpheme& m) {
  // A lemma without a sense number is looked up as sense 00, so 다섯 matches "다섯__00" directly.
  const std::string key = m.sense <= 0 ? m.lemma + "__00" : m.lemma;
  if (std::find(numeralWords.begin(), numeralWords.end(), key) != numeralWords.end()) return true;
  // The list's sense numbers are another dictionary's: a word whose number there is 00 is
  // a numeral whatever homograph number the dictionary in use gives it (다섯__01/NR), and
  // one listed with a number is a numeral when tagged NR (열/NR), while as MM its number
  // must agree (이/MM is "this", not "two").
  const std::string lemma = lemmaWithoutSense(m);
  // Compares the part before "__" with the bare lemma. For 열/NR the key 열__00 is not listed, but
  // 열__03 has the same lemma and the tag NR accepts it.
  for (const std::string& w : numeralWords) {
    const auto cut = w.rfind("__");
    if (cut == std::string::npos || w.compare(0, cut, lemma) != 0 || cut != lemma.size()) continue;
    if (w.compare(cut, std::string::npos, "__00") == 0 || m.tag == "NR") return true;
  }
  return false;
}

// Does nothing without a parsed morpheme list. A null set falls back on dictionarySetOrNull; if
// that gives none, the map is empty and only the numeral and 보__01 rules can apply.
void convertTagSet(const std::vector<std::string>& numeralWords, Candidate& candidate,
                   const Candidate* previous, const DictionarySet* set) {
  if (!candidate.morphemes) return;
  if (!set) set = dictionarySetOrNull();
  static const std::map<std::string, std::string> none;
  const auto& coarse = set ? set->coarseTagMap : none;
  const FixedTexts& fixed = fixedTexts();
  MorphemeList& list = *candidate.morphemes;
  for (std::size_t i = 0; i < list.size(); ++i) {
    Morpheme& m = list[i];
    // Must come before the map lookup, which would turn NR into NU and MM into DT. The continue
    // keeps the new DN from being looked up in turn.
    if ((m.tag == "MM" || m.tag == "NR") && isNumeralWord(numeralWords, m)) {
      {
        m.tag = "DN";
        rebuildText(m);
        continue;
      }
    }
    if (auto it = coarse.find(m.tag); it != coarse.end()) {
      m.tag = it->second;
      rebuildText(m);
    } else if (m.tag == "VX") {
      // The text includes the sense number, so 빠지__02/VX is found while another sense of 빠지 stays
      // VX.
      if (auto t = coarse.find(m.text); t != coarse.end()) {
        m.text = t->second;  // lemma and tag keep their Sejong values; only text is output
      } else if (m.text == fixed.boVx) {
        // The ending may close the preceding eojeol: when previous ends in ㄹ까/EM and this
        // candidate starts with 보__01/VX, the text becomes 보__01/AX. The endings are listed with
        // the coarse tag EM, so previous must already be converted and still hold its morphemes;
        // within a candidate, the loop has already converted list[i - 1].
        const Morpheme* before = nullptr;
        if (i > 0)
          before = &list[i - 1];
        else if (previous && previous->morphemes && !previous->morphemes->empty())
          before = &previous->morphemes->back();
        if (before && std::find(fixed.conjectureEndings.begin(), fixed.conjectureEndings.end(),
                                before->text) != fixed.conjectureEndings.end())
          m.text = fixed.boAx;
      }
    }
  }
  if (!list.empty()) rebuildAnalysis(candidate);
}

}  // namespace pramek

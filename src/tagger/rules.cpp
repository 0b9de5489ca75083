// Hand-written corrections of the chosen analyses where the statistics confuse Sejong
// tags: quotative particles, stray auxiliaries, 와/과/나/이나/랑/하고, 가 before
// 되다/아니다, connective versus final endings, the numeral 조, 故 written 고, auxiliary
// 하 and 또 inside a sentence.
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/dictionary_set.h"
#include "text/codepage.h"
#include "tagger/tagging_driver.h"

namespace pramek {
namespace {

// The words the rules look for, spelt in CP949.
constexpr std::string_view kIrago = "\xC0\xCC\xB6\xF3\xB0\xED/JKQ";  // 이라고/JKQ
constexpr std::string_view kRago = "\xB6\xF3\xB0\xED/JKQ";             // 라고/JKQ
constexpr const char* kCopulaEnding = "\xC0\xCC/VCP+\xB6\xF3\xB0\xED/EC";  // 이/VCP+라고/EC
constexpr const char* kCopula = "\xC0\xCC/VCP";                        // 이/VCP
constexpr const char* kRagoEnding = "\xB6\xF3\xB0\xED/EC";              // 라고/EC
constexpr std::string_view kIss01 = "\xC0\xD6__01";                   // 있__01
constexpr std::string_view kSip = "\xBD\xCD";                         // 싶
constexpr std::string_view kWa = "\xBF\xCD";                          // 와
constexpr std::string_view kGwa = "\xB0\xFA";                         // 과
constexpr std::string_view kNa = "\xB3\xAA";                          // 나
constexpr std::string_view kIna = "\xC0\xCC\xB3\xAA";                 // 이나
constexpr std::string_view kNugu = "\xB4\xA9\xB1\xB8/NP";             // 누구/NP
constexpr std::string_view kGeEnding = "\xB0\xD4/EC";                 // 게/EC
constexpr std::string_view kDoe01 = "\xB5\xC7__01/VV";                // 되__01/VV
constexpr std::string_view kAni = "\xBE\xC6\xB4\xCF/VCN";             // 아니/VCN
constexpr std::string_view kGwallyeon = "\xB0\xFC\xB7\xC3/NNG";       // 관련/NNG
constexpr std::string_view kJo05 = "\xC1\xB6__05/NR";                 // 조__05/NR
constexpr const char* kJo13 = "\xC1\xB6__13/NNB";                     // 조__13/NNB
constexpr std::string_view kGo = "\xB0\xED";                          // 고
constexpr const char* kGoDeceased = "\xB0\xED__03/MM";                // 고__03/MM (故)
constexpr std::string_view kHa01 = "\xC7\xCF__01";                   // 하__01

MorphemeList& morphemes(Candidate& c) {
  if (!c.morphemes) c.morphemes = std::make_unique<MorphemeList>();
  return *c.morphemes;
}

bool starts(const std::string& tag, char c) { return !tag.empty() && tag[0] == c; }

bool isVerbal(const std::string& tag) { return starts(tag, 'V') || tag == "XSV" || tag == "XSA"; }

const Morpheme* firstOf(Candidate& c) {
  MorphemeList& m = morphemes(c);
  return m.empty() ? nullptr : &m.front();
}
const Morpheme* lastOf(Candidate& c) {
  MorphemeList& m = morphemes(c);
  return m.empty() ? nullptr : &m.back();
}

// What parseMorphemes could not cut (from the '+' after the malformed piece on) of
// each chosen candidate whose cut failed. The rules see only the cut morphemes, but a
// rebuilt analysis must keep the rest, or its text would be lost.
class UncutTails {
 public:
  // parseMorphemes, with the list sized once and the uncut rest remembered.
  void cut(Candidate& c) {
    drop(c);
    c.morphemes = std::make_unique<MorphemeList>();
    c.morphemes->reserve(analysisPieceCount(c.analysis));
    forEachAnalysisPiece(c.analysis, [&](std::string_view piece) {
      Morpheme& m = c.morphemes->emplace_back();
      m.text.assign(piece);
      if (parseMorpheme(m)) return true;
      const std::size_t end = static_cast<std::size_t>(piece.data() - c.analysis.data()) + piece.size();
      if (end < c.analysis.size()) tails_.emplace_back(&c, c.analysis.substr(end));
      return false;
    });
  }
  void rebuild(Candidate& c) const {
    if (!c.morphemes || c.morphemes->empty()) return;
    rebuildAnalysis(c);
    for (const auto& [owner, tail] : tails_)
      if (owner == &c) c.analysis += tail;
  }

 private:
  void drop(const Candidate& c) {
    for (std::size_t i = 0; i < tails_.size();)
      if (tails_[i].first == &c)
        tails_.erase(tails_.begin() + static_cast<std::ptrdiff_t>(i));
      else
        ++i;
  }
  std::vector<std::pair<const Candidate*, std::string>> tails_;
};

void retag(const UncutTails& tails, Candidate& c, Morpheme& m, const char* tag) {
  m.tag = tag;
  rebuildText(m);
  tails.rebuild(c);
}

bool lemmaIs(const Morpheme& m, std::initializer_list<std::string_view> lemmas) {
  for (std::string_view l : lemmas)
    if (m.lemma == l) return true;
  return false;
}

// 1. 이라고/JKQ or 라고/JKQ after a noun-like morpheme is the copula with an ending.
void quotativeAsCopula(TaggedSentence& s, UncutTails& tails) {
  for (std::size_t e = 0; e < s.size(); ++e) {
    MorphemeList& list = morphemes(s[e]);
    for (std::size_t j = 0; j < list.size(); ++j) {
      if (list[j].text != kIrago && list[j].text != kRago) continue;
      if (j == 0) {
        if (e == 0) continue;
        const Morpheme* prev = lastOf(s[e - 1]);
        if (prev && starts(prev->tag, 'S')) continue;
        s[e].analysis = kCopulaEnding;  // the whole analysis, tail included, is replaced
        tails.cut(s[e]);
        break;
      }
      const std::string& before = list[j - 1].tag;
      if (!starts(before, 'M') && !starts(before, 'N') && !starts(before, 'X')) continue;
      list[j].text = kCopula;
      parseMorpheme(list[j]);
      Morpheme ending;
      ending.text = kRagoEnding;
      parseMorpheme(ending);
      list.insert(list.begin() + static_cast<std::ptrdiff_t>(j) + 1, std::move(ending));
      tails.rebuild(s[e]);
    }
  }
}

// 2. An auxiliary with no verb before it (in its eojeol or the one before) is a main verb
//    or adjective.
void auxiliaryWithoutVerb(TaggedSentence& s, UncutTails& tails) {
  for (std::size_t e = 0; e < s.size(); ++e) {
    MorphemeList& list = morphemes(s[e]);
    std::size_t j = 0;
    while (j < list.size() && list[j].tag != "VX") ++j;
    if (j == list.size()) continue;
    bool verbBefore = false;
    for (std::size_t k = 0; k < j; ++k) verbBefore = verbBefore || isVerbal(list[k].tag);
    if (verbBefore) continue;
    if (e > 0) {
      bool verbInPrevious = false;
      for (const Morpheme& m : morphemes(s[e - 1])) verbInPrevious = verbInPrevious || isVerbal(m.tag);
      if (verbInPrevious) continue;
    }
    retag(tails, s[e], list[j], lemmaIs(list[j], {kIss01, kSip}) ? "VA" : "VV");
  }
}

// 3. A comitative particle between two nominals is conjunctive.
void conjunctiveParticle(TaggedSentence& s, UncutTails& tails) {
  for (std::size_t e = 0; e + 1 < s.size(); ++e) {
    const Morpheme* next = firstOf(s[e + 1]);
    if (!next || !(starts(next->tag, 'N') || next->tag == "MM")) continue;
    MorphemeList& list = morphemes(s[e]);
    if (list.size() < 2) continue;
    const Morpheme& before = list[list.size() - 2];
    Morpheme& last = list.back();
    if (!(starts(before.tag, 'N') || before.tag == "MM")) continue;
    if (last.tag != "JKB" && last.tag != "JX") continue;
    if (before.text == kNugu) return;
    if (lemmaIs(last, {kWa, kGwa, kNa, kIna})) retag(tails, s[e], last, "JC");
  }
}

// The spoken comitatives 랑, 이랑 and 하고 join nouns as 와/과 do (친구랑 같이 가다).
bool comitativeOfSpeech(const Morpheme& m) {
  static const std::string rang = utf8ToCp949("랑"), irang = utf8ToCp949("이랑"),
                           hago = utf8ToCp949("하고");
  return m.lemma == rang || m.lemma == irang || m.lemma == hago;
}

// 4. A conjunctive particle that what follows shows to be comitative or auxiliary.
void conjunctiveAgainstNext(TaggedSentence& s, const std::set<std::string>& wagwa,
                            UncutTails& tails) {
  for (std::size_t e = 0; e + 1 < s.size(); ++e) {
    MorphemeList& list = morphemes(s[e]);
    if (list.empty() || list.back().tag != "JC") continue;
    Morpheme& last = list.back();
    const Morpheme* f = firstOf(s[e + 1]);
    const Morpheme* g = lastOf(s[e + 1]);
    if (!f || !g) continue;
    if (lemmaIs(last, {kWa, kGwa}) || comitativeOfSpeech(last)) {
      const bool listed =
          (f->tag == "NNG" || f->tag == "VV" || f->tag == "VA") && wagwa.count(f->text) > 0;
      if (g->text == kGeEnding || f->tag == "MAG" || listed) retag(tails, s[e], last, "JKB");
    } else if (lemmaIs(last, {kNa, kIna})) {
      if (f->tag == "VV") retag(tails, s[e], last, "JX");
    }
  }
}

// 5. 이/가 before 되다 or 아니다 (adverbs may stand between) is a complement particle.
void complementParticle(TaggedSentence& s, UncutTails& tails) {
  for (std::size_t e = 0; e + 1 < s.size(); ++e) {
    MorphemeList& list = morphemes(s[e]);
    if (list.empty() || list.back().tag != "JKS") continue;
    for (std::size_t k = e + 1; k < s.size(); ++k) {
      const Morpheme* f = firstOf(s[k]);
      if (f && f->tag == "MAG") continue;
      if (f && (f->text == kDoe01 || f->text == kAni)) retag(tails, s[e], list.back(), "JKC");
      break;
    }
  }
}

// Opening brackets and quotation marks: an ending before one is followed by more text
// (가거나(또는 오거나)), so they do not close a sentence. The straight quotation marks
// mostly close one (했다"며) and count as closing.
bool isOpening(const Morpheme& m) {
  static const std::set<std::string> opening = [] {
    std::set<std::string> out;
    for (const char* u : {"(", "[", "{", "<", "\xE2\x80\x9C", "\xE2\x80\x98", "\xE3\x80\x8C",
                          "\xE3\x80\x8E", "\xE3\x80\x8A", "\xE3\x80\x88", "\xE3\x80\x90",
                          "\xE3\x80\x94", "\xEF\xBC\x88"})  // “ ‘ 「 『 《 〈 【 〔 （
      out.insert(utf8ToCp949(u));
    return out;
  }();
  return m.tag == "SS" && opening.count(m.lemma) > 0;
}

// Jamo runs, emoticons and marks such as ~ that web text puts after the last word, and
// the sentence punctuation that may follow them.
bool isTrailingSymbol(const Morpheme& m) {
  return m.tag == "SW" || m.tag == "SO" || m.tag == "SE" || m.tag == "SF" ||
         (m.tag == "SS" && !isOpening(m));
}

// 6. An ending before sentence punctuation is final, elsewhere connective, except an
//    ending followed only by trailing symbols (좋네요ㅋㅋ, 좋아요~) and one before a particle
//    other than the quotative (있는가를, 것인가에: a question used as a noun phrase).
//    With `sentenceFinalEF`, a connective ending closing the last eojeol (symbols after
//    it at most) is final too.
void connectiveOrFinal(TaggedSentence& s, UncutTails& tails, bool sentenceFinalEF) {
  for (std::size_t e = 0; e < s.size(); ++e) {
    MorphemeList& list = morphemes(s[e]);
    for (std::size_t j = 0; j + 1 < list.size(); ++j) {
      const Morpheme& next = list[j + 1];
      // An ellipsis (같아요.., 맛있었습니다...) closes like a full stop.
      bool punctuation = next.tag == "SF" || next.tag == "SE" || (next.tag == "SS" && !isOpening(next));
      bool symbolsOnly = true, fullStop = false;
      for (std::size_t k = j + 1; k < list.size() && symbolsOnly; ++k) {
        symbolsOnly = isTrailingSymbol(list[k]);
        fullStop = fullStop || list[k].tag == "SF" || list[k].tag == "SE";
      }
      // 좋네요~! : the marks before the full stop do not hide it.
      punctuation = punctuation || (symbolsOnly && fullStop);
      if (list[j].tag == "EC" && punctuation) {
        retag(tails, s[e], list[j], "EF");
      } else if (list[j].tag == "EF" && !punctuation) {
        const bool beforeParticle = starts(next.tag, 'J') && next.tag != "JKQ";
        if (!symbolsOnly && !beforeParticle) retag(tails, s[e], list[j], "EC");
      }
    }
    if (e + 1 < s.size() && !list.empty() && list.back().tag == "EF") retag(tails, s[e], list.back(), "EC");
    if (sentenceFinalEF && e + 1 == s.size()) {
      std::size_t j = list.size();
      while (j > 0 && isTrailingSymbol(list[j - 1])) --j;
      if (j > 0 && list[j - 1].tag == "EC") retag(tails, s[e], list[j - 1], "EF");
    }
  }
}

// 7. 와/과 before 관련 is adverbial.
void beforeGwallyeon(TaggedSentence& s, UncutTails& tails) {
  for (std::size_t e = 0; e + 1 < s.size(); ++e) {
    MorphemeList& list = morphemes(s[e]);
    if (list.empty()) continue;
    Morpheme& last = list.back();
    if (!starts(last.tag, 'J') || last.tag == "JKB" || !lemmaIs(last, {kWa, kGwa})) continue;
    const Morpheme* f = firstOf(s[e + 1]);
    if (f && f->text == kGwallyeon) retag(tails, s[e], last, "JKB");
  }
}

// 8. The numeral 조 after a prefix is the counter noun.
void numeralAfterPrefix(TaggedSentence& s, UncutTails& tails) {
  for (Candidate& c : s) {
    MorphemeList& list = morphemes(c);
    std::size_t j = list.size();
    while (j-- > 1)
      if (list[j].text == kJo05) break;
    if (j == 0 || j >= list.size()) continue;
    bool prefix = false;
    for (std::size_t k = 0; k < j; ++k) prefix = prefix || list[k].tag == "XPN";
    if (!prefix) continue;
    list[j].text = kJo13;
    parseMorpheme(list[j]);
    tails.rebuild(c);
  }
}

// 9. 고 standing alone before a proper noun (고 김대중 전 대통령) is the determiner 故.
//    The quotative particle stands alone only after a closing quotation mark ("…" 고).
void deceasedBeforeName(TaggedSentence& s, UncutTails& tails) {
  for (std::size_t e = 0; e + 1 < s.size(); ++e) {
    MorphemeList& list = morphemes(s[e]);
    if (list.size() != 1 || list.front().tag == "MM") continue;
    const std::string_view lemma = list.front().lemma;
    if (lemma != kGo && lemma.rfind(std::string(kGo) + "__", 0) != 0) continue;
    const Morpheme* next = firstOf(s[e + 1]);
    if (!next || next->tag != "NNP") continue;
    const Morpheme* prev = e > 0 ? lastOf(s[e - 1]) : nullptr;
    if (prev && starts(prev->tag, 'S')) continue;
    list.front().text = kGoDeceased;
    parseMorpheme(list.front());
    tails.rebuild(s[e]);
  }
}

// 10. 하 after an ending of obligation or intention (가야 한다, 가려고 한다, 알고자 한다;
//     a particle may follow the ending: 가야만 한다) or after a nominalised predicate with a
//     particle (크기는 하다, 먹기도 한다) is the auxiliary verb. The neighbour statistics see
//     the ending, but the count of 하 with the next eojeol, most often that of the main
//     verb, outweighs it.
bool beforeAuxiliaryHa(const MorphemeList& list) {
  static const std::set<std::string> endings = [] {
    std::set<std::string> out;
    for (const char* u : {"어야", "아야", "여야", "려", "으려", "려고", "으려고", "고자"})
      out.insert(utf8ToCp949(u));
    return out;
  }();
  static const std::string nominaliser = utf8ToCp949("기");
  std::size_t j = list.size();
  if (j > 1 && list[j - 1].tag == "JX") {
    --j;
    if (list[j - 1].tag == "ETN" && list[j - 1].lemma == nominaliser) return true;
  }
  return j > 0 && list[j - 1].tag == "EC" && endings.count(list[j - 1].lemma) > 0;
}

void auxiliaryHa(TaggedSentence& s, UncutTails& tails) {
  for (std::size_t e = 1; e < s.size(); ++e) {
    MorphemeList& list = morphemes(s[e]);
    if (list.empty() || list.front().tag != "VV" || list.front().lemma != kHa01) continue;
    if (beforeAuxiliaryHa(morphemes(s[e - 1]))) retag(tails, s[e], list.front(), "VX");
  }
}

// 11. 또 and 또한 inside a sentence are adverbs (그는 또 왔다, 이것은 또한 문제다); as a
//     conjunctive adverb they open a sentence, where the tagger's statistics stay.
void adverbInsideSentence(TaggedSentence& s, UncutTails& tails) {
  static const std::string tto = utf8ToCp949("또"), ttohan = utf8ToCp949("또한");
  for (std::size_t e = 1; e < s.size(); ++e) {
    MorphemeList& list = morphemes(s[e]);
    if (list.empty() || list.front().tag != "MAJ") continue;
    if (list.front().lemma != tto && list.front().lemma != ttohan) continue;
    bool alone = true;
    for (std::size_t k = 1; k < list.size(); ++k) alone = alone && starts(list[k].tag, 'S');
    if (alone) retag(tails, s[e], list.front(), "MAG");
  }
}

}  // namespace

void applyTaggingRules(TaggedSentence& tagged, const DictionarySet* set, bool sentenceFinalEF) {
  static const std::set<std::string> noWords;
  if (!set) set = dictionarySetOrNull();
  const std::set<std::string>& wagwa = set ? set->wagwaWords : noWords;

  UncutTails tails;
  for (Candidate& c : tagged) tails.cut(c);
  quotativeAsCopula(tagged, tails);
  auxiliaryWithoutVerb(tagged, tails);
  conjunctiveParticle(tagged, tails);
  conjunctiveAgainstNext(tagged, wagwa, tails);
  complementParticle(tagged, tails);
  connectiveOrFinal(tagged, tails, sentenceFinalEF);
  beforeGwallyeon(tagged, tails);
  numeralAfterPrefix(tagged, tails);
  deceasedBeforeName(tagged, tails);
  auxiliaryHa(tagged, tails);
  adverbInsideSentence(tagged, tails);
  for (Candidate& c : tagged) releaseMorphemes(c);
}

}  // namespace pramek

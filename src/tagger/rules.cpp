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

// A morpheme of a chosen analysis as the rules see it: views of its text, lemma and
// tag, read as parseMorpheme reads a morpheme. The rules look at every eojeol of every
// sentence but change few, so nothing is copied until a rule changes an analysis.
struct Piece {
  std::string_view text, lemma, tag;
};

// The pieces of one analysis, up to and including the first that does not parse, and
// where the uncut rest begins (npos: none). The rules see only the cut pieces, but a
// rebuilt analysis keeps the rest, or its text would be lost.
struct Cut {
  std::vector<Piece> pieces;
  std::size_t tail = std::string_view::npos;
};

bool readPiece(std::string_view text, Piece& p) {
  p.text = text;
  if (text.size() <= 3) {
    p.lemma = p.tag = "error";
    return false;
  }
  const std::size_t slash = text.rfind('/');
  if (slash == 0 || slash == std::string_view::npos) {
    p.lemma = text;
    p.tag = "error";
    return false;
  }
  p.lemma = text.substr(0, slash);
  p.tag = text.substr(slash + 1);
  if (p.tag.empty()) {
    p.tag = "error";
    return false;
  }
  return true;
}

void cutAnalysis(const std::string& analysis, Cut& cut) {
  cut.pieces.clear();
  cut.tail = std::string_view::npos;
  forEachAnalysisPiece(analysis, [&](std::string_view text) {
    Piece& p = cut.pieces.emplace_back();
    if (readPiece(text, p)) return true;
    const std::size_t end = static_cast<std::size_t>(text.data() - analysis.data()) + text.size();
    if (end < analysis.size()) cut.tail = end;
    return false;
  });
}

// The chosen analyses of a sentence, cut once, and the edits the rules make to them.
// An edit writes the analysis anew from its pieces (the uncut rest kept) and cuts it
// again, so that later rules see the change.
class Analyses {
 public:
  Analyses(TaggedSentence& s, std::vector<Cut>& cuts) : s_(s), cuts_(cuts) {
    if (cuts_.size() < s_.size()) cuts_.resize(s_.size());
    for (std::size_t e = 0; e < s_.size(); ++e) cutAnalysis(s_[e].analysis, cuts_[e]);
  }
  std::size_t size() const { return s_.size(); }
  std::vector<Piece>& pieces(std::size_t e) { return cuts_[e].pieces; }
  const Piece* first(std::size_t e) { return cuts_[e].pieces.empty() ? nullptr : &cuts_[e].pieces.front(); }
  const Piece* last(std::size_t e) { return cuts_[e].pieces.empty() ? nullptr : &cuts_[e].pieces.back(); }

  // Piece j takes `tag`, its text rewritten as lemma/tag.
  void retag(std::size_t e, std::size_t j, std::string_view tag) {
    const Piece& p = cuts_[e].pieces[j];
    replacement_.assign(p.lemma);
    replacement_ += '/';
    replacement_ += tag;
    rewrite(e, j, replacement_, {});
  }
  // Piece j's text becomes `text`, and `after` (when not empty) is put after it.
  void setText(std::size_t e, std::size_t j, std::string_view text, std::string_view after = {}) {
    replacement_.assign(text);
    rewrite(e, j, replacement_, after);
  }
  // The whole analysis, uncut rest included, becomes `analysis`.
  void replaceAll(std::size_t e, std::string_view analysis) {
    s_[e].analysis.assign(analysis);
    cutAnalysis(s_[e].analysis, cuts_[e]);
  }

 private:
  void rewrite(std::size_t e, std::size_t j, std::string_view text, std::string_view after) {
    Cut& cut = cuts_[e];
    const std::string& analysis = s_[e].analysis;
    built_.clear();
    for (std::size_t k = 0; k < cut.pieces.size(); ++k) {
      if (k > 0) built_ += '+';
      built_ += k == j ? text : cut.pieces[k].text;
      if (k == j && !after.empty()) {
        built_ += '+';
        built_ += after;
      }
    }
    if (cut.tail != std::string_view::npos) built_.append(analysis, cut.tail);
    s_[e].analysis.swap(built_);
    cutAnalysis(s_[e].analysis, cut);
  }
  TaggedSentence& s_;
  std::vector<Cut>& cuts_;
  std::string built_, replacement_;
};

bool starts(std::string_view tag, char c) { return !tag.empty() && tag[0] == c; }

bool isVerbal(std::string_view tag) { return starts(tag, 'V') || tag == "XSV" || tag == "XSA"; }

bool lemmaIs(const Piece& m, std::initializer_list<std::string_view> lemmas) {
  for (std::string_view l : lemmas)
    if (m.lemma == l) return true;
  return false;
}

// 1. 이라고/JKQ or 라고/JKQ after a noun-like morpheme is the copula with an ending.
void quotativeAsCopula(Analyses& s) {
  for (std::size_t e = 0; e < s.size(); ++e) {
    std::vector<Piece>& list = s.pieces(e);
    for (std::size_t j = 0; j < list.size(); ++j) {
      if (list[j].text != kIrago && list[j].text != kRago) continue;
      if (j == 0) {
        if (e == 0) continue;
        const Piece* prev = s.last(e - 1);
        if (prev && starts(prev->tag, 'S')) continue;
        s.replaceAll(e, kCopulaEnding);  // the whole analysis, tail included, is replaced
        break;
      }
      const std::string_view before = list[j - 1].tag;
      if (!starts(before, 'M') && !starts(before, 'N') && !starts(before, 'X')) continue;
      s.setText(e, j, kCopula, kRagoEnding);
    }
  }
}

// 2. An auxiliary with no verb before it (in its eojeol or the one before) is a main verb
//    or adjective.
void auxiliaryWithoutVerb(Analyses& s) {
  for (std::size_t e = 0; e < s.size(); ++e) {
    const std::vector<Piece>& list = s.pieces(e);
    std::size_t j = 0;
    while (j < list.size() && list[j].tag != "VX") ++j;
    if (j == list.size()) continue;
    bool verbBefore = false;
    for (std::size_t k = 0; k < j; ++k) verbBefore = verbBefore || isVerbal(list[k].tag);
    if (verbBefore) continue;
    if (e > 0) {
      bool verbInPrevious = false;
      for (const Piece& m : s.pieces(e - 1)) verbInPrevious = verbInPrevious || isVerbal(m.tag);
      if (verbInPrevious) continue;
    }
    s.retag(e, j, lemmaIs(list[j], {kIss01, kSip}) ? "VA" : "VV");
  }
}

// 3. A comitative particle between two nominals is conjunctive.
void conjunctiveParticle(Analyses& s) {
  for (std::size_t e = 0; e + 1 < s.size(); ++e) {
    const Piece* next = s.first(e + 1);
    if (!next || !(starts(next->tag, 'N') || next->tag == "MM")) continue;
    const std::vector<Piece>& list = s.pieces(e);
    if (list.size() < 2) continue;
    const Piece& before = list[list.size() - 2];
    const Piece& last = list.back();
    if (!(starts(before.tag, 'N') || before.tag == "MM")) continue;
    if (last.tag != "JKB" && last.tag != "JX") continue;
    if (before.text == kNugu) return;
    if (lemmaIs(last, {kWa, kGwa, kNa, kIna})) s.retag(e, list.size() - 1, "JC");
  }
}

// The spoken comitatives 랑, 이랑 and 하고 join nouns as 와/과 do (친구랑 같이 가다).
bool comitativeOfSpeech(const Piece& m) {
  static const std::string rang = utf8ToCp949("랑"), irang = utf8ToCp949("이랑"),
                           hago = utf8ToCp949("하고");
  return m.lemma == rang || m.lemma == irang || m.lemma == hago;
}

// 4. A conjunctive particle that what follows shows to be comitative or auxiliary.
void conjunctiveAgainstNext(Analyses& s, const std::set<std::string>& wagwa) {
  for (std::size_t e = 0; e + 1 < s.size(); ++e) {
    const std::vector<Piece>& list = s.pieces(e);
    if (list.empty() || list.back().tag != "JC") continue;
    const Piece& last = list.back();
    const Piece* f = s.first(e + 1);
    const Piece* g = s.last(e + 1);
    if (!f || !g) continue;
    if (lemmaIs(last, {kWa, kGwa}) || comitativeOfSpeech(last)) {
      const bool listed = (f->tag == "NNG" || f->tag == "VV" || f->tag == "VA") &&
                          wagwa.count(std::string(f->text)) > 0;
      if (g->text == kGeEnding || f->tag == "MAG" || listed) s.retag(e, list.size() - 1, "JKB");
    } else if (lemmaIs(last, {kNa, kIna})) {
      if (f->tag == "VV") s.retag(e, list.size() - 1, "JX");
    }
  }
}

// 5. 이/가 before 되다 or 아니다 (adverbs may stand between) is a complement particle.
void complementParticle(Analyses& s) {
  for (std::size_t e = 0; e + 1 < s.size(); ++e) {
    const std::vector<Piece>& list = s.pieces(e);
    if (list.empty() || list.back().tag != "JKS") continue;
    for (std::size_t k = e + 1; k < s.size(); ++k) {
      const Piece* f = s.first(k);
      if (f && f->tag == "MAG") continue;
      if (f && (f->text == kDoe01 || f->text == kAni)) s.retag(e, list.size() - 1, "JKC");
      break;
    }
  }
}

// Opening brackets and quotation marks: an ending before one is followed by more text
// (가거나(또는 오거나)), so they do not close a sentence. The straight quotation marks
// mostly close one (했다"며) and count as closing.
bool isOpening(const Piece& m) {
  static const std::set<std::string, std::less<>> opening = [] {
    std::set<std::string, std::less<>> out;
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
bool isTrailingSymbol(const Piece& m) {
  return m.tag == "SW" || m.tag == "SO" || m.tag == "SE" || m.tag == "SF" ||
         (m.tag == "SS" && !isOpening(m));
}

// 6. An ending before sentence punctuation is final, elsewhere connective, except an
//    ending followed only by trailing symbols (좋네요ㅋㅋ, 좋아요~) and one before a particle
//    other than the quotative (있는가를, 것인가에: a question used as a noun phrase).
//    With `sentenceFinalEF`, a connective ending closing the last eojeol (symbols after
//    it at most) is final too.
void connectiveOrFinal(Analyses& s, bool sentenceFinalEF) {
  for (std::size_t e = 0; e < s.size(); ++e) {
    const std::vector<Piece>& list = s.pieces(e);
    for (std::size_t j = 0; j + 1 < list.size(); ++j) {
      // Only an ending is ever changed here: the scan after it is for endings alone.
      if (list[j].tag != "EC" && list[j].tag != "EF") continue;
      const Piece& next = list[j + 1];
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
        s.retag(e, j, "EF");
      } else if (list[j].tag == "EF" && !punctuation) {
        const bool beforeParticle = starts(next.tag, 'J') && next.tag != "JKQ";
        if (!symbolsOnly && !beforeParticle) s.retag(e, j, "EC");
      }
    }
    if (e + 1 < s.size() && !list.empty() && list.back().tag == "EF") s.retag(e, list.size() - 1, "EC");
    if (sentenceFinalEF && e + 1 == s.size()) {
      std::size_t j = list.size();
      while (j > 0 && isTrailingSymbol(list[j - 1])) --j;
      if (j > 0 && list[j - 1].tag == "EC") s.retag(e, j - 1, "EF");
    }
  }
}

// 7. 와/과 before 관련 is adverbial.
void beforeGwallyeon(Analyses& s) {
  for (std::size_t e = 0; e + 1 < s.size(); ++e) {
    const std::vector<Piece>& list = s.pieces(e);
    if (list.empty()) continue;
    const Piece& last = list.back();
    if (!starts(last.tag, 'J') || last.tag == "JKB" || !lemmaIs(last, {kWa, kGwa})) continue;
    const Piece* f = s.first(e + 1);
    if (f && f->text == kGwallyeon) s.retag(e, list.size() - 1, "JKB");
  }
}

// 8. The numeral 조 after a prefix is the counter noun.
void numeralAfterPrefix(Analyses& s) {
  for (std::size_t e = 0; e < s.size(); ++e) {
    const std::vector<Piece>& list = s.pieces(e);
    std::size_t j = list.size();
    while (j-- > 1)
      if (list[j].text == kJo05) break;
    if (j == 0 || j >= list.size()) continue;
    bool prefix = false;
    for (std::size_t k = 0; k < j; ++k) prefix = prefix || list[k].tag == "XPN";
    if (!prefix) continue;
    s.setText(e, j, kJo13);
  }
}

// 9. 고 standing alone before a proper noun (고 김대중 전 대통령) is the determiner 故.
//    The quotative particle stands alone only after a closing quotation mark ("…" 고).
void deceasedBeforeName(Analyses& s) {
  static const std::string goNumbered = std::string(kGo) + "__";
  for (std::size_t e = 0; e + 1 < s.size(); ++e) {
    const std::vector<Piece>& list = s.pieces(e);
    if (list.size() != 1 || list.front().tag == "MM") continue;
    const std::string_view lemma = list.front().lemma;
    if (lemma != kGo && !lemma.starts_with(goNumbered)) continue;
    const Piece* next = s.first(e + 1);
    if (!next || next->tag != "NNP") continue;
    const Piece* prev = e > 0 ? s.last(e - 1) : nullptr;
    if (prev && starts(prev->tag, 'S')) continue;
    s.setText(e, 0, kGoDeceased);
  }
}

// 10. 하 after an ending of obligation or intention (가야 한다, 가려고 한다, 알고자 한다;
//     a particle may follow the ending: 가야만 한다) or after a nominalised predicate with a
//     particle (크기는 하다, 먹기도 한다) is the auxiliary verb. The neighbour statistics see
//     the ending, but the count of 하 with the next eojeol, most often that of the main
//     verb, outweighs it.
bool beforeAuxiliaryHa(const std::vector<Piece>& list) {
  static const std::set<std::string, std::less<>> endings = [] {
    std::set<std::string, std::less<>> out;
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

void auxiliaryHa(Analyses& s) {
  for (std::size_t e = 1; e < s.size(); ++e) {
    const std::vector<Piece>& list = s.pieces(e);
    if (list.empty() || list.front().tag != "VV" || list.front().lemma != kHa01) continue;
    if (beforeAuxiliaryHa(s.pieces(e - 1))) s.retag(e, 0, "VX");
  }
}

// 11. 또 and 또한 inside a sentence are adverbs (그는 또 왔다, 이것은 또한 문제다); as a
//     conjunctive adverb they open a sentence, where the tagger's statistics stay.
void adverbInsideSentence(Analyses& s) {
  static const std::string tto = utf8ToCp949("또"), ttohan = utf8ToCp949("또한");
  for (std::size_t e = 1; e < s.size(); ++e) {
    const std::vector<Piece>& list = s.pieces(e);
    if (list.empty() || list.front().tag != "MAJ") continue;
    if (list.front().lemma != tto && list.front().lemma != ttohan) continue;
    bool alone = true;
    for (std::size_t k = 1; k < list.size(); ++k) alone = alone && starts(list[k].tag, 'S');
    if (alone) s.retag(e, 0, "MAG");
  }
}

}  // namespace

void applyTaggingRules(TaggedSentence& tagged, const DictionarySet* set, bool sentenceFinalEF) {
  static const std::set<std::string> noWords;
  if (!set) set = dictionarySetOrNull();
  const std::set<std::string>& wagwa = set ? set->wagwaWords : noWords;

  // The cuts keep their storage from sentence to sentence.
  thread_local std::vector<Cut> cuts;
  Analyses s(tagged, cuts);
  quotativeAsCopula(s);
  auxiliaryWithoutVerb(s);
  conjunctiveParticle(s);
  conjunctiveAgainstNext(s, wagwa);
  complementParticle(s);
  connectiveOrFinal(s, sentenceFinalEF);
  beforeGwallyeon(s);
  numeralAfterPrefix(s);
  deceasedBeforeName(s);
  auxiliaryHa(s);
  adverbInsideSentence(s);
  for (Candidate& c : tagged) releaseMorphemes(c);
}

}  // namespace pramek

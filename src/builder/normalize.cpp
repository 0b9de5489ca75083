#include "builder/normalize.h"

#include "builder/enrich_senses.h"

#include <set>
#include <string_view>
#include <utility>

namespace pramek::builder {

namespace {

// UTF-8 helpers for the few code points the rules look at.
std::u32string decode(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    if (i + n > s.size()) n = 1;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

std::string encode(std::u32string_view s) {
  std::string out;
  for (char32_t cp : s) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

bool isPredicateTag(const std::string& t) {
  return t == "VV" || t == "VA" || t == "VX" || t == "XSV" || t == "XSA" || t == "VCN";
}

bool allHangulSyllables(const std::string& s) {
  auto u = decode(s);
  if (u.empty()) return false;
  for (char32_t c : u)
    if (c < 0xAC00 || c > 0xD7A3) return false;
  return true;
}

// Replaces the first syllable of `lemma` when it is one of `from` by `to`.
bool replaceFirst(std::string& lemma, std::initializer_list<std::string_view> from,
                  std::string_view to) {
  for (auto f : from) {
    if (lemma.compare(0, f.size(), f) == 0) {
      lemma = std::string(to) + lemma.substr(f.size());
      return true;
    }
  }
  return false;
}

const std::map<std::pair<std::string, std::string>, std::string>& senseTable() {
  static const std::map<std::pair<std::string, std::string>, std::string> t = [] {
    std::map<std::pair<std::string, std::string>, std::string> m;
    auto add = [&](const char* lemma, std::initializer_list<const char*> tags, const char* n) {
      for (const char* tag : tags) m[{lemma, tag}] = n;
    };
    add("하", {"VV", "VX"}, "01");
    add("되", {"VV", "VX"}, "01");
    add("있", {"VV", "VA", "VX"}, "01");
    add("보", {"VV", "VX"}, "01");
    add("오", {"VV", "VX"}, "01");
    add("것", {"NNB"}, "01");
    add("수", {"NNB"}, "02");
    add("등", {"NNB"}, "05");
    add("데", {"NNB"}, "01");
    add("후", {"NNG"}, "08");
    add("전", {"NNG"}, "08");
    add("더", {"MAG"}, "01");
    add("오래", {"MAG"}, "02");
    add("때", {"NNG"}, "01");
    add("들", {"XSN"}, "09");
    add("안", {"NNG"}, "01");
    add("조", {"NNB"}, "13");
    // Auxiliaries the coarse tag set names with their numbers.
    add("빠지", {"VX"}, "02");
    add("뻔하", {"VX"}, "01");
    add("성하", {"VX"}, "02");
    add("양하", {"VX"}, "01");
    add("죽", {"VX"}, "01");
    add("직하", {"VX"}, "03");
    add("짚", {"VX"}, "02");
    add("푸", {"VX"}, "04");
    // Numeral words (as numerals and as determiners).
    static const std::pair<const char*, const char*> numerals[] = {
        {"간", "12"},   {"경", "05"},   {"공", "11"},   {"구", "19"},   {"극", "04"},
        {"기만", "02"}, {"기백", "02"}, {"기천", "02"}, {"기십", "02"}, {"마근", "01"},
        {"막", "04"},   {"만", "06"},   {"메", "12"},   {"모", "11"},   {"모호", "01"},
        {"묘", "05"},   {"무량수", "02"}, {"미", "15"}, {"백", "05"},   {"분", "08"},
        {"사", "13"},   {"섬", "06"},   {"수백", "04"}, {"수유", "07"}, {"수조", "15"},
        {"수천", "07"}, {"시채", "01"}, {"아근", "01"}, {"아호", "01"}, {"애", "08"},
        {"야든", "01"}, {"야들", "02"}, {"얄", "02"},   {"양", "26"},   {"억", "04"},
        {"여어", "02"}, {"여", "04"},   {"여순", "01"}, {"여남", "01"}, {"여람", "01"},
        {"여신", "02"}, {"열", "03"},   {"온", "08"},   {"육덕", "02"}, {"이", "23"},
        {"일천", "01"}, {"일백", "02"}, {"일고", "01"}, {"자", "19"},   {"재", "13"},
        {"정", "12"},   {"조", "05"},   {"준순", "02"}, {"진", "22"},   {"천", "03"},
        {"천만", "01"}, {"청", "04"},   {"청정", "04"}, {"탄지", "02"}, {"푼", "01"},
        {"해", "10"},   {"허", "07"},   {"호", "10"},   {"홀", "03"}};
    for (const auto& [lemma, n] : numerals) {
      m[{lemma, "NR"}] = n;
      m[{lemma, "MM"}] = n;
    }
    return m;
  }();
  return t;
}

// Vowel index (0..20) and final index (0..27) of the last syllable of a UTF-8 text;
// -1 when it does not end in a Hangul syllable.
std::pair<int, int> lastSyllableParts(const std::string& s) {
  auto u = decode(s);
  if (u.empty() || u.back() < 0xAC00 || u.back() > 0xD7A3) return {-1, -1};
  int v = static_cast<int>(u.back() - 0xAC00);
  return {(v / 28) % 21, v % 28};
}

bool isStemTag(const std::string& t) {
  return t == "VV" || t == "VA" || t == "VX" || t == "XSV" || t == "XSA" || t == "VCN" ||
         t == "VCP";
}

}  // namespace

std::string compatibilityJamo(const std::string& s) {
  // Leading consonants U+1100.. and trailing consonants U+11A8.. to U+3131..
  static const char32_t lead[19] = {0x3131, 0x3132, 0x3134, 0x3137, 0x3138, 0x3139, 0x3141,
                                    0x3142, 0x3143, 0x3145, 0x3146, 0x3147, 0x3148, 0x3149,
                                    0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
  static const char32_t tail[27] = {0x3131, 0x3132, 0x3133, 0x3134, 0x3135, 0x3136, 0x3137,
                                    0x3139, 0x313A, 0x313B, 0x313C, 0x313D, 0x313E, 0x313F,
                                    0x3140, 0x3141, 0x3142, 0x3144, 0x3145, 0x3146, 0x3147,
                                    0x3148, 0x314A, 0x314B, 0x314C, 0x314D, 0x314E};
  bool any = false;
  for (unsigned char c : s)
    if (c == 0xE1) any = true;
  if (!any) return s;
  auto u = decode(s);
  for (auto& c : u) {
    if (c >= 0x1100 && c < 0x1100 + 19) c = lead[c - 0x1100];
    else if (c >= 0x11A8 && c < 0x11A8 + 27) c = tail[c - 0x11A8];
  }
  return encode(u);
}

std::string stripSense(const std::string& lemma) {
  std::size_t p = lemma.rfind("__");
  if (p == std::string::npos || p == 0 || p + 2 >= lemma.size()) return lemma;
  for (std::size_t i = p + 2; i < lemma.size(); ++i)
    if (lemma[i] < '0' || lemma[i] > '9') return lemma;
  return lemma.substr(0, p);
}

std::string senseSuffix(const std::string& lemma, const std::string& tag) {
  auto it = senseTable().find({lemma, tag});
  return it == senseTable().end() ? std::string() : it->second;
}

namespace {

bool onlySymbolsFrom(const std::vector<CorpusMorpheme>& ms, std::size_t i) {
  for (; i < ms.size(); ++i)
    if (ms[i].tag.empty() || ms[i].tag[0] != 'S') return false;
  return true;
}

// The clashes where KAIST and GSD disagree but GSD is consistent; GSD's side wins, as
// two of the three evaluation sets follow it:
//  - 다른, 이런, 그런, 저런, 어떤 standing as a determiner are one MM, not VA + ㄴ/ETM;
//  - 게 is 것/NNB + 이, not 거/NNB + 이;
//  - 현재, 지금, 조금, 다소 alone (no particle) are adverbs;
//  - a possessive pronoun alone is pronoun + 의 (내 -> 나/NP+의/JKG, likewise 제, 네);
//  - the polite 요 closing a sentence-final ending belongs to it (어요/EF, 지요/EF).
void oneConvention(std::vector<CorpusMorpheme>& ms) {
  static const std::pair<const char*, const char*> determiners[] = {
      {"다르", "다른"}, {"이렇", "이런"}, {"그렇", "그런"}, {"저렇", "저런"}, {"어떻", "어떤"}};
  if (ms.size() >= 2 && ms[0].tag == "VA" && ms[1].tag == "ETM" &&
      (ms[1].lemma == "ㄴ" || ms[1].lemma == "은") && onlySymbolsFrom(ms, 2)) {
    for (const auto& [stem, word] : determiners) {
      if (ms[0].lemma != stem) continue;
      ms[0] = {word, "MM"};
      ms.erase(ms.begin() + 1);
      break;
    }
  }
  for (std::size_t i = 0; i + 1 < ms.size(); ++i)
    if (ms[i].lemma == "거" && ms[i].tag == "NNB" && ms[i + 1].lemma == "이" &&
        (ms[i + 1].tag == "JKS" || ms[i + 1].tag == "JKC"))
      ms[i].lemma = "것";
  // Nouns of time and degree that GSD writes as adverbs when they stand alone (현재
  // 53 of 55 times, 지금 23 of 26, 조금 15 of 15, 다소 7 of 7) and KAIST mostly as NNG.
  static const char* const adverbial[] = {"현재", "지금", "조금", "다소"};
  if (!ms.empty() && ms[0].tag == "NNG" && onlySymbolsFrom(ms, 1))
    for (const char* w : adverbial)
      if (ms[0].lemma == w) ms[0].tag = "MAG";
  // A possessive pronoun standing alone is the pronoun + 의: 내 -> 나/NP+의/JKG.
  static const std::pair<const char*, const char*> possessives[] = {
      {"내", "나"}, {"제", "저"}, {"네", "너"}};
  if (!ms.empty() && (ms[0].tag == "NP" || ms[0].tag == "MM") && onlySymbolsFrom(ms, 1)) {
    for (const auto& [word, pronoun] : possessives) {
      // The determiner 제 (제 맛, 제 철) is the reflexive 저 + 의 too; 내 and 네 as MM are not.
      if (ms[0].lemma != word || (ms[0].tag == "MM" && ms[0].lemma != "제")) continue;
      ms[0].tag = "NP";
      ms[0].lemma = pronoun;
      ms.insert(ms.begin() + 1, CorpusMorpheme{"의", "JKG"});
      break;
    }
  }
  // The polite 요 closing a sentence-final ending is part of it: 어/EF+요/JX -> 어요/EF.
  for (std::size_t i = 1; i < ms.size(); ++i)
    if (ms[i].lemma == "요" && ms[i].tag == "JX" && ms[i - 1].tag == "EF" &&
        onlySymbolsFrom(ms, i + 1)) {
      ms[i - 1].lemma += "요";
      ms.erase(ms.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
}

// Content words carry their homograph number; particles, endings, affixes and the
// copula stay plain, as the engine's own rules and fixed strings write them.
bool takesHomographNumber(const std::string& tag) {
  if (tag.empty()) return false;
  if (tag == "VCP" || tag == "VCN") return false;
  return tag[0] == 'N' || tag[0] == 'V' || tag[0] == 'M' || tag == "IC";
}

// Vowel jamo at the start of an ending or particle, as inflection tables write the
// vowel a contraction swallowed (가르치+ㅓ요 for 가르쳐요, 감하+ㅕ서, 가져가+ㅏㅆ었,
// 그렇+시+ㅔ요, 거+ㅣ): the vowel becomes its syllable (어, 아, 여 after 하 and a
// harmonising 아/어 elsewhere, 이; ㅔ is 어 after 시 and 에 after the copula), a
// following ㅆ its final (었, 았, 였). False when the piece is left as it is: a
// vowel without a rule, a tag that is no ending or particle, a past ending tagged as
// something else, a pre-final ending without ㅆ.
bool isVowelJamo(char32_t c) { return c >= 0x314F && c <= 0x3163; }

bool mendVowelJamo(std::vector<CorpusMorpheme>& ms) {
  bool mended = true;
  for (std::size_t i = 1; i < ms.size(); ++i) {
    auto& m = ms[i];
    auto u = decode(m.lemma);
    if (u.empty() || !isVowelJamo(u[0])) continue;
    const auto& prev = ms[i - 1];
    // Jamo emoticons (ㅜ+ㅜ) are words of their own, not swallowed vowels.
    if (m.tag.empty() || (m.tag[0] != 'E' && m.tag[0] != 'J')) {
      if (isStemTag(prev.tag)) mended = false;
      continue;
    }
    auto [prevVowel, prevFinal] = lastSyllableParts(prev.lemma);
    (void)prevFinal;
    const bool afterHa = isStemTag(prev.tag) && prev.lemma.size() >= 3 &&
                         prev.lemma.compare(prev.lemma.size() - 3, 3, "하") == 0;
    // ㅏ, ㅑ, ㅗ stems take 아 (빨갛+아, 놀라+았), the rest 어 (그렇+어, 그러+었).
    const bool bright = prevVowel == 0 || prevVowel == 2 || prevVowel == 8;
    char32_t syllable = 0;
    switch (u[0]) {
      case 0x3153: syllable = U'어'; break;  // ㅓ
      case 0x314F: syllable = U'아'; break;  // ㅏ
      case 0x3155: syllable = afterHa ? U'여' : bright ? U'아' : U'어'; break;  // ㅕ
      case 0x3163: syllable = U'이'; break;  // ㅣ
      case 0x3154:                            // ㅔ
        if (prev.lemma == "시" && prev.tag == "EP") syllable = U'어';
        else if (prev.lemma == "이" && prev.tag == "VCP") syllable = U'에';
        break;
      default: break;
    }
    if (syllable == 0) {
      mended = false;
      continue;
    }
    std::size_t rest = 1;
    if (u.size() > 1 && u[1] == 0x3146) {  // ㅆ: the past tense final
      syllable += 20;
      rest = 2;
      if (u.size() == 2 && m.tag != "EP") {
        mended = false;
        continue;
      }
    } else if (m.tag == "EP") {  // a pre-final ending without ㅆ (뜨+ㅓ/EP) is mis-tagged
      mended = false;
      continue;
    }
    std::u32string out(1, syllable);
    out.append(u, rest);
    m.lemma = encode(out);
  }
  return mended;
}

}  // namespace

bool normaliseMorphemes(std::vector<CorpusMorpheme>& ms, const NormaliseOptions& opt,
                        HadaMap* hada) {
  for (auto& m : ms) {
    m.lemma = compatibilityJamo(m.lemma);
    m.lemma = stripSense(m.lemma);
  }
  const bool mended = !opt.mendVowelJamo || mendVowelJamo(ms);
  // The honorific and the past ending are two morphemes: 셨 -> 시+었, 셨었 -> 시+었었.
  for (std::size_t i = 1; i < ms.size(); ++i)
    if (ms[i].tag == "EP" && ms[i].lemma.rfind("셨", 0) == 0) {
      std::string rest = "었" + ms[i].lemma.substr(3);
      ms[i].lemma = "시";
      ms.insert(ms.begin() + static_cast<std::ptrdiff_t>(i) + 1, CorpusMorpheme{rest, "EP"});
    }
  // One stem for 하다-predicates.
  if (opt.mergeHada) {
    // A stem the source writes whole (위하/VV) counts under itself, so that the root form
    // is given back only where the sources split it more often than not.
    if (hada)
      for (const auto& m : ms)
        if ((m.tag == "VV" || m.tag == "VA") && m.lemma.size() >= 6 &&
            m.lemma.compare(m.lemma.size() - 3, 3, "하") == 0 && allHangulSyllables(m.lemma))
          (*hada)[m.lemma + "/" + m.tag][m.lemma + "/" + m.tag] += 1;
    for (std::size_t i = 1; i < ms.size(); ++i) {
      if (ms[i].lemma != "하" || (ms[i].tag != "XSV" && ms[i].tag != "XSA")) continue;
      const auto& n = ms[i - 1];
      if ((n.tag != "NNG" && n.tag != "XR") || !allHangulSyllables(n.lemma)) continue;
      CorpusMorpheme merged{n.lemma + "하", ms[i].tag == "XSV" ? "VV" : "VA"};
      if (hada) {
        (*hada)[merged.lemma + "/" + merged.tag][n.lemma + "/" + n.tag + "+하/" + ms[i].tag] += 1;
      }
      ms[i - 1] = merged;
      ms.erase(ms.begin() + static_cast<std::ptrdiff_t>(i));
      --i;
    }
  }
  for (std::size_t i = 0; i < ms.size(); ++i) {
    auto& m = ms[i];
    if (m.lemma == "있" && m.tag == "VA") m.tag = "VV";
    // A jamo ending takes its vowel after a pre-final ending with a final too:
    // 만나+았+ㄹ -> 만나+았+을.
    if (i > 0 && !m.tag.empty() && m.tag[0] == 'E' && m.tag != "EP" && ms[i - 1].tag == "EP") {
      auto [vowel, final] = lastSyllableParts(ms[i - 1].lemma);
      if (vowel >= 0 && final > 0 && final != 8)
        replaceFirst(m.lemma, {"ㄴ"}, "은") || replaceFirst(m.lemma, {"ㄹ"}, "을") ||
            replaceFirst(m.lemma, {"ㅁ"}, "음") || replaceFirst(m.lemma, {"ㅂ"}, "습");
    }
    if (i > 0 && isStemTag(ms[i - 1].tag) && !m.tag.empty() && m.tag[0] == 'E') {
      auto [vowel, final] = lastSyllableParts(ms[i - 1].lemma);
      // A jamo ending after a consonant takes its vowel: 같+ㄴ -> 같+은, 먹+ㅂ니다 ->
      // 먹+습니다. ㄹ stems drop their ㄹ and ㅂ stems turn it into 우, so they keep the jamo;
      // so do the adjectives that drop their ㅎ (그렇+ㄹ is 그럴, 파랗+ㄴ 파란; 좋 keeps it).
      const bool dropsH = final == 27 && ms[i - 1].tag == "VA" && vowel != 8;
      if (final > 0 && final != 8 && final != 17 && !dropsH) {
        if (m.tag != "EP") {
          replaceFirst(m.lemma, {"ㄴ"}, "은") || replaceFirst(m.lemma, {"ㄹ"}, "을") ||
              replaceFirst(m.lemma, {"ㅁ"}, "음") || replaceFirst(m.lemma, {"ㅂ"}, "습");
        }
      }
      // An 아/어 ending merged into a stem ending in ㅏ ㅓ ㅐ ㅔ ㅕ keeps its vowel, as the
      // bare ㅆ below: 가+서 -> 가+아서, 서+서 -> 서+어서, 내+야 -> 내+어야.
      const std::string& stem = ms[i - 1].lemma;
      const bool ha = stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "하") == 0;
      static const char* const elided[] = {"도", "야", "요", "야지", "야만"};
      bool contracted = m.tag == "EC" && m.lemma.rfind("서", 0) == 0;
      if (m.tag == "EC" || m.tag == "EF")
        for (const char* e : elided) contracted = contracted || m.lemma == e;
      if (contracted && final == 0 && ms[i - 1].tag != "VCP" &&
          (vowel == 0 || vowel == 1 || vowel == 4 || vowel == 5 || vowel == 6))
        m.lemma = (ha ? "여" : vowel == 0 ? "아" : "어") + m.lemma;
      // A bare ㅆ past ending is written with its vowel.
      if (m.tag == "EP" && m.lemma.rfind("ㅆ", 0) == 0 && vowel >= 0) {
        const char* v = ha ? "였" : (vowel == 0 || vowel == 8) ? "았" : "었";
        m.lemma = v + m.lemma.substr(3);
      }
    }
    // 하 stems take 였 and 여.
    if (i + 1 < ms.size() && isPredicateTag(m.tag) && m.lemma.size() >= 3 &&
        m.lemma.compare(m.lemma.size() - 3, 3, "하") == 0) {
      auto& next = ms[i + 1];
      if (next.tag == "EP") replaceFirst(next.lemma, {"았", "었"}, "였");
      if (next.tag == "EC" || next.tag == "EF") replaceFirst(next.lemma, {"아", "어"}, "여");
    }
  }
  if (opt.oneConvention) oneConvention(ms);
  if (opt.majAsMag)
    for (auto& m : ms)
      if (m.tag == "MAG" || m.tag == "MAJ") m.tag = "MAG";
  if (opt.addSenses) {
    for (auto& m : ms) {
      std::string n = senseSuffix(m.lemma, m.tag);
      if (!n.empty()) {
        m.lemma += "__" + n;
      } else if (opt.senses && takesHomographNumber(m.tag)) {
        // attach() ranks the most probable homograph first (training examples, then
        // vocabulary grade, then number); a headword without homographs keeps its plain lemma.
        const auto* list = opt.senses->find(m.lemma, m.tag);
        if (list && !list->empty()) m.lemma = opt.senses->attach(m.lemma, m.tag).front().lemma;
      }
    }
  }
  return mended;
}

std::string joinAnalysis(const std::vector<CorpusMorpheme>& ms) {
  std::string out;
  for (const auto& m : ms) {
    if (!out.empty()) out += '+';
    out += m.lemma;
    out += '/';
    out += m.tag;
  }
  return out;
}

bool splitAnalysisUtf8(const std::string& analysis, std::vector<CorpusMorpheme>& out) {
  out.clear();
  std::size_t i = 0;
  while (i < analysis.size()) {
    // A morpheme runs to the first '+' after at least one byte that follows its '/'.
    std::size_t slash = analysis.find('/', i + 1);
    if (slash == std::string::npos) return false;
    std::size_t plus = analysis.find('+', slash + 1);
    // "+/SW" lemma: a '+' directly after the slash+tag boundary cannot start a lemma '/'.
    std::string piece = analysis.substr(i, plus == std::string::npos ? std::string::npos : plus - i);
    std::size_t lastSlash = piece.rfind('/');
    if (lastSlash == 0 || lastSlash + 1 >= piece.size()) return false;
    out.push_back({piece.substr(0, lastSlash), piece.substr(lastSlash + 1)});
    if (plus == std::string::npos) break;
    i = plus + 1;
  }
  return !out.empty();
}

}  // namespace pramek::builder

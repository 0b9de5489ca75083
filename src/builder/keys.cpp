/*
 * Cuts an eojeol into runs, pairs each Hangul run with its morphemes, and derives lookup entries
 * and 하 variants. cutEojeol groups the morphemes into blocks and matches them in order against
 * splitRuns; its Hangul runs have the shape deriveKeys takes. Strings are CP949 unless a name says
 * UTF-8, and the byte loops rely on a lead byte of 0x80 or more opening a two-byte character.
 * hadaTailForms goes to UTF-32 for syllable arithmetic and returns through toCp949.
 */
#include "builder/keys.h"

#include "morph/analyzer.h"
#include "morph/eojeol_cut.h"
#include "text/codepage.h"

namespace pramek::builder {

namespace {

// With hangul false it asks that no character be Hangul. An empty string passes either way, so
// callers must rule it out first.
bool allOfClass(std::string_view s, bool hangul) {
  const char* p = s.data();
  const char* end = p + s.size();
  while (p < end) {
    int len = 1;
    CharClass c = classifyChar(p, end, &len);
    if ((c == Hangul) != hangul) return false;
    p += len;
  }
  return true;
}

// One run member of class OtherSymbol wherever it stands (a jamo run counts as one
// after a syllable).
bool isSymbolRunMember(std::string_view s) {
  int length = 0;
  return !s.empty() && classifyRunMember(s.data(), s.data() + s.size(), true, &length) == OtherSymbol &&
         static_cast<std::size_t>(length) == s.size();
}

}  // namespace

bool toCp949(std::string_view utf8, std::string& out) {
  std::vector<Utf8Problem> problems;
  out = utf8ToCp949(utf8, &problems);
  if (!problems.empty()) return false;
  // Characters CP949 lacks travel as escapes in the user-defined row 0xC9.
  for (std::size_t i = 0; i < out.size(); ++i) {
    auto c = static_cast<unsigned char>(out[i]);
    if (c >= 0x80) {
      if (c == 0xC9) return false;
      // Step over the trail byte: it may itself be 0xC9 and must not be taken for a lead byte.
      ++i;
    }
  }
  return true;
}

std::vector<Run> splitRuns(std::string_view e) {
  std::vector<Run> runs;
  cutRuns(e, false, runs);
  return runs;
}

bool cutEojeol(const std::string& surface, const std::vector<CorpusMorpheme>& morphemes,
               std::vector<EojeolRun>& out, std::string* reason) {
  out.clear();
  auto fail = [&](const char* r) {
    if (reason) *reason = r;
    out.clear();
    return false;
  };
  // Morphemes in blocks: a Hangul block (one run's analysis) or a non-Hangul block.
  struct Block {
    bool hangul;
    std::string text;       // non-Hangul: the lemmas joined
    MorphemeList ms;        // Hangul: the morphemes
  };
  std::vector<Block> blocks;
  for (const auto& cm : morphemes) {
    Morpheme m;
    m.text = cm.lemma + "/" + cm.tag;
    if (!parseMorpheme(m)) return fail("malformed morpheme");
    std::string plain = lemmaWithoutSense(m);
    if (plain.empty()) return fail("malformed morpheme");
    // Jamo written as a symbol (ㅋㅋ/SW, ㆍ/SS) is a symbol run of the analyzer's cut, not
    // part of the Hangul word it sticks to.
    const bool jamoSymbol = !cm.tag.empty() && cm.tag[0] == 'S' && isSymbolRunMember(plain);
    bool hangul = !jamoSymbol && allOfClass(plain, true);
    if (!hangul && !jamoSymbol && !allOfClass(plain, false)) return fail("mixed-script morpheme");
    if (hangul) {
      // Neighbouring Hangul morphemes share one block because they spell one run: 학교/NNG and 에/JKB
      // both belong to 학교에.
      if (blocks.empty() || !blocks.back().hangul) blocks.push_back({true, {}, {}});
      blocks.back().ms.push_back(std::move(m));
    } else {
      if (blocks.empty() || blocks.back().hangul) blocks.push_back({false, {}, {}});
      blocks.back().text += plain;
    }
  }
  std::vector<Run> runs = splitRuns(surface);
  bool seenHangul = false;
  std::size_t b = 0;
  for (std::size_t i = 0; i < runs.size();) {
    if (runs[i].cls == Hangul) {
      if (b >= blocks.size() || !blocks[b].hangul) return fail("runs and morphemes differ");
      EojeolRun r;
      r.text = runs[i].text;
      r.cls = Hangul;
      r.morphemes = std::move(blocks[b].ms);
      for (const auto& m : r.morphemes) {
        if (!r.analysis.empty()) r.analysis += '+';
        r.analysis += m.text;
      }
      out.push_back(std::move(r));
      seenHangul = true;
      ++b;
      ++i;
      continue;
    }
    // A stretch of non-Hangul runs must spell the lemmas of one non-Hangul block.
    std::string spelled;
    std::size_t j = i;
    while (j < runs.size() && runs[j].cls != Hangul) {
      EojeolRun r;
      r.text = runs[j].text;
      r.cls = runs[j].cls;
      renderRun(r.text, r.cls, r.analysis, seenHangul, false);
      renderRun(r.text, r.cls, r.generalised, seenHangul, true);
      contextToken(r.text, seenHangul, r.cls, r.context);
      // Several runs may answer to one block: 3/SN and ./SF join to the text 3., and the runs
      // together must spell the same.
      spelled += r.text;
      out.push_back(std::move(r));
      ++j;
    }
    if (b >= blocks.size() || blocks[b].hangul || blocks[b].text != spelled)
      return fail("runs and morphemes differ");
    ++b;
    i = j;
  }
  if (b != blocks.size()) return fail("runs and morphemes differ");
  return true;
}

std::string eojeolAnalysis(const std::vector<EojeolRun>& runs) {
  std::string a;
  for (const auto& r : runs) {
    if (!a.empty()) a += '+';
    a += r.analysis;
  }
  return a;
}

bool deriveKeys(std::string_view word, const MorphemeList& ms, std::vector<KeyEntry>& out) {
  if (ms.empty() || word.empty()) return false;
  std::string whole;
  for (const auto& m : ms) {
    if (!whole.empty()) whole += '+';
    whole += m.text;
  }
  // Appended before the checks below so that it survives a failed alignment; out keeps whatever
  // earlier calls put there.
  out.push_back({std::string(word), whole, true});
  // One morpheme has no inner boundary, so the word entry suffices and the result is true. With
  // more, an odd byte count betrays a one-byte character and fails.
  if (ms.size() < 2 || word.size() % 2 != 0) return ms.size() < 2;
  std::vector<int32_t> align;
  if (!alignAnalysis(word, ms, align)) return false;
  forEachPieceKey(word, ms, align, [&out](std::string key, const std::string& analysis) {
    out.push_back({std::move(key), analysis, false});
  });
  return true;
}

namespace {

std::u32string decodeUtf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    int len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t v = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < len && i + static_cast<std::size_t>(k) < s.size(); ++k)
      v = (v << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
    out.push_back(v);
    i += static_cast<std::size_t>(len);
  }
  return out;
}

std::string encodeUtf8(std::u32string_view s) {
  std::string out;
  for (char32_t v : s) {
    if (v < 0x80) {
      out.push_back(static_cast<char>(v));
    } else if (v < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (v >> 6)));
      out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xE0 | (v >> 12)));
      out.push_back(static_cast<char>(0x80 | ((v >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (v & 0x3F)));
    }
  }
  return out;
}

constexpr char32_t kSyllableBase = 0xAC00;
// Zero-based positions in Unicode's order of leading consonants and vowels. Finals are numbered
// separately, with 0 for none.
constexpr int kIeung = 11, kHieut = 18, kSios = 9;
constexpr int kA = 0, kAe = 1, kEo = 4, kYeo = 6, kEu = 18;

bool isSyllable(char32_t c) { return c >= 0xAC00 && c <= 0xD7A3; }
// For 하: (18 * 21 + 0) * 28 + 0 = 10584, added to 0xAC00 gives 0xD558.
char32_t syllable(int l, int v, int f) {
  return kSyllableBase + static_cast<char32_t>((l * 21 + v) * 28 + f);
}

// Compatibility jamo of the finals an ending can start with after a vowel.
char32_t finalJamo(int f) {
  switch (f) {
    case 4: return 0x3134;   // ㄴ
    case 8: return 0x3139;   // ㄹ
    case 16: return 0x3141;  // ㅁ
    case 17: return 0x3142;  // ㅂ
    default: return 0;
  }
}

}  // namespace

std::vector<HadaTail> hadaTailForms(std::string_view tail, const MorphemeList& endings) {
  std::vector<HadaTail> out;
  if (endings.empty()) return out;
  std::u32string t = decodeUtf8(cp949ToUtf8(tail));
  const Morpheme& m0 = endings.front();
  std::u32string lemma = decodeUtf8(cp949ToUtf8(lemmaWithoutSense(m0)));
  if (t.empty() || lemma.empty() || !isSyllable(t[0])) return out;
  // A sense-numbered ending would lose its number below.
  if (lemmaWithoutSense(m0) + "/" + m0.tag != m0.text) return out;
  // Undoes syllable(): 은 is 0xC740, idx 6976, which splits into l 11, v 18 and f 4.
  const int idx = static_cast<int>(t[0] - kSyllableBase);
  const int l = idx / (21 * 28), v = (idx / 28) % 21, f = idx % 28;
  const std::u32string rest = t.substr(1);
  const std::u32string ha(1, syllable(kHieut, kA, 0));
  auto emit = [&](const std::u32string& surface, const std::u32string& firstLemma, bool shared) {
    // Empty when the ending was nothing but the dropped 으; a form without a first ending is not
    // offered.
    if (firstLemma.empty()) return;
    std::string a;
    std::string lemmaCp;
    if (!toCp949(encodeUtf8(firstLemma) + "/", lemmaCp)) return;
    a = lemmaCp;
    a += m0.tag;
    for (std::size_t k = 1; k < endings.size(); ++k) a += "+" + endings[k].text;
    std::string s;
    if (!toCp949(encodeUtf8(surface), s)) return;
    out.push_back({std::move(s), std::move(a), shared});
  };
  // The first syllable is rewritten in surface and lemma alike, so both must start the same;
  // otherwise the branches that change it give no form.
  const bool spelled = lemma[0] == t[0];
  if (l == kIeung && (v == kA || v == kEo)) {
    if (!spelled) return out;
    // 하 + 아/어 is written 여: contracted 해 or uncontracted 하여.
    std::u32string yeo = std::u32string(1, syllable(kIeung, kYeo, f)) + lemma.substr(1);
    // The final f is carried along: 었다 with 었/EP+다/EF gives 했다 and 하였다, both analysed 였/EP+다/EF.
    emit(std::u32string(1, syllable(kHieut, kAe, f)) + rest, yeo, true);
    emit(ha + syllable(kIeung, kYeo, f) + rest, yeo, false);
  } else if (l == kIeung && v == kEu) {
    if (!spelled) return out;
    if (f == 0) {
      emit(ha + rest, lemma.substr(1), false);
    } else if (char32_t j = finalJamo(f)) {
      // The final moves under 하 and leads the lemma as a jamo: 을게 becomes 할게 with ㄹ게. Finals that
      // finalJamo does not list give nothing.
      emit(std::u32string(1, syllable(kHieut, kA, f)) + rest, j + lemma.substr(1), true);
    }
  } else if (l == kSios && v == kEu && f == 17) {
    if (!spelled) return out;
    emit(std::u32string(1, syllable(kHieut, kA, 17)) + rest, char32_t{0x3142} + lemma.substr(1),
         true);
  } else if (l != kIeung) {
    // Surface and lemma stay whole, so no spelling check is needed. A tail opening with ㅇ and
    // another vowel, such as 이, yields no form.
    emit(ha + t, lemma, false);
  }
  return out;
}

std::string firstMorphemeOf(std::string_view a) {
  if (a.empty()) return {};
  // The first character belongs to the lemma, so skipping it keeps a lemma of + from ending the
  // scan: +/SW+3/SN gives +/SW.
  std::size_t i = static_cast<unsigned char>(a[0]) >= 0x80 ? 2 : 1;
  while (i < a.size()) {
    if (static_cast<unsigned char>(a[i]) >= 0x80) {
      i += 2;
      continue;
    }
    if (a[i] == '+') return std::string(a.substr(0, i));
    ++i;
  }
  return std::string(a);
}

std::string lastMorphemeOf(std::string_view a) {
  // Scans back for a separator and stops before index 0, since a + there can only be a lemma and
  // a[i - 1] must exist.
  for (std::size_t i = a.size(); i-- > 1;) {
    if (a[i] != '+') continue;
    if (static_cast<unsigned char>(a[i - 1]) >= 0x80) continue;
    // This + is itself the lemma of a symbol: in 3/SN++/SW the second + is skipped and the first
    // one splits, giving +/SW.
    if (i + 2 < a.size() && a[i + 1] == '/' && a[i + 2] == 'S') continue;
    return std::string(a.substr(i + 1));
  }
  return std::string(a);
}

std::string tagOf(std::string_view m) {
  // The last slash is the one before the tag even when the lemma is a slash: //SP gives SP.
  // Without a slash the result is empty.
  std::size_t s = m.rfind('/');
  return s == std::string_view::npos ? std::string() : std::string(m.substr(s + 1));
}

// Stops at the first ASCII byte, so both the slash and a sense number end the stem: 하__01/VV gives
// 하.
std::string verbStemOf(std::string_view text) {
  std::size_t i = 0;
  while (i + 1 < text.size() && static_cast<unsigned char>(text[i]) >= 0x80) i += 2;
  return std::string(text.substr(0, i));
}

std::string firstBytes(std::string_view s, std::size_t n) { return std::string(s.substr(0, n)); }
std::string lastBytes(std::string_view s, std::size_t n) {
  // Without the size test the unsigned subtraction would wrap and substr would throw.
  return std::string(s.size() <= n ? s : s.substr(s.size() - n));
}

}  // namespace pramek::builder

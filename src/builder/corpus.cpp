/*
 * Turns CoNLL-U text into sentences of eojeol with Sejong-tagged morphemes, and works out which
 * texts and files are held out of training. readConllu gathers token lines in one SentenceBuilder
 * until a blank line, a new comment block or the end of input; finishSentence then resolves the
 * heads, counts the outcome and resets the builder. Sejong lines carry their tags ready made,
 * while Kaist lines pass through parseKaistColumn, convertKaist and then the optional
 * segmentation, in that order. Malformed lines are counted by reason in ReadStats and normally
 * cost the whole sentence.
 */
#include "builder/corpus.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "builder/convention.h"
#include "text/codepage.h"

namespace pramek::builder {

void ReadStats::add(const ReadStats& o) {
  sentences += o.sentences;
  eojeol += o.eojeol;
  for (const auto& [k, v] : o.skipped) skipped[k] += v;
}

namespace {

const std::set<std::string, std::less<>>& sejongTags() {
  static const std::set<std::string, std::less<>> tags = {
      "NNG", "NNP", "NNB", "NP",  "NR",  "VV",  "VA",  "VX",  "VCP", "VCN", "MM",  "MAG",
      "MAJ", "IC",  "JKS", "JKC", "JKG", "JKO", "JKB", "JKV", "JKQ", "JX",  "JC",  "EP",
      "EF",  "EC",  "ETN", "ETM", "XPN", "XSN", "XSV", "XSA", "XR",  "SF",  "SP",  "SS",
      "SE",  "SO",  "SW",  "SL",  "SH",  "SN",  "NA",  "NF",  "NV"};
  return tags;
}

// Keeps empty fields, so nine tabs give ten columns even when some are blank; the column check in
// readConllu relies on that.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> cols;
  std::size_t start = 0;
  while (true) {
    std::size_t t = line.find('\t', start);
    if (t == std::string::npos) {
      cols.push_back(line.substr(start));
      break;
    }
    cols.push_back(line.substr(start, t - start));
    start = t + 1;
  }
  return cols;
}

// Splits "a+b+c" on '+', but a '+' that is a morpheme of its own ("+" in "1+1") stays:
// an empty piece next to a '+' is rejoined into a "+" lemma.
std::vector<std::string> splitPlus(const std::string& s) {
  std::vector<std::string> raw;
  std::size_t start = 0;
  while (true) {
    std::size_t p = s.find('+', start);
    if (p == std::string::npos) {
      raw.push_back(s.substr(start));
      break;
    }
    raw.push_back(s.substr(start, p - start));
    start = p + 1;
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < raw.size(); ++i) {
    // For "1+++1" the pieces are "1", "", "", "1": the two empty ones become a single "+" lemma
    // and the result is 1, +, 1. A lone empty piece is passed on as it is, and readConllu then
    // reports it as an empty lemma or an unknown tag.
    if (raw[i].empty() && i + 1 < raw.size() && raw[i + 1].empty()) {
      out.push_back("+");
      ++i;
    } else {
      out.push_back(raw[i]);
    }
  }
  return out;
}

// Walks byte by byte rather than by character. That cannot misfire inside a character, because
// UTF-8 continuation bytes lie in 0x80..0xBF and so never look like the lead bytes tested here.
bool hasHangul(std::string_view s) {
  // U+AC00..U+D7A3 and the compatibility jamo U+3131..U+318E in UTF-8.
  for (std::size_t i = 0; i + 2 < s.size(); ++i) {
    auto c0 = static_cast<unsigned char>(s[i]);
    if (c0 >= 0xEA && c0 <= 0xED && i + 2 < s.size()) {
      unsigned cp = ((c0 & 0x0F) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                    (static_cast<unsigned char>(s[i + 2]) & 0x3F);
      if (cp >= 0xAC00 && cp <= 0xD7A3) return true;
    }
    if (c0 == 0xE3 && i + 2 < s.size()) {
      unsigned cp = ((c0 & 0x0F) << 12) | ((static_cast<unsigned char>(s[i + 1]) & 0x3F) << 6) |
                    (static_cast<unsigned char>(s[i + 2]) & 0x3F);
      if (cp >= 0x3131 && cp <= 0x318E) return true;
    }
  }
  return false;
}

// KAIST tag -> Sejong tag where the lemma does not matter.
const std::unordered_map<std::string, std::string>& kaistTable() {
  // convertKaist looks a tag up here first and may then override the result by lemma or context. A
  // tag without an entry makes the conversion fail, so a new KAIST tag has to be added here before
  // its sentences can be read.
  static const std::unordered_map<std::string, std::string> t = {
      {"ncn", "NNG"},  {"ncpa", "NNG"}, {"ncps", "NNG"}, {"ncr", "NNG"}, {"nq", "NNP"},
      {"nbn", "NNB"},  {"nbu", "NNB"},  {"nbs", "NNB"},  {"npp", "NP"},  {"npd", "NP"},
      {"nnc", "NR"},   {"nno", "NR"},   {"pvg", "VV"},   {"pvd", "VV"},  {"paa", "VA"},
      {"pad", "VA"},   {"px", "VX"},    {"mag", "MAG"},  {"mad", "MAG"}, {"maj", "MAJ"},
      {"mmd", "MM"},   {"mma", "MM"},   {"ii", "IC"},    {"jcs", "JKS"}, {"jcc", "JKC"},
      {"jcm", "JKG"},  {"jco", "JKO"},  {"jca", "JKB"},  {"jcv", "JKV"}, {"jcr", "JKQ"},
      {"jct", "JKB"},  {"jcj", "JC"},   {"jxc", "JX"},   {"jxf", "JX"},  {"jxt", "JX"},
      {"jp", "VCP"},   {"ep", "EP"},    {"ef", "EF"},    {"ecc", "EC"},  {"ecs", "EC"},
      {"ecx", "EC"},   {"etm", "ETM"},  {"etn", "ETN"},  {"xp", "XPN"},  {"xsn", "XSN"},
      {"xsv", "XSV"},  {"xsm", "XSA"},  {"xsa", "XSA"},  {"sf", "SF"},   {"sp", "SP"},
      {"sl", "SS"},    {"sr", "SS"},    {"sd", "SO"},    {"se", "SE"},   {"su", "SW"},
      {"sy", "SW"},    {"f", "SL"}};
  return t;
}

// In kaistTable the tags that begin with 's' are exactly the punctuation and symbol tags, so the
// first letter is enough.
bool isKaistSymbolTag(std::string_view t) { return !t.empty() && t[0] == 's'; }

// Morphemes "a/t+b/u" of KAIST column 10; a lemma may itself be "+" or contain '/'.
bool parseKaistColumn(const std::string& col, std::vector<CorpusMorpheme>& out) {
  out.clear();
  std::size_t i = 0;
  while (i < col.size()) {
    // The tag is lower-case letters after the last '/' before the next "+x" boundary.
    // Scan for "/tag" followed by '+' or the end.
    std::size_t j = i + 1;  // a lemma has at least one byte
    bool found = false;
    while (j < col.size()) {
      if (col[j] == '/') {
        std::size_t k = j + 1;
        while (k < col.size() && col[k] >= 'a' && col[k] <= 'z') ++k;
        // Requiring at least one letter keeps tags non-empty, which lets readConllu look at the
        // first character of a tag unchecked.
        if (k > j + 1 && (k == col.size() || col[k] == '+')) {
          out.push_back({col.substr(i, j - i), col.substr(j + 1, k - j - 1)});
          i = k == col.size() ? k : k + 1;
          found = true;
          break;
        }
      }
      ++j;
    }
    // Leftover text without a tag fails the whole column; out may then hold the morphemes read so
    // far and should not be used.
    if (!found) return false;
  }
  return !out.empty();
}

// State of the sentence being read. Opening marks wait in the pending fields until the next word
// arrives, because the eojeol they belong to does not exist yet.
struct SentenceBuilder {
  CorpusSentence s;
  bool bad = false;
  bool any = false;
  // Kaist only: tokens waiting to be attached.
  std::string pendingSurface;
  std::vector<CorpusMorpheme> pendingMorphemes;
  std::vector<std::pair<int, int>> pendingTokens;
  bool lastSpaceAfter = true;
  bool lastCloser = false;  // Kaist: the previous token was a closing or final mark
  // Token id -> eojeol index, and (eojeol index, head token id) per token in order.
  std::map<int, int> tokenEojeol;
  std::vector<std::pair<int, int>> tokenHeads;
  // The index may name an eojeol that is about to be pushed, so indices are checked only in
  // resolveHeads, once the sentence is complete.
  void noteToken(int id, int head, int eojeolIndex) {
    tokenEojeol[id] = eojeolIndex;
    tokenHeads.push_back({eojeolIndex, head});
  }
  // Turns token heads into eojeol heads. Within an eojeol the first token, in the order noted,
  // whose head is the root or lies in another eojeol decides; links inside the eojeol are passed
  // over. If tokens 1 and 2 form one eojeol, 1 depends on 2 and 2 on 5, the eojeol gets the one
  // holding token 5.
  void resolveHeads() {
    std::vector<bool> done(s.eojeol.size(), false);
    for (const auto& [e, head] : tokenHeads) {
      if (e < 0 || static_cast<std::size_t>(e) >= s.eojeol.size() || done[e]) continue;
      if (head == 0) {
        s.eojeol[e].head = -1;
        done[e] = true;
        continue;
      }
      auto it = tokenEojeol.find(head);
      // A head that was never noted, or one in the same eojeol, leaves the choice to a later
      // token; if none settles it, head stays -1.
      if (it == tokenEojeol.end() || it->second == e) continue;
      s.eojeol[e].head = it->second;
      done[e] = true;
    }
  }
};

void finishSentence(SentenceBuilder& b, std::vector<CorpusSentence>& out, ReadStats& stats) {
  // Nothing was gathered since the last reset, so repeated blank lines are not counted as empty
  // sentences.
  if (!b.any) return;
  if (!b.pendingSurface.empty()) {
    // An opening symbol at the very end goes with the eojeol before it.
    const int index = b.s.eojeol.empty() ? 0 : static_cast<int>(b.s.eojeol.size()) - 1;
    for (const auto& [id, head] : b.pendingTokens) b.noteToken(id, head, index);
    if (!b.s.eojeol.empty()) {
      b.s.eojeol.back().surface += b.pendingSurface;
      for (auto& m : b.pendingMorphemes) b.s.eojeol.back().morphemes.push_back(m);
    } else {
      b.s.eojeol.push_back({b.pendingSurface, b.pendingMorphemes, -1});
    }
  }
  // Has to follow the handling of pending marks, since that may add the eojeol the noted indices
  // point to.
  b.resolveHeads();
  if (b.bad) {
    stats.skip("sentence dropped");
  } else if (b.s.eojeol.empty()) {
    stats.skip("empty sentence");
  } else {
    stats.sentences += 1;
    stats.eojeol += static_cast<int64_t>(b.s.eojeol.size());
    out.push_back(std::move(b.s));
  }
  // The reset also clears bad and the pending fields, so a dropped sentence does not affect the
  // next one.
  b = SentenceBuilder{};
}

}  // namespace

bool recoverEnding(const std::string& form, std::vector<std::string>& lemmas,
                   std::size_t tagCount) {
  // Lemmas is changed only on success, when exactly one ending is appended; every false return
  // leaves it as it was.
  if (lemmas.size() != 1 || tagCount != 2 || lemmas[0].empty()) return false;
  const std::u16string stem = utf8ToUtf16(lemmas[0]), surface = utf8ToUtf16(form);
  if (stem.size() > surface.size()) return false;
  const std::size_t last = stem.size() - 1;
  // All syllables before the stem's last must match the surface exactly; only the last one may
  // differ, in the ways tested below.
  if (surface.compare(0, last, stem, 0, last) != 0) return false;
  const char16_t s = stem[last], f = surface[last];
  std::u16string ending;
  auto syllable = [](char16_t c) { return c >= 0xAC00 && c <= 0xD7A3; };
  if (s == f) {
    // Hangul syllables with the same initial and vowel sit in blocks of 28, the first having no
    // final consonant. A stem syllable at a block start and a surface syllable 1 to 27 above it
    // therefore differ only by an added final.
    ending = surface.substr(stem.size());
  } else if (syllable(s) && syllable(f) && (s - 0xAC00) % 28 == 0 && f - s > 0 && f - s < 28) {
    // Compatibility jamo of the final consonants, in their order after the syllable base.
    static const char16_t finals[] = u"ㄱㄲㄳㄴㄵㄶㄷㄹㄺㄻㄼㄽㄾㄿㅀㅁㅂㅄㅅㅆㅇㅈㅊㅋㅌㅍㅎ";
    // For 한다 with stem 하 the distance from 하 to 한 is 4, so finals[3] gives ㄴ and the ending
    // becomes ㄴ다.
    ending.assign(1, finals[f - s - 1]);
    ending.append(surface, stem.size());
  } else if (s == u'하' && f == u'해') {
    ending.assign(1, u'여');
    ending.append(surface, stem.size());
  } else {
    return false;
  }
  // A surface equal to the stem shows no ending, and an empty lemma would be rejected by the
  // caller anyway.
  if (ending.empty()) return false;
  lemmas.push_back(utf16ToUtf8(ending));
  return true;
}

bool isSejongTag(const std::string& tag) { return sejongTags().count(tag) != 0; }

// Walks the morphemes left to right; several rules merge into out.back() or emit two morphemes, so
// out need not line up with kaist. On false it holds only what was converted before the unknown
// tag.
bool convertKaist(const std::vector<CorpusMorpheme>& kaist, std::vector<CorpusMorpheme>& out,
                  std::string* reason, const std::string& form) {
  out.clear();
  static const std::set<std::string, std::less<>> numeralDeterminers = {
      "한", "두", "세", "네", "서", "석", "너", "넉", "댓", "몇"};
  for (std::size_t i = 0; i < kaist.size(); ++i) {
    const auto& m = kaist[i];
    auto it = kaistTable().find(m.tag);
    if (it == kaistTable().end()) {
      if (reason) *reason = "tag outside tag set";
      return false;
    }
    std::string tag = it->second;
    // Numerals written without Hangul, such as 3, become SN, while spelled-out ones such as 셋 keep
    // NR.
    if ((m.tag == "nnc" || m.tag == "nno") && !hasHangul(m.lemma)) tag = "SN";
    // 한, 두 ... standing alone before a counter are determiners.
    if (m.tag == "nnc" && numeralDeterminers.count(m.lemma) &&
        (kaist.size() == 1 || (i + 1 < kaist.size() && kaist[i + 1].tag.rfind("nb", 0) == 0)))
      tag = "MM";
    if (m.lemma == "아니" && (m.tag == "paa" || m.tag == "pvg")) tag = "VCN";
    // 되다 after -게 is a main verb in the Sejong set.
    if (m.lemma == "되" && m.tag == "px") tag = "VV";
    // Adverbs made with 이 from an adjective: 같/paa+이/ecs -> 같이/MAG.
    // An irregular stem changes its spelling (다르+이 is 달리, 가깝+이 가까이): the
    // adverb opening the word is then the surface less what follows it.
    if (m.lemma == "이" && m.tag == "ecs" && i > 0 && kaist[i - 1].tag == "paa" && !out.empty()) {
      std::string adverb = out.back().lemma + m.lemma;
      // Only an adverb that opens the word can be read off the surface, since otherwise the text
      // before it would be included. For 달리도 from 다르+이+도 the joined 다르이 does not match, so the
      // trailing 도 is removed and 달리 remains. If the rest does not match the end of the form, the
      // plain join is kept.
      if (i == 1 && !form.empty() && form.compare(0, adverb.size(), adverb) != 0) {
        std::string rest;
        for (std::size_t k = i + 1; k < kaist.size(); ++k) rest += kaist[k].lemma;
        if (form.size() > rest.size() &&
            form.compare(form.size() - rest.size(), rest.size(), rest) == 0)
          adverb = form.substr(0, form.size() - rest.size());
      }
      out.back().lemma = adverb;
      out.back().tag = "MAG";
      continue;
    }
    // A quotative 고 right after an ending belongs to it: 한다+고 -> 한다고/EC.
    if (m.tag == "jcr" && (m.lemma == "고" || m.lemma == "라고") && !out.empty() &&
        (out.back().tag == "EF" || out.back().tag == "EC")) {
      // Tests the converted tag in out.back(), so it also applies when the ending before it was
      // itself the result of a merge.
      out.back().lemma += m.lemma;
      out.back().tag = "EC";
      continue;
    }
    // 건 and 걸 are 것 with the jamo particle: 것+은 and 것+을 only where the surface
    // spells them out.
    if ((m.lemma == "은" || m.lemma == "을") && (m.tag == "jxt" || m.tag == "jco") &&
        !out.empty() && (out.back().lemma == "것" || out.back().lemma == "거") &&
        !form.empty() && form.find(out.back().lemma + m.lemma) == std::string::npos &&
        form.find(m.lemma == "은" ? "건" : "걸") != std::string::npos) {
      // With 것/nbn+은/jxt the form 건 gives 것/NNB+ㄴ/JX, while the form 것은 keeps 은/JX. Without a form
      // the particle is left as it is.
      out.push_back({m.lemma == "은" ? "ㄴ" : "ㄹ", tag});
      continue;
    }
    // A quotative 라고 straight after a noun has dropped the copula: N+이/VCP+라고/EC.
    if (m.tag == "jcr" && m.lemma == "라고" && i > 0 &&
        kaist[i - 1].tag.rfind('n', 0) == 0) {
      // Looks at the KAIST tag rather than the converted one, so pronouns, numerals and bound
      // nouns count as nouns here too.
      out.push_back({"이", "VCP"});
      out.push_back({"라고", "EC"});
      continue;
    }
    // The table's SL for f and SW for su suit only text without Hangul, hence these two overrides
    // by lemma.
    if (m.tag == "f" && hasHangul(m.lemma)) tag = "NNG";
    if (m.tag == "su" && hasHangul(m.lemma)) tag = "NNB";
    // The adverb suffix: 깨끗/ncps+히/xsa is the one adverb 깨끗히 in the Sejong set.
    if (m.tag == "xsa" && !out.empty()) {
      // The merge leaves the table's XSA for xsa in use only when the suffix opens the token and
      // has nothing to join.
      out.back().lemma += m.lemma;
      out.back().tag = "MAG";
      continue;
    }
    out.push_back({m.lemma, tag});
  }
  return true;
}

std::vector<CorpusSentence> readConllu(std::istream& in, CorpusFormat format, ReadStats& stats,
                                       const std::string& idPrefix, bool keepUnreadable,
                                       const SegmentationEvidence* segmentation) {
  std::vector<CorpusSentence> out;
  SentenceBuilder b;
  std::string line;
  int64_t counter = 0;
  while (std::getline(in, line)) {
    // Files are opened in binary mode, so the '\r' of CRLF line ends arrives here; left in place,
    // it would hide blank lines and stick to the last column.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      finishSentence(b, out, stats);
      continue;
    }
    if (line[0] == '#') {
      // A comment after tokens starts a new sentence even when the blank line between them is
      // absent.
      if (b.any && !b.s.eojeol.empty()) finishSentence(b, out, stats);
      b.any = true;
      if (line.rfind("# sent_id = ", 0) == 0) {
        b.s.id = idPrefix + line.substr(12);
      } else if (line.rfind("# text = ", 0) == 0) {
        b.s.text = line.substr(9);
      } else if (format == CorpusFormat::Kaist && b.s.text.empty() && line.size() > 2) {
        b.s.text = line.substr(2);
      }
      continue;
    }
    if (!b.any) b.any = true;
    // The number is taken before the line is checked, so a sentence dropped later still uses up
    // its number and the ids of the following ones do not shift.
    if (b.s.id.empty()) b.s.id = idPrefix + std::to_string(++counter);
    // The rest of a dropped sentence is skipped unread, so its later lines add no further reasons
    // to the counts.
    if (b.bad) continue;
    auto cols = splitTabs(line);
    // This and the empty-form check drop the sentence even with keepUnreadable, since there is no
    // dependable surface to keep.
    if (cols.size() != 10) {
      stats.skip("wrong column count");
      b.bad = true;
      continue;
    }
    // Multiword-token ranges (1-2) and empty nodes (1.1) carry no analysis of their own.
    if (cols[0].find('-') != std::string::npos || cols[0].find('.') != std::string::npos)
      continue;
    const std::string& form = cols[1];
    const int tokenId = std::atoi(cols[0].c_str());
    // The two layouts hold the head in different columns. Text that is not a number becomes 0,
    // which resolveHeads takes for the root.
    const int headId = std::atoi(cols[format == CorpusFormat::Sejong ? 6 : 5].c_str());
    if (form.empty() || form == "_") {
      stats.skip("empty form");
      b.bad = true;
      continue;
    }
    std::vector<CorpusMorpheme> ms;
    if (format == CorpusFormat::Sejong) {
      std::vector<std::string> lemmas, tags = splitPlus(cols[4]);
      // With a single tag the lemma is not cut, so one such as C++ survives whole.
      lemmas = tags.size() == 1 ? std::vector<std::string>{cols[2]} : splitPlus(cols[2]);
      const char* problem = nullptr;
      // recoverEnding also repairs lemmas: when it succeeds there are two lemmas for two tags, and
      // the loop below can index both lists together.
      if (lemmas.size() != tags.size() && !recoverEnding(form, lemmas, tags.size()))
        problem = "lemma/tag count mismatch";
      for (std::size_t i = 0; !problem && i < tags.size(); ++i) {
        if (!isSejongTag(tags[i]))
          problem = "tag outside tag set";
        else if (lemmas[i].empty())
          problem = "empty lemma";
        else
          ms.push_back({lemmas[i], tags[i]});
      }
      if (problem) {
        stats.skip(problem);
        if (!keepUnreadable) {
          b.bad = true;
          continue;
        }
        stats.skip("eojeol kept unreadable");
        // Morphemes accepted before the bad one are discarded, so that no partial analysis passes
        // for a full one.
        ms.clear();
      }
      const bool unreadable = problem != nullptr;
      // lastSpaceAfter still describes the previous token here; it is updated for the next one
      // after this token has been placed.
      if (b.lastSpaceAfter || b.s.eojeol.empty()) {
        // A word split by a typing space: the analysis of the first part spans both.
        if (unreadable && cols[7] == "goeswith" && !b.s.eojeol.empty())
          b.s.eojeol.back().unreadable = true;
        b.s.eojeol.push_back({form, std::move(ms), -1, unreadable});
      } else {
        b.s.eojeol.back().surface += form;
        for (auto& m : ms) b.s.eojeol.back().morphemes.push_back(std::move(m));
        // One unreadable part marks the joined eojeol, which may still hold morphemes of its
        // readable parts, so check the flag and not whether the list is empty.
        if (unreadable) b.s.eojeol.back().unreadable = true;
      }
      b.noteToken(tokenId, headId, static_cast<int>(b.s.eojeol.size()) - 1);
      b.lastSpaceAfter = cols[9].find("SpaceAfter=No") == std::string::npos;
    } else {
      std::vector<CorpusMorpheme> raw;
      if (!parseKaistColumn(cols[9], raw)) {
        stats.skip("unreadable morpheme column");
        b.bad = true;
        continue;
      }
      std::string reason;
      if (!convertKaist(raw, ms, &reason, form)) {
        stats.skip(reason);
        b.bad = true;
        continue;
      }
      // Runs after the conversion because the evidence is in Sejong tags. The spacing decisions
      // below use raw, which keeps the KAIST tags.
      if (segmentation) applySegmentation(ms, *segmentation, form);
      bool allSymbols = true;
      bool opening = false;
      for (const auto& m : raw) {
        if (!isKaistSymbolTag(m.tag)) allSymbols = false;
      }
      // parseKaistColumn succeeds only with at least one morpheme, so back() and front() are valid
      // here.
      if (allSymbols) opening = raw.back().tag == "sl";
      // A particle or ending after a closing mark continues that eojeol ('로만'이라고).
      const std::string& t0 = raw.front().tag;
      // Computed before lastCloser is overwritten below, since it asks about the previous token.
      // The copula tag jp also begins with 'j', so 이 after a closing quote is joined as well.
      bool continues = !allSymbols && b.lastCloser && b.pendingSurface.empty() &&
                       !b.s.eojeol.empty() &&
                       (t0[0] == 'j' || t0[0] == 'e' || t0.rfind("xs", 0) == 0);
      b.lastCloser = allSymbols && !opening;
      if (continues) {
        b.s.eojeol.back().surface += form;
        for (auto& m : ms) b.s.eojeol.back().morphemes.push_back(std::move(m));
        b.noteToken(tokenId, headId, static_cast<int>(b.s.eojeol.size()) - 1);
      } else if (allSymbols && opening) {
        // The tokens are noted later, when the index of the eojeol that takes the mark is known.
        b.pendingTokens.push_back({tokenId, headId});
        b.pendingSurface += form;
        for (auto& m : ms) b.pendingMorphemes.push_back(std::move(m));
      } else if (allSymbols && !b.s.eojeol.empty() && b.pendingSurface.empty()) {
        b.s.eojeol.back().surface += form;
        for (auto& m : ms) b.s.eojeol.back().morphemes.push_back(std::move(m));
        b.noteToken(tokenId, headId, static_cast<int>(b.s.eojeol.size()) - 1);
      } else {
        // The size before the push is the index the new eojeol will have. Pending marks are noted
        // first, in text order, so resolveHeads considers their heads before that of the word.
        const int index = static_cast<int>(b.s.eojeol.size());
        for (const auto& [id, head] : b.pendingTokens) b.noteToken(id, head, index);
        b.pendingTokens.clear();
        b.noteToken(tokenId, headId, index);
        CorpusEojeol e{b.pendingSurface + form, std::move(b.pendingMorphemes), -1};
        for (auto& m : ms) e.morphemes.push_back(std::move(m));
        b.pendingSurface.clear();
        // The list was moved from above, which leaves its content unspecified, so it is cleared
        // before reuse.
        b.pendingMorphemes.clear();
        b.s.eojeol.push_back(std::move(e));
      }
    }
  }
  // Delivers the last sentence of input that does not end in a blank line.
  finishSentence(b, out, stats);
  return out;
}

std::string sentenceIdPrefix(const std::string& path, CorpusFormat format) {
  if (format != CorpusFormat::Kaist) return "";
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is used as
  // the name.
  std::string stem = path.substr(path.find_last_of('/') + 1);
  if (auto dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
  return stem + ":";
}

// Appends to out without clearing it, so several files can be gathered in one vector. When the
// file cannot be opened, out and stats stay untouched.
bool readConlluFile(const std::string& path, CorpusFormat format,
                    std::vector<CorpusSentence>& out, ReadStats& stats, std::string* error,
                    bool keepUnreadable) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  const SegmentationEvidence* segmentation =
      format == CorpusFormat::Kaist ? evidenceForKaistFile(path) : nullptr;
  auto got = readConllu(in, format, stats, sentenceIdPrefix(path, format), keepUnreadable,
                        segmentation);
  for (auto& s : got) out.push_back(std::move(s));
  return true;
}

// Built from the surfaces and not from the "# text" line, so two sentences compare equal only if
// their eojeol are spaced and spelled alike.
std::string sentenceText(const CorpusSentence& s) {
  std::string t;
  for (const auto& e : s.eojeol) {
    if (!t.empty()) t += ' ';
    t += e.surface;
  }
  return t;
}

std::vector<std::string> splitOn(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // An empty string gives one empty field, and a trailing separator gives an empty last field.
  while (true) {
    std::size_t p = s.find(sep, start);
    out.push_back(s.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return out;
}

// The names are appended directly, so gsdDir has to end in a slash. A file that cannot be opened
// adds no texts and raises no error. Compare against this set with sentenceText, which made its
// entries.
std::unordered_set<std::string> gsdHeldOutTexts(const std::string& gsdDir) {
  std::vector<CorpusSentence> held;
  ReadStats scratch;  // held-out sentences are read only to be excluded
  readConlluFile(gsdDir + "ko-gsd-ud-dev.conllu", CorpusFormat::Sejong, held, scratch, nullptr);
  readConlluFile(gsdDir + "ko-gsd-ud-test.conllu", CorpusFormat::Sejong, held, scratch, nullptr);
  std::unordered_set<std::string> texts;
  for (const auto& s : held) texts.insert(sentenceText(s));
  return texts;
}

std::vector<std::string> kaistTrainingFiles(const std::string& kaistDir) {
  namespace fs = std::filesystem;
  std::set<std::string> excluded;
  // The lists name documents without an extension, matching the stem tested below; a list that
  // cannot be opened excludes nothing.
  for (const char* list : {"ud-dev-docs.txt", "ud-test-docs.txt"}) {
    std::ifstream in(kaistDir + list);
    std::string doc;
    while (in >> doc) excluded.insert(doc);
  }
  std::vector<std::string> files;
  std::error_code ec;
  // With the error code, a folder that cannot be opened gives an empty range instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(kaistDir, ec)) {
    if (entry.path().extension() != ".conllu") continue;
    if (excluded.count(entry.path().stem().string())) continue;
    files.push_back(entry.path().string());
  }
  // Directory order is unspecified, so sorting keeps the training order the same from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace pramek::builder

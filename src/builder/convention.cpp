/*
 * Learns from Sejong-style analyses how nouns and verbs are divided into morphemes, and re-divides
 * the morphemes of other text to match. SegmentationEvidence is filled through addSejong and
 * addLexicalised, then finish must run once, since it adds to counts that the affix rule compares.
 * After that applySegmentation edits one eojeol in place, trying at each position to join nouns,
 * then to join a verb with its auxiliary, then to cut a noun. evidenceForKaistFile builds the
 * evidence from the files of a data folder and keeps one result per folder, shared by later
 * callers.
 */
#include "builder/convention.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "builder/normalize.h"
#include "text/codepage.h"

namespace pramek::builder {

namespace {

// The tags that may take part in a noun run. This is wider than isNoun, so numerals, bound nouns,
// affixes and determiners do not break a run although they are not counted as nouns.
bool isNominal(const std::string& t) {
  return t == "NNG" || t == "NNP" || t == "NNB" || t == "NR" || t == "XPN" || t == "XSN" ||
         t == "MM";
}

bool isNoun(const std::string& t) { return t == "NNG" || t == "NNP"; }

// True for precomposed Hangul syllables only. An empty string, a lone jamo, a digit or a Latin
// letter gives false. initialOf relies on this test, since its arithmetic means nothing outside
// that range.
bool syllablesOnly(const std::u16string& u) {
  if (u.empty()) return false;
  for (char16_t c : u)
    if (c < 0xAC00 || c > 0xD7A3) return false;
  return true;
}

// Verb or adjective + 아/어/여 + auxiliary, the chain KAIST writes for many verbs.
bool isChain(const std::vector<CorpusMorpheme>& ms, std::size_t i) {
  // Tested first because the lines below read two morphemes ahead.
  if (i + 2 >= ms.size()) return false;
  const auto& e = ms[i + 1];
  return (ms[i].tag == "VV" || ms[i].tag == "VA") && e.tag == "EC" &&
         (e.lemma == "아" || e.lemma == "어" || e.lemma == "여") && ms[i + 2].tag == "VX" &&
         syllablesOnly(utf8ToUtf16(ms[i + 2].lemma));
}

// Each initial consonant spans 588 code points, 21 vowels times 28 finals. For 이, U+C774, the
// offset is 7028, and 7028 / 588 gives 11, the silent initial.
char16_t initialOf(char16_t syllable) { return static_cast<char16_t>((syllable - 0xAC00) / 588); }
constexpr char16_t kSilentInitial = 11;  // ㅇ: 어, 아, 와, 워 spelled apart from the verb

// The map must not be empty. On a tie the first key in order wins, so NNG 3 and NNP 3 gives NNG.
// The result refers into the map and lives as long as its entry.
const std::string& mostFrequent(const std::map<std::string, int64_t>& counts) {
  auto best = counts.begin();
  for (auto it = counts.begin(); it != counts.end(); ++it)
    if (it->second > best->second) best = it;
  return best->first;
}

}  // namespace

// Expects the morphemes of one eojeol in order. It passes over them twice: once for verbs and
// their auxiliary chains, once for runs of noun-like morphemes.
void SegmentationEvidence::addSejong(const std::vector<CorpusMorpheme>& ms) {
  for (std::size_t i = 0; i < ms.size(); ++i) {
    const auto& m = ms[i];
    if ((m.tag == "VV" || m.tag == "VA") && syllablesOnly(utf8ToUtf16(m.lemma))) {
      verbs_[m.lemma][m.tag] += 1;
      // The linking ending is left out of the key: 이루/VV 어/EC 지/VX counts under 이루+지. wholeVerb
      // builds the same key, so the two must change together.
      if (isChain(ms, i)) chains_[m.lemma + "+" + ms[i + 2].lemma] += 1;
    }
  }
  std::size_t a = 0;
  while (a < ms.size()) {
    if (!isNominal(ms[a].tag) || !syllablesOnly(utf8ToUtf16(ms[a].lemma))) {
      ++a;
      continue;
    }
    std::size_t b = a + 1;
    while (b < ms.size() && isNominal(ms[b].tag) && syllablesOnly(utf8ToUtf16(ms[b].lemma))) ++b;
    // Records every span of up to four morphemes in the run under its joined text. 객관/NNG 성/XSN
    // gives 객관 as 객관/NNG, 객관성 as 객관/NNG+성/XSN, and 성 as 성/XSN. An analysis without '+' therefore
    // means written whole, which asWritten and joined depend on. joined looks no further than four
    // pieces for the same reason.
    for (std::size_t i = a; i < b; ++i) {
      std::string key, analysis;
      for (std::size_t j = i; j < b && j < i + 4; ++j) {
        key += ms[j].lemma;
        if (j > i) analysis += '+';
        analysis += ms[j].lemma + "/" + ms[j].tag;
        writes_[key][analysis] += 1;
      }
      const auto& m = ms[i];
      if (isNoun(m.tag)) nouns_[m.lemma][m.tag] += 1;
      // An affix or a one-syllable noun written apart from the noun it attaches to.
      const bool oneSyllable = utf8ToUtf16(m.lemma).size() == 1;
      // The first number of each pair counts uses apart from a noun, and finish fills in the
      // second. Testing i > a keeps the look back inside the run.
      if (i > a && isNoun(ms[i - 1].tag) && (m.tag == "XSN" || (m.tag == "NNG" && oneSyllable)))
        suffix_[m.lemma + "/" + m.tag].first += 1;
      if (i + 1 < b && isNoun(ms[i + 1].tag) && m.tag == "XPN")
        prefix_[m.lemma + "/" + m.tag].first += 1;
    }
    a = b;
  }
}

void SegmentationEvidence::addLexicalised(const std::string& lemma) { lexicalised_.insert(lemma); }

void SegmentationEvidence::finish() {
  // The same pieces written inside one whole noun: 객관성/NNG counts against 성/XSN.
  for (const auto& [lemma, tags] : nouns_) {
    std::u16string u = utf8ToUtf16(lemma);
    // Taking one syllable off a shorter noun would leave a single syllable, which knownNoun
    // refuses.
    if (u.size() < 3) continue;
    int64_t n = 0;
    for (const auto& [t, c] : tags) n += c;
    const std::string last = utf16ToUtf8(u.substr(u.size() - 1));
    const std::string first = utf16ToUtf8(u.substr(0, 1));
    // The rest of the word must itself be a known noun. If 객관성/NNG was seen 4 times and 객관 is
    // known, 4 is added to the inside count of 성/XSN, and of 성/NNG if it has an entry. Affixes
    // without an entry are skipped, since byAffix rejects them anyway.
    if (knownNoun(utf16ToUtf8(u.substr(0, u.size() - 1))))
      for (const char* t : {"/XSN", "/NNG"})
        if (auto it = suffix_.find(last + t); it != suffix_.end()) it->second.second += n;
    if (knownNoun(utf16ToUtf8(u.substr(1))))
      if (auto it = prefix_.find(first + "/XPN"); it != prefix_.end()) it->second.second += n;
  }
}

// One-syllable nouns are refused, which keeps the cutting rules from splitting off single
// syllables as nouns. Counted uses decide the tag. A word known from the lexicon alone is given
// NNG. On false, *tag is left untouched.
bool SegmentationEvidence::knownNoun(const std::string& lemma, std::string* tag) const {
  if (utf8ToUtf16(lemma).size() < 2) return false;
  auto it = nouns_.find(lemma);
  if (it != nouns_.end()) {
    if (tag) *tag = mostFrequent(it->second);
    return true;
  }
  if (lexicalised_.count(lemma)) {
    if (tag) *tag = "NNG";
    return true;
  }
  return false;
}

std::vector<CorpusMorpheme> SegmentationEvidence::asWritten(const std::string& lemma) const {
  auto it = writes_.find(lemma);
  if (it == writes_.end()) return {};
  // All whole readings are summed, while splits compete one by one. The best split must be
  // strictly more frequent than that sum: whole 3 against split 3 returns empty and the noun stays
  // in one piece. Empty is also the answer for a word never recorded.
  int64_t whole = 0, best = 0;
  const std::string* bestAnalysis = nullptr;
  for (const auto& [analysis, n] : it->second) {
    if (analysis.find('+') == std::string::npos) {
      whole += n;
    } else if (n > best) {
      best = n;
      bestAnalysis = &analysis;
    }
  }
  std::vector<CorpusMorpheme> out;
  if (bestAnalysis && best > whole) splitAnalysisUtf8(*bestAnalysis, out);
  return out;
}

std::vector<CorpusMorpheme> SegmentationEvidence::byAffix(const std::u16string& w) const {
  // One syllable for the affix and at least two for the noun.
  if (w.size() < 3) return {};
  auto productive = [](const auto& table, const std::string& key) {
    auto it = table.find(key);
    if (it == table.end()) return false;
    // An affix must be seen apart often enough, and in a large enough share of all its uses. Apart
    // 8 and inside 2 gives a share of 0.8, which is held against kAffixRate.
    const auto [apart, inside] = it->second;
    return apart >= kAffixUses &&
           static_cast<double>(apart) >= kAffixRate * static_cast<double>(apart + inside);
  };
  std::string tag;
  const std::string last = utf16ToUtf8(w.substr(w.size() - 1));
  const std::string stem = utf16ToUtf8(w.substr(0, w.size() - 1));
  // The order decides when several rules fit: a suffix tagged XSN, then a one-syllable noun used
  // as a suffix, and the prefix last.
  for (const char* t : {"XSN", "NNG"})
    if (productive(suffix_, last + "/" + t) && knownNoun(stem, &tag))
      return {{stem, tag}, {last, t}};
  const std::string first = utf16ToUtf8(w.substr(0, 1));
  const std::string rest = utf16ToUtf8(w.substr(1));
  if (productive(prefix_, first + "/XPN") && knownNoun(rest, &tag))
    return {{first, "XPN"}, {rest, tag}};
  return {};
}

std::vector<CorpusMorpheme> SegmentationEvidence::byCompound(const std::u16string& w) const {
  if (w.size() < 4) return {};
  std::vector<CorpusMorpheme> best;
  int64_t bestScore = 0;
  // Both halves keep at least two syllables. A five-syllable word is tried as 2+3 and 3+2.
  for (std::size_t k = 2; k + 2 <= w.size(); ++k) {
    std::string left = utf16ToUtf8(w.substr(0, k)), right = utf16ToUtf8(w.substr(k));
    std::string lt, rt;
    if (!knownNoun(left, &lt) || !knownNoun(right, &rt)) continue;
    auto count = [&](const std::string& s) -> int64_t {
      auto it = nouns_.find(s);
      // Starting at 1 keeps a noun known only from the lexicon from making the product 0, which
      // could not beat the initial bestScore. Counts of 9 and 0 score 10 * 1 = 10.
      int64_t n = 1;
      if (it != nouns_.end())
        for (const auto& [t, c] : it->second) n += c;
      return n;
    };
    const int64_t score = count(left) * count(right);
    // Strictly greater, so on a tie the cut with the shorter left half stays.
    if (score > bestScore) {
      bestScore = score;
      best = {{left, lt}, {right, rt}};
    }
  }
  return best;
}

std::vector<CorpusMorpheme> SegmentationEvidence::split(const CorpusMorpheme& noun) const {
  // Proper nouns and other tags are not cut. Here and below, an empty result tells the caller to
  // leave the morpheme as it is.
  if (noun.tag != "NNG") return {};
  const std::u16string u = utf8ToUtf16(noun.lemma);
  if (u.size() < 2 || !syllablesOnly(u)) return {};
  // What the sources write for this very noun decides, either way; a noun the lexicon
  // lists whole is lexicalised; only an unseen noun is cut by the productive rules.
  if (writes_.count(noun.lemma)) return asWritten(noun.lemma);
  if (lexicalised_.count(noun.lemma)) return {};
  auto a = byAffix(u);
  return a.empty() ? byCompound(u) : a;
}

std::pair<std::size_t, CorpusMorpheme> SegmentationEvidence::joined(
    const std::vector<CorpusMorpheme>& ms, std::size_t i) const {
  // A suffix cannot open a joined noun, and the test after the loop keeps a prefix from closing
  // one.
  auto piece = [&](std::size_t k) {
    const auto& t = ms[k].tag;
    return (t == "NNG" || (t == "XSN" && k > i) || t == "XPN") &&
           syllablesOnly(utf8ToUtf16(ms[k].lemma));
  };
  // The longest span is tried first, so a recorded four-piece word wins over a shorter one inside
  // it. At the last morpheme the loop does not run. i must be below ms.size(), or the subtraction
  // wraps round.
  for (std::size_t n = std::min<std::size_t>(4, ms.size() - i); n >= 2; --n) {
    bool ok = true;
    std::string key;
    for (std::size_t k = i; k < i + n && ok; ++k) {
      ok = piece(k);
      key += ms[k].lemma;
    }
    if (!ok || ms[i + n - 1].tag == "XPN") continue;
    auto it = writes_.find(key);
    if (it == writes_.end()) continue;
    // Whole when the sources write it whole at least as often as any split of it.
    int64_t whole = 0, split = 0;
    const std::string* wholeAnalysis = nullptr;
    for (const auto& [analysis, count] : it->second) {
      if (analysis.find('+') != std::string::npos) {
        split = std::max(split, count);
      } else if (count > whole) {
        whole = count;
        wholeAnalysis = &analysis;
      }
    }
    // A tie joins here and leaves the noun uncut in asWritten, so joining and splitting do not
    // undo each other.
    if (!wholeAnalysis || whole < split) continue;
    const std::string tag = wholeAnalysis->substr(wholeAnalysis->rfind('/') + 1);
    if (!isNoun(tag)) continue;
    return {n, {key, tag}};
  }
  return {0, {}};
}

std::vector<CorpusMorpheme> SegmentationEvidence::wholeVerb(
    const std::vector<CorpusMorpheme>& ms, std::size_t i, const std::string& form) const {
  // Without the eojeol's surface form there is nothing to compare spellings with, so the chain
  // stays apart.
  if (!isChain(ms, i) || form.empty()) return {};
  const std::u16string stem = utf8ToUtf16(ms[i].lemma), f = utf8ToUtf16(form);
  if (!syllablesOnly(stem)) return {};
  const std::string& aux = ms[i + 2].lemma;
  // The verb and its 아/어 as spelled in the eojeol (이루+어 이루어, 가지+어 가져, 잇+어 이어,
  // 오르+아 올라): each syllable of the verb keeps its initial consonant, and 아/어 is
  // merged or one more syllable starting with ㅇ. Only a spelling the sources write
  // whole with the same auxiliary counts.
  const std::string* best = nullptr;
  int64_t bestCount = 0;
  for (std::size_t s = 0; s < f.size(); ++s) {
    // The two lengths cover a merged ending and one spelled as a further syllable. For 이루+어+지 in
    // 이루어지다, length 2 looks up 이루지 and length 3 looks up 이루어지. For 가지+어+오, length 2 finds 가져 and
    // looks up 가져오.
    for (std::size_t len : {stem.size(), stem.size() + 1}) {
      if (s + len > f.size()) continue;
      const std::u16string spelled = f.substr(s, len);
      if (!syllablesOnly(spelled)) continue;
      bool same = true;
      // Initials alone are compared because vowels and finals can change: 오르 and 올라 both give ㅇ
      // and ㄹ.
      for (std::size_t k = 0; k + 1 < stem.size() && same; ++k)
        same = initialOf(spelled[k]) == initialOf(stem[k]);
      const std::size_t last = stem.size() - 1;
      if (!same || initialOf(spelled[last]) != initialOf(stem[last])) continue;
      if (len > stem.size() && initialOf(spelled[len - 1]) != kSilentInitial) continue;
      auto it = verbs_.find(utf16ToUtf8(spelled) + aux);
      if (it == verbs_.end()) continue;
      int64_t n = 0;
      for (const auto& [t, c] : it->second) n += c;
      if (n > bestCount) {
        bestCount = n;
        // The pointer stays good after the loop because it refers to a map key and this const
        // method does not alter verbs_.
        best = &it->first;
      }
    }
  }
  if (!best) return {};
  auto apart = chains_.find(ms[i].lemma + "+" + aux);
  // The chain is kept apart only if it was seen that way more often. Apart 5 against whole 5 is
  // joined, 6 against 5 is not.
  if (apart != chains_.end() && apart->second > bestCount) return {};
  return {{*best, mostFrequent(verbs_.at(*best))}};
}

// Edits ms in place and returns how many changes were made, counting joins as well as cuts.
// Joining comes before cutting, so pieces that belong together are not first cut further.
int applySegmentation(std::vector<CorpusMorpheme>& ms, const SegmentationEvidence& ev,
                      const std::string& form) {
  int cut = 0;
  for (std::size_t i = 0; i < ms.size(); ++i) {
    if (auto [n, noun] = ev.joined(ms, i); n > 0) {
      ms.erase(ms.begin() + static_cast<std::ptrdiff_t>(i),
               ms.begin() + static_cast<std::ptrdiff_t>(i + n));
      ms.insert(ms.begin() + static_cast<std::ptrdiff_t>(i), noun);
      ++cut;
      // The loop step moves past the noun just inserted, so it is not offered to split again.
      continue;
    }
    if (auto whole = ev.wholeVerb(ms, i, form); !whole.empty()) {
      ms.erase(ms.begin() + static_cast<std::ptrdiff_t>(i),
               ms.begin() + static_cast<std::ptrdiff_t>(i + 3));
      ms.insert(ms.begin() + static_cast<std::ptrdiff_t>(i), whole[0]);
      ++cut;
      continue;
    }
    auto parts = ev.split(ms[i]);
    if (parts.empty()) continue;
    ms.erase(ms.begin() + static_cast<std::ptrdiff_t>(i));
    ms.insert(ms.begin() + static_cast<std::ptrdiff_t>(i), parts.begin(), parts.end());
    // Moves to the last inserted part so that the loop step lands on the next original morpheme.
    // With two parts put in at 1, i becomes 2 and then 3.
    i += parts.size() - 1;
    ++cut;
  }
  return cut;
}

namespace {

// A file that cannot be opened yields no lines, so it adds nothing and reports nothing.
void readPreanalyzedEvidence(const std::string& path, SegmentationEvidence& ev) {
  std::ifstream in(path);
  std::string line;
  std::vector<CorpusMorpheme> ms;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto cols = splitOn(line, '\t');
    // A '*' marks the beginning of an eojeol only: its analysis is partial.
    if (cols.size() != 2 || cols[0].empty() || cols[0].back() == '*') continue;
    ms.clear();
    bool ok = true;
    for (std::string piece : splitOn(cols[1], '+')) {
      while (!piece.empty() && piece.front() == ' ') piece.erase(piece.begin());
      while (!piece.empty() && piece.back() == ' ') piece.pop_back();
      // The last slash separates lemma and tag, so a lemma may contain one itself: "//SP" is read
      // as "/" with tag SP.
      std::size_t slash = piece.rfind('/');
      if (slash == std::string::npos || slash == 0 || slash + 1 == piece.size()) {
        // One unreadable piece drops the whole line, as a gap would make its neighbours look
        // adjacent.
        ok = false;
        break;
      }
      ms.push_back({piece.substr(0, slash), piece.substr(slash + 1)});
    }
    if (ok) ev.addSejong(ms);
  }
}

void readLexicalisedNouns(const std::string& path, SegmentationEvidence& ev) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto cols = splitOn(line, '\t');
    if (cols.size() < 2 || cols[0].empty()) continue;
    // Columns after the word start with a tag and a colon. One noun tag is enough, whatever other
    // tags the word has. The word then counts as a known noun and, if no analysis of it was
    // recorded, split leaves it whole.
    for (std::size_t i = 1; i < cols.size(); ++i)
      if (cols[i].rfind("NNG:", 0) == 0 || cols[i].rfind("NNP:", 0) == 0) {
        ev.addLexicalised(cols[0]);
        break;
      }
  }
}

}  // namespace

const SegmentationEvidence* evidenceForKaistFile(const std::string& path) {
  namespace fs = std::filesystem;
  static std::mutex mu;
  static std::map<std::string, std::unique_ptr<SegmentationEvidence>> cache;
  // Three steps up from the file: "data/corpora/kaist/x.conllu" gives "data".
  const fs::path data = fs::path(path).parent_path().parent_path().parent_path();
  const std::string key = data.string();
  // Held through the whole build, so a second thread asking meanwhile waits for the result instead
  // of reading the files again.
  std::lock_guard<std::mutex> lock(mu);
  if (auto it = cache.find(key); it != cache.end()) return it->second.get();
  std::unique_ptr<SegmentationEvidence> ev;
  const std::string gsd = (data / "corpora" / "gsd").string() + "/";
  std::vector<CorpusSentence> train;
  ReadStats scratch;  // the training build reports GSD's reading itself
  if (readConlluFile(gsd + "ko-gsd-ud-train.conllu", CorpusFormat::Sejong, train, scratch,
                     nullptr)) {
    ev = std::make_unique<SegmentationEvidence>();
    const auto held = gsdHeldOutTexts(gsd);
    for (const auto& s : train) {
      // Sentences whose text is in the held-out set are left out, so that the evidence does not
      // draw on evaluation data.
      if (held.count(sentenceText(s))) continue;
      for (const auto& e : s.eojeol) ev->addSejong(e.morphemes);
    }
    readPreanalyzedEvidence((data / "lexicons" / "khaiii" / "preanal.auto").string(), *ev);
    readLexicalisedNouns((data / "lexicons" / "komoran" / "dic.word").string(), *ev);
    // Has to follow both readers, because it goes through the complete noun counts and asks
    // knownNoun, which also consults the lexicon.
    ev->finish();
  }
  // A failed read is cached as null too, so callers must test the pointer, and the files are not
  // tried again in this process. Entries are not removed, so a returned pointer stays valid for
  // later use.
  return (cache[key] = std::move(ev)).get();
}

}  // namespace pramek::builder

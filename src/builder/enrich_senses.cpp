/*
 * Turns dictionary entries, one JSON object per line, into lists of numbered homographs keyed by
 * lexicon lemma and Sejong tag, and offers them as weighted sense candidates. read() first gathers
 * the usable entries in a temporary list, because the choice between dictionaries needs every
 * line; it then fills entries_ and ends with finish(), which sorts the lists and moves some
 * numbers. The lookups work on entries_ and rely on that order. Rejected input is tallied by
 * reason in the caller's EnrichCounts. Training counts are zero after reading, so attach() weighs
 * by rank until they are set.
 */
#include "builder/enrich_senses.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "builder/normalize.h"

namespace pramek::builder {

namespace {

using nlohmann::json;

// Compares bytes, which suits UTF-8 endings such as 다. The size test must come first, since the
// subtraction would wrap around for a shorter s.
bool endsWith(const std::string& s, const std::string& t) {
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}
bool contains(const std::string& s, const char* t) { return s.find(t) != std::string::npos; }

// Lemmas with these tags are stored as stems: lexiconLemmaOf drops their final 다, and read does
// the same to their origins so that both stay aligned.
bool isPredicateTag(const std::string& tag) {
  return tag == "VV" || tag == "VA" || tag == "VX" || tag == "XSV" || tag == "XSA" || tag == "VCP";
}

// Lower means more authoritative. Unknown and empty names share rank 3, so they lose to the three
// named dictionaries. Rank 0 also decides in read whether the homograph field is believed.
int sourceRank(const std::string& source) {
  if (source == "한국어기초사전") return 0;
  if (source == "표준국어대사전") return 1;
  if (source == "우리말샘") return 2;
  return 3;
}

// A string field, "" when absent; false when present with another type.
bool stringField(const json& o, const char* name, std::string& out, bool& present) {
  out.clear();
  auto it = o.find(name);
  // An explicit null counts as absent, so it does not reject the line the way a number or a list
  // would.
  present = it != o.end() && !it->is_null();
  if (!present) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

struct RawEntry {
  std::string entryLemma;  // the dictionary's lemma (먹다)
  std::string tag;
  Homograph h;
};

// Parts of speech written with a space or an underscore alike.
std::string normalisedPos(std::string pos) {
  std::replace(pos.begin(), pos.end(), '_', ' ');
  return pos;
}

// The number a standard-dictionary headword carries ("대진01" -> 1), 0 without one.
int trailingNumber(const std::string& headword) {
  std::size_t i = headword.size();
  while (i > 0 && headword[i - 1] >= '0' && headword[i - 1] <= '9') --i;
  // No digits, or more than three, gives 0. The limit keeps stoi in range and the result within
  // the 999 that read accepts elsewhere: "대진0001" yields 0.
  if (i == headword.size() || headword.size() - i > 3) return 0;
  return std::stoi(headword.substr(i));
}

}  // namespace

std::string senseSuffixText(int number) {
  if (number <= 0) return {};
  std::string digits = std::to_string(number);
  // Pads to two digits only: 7 becomes "__07", while 120 stays "__120".
  if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
  return "__" + digits;
}

int gradeRank(const std::string& grade) {
  if (grade == "초급") return 0;
  if (grade == "중급") return 1;
  if (grade == "고급") return 2;
  return 3;
}

// The first matching test returns, so the order of tests inside each branch is part of the result.
// Definitions are searched for plain substrings; an entry without one falls through to the
// branch's default, such as MAG for adverbs or EC for endings.
std::string sejongTagOf(const std::string& rawPos, const std::string& headword,
                        const std::string& definition) {
  const std::string pos = normalisedPos(rawPos);
  if (pos == "명사") return "NNG";
  if (pos == "고유 명사") return "NNP";
  if (pos == "의존 명사") return "NNB";
  if (pos == "동사") return "VV";
  if (pos == "형용사") return "VA";
  if (pos == "보조 동사" || pos == "보조 형용사") return "VX";
  if (pos == "관형사") return "MM";
  if (pos == "수사") return "NR";
  if (pos == "대명사") return "NP";
  if (pos == "감탄사") return "IC";
  if (pos == "부사") {
    // Conjunctive adverbs are defined by what they join: 그리고 "앞의 내용에 이어 뒤의
    // 내용을 ...", 그런데 "앞의 내용과 관련시키면서 다른 방향으로 ...", or named so.
    if (contains(definition, "접속 부사") ||
        (contains(definition, "앞의 내용") && (contains(definition, "뒤의 내용") || contains(definition, "다른 방향"))))
      return "MAJ";
    return "MAG";
  }
  if (pos == "접사") {
    // A dash at the end only marks a prefix. What is left must start with a dash to count as a
    // suffix; an affix with no dash at all gets no tag.
    bool prefix = !headword.empty() && headword.back() == '-' && headword.front() != '-';
    if (prefix) return "XPN";
    if (headword.empty() || headword.front() != '-') return "";
    // Has to precede the tests below, or adverb-making suffixes would come out as XSN.
    if (contains(definition, "부사를 만드는") || contains(definition, "부사로 만드는")) return "";
    if (endsWith(headword, "다")) {
      if (contains(definition, "형용사")) return "XSA";
      return "XSV";
    }
    return "XSN";
  }
  if (pos == "어미") {
    // -시- : dashes on both sides mark an ending inside the word.
    if (headword.size() > 2 && headword.front() == '-' && headword.back() == '-') return "EP";
    // A definition may match several of these tests and the earlier one wins: one naming both 명사형
    // and 종결 어미 gives ETN. EC takes whatever matches none.
    if (contains(definition, "선어말 어미")) return "EP";
    if (contains(definition, "명사의 기능") || contains(definition, "명사형")) return "ETN";
    if (contains(definition, "관형어의 기능") || contains(definition, "관형사형")) return "ETM";
    if (contains(definition, "종결 어미")) return "EF";
    return "EC";
  }
  if (pos == "조사") {
    // The copula is listed among the particles (서술격 조사); Sejong tags it VCP.
    if (headword == "이다" && contains(definition, "서술")) return "VCP";
    // Conjunctive uses are defined as joining equals (앞말과 뒷말을 같은 자격으로 이어 주는).
    if (contains(definition, "같은 자격으로") || contains(definition, "이어 주는")) return "JC";
    std::string lemma;
    for (char c : headword)
      if (c != '-') lemma += c;
    // Built on the first call and then reused. A particle listed here gets its tag whatever its
    // definition says; the substring tests after the lookup serve the unlisted ones.
    static const std::map<std::string, std::string> core = [] {
      std::map<std::string, std::string> m;
      auto put = [&](const char* tag, std::initializer_list<const char*> ls) {
        for (const char* l : ls) m[l] = tag;
      };
      put("JKS", {"이", "가", "께서", "서"});
      put("JKG", {"의"});
      put("JKO", {"을", "를", "ㄹ"});
      put("JKV", {"아", "야", "여", "이여", "시여", "이시여"});
      put("JKQ", {"라고", "이라고", "고", "라", "이라"});
      put("JKB", {"에", "에서", "에게", "한테", "께", "로", "으로", "와", "과", "보다", "처럼", "같이",
                  "만큼", "만치", "하고", "랑", "이랑", "더러", "보고", "에게서", "한테서", "로서", "으로서",
                  "로써", "으로써", "로부터", "으로부터", "에다", "에다가", "마냥", "에게로", "에로"});
      put("JX", {"은", "는", "ㄴ", "도", "만", "까지", "부터", "마저", "조차", "밖에", "나", "이나", "야말로",
                 "이야말로", "이야", "든지", "이든지", "든가", "이든가", "라도", "이라도", "마다", "요", "대로",
                 "뿐", "커녕", "는커녕", "은커녕", "ㄴ커녕", "나마", "이나마", "들", "깨나", "치고", "따라"});
      return m;
    }();
    if (auto it = core.find(lemma); it != core.end()) return it->second;
    // Again the first hit wins, so a definition holding both 주어 and 장소 gives JKS. JX is the
    // remainder.
    if (contains(definition, "주어")) return "JKS";
    if (contains(definition, "목적어")) return "JKO";
    if (contains(definition, "부르")) return "JKV";
    if (contains(definition, "인용")) return "JKQ";
    if (contains(definition, "장소") || contains(definition, "방향") || contains(definition, "도구") ||
        contains(definition, "비교") || contains(definition, "함께") || contains(definition, "원인") ||
        contains(definition, "자격") || contains(definition, "시간"))
      return "JKB";
    return "JX";
  }
  return "";
}

std::string lexiconLemmaOf(const std::string& entryLemma, const std::string& tag) {
  std::string s;
  // Both marks are ASCII, and ASCII bytes never occur inside a multi-byte UTF-8 character, so
  // dropping them byte by byte leaves the syllables whole.
  for (char c : entryLemma)
    if (c != '-' && c != '^') s += c;
  if (isPredicateTag(tag)) {
    // read takes the empty result as a reason to drop the entry. 이다 tagged VCP gives 이; a bare 다
    // comes out empty as well.
    if (!endsWith(s, "다")) return {};
    s.resize(s.size() - std::string("다").size());
  }
  return s;
}

// Two passes: the first checks each line and fills raw, the second picks the dictionary per lemma
// and fills entries_. Nothing is cleared at the start, so a second call adds to the first, but the
// ranking of dictionaries sees only the entries of the current call.
void SenseInventory::read(std::istream& in, EnrichCounts& counts) {
  std::vector<RawEntry> raw;
  std::string line;
  int64_t lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // The stream may be binary, so an empty line of a CRLF file arrives as a lone "\r".
    if (line.empty() || line == "\r") continue;
    // With exceptions off, a syntax error comes back as a discarded value, which the next test
    // catches.
    json o = json::parse(line, nullptr, /*allow_exceptions=*/false);
    if (o.is_discarded() || !o.is_object()) {
      counts.add("nikl: malformed JSON line");
      continue;
    }
    std::string lemma, pos, headword, origin, grade, sem, topic, kind, source;
    bool pLemma, pPos, pHead, p;
    // The chain stops at the first field of a wrong type, so a line is counted once however many
    // are bad. p is overwritten each time because presence matters only for lemma, pos and
    // headword.
    if (!stringField(o, "lemma", lemma, pLemma) || !stringField(o, "pos", pos, pPos) ||
        !stringField(o, "headword", headword, pHead) || !stringField(o, "origin", origin, p) ||
        !stringField(o, "grade", grade, p) || !stringField(o, "semantic_category", sem, p) ||
        !stringField(o, "topic_category", topic, p) || !stringField(o, "word_kind", kind, p) ||
        !stringField(o, "source", source, p)) {
      counts.add("nikl: field of the wrong type");
      continue;
    }
    if (!pLemma || !pPos || lemma.empty() || pos.empty()) {
      counts.add("nikl: missing lemma or part of speech");
      continue;
    }
    if (!pHead) headword = lemma;
    // Homograph number: an integer; a number written as text is read and counted.
    int number = 0;
    // Required of every entry, even those whose number is replaced from the headword further down.
    auto hit = o.find("homograph");
    if (hit == o.end() || hit->is_null()) {
      counts.add("nikl: missing homograph number");
      continue;
    }
    if (hit->is_number_integer()) {
      int64_t v = hit->get<int64_t>();
      if (v < 0 || v > 999) {
        counts.add("nikl: homograph number out of range");
        continue;
      }
      number = static_cast<int>(v);
    } else if (hit->is_string()) {
      const std::string t = hit->get<std::string>();
      // The length and digit checks make the stoi below unable to fail; "012" is accepted and
      // gives 12.
      if (t.empty() || t.size() > 3 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        counts.add("nikl: homograph number not a number");
        continue;
      }
      number = std::stoi(t);
      counts.add("nikl: homograph number given as text");
    } else {
      counts.add("nikl: homograph number not a number");
      continue;
    }
    // Standard dictionary and Urimalsaem entries give 1 for every headword; their own
    // number is the one written after the headword (대진01).
    if (sourceRank(source) != 0) number = trailingNumber(headword);

    std::string definition;
    std::vector<std::string> definitions, examples, phrases;
    auto sit = o.find("senses");
    if (sit != o.end() && sit->is_array()) {
      for (const auto& s : *sit) {
        if (!s.is_object()) continue;
        auto d = s.find("definition");
        if (d != s.end() && d->is_string()) {
          // Takes the first definition that is not empty, whereas definitions keeps empty ones
          // too.
          if (definition.empty()) definition = d->get<std::string>();
          definitions.push_back(d->get<std::string>());
        }
        auto ex = s.find("sentences");
        if (ex != s.end() && ex->is_array()) {
          for (const auto& x : *ex) {
            if (x.is_string() && !x.get_ref<const std::string&>().empty()) examples.push_back(x.get<std::string>());
            else counts.add("nikl: example sentence not a text");
          }
        } else if (ex != s.end() && !ex->is_null()) {
          counts.add("nikl: example sentences of the wrong type");
        }
        auto ph = s.find("phrases");
        // Leaves this sense early, so a step added below would be skipped for senses without a
        // phrase list.
        if (ph == s.end() || !ph->is_array()) continue;
        for (const auto& x : *ph)
          if (x.is_string()) {
            const std::string t = x.get<std::string>();
            // Collected before the tag and dictionary checks, so phrases of entries dropped later
            // are kept.
            if (contains(t, "와 ") || contains(t, "과 ")) comitativePhrases.push_back(t);
            if (!t.empty()) phrases.push_back(t);
          }
      }
    } else if (sit != o.end() && !sit->is_null()) {
      counts.add("nikl: senses of the wrong type");
    }

    // The lemma is passed, not the headword, because a number after the headword would hide a
    // closing dash or 다.
    std::string tag = sejongTagOf(pos, lemma, definition);
    if (tag.empty()) {
      counts.add("nikl: part of speech without a Sejong tag");
      continue;
    }
    if (headword.find('^') != std::string::npos && tag[0] == 'N') spacedHeadwords.push_back({headword, tag});
    RawEntry r;
    r.entryLemma = lemma;
    r.tag = tag;
    r.h.number = number;
    r.h.entryNumber = number;
    r.h.grade = grade;
    // Of the two category fields, the one with the "a > b" hierarchy is the 의미 범주.
    if (contains(sem, " > ") && !contains(topic, " > ")) std::swap(sem, topic);
    // The names cross over on purpose of the swap: with sem "식생활 > 과일" and topic "음식 주문하기", the
    // swap puts the hierarchy in topic, which becomes the category. If neither or both have " > ",
    // topic_category is the category.
    r.h.category = topic;
    r.h.topic = sem;
    r.h.definition = definition;
    r.h.definitions = std::move(definitions);
    r.h.wordKind = kind;
    r.h.source = source;
    r.h.examples = std::move(examples);
    r.h.phrases = std::move(phrases);
    // Origins: alternatives separated by '/'; "null" and empty mean none.
    if (!origin.empty() && origin != "null") {
      std::size_t start = 0;
      // The bound is <= so that text ending in '/' gets one last, empty part, which is dropped
      // before the loop breaks. "a/b" yields a, then b from start 2.
      while (start <= origin.size()) {
        std::size_t slash = origin.find('/', start);
        std::string part = origin.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // A predicate's origin spells the headword (工夫하다); the lemma is the stem.
        if (isPredicateTag(tag) && endsWith(part, "다")) part.resize(part.size() - std::string("다").size());
        if (!part.empty()) r.h.origins.push_back(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
      }
    }
    raw.push_back(std::move(r));
  }
  // Includes blank and rejected lines.
  counts.add("nikl: lines read", lineNo);
  for (auto* v : {&comitativePhrases}) {
    std::sort(v->begin(), v->end());
    v->erase(std::unique(v->begin(), v->end()), v->end());
  }
  std::sort(spacedHeadwords.begin(), spacedHeadwords.end());
  spacedHeadwords.erase(std::unique(spacedHeadwords.begin(), spacedHeadwords.end()), spacedHeadwords.end());

  // One numbering per dictionary lemma: the most authoritative source that has it.
  std::map<std::string, int> bestSource;
  // Keyed by the entry's lemma without its tag: a noun in the best dictionary also shadows a verb
  // of the same spelling from a lower one.
  for (const auto& r : raw) {
    int rank = sourceRank(r.h.source);
    auto [it, fresh] = bestSource.emplace(r.entryLemma, rank);
    if (!fresh) it->second = std::min(it->second, rank);
  }
  for (auto& r : raw) {
    if (sourceRank(r.h.source) != bestSource[r.entryLemma]) {
      counts.add("nikl: entry shadowed by another dictionary's numbering");
      continue;
    }
    std::string lemma = lexiconLemmaOf(r.entryLemma, r.tag);
    if (lemma.empty()) {
      counts.add("nikl: predicate headword without 다");
      continue;
    }
    if (lemma.find(' ') != std::string::npos) {
      counts.add("nikl: lemma with a space");
      continue;
    }
    auto& list = entries_[{lemma, r.tag}];
    // The first entry read keeps the number. Unnumbered entries all carry 0, so just one of them
    // survives per lemma and tag.
    bool dup = std::any_of(list.begin(), list.end(),
                           [&](const Homograph& h) { return h.number == r.h.number; });
    if (dup) {
      counts.add("nikl: duplicate homograph");
      continue;
    }
    list.push_back(std::move(r.h));
  }
  finish(counts);
}

bool SenseInventory::readFile(const std::string& path, EnrichCounts& counts, std::string* error) {
  // Binary mode leaves line ends untouched; read copes with the "\r".
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  read(in, counts);
  return true;
}

// Brings each list into number order and gives one homograph the number that senseSuffix names for
// its key. entryNumber is left alone, so the dictionary's own number can still be found.
void SenseInventory::finish(EnrichCounts& counts) {
  for (auto& [key, list] : entries_) {
    std::sort(list.begin(), list.end(),
              [](const Homograph& a, const Homograph& b) { return a.number < b.number; });
    std::string fixed = senseSuffix(key.first, key.second);
    if (fixed.empty()) continue;
    int want = std::stoi(fixed);
    if (list.empty() || list[0].fixedNumber) continue;
    // The most basic homograph (lowest number among the best grade) is the one the rules
    // mean; a homograph that already has the wanted number takes its old number.
    std::size_t primary = 0;
    // The strict comparison leaves ties with the earlier element, which is the lower number only
    // because the list was sorted first.
    for (std::size_t i = 1; i < list.size(); ++i)
      if (gradeRank(list[i].grade) < gradeRank(list[primary].grade)) primary = i;
    int old = list[primary].number;
    // Exchanges the numbers so that they stay unique. If 1 is wanted and the list is 1 (고급) and 2
    // (초급), the second is primary: the first becomes 2, the primary 1, and the sort below puts it
    // in front.
    for (auto& h : list)
      if (h.number == want) h.number = old;
    list[primary].number = want;
    list[primary].fixedNumber = true;
    counts.add("senses: fixed numbers applied");
    std::sort(list.begin(), list.end(),
              [](const Homograph& a, const Homograph& b) { return a.number < b.number; });
  }
}

// The pointer refers to the vector inside the map; inserting other keys does not invalidate it,
// but a later read may change what it holds.
const std::vector<Homograph>* SenseInventory::find(const std::string& lemma,
                                                   const std::string& tag) const {
  auto it = entries_.find({lemma, tag});
  return it == entries_.end() ? nullptr : &it->second;
}

std::size_t SenseInventory::homographCount() const {
  std::size_t n = 0;
  for (const auto& [k, v] : entries_) n += v.size();
  return n;
}

std::vector<SenseCandidate> SenseInventory::attach(const std::string& lemmaIn,
                                                   const std::string& tag) const {
  // The keys of entries_ are built without a sense suffix, so the lookup needs the bare lemma.
  const std::string lemma = stripSense(lemmaIn);
  std::vector<SenseCandidate> out;
  const auto* list = find(lemma, tag);
  if (!list || list->empty()) {
    std::string fixed = senseSuffix(lemma, tag);
    // The sole candidate carries the full prior of 1.
    out.push_back({fixed.empty() ? lemma : lemma + "__" + fixed, fixed.empty() ? 0 : std::stoi(fixed), 1.0});
    return out;
  }
  // Sorts pointers, leaving the stored list in number order as find promises.
  std::vector<const Homograph*> order;
  for (const auto& h : *list) order.push_back(&h);
  std::stable_sort(order.begin(), order.end(), [](const Homograph* a, const Homograph* b) {
    // The fixed number leads even with fewer examples than the others, so the priors need not fall
    // from first to last.
    if (a->fixedNumber != b->fixedNumber) return a->fixedNumber;
    if (a->trainingExamples != b->trainingExamples) return a->trainingExamples > b->trainingExamples;
    int ga = gradeRank(a->grade), gb = gradeRank(b->grade);
    if (ga != gb) return ga < gb;
    return a->number < b->number;
  });
  // With training examples, add-one shares of them; otherwise 1/(rank+1), normalised.
  double seen = 0;
  for (const auto* h : order) seen += h->trainingExamples;
  auto weight = [&](std::size_t i) {
    // Examples of 3 and 0 weigh 4 and 1, giving priors 0.8 and 0.2; the added one keeps an unseen
    // homograph above zero. With no examples, two homographs weigh 1 and 1/2, giving 2/3 and 1/3.
    return seen > 0 ? double(order[i]->trainingExamples) + 1.0 : 1.0 / double(i + 1);
  };
  double total = 0;
  for (std::size_t i = 0; i < order.size(); ++i) total += weight(i);
  for (std::size_t i = 0; i < order.size(); ++i)
    out.push_back({lemma + senseSuffixText(order[i]->number), order[i]->number, weight(i) / total});
  return out;
}

}  // namespace pramek::builder

/*
 * Turns a tagged sentence into heads and relation codes. parseDependencies cuts the raw line into
 * tokens, fills in lacking morphemes, lets dep::ParseState run the rule chain, then hands the
 * finished links to the learned stage when a model is active or a capture is wanted. ParseState
 * writes straight into the parser's own vectors, so one parser can serve only one parse at a time.
 * Noun forms and decoded models are immutable and shared between parsers through mutex-guarded
 * caches of weak pointers, while scratch space stays with each parser.
 */
#include "parser/parser.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>

#include "core/dictionary_set.h"
#include "parser/attachment.h"
#include "parser/rules.h"
#include "text/charclass.h"

namespace pramek {

namespace dep {

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

// Searches the whole analysis string, so a predicate tag in any position counts: a noun followed
// by an XSV suffix passes although its first tag is NNG. isPredicateTag is the exact test for a
// single tag.
bool passesPredicateTest(std::string_view a) {
  return contains(a, "VV") || contains(a, "VA") || contains(a, "VX") || contains(a, "VCP") ||
         contains(a, "VCN") || contains(a, "XSV") || contains(a, "XSA");
}

bool isNominalTag(std::string_view t) {
  return t == "NNG" || t == "NNB" || t == "NNP" || t == "NR" || t == "NP" || t == "XSN" ||
         t == "SH" || t == "SN" || t == "SL";
}

bool isSymbolTag(std::string_view t) { return t == "SW" || t == "SS"; }

bool isPredicateTag(std::string_view t) {
  return t == "VA" || t == "VV" || t == "VX" || t == "VCN" || t == "VCP" || t == "XSV" ||
         t == "XSA";
}

// Narrower than isPredicateTag: copulas and the XSV/XSA suffixes are left out, because this test
// picks the morpheme whose text is looked up in the predicate patterns.
bool isVerbTag(std::string_view t) { return t == "VV" || t == "VX" || t == "VA"; }

// Only the morpheme index is checked; k must already be a valid eojeol index. Do not keep the
// pointer across reparse, which parses the morphemes again.
const Morpheme* ParseState::at(int32_t k, std::size_t m) const {
  const MorphemeList& list = morphemes(k);
  return m < list.size() ? &list[m] : nullptr;
}

const Morpheme* ParseState::last(int32_t k) const {
  const MorphemeList& list = morphemes(k);
  return list.empty() ? nullptr : &list.back();
}

// A missing morpheme gives an empty view, which equals no tag, so the rules can ask for a second
// morpheme without testing the size first.
std::string_view ParseState::tagAt(int32_t k, std::size_t m) const {
  const Morpheme* p = at(k, m);
  return p ? std::string_view(p->tag) : std::string_view();
}

std::string_view ParseState::textAt(int32_t k, std::size_t m) const {
  const Morpheme* p = at(k, m);
  return p ? std::string_view(p->text) : std::string_view();
}

std::string_view ParseState::lastTag(int32_t k) const {
  const Morpheme* p = last(k);
  return p ? std::string_view(p->tag) : std::string_view();
}

std::string_view ParseState::lastText(int32_t k) const {
  const Morpheme* p = last(k);
  return p ? std::string_view(p->text) : std::string_view();
}

// JX counts here although patternTrial turns it down: such an eojeol is not attached by pattern,
// but it still opens a range in attachLexically. The genitive JKG is not included.
bool ParseState::caseMarked(int32_t k) const {
  std::string_view t = lastTag(k);
  return t == "JKS" || t == "JKC" || t == "JKO" || t == "JKB" || t == "JX";
}

const MorphemeList& ParseState::morphemes(int32_t k) const {
  static const MorphemeList kEmpty;
  const Candidate& c = sentence[k];
  return c.morphemes ? *c.morphemes : kEmpty;
}

// A negative k becomes a huge value in the cast, so it fails the bound test and reads as empty
// like an index past the end.
const std::string& ParseState::token(int32_t k) const {
  static const std::string kEmpty;
  return static_cast<std::size_t>(k) < parser.tokens_.size() ? parser.tokens_[k] : kEmpty;
}

// While a chain runs (chainIndex >= 0), any write that changes something marks the run as touched,
// and runChainOnce will not reuse it. With chainIndex 2 and head 5, writing 5 again leaves the
// flag alone; writing 6, or writing to any other eojeol, sets it. Rules must therefore write
// through these setters, or a run with effects could be skipped later.
void ParseState::setHead(int32_t i, int32_t h) {
  if (chainIndex >= 0 && (i != chainIndex || parser.heads[i] != h)) chainTouched = true;
  parser.heads[i] = h;
}

void ParseState::setRelation(int32_t i, int32_t code) {
  if (chainIndex >= 0 && (i != chainIndex || parser.relations[i] != code)) chainTouched = true;
  parser.relations[i] = code;
}

void ParseState::set(int32_t i, int32_t h, int32_t code) {
  setHead(i, h);
  setRelation(i, code);
}

// The key is the text of the first morpheme, tag included. The result points into the shared map,
// not into the sentence, so it stays valid while reparse changes the eojeol.
const std::vector<std::string>* ParseState::hadaFormsOf(int32_t k) const {
  const Morpheme* first = at(k, 0);
  if (!first) return nullptr;
  const DependencyParser::HadaForms& forms = parser.hadaForms();
  auto it = forms.find(first->text);
  return it == forms.end() ? nullptr : &it->second;
}

void ParseState::reparse(int32_t k, const std::string& analysis) {
  sentence[k].analysis = analysis;
  parseMorphemes(sentence[k]);
  // Remembered no-op runs carry the version they were made under, so this makes all of them stale:
  // a rule may have read the tags that just changed.
  ++morphVersion;
}

}  // namespace dep

DependencyParser::DependencyParser(const std::string& directory, std::string& errorText) {
  const std::string dicPath = directory + "predicate_patterns.dic";
  const std::string idxPath = directory + "predicate_patterns.idx";
  if (!patternDic_.open(dicPath)) errorText += "can not open file : \n" + dicPath;
  if (!patternIdx_.open(idxPath)) errorText += "can not open file : \n" + idxPath;

  const std::string hadaPath = directory + "hadaNNG2.txt";
  std::ifstream in(hadaPath, std::ios::binary);
  if (!in) {
    // hadaForms_ keeps the empty map from its initializer, so hadaForms() can still be
    // dereferenced and simply finds nothing.
    errorText += "can not open file : \n" + hadaPath;
    return;
  }
  // The file as it is now (path, identity, size, time): a file rewritten in place is
  // read again.
  struct stat st {};
  // Stays empty when stat fails; the forms are then read for this parser alone and never enter the
  // cache.
  std::string key;
  if (::stat(hadaPath.c_str(), &st) == 0)
    key = hadaPath + '|' + std::to_string(st.st_dev) + '|' + std::to_string(st.st_ino) + '|' +
          std::to_string(st.st_size) + '|' + std::to_string(st.st_mtim.tv_sec) + '.' +
          std::to_string(st.st_mtim.tv_nsec);
  static std::mutex lock;
  static std::map<std::string, std::weak_ptr<const HadaForms>> read;
  if (!key.empty()) {
    std::lock_guard<std::mutex> guard(lock);
    if (auto it = read.find(key); it != read.end()) {
      // The cache holds weak pointers, so the forms live only as long as some parser uses them. An
      // expired entry is dropped and the file read again.
      if (auto shared = it->second.lock()) {
        hadaForms_ = std::move(shared);
        return;
      }
      read.erase(it);
    }
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> words = splitOnBlanks(text);
  auto forms = std::make_shared<HadaForms>();
  // Records are key/form pairs; a trailing key without its form is dropped.
  for (std::size_t k = 0; k + 1 < words.size(); k += 2) (*forms)[words[k]].push_back(words[k + 1]);
  hadaForms_ = forms;
  if (!key.empty()) {
    // The lock was not held during the read, so two parsers may both have read the file. The later
    // one replaces the entry, and each keeps its own valid copy.
    std::lock_guard<std::mutex> guard(lock);
    read[key] = hadaForms_;
  }
}

// Defined here because ChartScratch is only declared in the header, and destroying the unique_ptr
// to it needs the full type.
DependencyParser::~DependencyParser() = default;

namespace {

// One warning per process, however many engines find the model missing or damaged.
void warnAttachmentModel(const std::string& text) {
  static std::atomic<bool> warned{false};
  if (warned.exchange(true)) return;
  std::fprintf(stderr, "pramek: %s; dependency trees come from the attachment rules\n",
               text.c_str());
  std::fflush(stderr);
}

// The models decoded from loaded pairs, by the slot's load generation: every engine
// over one dictionary set (the workers of a batch run) reads the same model, which
// parsing never changes, instead of a copy of its weight table each.
std::mutex g_decodedLock;
std::map<uint64_t, std::weak_ptr<const AttachmentModel>> g_decoded;

}  // namespace

// Drops the current model first, so each failing return leaves the parser on the rule chain's
// trees. The order is: a model already decoded for this load generation, then the set's slot, then
// the pair on disk.
bool DependencyParser::loadAttachmentModel(const std::string& directory) {
  attachment_.reset();
  useAttachmentModel = false;
  const std::string base = directory + kAttachmentPairName;
  FileHandle dic(base + ".dic"), idx(base + ".idx");
  const DictionarySet* set = context.dictionariesOrNull();
  // The start-up loads the pair only when parser_model asks for it; otherwise (and
  // without a dictionary set) it is read from disk through a slot of its own.
  DictSlot own;
  const bool loaded = set && !set->attachment_model.moduli.empty();
  // `own` must outlive this reference, which is why it is declared outside any branch.
  const DictSlot& slot = loaded ? set->attachment_model : own;
  const Config& cfg = context.cfg();
  // Only a slot of the dictionary set is looked up by generation; a model read through `own` is
  // not shared.
  if (loaded) {
    std::lock_guard<std::mutex> lock(g_decodedLock);
    const auto it = g_decoded.find(slot.generation);
    if (it != g_decoded.end()) {
      if (auto shared = it->second.lock()) {
        shareAttachmentModel(std::move(shared));
        return true;
      }
      g_decoded.erase(it);
    }
  }
  if (!loaded && dic && idx) {
    std::string ignored;
    uint32_t used = 0;
    DictLoading how;
    how.acceptDamaged = cfg.accept_damaged_dict != 0;
    how.verbose = cfg.debug_msg != 0;
    loadIndex(own, base + ".idx", 0, used, ignored, how);
    loadDic(own, base + ".dic", 0, used, ignored, how);
  }
  // Missing means no data in memory and at least one file that does not open. If both files open
  // but the slot is empty, the lookups below still get the file handles.
  if (!(slot.indexData && slot.bodyData) && (!dic || !idx)) {
    // A dictionary without the pair (built before it existed, or on purpose) is not an
    // error: it is mentioned with the other loading messages only.
    if (cfg.debug_msg != 0) warnAttachmentModel("the dependency model " + base + " is missing");
    return false;
  }
  std::string header, weights, codes;
  auto model = std::make_unique<AttachmentModel>();
  // The loader's integrity check says why when it refused the file (after its path).
  std::string reason = slot.damage.empty() ? "records missing" : slot.damage;
  // Cuts the text up to the first ": ", so "x.dic: bad size" becomes "bad size". The fallback
  // reason is left whole.
  if (const std::size_t colon = reason.find(": "); !slot.damage.empty() && colon != std::string::npos)
    reason = reason.substr(colon + 2);
  // Evaluation stops at the first failure, so decoding sees only three records that were found,
  // and it can replace the reason with its own.
  if (!lookup(slot, idx.get(), dic.get(), kAttachmentHeaderKey, header) ||
      !lookup(slot, idx.get(), dic.get(), kAttachmentWeightsKey, weights) ||
      !lookup(slot, idx.get(), dic.get(), kAttachmentCodesKey, codes) ||
      !decodeAttachmentModel(header, weights, codes, *model, &reason)) {
    warnAttachmentModel("the dependency model " + base + " is damaged (" + reason + ")");
    return false;
  }
  std::shared_ptr<const AttachmentModel> shared = std::move(model);
  if (loaded) {
    std::lock_guard<std::mutex> lock(g_decodedLock);
    // If two parsers decoded the same generation at once, the later one takes the entry; the other
    // model lives on through its parser.
    g_decoded[slot.generation] = shared;
  }
  shareAttachmentModel(std::move(shared));
  return true;
}

void DependencyParser::setAttachmentModel(std::unique_ptr<AttachmentModel> model) {
  shareAttachmentModel(std::move(model));
}

// The model is const and may be in use by other parsers, so the working space is a separate object
// of this parser, made once and kept when the model changes. A null model also turns the learned
// stage off.
void DependencyParser::shareAttachmentModel(std::shared_ptr<const AttachmentModel> model) {
  attachment_ = std::move(model);
  if (attachment_ && !chart_) chart_ = std::make_unique<ChartScratch>();
  useAttachmentModel = attachment_ != nullptr;
}

void DependencyParser::applyAttachmentModel(const TaggedSentence& sentence) {
  // Built before attachWithModel receives heads and relations to write, so the input starts from
  // the rule chain's links. The move into the capture comes last because the model needs the input
  // first.
  AttachmentSentence input = makeAttachmentSentence(sentence, heads, relations);
  if (useAttachmentModel && attachment_) {
    if (!chart_) chart_ = std::make_unique<ChartScratch>();
    attachWithModel(*attachment_, input, heads, relations, *chart_);
  }
  if (captureAttachmentInput) *captureAttachmentInput = std::move(input);
}

// Without a dictionary set nothing is found, even if both pattern files opened.
bool DependencyParser::lookupPattern(std::string_view verbText, std::string& value) const {
  const DictionarySet* set = context.dictionariesOrNull();
  if (!set) return false;
  return lookup(set->predicate_patterns, patternIdx_.get(), patternDic_.get(), verbText, value);
}

// The pattern record is a blank-separated word list and the lemma must equal a whole word; part of
// a word does not count. A verb without a record gives false.
bool DependencyParser::lemmaInPattern(std::string_view verbText, const std::string& lemma) {
  std::string value;
  bool found = false;
  if (lookupPattern(verbText, value)) {
    patternWords_ = splitOnBlanks(value);
    for (const std::string& w : patternWords_) {
      if (w == lemma) {
        found = true;
        break;
      }
    }
  }
  patternWords_.clear();
  return found;
}

// Looks for a link with one end strictly between i and j and the other outside. For i = 2 and j =
// 5, heads[0] = 4 returns 4 from the first loop and heads[3] = 7 returns 7 from the second. The
// first match wins. Negative head markers never match, and when j lies left of i the result is -1,
// which resolveMarkers relies on for eojeol after the root.
int32_t DependencyParser::crossingHead(int32_t i, int32_t j) const {
  const int32_t n = static_cast<int32_t>(heads.size());
  for (int32_t k = 0; k <= i - 2 && k < n; ++k) {
    if (heads[k] > i && heads[k] < j) return heads[k];
  }
  for (int32_t k = i + 1; k <= j - 1 && k < n; ++k) {
    if (k >= 0 && heads[k] > j) return heads[k];
  }
  return -1;
}

void DependencyParser::parseDependencies(std::string_view taggedLine, std::string_view rawLine) {
  TaggedSentence sentence = taggedSentenceFromLine(taggedLine);
  parseDependencies(sentence, rawLine);
}

void DependencyParser::parseDependencies(TaggedSentence& sentence, std::string_view rawLine) {
  analyses.clear();
  heads.clear();
  if (sentence.empty()) return;
  tokens_ = splitOnBlanks(rawLine);

  // Records which morphemes were parsed here, so that the cleanup releases those and leaves the
  // ones the caller supplied.
  std::vector<bool> ownMorphemes(sentence.size(), false);
  for (std::size_t k = 0; k < sentence.size(); ++k) {
    if (!sentence[k].morphemes) {
      parseMorphemes(sentence[k]);
      ownMorphemes[k] = true;
    }
  }

  dep::ParseState state{*this, sentence};
  state.run();
  // A capture needs this step even with no model. It comes before the cleanup, while the sentence
  // still has its morphemes.
  if (captureAttachmentInput || (useAttachmentModel && attachment_))
    applyAttachmentModel(sentence);

  for (std::size_t k = 0; k < sentence.size(); ++k) {
    if (ownMorphemes[k]) releaseMorphemes(sentence[k]);
  }
  tokens_.clear();
}

void DependencyParser::parseDependenciesBySentence(std::string_view taggedLine,
                                                   std::string_view rawLine) {
  TaggedSentence line = taggedSentenceFromLine(taggedLine);
  parseDependenciesBySentence(line, rawLine);
}

// Consumes `line`: its candidates are moved into one sentence after another. With five eojeol and
// SF at index 2, the sentences are 0-2 and 3-4, and local heads 1, 1 of the second become 4, 4.
void DependencyParser::parseDependenciesBySentence(TaggedSentence& line, std::string_view rawLine) {
  const std::vector<std::string> raw = splitOnBlanks(rawLine);
  std::vector<std::string> allAnalyses;
  std::vector<int32_t> allHeads, allRelations;
  std::size_t start = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const std::string& a = line[i].analysis;
    // The size test comes first so that size() - 2 cannot wrap around. The last eojeol closes a
    // sentence whatever its tag.
    const bool closes = a.size() > 3 && a.compare(a.size() - 2, 2, "SF") == 0;
    if (i + 1 < line.size() && !closes) continue;
    TaggedSentence sentence(std::make_move_iterator(line.begin() + static_cast<std::ptrdiff_t>(start)),
                            std::make_move_iterator(line.begin() + static_cast<std::ptrdiff_t>(i) + 1));
    std::string rawSentence;
    // Tokens are matched to eojeol by position; when the raw line has fewer, the rest of the
    // sentence gets none.
    for (std::size_t k = start; k <= i && k < raw.size(); ++k) {
      if (k > start) rawSentence += ' ';
      rawSentence += raw[k];
    }
    // Each call overwrites the result vectors of the parser, so they are gathered in local ones
    // and put back only after the last sentence.
    parseDependencies(sentence, rawSentence);
    for (std::size_t k = 0; k < analyses.size(); ++k) {
      allAnalyses.push_back(std::move(analyses[k]));
      allHeads.push_back(heads[k] + static_cast<int32_t>(start));
      allRelations.push_back(k < relations.size() ? relations[k] : 1);
    }
    start = i + 1;
  }
  if (line.empty()) {
    analyses.clear();
    heads.clear();
    return;
  }
  analyses = std::move(allAnalyses);
  heads = std::move(allHeads);
  relations = std::move(allRelations);
}

TaggedSentence taggedSentenceFromLine(std::string_view taggedLine) {
  TaggedSentence out;
  for (std::string& a : splitOnBlanks(taggedLine)) out.emplace_back(std::move(a), 0.0);
  return out;
}

std::string formatDependencyLines(const DependencyParser& parser) {
  std::string out;
  // Large enough for two ints of 11 characters, a blank, a tab and the terminator, 25 in all. The
  // three-number form below needs 37 of its 48.
  char number[32];
  for (std::size_t k = 0; k < parser.analyses.size() && k < parser.heads.size(); ++k) {
    const int i = static_cast<int>(k) + 1;
    const int h = parser.heads[k] + 1;
    if (h == i) {
      std::snprintf(number, sizeof number, "%2d \t", i);
    } else {
      std::snprintf(number, sizeof number, "%2d %2d\t", i, h);
    }
    out += number;
    out += parser.analyses[k];
    out += '\n';
  }
  return out;
}

std::string formatDependencyLinesWithRelations(const DependencyParser& parser,
                                               std::string_view lineEnd) {
  std::string out;
  char number[48];
  // The shortest vector sets the count: after an empty sentence, relations may still hold old
  // codes, but the empty heads give no lines.
  const std::size_t n =
      std::min({parser.analyses.size(), parser.heads.size(), parser.relations.size()});
  for (std::size_t k = 0; k < n; ++k) {
    const int i = static_cast<int>(k) + 1;
    const int h = parser.heads[k] + 1;
    if (h == i) {
      std::snprintf(number, sizeof number, "%2d \t", i);
    } else {
      std::snprintf(number, sizeof number, "%2d %2d %2d\t", i, h, parser.relations[k]);
    }
    out += number;
    out += parser.analyses[k];
    out += lineEnd;
  }
  return out;
}

}  // namespace pramek

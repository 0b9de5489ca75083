/*
 * Runs a text through the engine as one request: blanks cut it into eojeols, each is analyzed into
 * a record, the records are grouped into sentences, and each sentence is tagged, optionally
 * refined and handed to a sink. The entry points differ in how they prepare the text and in what
 * their sink does, while runRequest holds the shared order of stages. Sentences only point at
 * records owned by the request's list, so a sink must not keep pointers to them. Records and
 * sentence lists go back to the engine afterwards for reuse.
 */
#include "engine/driver.h"

#include <chrono>
#include <functional>

#include "morph/analyzer.h"
#include "output/annotation.h"
#include "output/styles.h"
#include "output/tagset.h"
#include "parser/parser.h"
#include "tagger/model.h"
#include "tagger/sense_context.h"
#include "tagger/tagging_driver.h"

namespace pramek {
namespace {

// Testing single bytes works in CP949 text, because the second byte of a two-byte character is
// 0x41 or higher and cannot equal one of these four.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Requests take zero-terminated text.
std::string_view untilNul(std::string_view text) {
  std::size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// The size test comes first because the subtraction would wrap for a shorter `s` and substr would
// throw.
bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

const std::string& firstAnalysis(const EojeolRecord& r) {
  // Static because the function returns a reference, which must stay valid when there is no
  // candidate.
  static const std::string none;
  return r.candidates.empty() ? none : r.candidates.front().analysis;
}

// Has to cover every condition that postProcess tests for a pass: one missing here would be
// skipped whenever it is the only one configured.
bool postProcessingOn(const Config& c) {
  return c.hadaVerb == 1 || c.TAG_STYLE == 1 || c.separate_compound == 1 || c.analyzeMore > 5;
}

void postProcess(Engine& e, const Config& c, TaggedSentence& tagged) {
  if (!postProcessingOn(c)) return;
  // The Hada pass alone (the shipped setting) parses only the eojeol it will rewrite.
  const bool hadaOnly =
      c.hadaVerb == 1 && c.separate_compound != 1 && c.analyzeMore <= 5 && c.TAG_STYLE != 1;
  for (std::size_t j = 0; j < tagged.size(); ++j) {
    Candidate& cand = tagged[j];
    if (hadaOnly && !hadaVerbMayRewrite(e, cand)) continue;
    // A malformed morpheme ends the list early; the passes work on what was parsed.
    parseMorphemes(cand);
    if (c.hadaVerb == 1) applyHadaVerb(e, cand);
    if (c.separate_compound == 1) applyCompoundSeparation(e, cand);
    if (c.analyzeMore > 5) splitCompoundNouns(*e.analyzer, cand);
    if (c.TAG_STYLE == 1) {
      if (!cand.morphemes) parseMorphemes(cand);
      // The previous eojeol has already been through convertTagSet here, so it is passed in its
      // state after that step; the first eojeol gets null.
      const Candidate* previous = j > 0 && tagged[j - 1].morphemes ? &tagged[j - 1] : nullptr;
      convertTagSet(e, cand, previous);
    }
  }
  // Released only after the loop, because the tag-set step of eojeol j still needs the morphemes
  // of eojeol j - 1.
  for (Candidate& cand : tagged) releaseMorphemes(cand);
}

using SentenceSink =
    std::function<void(const Sentence&, TaggedSentence&, OutputCursor&, bool last)>;

void runRequest(Engine& e, std::string_view text, bool collectSeparators,
                std::vector<std::string>* linkLabels, const SentenceSink& sink,
                const RequestStages& stages = {}, TaggedSentence* taggerChoice = nullptr) {
  // Without an analyzer or a tagging model the sink is never called, so the caller's output stays
  // as it was.
  if (!e.analyzer || !e.model) return;
  const Config& c = e.context.cfg();
  SeparatorList separators;
  EojeolList eojeols;
  splitEojeols(*e.analyzer, text, eojeols, collectSeparators ? &separators : nullptr,
               &e.spareRecords);
  // Taken out of the engine for the request, so that a request made from a sink starts
  // with none rather than sharing these.
  std::vector<Sentence> sentences = std::move(e.spareSentences);
  // A destructor does the returning so that it also happens on the early return and when a sink
  // throws. The guard is declared after the lists it refers to, so they still exist when it runs.
  struct GiveBack {
    Engine& e;
    EojeolList& eojeols;
    std::vector<Sentence>& sentences;
    ~GiveBack() {
      // Enough for any line; a long document's extra records are freed.
      constexpr std::size_t kKept = 4096;
      for (auto& r : eojeols)
        if (e.spareRecords.size() < kKept) e.spareRecords.push_back(std::move(r));
      // These lists still hold pointers to records of the finished request; splitSentences clears
      // each list before it is used again.
      e.spareSentences = std::move(sentences);
    }
  } giveBack{e, eojeols, sentences};
  if (eojeols.empty()) return;

  splitSentences(eojeols, sentences, &c);
  OutputCursor cursor;
  cursor.separators = collectSeparators ? &separators : nullptr;
  TaggedSentence tagged;
  for (std::size_t s = 0; s < sentences.size(); ++s) {
    tagged.clear();
    tagSentence(*e.model, sentences[s], tagged, linkLabels);
    // Copied before the next stages, which work on `tagged` in place.
    if (taggerChoice) *taggerChoice = tagged;
    if (e.senseContext && stages.senseContext) applySenseContext(*e.senseContext, sentences[s], tagged);
    if (stages.postProcess) postProcess(e, c, tagged);
    sink(sentences[s], tagged, cursor, s + 1 == sentences.size());
  }
}

// Length of the first piece of an eojeol: all of it when it fits kMaxEojeolBytes,
// otherwise as much as fits ending on a character boundary, never inside a two-byte
// character nor inside an escape of a character CP949 lacks (a triple of row-0xC9
// characters, two triples for a surrogate pair).
std::size_t pieceEnd(std::string_view word) {
  if (word.size() <= kMaxEojeolBytes) return word.size();
  std::size_t i = 0, end = 0, runStart = 0, run = 0;  // run: row-0xC9 characters before i
  while (i < word.size()) {
    const unsigned char b = static_cast<unsigned char>(word[i]);
    // A lead byte with nothing after it counts as one byte, so the scan never reads past the end.
    const std::size_t len = b >= 0x80 && i + 1 < word.size() ? 2 : 1;
    if (i + len > kMaxEojeolBytes) break;
    if (b == 0xC9 && len == 2) {
      if (run == 0) runStart = i;
      ++run;
    } else {
      run = 0;
    }
    i += len;
    end = i;
  }
  // Escapes are counted in threes from the start of the run, so a remainder means the cut fell
  // inside one: a run of 5 characters leaves 2 over and moves the cut back 4 bytes.
  if (run % 3 != 0) end -= 2 * (run % 3);
  if (run >= 3 && end >= runStart + 6) {
    // A high surrogate waits for its low half.
    auto digit = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(word[at + 1])) - 0xA1; };
    const std::size_t t = end - 6;
    // Each second byte is a base-94 digit counted from 0xA1, and three digits make one UTF-16
    // unit: A7 B9 B9 gives 6 * 8836 + 24 * 94 + 24 = 55296, which is 0xD800, the first high
    // surrogate.
    const unsigned unit = digit(t) * 8836 + digit(t + 2) * 94 + digit(t + 4);
    if (unit >= 0xD800 && unit <= 0xDBFF && end > 6) end -= 6;
  }
  // The caller advances by this length, so a result of 0 would keep it on the same word forever.
  return end > 0 ? end : std::min(word.size(), kMaxEojeolBytes);
}

}  // namespace

std::string elapsedTimeText(std::chrono::steady_clock::time_point start) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start)
                .count();
  char buf[32];
  // The cast matches %d, and the longest int with its prefix takes 17 bytes with the NUL, so the
  // buffer holds it.
  std::snprintf(buf, sizeof buf, "time %d", static_cast<int>(ms));
  return buf;
}

void splitEojeols(std::string_view text, std::vector<std::string>& eojeols,
                  SeparatorList* separators) {
  eojeols.clear();
  if (separators) separators->clear();
  std::string_view trailing;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const std::size_t blankStart = i;
    while (i < n && isBlank(text[i])) ++i;
    const std::string_view blank = text.substr(blankStart, i - blankStart);
    if (i == n) {
      trailing = blank;
      break;
    }
    std::size_t start = i;
    while (i < n && !isBlank(text[i])) ++i;
    // The engine analyzes at most kMaxEojeolBytes of an eojeol; a longer one goes on as
    // further pieces with nothing between them, so no byte of it is lost.
    bool first = true;
    // A word of 12000 single-byte characters gives pieces of 5000, 5000 and 2000 bytes; the first
    // gets the blank before the word as its separator, the others an empty one.
    while (start < i) {
      const std::size_t cut = pieceEnd(text.substr(start, i - start));
      eojeols.emplace_back(text.substr(start, cut));
      if (separators) separators->emplace_back(first ? blank : std::string_view());
      first = false;
      start += cut;
    }
  }
  if (!separators) return;
  if (eojeols.empty()) {
    separators->clear();
    return;
  }
  if (!trailing.empty() && trailing.back() == '\n') trailing.remove_suffix(1);
  // Added even when empty, so a text with eojeols always has one separator more than it has
  // eojeols.
  separators->emplace_back(trailing);
}

void splitEojeols(MorphAnalyzer& analyzer, std::string_view text, EojeolList& eojeols,
                  SeparatorList* separators, EojeolList* spare) {
  // The analyzer does not come back here, so one list of words serves each thread.
  static thread_local std::vector<std::string> words;
  splitEojeols(text, words, separators);
  eojeols.clear();
  eojeols.reserve(words.size());
  for (const std::string& word : words) {
    std::unique_ptr<EojeolRecord> record;
    if (spare && !spare->empty()) {
      record = std::move(spare->back());
      spare->pop_back();
    }
    if (!record) record = std::make_unique<EojeolRecord>();
    analyzeEojeol(analyzer, word, *record);
    eojeols.push_back(std::move(record));
  }
}

void splitSentences(const EojeolList& eojeols, std::vector<Sentence>& sentences,
                    const Config* options) {
  // The inner lists are emptied, not freed, so that a reused list keeps its room.
  std::size_t used = 0;
  // Hands out the next sentence list, reusing an old one while there is any. The reference holds
  // only until the next call, since emplace_back may move the lists.
  auto next = [&]() -> Sentence& {
    if (used == sentences.size()) sentences.emplace_back();
    Sentence& s = sentences[used++];
    s.clear();
    return s;
  };
  if (eojeols.empty()) {
    sentences.clear();
    return;
  }
  const Config* c = options ? options : configOrNull();
  // Changes the records themselves, so the tagger later sees the new tags. Grouping is not
  // affected: the first analysis, the one tested below, already ends in 'F' here.
  if (c && c->TAG_STYLE == 0) {
    for (const auto& r : eojeols) {
      const std::string& a = firstAnalysis(*r);
      if (a.size() > 3 && (endsWith(a, "./SF") || endsWith(a, "?/SF") || endsWith(a, "!/SF")))
        for (Candidate& cand : r->candidates)
          if (!cand.analysis.empty()) cand.analysis.back() = 'F';
    }
  }
  Sentence* current = &next();
  for (std::size_t i = 0; i < eojeols.size(); ++i) {
    current->push_back(eojeols[i].get());
    const std::string& a = firstAnalysis(*eojeols[i]);
    // The index test keeps a closing mark on the last eojeol from opening an empty sentence: with
    // three eojeols and SF on the second and third, the result is sentences of two and one.
    if (i + 1 < eojeols.size() && a.size() > 3 && endsWith(a, "SF")) current = &next();
  }
  // Drops lists left over from a longer earlier request.
  sentences.resize(used);
}

void analyzeToText(Engine& engine, std::string_view text, AnalysisExtras* extras,
                   std::string& out) {
  text = untilNul(text);
  if (extras) *extras = AnalysisExtras();
  const Config& c = engine.context.cfg();
  const bool finalMarkApart = c.FILE_OUT_STYLE == 1 || c.FILE_OUT_STYLE == 2;
  std::string prepared;
  if (finalMarkApart) {
    // The sentence-final mark becomes an eojeol of its own.
    prepared.assign(text);
    if (!prepared.empty() && (prepared.back() == '\r' || prepared.back() == '\n'))
      prepared.pop_back();
    // For example, "abc.\n" has become "abc." above and turns into "abc ." here, which is cut into
    // two eojeols.
    if (!prepared.empty() &&
        (prepared.back() == '.' || prepared.back() == '!' || prepared.back() == '?'))
      prepared.insert(prepared.size() - 1, " ");
    // `text` now points into `prepared`, which therefore has to live until runRequest returns.
    text = prepared;
  }
  if (text.empty()) return;
  // With the mark set apart, the inserted space would be collected as if it were a blank of the
  // input.
  const bool separators = c.preserve_spliter == 1 && !finalMarkApart;
  runRequest(engine, text, separators, extras ? &extras->linkLabels : nullptr,
             [&](const Sentence& sentence, TaggedSentence& tagged, OutputCursor& cursor,
                 bool last) {
               appendSentenceText(engine, sentence, tagged, cursor, last, out);
               if (extras) appendSentenceDetail(engine, sentence, *extras);
             });
}

void analyzeToSentences(Engine& engine, std::string_view text, const SentenceVisitor& visit,
                        const RequestStages& stages) {
  std::vector<std::string> links;
  TaggedSentence before;
  // Null unless asked for, which also spares runRequest the copy; `before` is overwritten for each
  // sentence.
  TaggedSentence* taggerChoice = stages.taggerChoice ? &before : nullptr;
  runRequest(
      engine, text, false, &links,
      [&](const Sentence& sentence, TaggedSentence& tagged, OutputCursor&, bool) {
        visit(sentence, tagged, links, taggerChoice);
      },
      stages, taggerChoice);
}

// Unlike analyzeToText, this does not look at FILE_OUT_STYLE: the final mark stays attached and
// separators depend on preserve_spliter alone.
void analyzeToWide(Engine& engine, std::string_view text, AnalysisExtrasWide* extras,
                   std::u16string& out) {
  text = untilNul(text);
  if (extras) *extras = AnalysisExtrasWide();
  if (text.empty()) return;
  const bool separators = engine.context.cfg().preserve_spliter == 1;
  runRequest(engine, text, separators, extras ? &extras->linkLabels : nullptr,
             [&](const Sentence& sentence, TaggedSentence& tagged, OutputCursor& cursor,
                 bool last) {
               appendSentenceWide(engine, sentence, tagged, cursor, last, out);
               if (extras) appendSentenceDetailWide(engine, sentence, *extras);
             });
}

DependencyPrinter dependencyPrinter(Engine& engine) {
  // The engine is captured by reference and its parser is looked up at each call, so the engine
  // must outlive the returned function.
  return [&engine](TaggedSentence& tagged, const std::string& inputLine,
                   std::vector<DependencyLine>& lines) {
    if (!engine.parser) return;
    DependencyParser& p = *engine.parser;
    p.parseDependenciesBySentence(tagged, inputLine);
    // Stops at the shorter of the two lists and adds to `lines` without clearing it; a stored head
    // of 2 is given as 3.
    for (std::size_t i = 0; i < p.analyses.size() && i < p.heads.size(); ++i)
      lines.push_back({p.analyses[i], p.heads[i] + 1});
  };
}

}  // namespace pramek

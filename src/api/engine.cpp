// The public engine over the internal pipeline: every stage of an engine holds the
// engine's own options and resources, so engines with different options can work side
// by side in one process.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

#include "api/engine_impl.h"
#include "api/options_impl.h"
#include "batch/document_analysis.h"
#include "batch/file_analysis.h"
#include "eval/evaluation.h"
#include "tools/keywords.h"
#include "tools/new_words.h"
#include "batch/file_io.h"
#include "core/dictionary_set.h"
#include "engine/driver.h"
#include "engine/engine.h"
#include "lexicon/dict_slot.h"
#include "morph/analyzer.h"
#include "output/annotation.h"
#include "output/styles.h"
#include "parser/parser.h"
#include "text/codepage.h"

namespace pramek::api {

namespace {

// Puts a UTF-8 interface over an internal pipeline that works in CP949. Resources::load reads a
// dictionary set once per load signature and shares it; an Engine joins such a set with its own
// options, configuration record and internal engine. For a structured analysis the input is cut
// into pieces, the pieces go to the stages as one text, and the records that come back are matched
// to the pieces by order, which gives them their offsets in the input. The text, line, file and
// folder calls drive the same internal engine, while evaluation is given the configuration and the
// dictionary set.
std::mutex g_cacheMutex;
// Weak pointers, so the cache keeps no dictionaries in memory: when the last owner lets go, the
// entry expires and the next load reads the files again. Used only under g_cacheMutex.
std::map<std::string, std::weak_ptr<const Resources>> g_cache;
// Counts completed loads, not requests met from the cache; the same mutex guards it.
std::size_t g_loadCount = 0;

// Everything that decides what the loader reads (a key the loader starts reading must
// be added here, or engines asking for different loads would share one).
std::string loadSignature(const Config& c) {
  std::string s = c.VEK_DIR;
  // CATE matters only as 2 or not 2, so options with CATE 0 and CATE 1 share one load. The bar
  // before each number keeps neighbours apart: 1 and 12 give "|1|12", 11 and 2 give "|11|2".
  for (int v : {static_cast<int>(c.MEMORY), c.Noun_Attribute, c.CATE == 2 ? 1 : 0, c.tagging,
                c.useAD, c.useLD, c.useEF, c.useAF, c.useFF, c.sense_context, c.parser_model,
                c.accept_damaged_dict, c.sharedDictionaries ? 1 : 0})
    s += "|" + std::to_string(v);
  return s;
}

// Turns the stages' raw error text into separate UTF-8 messages, without empty lines.
std::vector<std::string> lines(const std::string& raw) {
  // The stages write a missing file as "can not open file : \n" + path with no line end
  // after it; each such message becomes one line with its path.
  const std::string_view opening = "can not open file : \n";
  std::string text;
  // Two messages run together, "can not open file : \nAcan not open file : \nB", become "\ncan not
  // open file : A\ncan not open file : B", and so two lines. The line feed put in front ends the
  // path before it; the empty line it may leave is dropped below.
  for (std::size_t at = 0;;) {
    const std::size_t hit = raw.find(opening, at);
    text.append(raw, at, hit == std::string::npos ? std::string::npos : hit - at);
    if (hit == std::string::npos) break;
    text += "\ncan not open file : ";
    at = hit + opening.size();
  }
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(start, nl - start);
    // Converted only after the cut, which is sound because no CP949 trail byte has the value of a
    // line feed.
    if (!line.empty()) out.push_back(cp949ToUtf8(line));
    start = nl + 1;
  }
  return out;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : "; ") + p;
  return out;
}

// ASCII blanks only. Bytes of a multi-byte UTF-8 character are 0x80 or higher, so this test cannot
// hit the middle of one.
bool isBlankByte(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Length of the UTF-8 sequence at `i`; 1 for a byte that starts no valid sequence.
std::size_t sequenceLength(std::string_view s, std::size_t i) {
  const unsigned char b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return 1;
  std::size_t n = 0;
  // Limits for the second byte, narrowed below for four lead bytes: E0 and F0 exclude overlong
  // forms, ED excludes surrogates, F4 excludes values above U+10FFFF. So ED A0 80 fails at A0, and
  // its three bytes count as three characters of length 1.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) n = 2;
  else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    if (b == 0xE0) lo = 0xA0;
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    if (b == 0xF0) lo = 0x90;
    if (b == 0xF4) hi = 0x8F;
  } else {
    return 1;
  }
  // A sequence cut off by the end of the input counts byte by byte, so nothing is read past the
  // end.
  if (i + n > s.size()) return 1;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char c = static_cast<unsigned char>(s[i + k]);
    if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return 1;
  }
  return n;
}

// One eojeol of the input as handed to the engine.
struct Piece {
  // Both ranges are half open: the first pair counts bytes of the UTF-8 input, the second pair
  // characters, with an invalid byte counting as one character.
  std::size_t byteBegin, byteEnd, begin, end;
  std::string cp949;
};

// Cuts the input at blanks into pieces of at most the engine's eojeol
// length, so that no character is dropped by the engine's cut.
std::vector<Piece> cutPieces(std::string_view utf8) {
  std::vector<Piece> pieces;
  // `i` counts bytes and `cp` characters; they must advance together, blanks included, or the
  // offsets of later pieces would be wrong.
  std::size_t i = 0, cp = 0;
  const std::size_t n = utf8.size();
  while (i < n) {
    if (isBlankByte(utf8[i])) {
      ++i;
      ++cp;
      continue;
    }
    std::size_t runStart = i, runCp = cp;
    while (i < n && !isBlankByte(utf8[i])) {
      i += sequenceLength(utf8, i);
      ++cp;
    }
    std::string whole = utf8ToCp949(utf8.substr(runStart, i - runStart));
    escapeNulBytes(whole);  // a NUL is a symbol of the eojeol, not the end of the request
    // The limit applies to the CP949 bytes after escaping, since that is the form the engine
    // receives.
    if (whole.size() <= kMaxEojeolBytes) {
      pieces.push_back({runStart, i, runCp, cp, std::move(whole)});
      continue;
    }
    // A long run: character by character, cut before the limit.
    Piece cur{runStart, runStart, runCp, runCp, {}};
    for (std::size_t j = runStart; j < i;) {
      const std::size_t len = sequenceLength(utf8, j);
      std::string c = utf8ToCp949(utf8.substr(j, len));
      escapeNulBytes(c);
      // With a limit of 4 and five characters of 2 bytes each, the pieces hold 2, 2 and 1
      // characters. The test for an empty piece lets a character longer than the limit through
      // alone instead of pushing an empty piece before it.
      if (!cur.cp949.empty() && cur.cp949.size() + c.size() > kMaxEojeolBytes) {
        pieces.push_back(cur);
        // The new piece starts at the byte and character where the last one ended, so the pieces
        // of a run leave no gap.
        cur = Piece{j, j, cur.end, cur.end, {}};
      }
      cur.cp949 += c;
      j += len;
      cur.byteEnd = j;
      ++cur.end;
    }
    if (!cur.cp949.empty()) pieces.push_back(std::move(cur));
  }
  return pieces;
}

std::vector<InputProblem> problemsOf(std::string_view utf8) {
  std::vector<InputProblem> out;
  std::vector<Utf8Problem> problems;
  // Run only for the list of problems; the converted text is not used.
  utf8ToCp949(utf8, &problems);
  if (problems.empty()) return out;
  std::vector<std::size_t> lineStart{0};
  for (std::size_t i = 0; i < utf8.size(); ++i)
    if (utf8[i] == '\n') lineStart.push_back(i + 1);
  for (const Utf8Problem& p : problems) {
    const std::size_t base = p.line >= 1 && p.line <= lineStart.size() ? lineStart[p.line - 1] : 0;
    const std::size_t at = base + p.offset;
    out.push_back({at, "invalid UTF-8 at byte " + std::to_string(at) + " (passed through unchanged)"});
  }
  return out;
}

// The sense number leaves the lemma and gets a field of its own. Label, category and Hanja are
// filled in by analyzeWith when the request asks for them.
Morpheme publicMorpheme(const pramek::Morpheme& m) {
  Morpheme out;
  out.lemma = cp949ToUtf8(lemmaWithoutSense(m));
  out.tag = cp949ToUtf8(m.tag);
  out.sense = m.sense;
  return out;
}

// parseMorphemes works on a candidate, so a temporary one is built around the analysis. If it ends
// up without morphemes, the result is an empty vector.
std::vector<pramek::Morpheme> morphemesOf(const std::string& analysis) {
  pramek::Candidate c(analysis, 0);
  parseMorphemes(c);
  return c.morphemes ? std::move(*c.morphemes) : std::vector<pramek::Morpheme>();
}

}  // namespace

std::string Morpheme::text() const {
  // A negative sense means none. Lemma X with tag NNG gives "X/NNG" without a sense and
  // "X__03/NNG" with sense 3; 0 is printed as "__00".
  if (sense < 0) return lemma + "/" + tag;
  // Room enough for the ten digits of the greatest int, with the underscores, the slash and the
  // terminator.
  char buf[16];
  std::snprintf(buf, sizeof buf, "__%02d/", sense);
  return lemma + buf + tag;
}

// ---- Resources ----

Resources::Resources(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here, where Impl is a complete type, because the unique_ptr has to delete it.
Resources::~Resources() = default;

std::shared_ptr<const Resources> Resources::load(const Options& options) {
  const Config& requested = options.impl().config;
  const std::string key = loadSignature(requested);
  // Held for the whole load, so two threads that ask for the same dictionaries cause one load and
  // the second gets the shared result. A load of other dictionaries waits as well.
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  if (auto it = g_cache.find(key); it != g_cache.end())
    if (auto alive = it->second.lock()) return alive;

  // Reached only when no live set matches. A set still in use is handed out without looking at the
  // folder again.
  const std::string& dir = requested.VEK_DIR;
  std::error_code ec;
  if (dir.empty()) throw Error("no dictionary folder: VEK_DIR is empty");
  if (!std::filesystem::is_directory(dir, ec))
    throw Error(dir + ": the dictionary folder does not exist");

  auto impl = std::make_unique<Impl>();
  impl->config = requested;
  std::string errors;
  impl->set = loadDictionarySet(impl->config, errors);
  // A pair file the settings need but that is missing or damaged stops the load.
  std::string unusable;
  // Problems of pairs that the settings do not need are passed over here.
  for (const PairProblem& p : impl->set->problems)
    if (p.needed) unusable += (unusable.empty() ? "" : "; ") + describePairProblem(p);
  if (!unusable.empty()) throw Error(unusable);
  {
    // The engine needs its analyzer files; a probe tells whether they are there. It
    // becomes the first engine made with these settings.
    std::string engineErrors;
    // On the heap because the stages go on reading this record: its address stays the same when
    // record and engine are handed over together.
    auto record = std::make_unique<Config>(impl->config);
    auto probe = createEngine(*record, *impl->set, engineErrors);
    if (!probe)
      throw Error("cannot start the engine over " + dir + ": " +
                  joined(lines(engineErrors + errors)));
    impl->learned = cp949ToUtf8(learnedDictionaryVersion(probe.get()));
    // Handed over as freshly built: the version look-up leaves nothing behind.
    clearEngineCaches(*probe);
    impl->spareRecord = std::move(record);
    impl->spare = std::move(probe);
  }
  impl->loadErrors = errors;
  impl->warnings = lines(errors);
  ++g_loadCount;
  auto res = std::make_shared<const Resources>(std::move(impl));
  // Stored only after every check has passed, so a failed load leaves no new entry. An expired
  // entry under the same key is replaced.
  g_cache[key] = res;
  return res;
}

bool Resources::Impl::takeSpare(const Config& wanted, std::unique_ptr<Config>& record,
                               std::unique_ptr<pramek::Engine>& engine) const {
  // Engines made at the same time may both want the spare; under the lock only one gets it, and
  // the others build their own.
  std::lock_guard<std::mutex> lock(spareLock);
  // The whole configuration is compared, not only the load signature, since the spare was built
  // with every one of these settings. Once it is taken, `spare` is null and the record is not
  // looked at.
  if (!spare || !(*spareRecord == wanted)) return false;
  record = std::move(spareRecord);
  engine = std::move(spare);
  return true;
}

Resources::Impl::~Impl() {
  // Before the dictionary set it reads goes.
  destroyEngine(spare);
}

std::string Resources::dictionaryDir() const { return impl_->config.VEK_DIR; }
std::string Resources::learnedVersion() const { return impl_->learned; }
std::vector<std::string> Resources::warnings() const { return impl_->warnings; }
std::size_t Resources::loadCount() {
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  return g_loadCount;
}

// ---- Engine ----

void Engine::Impl::build() {
  // Fills the record and the engine at once when the load's probe fits these options.
  if (resources->impl().takeSpare(options.impl().config, record, engine)) return;
  // Built in local variables, so the members are set only when the new engine has started.
  auto wanted = std::make_unique<Config>(options.impl().config);
  std::string errors;
  auto built = createEngine(*wanted, set(), errors);
  if (!built)
    throw Error("cannot start the engine over " + wanted->VEK_DIR + ": " + joined(lines(errors)));
  record = std::move(wanted);
  engine = std::move(built);
}

// Loads or shares the dictionaries, then goes through the same checks as an engine given its
// resources.
Engine::Engine(const Options& options) : Engine(Resources::load(options), options) {}

Engine::Engine(std::shared_ptr<const Resources> resources, Options options)
    : impl_(std::make_unique<Impl>()) {
  if (!resources) throw Error("no resources given to the engine");
  // The engine opens its own files (the analyzer's, the output dictionaries' handles,
  // the parser's lists) in the options' folder; another folder would mix two dictionaries.
  const std::string& dir = options.impl().config.VEK_DIR;
  // Compared as plain text, so "dic" and "dic/" count as different folders.
  if (dir != resources->dictionaryDir())
    throw Error("the options name the dictionary folder '" + dir +
                "', but the resources were loaded from '" + resources->dictionaryDir() + "'");
  // `dir` refers into `options`, so the move has to come after the check that uses it.
  impl_->resources = std::move(resources);
  impl_->options = std::move(options);
  impl_->build();
}

Engine::~Engine() {
  // `impl_` is null in an engine that was moved from. The internal engine goes first, while the
  // resources it reads are still held.
  if (impl_ && impl_->engine) {
    destroyEngine(impl_->engine);
  }
}
Engine::Engine(Engine&&) noexcept = default;
Engine& Engine::operator=(Engine&&) noexcept = default;

const Options& Engine::options() const { return impl_->options; }
const Resources& Engine::resources() const { return *impl_->resources; }
std::string Engine::version() { return engineVersion(); }

void Engine::setOptions(const Options& options) {
  // When the signature is unchanged, the loaded dictionaries are kept and only the internal engine
  // is built anew.
  const bool reload =
      loadSignature(options.impl().config) != loadSignature(impl_->resources->impl().config);
  // A load that throws does so here, before any member has been touched.
  auto resources = reload ? Resources::load(options) : impl_->resources;
  // The old engine keeps the record its stages read until it is gone.
  auto oldRecord = std::move(impl_->record);
  auto old = std::move(impl_->engine);
  // Keeps the old dictionaries loaded until the old engine, which reads them, has been destroyed
  // at the end.
  auto oldResources = impl_->resources;
  impl_->resources = resources;
  impl_->options = options;
  try {
    impl_->build();
  } catch (...) {
    impl_->resources = oldResources;
    impl_->record = std::move(oldRecord);
    impl_->engine = std::move(old);
    throw;
  }
  destroyEngine(old);
}

void Engine::clearCaches() {
  clearEngineCaches(*impl_->engine);
}

void Engine::addUserWord(std::string_view word, std::string_view analysis) {
  const std::string w = utf8ToCp949(word), a = utf8ToCp949(analysis);
  if (w.empty() || !addUserEntry(*impl_->engine->analyzer, w, a))
    throw Error("user word '" + std::string(word) + "': malformed analysis '" +
                std::string(analysis) + "'");
  // Results cached before the word was known must not be used again.
  impl_->engine->analyzer->clearCaches();
}

void Engine::loadUserDictionary(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw Error(path + ": cannot read the user dictionary");
  std::string text;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
  std::fclose(f);
  // A file that is not valid UTF-8 is taken as CP949 already. Plain ASCII reads the same either
  // way.
  const std::string cp = isValidUtf8(text) ? utf8ToCp949(text) : text;
  std::size_t start = 0, lineNo = 0;
  while (start < cp.size()) {
    std::size_t nl = cp.find('\n', start);
    if (nl == std::string::npos) nl = cp.size();
    std::string line = cp.substr(start, nl - start);
    start = nl + 1;
    // Counts skipped lines too, so the number in a message matches the line in the file.
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t sp = line.find_first_of(" \t");
    if (line.empty() || line[0] == ';') continue;
    // In "word  a/NNG" the blank is found at 4 and the value starts at 6; the rest of the line,
    // with any further blanks, is the value. A line with a word and nothing after it has no value
    // and is refused.
    const std::size_t valueStart = sp == std::string::npos ? sp : line.find_first_not_of(" \t", sp);
    if (valueStart == std::string::npos ||
        !addUserEntry(*impl_->engine->analyzer, line.substr(0, sp), line.substr(valueStart)))
      throw Error(path + ": line " + std::to_string(lineNo) + ": malformed user-dictionary entry");
  }
  impl_->engine->analyzer->clearCaches();
}

Analysis analyzeWith(pramek::Engine& engine, std::string_view utf8, const RequestOptions& request) {
  Analysis result;
  const Config& options = engine.context.cfg();
  result.tagSet = options.TAG_STYLE == 1 && request.postProcess ? "coarse" : "sejong";
  result.problems = problemsOf(utf8);
  const std::vector<Piece> pieces = cutPieces(utf8);
  // Input of blanks alone ends here, with no sentences.
  if (pieces.empty()) return result;
  std::string text;
  for (const Piece& p : pieces) {
    // One blank joins the pieces, whatever stood between them in the input. Both parts of a run
    // that was cut reach the engine as separate eojeols, which keeps its records in step with the
    // pieces.
    if (!text.empty()) text += ' ';
    text += p.cp949;
  }

  // Hanja forms are asked for per request, whatever the output style says; the copy of
  // the record is made only for a request that asks for them.
  std::optional<Config> hanjaConfig;
  if (request.hanja) {
    hanjaConfig.emplace(options);
    if (hanjaConfig->hangul_to_hanja == 0) hanjaConfig->hangul_to_hanja = 1;
  }
  // Lives outside the callback because it runs on across sentences: after a first sentence of 3
  // eojeols, the second starts at pieces[3].
  std::size_t next = 0;

  RequestStages stages;
  stages.senseContext = request.senseContext;
  stages.postProcess = request.postProcess;
  stages.taggerChoice = request.taggerChoice;
  analyzeToSentences(engine, text, [&](const pramek::Sentence& records, TaggedSentence& tagged,
                                       const std::vector<std::string>& links,
                                       const TaggedSentence* taggerChoice) {
    Sentence sentence;
    std::string raw;
    // Stops at whichever ends first, so a surplus record cannot read past the pieces.
    for (std::size_t i = 0; i < records.size() && next < pieces.size(); ++i, ++next) {
      const EojeolRecord& rec = *records[i];
      const Piece& piece = pieces[next];
      Eojeol e;
      // Taken from the input itself and not from the CP949 record, so the caller sees the bytes
      // exactly as given.
      e.surface = std::string(utf8.substr(piece.byteBegin, piece.byteEnd - piece.byteBegin));
      e.begin = piece.begin;
      e.end = piece.end;
      e.byteBegin = piece.byteBegin;
      e.byteEnd = piece.byteEnd;
      e.status = statusLabel(rec.status);
      e.statusLabel = statusLabelText(rec);
      if (i < links.size()) e.link = links[i];
      std::string chosen;
      if (i < tagged.size()) {
        chosen = tagged[i].analysis;
        e.score = tagged[i].score;
      }
      e.analysis = cp949ToUtf8(chosen);
      // Filled only where the tagger's own choice differs from the final analysis; empty
      // otherwise.
      if (taggerChoice && i < taggerChoice->size() && (*taggerChoice)[i].analysis != chosen)
        e.taggerAnalysis = cp949ToUtf8((*taggerChoice)[i].analysis);
      for (const pramek::Morpheme& m : morphemesOf(chosen)) {
        Morpheme pm = publicMorpheme(m);
        std::string value;
        // The look-up runs only when the request asks for it, as the flag is tested first. The
        // next two work alike.
        if (request.senses && morphemeSenseLabel(engine.dictionaryFiles, m, value))
          pm.label = cp949ToUtf8(value);
        if (request.categories && morphemeCategory(engine.dictionaryFiles, m, value))
          pm.category = cp949ToUtf8(value);
        if (request.hanja && morphemeHanja(engine.dictionaryFiles, *hanjaConfig, m, value))
          pm.hanja = cp949ToUtf8(value);
        e.morphemes.push_back(std::move(pm));
      }
      if (request.hanja && i < tagged.size()) {
        // A copy, so the tagged sentence stays as it is for the parser below.
        pramek::Candidate copy = tagged[i];
        e.hanja = cp949ToUtf8(hanjaText(engine.dictionaryFiles, *hanjaConfig, copy, rec.surface));
      }
      // The chosen analysis heads the list with its labels, and the record's other candidates
      // follow in their order. With nBest 3 that is the chosen one and at most two more.
      if (request.nBest > 1) {
        Candidate first{e.analysis, e.score, {}};
        first.morphemes = e.morphemes;
        e.candidates.push_back(std::move(first));
        for (const pramek::Candidate& c : rec.candidates) {
          if (static_cast<int>(e.candidates.size()) >= request.nBest) break;
          // Already first in the list, so it is not listed twice.
          if (c.analysis == chosen) continue;
          Candidate pc{cp949ToUtf8(c.analysis), c.score, {}};
          for (const pramek::Morpheme& m : morphemesOf(c.analysis))
            pc.morphemes.push_back(publicMorpheme(m));
          e.candidates.push_back(std::move(pc));
        }
      }
      if (!raw.empty()) raw += ' ';
      raw += rec.surface;
      sentence.eojeols.push_back(std::move(e));
    }
    if (request.parse && engine.parser && !tagged.empty()) {
      DependencyParser& p = *engine.parser;
      p.parseDependencies(tagged, raw);
      for (std::size_t i = 0; i < sentence.eojeols.size() && i < p.heads.size(); ++i) {
        const int h = p.heads[i];
        // The parser counts from 0 and marks a root by making it its own head; the result counts
        // from 1 and uses 0 for the root. For eojeol 2, a head of 4 becomes 5 and a head of 2
        // becomes 0.
        sentence.eojeols[i].head = h == static_cast<int>(i) ? 0 : h + 1;
        if (i < p.relations.size()) sentence.eojeols[i].relation = p.relations[i];
      }
    }
    if (!sentence.eojeols.empty()) {
      const Eojeol& first = sentence.eojeols.front();
      const Eojeol& last = sentence.eojeols.back();
      sentence.begin = first.begin;
      sentence.end = last.end;
      sentence.byteBegin = first.byteBegin;
      sentence.byteEnd = last.byteEnd;
      // Cut from the input in one stretch, so the blanks and line ends between the eojeols stay as
      // they were.
      sentence.text = std::string(utf8.substr(first.byteBegin, last.byteEnd - first.byteBegin));
    }
    result.sentences.push_back(std::move(sentence));
  }, stages);
  return result;
}

// The engine's options decide the extras. CATE holds one value, so senses and categories are never
// both on.
RequestOptions configuredRequest(const Config& c, bool parse) {
  RequestOptions r;
  r.parse = parse;
  r.hanja = c.hangul_to_hanja != 0;
  r.senses = c.CATE == 1;
  r.categories = c.CATE == 2;
  return r;
}

Analysis Engine::analyze(std::string_view utf8, const RequestOptions& request) {
  return analyzeWith(*impl_->engine, utf8, request);
}

std::vector<std::string> Engine::splitSentences(std::string_view utf8) {
  std::vector<std::string> out;
  // The loop keeps the whole temporary Analysis alive, so its sentence texts can be moved out.
  for (Sentence& s : analyze(utf8).sentences) out.push_back(std::move(s.text));
  return out;
}

TextResult Engine::analyzeText(std::string_view utf8, bool withDetail) {
  // Dependency lines are added when FILE_OUT_STYLE is 4.
  return analyzeText(utf8, withDetail, impl_->config().FILE_OUT_STYLE == 4);
}

namespace {

// Pieces of lines as the batch command reads a file: the native layout in the file
// driver's pieces, the other formats in pieces of up to 1 MiB.
std::size_t pieceBytesOf(std::string_view format) { return format == "native" ? kMaxLineBytes : 1 << 20; }

template <class Each>
void forEachLinePiece(std::string_view utf8Lines, std::size_t pieceBytes, Each each) {
  // fmemopen may refuse a size of zero, and no text means no pieces.
  if (utf8Lines.empty()) return;
  // The cast only satisfies the signature; mode "r" does not write to the buffer.
  std::FILE* in = ::fmemopen(const_cast<char*>(utf8Lines.data()), utf8Lines.size(), "r");
  if (!in) throw Error("cannot read the lines given: " + std::string(std::strerror(errno)));
  std::string piece;
  for (;;) {
    readLinePiece(in, piece, pieceBytes);
    if (piece.empty()) break;
    each(piece);
  }
  std::fclose(in);
}

}  // namespace

Engine::LinesResult Engine::formatLines(std::string_view utf8Lines, std::string_view format,
                                        std::size_t firstLine, bool endOfInput,
                                        bool withDependency) {
  const bool native = format == "native";
  // Checked before any line is analyzed, so an unknown format has no effect on the engine.
  if (!native && format != "json" && format != "conllu")
    throw Error("format '" + std::string(format) + "': not one of native, json, conllu");
  LinesResult result;
  Impl& im = *impl_;
  StringSink sink;
  // Writes one line into the shared sink and returns it as UTF-8. The sink is emptied first, or
  // the output of the line before would be repeated.
  auto nativeLine = [&](const std::string& utf8Line) {
    std::string line = utf8ToCp949(utf8Line);
    escapeNulBytes(line);
    if (!sink.file()) throw Error("out of memory");
    sink.clear();
    writeFileDriverLine(*im.engine, sink.file(), line, DriverKind::Full);
    const std::string_view out = sink.view();
    if (!fileDriverWritesWide(*im.engine, DriverKind::Full)) return cp949ToUtf8(out);
    std::u16string units;
    // Two bytes make one unit, low byte first: 00 AC gives 0xAC00. A last odd byte is left out.
    for (std::size_t i = 0; i + 1 < out.size(); i += 2)
      units.push_back(static_cast<char16_t>(static_cast<unsigned char>(out[i]) |
                                            (static_cast<unsigned char>(out[i + 1]) << 8)));
    return utf16ToUtf8(units);
  };
  const RequestOptions request = configuredRequest(im.config(), withDependency);
  forEachLinePiece(utf8Lines, pieceBytesOf(format), [&](const std::string& piece) {
    // Taken before the count goes up, so with firstLine 10 the third piece is number 12.
    const std::string number = std::to_string(firstLine + result.lines);
    ++result.lines;
    if (native) {
      result.bytes += nativeLine(piece);
    } else if (format == "json") {
      const std::string object = writeJson(analyze(piece, request));
      result.bytes += "{\"line\":" + number + (object.size() > 2 ? "," : "") + object.substr(1) + "\n";
    } else {
      const std::string text = writeConllu(analyze(piece, request));
      const std::string id = "# sent_id = ";
      for (std::size_t at = 0; at < text.size();) {
        std::size_t nl = text.find('\n', at);
        nl = nl == std::string::npos ? text.size() : nl + 1;
        if (text.compare(at, id.size(), id) == 0) result.bytes += id + number + "-" + text.substr(at + id.size(), nl - at - id.size());
        else result.bytes.append(text, at, nl - at);
        at = nl;
      }
    }
  });
  // The file driver also analyzes the empty read that meets the end of the input.
  if (endOfInput && native) result.bytes += nativeLine(std::string());
  return result;
}

std::size_t Engine::countLines(std::string_view utf8Lines, std::string_view format) {
  // Cuts the text just as formatLines does but analyzes nothing, so the count equals the `lines`
  // it would report for the same input.
  std::size_t n = 0;
  forEachLinePiece(utf8Lines, pieceBytesOf(format), [&](const std::string&) { ++n; });
  return n;
}

namespace {

void textLine(pramek::Engine& engine, std::string_view line, bool withDetail,
              bool withDependency, TextLine& out) {
  // The caller reuses `out` from line to line, so what the last line left must go first.
  out.text.clear();
  out.dependency.clear();
  out.detail.clear();
  out.statusLabels.clear();
  AnalysisExtras extras;
  analyzeToText(engine, line, withDetail ? &extras : nullptr, out.text);
  // A line without a result still gives a line end, which keeps output and input lines in step.
  if (out.text.empty() && !withDetail) {
    out.text = "\n";
    return;
  }
  if (withDependency && engine.parser && !out.text.empty()) {
    // The dependency lines follow the tagged line, heads and relation codes numbered
    // from 1 as the interactive window shows them.
    const std::string_view tagged(out.text);
    // Only the first line of the result is parsed. `tagged` looks into out.text, so the line end
    // is added only after this, as growing the string could move it.
    engine.parser->parseDependenciesBySentence(tagged.substr(0, tagged.find_first_of("\r\n")), line);
    out.dependency = formatDependencyLinesWithRelations(*engine.parser, "\n");
  }
  out.text += '\n';
  if (withDetail) {
    for (const std::string& l : extras.statusLabels) out.detail += l;
    out.detail += '\n';
    out.detail += extras.detail;
    out.statusLabels = std::move(extras.statusLabels);
  }
}

}  // namespace

// Takes the line in the engine's own encoding and leaves the results in it; analyzeText converts
// both ways itself.
void analyzeTextLine(Engine& engine, std::string_view line, bool withDetail, bool withDependency,
                     TextLine& out) {
  Engine::Impl& im = engine.impl();
  textLine(*im.engine, line, withDetail, withDependency, out);
}

TextResult Engine::analyzeText(std::string_view utf8, bool withDetail, bool withDependency) {
  TextResult result;
  Impl& im = *impl_;
  TextLine line;
  std::size_t start = 0;
  // Line by line, as the command line reads its input.
  while (start < utf8.size()) {
    // "a\n" is one line and "a\n\n" is two: a line end closes a line and does not open another. A
    // CR before it is removed, so both kinds of line end read alike.
    std::size_t nl = utf8.find('\n', start);
    if (nl == std::string_view::npos) nl = utf8.size();
    std::string_view lineView = utf8.substr(start, nl - start);
    start = nl + 1;
    if (!lineView.empty() && lineView.back() == '\r') lineView.remove_suffix(1);
    std::string input = utf8ToCp949(lineView);
    escapeNulBytes(input);
    textLine(*im.engine, input, withDetail, withDependency, line);
    result.text += cp949ToUtf8(line.text);
    result.dependency += cp949ToUtf8(line.dependency);
    result.detail += cp949ToUtf8(line.detail);
    for (const std::string& l : line.statusLabels) result.statusLabels.push_back(cp949ToUtf8(l));
  }
  return result;
}

namespace {

// True means go on; without a callback the run is never stopped here.
bool reportProgress(const ProgressCallback& progress, FileProgress& state, const std::string& file) {
  state.currentFile = file;
  return !progress || progress(state);
}

// A size that cannot be read counts as 0, so a missing file does not stop the run at this point.
std::uintmax_t sizeOf(const std::string& path) {
  std::error_code ec;
  auto n = std::filesystem::file_size(path, ec);
  return ec ? 0 : n;
}

}  // namespace

FileRunResult Engine::analyzeFile(const std::string& path, const std::string& outputPath,
                                  const ProgressCallback& progress) {
  FileRunResult r;
  FileProgress state;
  state.totalBytes = sizeOf(path);
  if (!reportProgress(progress, state, path)) {
    r.cancelled = true;
    return r;
  }
  // Between lines the caller hears how far the run is and may cancel it.
  LineObserverScope lines([&](std::size_t read, std::size_t) {
    // Held to the size measured at the start, so the bytes done cannot pass the total shown.
    state.doneBytes = std::min<std::size_t>(read, state.totalBytes);
    // A false from the callback goes back to the driver as the request to stop.
    return reportProgress(progress, state, path);
  });
  DriverOutcome run;
  std::string out = outputPath;
  if (isDocumentPath(path)) {
    // A document's tagged copy; its errors name the file already.
    DocumentOutcome doc = tagDocumentFile(*impl_->engine, path, out);
    if (doc.ok())
      r.outputs.push_back(doc.output);
    else
      r.failures.push_back(doc.error.message);
    state.doneBytes = state.totalBytes;
    reportProgress(progress, state, path);
    return r;
  }
  if (out.empty()) {
    // Without an output path the driver picks the name itself; this is the name to report for it.
    out = resultNameOf(path);
    run = analyzeChosenFile(*impl_->engine, path);
  } else {
    TextEncoding enc = TextEncoding::Cp949;
    std::string error;
    // If the encoding cannot be told, the file is read as CP949 and the reason is dropped.
    if (!detectTextEncoding(path, enc, error)) enc = TextEncoding::Cp949;
    run = runFileDriverAs(*impl_->engine, path, out, DriverKind::Full, enc);
  }
  // A cancelled run lists neither an output nor a failure.
  if (run.cancelled) {
    r.cancelled = true;
    return r;
  }
  if (!run.text.empty()) r.log.push_back(run.text);
  if (run.ok())
    r.outputs.push_back(out);
  else
    r.failures.push_back(path + ": " + run.error);
  state.doneBytes = state.totalBytes;
  reportProgress(progress, state, path);
  return r;
}

FileRunResult Engine::analyzeFiles(const std::vector<std::string>& paths,
                                   const ProgressCallback& progress) {
  FileRunResult r;
  FileProgress state;
  // Added up in advance, so progress is measured over the whole list.
  for (const std::string& p : paths) state.totalBytes += sizeOf(p);
  for (const std::string& p : paths) {
    if (!reportProgress(progress, state, p)) {
      r.cancelled = true;
      break;
    }
    // Bytes of the files already done. With files of 100 and 50 bytes, 20 bytes into the second
    // one the progress is 120.
    const std::size_t base = state.doneBytes;
    bool stopped = false;
    LineObserverScope lines([&](std::size_t read, std::size_t) {
      state.doneBytes = base + read;
      stopped = !reportProgress(progress, state, p);
      return !stopped;
    });
    std::string log, errors;
    bool noWordProcessor = false;
    // One file per call, so each gets its own log and failure text and a cancel can take effect
    // between files.
    const int failed = analyzeDroppedFiles(*impl_->engine, {p}, log, errors, &noWordProcessor);
    if (stopped) {
      r.cancelled = true;
      break;
    }
    // The observer has moved doneBytes within this file. Going back to the base and adding the
    // full size below keeps the sum exact, whatever was last reported.
    state.doneBytes = base;
    r.log.push_back(log);
    if (failed)
      r.failures.push_back(errors);
    else
      r.outputs.push_back(resultNameOf(p));
    state.doneBytes += sizeOf(p);
    // Without LibreOffice the batch ends at the first document that needs it.
    if (noWordProcessor) break;
  }
  // The empty name marks the last report, after all files.
  if (!r.cancelled) reportProgress(progress, state, {});
  return r;
}

std::string Engine::tagDocument(const std::string& path, const std::string& outputPath) {
  DocumentOutcome doc = tagDocumentFile(*impl_->engine, path, outputPath);
  if (!doc.ok()) throw DocumentError(doc.error.message, doc.error.windowMessage);
  return doc.output;
}

FileRunResult Engine::analyzeFolder(const std::string& folder, const ProgressCallback& progress) {
  FileRunResult r;
  FileProgress state;
  std::string log, errors;
  // Thrown from the callbacks to leave the folder loop and caught just below, so it does not reach
  // the caller.
  struct Cancelled {};
  int failed = 0;
  // The driver tells each file before it runs it, and each line; a cancel leaves the
  // loop there, with the log of the files done so far (the file under way writes none).
  LineObserverScope lines([&](std::size_t read, std::size_t total) {
    state.doneBytes = read;
    state.totalBytes = total;
    if (!reportProgress(progress, state, state.currentFile)) throw Cancelled{};
    return true;
  });
  try {
    failed = pramek::analyzeFolder(*impl_->engine, folder, log, errors,
                                   [&](const std::string& file) {
                                     if (!reportProgress(progress, state, file)) throw Cancelled{};
                                   });
  } catch (const Cancelled&) {
    r.cancelled = true;
  }
  r.log.push_back(log);
  // After a cancel `failed` is still 0, because the call never returned a value, so no failure is
  // listed.
  if (failed < 0 || failed > 0) r.failures.push_back(errors);
  return r;
}

namespace {

// The tools can also report an unreadable file through the text "no file", which must become an
// error and not pass for a result.
std::string toolResult(const std::string& text, const std::string& error, const std::string& path) {
  if (!error.empty()) throw Error(error);
  if (text == "no file") throw Error(path + ": cannot read the file");
  return text;
}

}  // namespace

std::string Engine::extractNewWords(const std::string& path) {
  std::string error;
  const std::string text = pramek::extractNewWords(*impl_->engine, path, &error);
  return toolResult(text, error, path);
}

std::string Engine::extractKeywords(const std::string& path, const std::string& stopWordPath) {
  // New for each call, so no keywords carry over from an earlier file.
  KeywordCollections keywords;
  std::string error;
  // An empty path leaves the last argument out, so the tool uses its own default for the stop
  // words.
  const std::string text =
      stopWordPath.empty()
          ? pramek::extractKeywords(*impl_->engine, keywords, path, &error)
          : pramek::extractKeywords(*impl_->engine, keywords, path, &error, stopWordPath);
  return toolResult(text, error, path);
}

// Works from the engine's configuration and dictionary set and not from its internal engine. Fewer
// than 1 worker counts as 1, and an error is returned in the report, not thrown.
Engine::EvaluationReport evaluateWith(Engine& engine, const std::string& testPath, int workers,
                                     std::FILE* messages) {
  Engine::Impl& impl = engine.impl();
  Engine::EvaluationReport out;
  out.report = evaluateChosenFile(impl.config(), impl.set(), testPath, &out.error,
                                  workers < 1 ? 1 : workers, messages);
  return out;
}

Engine::EvaluationReport Engine::evaluateReport(const std::string& testPath, int workers) {
  return evaluateWith(*this, testPath, workers, nullptr);
}

// The same run as evaluateReport, for callers who prefer an exception to an error field.
std::string Engine::evaluate(const std::string& testPath, int workers) {
  EvaluationReport r = evaluateReport(testPath, workers);
  if (!r.error.empty()) throw Error(r.error);
  return r.report;
}

}  // namespace pramek::api

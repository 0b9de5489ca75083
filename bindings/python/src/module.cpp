// The extension module pramek._pramek: the public C++ API as Python objects.
//
// Text crosses as UTF-8, with lone surrogates of a Python str carried as their
// three-byte forms (which the engine reports as invalid input and passes through), so
// every offset maps back onto the caller's str; offsets are code points of that str.
// The GIL is released while the engine works; one mutex per analyzer keeps two Python
// threads out of the same engine.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <string_view>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "pramek/pramek.h"

namespace py = pybind11;
namespace api = pramek::api;

namespace {

// ------------------------------------------------------------------ text crossing

// A Python str as UTF-8, lone surrogates kept (three bytes each). TypeError otherwise.
std::string utf8Of(const py::handle& text, const char* what = "text") {
  // Checked first, so that a wrong argument is named in the TypeError along with the type it had.
  if (!PyUnicode_Check(text.ptr()))
    throw py::type_error(std::string(what) + " must be str, not " +
                         std::string(py::str(py::type::handle_of(text).attr("__name__"))));
  Py_ssize_t size = 0;
  // The usual case: Python hands out its own UTF-8 form, and the size is passed on so that
  // embedded NUL characters survive. A lone surrogate makes this call fail.
  if (const char* fast = PyUnicode_AsUTF8AndSize(text.ptr(), &size)) return std::string(fast, size);
  // The failed call left a Python exception pending, which must be cleared before the slower
  // encoding is tried.
  PyErr_Clear();
  py::object bytes = py::reinterpret_steal<py::object>(
      PyUnicode_AsEncodedString(text.ptr(), "utf-8", "surrogatepass"));
  if (!bytes) throw py::error_already_set();
  char* data = nullptr;
  PyBytes_AsStringAndSize(bytes.ptr(), &data, &size);
  // Copies the data before the temporary bytes object that owns it is released.
  return std::string(data, size);
}

// None becomes no value, while an empty str stays an empty string, so a pickled field comes back
// as it was.
std::optional<std::string> optionalUtf8Of(const py::handle& text) {
  if (text.is_none()) return std::nullopt;
  return utf8Of(text);
}

// Back to str: surrogates restored, anything else undecodable replaced.
py::str strOf(const std::string& utf8) {
  // Accepts the three-byte surrogates that utf8Of writes, so text that went in through it comes
  // back equal.
  PyObject* s = PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "surrogatepass");
  if (!s) {
    PyErr_Clear();
    // Second try for bytes that are not even that: each undecodable part becomes U+FFFD and the
    // caller still gets a str.
    s = PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "replace");
    if (!s) throw py::error_already_set();
  }
  return py::reinterpret_steal<py::str>(s);
}

py::object optionalStr(const std::optional<std::string>& s) {
  if (!s) return py::none();
  return strOf(*s);
}

// The engine's results mark a missing field with an empty string; Python sees None instead.
std::optional<std::string> optionalText(const std::string& s) {
  if (s.empty()) return std::nullopt;
  return s;
}

// Code-point index of every byte offset of a UTF-8 text (as Python counts: a lead
// byte or an ASCII byte starts a code point, continuation bytes do not).
class CodePoints {
 public:
  // One entry more than there are bytes, because an end offset may point just past the last byte.
  explicit CodePoints(const std::string& utf8) : index_(utf8.size() + 1) {
    std::uint32_t cp = 0;
    // For "a가b", five bytes, this pass gives 0 1 2 2 2; the next one pulls the two continuation
    // bytes back to their lead byte, giving 0 1 1 1 2, and the entry for the end is 3.
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      index_[i] = cp;
      if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) ++cp;
    }
    // A byte offset inside a character counts from the character's start.
    for (std::size_t i = 0; i < utf8.size(); ++i)
      if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80 && i > 0) index_[i] = index_[i - 1];
    index_[utf8.size()] = cp;
  }
  // An offset beyond the text is taken as its end.
  std::size_t at(std::size_t byte) const { return index_[std::min(byte, index_.size() - 1)]; }

 private:
  std::vector<std::uint32_t> index_;
};

// ------------------------------------------------------------------ result objects

struct Morpheme {
  // Kept as UTF-8 and turned into Python str only when an attribute is read.
  std::string lemma, tag;
  std::optional<int> sense;
  std::optional<std::string> hanja, label, category;
};

struct Candidate {
  std::string analysis;
  double score = 0;
  std::string status;
  std::vector<Morpheme> morphemes;
};

struct Eojeol {
  // A real Python object, unlike the other text here, so an Eojeol may be created, copied or
  // destroyed only while the GIL is held. The same holds for Sentence.
  py::str form;
  std::size_t start = 0, end = 0;
  std::string analysis;
  double score = 0;
  std::string status, statusLabel, link;
  std::vector<Morpheme> morphemes;
  std::vector<Candidate> candidates;
  std::optional<std::string> hanja;
  std::optional<int> head, relation;
};

struct Sentence {
  py::str text;
  std::size_t start = 0, end = 0;
  std::vector<Eojeol> eojeols;
};

Morpheme toPython(const api::Morpheme& m) {
  Morpheme out{m.lemma, m.tag, std::nullopt, optionalText(m.hanja), optionalText(m.label),
               optionalText(m.category)};
  // A negative number means that the morpheme has no homograph number; 0 is kept as a value.
  if (m.sense >= 0) out.sense = m.sense;
  return out;
}

std::vector<Morpheme> toPython(const std::vector<api::Morpheme>& ms) {
  std::vector<Morpheme> out;
  out.reserve(ms.size());
  for (const auto& m : ms) out.push_back(toPython(m));
  return out;
}

// The analysis as Python objects; needs the GIL. Problems of the input become
// warnings naming the character where they start.
py::list toPython(const api::Analysis& analysis, const py::handle& text, const std::string& utf8,
                  bool parsed) {
  // The engine reports byte offsets into utf8, whereas Python needs code points of the caller's
  // str, so every offset below goes through this table.
  CodePoints cps(utf8);
  py::list sentences;
  for (const api::Sentence& s : analysis.sentences) {
    Sentence ps;
    ps.start = cps.at(s.byteBegin);
    ps.end = cps.at(s.byteEnd);
    // Cut from the caller's own str and not decoded from the engine's text, so that
    // text[start:end] equals it exactly, lone surrogates included.
    ps.text = py::reinterpret_steal<py::str>(PySequence_GetSlice(text.ptr(), ps.start, ps.end));
    for (const api::Eojeol& e : s.eojeols) {
      Eojeol pe;
      pe.start = cps.at(e.byteBegin);
      pe.end = cps.at(e.byteEnd);
      pe.form = py::reinterpret_steal<py::str>(PySequence_GetSlice(text.ptr(), pe.start, pe.end));
      pe.analysis = e.analysis;
      pe.score = e.score;
      pe.status = e.status;
      pe.statusLabel = e.statusLabel;
      pe.link = e.link;
      pe.morphemes = toPython(e.morphemes);
      // Candidates carry no status of their own here, so each one is given that of its eojeol.
      for (const api::Candidate& c : e.candidates)
        pe.candidates.push_back({c.analysis, c.score, e.status, toPython(c.morphemes)});
      pe.hanja = optionalText(e.hanja);
      // Head and relation are set together or not at all, which the repr depends on. Head 0, the
      // root, passes this test; a negative head leaves both as None.
      if (parsed && e.head >= 0) {
        pe.head = e.head;
        pe.relation = e.relation;
      }
      ps.eojeols.push_back(std::move(pe));
    }
    sentences.append(py::cast(std::move(ps)));
  }
  if (!analysis.problems.empty()) {
    py::object warn = py::module_::import("warnings").attr("warn");
    py::object category = py::module_::import("pramek._pramek").attr("InputWarning");
    // The largest possible value, which no character index reaches, so the first problem is always
    // reported.
    std::size_t last = static_cast<std::size_t>(-1);
    for (const api::InputProblem& p : analysis.problems) {
      const std::size_t at = cps.at(p.byteOffset);
      // A lone surrogate is three bytes and may be reported once for each; all three map to one
      // index, so only the first gives a warning.
      if (at == last) continue;  // the bytes of one character
      last = at;
      std::string what = "character " + std::to_string(at);
      // A problem at the very end of the text has no character to read, so 0 stands in and the
      // general wording is used.
      const Py_UCS4 c = at < static_cast<std::size_t>(PyUnicode_GetLength(text.ptr()))
                            ? PyUnicode_ReadChar(text.ptr(), at)
                            : 0;
      if (c >= 0xD800 && c <= 0xDFFF) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
        what = "lone surrogate " + std::string(buf) + " at " + what;
      } else {
        what = "invalid text at " + what;
      }
      // Level 2 names the caller of the Python function that called into this module. If warnings
      // are turned into errors, this call throws and no result is returned.
      warn(what + " is not text the engine can read: passed through unchanged", category, 2);
    }
  }
  return sentences;
}

// Python's own repr does the quoting and escaping.
std::string reprText(const std::string& s) { return std::string(py::repr(strOf(s))); }
std::string reprText(const py::str& s) { return std::string(py::repr(s)); }

// ------------------------------------------------------------------ the analyzer

api::RequestOptions request(int nBest, bool parse, bool senses, bool categories, bool hanja) {
  // Raised while the arguments are being prepared, before the GIL is given up or any engine
  // starts.
  if (nBest < 1) throw py::value_error("n_best must be at least 1");
  api::RequestOptions r;
  r.nBest = nBest;
  r.parse = parse;
  r.senses = senses;
  r.categories = categories;
  r.hanja = hanja;
  return r;
}

// Owns one main engine and makes further ones on demand, for other output styles and for parallel
// work, all over the same loaded resources. Methods that use an engine turn their arguments into
// C++ values first, then release the GIL, then lock the mutex. That order matters: a thread that
// waited for the mutex while holding the GIL could block one that holds the mutex and needs the
// GIL.
class Analyzer {
 public:
  // `options` are (key, value) pairs applied in order after the configuration file.
  Analyzer(const std::string& config, const std::optional<std::string>& dictDir,
           const std::vector<std::pair<std::string, std::string>>& options) {
    api::Options o = api::Options::fromFile(config);
    // Applied after the file but before the option pairs, so a VEK_DIR among the pairs wins over
    // this folder.
    if (dictDir) {
      std::string dir = *dictDir;
      // Ends the folder name with one slash if it has none; "dict" becomes "dict/", and an empty
      // name is left empty.
      if (!dir.empty() && dir.back() != '/') dir += '/';
      o.set("VEK_DIR", dir);
    }
    for (const auto& [key, value] : options) {
      try {
        o.set(key, value);
      } catch (const api::Error& e) {
        // Only a rejected option becomes a ValueError. Failures of the file or of the dictionaries
        // reach Python as the module's Error.
        throw py::value_error(e.what());
      }
    }
    // Kept so that engines made later start from the same options.
    options_ = o;
    // Nothing from here on touches Python, so other threads can run during the long load.
    py::gil_scoped_release nogil;
    resources_ = api::Resources::load(options_);
    engine_ = std::make_unique<api::Engine>(resources_, options_);
  }

  py::list analyze(const py::handle& text, int nBest, bool parse, bool senses, bool categories,
                   bool hanja) {
    const std::string utf8 = utf8Of(text);
    const api::RequestOptions req = request(nBest, parse, senses, categories, hanja);
    // Declared outside the inner block so that it outlives it: the result is filled without the
    // GIL and converted after the GIL is back.
    api::Analysis a;
    {
      py::gil_scoped_release nogil;
      std::lock_guard<std::mutex> lock(mutex_);
      a = engine_->analyze(utf8, req);
    }
    return toPython(a, text, utf8, parse);
  }

  // Analyses of every text of `texts`, in order, on up to `jobs` engines at once.
  py::list analyzeBatch(const py::sequence& texts, int jobs, int nBest, bool parse, bool senses,
                        bool categories, bool hanja) {
    const api::RequestOptions req = request(nBest, parse, senses, categories, hanja);
    std::vector<std::string> inputs;
    inputs.reserve(py::len(texts));
    // Every text is copied out before the GIL is released, so the worker threads never touch a
    // Python object. One item that isn't a str fails the whole batch here, before any work is
    // done.
    for (std::size_t i = 0; i < py::len(texts); ++i) {
      py::object t = texts[i];
      inputs.push_back(utf8Of(t, "every text"));
    }
    // Sized in advance so that each thread writes only its own element; this needs no lock and
    // keeps the results in input order.
    std::vector<api::Analysis> results(inputs.size());
    {
      py::gil_scoped_release nogil;
      std::lock_guard<std::mutex> lock(mutex_);
      runParallel(inputs.size(), jobs, [&](api::Engine& e, std::size_t i) {
        results[i] = e.analyze(inputs[i], req);
      });
    }
    py::list out;
    for (std::size_t i = 0; i < inputs.size(); ++i) out.append(toPython(results[i], texts[i], inputs[i], parse));
    return out;
  }

  py::str tag(const py::handle& text, std::optional<int> style) {
    const std::string utf8 = utf8Of(text);
    std::string out;
    {
      py::gil_scoped_release nogil;
      std::lock_guard<std::mutex> lock(mutex_);
      // A style equal to the configured one needs no extra engine. The comparison is between the
      // number written in decimal and the option's text.
      if (!style || std::to_string(*style) == options_.get("FILE_OUT_STYLE")) {
        out = engine_->analyzeText(utf8).text;
      } else {
        api::Engine& e = styleEngine(*style);
        out = e.analyzeText(utf8).text;
      }
    }
    return strOf(out);
  }

  py::list splitSentences(const py::handle& text) {
    const std::string utf8 = utf8Of(text);
    api::Analysis a;
    {
      py::gil_scoped_release nogil;
      std::lock_guard<std::mutex> lock(mutex_);
      a = engine_->analyze(utf8);
    }
    py::list out;
    // Goes through the full conversion, so the texts are slices of the caller's str and unreadable
    // input gives the same warnings as in analyze.
    for (const py::handle& s : toPython(a, text, utf8, false)) out.append(s.cast<Sentence&>().text);
    return out;
  }

  void addUserWord(const py::handle& word, const py::handle& analysis) {
    const std::string w = utf8Of(word, "word"), a = utf8Of(analysis, "analysis");
    py::gil_scoped_release nogil;
    std::lock_guard<std::mutex> lock(mutex_);
    // The main engine goes first: if it refuses the entry, neither the other engines nor the list
    // of entries has changed, and all of them still agree.
    try {
      engine_->addUserWord(w, a);
    } catch (const api::Error& e) {
      // The GIL is taken here while the mutex is held. That can't deadlock, because the methods of
      // this class wait for the mutex only after releasing the GIL.
      py::gil_scoped_acquire gil;
      throw py::value_error(e.what());
    }
    for (auto& [style, e] : styleEngines_) e->addUserWord(w, a);
    for (auto& e : workers_) e->addUserWord(w, a);
    // Remembered for engines that don't exist yet; replayUserWords gives it to them.
    userWords_.emplace_back(w, a);
  }

  // Follows the order of addUserWord: a file the main engine rejects is neither given to the
  // others nor remembered. Its error isn't turned into a ValueError here.
  void loadUserDictionary(const std::string& path) {
    py::gil_scoped_release nogil;
    std::lock_guard<std::mutex> lock(mutex_);
    engine_->loadUserDictionary(path);
    for (auto& [style, e] : styleEngines_) e->loadUserDictionary(path);
    for (auto& e : workers_) e->loadUserDictionary(path);
    userDictionaries_.push_back(path);
  }

  std::string option(const std::string& key) const {
    // Looked up in the table of known keys first, so a misspelled key gives a KeyError.
    if (!api::findOption(key)) throw py::key_error(key);
    return options_.get(key);
  }
  std::string dictionaryDir() const { return resources_->dictionaryDir(); }
  std::string configPath() const { return options_.path(); }
  std::vector<std::string> warnings() const {
    std::vector<std::string> out = options_.warnings();
    for (auto& w : resources_->warnings()) out.push_back(w);
    return out;
  }

  // For the batch runner: what `pramek analyze` writes for these whole lines.
  py::tuple formatLines(const py::bytes& data, const std::string& format, std::size_t firstLine,
                        bool endOfInput, int jobs, bool dependency);

 private:
  // A second engine over the same resources with another output style.
  api::Engine& styleEngine(int style) {
    // Engines are kept by style, so only the first request for a style pays for making one. The
    // caller must hold the mutex, as the map may change.
    auto it = styleEngines_.find(style);
    if (it != styleEngines_.end()) return *it->second;
    api::Options o = options_;
    o.set("FILE_OUT_STYLE", std::to_string(style));
    auto e = std::make_unique<api::Engine>(resources_, o);
    // Without this the new engine would lack the words added before it was made. It is stored only
    // once this has succeeded.
    replayUserWords(*e);
    return *styleEngines_.emplace(style, std::move(e)).first->second;
  }

  // Brings a new engine up to the user entries that the existing ones already hold.
  void replayUserWords(api::Engine& e) const {
    for (const auto& path : userDictionaries_) e.loadUserDictionary(path);
    for (const auto& [w, a] : userWords_) e.addUserWord(w, a);
  }

  // Runs `work(engine, i)` for i in [0, n) on up to `jobs` threads, each with an engine
  // of its own (the first is the analyzer's own). The first error is rethrown.
  template <class Work>
  void runParallel(std::size_t n, int jobs, Work work) {
    // Never more threads than items and never fewer than one: 8 jobs for 3 texts use 3, and 0 jobs
    // or no items use 1.
    const std::size_t threads = std::max<std::size_t>(1, std::min<std::size_t>(jobs < 1 ? 1 : jobs, n));
    // One engine fewer than threads is needed, since the main engine serves the calling thread: 4
    // threads need 3 workers. They stay for later calls, so only a larger number of jobs makes
    // more.
    while (workers_.size() + 1 < threads) {
      auto e = std::make_unique<api::Engine>(resources_, options_);
      replayUserWords(*e);
      workers_.push_back(std::move(e));
    }
    // With one thread the work runs right here, and an error simply leaves the loop.
    if (threads == 1) {
      for (std::size_t i = 0; i < n; ++i) work(*engine_, i);
      return;
    }
    // Threads take the next index whenever they are free, so a few long texts don't leave the
    // other threads idle.
    std::atomic<std::size_t> next{0};
    std::exception_ptr error;
    std::mutex errorMutex;
    auto run = [&](api::Engine& e) {
      // An exception that escaped a std::thread would end the process, so it is caught and stored
      // instead.
      try {
        for (std::size_t i; (i = next.fetch_add(1)) < n;) work(e, i);
      } catch (...) {
        std::lock_guard<std::mutex> g(errorMutex);
        if (!error) error = std::current_exception();
        // Moves the counter to the end so that no thread starts another item; items already under
        // way are finished first.
        next = n;
      }
    };
    std::vector<std::thread> pool;
    // std::thread copies its arguments, so the engine is passed by std::ref; the engine itself
    // must be used, not a copy.
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(run, std::ref(*workers_[t - 1]));
    run(*engine_);
    // All threads must have ended before the error is rethrown, since they use the local counter,
    // mutex and error by reference.
    for (auto& t : pool) t.join();
    if (error) std::rethrow_exception(error);
  }

  api::Options options_;
  // Shared by every engine of this analyzer, so the dictionaries are loaded once however many
  // engines there are.
  std::shared_ptr<const api::Resources> resources_;
  std::unique_ptr<api::Engine> engine_;
  std::map<int, std::unique_ptr<api::Engine>> styleEngines_;
  std::vector<std::unique_ptr<api::Engine>> workers_;
  std::vector<std::pair<std::string, std::string>> userWords_;
  std::vector<std::string> userDictionaries_;
  // Guards the engines and the lists of user entries; options_ and resources_ are set in the
  // constructor and afterwards only read.
  std::mutex mutex_;
};

// The view borrows the object's memory, so it is valid only while the bytes object lives. Bytes
// don't change, so it can be read without the GIL.
std::string_view viewOf(const py::bytes& data) {
  char* p = nullptr;
  Py_ssize_t n = 0;
  if (PyBytes_AsStringAndSize(data.ptr(), &p, &n) != 0) throw py::error_already_set();
  return {p, static_cast<std::size_t>(n)};
}

// Cuts whole lines into at most `parts` runs of whole lines of about equal size.
std::vector<std::string_view> cutAtLineEnds(std::string_view text, std::size_t parts) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t k = 1; k <= parts && start < text.size(); ++k) {
    // The ideal end of part k, but never before the current start, which a long line may already
    // have pushed past it.
    std::size_t end = k == parts ? text.size() : std::max(start, text.size() * k / parts);
    if (end < text.size()) {
      // The search starts one byte early so that a target just behind a line end stays there. For
      // "aa\nbbbb\ncc\n" in 2 parts the target is 5, the next newline is at 7, and the parts are 8
      // and 3 bytes long.
      const std::size_t nl = text.find('\n', end == 0 ? 0 : end - 1);
      end = nl == std::string_view::npos ? text.size() : nl + 1;
    }
    // When one long line has used up several targets, the cut comes out empty and is skipped, so
    // there may be fewer parts than asked for.
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end;
  }
  // Empty input still gives one empty part, so the caller always has a last part to mark as the
  // end of input.
  if (out.empty()) out.push_back(text.substr(0, 0));
  return out;
}

py::tuple Analyzer::formatLines(const py::bytes& data, const std::string& format, std::size_t firstLine,
                                bool endOfInput, int jobs, bool dependency) {
  // Checked while the GIL is still held and before any engine runs.
  if (format != "native" && format != "json" && format != "conllu")
    throw py::value_error("format must be native, json or conllu, not '" + format + "'");
  const std::string_view text = viewOf(data);
  std::string out;
  std::size_t lines = 0;
  {
    py::gil_scoped_release nogil;
    std::lock_guard<std::mutex> lock(mutex_);
    // The input is cut into as many parts as there are jobs, and a jobs value below 1 counts as 1.
    const auto parts = cutAtLineEnds(text, static_cast<std::size_t>(std::max(jobs, 1)));
    // Line numbers of the later parts, which only JSON and CoNLL-U write.
    std::vector<std::size_t> first(parts.size(), firstLine);
    if (format != "native")
      for (std::size_t k = 1; k < parts.size(); ++k) first[k] = first[k - 1] + api::Engine::countLines(parts[k - 1], format);
    std::vector<api::Engine::LinesResult> results(parts.size());
    runParallel(parts.size(), jobs, [&](api::Engine& e, std::size_t k) {
      // Only the last part may be told that the input ends, and only if the caller said so; the
      // earlier ones are followed by more lines.
      results[k] = e.formatLines(parts[k], format, first[k], endOfInput && k + 1 == parts.size(), dependency);
    });
    std::size_t size = 0;
    for (const auto& r : results) size += r.bytes.size();
    out.reserve(size);
    // Joined in input order, whichever part was finished first.
    for (const auto& r : results) {
      out += r.bytes;
      lines += r.lines;
    }
  }
  // Made after the inner block, because creating Python objects needs the GIL.
  return py::make_tuple(py::bytes(out), lines);
}

// ------------------------------------------------------------------ reprs and state

std::string reprOf(const Morpheme& m) {
  // Fields that are None are left out. What remains reads like a call of the constructor, with
  // lemma and tag by position and the rest by name.
  std::string r = "Morpheme(" + reprText(m.lemma) + ", " + reprText(m.tag);
  if (m.sense) r += ", sense=" + std::to_string(*m.sense);
  if (m.hanja) r += ", hanja=" + reprText(*m.hanja);
  if (m.label) r += ", label=" + reprText(*m.label);
  if (m.category) r += ", category=" + reprText(*m.category);
  return r + ")";
}

template <class T>
py::tuple tupleOf(const std::vector<T>& items) {
  // Every read of such an attribute builds a new tuple with copies of the items, so Python code
  // can't alter the stored list through it.
  py::tuple t(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) t[i] = py::cast(items[i]);
  return t;
}

template <class T>
std::vector<T> vectorOf(const py::handle& seq) {
  // Takes anything iterable; an item of another type makes the cast throw.
  std::vector<T> out;
  for (const py::handle& h : seq) out.push_back(h.cast<T>());
  return out;
}

bool operator==(const Morpheme& a, const Morpheme& b) {
  return a.lemma == b.lemma && a.tag == b.tag && a.sense == b.sense && a.hanja == b.hanja &&
         a.label == b.label && a.category == b.category;
}

}  // namespace

PYBIND11_MODULE(_pramek, m) {
  m.doc() = "Pramek's engine (the C++ library); use the classes of the pramek package.";

  // Static so that the translator below, which captures nothing, can use it for as long as the
  // module lives.
  static py::exception<api::Error> error(m, "Error", PyExc_RuntimeError);
  error.doc() = "A failure of the engine: a missing or damaged dictionary or configuration "
                "file (named in the message), or a malformed user-dictionary entry.";
  // Only api::Error is caught; every other exception passes on to the translators registered
  // before this one.
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const api::Error& e) {
      error(e.what());
    }
  });
  py::object warning = py::reinterpret_steal<py::object>(
      PyErr_NewExceptionWithDoc("pramek._pramek.InputWarning",
                                "Text the engine could not read (a lone surrogate, say) was "
                                "passed through unanalyzed.",
                                PyExc_UnicodeWarning, nullptr));
  // toPython fetches the category under this name each time it has something to warn about, so the
  // attribute must keep it.
  m.attr("InputWarning") = warning;

  py::class_<Morpheme>(m, "Morpheme", "One morpheme: lemma (without the homograph number), "
                                      "tag, sense (the homograph number or None), and, when "
                                      "asked for, hanja, label (sense) and category.")
      .def(py::init([](std::string lemma, std::string tag, std::optional<int> sense,
                       std::optional<std::string> hanja, std::optional<std::string> label,
                       std::optional<std::string> category) {
             return Morpheme{std::move(lemma), std::move(tag), sense, std::move(hanja),
                             std::move(label), std::move(category)};
           }),
           py::arg("lemma"), py::arg("tag"), py::arg("sense") = py::none(),
           py::arg("hanja") = py::none(), py::arg("label") = py::none(),
           py::arg("category") = py::none())
      .def_property_readonly("lemma", [](const Morpheme& x) { return strOf(x.lemma); })
      .def_property_readonly("tag", [](const Morpheme& x) { return strOf(x.tag); })
      .def_readonly("sense", &Morpheme::sense)
      .def_property_readonly("hanja", [](const Morpheme& x) { return optionalStr(x.hanja); })
      .def_property_readonly("label", [](const Morpheme& x) { return optionalStr(x.label); })
      .def_property_readonly("category", [](const Morpheme& x) { return optionalStr(x.category); })
      .def_property_readonly("text", [](const Morpheme& x) {
        // At least two digits: 1 gives "__01" and 12 gives "__12". Without a sense the buffer
        // stays empty, and the text is just lemma, slash and tag.
        char sense[16] = "";
        if (x.sense) std::snprintf(sense, sizeof sense, "__%02d", *x.sense);
        return strOf(x.lemma + sense + "/" + x.tag);
      }, "The morpheme as the analysis string writes it, e.g. '하__01/VV'.")
      .def("__repr__", &reprOf)
      .def("__str__", [](const Morpheme& x) { return py::cast(x).attr("text"); })
      .def("__eq__", [](const Morpheme& a, const py::object& b) {
        // The type is tested first, so comparing with something else gives False and no cast
        // error.
        return py::isinstance<Morpheme>(b) && a == b.cast<const Morpheme&>();
      })
      .def("__hash__", [](const Morpheme& x) {
        // Covers the same six fields as the comparison, so equal morphemes have equal hashes. A
        // field added to one must be added to the other.
        return py::hash(py::make_tuple(strOf(x.lemma), strOf(x.tag), x.sense, optionalStr(x.hanja),
                                       optionalStr(x.label), optionalStr(x.category)));
      })
      .def(py::pickle(
          [](const Morpheme& x) {
            // The order here is the order in which the function below reads the items back; the
            // two must change together.
            return py::make_tuple(strOf(x.lemma), strOf(x.tag), x.sense, optionalStr(x.hanja),
                                  optionalStr(x.label), optionalStr(x.category));
          },
          [](const py::tuple& t) {
            return Morpheme{utf8Of(t[0]), utf8Of(t[1]), t[2].cast<std::optional<int>>(),
                            optionalUtf8Of(t[3]), optionalUtf8Of(t[4]), optionalUtf8Of(t[5])};
          }));

  py::class_<Candidate>(m, "Candidate", "One of the n best analyses of an eojeol, best first.")
      .def_property_readonly("analysis", [](const Candidate& x) { return strOf(x.analysis); })
      .def_readonly("score", &Candidate::score)
      .def_property_readonly("status", [](const Candidate& x) { return strOf(x.status); })
      .def_property_readonly("morphemes", [](const Candidate& c) { return tupleOf(c.morphemes); })
      .def("__repr__", [](const Candidate& c) {
        // Python's float repr gives the shortest digits that read back as the same number.
        return "Candidate(" + reprText(c.analysis) + ", score=" + std::string(py::repr(py::float_(c.score))) +
               ", status=" + reprText(c.status) + ")";
      })
      .def(py::pickle(
          [](const Candidate& c) {
            return py::make_tuple(strOf(c.analysis), c.score, strOf(c.status), tupleOf(c.morphemes));
          },
          [](const py::tuple& t) {
            return Candidate{utf8Of(t[0]), t[1].cast<double>(), utf8Of(t[2]),
                             vectorOf<Morpheme>(t[3])};
          }));

  py::class_<Eojeol>(m, "Eojeol",
                     "One eojeol: form, its [start, end) character offsets into the analyzed "
                     "str, the chosen analysis with its morphemes and score, status ('FWD', "
                     "'Guess', 'uk', 'noHan'), candidates (with n_best > 1), and head and "
                     "relation (with parse; head counts eojeol from 1, 0 for the root).")
      .def_readonly("form", &Eojeol::form)
      .def_readonly("start", &Eojeol::start)
      .def_readonly("end", &Eojeol::end)
      .def_property_readonly("analysis", [](const Eojeol& x) { return strOf(x.analysis); })
      .def_readonly("score", &Eojeol::score)
      .def_property_readonly("status", [](const Eojeol& x) { return strOf(x.status); })
      .def_property_readonly("status_label", [](const Eojeol& x) { return strOf(x.statusLabel); })
      .def_property_readonly("link", [](const Eojeol& x) { return strOf(x.link); })
      .def_property_readonly("hanja", [](const Eojeol& x) { return optionalStr(x.hanja); })
      .def_readonly("head", &Eojeol::head)
      .def_readonly("relation", &Eojeol::relation)
      .def_property_readonly("morphemes", [](const Eojeol& e) { return tupleOf(e.morphemes); })
      .def_property_readonly("candidates", [](const Eojeol& e) { return tupleOf(e.candidates); })
      .def("__repr__", [](const Eojeol& e) {
        std::string r = "Eojeol(" + reprText(e.form) + ", " + std::to_string(e.start) + ", " +
                        std::to_string(e.end) + ", " + reprText(e.analysis);
        // Testing head is enough, because the conversion sets relation whenever it sets head.
        if (e.head) r += ", head=" + std::to_string(*e.head) + ", relation=" + std::to_string(*e.relation);
        return r + ")";
      })
      .def(py::pickle(
          [](const Eojeol& e) {
            // Thirteen items, read back by index 0 to 12 below. A new field belongs at the end,
            // with its reader, so that the other indexes stay right.
            return py::make_tuple(e.form, e.start, e.end, strOf(e.analysis), e.score, strOf(e.status),
                                  strOf(e.statusLabel), strOf(e.link), tupleOf(e.morphemes),
                                  tupleOf(e.candidates), optionalStr(e.hanja), e.head, e.relation);
          },
          [](const py::tuple& t) {
            Eojeol e;
            // Form is stored as a str and needs no conversion, while the engine's texts go back to
            // UTF-8 through utf8Of, which keeps lone surrogates.
            e.form = t[0].cast<py::str>();
            e.start = t[1].cast<std::size_t>();
            e.end = t[2].cast<std::size_t>();
            e.analysis = utf8Of(t[3]);
            e.score = t[4].cast<double>();
            e.status = utf8Of(t[5]);
            e.statusLabel = utf8Of(t[6]);
            e.link = utf8Of(t[7]);
            e.morphemes = vectorOf<Morpheme>(t[8]);
            e.candidates = vectorOf<Candidate>(t[9]);
            e.hanja = optionalUtf8Of(t[10]);
            e.head = t[11].cast<std::optional<int>>();
            e.relation = t[12].cast<std::optional<int>>();
            return e;
          }));

  py::class_<Sentence>(m, "Sentence", "One sentence: its text, [start, end) character offsets "
                                      "into the analyzed str, and its eojeols.")
      .def_readonly("text", &Sentence::text)
      .def_readonly("start", &Sentence::start)
      .def_readonly("end", &Sentence::end)
      .def_property_readonly("eojeols", [](const Sentence& s) { return tupleOf(s.eojeols); })
      .def("__repr__", [](const Sentence& s) {
        // Gives the number of eojeol and not their contents, so the repr of a long sentence stays
        // short.
        return "Sentence(" + reprText(s.text) + ", " + std::to_string(s.start) + ", " +
               std::to_string(s.end) + ", " + std::to_string(s.eojeols.size()) + " eojeols)";
      })
      .def(py::pickle(
          [](const Sentence& s) { return py::make_tuple(s.text, s.start, s.end, tupleOf(s.eojeols)); },
          [](const py::tuple& t) {
            // Eojeol restore themselves through their own pickle functions; here they only need to
            // be copied from the tuple into a vector.
            return Sentence{t[0].cast<py::str>(), t[1].cast<std::size_t>(), t[2].cast<std::size_t>(),
                            vectorOf<Eojeol>(t[3])};
          }));

  py::class_<Analyzer>(m, "_Analyzer")
      .def(py::init<const std::string&, const std::optional<std::string>&,
                    const std::vector<std::pair<std::string, std::string>>&>(),
           py::arg("config"), py::arg("dict_dir"), py::arg("options"))
      .def("analyze", &Analyzer::analyze, py::arg("text"), py::arg("n_best") = 1,
           py::arg("parse") = false, py::arg("senses") = false, py::arg("categories") = false,
           py::arg("hanja") = false)
      .def("_analyze_batch", &Analyzer::analyzeBatch, py::arg("texts"), py::arg("n_jobs"),
           py::arg("n_best") = 1, py::arg("parse") = false, py::arg("senses") = false,
           py::arg("categories") = false, py::arg("hanja") = false)
      .def("tag", &Analyzer::tag, py::arg("text"), py::arg("style") = py::none())
      .def("split_sentences", &Analyzer::splitSentences, py::arg("text"))
      .def("add_user_word", &Analyzer::addUserWord, py::arg("word"), py::arg("analysis"))
      .def("load_user_dictionary", &Analyzer::loadUserDictionary, py::arg("path"))
      .def("option", &Analyzer::option, py::arg("key"),
           "The value of a configuration key as the configuration file writes it.")
      .def_property_readonly("dict_dir", &Analyzer::dictionaryDir, "The dictionary folder in use.")
      .def_property_readonly("config", &Analyzer::configPath, "The configuration file the options came from.")
      .def_property_readonly("warnings", &Analyzer::warnings,
                             "Values out of range in the configuration file and dictionary files "
                             "the engine runs without, one message each.")
      .def("_format_lines", &Analyzer::formatLines, py::arg("data"), py::arg("format"),
           py::arg("first_line"), py::arg("end_of_input"), py::arg("n_jobs"), py::arg("dependency") = false);

  m.def("option_table", [] {
    py::list out;
    for (const api::OptionInfo& o : api::optionTable())
      out.append(py::make_tuple(o.key, o.type, o.defaultValue, o.min, o.max, o.description));
    return out;
  }, "Every configuration key as (key, type, default, min, max, description).");
  // Runs with the GIL held and needs no analyzer, since countLines is a static function.
  m.def("_count_lines",
        [](const py::bytes& data, const std::string& format) { return api::Engine::countLines(viewOf(data), format); },
        py::arg("data"), py::arg("format") = "native",
        "Lines of whole lines of text as the batch formats count them.");
  m.attr("__version__") = api::Engine::version();
}

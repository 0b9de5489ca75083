/*
 * Tags a file line by line while the analyzer gathers its guessed words, then lists those words
 * with their best-scored analyses in a second file. The guesses pass through the analyzer's
 * newWords map, which is emptied before the tagging and again after the listing, and newWordMode
 * is raised just for the tagging loop. An output that cannot be opened or committed is reported
 * through the error text, and the run still goes on to its "time" result.
 */
#include "tools/new_words.h"

#include <chrono>
#include <cstdio>

#include "batch/file_io.h"
#include "engine/driver.h"
#include "morph/analyzer.h"

namespace pramek {

namespace {

// The first candidate of the highest score.
const Candidate* best(const CandidateList& list) {
  // Stays null for an empty list; both passes of the listing rely on that to skip a word.
  const Candidate* b = nullptr;
  for (const Candidate& c : list)
    if (!b || c.score > b->score) b = &c;
  return b;
}

void writeEntry(std::FILE* f, const std::string& word, const Candidate& c) {
  std::fprintf(f, "%s\n%s\n\n", word.c_str(), c.analysis.c_str());
}

}  // namespace

std::string extractNewWords(Engine& engine, const std::string& path, std::string* error) {
  const auto start = std::chrono::steady_clock::now();
  auto fail = [&](const std::string& why) {
    // The first failure is kept, so a later one does not hide the cause.
    if (error && error->empty()) *error = why;
  };
  std::FILE* in = std::fopen(path.c_str(), "r");
  if (!in || !engine.analyzer) {
    fail(path + ": " + (in ? std::string("the engine has no analyzer") : systemError()));
    if (in) std::fclose(in);
    return "no file";
  }
  MorphAnalyzer& analyzer = *engine.analyzer;
  analyzer.newWords.clear();
  const std::string taggedPath = resultPath(path);
  OutputFile tagged;
  std::string why;
  if (!tagged.open(taggedPath, why)) fail("cannot create " + taggedPath + ": " + why);

  analyzer.newWordMode = 1;
  std::string line, result;
  for (;;) {
    readLinePiece(in, line, kMaxLineBytes);
    if (line.empty()) break;
    result.clear();
    analyzeToText(engine, line, nullptr, result);
    if (tagged.file() && !result.empty()) {
      std::fwrite(result.data(), 1, result.size(), tagged.file());
      std::fputc('\n', tagged.file());
    }
  }
  analyzer.newWordMode = 0;
  if (std::ferror(in)) fail(path + ": read error");
  std::fclose(in);
  if (tagged.file() && !tagged.commit(why)) fail("cannot write " + taggedPath + ": " + why);
  // The clock stops here, so writing the list is not part of the reported time.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();

  const std::string listPath = folderOf(path) + "new_word.txt";
  OutputFile list;
  if (list.open(listPath, why)) {
    std::FILE* f = list.file();
    // Guesses whose best analysis holds a predicate stem come first.
    for (auto it = analyzer.newWords.begin(); it != analyzer.newWords.end(); ++it) {
      const Candidate* b = best(it->second);
      if (!b) continue;
      // A copy is parsed, so the morphemes made for this test are released without touching the
      // map's own candidate.
      Candidate c = *b;
      parseMorphemes(c);
      bool predicate = false;
      if (c.morphemes)
        for (const Morpheme& m : *c.morphemes)
          if (!m.tag.empty() && m.tag[0] == 'V') predicate = true;
      releaseMorphemes(c);
      if (predicate) {
        writeEntry(f, it->first, c);
        // Emptying the candidates makes best() return null in the second pass, so a predicate is
        // not written twice.
        it->second.clear();
      }
    }
    for (const auto& [word, candidates] : analyzer.newWords)
      if (const Candidate* b = best(candidates)) writeEntry(f, word, *b);
    if (!list.commit(why)) fail("cannot write " + listPath + ": " + why);
  } else {
    fail("cannot create " + listPath + ": " + why);
  }
  analyzer.newWords.clear();
  char buf[32];
  std::snprintf(buf, sizeof buf, "time %d", static_cast<int>(ms));
  return buf;
}

}  // namespace pramek

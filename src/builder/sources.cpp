/*
 * Feeds a Collector and a sentence list from the source files under the data directory. The
 * lexicon readers turn each table's rows into morphemes with Sejong tags; most pass them through
 * addLexiconForm, which prepares them like corpus eojeols, while single-morpheme rows go straight
 * into the ckma counts. Rows that cannot be used are mostly tallied by reason in the Collector's
 * skipped map, and accepted ones in the summary. The order of the lexicons matters, because some
 * steps look at what earlier ones have added. Corpus loading and the check for absent sources
 * stand apart and touch no Collector.
 */
#include "builder/sources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "builder/enrich_pairs.h"
#include "builder/names.h"
#include "text/codepage.h"

namespace pramek::builder {

namespace fs = std::filesystem;

namespace {

// The number of decimal digits of the count, capped at 9, so that raw frequencies cannot swamp the
// other evidence: 340 goes to 34, then 3, and scores 3. Counts below 10, zero included, score 1.
int64_t lexiconScore(int64_t freq) {
  int64_t s = 1;
  while (freq >= 10 && s < 9) freq /= 10, ++s;
  return s;
}

// Steps by the byte length classifyChar reports, since CP949 characters vary in width. Empty text
// is refused, so true implies at least one character.
bool allHangulText(const std::string& cp949) {
  if (cp949.empty()) return false;
  const char* p = cp949.data();
  const char* end = p + cp949.size();
  while (p < end) {
    int len = 1;
    if (classifyChar(p, end, &len) != Hangul) return false;
    p += len;
  }
  return true;
}

// An (eojeol or piece, analysis) pair from a lexicon, in the corpus convention.
void addLexiconForm(Collector& c, const std::string& surface, std::vector<CorpusMorpheme> ms,
                    int64_t w, bool wholeWord, const std::string& source, BuildSummary& summary) {
  CorpusEojeol e{surface, std::move(ms), -1};
  // prepare also tallies its own reasons in c.skipped, so a refused form can appear there under
  // more than one label.
  PreparedEojeol p = prepare(e, c.senses, &c.hada, c.skipped);
  if (!p.ok) {
    c.skipped[source + ": unusable entry"]++;
    return;
  }
  summary.lexiconEntries[source]++;
  if (wholeWord) {
    // A whole word stops the analyzer from looking at the pieces: when the lexicons
    // bring the first whole-word analysis of a spelling that is also a noun (치키+ㄴ for
    // 치킨), the noun becomes a whole-word analysis too, with its piece score.
    if (p.runs.size() == 1 && p.runs[0].cls == Hangul) {
      auto it = c.ckma.map.find(p.runs[0].text);
      if (it != c.ckma.map.end()) {
        // Collected first and inserted after the loop, because adding keys to the map being walked
        // could upset the iteration.
        std::vector<std::pair<std::string, int64_t>> nouns;
        bool anyWhole = false;
        for (const auto& [a, n] : it->second) {
          if (a.back() == '#') anyWhole = true;
          else if (a.find('+') == std::string::npos && tagOf(a).rfind('N', 0) == 0)
            nouns.emplace_back(a, n);
        }
        // A trailing # marks a whole-word analysis. A noun piece with score 40 gets a second key,
        // the same analysis plus #, also with 40. If a whole-word analysis already exists, nothing
        // is copied.
        if (!anyWhole)
          for (const auto& [a, n] : nouns) it->second[a + "#"] = n;
      }
    }
    // Must follow the check above: once this form is in the map, the spelling would seem to have
    // had a whole-word analysis all along.
    addEojeolToLexicon(c, p.runs, w, true);
    return;
  }
  // A piece: only its single-run analysis as a plain key, plus what it splits into.
  if (p.runs.size() != 1 || p.runs[0].cls != Hangul) return;
  std::vector<KeyEntry> entries;
  deriveKeys(p.runs[0].text, p.runs[0].morphemes, entries);
  for (const auto& k : entries) c.ckma.add(k.key, k.analysis, w);
  const auto& rm = p.runs[0].morphemes;
  // Three morphemes give two neighbouring pairs. Writing the bound as k + 1 keeps an empty list
  // from wrapping the unsigned size.
  for (std::size_t k = 0; k + 1 < rm.size(); ++k) addPair(c, rm[k].text, rm[k + 1].text, w);
}

// Decides whether an inflected form may stand as a whole eojeol: its last morpheme must have a tag
// starting with E or J. Other forms are entered as pieces.
bool endsAsWord(const std::vector<CorpusMorpheme>& ms) {
  if (ms.empty()) return false;
  const std::string& t = ms.back().tag;
  return !t.empty() && (t[0] == 'E' || t[0] == 'J');
}

// Each row is a word followed by one tag:count column per reading, and every column is judged
// alone, so one bad column does not lose the others. A file that cannot be opened adds nothing and
// raises no error here; missingSources is what reports it. The same holds for the readers below.
void readKomoranWords(Collector& c, const std::string& path, int64_t scale, BuildSummary& s) {
  std::ifstream in(path);
  if (!in) return;
  std::string line;
  const std::string src = "komoran/dic.word";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto cols = splitOn(line, '\t');
    if (cols.size() < 2 || cols[0].empty()) {
      c.skipped[src + ": wrong column count"]++;
      continue;
    }
    for (std::size_t i = 1; i < cols.size(); ++i) {
      std::size_t colon = cols[i].rfind(':');
      if (colon == std::string::npos || colon == 0) {
        c.skipped[src + ": malformed tag:count"]++;
        continue;
      }
      std::string tag = cols[i].substr(0, colon);
      int64_t freq = std::atoll(cols[i].c_str() + colon + 1);
      // Symbol tags (S...) and NA are refused even though they may pass the tag set check.
      if (!isSejongTag(tag) || tag == "NA" || tag[0] == 'S') {
        c.skipped[src + ": tag outside tag set"]++;
        continue;
      }
      std::vector<CorpusMorpheme> ms{{cols[0], tag}};
      NormaliseOptions no;
      no.senses = c.senses;
      // May rewrite the lemma and tag, so both are read back from ms afterwards, while the key
      // stays the spelling in the file.
      normaliseMorphemes(ms, no);
      std::string key, lemma;
      if (!toCp949(cols[0], key) || !toCp949(ms[0].lemma, lemma)) {
        c.skipped["characters CP949 lacks"]++;
        continue;
      }
      if (!allHangulText(key)) {
        c.skipped[src + ": not a Hangul morpheme"]++;
        continue;
      }
      // A count of 1234 scores 4, so with scale 3 this adds 12. The key has no trailing #, which
      // leaves it a piece and not a whole word.
      c.ckma.add(key, lemma + "/" + ms[0].tag, scale * lexiconScore(freq));
      s.lexiconEntries[src]++;
    }
  }
}

// Splits at sep, then at each piece's last slash, so a lemma may itself contain slashes. With sep
// '+', a morpheme that is a literal plus sign (+/SW) breaks into an empty piece and /SW, and the
// whole analysis is refused. On false, ms may hold the pieces parsed so far and must not be used.
bool parseSpacedAnalysis(const std::string& text, char sep, std::vector<CorpusMorpheme>& ms) {
  ms.clear();
  for (std::string piece : splitOn(text, sep)) {
    while (!piece.empty() && piece.front() == ' ') piece.erase(piece.begin());
    while (!piece.empty() && piece.back() == ' ') piece.pop_back();
    // Doubled or trailing separators leave empty pieces, which are harmless.
    if (piece.empty()) continue;
    std::size_t slash = piece.rfind('/');
    if (slash == std::string::npos || slash == 0 || slash + 1 == piece.size()) return false;
    ms.push_back({piece.substr(0, slash), piece.substr(slash + 1)});
    if (!isSejongTag(ms.back().tag)) return false;
  }
  return !ms.empty();
}

void readKomoranIrregular(Collector& c, const std::string& path, int64_t scale,
                          BuildSummary& s) {
  std::ifstream in(path);
  if (!in) return;
  std::string line;
  const std::string src = "komoran/dic.irregular";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto cols = splitOn(line, '\t');
    if (cols.size() < 2) {
      c.skipped[src + ": wrong column count"]++;
      continue;
    }
    // Alternatives are tab-separated; the first (most frequent) one is taken.
    std::string a = cols[1];
    std::size_t colon = a.rfind(':');
    int64_t freq = 1;
    // The count is read before the resize cuts it off. Without a colon the frequency stays 1,
    // which scores 1.
    if (colon != std::string::npos) {
      freq = std::atoll(a.c_str() + colon + 1);
      a.resize(colon);
    }
    std::vector<CorpusMorpheme> ms;
    if (!parseSpacedAnalysis(a, ' ', ms)) {
      c.skipped[src + ": malformed analysis"]++;
      continue;
    }
    addLexiconForm(c, cols[0], ms, scale * lexiconScore(freq), false, src, s);
  }
}

// The table carries no frequencies, so every entry gets the same weight w, and each is entered as
// a whole word.
void readPreanalyzed(Collector& c, const std::string& path, int64_t w, BuildSummary& s) {
  std::ifstream in(path);
  if (!in) return;
  std::string line;
  const std::string src = "khaiii/preanal.auto";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    auto cols = splitOn(line, '\t');
    if (cols.size() != 2 || cols[0].empty()) {
      c.skipped[src + ": wrong column count"]++;
      continue;
    }
    // A '*' marks an eojeol beginning, not a whole eojeol; its analysis is partial.
    if (cols[0].back() == '*') continue;
    std::vector<CorpusMorpheme> ms;
    if (!parseSpacedAnalysis(cols[1], '+', ms)) {
      c.skipped[src + ": malformed analysis"]++;
      continue;
    }
    addLexiconForm(c, cols[0], ms, w, true, src, s);
  }
}

void readInflections(Collector& c, const std::string& path, int64_t w, BuildSummary& s) {
  std::ifstream in(path);
  if (!in) return;
  std::string line;
  const std::string src = "mecab-ko-dic-seed/Inflect.csv";
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto cols = splitOn(line, ',');
    // Splitting is at plain commas, so a row with a comma inside a field has too many columns and
    // is skipped.
    if (cols.size() != 12 || cols[0].empty()) {
      c.skipped[src + ": wrong column count"]++;
      continue;
    }
    std::vector<CorpusMorpheme> ms;
    bool ok = true;
    for (const std::string& piece : splitOn(cols[11], '+')) {
      // Only the first two slash-separated fields, lemma and tag, are used; further ones are
      // ignored. One bad piece discards the row, since a partial decomposition would misstate the
      // form.
      auto f = splitOn(piece, '/');
      if (f.size() < 2 || f[0].empty() || !isSejongTag(f[1])) {
        ok = false;
        break;
      }
      ms.push_back({f[0], f[1]});
    }
    if (!ok || ms.empty()) {
      c.skipped[src + ": malformed decomposition"]++;
      continue;
    }
    // A morpheme written twice in a row is a slip of the table (부터 as 부터/JX+부터/JX).
    bool repeated = false;
    for (std::size_t i = 1; i < ms.size(); ++i)
      repeated = repeated || (ms[i].lemma == ms[i - 1].lemma && ms[i].tag == ms[i - 1].tag);
    if (repeated) {
      c.skipped[src + ": morpheme repeated"]++;
      continue;
    }
    addLexiconForm(c, cols[0], ms, w, endsAsWord(ms), src, s);
  }
}

}  // namespace

// A weight or scale of zero switches its source off. useLexicons is not consulted here, so the
// caller has to honour it.
void readLexicons(Collector& c, const BuildOptions& opt, BuildSummary& summary) {
  const std::string lex = opt.dataDir + "/lexicons/";
  if (opt.komoranWordScale > 0)
    readKomoranWords(c, lex + "komoran/dic.word", opt.komoranWordScale, summary);
  if (opt.komoranIrregularScale > 0)
    readKomoranIrregular(c, lex + "komoran/dic.irregular", opt.komoranIrregularScale, summary);
  if (opt.preanalyzedWeight > 0)
    readPreanalyzed(c, lex + "khaiii/preanal.auto", opt.preanalyzedWeight, summary);
  if (opt.inflectionWeight > 0)
    readInflections(c, lex + "mecab-ko-dic-seed/Inflect.csv", opt.inflectionWeight, summary);
  // After the other sources, so that only spellings none of them knows are added.
  if (opt.seedProperNounWeight > 0)
    summary.lexiconEntries["mecab-ko-dic-seed proper nouns"] += addSeedProperNouns(
        c.ckma, lex + "mecab-ko-dic-seed/", opt.seedProperNounWeight, c.skipped);
  if (opt.nameModel)
    c.nameModel = nameModelRecords(
        countNames(lex + "komoran/dic.word", lex + "mecab-ko-dic-seed/", c.skipped));
}

// Appends to out the GSD training sentences whose text does not also occur in the held-out texts,
// then the Kaist training files. Either corpus alone is enough; failure means that out is still
// empty at the end.
bool loadTrainingCorpus(const std::string& dataDir, std::vector<CorpusSentence>& out,
                        BuildSummary& summary, std::string* error) {
  const std::string gsd = dataDir + "/corpora/gsd/";
  std::vector<CorpusSentence> train;
  std::string err;
  bool haveGsd = readConlluFile(gsd + "ko-gsd-ud-train.conllu", CorpusFormat::Sejong, train,
                                summary.reading, &err);
  // A failed GSD read is not fatal: its message is kept in err and surfaces only if Kaist yields
  // nothing either.
  if (haveGsd) {
    const auto heldText = gsdHeldOutTexts(gsd);
    for (auto& s : train) {
      // Compared by sentence text, so a held-out sentence repeated in the training file cannot
      // inflate later scores. The text must be taken before the sentence is moved from.
      if (heldText.count(sentenceText(s))) {
        summary.excludedOverlap++;
        continue;
      }
      out.push_back(std::move(s));
    }
  }
  const std::string kaist = dataDir + "/corpora/kaist/";
  std::error_code ec;
  if (fs::is_directory(kaist, ec)) {
    for (const auto& f : kaistTrainingFiles(kaist)) readConlluFile(f, CorpusFormat::Kaist, out, summary.reading, nullptr);
  }
  if (out.empty()) {
    if (error) *error = "no training sentences under " + dataDir + "/corpora" + (err.empty() ? "" : " (" + err + ")");
    return false;
  }
  return true;
}

// Lists what the given options would read but cannot find, with what each source contributes. It
// tests presence only, not content, and leaves out the corpora, whose absence loadTrainingCorpus
// reports. A path can appear twice when two features depend on it, as with dic.word.
std::vector<MissingSource> missingSources(const BuildOptions& opt) {
  std::vector<MissingSource> missing;
  auto need = [&](const std::string& path, const std::string& gives) {
    std::error_code ec;
    // A directory counts as present; anything else must open for reading.
    if (fs::is_directory(path, ec)) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) missing.push_back({path, gives});
  };
  const std::string data = opt.dataDir + "/";
  need(data + "dictionary/nikl-entries.jsonl", "homograph numbers, sense descriptions and their training examples");
  if (opt.useLexicons) {
    if (opt.komoranWordScale > 0) need(data + "lexicons/komoran/dic.word", "KOMORAN morphemes for the lexicon");
    if (opt.nameModel) need(data + "lexicons/komoran/dic.word", "KOMORAN's people for the name model");
    // Place.csv alone is probed, standing for the whole set of proper noun tables.
    if (opt.seedProperNounWeight > 0)
      need(data + "lexicons/mecab-ko-dic-seed/Place.csv", "the seed lexicon's proper nouns");
    if (opt.komoranIrregularScale > 0)
      need(data + "lexicons/komoran/dic.irregular", "KOMORAN irregular forms for the lexicon");
    if (opt.preanalyzedWeight > 0) need(data + "lexicons/khaiii/preanal.auto", "pre-analyzed eojeol for the lexicon");
    if (opt.inflectionWeight > 0)
      need(data + "lexicons/mecab-ko-dic-seed/Inflect.csv", "inflected forms for the lexicon");
  }
  if (opt.enrich) {
    // Default-constructed, so the paths checked below are the default ones.
    const EnrichOptions e;
    need(data + "semantic/wn-wikt-kor.tab", "Korean WordNet lemmas for the semantic categories");
    need(e.wordnetNouns, "WordNet's noun classes for the semantic categories (Debian package wordnet-base)");
    need(e.hanjaWordList, "the Hanja word list for the Hanja mapping (Debian package libhangul-data)");
    need(e.unihanMappings, "the education Hanja levels for the Hanja mapping (Debian package unicode-data)");
    // Tested directly instead of through need, which would also accept an ordinary file of that
    // name.
    if (!fs::is_directory(data + "lexicons/mecab-ko-dic-seed"))
      missing.push_back({data + "lexicons/mecab-ko-dic-seed", "the seed compounds for the compound splits"});
  }
  return missing;
}

}  // namespace pramek::builder

/*
 * Parses the outside word lists into plain maps, sets and vectors supplied by the caller. The line
 * readers share one pattern: strip the line end, skip what does not apply, count what is malformed
 * and convert a field only after its form has been checked. They add to their output without
 * clearing it. readWholeFile stands apart: it loads a plain or bzip2-packed file into a string and
 * reports failure through its return value.
 */
#include "builder/enrich_sources.h"

#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "builder/corpus.h"
#include "text/codepage.h"

namespace pramek::builder {

namespace {

// Needed because getline leaves the "\r" of CRLF files, which would otherwise stick to the last
// field.
void chomp(std::string& s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
}

// Empty text is refused, so a caller may pass a short accepted string to stoi.
bool allDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Number of code points of valid UTF-8 text; -1 when invalid.
long codePointCount(const std::string& s) {
  if (!isValidUtf8(s)) return -1;
  long n = 0;
  // Continuation bytes have the form 10xxxxxx; skipping them counts one byte per character. 사과 has
  // six bytes and gives 2.
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

void readHanjaWordList(std::istream& in, std::map<std::string, std::vector<std::string>>& out,
                       EnrichCounts& counts) {
  std::string line;
  while (std::getline(in, line)) {
    chomp(line);
    if (line.empty() || line[0] == '#') continue;
    std::size_t a = line.find(':');
    std::size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    // Both colons are required, and neither the reading nor the form may be empty. In "가감:加減:" a
    // is 6 and b is 13, so the form is the 13 - 6 - 1 = 6 bytes after the first colon.
    if (b == std::string::npos || a == 0 || b == a + 1) {
      counts.add("hanja list: malformed line");
      continue;
    }
    std::string reading = line.substr(0, a), form = line.substr(a + 1, b - a - 1);
    long n = codePointCount(reading);
    if (n < 0 || codePointCount(form) < 0) {
      counts.add("hanja list: invalid UTF-8");
      continue;
    }
    if (n < 2) continue;  // single characters: readings, not words
    // Reached only after the checks, so no reading is entered with an empty list.
    auto& forms = out[reading];
    if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
  }
}

void readEducationHanja(std::istream& in, std::set<char32_t>& out, EnrichCounts& counts) {
  std::string line;
  while (std::getline(in, line)) {
    chomp(line);
    if (line.empty() || line[0] == '#') continue;
    auto f = splitOn(line, '\t');
    // Rows for other properties are passed over without being counted.
    if (f.size() < 3 || f[1] != "kKoreanEducationHanja") continue;
    const std::string& cp = f[0];
    // Allows four to six hex digits after "U+", which keeps stoul from throwing: "U+4E00" gives
    // 0x4E00.
    if (cp.size() < 6 || cp.size() > 8 || cp.compare(0, 2, "U+") != 0 ||
        !std::all_of(cp.begin() + 2, cp.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); })) {
      counts.add("unihan: malformed code point");
      continue;
    }
    out.insert(static_cast<char32_t>(std::stoul(cp.substr(2), nullptr, 16)));
  }
}

std::string wordnetLexName(int n) {
  // The position in the table is the file number, so entries must not be reordered.
  static const char* names[45] = {
      "adj.all",          "adj.pert",       "adv.all",         "noun.Tops",        "noun.act",
      "noun.animal",      "noun.artifact",  "noun.attribute",  "noun.body",        "noun.cognition",
      "noun.communication", "noun.event",   "noun.feeling",    "noun.food",        "noun.group",
      "noun.location",    "noun.motive",    "noun.object",     "noun.person",      "noun.phenomenon",
      "noun.plant",       "noun.possession", "noun.process",   "noun.quantity",    "noun.relation",
      "noun.shape",       "noun.state",     "noun.substance",  "noun.time",        "verb.body",
      "verb.change",      "verb.cognition", "verb.communication", "verb.competition", "verb.consumption",
      "verb.contact",     "verb.creation",  "verb.emotion",    "verb.motion",      "verb.perception",
      "verb.possession",  "verb.social",    "verb.stative",    "verb.weather",     "adj.ppl"};
  if (n < 0 || n > 44) return {};
  return names[n];
}

void readWordnetClasses(std::istream& tab, std::istream& dataNoun,
                        std::map<std::string, std::string>& out, EnrichCounts& counts) {
  // Synset offset -> lexicographer file number, for every noun synset.
  std::unordered_map<std::string, int> lexOf;
  std::string line;
  // This stream has to be read to its end first, since the links below are resolved through lexOf.
  while (std::getline(dataNoun, line)) {
    if (line.empty() || line[0] == ' ') continue;  // licence header lines start with blanks
    std::istringstream ls(line);
    std::string offset, lexFile;
    // Offsets stay text, so their leading zeros match the link file. Two digits at most keep stoi
    // in range.
    if (!(ls >> offset >> lexFile) || offset.size() != 8 || !allDigits(offset) || !allDigits(lexFile) ||
        lexFile.size() > 2) {
      counts.add("wordnet: malformed data line");
      continue;
    }
    lexOf[offset] = std::stoi(lexFile);
  }
  std::map<std::string, std::map<int, int>> votes;
  while (std::getline(tab, line)) {
    chomp(line);
    if (line.empty() || line[0] == '#') continue;
    auto f = splitOn(line, '\t');
    // The key is eight digits, a dash and a part-of-speech letter, as in "00025470-n"; the size
    // test makes the indexing here and below valid.
    if (f.size() < 3 || f[0].size() != 10 || f[0][8] != '-') {
      counts.add("wordnet: malformed link line");
      continue;
    }
    if (f[0][9] != 'n' || f[1] != "kor:lemma") continue;
    std::string lemma = f[2];
    // Catches invalid UTF-8 (-1) and an empty lemma (0) together.
    if (codePointCount(lemma) <= 0 || lemma.find(' ') != std::string::npos) {
      counts.add("wordnet: lemma unusable");
      continue;
    }
    auto it = lexOf.find(f[0].substr(0, 8));
    if (it == lexOf.end()) {
      counts.add("wordnet: synset not in data.noun");
      continue;
    }
    // One vote per link line, gathered by file number.
    votes[lemma][it->second] += 1;
  }
  for (const auto& [lemma, v] : votes) {
    int best = -1, bestVotes = 0;
    for (const auto& [file, n] : v)  // ascending file number: ties keep the lower
      if (n > bestVotes) best = file, bestVotes = n;
    std::string name = wordnetLexName(best);
    // The data check admits numbers up to 99, but those above 44 have no name; a lemma whose
    // winner is one of them gets no class.
    if (!name.empty()) out[lemma] = name;
  }
}

// Walks the line once, switching between quoted and plain text. The line a,"b,""c""",d yields a,
// then b,"c", then d. A quote opens a quoted field only at its start; elsewhere it is an ordinary
// character. An empty line gives one empty field, and on failure fields holds just the finished
// ones.
bool splitCsvLine(const std::string& line, std::vector<std::string>& fields) {
  fields.clear();
  std::string cur;
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '"') {
        if (i + 1 < line.size() && line[i + 1] == '"') {
          cur += '"';
          ++i;
        } else {
          quoted = false;
        }
      } else {
        cur += c;
      }
    } else if (c == '"' && cur.empty()) {
      quoted = true;
    } else if (c == ',') {
      fields.push_back(std::move(cur));
      // A moved-from string has an unspecified value, so it is cleared before reuse.
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (quoted) return false;
  fields.push_back(std::move(cur));
  return true;
}

void readSeedCompounds(std::istream& in, std::vector<CompoundSource>& out, EnrichCounts& counts) {
  std::string line;
  std::vector<std::string> f;
  while (std::getline(in, line)) {
    chomp(line);
    if (line.empty()) continue;
    if (!splitCsvLine(line, f)) {
      counts.add("seed csv: unterminated quote");
      continue;
    }
    // Guarantees the indices up to 11 used below, which count from zero.
    if (f.size() < 12) {
      counts.add("seed csv: short row");
      continue;
    }
    if (f[8] != "Compound") continue;
    if (!isValidUtf8(line)) {
      counts.add("seed csv: invalid UTF-8");
      continue;
    }
    CompoundSource c;
    c.word = f[0];
    c.tag = f[4];
    bool ok = !c.word.empty() && !c.tag.empty();
    for (const auto& piece : splitOn(f[11], '+')) {
      auto p = splitOn(piece, '/');
      if (p.size() < 2 || p[0].empty() || p[1].empty()) {
        ok = false;
        break;
      }
      c.parts.push_back({p[0], p[1]});
    }
    if (!ok || c.parts.size() < 2) {
      counts.add("seed csv: malformed decomposition");
      continue;
    }
    out.push_back(std::move(c));
  }
}

bool readWholeFile(const std::string& path, std::string& out, std::string* error) {
  out.clear();
  bool bz2 = path.size() > 4 && path.compare(path.size() - 4, 4, ".bz2") == 0;
  if (!bz2) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      if (error) *error = "cannot open " + path;
      return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
  }
  {
    // Opened merely to tell a missing file from a failed decompression, as bzip2's own messages
    // are discarded.
    std::ifstream probe(path, std::ios::binary);
    if (!probe) {
      if (error) *error = "cannot open " + path;
      return false;
    }
  }
  // The path goes to the shell single-quoted, its own quotes escaped.
  std::string quoted = "'";
  // Each quote closes the string, adds an escaped quote and reopens it: a'b becomes 'a'\''b'.
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  FILE* p = popen(("bzip2 -dc " + quoted + " 2>/dev/null").c_str(), "r");
  if (!p) {
    if (error) *error = "cannot run bzip2 for " + path;
    return false;
  }
  char buf[1 << 16];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // fread returns 0 at the end and on failure alike, so the exit status decides. Output already
  // gathered is cleared on failure, so the caller never gets part of a file.
  int status = pclose(p);
  if (status == -1 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    if (error) *error = "cannot decompress " + path;
    out.clear();
    return false;
  }
  return true;
}

}  // namespace pramek::builder

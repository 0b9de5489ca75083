/*
 * Reads a CoNLL-U treebank and turns its token trees into trees over eojeol. readDepGold goes
 * through the same text twice, with the corpus reader for eojeol and morphemes and with
 * readTokenBlocks for the raw heads, then pairs the results by sentence id, so both passes must
 * name sentences alike. liftHeads maps the token heads to eojeol indices. A sentence that fails on
 * the way is dropped and counted by reason. rewriteHeadFinal is a separate later step that changes
 * the heads of a finished sentence in place.
 */
#include "builder/dep_gold.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "builder/normalize.h"

namespace pramek {

namespace {

// One token line. Here head is a token id with 0 for the root, unlike the lifted heads, which are
// 0-based eojeol indices with -1 for the root.
struct GoldToken {
  int id = 0;
  int head = 0;
  std::string form;
  std::string relation;
  bool punct = false;
};

// A block with an unreadable line is marked bad and kept, so that its id is still found and the
// loss is counted under its own reason.
struct TokenBlock {
  std::string id;
  std::vector<GoldToken> tokens;
  bool bad = false;
};

// Empty columns are kept, so nine tabs give ten columns even when some hold nothing; the column
// count is checked against that.
std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> cols;
  std::size_t start = 0;
  while (true) {
    std::size_t tab = line.find('\t', start);
    cols.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  return cols;
}

// The whole string must be a number. For 12a the result is false although v already holds 12, so v
// counts only on true.
bool parseInt(const std::string& s, int& v) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size();
}

// The token lines of each sentence, with the sentence ids the corpus reader gives (the
// sent_id comment, else the prefix and a running number), so the two can be paired.
std::vector<TokenBlock> readTokenBlocks(const std::string& text, builder::CorpusFormat format,
                                        const std::string& idPrefix) {
  std::vector<TokenBlock> out;
  TokenBlock b;
  bool any = false;
  int64_t counter = 0;
  auto finish = [&] {
    if (any) out.push_back(std::move(b));
    b = TokenBlock{};
    any = false;
  };
  std::istringstream in(text);
  std::string line;
  const std::size_t headCol = format == builder::CorpusFormat::Sejong ? 6 : 5;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      finish();
      continue;
    }
    if (line[0] == '#') {
      // A comment line after tokens opens a new sentence even when no blank line stands between
      // them.
      if (any && !b.tokens.empty()) finish();
      any = true;
      if (line.rfind("# sent_id = ", 0) == 0) b.id = idPrefix + line.substr(12);
      continue;
    }
    any = true;
    // The counter moves only for a sentence that has no id when its first token line comes.
    if (b.id.empty()) b.id = idPrefix + std::to_string(++counter);
    auto cols = splitTabs(line);
    if (cols.size() != 10) {
      b.bad = true;
      continue;
    }
    // Ranges such as 3-4 and empty nodes such as 3.1 are not tokens of the tree and would spell
    // text twice or add some.
    if (cols[0].find('-') != std::string::npos || cols[0].find('.') != std::string::npos)
      continue;
    GoldToken t;
    if (!parseInt(cols[0], t.id) || !parseInt(cols[headCol], t.head) || t.head < 0) {
      b.bad = true;
      continue;
    }
    t.form = cols[1];
    t.relation = cols[headCol + 1];
    t.punct = cols[3] == "PUNCT";
    b.tokens.push_back(std::move(t));
  }
  finish();
  return out;
}

// Lifts the token heads of `block` onto the eojeol of `s`; false with *reason when the
// tokens do not spell the eojeol or the tree gives an eojeol no head.
bool liftHeads(const TokenBlock& block, const builder::CorpusSentence& s,
               std::vector<int>& heads, std::vector<std::string>& relations,
               std::string* reason) {
  const std::size_t n = s.eojeol.size();
  std::vector<std::vector<const GoldToken*>> members(n);
  std::map<int, int> eojeolOf;
  std::size_t k = 0;
  for (std::size_t e = 0; e < n; ++e) {
    const std::string& surface = s.eojeol[e].surface;
    std::string spelled;
    // Takes tokens until their forms are as long as the surface: 갔다. takes 갔다 and then the full
    // stop. A token reaching over the eojeol's end makes spelled too long and fails the comparison
    // below.
    while (spelled.size() < surface.size() && k < block.tokens.size()) {
      const GoldToken& t = block.tokens[k++];
      spelled += t.form;
      members[e].push_back(&t);
      eojeolOf[t.id] = static_cast<int>(e);
    }
    if (spelled != surface) {
      *reason = "tokens do not spell the eojeol";
      return false;
    }
  }
  if (k != block.tokens.size()) {
    *reason = "tokens do not spell the eojeol";
    return false;
  }
  heads.assign(n, -1);
  relations.assign(n, "");
  for (std::size_t e = 0; e < n; ++e) {
    bool decided = false;
    // Word tokens are tried first, punctuation second. A token whose head lies in its own eojeol
    // decides nothing: in 학교 + 에 with 에 attached to 학교, the head of 학교 is used.
    for (bool punctuation : {false, true}) {
      for (const GoldToken* t : members[e]) {
        if (t->punct != punctuation) continue;
        if (t->head == 0) {
          heads[e] = -1;
          relations[e] = t->relation;
          decided = true;
          break;
        }
        auto it = eojeolOf.find(t->head);
        if (it == eojeolOf.end()) {
          *reason = "head outside the sentence";
          return false;
        }
        if (it->second != static_cast<int>(e)) {
          heads[e] = it->second;
          relations[e] = t->relation;
          decided = true;
          break;
        }
      }
      if (decided) break;
    }
    // Happens when the tokens of an eojeol lead only to each other.
    if (!decided) {
      *reason = "eojeol without a head";
      return false;
    }
  }
  return true;
}

}  // namespace

std::string DepGoldSentence::text() const {
  std::string t;
  for (const auto& e : eojeol) {
    if (!t.empty()) t += ' ';
    t += e.surface;
  }
  return t;
}

std::vector<DepGoldSentence> readDepGold(std::istream& in, builder::CorpusFormat format,
                                         builder::ReadStats& stats,
                                         const std::string& idPrefix) {
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream corpusIn(text);
  builder::ReadStats readerStats;
  std::vector<builder::CorpusSentence> corpus =
      builder::readConllu(corpusIn, format, readerStats, idPrefix);
  // Only the reader's reasons are taken over; sentences and eojeol are counted below, once a
  // sentence has passed every step.
  for (const auto& [reason, n] : readerStats.skipped) stats.skip(reason, n);
  std::vector<TokenBlock> blocks = readTokenBlocks(text, format, idPrefix);

  std::vector<DepGoldSentence> out;
  std::size_t next = 0;
  for (builder::CorpusSentence& s : corpus) {
    // The reader keeps the order of the file and only drops sentences.
    std::size_t b = next;
    while (b < blocks.size() && blocks[b].id != s.id) ++b;
    // next stays where it was, so one unmatched sentence does not use up the blocks that later
    // ones need.
    if (b == blocks.size()) {
      stats.skip("sentence not found among the token lines");
      continue;
    }
    next = b + 1;
    std::vector<int> heads;
    std::vector<std::string> relations;
    std::string reason;
    if (blocks[b].bad) {
      stats.skip("unreadable token line");
      continue;
    }
    if (!liftHeads(blocks[b], s, heads, relations, &reason)) {
      stats.skip(reason);
      continue;
    }
    DepGoldSentence g;
    g.id = s.id;
    for (std::size_t e = 0; e < s.eojeol.size(); ++e) {
      std::vector<builder::CorpusMorpheme> ms = s.eojeol[e].morphemes;
      // The printed analyses keep 하다-predicates in root form and carry the sense
      // numbers the parser's rules look for.
      builder::normaliseMorphemes(ms, {.mergeHada = false, .addSenses = true});
      g.eojeol.push_back({s.eojeol[e].surface, builder::joinAnalysis(ms), heads[e],
                           relations[e]});
    }
    stats.sentences += 1;
    stats.eojeol += static_cast<int64_t>(g.eojeol.size());
    out.push_back(std::move(g));
  }
  return out;
}

bool readDepGoldFile(const std::string& path, builder::CorpusFormat format,
                     std::vector<DepGoldSentence>& out, builder::ReadStats& stats,
                     std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  auto got = readDepGold(in, format, stats, builder::sentenceIdPrefix(path, format));
  // A read error looks like the end of the text to the code above, so it is checked before out
  // receives anything.
  if (in.bad()) {
    if (error) *error = "read error in " + path;
    return false;
  }
  for (auto& s : got) out.push_back(std::move(s));
  return true;
}

// Only heads change; relations stay with their eojeol. With verb 0 as the root and auxiliaries 1
// and 2 both on it, the heads -1, 0, 0 become 1, 2, -1.
void rewriteHeadFinal(DepGoldSentence& s, const std::vector<std::string>& relations) {
  auto named = [&relations](const std::string& relation) {
    const std::string base = relation.substr(0, relation.find(':'));
    return std::find(relations.begin(), relations.end(), base) != relations.end();
  };
  const int n = static_cast<int>(s.eojeol.size());
  // Works left to right on heads already rewritten. If 1 is conj of root 0 and 2 is aux of 1, the
  // first turn gives 0 to 1 and 1 to the root, the second 1 to 2 and 2 to the root.
  for (int verb = 0; verb < n; ++verb) {
    std::vector<int> chain;
    for (int e = verb + 1; e < n; ++e)
      if (s.eojeol[e].head == verb && named(s.eojeol[e].relation)) chain.push_back(e);
    if (chain.empty()) continue;
    // Has to be read before the next line overwrites it, since the end of the chain inherits it.
    const int outer = s.eojeol[verb].head;
    s.eojeol[verb].head = chain.front();
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) s.eojeol[chain[i]].head = chain[i + 1];
    s.eojeol[chain.back()].head = outer;
  }
}

void auxiliariesAsHeads(DepGoldSentence& s) { rewriteHeadFinal(s, {"aux"}); }

const std::vector<std::string>& headFinalRelations() {
  static const std::vector<std::string> kRelations = {"aux", "conj", "flat", "appos", "fixed"};
  return kRelations;
}

}  // namespace pramek

// JSON and CoNLL-U writers of an Analysis (the schema and the tables are in docs/formats.md).
#include <nlohmann/json.hpp>

#include "pramek/pramek.h"

namespace pramek::api {
namespace {

using TagPair = std::pair<const char*, const char*>;

// Universal POS of an eojeol's first morpheme tag, by tag set.
constexpr TagPair kSejongUpos[] = {
    {"NNG", "NOUN"}, {"NNB", "NOUN"},  {"NNP", "PROPN"}, {"NP", "PRON"},  {"NR", "NUM"},
    {"VV", "VERB"},  {"VA", "ADJ"},    {"VX", "AUX"},    {"VCP", "AUX"},  {"VCN", "ADJ"},
    {"MM", "DET"},   {"MAG", "ADV"},   {"MAJ", "CCONJ"}, {"IC", "INTJ"},  {"JKS", "ADP"},
    {"JKC", "ADP"},  {"JKG", "ADP"},   {"JKO", "ADP"},   {"JKB", "ADP"},  {"JKV", "ADP"},
    {"JKQ", "ADP"},  {"JX", "ADP"},    {"JC", "ADP"},    {"EP", "PART"},  {"EF", "PART"},
    {"EC", "PART"},  {"ETN", "PART"},  {"ETM", "PART"},  {"XPN", "NOUN"}, {"XSN", "PART"},
    {"XSV", "PART"}, {"XSA", "PART"},  {"XR", "NOUN"},   {"SF", "PUNCT"}, {"SP", "PUNCT"},
    {"SS", "PUNCT"}, {"SE", "PUNCT"},  {"SO", "PUNCT"},  {"SW", "SYM"},   {"SN", "NUM"},
    {"SL", "X"},     {"SH", "X"},      {"NA", "X"},      {"NF", "X"},     {"NV", "X"},
};
// Several tags stand in both tables with different classes: NR is PROPN here but NUM in the Sejong
// table, SN is PART here but NUM there, and SF is PART here but PUNCT there. The tables therefore
// cannot be merged, and a lookup has to know the tag set.
constexpr TagPair kCoarseUpos[] = {
    {"NN", "NOUN"}, {"NX", "NOUN"},  {"NR", "PROPN"}, {"NP", "PRON"},  {"NU", "NUM"},
    {"DN", "NUM"},  {"VV", "VERB"},  {"AJ", "ADJ"},   {"VX", "AUX"},   {"AX", "AUX"},
    {"CP", "AUX"},  {"DT", "DET"},   {"AD", "ADV"},   {"IJ", "INTJ"},  {"JO", "ADP"},
    {"EM", "PART"}, {"EP", "PART"},  {"PF", "NOUN"},  {"SF", "PART"},  {"SV", "PART"},
    {"SJ", "PART"}, {"SA", "PART"},  {"SN", "PART"},  {"SY", "PUNCT"}, {"UK", "X"},
};

// Pairs a numeric relation code with its dependency label. The codes have gaps, so the table is
// searched by code and not indexed.
struct RelationName {
  int code;
  const char* deprel;
};
// Several codes share one label, as 9 and 11 both give "conj", so the label alone does not lead
// back to the code. Codes 19 and 20 have no row and get the fallback of deprelForRelation.
constexpr RelationName kDeprels[] = {
    {1, "dep"},     {2, "punct"},  {3, "advmod"},      {4, "advmod"}, {5, "compound"},
    {6, "amod"},    {7, "nmod"},   {8, "dep"},         {9, "conj"},   {10, "advcl"},
    {11, "conj"},   {12, "dislocated"}, {13, "punct"}, {14, "nummod"}, {15, "advcl"},
    {16, "cc"},     {17, "dep"},   {18, "dep"},        {21, "dep"},   {22, "dep"},
};

// CoNLL-U columns may not be empty; the underscore marks an unspecified value.
std::string orUnderscore(std::string s) { return s.empty() ? "_" : s; }

// A CoNLL-U field holds no tab, line end or other control character: each becomes its
// control picture (U+2400 + c, U+2421 for DEL); a space stays.
std::string field(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  // Works byte by byte: the bytes of a multi-byte UTF-8 character are all 0x80 or above, so they
  // pass through unchanged.
  for (char ch : s) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      // The picture is written as three UTF-8 bytes. A tab, 0x09, gives U+2409 and the bytes E2 90
      // 89; DEL gives U+2421 and E2 90 A1.
      const unsigned cp = c == 0x7F ? 0x2421 : 0x2400 + c;
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += ch;
    }
  }
  return orUnderscore(std::move(out));
}

// Optional values are left out instead of being written as null or empty, so a reader must test
// for the key. A negative sense means there is none, while sense 0 is written.
nlohmann::json morphemeJson(const Morpheme& m) {
  nlohmann::json j = {{"lemma", m.lemma}, {"tag", m.tag}};
  if (m.sense >= 0) j["sense"] = m.sense;
  if (!m.hanja.empty()) j["hanja"] = m.hanja;
  if (!m.label.empty()) j["label"] = m.label;
  if (!m.category.empty()) j["category"] = m.category;
  return j;
}

// Builds the tree from the inside out, moving each finished array into its parent to avoid copying
// it. The "problems" array is present even when it is empty, unlike the optional keys of an
// eojeol.
nlohmann::json analysisJson(const Analysis& a) {
  nlohmann::json sentences = nlohmann::json::array();
  for (const Sentence& s : a.sentences) {
    nlohmann::json eojeols = nlohmann::json::array();
    for (const Eojeol& e : s.eojeols) {
      nlohmann::json morphemes = nlohmann::json::array();
      for (const Morpheme& m : e.morphemes) morphemes.push_back(morphemeJson(m));
      nlohmann::json je = {{"surface", e.surface},     {"begin", e.begin},
                           {"end", e.end},             {"byteBegin", e.byteBegin},
                           {"byteEnd", e.byteEnd},     {"status", e.status},
                           {"link", e.link},           {"analysis", e.analysis},
                           {"score", e.score},         {"morphemes", std::move(morphemes)}};
      if (!e.hanja.empty()) je["hanja"] = e.hanja;
      if (!e.candidates.empty()) {
        nlohmann::json cs = nlohmann::json::array();
        for (const Candidate& c : e.candidates)
          cs.push_back({{"analysis", c.analysis}, {"score", c.score}});
        je["candidates"] = std::move(cs);
      }
      // A negative head means no dependency was assigned, and both keys are left out together.
      // Head 0 is the root and is written.
      if (e.head >= 0) {
        je["head"] = e.head;
        je["relation"] = e.relation;
      }
      eojeols.push_back(std::move(je));
    }
    sentences.push_back({{"text", s.text},
                         {"begin", s.begin},
                         {"end", s.end},
                         {"byteBegin", s.byteBegin},
                         {"byteEnd", s.byteEnd},
                         {"eojeols", std::move(eojeols)}});
  }
  nlohmann::json problems = nlohmann::json::array();
  for (const InputProblem& p : a.problems)
    problems.push_back({{"byteOffset", p.byteOffset}, {"message", p.message}});
  return {{"tagSet", a.tagSet}, {"sentences", std::move(sentences)}, {"problems", std::move(problems)}};
}

std::string dump(const nlohmann::json& j) {
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

// Any tag set name other than "coarse" selects the Sejong table. An unknown or empty tag gives
// "X".
const char* uposForTag(std::string_view tag, std::string_view tagSet) {
  if (tagSet == "coarse") {
    for (const auto& [t, upos] : kCoarseUpos)
      if (tag == t) return upos;
  } else {
    for (const auto& [t, upos] : kSejongUpos)
      if (tag == t) return upos;
  }
  return "X";
}

const char* deprelForRelation(int code) {
  for (const RelationName& r : kDeprels)
    if (r.code == code) return r.deprel;
  return "dep";
}

// The first morpheme that is not a skipped prefix decides. A prefix standing last has nothing
// after it and is looked up itself, so a lone XPN gives NOUN. An eojeol without morphemes gives
// "X".
const char* uposOf(const Eojeol& e, std::string_view tagSet) {
  // A prefix does not decide the word's class: the morpheme after it does.
  for (std::size_t i = 0; i < e.morphemes.size(); ++i) {
    const std::string& t = e.morphemes[i].tag;
    if ((t == "XPN" || t == "PF") && i + 1 < e.morphemes.size()) continue;
    return uposForTag(t, tagSet);
  }
  return "X";
}

std::string writeJson(const Analysis& a) { return dump(analysisJson(a)); }

std::string writeJson(const Analysis& a, long lineNumber) {
  nlohmann::json j = analysisJson(a);
  j["line"] = lineNumber;
  return dump(j);
}

std::string writeConllu(const Analysis& a) { return writeConllu(a, ""); }

// Sentence numbers start again at 1 on every call, so a caller that joins several results needs a
// different prefix for each to keep sent_id unique.
std::string writeConllu(const Analysis& a, const std::string& sentIdPrefix) {
  std::string out;
  std::size_t id = 0;
  for (const Sentence& s : a.sentences) {
    out += "# sent_id = " + sentIdPrefix + std::to_string(++id) + "\n# text = " + field(s.text) + "\n";
    for (std::size_t i = 0; i < s.eojeols.size(); ++i) {
      const Eojeol& e = s.eojeols[i];
      std::string lemma, xpos;
      for (const Morpheme& m : e.morphemes) {
        // Both columns are joined in morpheme order: lemmas a and b tagged NNG and JKS give "a+b"
        // and "NNG+JKS".
        lemma += (lemma.empty() ? "" : "+") + m.lemma;
        xpos += (xpos.empty() ? "" : "+") + m.tag;
      }
      std::string head = "_", deprel = "_";
      // Heads count eojeols from 1, like the ID column written below, which leaves 0 free for the
      // root. The root's label is fixed, whatever its relation code.
      if (e.head >= 0) {
        head = std::to_string(e.head);
        deprel = e.head == 0 ? "root" : deprelForRelation(e.relation);
      }
      std::string misc = "Analysis=" + field(e.analysis) + "|Status=" + field(e.status);
      // The raw code is kept here because the label column loses it: 1, 8 and 17 all become "dep".
      if (e.head >= 0) misc += "|Relation=" + std::to_string(e.relation);
      if (!e.hanja.empty()) misc += "|Hanja=" + field(e.hanja);
      // Ten tab-separated columns; the two fixed underscores are FEATS and DEPS, which are not
      // filled.
      out += std::to_string(i + 1) + "\t" + field(e.surface) + "\t" + field(lemma) + "\t" +
             uposOf(e, a.tagSet) + "\t" + field(xpos) + "\t_\t" + head + "\t" + deprel + "\t_\t" +
             misc + "\n";
    }
    // A blank line must end every sentence, the last one included.
    out += "\n";
  }
  return out;
}

}  // namespace pramek::api

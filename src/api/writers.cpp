// JSON and CoNLL-U writers of an Analysis.
#include <nlohmann/json.hpp>

#include "pramek/pramek.h"

namespace pramek::api {
namespace {

// Universal POS of an eojeol from the Sejong tag of its first morpheme.
const char* uposOf(const Eojeol& e) {
  // No morphemes means no tag to map, and front() on an empty vector would be undefined, so this
  // test comes first.
  if (e.morphemes.empty()) return "X";
  const std::string& t = e.morphemes.front().tag;
  static const std::pair<const char*, const char*> table[] = {
      {"NNG", "NOUN"}, {"NNB", "NOUN"}, {"NNP", "PROPN"}, {"NP", "PRON"},  {"NR", "NUM"},
      {"VV", "VERB"},  {"VA", "ADJ"},   {"VX", "AUX"},    {"VCP", "VERB"}, {"VCN", "ADJ"},
      {"MM", "DET"},   {"MAG", "ADV"},  {"MAJ", "CCONJ"}, {"IC", "INTJ"},  {"SF", "PUNCT"},
      {"SP", "PUNCT"}, {"SS", "PUNCT"}, {"SE", "PUNCT"},  {"SO", "PUNCT"}, {"SW", "SYM"},
      {"SN", "NUM"},   {"SL", "X"},     {"SH", "X"},      {"XPN", "NOUN"}, {"XR", "NOUN"},
  };
  // Whole tags are compared before the one-letter tests below. Only particles and endings fall
  // through to their first letter, so JKS gives ADP and EF gives PART, while a tag such as XSV, in
  // neither group, ends as X.
  for (const auto& [tag, upos] : table)
    if (t == tag) return upos;
  if (!t.empty() && t[0] == 'J') return "ADP";
  if (!t.empty() && t[0] == 'E') return "PART";
  return "X";
}

// CoNLL-U marks an empty field with an underscore; an empty string would leave two tabs side by
// side.
std::string orUnderscore(std::string s) { return s.empty() ? "_" : s; }

// CoNLL-U fields hold no tabs or line ends.
std::string field(std::string s) {
  // The cast matters where char is signed: UTF-8 bytes from 0x80 up would compare as negative and
  // be blanked as control characters.
  for (char& c : s)
    if (c == '\t' || c == '\n' || c == '\r' || static_cast<unsigned char>(c) < 0x20) c = ' ';
  return orUnderscore(std::move(s));
}

nlohmann::json morphemeJson(const Morpheme& m) {
  nlohmann::json j = {{"lemma", m.lemma}, {"tag", m.tag}};
  // A negative sense means none and is left out, while sense 0 is written. The optional strings
  // below are likewise left out when empty, so readers must expect missing keys.
  if (m.sense >= 0) j["sense"] = m.sense;
  if (!m.hanja.empty()) j["hanja"] = m.hanja;
  if (!m.label.empty()) j["label"] = m.label;
  if (!m.category.empty()) j["category"] = m.category;
  return j;
}

}  // namespace

std::string writeJson(const Analysis& a) {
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
        // The nested pairs become an object because each has two elements and begins with a
        // string; cs is already an array, so the object is appended to it.
        for (const Candidate& c : e.candidates) cs.push_back({{"analysis", c.analysis}, {"score", c.score}});
        je["candidates"] = std::move(cs);
      }
      // Head and relation go together: a negative head drops both keys, and head 0 is kept because
      // it marks the root.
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
  nlohmann::json obj = {{"sentences", std::move(sentences)}, {"problems", std::move(problems)}};
  // Output is one compact line with non-ASCII text left as it is. The replace handler puts U+FFFD
  // for invalid UTF-8, where the default handler would throw.
  return obj.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string writeConllu(const Analysis& a) {
  std::string out;
  std::size_t id = 0;
  for (const Sentence& s : a.sentences) {
    out += "# sent_id = " + std::to_string(++id) + "\n# text = " + field(s.text) + "\n";
    for (std::size_t i = 0; i < s.eojeols.size(); ++i) {
      const Eojeol& e = s.eojeols[i];
      std::string lemma, xpos;
      // Morphemes are joined by plus signs in order, so the tags NNG and JKS give the XPOS
      // NNG+JKS, while uposOf looks at NNG alone and gives NOUN.
      for (const Morpheme& m : e.morphemes) {
        lemma += (lemma.empty() ? "" : "+") + m.lemma;
        xpos += (xpos.empty() ? "" : "+") + m.tag;
      }
      std::string head = "_", deprel = "_";
      // Rows are numbered i + 1, so a head of 1 names the row of eojeols[0] and 0 stays free for
      // the root. The numeric relation has no deprel name here and travels in MISC.
      if (e.head >= 0) {
        head = std::to_string(e.head);
        deprel = e.head == 0 ? "root" : "dep";
      }
      std::string misc = "Analysis=" + field(e.analysis) + "|Status=" + field(e.status);
      if (e.head >= 0) misc += "|Relation=" + std::to_string(e.relation);
      // Ten tab-separated columns; the two fixed underscores are FEATS and DEPS.
      out += std::to_string(i + 1) + "\t" + field(e.surface) + "\t" + field(lemma) + "\t" +
             uposOf(e) + "\t" + field(xpos) + "\t_\t" + head + "\t" + deprel + "\t_\t" + misc +
             "\n";
    }
    // The blank line ends the sentence, as CoNLL-U requires after the last one too.
    out += "\n";
  }
  return out;
}

}  // namespace pramek::api

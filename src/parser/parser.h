// Dependency parser: a head and a relation code for every eojeol of a tagged sentence,
// from the tags of the chosen analyses, the predicate patterns, the noun predicate forms
// of hadaNNG2.txt and the model's biAD table as confirming evidence (the rule chain);
// optionally followed by the learned attachment stage (parser/attachment.h).
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/context.h"
#include "core/records.h"
#include "lexicon/dict_slot.h"

namespace pramek {

class TaggingModel;  // tagger/model.h
struct AttachmentModel;     // parser/attachment.h
struct AttachmentSentence;  // parser/attachment.h
struct ChartScratch;        // parser/attachment.h
namespace dep {
struct ParseState;  // parser/rules.h
}

// Head markers used while a parse runs; none survives parseDependencies.
constexpr int32_t kHeadUnattached = -1;
constexpr int32_t kHeadClosingQuote = -2;
constexpr int32_t kHeadToRoot = -3;

class DependencyParser {
 public:
  // Opens predicate_patterns.dic/.idx and reads hadaNNG2.txt from `directory` (a
  // prefix: the file name is appended as is). Every file that does not open appends
  // "can not open file : \n" and its path to `errorText`.
  DependencyParser(const std::string& directory, std::string& errorText);
  ~DependencyParser();
  DependencyParser(const DependencyParser&) = delete;
  DependencyParser& operator=(const DependencyParser&) = delete;

  // Parses one sentence. `sentence` may be changed (a noun predicate can keep a trial
  // verb form); pass a copy. `rawLine` is the input text, cut at blanks into one token
  // per eojeol (a missing token reads as empty). An empty sentence leaves `analyses`
  // and `heads` empty and `relations` as the last parse left it.
  void parseDependencies(TaggedSentence& sentence, std::string_view rawLine);
  // The same on a tagged line: one candidate per blank-separated analysis.
  void parseDependencies(std::string_view taggedLine, std::string_view rawLine);
  // A line of several sentences, parsed one sentence at a time as the driver cuts them
  // (after an analysis ending in SF): `analyses`, `heads` and `relations` then cover the
  // whole line, each sentence's heads within it and its last eojeol heading itself.
  void parseDependenciesBySentence(TaggedSentence& line, std::string_view rawLine);
  void parseDependenciesBySentence(std::string_view taggedLine, std::string_view rawLine);

  // The head of an existing link that a link i -> j (i < j) would cross, or -1.
  int32_t crossingHead(int32_t i, int32_t j) const;

  TaggingModel* model = nullptr;
  StageContext context;  // the options and dictionaries of the engine
  std::vector<std::string> analyses;  // as they stood when the parse began
  std::vector<int32_t> heads;         // 0-based; the last eojeol heads itself
  std::vector<int32_t> relations;     // relation codes 1-18, 21, 22
  // The forms of hadaNNG2.txt by key, in the file's order. Engines that read the same
  // file share one copy.
  using HadaForms = std::map<std::string, std::vector<std::string>>;
  const HadaForms& hadaForms() const { return *hadaForms_; }
  // Skips re-running the rule chain where the rerun provably changes nothing (see
  // parser/rules.h). Results are the same either way; off only to cross-check that.
  bool reuseNoOpRuns = true;

  // Reads the attachment_model pair of `directory` (through the dictionary set's slot
  // when it is loaded there). On success the learned stage replaces the rule chain's
  // heads with the best head-final tree over its scores, the rule chain's tree serving
  // as a prior; otherwise the rule chain's trees stay. A damaged pair makes the process
  // print one warning on standard error; a missing one only with the loading messages.
  bool loadAttachmentModel(const std::string& directory);
  // The learned stage runs only when a model is loaded and this is set (the loader sets
  // it; clearing it gives the rule chain's trees with the model still loaded).
  bool useAttachmentModel = false;
  bool hasAttachmentModel() const { return attachment_ != nullptr; }
  const AttachmentModel* attachmentModel() const { return attachment_.get(); }
  // Installs a model directly (tests, the trainer's checks); null removes it.
  void setAttachmentModel(std::unique_ptr<AttachmentModel> model);
  // When set, every parse leaves here what the learned stage reads of the sentence,
  // with the rule chain's heads and codes (the builder trains on it).
  AttachmentSentence* captureAttachmentInput = nullptr;

 private:
  friend struct dep::ParseState;

  bool lookupPattern(std::string_view verbText, std::string& value) const;
  bool lemmaInPattern(std::string_view verbText, const std::string& lemma);

  void applyAttachmentModel(const TaggedSentence& sentence);

  void shareAttachmentModel(std::shared_ptr<const AttachmentModel> model);

  std::shared_ptr<const AttachmentModel> attachment_;
  std::shared_ptr<const HadaForms> hadaForms_ = std::make_shared<const HadaForms>();
  std::unique_ptr<ChartScratch> chart_;
  std::vector<std::string> tokens_;
  std::vector<std::string> patternWords_;
  FileHandle patternDic_;
  FileHandle patternIdx_;
};

// One candidate per blank-separated analysis of a tagged line.
TaggedSentence taggedSentenceFromLine(std::string_view taggedLine);

// Result-file form: per eojeol "%2d %2d\t%s\n" (number, head, analysis; both from 1),
// or "%2d \t%s\n" for the eojeol that heads itself. No closing blank line.
std::string formatDependencyLines(const DependencyParser& parser);
// Interactive form with the relation code: "%2d %2d %2d\t%s" (number, head, code,
// analysis), or "%2d \t%s" for the eojeol that heads itself; each line ends in
// `lineEnd`. No closing blank line.
std::string formatDependencyLinesWithRelations(const DependencyParser& parser,
                                               std::string_view lineEnd = "\r\n");

}  // namespace pramek

// Training of the learned attachment stage: the treebanks' training trees, lifted to
// eojeol and made head-final, against the rule chain's trees on the same gold analyses.
#pragma once
#include <ostream>
#include <string>

#include "builder/builder.h"
#include "parser/attachment.h"

namespace pramek::builder {

struct AttachmentBuildSummary {
  int64_t goldSentences = 0;   // read from the training parts
  int64_t excludedOverlap = 0;  // GSD train sentences also in dev or test
  int64_t outOfStep = 0;       // the parser saw another eojeol count; not used
  AttachmentTrainingStats training;
};

// Trains on the corpora under options.dataDir with the rule chain of the dictionary in
// `dictDir` (complete but for this pair) and writes the attachment_model pair there.
// False with *error when the pair cannot be written; a dictionary the engine cannot
// start on, or no gold trees, leave the pair out and say why in summary.skipped.
bool buildAttachmentModel(const BuildOptions& options, const std::string& dictDir,
                          BuildSummary& summary, AttachmentBuildSummary& out, std::string* error,
                          std::ostream* log);

}  // namespace pramek::builder

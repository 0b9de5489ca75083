/*
 * Picks one of three ways to tag a sentence by the configured mode, closes the list of boundary
 * labels, then lets the optional rule passes work on the chosen candidates.
 */
#include "tagger/tagging_driver.h"

#include "core/config.h"
#include "tagger/auxiliary_context.h"
#include "tagger/lattice.h"
#include "tagger/model.h"
#include "tagger/name_context.h"
#include "tagger/pairwise.h"

namespace pramek {

void tagSentence(TaggingModel& model, const Sentence& sentence, TaggedSentence& tagged,
                 std::vector<std::string>* linkLabels) {
  if (linkLabels) linkLabels->clear();
  tagged.clear();
  // Leaving here also keeps size() - 1 in the last branch from wrapping round.
  if (sentence.empty()) return;
  const Config& cfg = model.context.cfg();

  if (cfg.tagging == 1) {
    tagByLattice(model, sentence, tagged, linkLabels);
  } else if (cfg.tagging == 2) {
    tagByPairs(model, sentence, tagged, linkLabels);
  } else {
    chooseGreedy(sentence, tagged);
    // Three eojeols have two boundaries, so two labels; the closing one below makes three.
    if (linkLabels) linkLabels->assign(sentence.size() - 1, "no");
  }
  if (linkLabels) linkLabels->emplace_back("zz");

  if (cfg.taggingRule == 1 && cfg.TAG_STYLE == 0) auxiliariesAfterLinkingEnding(sentence, tagged);
  if (cfg.taggingRule == 1 && cfg.TAG_STYLE == 0)
    applyTaggingRules(tagged, model.context.dictionariesOrNull(), cfg.sentence_final_EF == 1);
  if (cfg.proper_noun_context == 1 && cfg.TAG_STYLE == 0) properNounsByContext(model, sentence, tagged);
}

}  // namespace pramek

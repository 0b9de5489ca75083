// Auxiliary verbs written as their own eojeol after a linking ending.
#pragma once

#include "core/records.h"

namespace pramek {

// An eojeol that begins with one of the verbs that serve as auxiliaries (보다, 주다, 오다,
// 가다, 버리다, 놓다, 두다, 내다, 지다, 드리다), chosen as the main verb (VV) right after an
// eojeol ending in the linking ending 아/어/여 or 아다/어다 (먹어 보았다, 가져다 주었다), takes the
// candidate of the same eojeol that differs only in reading that verb as VX, when the
// analyzer listed one. Both training treebanks write the auxiliary there (GSD 9 in 10,
// KAIST 29 in 30), but the next eojeol's counts favour the more frequent main verb.
void auxiliariesAfterLinkingEnding(const Sentence& sentence, TaggedSentence& tagged);

}  // namespace pramek

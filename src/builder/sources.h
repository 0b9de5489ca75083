// Reading the sources: the training corpora and the lexicons that widen the
// morpheme dictionary, counted into a Collector.
#pragma once
#include "builder/builder.h"
#include "builder/counting.h"

namespace pramek::builder {

// The lexicons the options ask for, in a fixed order (KOMORAN morphemes and irregular
// forms, the pre-analyzed eojeol, the inflected forms), each with its weight.
void readLexicons(Collector& c, const BuildOptions& opt, BuildSummary& summary);

}  // namespace pramek::builder

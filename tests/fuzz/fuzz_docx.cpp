// The .docx reader: see fuzz_document_reader.h.
#include "fuzz_document_reader.h"

// Runs before the first input; with FUZZ_SEEDS set, writeSeeds ends the process and no fuzzing
// takes place.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pramek::document::fuzzing::writeSeeds(pramek::document::Format::Docx);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return pramek::document::fuzzing::runOne(pramek::document::Format::Docx, data, size);
}

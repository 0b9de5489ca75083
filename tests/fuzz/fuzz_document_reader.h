// The document readers under arbitrary input. Bytes starting "PK" are taken as a whole
// package; anything else becomes the main part of an otherwise sound fixture package,
// so that the XML readers see the input directly instead of through deflate. A package
// that opens has every paragraph replaced, is saved and must open again with as many
// paragraphs.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/document.h"
#include "document/fixtures.h"

namespace pramek::document::fuzzing {

inline int runOne(Format format, const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  if (input.compare(0, 2, "PK") != 0) {
    testing::Entries entries = format == Format::Docx ? testing::docxEntries(input) : testing::odtEntries(input);
    input = testing::zipOf(entries);
  }
  Limits limits;
  limits.maxPartBytes = 1 << 24;
  limits.maxEntries = 1000;
  Document doc;
  Error error;
  if (!doc.openBytes(input, "fuzz", format, error, limits)) {
    if (error.message.empty()) std::abort();  // a failure must say why
    return 0;
  }
  const std::size_t count = doc.paragraphs().size();
  for (std::size_t i = 0; i < count; ++i) doc.replaceText(i, "분석 \t 결과\n둘째  줄 " + doc.paragraphs()[i].text);
  std::string bytes;
  if (!doc.saveBytes(bytes, error)) return 0;
  Document again;
  if (!again.openBytes(bytes, "fuzz-again", format, error, limits)) std::abort();
  if (again.paragraphs().size() != count) std::abort();
  return 0;
}

// With FUZZ_SEEDS=DIR set, writes the fixtures' main parts and packages there as seeds.
inline void writeSeeds(Format format) {
  const char* dir = std::getenv("FUZZ_SEEDS");
  if (!dir) return;
  const bool docx = format == Format::Docx;
  const std::string xml = docx ? testing::docxDocument(testing::docxBody()) : testing::odtContent(testing::odtText());
  const std::string zip = docx ? testing::docxFixture() : testing::odtFixture();
  for (const auto& [name, bytes] : {std::pair<std::string, std::string>{"main.xml", xml}, {"package.zip", zip}}) {
    if (std::FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  std::exit(0);
}

}  // namespace pramek::document::fuzzing

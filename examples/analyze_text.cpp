// Analyzes the text given on the command line and prints each eojeol with its morphemes
// and its dependency head.
#include <pramek/pramek.h>

#include <iostream>

int main(int argc, char** argv) {
  const char* config = argc > 2 ? argv[2] : PRAMEK_DEFAULT_CONFIG;
  const std::string text = argc > 1 ? argv[1] : "아버지가 방에 들어가신다.";
  try {
    pramek::api::Options options = pramek::api::Options::fromFile(config);
    pramek::api::Engine engine(options);
    pramek::api::RequestOptions request;
    request.parse = true;
    for (const auto& sentence : engine.analyze(text, request).sentences)
      for (const auto& e : sentence.eojeols)
        std::cout << e.surface << "\t" << e.analysis << "\thead " << e.head << "\n";
  } catch (const pramek::api::Error& e) {
    std::cerr << "analyze_text: " << e.what() << "\n";
    return 1;
  }
  return 0;
}

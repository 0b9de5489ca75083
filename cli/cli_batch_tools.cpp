// pramek evaluate, new-words and keywords: the corpus tools on one file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "cli_batch.h"
#include "engine/engine.h"
#include "tools/evaluation.h"
#include "tools/keywords.h"
#include "tools/new_words.h"

namespace pramek::cli {

namespace {

int fail(const std::string& what) {
  std::cerr << "pramek: " << what << "\n";
  return 1;
}

std::string withoutCr(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != '\r') out.push_back(c);
  return out;
}

// A readable regular file, or the reason why not.
bool checkInput(const std::string& path, std::string& why) {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto st = fs::status(path, ec);
  if (ec || !fs::exists(st)) {
    why = "No such file or directory";
    return false;
  }
  if (fs::is_directory(st)) {
    why = "is a directory";
    return false;
  }
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) {
    why = std::strerror(errno);
    return false;
  }
  std::fclose(f);
  return true;
}

}  // namespace

int runEvaluate(const EngineOptions& engineOptions, const std::string& testFile, int jobs) {
  std::string why;
  if (!checkInput(testFile, why)) return fail(testFile + ": " + why);
  auto engine = startFromOptions(engineOptions, "pramek");
  if (!engine) return 1;
  std::string error;
  std::string report =
      evaluateChosenFile(testFile, &error, jobs > 0 ? jobs : defaultJobs(), stderr);
  std::cout << withoutCr(report);
  std::cout.flush();
  destroyEngine(engine);
  shutdownEngine();
  if (!error.empty()) return fail(error);
  return report.rfind("열기 실패", 0) == 0 ? 1 : 0;
}

int runNewWords(const EngineOptions& engineOptions, const std::string& file) {
  std::string why;
  if (!checkInput(file, why)) return fail(file + ": " + why);
  auto engine = startFromOptions(engineOptions, "pramek");
  if (!engine) return 1;
  std::string error;
  std::string text = extractNewWords(*engine, file, &error);
  destroyEngine(engine);
  shutdownEngine();
  if (!error.empty()) return fail(error);
  std::cout << "신조어(미등록 명사) 추출 완료. new_word.txt를 확인하세요.\n";
  return text == "no file" ? 1 : 0;
}

int runKeywords(const EngineOptions& engineOptions, const std::string& file,
                const std::string& stopWords) {
  std::string why;
  if (!checkInput(file, why)) return fail(file + ": " + why);
  auto engine = startFromOptions(engineOptions, "pramek");
  if (!engine) return 1;
  KeywordCollections keywords;
  std::string error;
  std::string text = extractKeywords(*engine, keywords, file, &error,
                                     stopWords.empty() ? std::string(kStopWordFile) : stopWords);
  destroyEngine(engine);
  shutdownEngine();
  if (!error.empty()) return fail(error);
  std::cout << "keyword2.txt를 확인하세요.\n";
  return text == "no file" ? 1 : 0;
}

}  // namespace pramek::cli

// pramek evaluate, new-words and keywords: the corpus tools on one file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <stdlib.h>

#include <functional>

#include "batch/file_io.h"
#include "cli_batch.h"
#include "engine/engine.h"
#include "text/codepage.h"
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

// The corpus tools read and write CP949. A UTF-8 input is converted into a private
// folder, the tool runs on that copy, and each file it leaves there is converted back to
// UTF-8 and written beside the input under the same name.
bool runOnCp949(const std::string& file, const std::vector<std::string>& outputs,
                const std::function<std::string(const std::string&)>& tool,
                std::string& result, std::string& error) {
  TextEncoding encoding;
  if (!detectTextEncoding(file, encoding, error)) return false;
  if (encoding != TextEncoding::Utf8) {
    result = tool(file);
    return true;
  }
  namespace fs = std::filesystem;
  std::string bytes;
  if (!readWholeFile(file, bytes, error)) return false;
  if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
  std::string pattern = (fs::temp_directory_path() / "pramek-tool-XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    error = "cannot create a temporary folder: " + systemError();
    return false;
  }
  fs::path dir = pattern;
  struct Cleanup {
    fs::path dir;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{dir};
  fs::path copy = dir / fs::path(file).filename();
  if (!writeWholeFile(copy.string(), utf8ToCp949(bytes), error)) return false;
  result = tool(copy.string());
  fs::path target = fs::path(file).parent_path();
  for (const std::string& name : outputs) {
    std::string produced;
    std::error_code ec;
    if (!fs::exists(dir / name, ec)) continue;
    if (!readWholeFile((dir / name).string(), produced, error)) return false;
    if (!writeWholeFile((target / name).string(), cp949ToUtf8(produced), error)) return false;
  }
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

namespace {

// Runs one corpus tool on `file` with a fresh engine; the tool leaves `outputs` beside
// the input (converted back to UTF-8 when the input was UTF-8).
int runTool(const EngineOptions& engineOptions, const std::string& file,
            const std::vector<std::string>& outputs,
            const std::function<std::string(Engine&, const std::string&, std::string*)>& tool,
            const char* doneMessage) {
  std::string why;
  if (!checkInput(file, why)) return fail(file + ": " + why);
  auto engine = startFromOptions(engineOptions, "pramek");
  if (!engine) return 1;
  std::string error, text;
  if (!runOnCp949(file, outputs,
                  [&](const std::string& path) { return tool(*engine, path, &error); }, text,
                  error) &&
      error.empty())
    error = file + ": cannot be read";
  destroyEngine(engine);
  shutdownEngine();
  if (!error.empty()) return fail(error);
  std::cout << doneMessage << "\n";
  return text == "no file" ? 1 : 0;
}

}  // namespace

int runNewWords(const EngineOptions& engineOptions, const std::string& file) {
  std::string base = std::filesystem::path(file).filename().string();
  return runTool(engineOptions, file, {base + ".tag", "new_word.txt"},
                 [](Engine& engine, const std::string& path, std::string* error) {
                   return extractNewWords(engine, path, error);
                 },
                 "신조어(미등록 명사) 추출 완료. new_word.txt를 확인하세요.");
}

int runKeywords(const EngineOptions& engineOptions, const std::string& file,
                const std::string& stopWords) {
  std::string base = std::filesystem::path(file).filename().string();
  std::string stopPath = stopWords.empty() ? std::string(kStopWordFile) : stopWords;
  KeywordCollections keywords;
  return runTool(engineOptions, file,
                 {base + ".tag", "keyword_v.txt", "keyword_n.txt", "keyword2.txt"},
                 [&](Engine& engine, const std::string& path, std::string* error) {
                   return extractKeywords(engine, keywords, path, error, stopPath);
                 },
                 "keyword2.txt를 확인하세요.");
}

}  // namespace pramek::cli

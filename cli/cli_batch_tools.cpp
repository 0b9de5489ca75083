// pramek evaluate, new-words and keywords: the corpus tools on one file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include <stdlib.h>

#include <functional>

#include "api/engine_impl.h"
#include "batch/file_io.h"
#include "cli_batch.h"
#include "cli_common.h"
#include "eval/evaluation.h"
#include "text/codepage.h"
#include "tools/keywords.h"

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

// A text file's bytes as CP949 for the corpus tools.
std::string asCp949(std::string bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
      return utf8ToCp949(bytes);
    case TextEncoding::Utf16le: return utf16TextToCp949Lines(bytes, false);
    case TextEncoding::Utf16be: return utf16TextToCp949Lines(bytes, true);
    default: return bytes;
  }
}

// The corpus tools read and write CP949. When the input, or a companion file the tool
// reads beside it, is in UTF-8 or UTF-16, each is converted into a private folder under
// its own name and the tool runs there; every file it leaves there is written beside the
// input under the same name: in UTF-8 for a UTF-8 input, in CP949 otherwise (as a file
// analysis writes the result of a UTF-16 input).
bool runOnCp949(const std::string& file, const std::vector<std::string>& companions,
                const std::vector<std::string>& outputs,
                const std::function<std::string(const std::string&)>& tool,
                std::string& result, std::string& error) {
  namespace fs = std::filesystem;
  const fs::path source = fs::path(file).parent_path();
  TextEncoding encoding;
  if (!detectTextEncoding(file, encoding, error)) return false;
  std::vector<std::pair<std::string, TextEncoding>> inputs{{fs::path(file).filename().string(), encoding}};
  bool convert = encoding != TextEncoding::Cp949;
  for (const std::string& name : companions) {
    TextEncoding e;
    std::string ignored;
    std::error_code ec;
    if (!fs::is_regular_file(source / name, ec) || !detectTextEncoding((source / name).string(), e, ignored))
      continue;  // the tool reports a missing companion itself
    inputs.emplace_back(name, e);
    convert = convert || e != TextEncoding::Cp949;
  }
  if (!convert) {
    result = tool(file);
    return true;
  }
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
  for (const auto& [name, enc] : inputs) {
    std::string bytes;
    if (!readWholeFile((source / name).string(), bytes, error)) return false;
    if (!writeWholeFile((dir / name).string(), asCp949(std::move(bytes), enc), error)) return false;
  }
  result = tool((dir / inputs.front().first).string());
  for (const std::string& name : outputs) {
    std::string produced;
    std::error_code ec;
    if (!fs::exists(dir / name, ec)) continue;
    if (!readWholeFile((dir / name).string(), produced, error)) return false;
    if (encoding == TextEncoding::Utf8) produced = cp949ToUtf8(produced);
    if (!writeWholeFile((source / name).string(), produced, error)) return false;
  }
  return true;
}

// Messages name the user's folder, not the private copy.
std::string inUserFolder(std::string message, const std::string& file) {
  const std::string tmp = std::filesystem::temp_directory_path().string() + "/pramek-tool-";
  auto at = message.find(tmp);
  if (at == std::string::npos) return message;
  auto slash = message.find('/', at + tmp.size());
  if (slash == std::string::npos) return message;
  std::string folder = std::filesystem::path(file).parent_path().string();
  message.replace(at, slash + 1 - at, folder.empty() ? std::string() : folder + "/");
  return message;
}

}  // namespace

int runEvaluate(const EngineOptions& engineOptions, const std::string& testFile, int jobs) {
  std::string why;
  if (!checkInput(testFile, why)) return fail(testFile + ": " + why);
  auto engine = openEngine(engineOptions, "pramek");
  if (!engine) return 1;
  std::string error, report;
  // A UTF-8 or UTF-16 test set (and its answers) is scored from CP949 copies.
  const TestSetNames names = testSetNames(testFile);
  namespace fs = std::filesystem;
  auto nameOf = [](const std::string& p) { return fs::path(p).filename().string(); };
  std::string readError;
  if (!runOnCp949(testFile, {nameOf(names.answer)}, {nameOf(names.result), nameOf(testFile) + ".tag"},
                  [&](const std::string& path) {
                    // The workers say when they start, beside the errors.
                    api::Engine::EvaluationReport r =
                        api::evaluateWith(*engine, path, jobs > 0 ? jobs : defaultJobs(), stderr);
                    error = std::move(r.error);
                    return r.report;
                  },
                  report, readError))
    return fail(testFile + ": " + readError);
  error = inUserFolder(error, testFile);
  std::cout << withoutCr(report);
  std::cout.flush();
  if (!error.empty()) return fail(error);
  return report.rfind("열기 실패", 0) == 0 ? 1 : 0;
}

namespace {

// Runs one corpus tool on `file` with an engine of its own; the tool leaves `outputs`
// beside the input (converted back to UTF-8 when the input was UTF-8).
int runTool(const EngineOptions& engineOptions, const std::string& file,
            const std::vector<std::string>& outputs,
            const std::function<std::string(api::Engine&, const std::string&)>& tool,
            const char* doneMessage) {
  std::string why;
  if (!checkInput(file, why)) return fail(file + ": " + why);
  auto engine = openEngine(engineOptions, "pramek");
  if (!engine) return 1;
  std::string error, text;
  if (!runOnCp949(file, {}, outputs,
                  [&](const std::string& path) {
                    try {
                      return tool(*engine, path);
                    } catch (const api::Error& e) {
                      error = e.what();
                      return std::string();
                    }
                  },
                  text, error) &&
      error.empty())
    error = file + ": cannot be read";
  if (!error.empty()) return fail(inUserFolder(error, file));
  std::cout << doneMessage << "\n";
  return 0;
}

}  // namespace

int runNewWords(const EngineOptions& engineOptions, const std::string& file) {
  std::string base = std::filesystem::path(file).filename().string();
  return runTool(engineOptions, file, {base + ".tag", "new_word.txt"},
                 [](api::Engine& engine, const std::string& path) {
                   return engine.extractNewWords(path);
                 },
                 "신조어(미등록 명사) 추출 완료. new_word.txt를 확인하세요.");
}

int runKeywords(const EngineOptions& engineOptions, const std::string& file,
                const std::string& stopWords) {
  std::string base = std::filesystem::path(file).filename().string();
  std::string stopPath = stopWords.empty() ? std::string(kStopWordFile) : stopWords;
  // A stop-word list in UTF-8 or UTF-16 is read from a CP949 copy.
  PrivateTempFile stopCopy;
  TextEncoding stopEncoding;
  std::string why;
  if (detectTextEncoding(stopPath, stopEncoding, why) && stopEncoding != TextEncoding::Cp949) {
    std::string bytes;
    if (!readWholeFile(stopPath, bytes, why) || !stopCopy.create(why) ||
        !writeWholeFile(stopCopy.path(), asCp949(std::move(bytes), stopEncoding), why))
      return fail(stopPath + ": " + why);
    stopPath = stopCopy.path();
  } else if (!stopWords.empty() && !checkInput(stopWords, why)) {
    return fail(stopWords + ": " + why);
  }
  return runTool(engineOptions, file,
                 {base + ".tag", "keyword_v.txt", "keyword_n.txt", "keyword2.txt"},
                 [&](api::Engine& engine, const std::string& path) {
                   return engine.extractKeywords(path, stopPath);
                 },
                 "keyword2.txt를 확인하세요.");
}

}  // namespace pramek::cli

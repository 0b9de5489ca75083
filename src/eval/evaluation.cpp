/*
 * Tags a test file, compares the outcome with a hand-made answer file and writes two texts about
 * it. evaluateChosenFile has the worker pool write the tagged file first and then calls
 * scoreTestSet, which reads the files in step: one line each of sentence and answer, and three
 * tagged lines with analyses, link labels and status labels. Wrong eojeol go to the result file as
 * they are found, followed by a summary in CP949, while the returned report is UTF-8. The tallies
 * are arrays indexed by the position of a label in kClasses or kStatuses.
 */
#include "eval/evaluation.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "batch/file_io.h"
#include "text/codepage.h"
#include "batch/worker_pool.h"

namespace pramek {

namespace {

// The most that one readLine call takes; the rest of a longer line comes with the next call.
constexpr std::size_t kScoreLineBytes = 8191;

// The order is shared with the tally arrays in scoreTestSet, sized 5 and 8, and with the column
// titles written into its report. A label added here needs all of them changed.
const std::array<const char*, 5> kClasses = {"AA", "AD", "LD", "no", "zz"};
const std::array<const char*, 8> kStatuses = {"noHan", "noHan_sy", "FWD", "FWD_sy",
                                              "Guess", "Guess_sy", "uk",  "uk_sy"};

// Gives -1 for an unknown or empty label; callers test for that before they index a tally.
int indexOf(const std::string& label, const char* const* labels, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (label == labels[i]) return static_cast<int>(i);
  return -1;
}
int classIndex(const std::string& l) { return indexOf(l, kClasses.data(), kClasses.size()); }
int statusIndex(const std::string& l) { return indexOf(l, kStatuses.data(), kStatuses.size()); }

// unique_ptr does not call its deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// One read of at most `limit` bytes up to and including LF; empty at the end.
void readLine(std::FILE* f, std::string& line) {
  line.clear();
  int ch;
  // The size is tested before getc, so no byte is taken from the stream and lost when the limit is
  // reached.
  while (line.size() < kScoreLineBytes && (ch = std::getc(f)) != EOF) {
    line.push_back(static_cast<char>(ch));
    if (ch == '\n') break;
  }
}

std::vector<std::string> tokens(const std::string& s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  // strchr also finds the terminating zero of its list, hence the extra test of s[i]: without it a
  // zero byte would pass for a blank. Working bytewise suits CP949, whose second bytes are never
  // blanks.
  while (i < s.size()) {
    while (i < s.size() && std::strchr(" \t\r\n\v\f", s[i]) && s[i]) ++i;
    std::size_t start = i;
    while (i < s.size() && !(std::strchr(" \t\r\n\v\f", s[i]) && s[i])) ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

// Prints twice: once without a buffer to learn the length, then into a string of that length. The
// added 1 lets snprintf put its closing zero on the string's own terminator. A formatting error
// gives an empty string.
template <typename... Args>
std::string format(const char* fmt, Args... args) {
  int n = std::snprintf(nullptr, 0, fmt, args...);
  std::string out(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) std::snprintf(out.data(), out.size() + 1, fmt, args...);
  return out;
}

// `value` printed with `fmt`, or `none` when it was computed over nothing (never NaN).
std::string shareText(const char* fmt, double value, double count, const char* none) {
  // Callers compute `value` before they know whether there was anything to divide by, so it may be
  // NaN here; the count decides whether it is printed.
  return count > 0 ? format(fmt, value) : std::string(none);
}
constexpr const char* kNoneUtf8 = "–";  // the report, in UTF-8
constexpr const char* kNoneCp949 = "-";  // the result file, in CP949

// Removes the first occurrence of a two-byte syllable.
bool removeFirst(std::string& s, const std::string& syllable) {
  auto at = s.find(syllable);
  if (at == std::string::npos) return false;
  s.erase(at, syllable.size());
  return true;
}

}  // namespace

// Both arguments are CP949 bytes, so the syllables searched for are converted once and kept. For
// the answer 먹/VV+었/EP and the system's 먹/VV+았/EP the second pair applies, both lose that
// syllable, and the remainders are equal.
bool sameAnalysis(std::string_view answer, std::string_view system) {
  if (answer == system) return true;
  static const std::string at = utf8ToCp949("았"), eot = utf8ToCp949("었"),
                           a = utf8ToCp949("아"), eo = utf8ToCp949("어");
  const std::pair<const std::string*, const std::string*> pairs[] = {
      {&at, &eot}, {&eot, &at}, {&a, &eo}, {&eo, &a}};
  for (const auto& [first, second] : pairs) {
    if (answer.find(*first) == std::string_view::npos ||
        system.find(*second) == std::string_view::npos)
      continue;
    std::string u(answer), f(system);
    // One occurrence is removed on each side, so a second difference in the same eojeol still
    // makes them unequal.
    removeFirst(u, *first);
    removeFirst(f, *second);
    // Returns even when the remainders differ, so the later pairs are not tried once one has
    // applied.
    return u == f;
  }
  return false;
}

// For a path ending in test_sentence_01.txt the last five characters are "1.txt", which gives
// answer_01.txt, result_01.txt and test_sentence_01.txt.tag. The tagged name equals testPath +
// ".tag" when the test file itself follows this pattern. A path shorter than five characters is
// used whole.
TestSetNames testSetNames(const std::string& testPath) {
  const std::string d = folderOf(testPath);
  const std::string s = testPath.size() >= 5 ? testPath.substr(testPath.size() - 5) : testPath;
  return {d + "test_sentence_0" + s + ".tag", d + "answer_0" + s, d + "result_0" + s};
}

std::string scoreTestSet(const std::string& testPath, std::string* error) {
  const std::string kOpenFailed = "열기 실패";
  const TestSetNames names = testSetNames(testPath);
  auto fail = [&](const std::string& path) {
    if (error) *error = path + ": " + systemError();
    return kOpenFailed;
  };
  File test(std::fopen(testPath.c_str(), "r"));
  if (!test) return fail(testPath);
  File answer(std::fopen(names.answer.c_str(), "r"));
  if (!answer) return fail(names.answer);
  File tagged(std::fopen(names.tagged.c_str(), "r"));
  if (!tagged) return fail(names.tagged);
  // Opened after the three inputs, so a missing input ends the call before a result file is begun.
  OutputFile result;
  std::string why;
  if (!result.open(names.result, why)) {
    if (error) *error = names.result + ": " + why;
    return kOpenFailed;
  }
  std::FILE* out = result.file();
  auto write = [&](const std::string& utf8) {
    std::string bytes = utf8ToCp949(utf8);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
  };

  // Whole numbers are exact in a float up to 16,777,216, which bounds the eojeol that can be
  // counted one by one.
  float total = 0, wrong = 0;
  // A link label belongs to the boundary after its eojeol. wrongLeft counts boundaries whose left
  // eojeol is wrong, wrongRight those whose right one is. With links "AA LD", a wrong second
  // eojeol adds to wrongLeft for LD and wrongRight for AA.
  float classTotal[5] = {}, wrongLeft[5] = {}, wrongRight[5] = {};
  float statusTotal[8] = {}, statusWrong[8] = {};
  int lineNumber = 0;
  std::string sentence, answerLine, first, second, third;
  // feof turns true after a read has hit the end, so a last pass with empty lines is normal; it
  // has no answers and scores nothing. A file that ends early supplies empty lines until the
  // others are done.
  while (!(std::feof(test.get()) && std::feof(answer.get()) && std::feof(tagged.get()))) {
    ++lineNumber;
    readLine(test.get(), sentence);
    readLine(answer.get(), answerLine);
    readLine(tagged.get(), first);
    readLine(tagged.get(), second);
    readLine(tagged.get(), third);
    // Only a line end is cut; a last line without one keeps its final byte.
    if (!answerLine.empty() && answerLine.back() == '\n') answerLine.pop_back();
    answerLine += ' ';
    if (!first.empty() && first.back() == '\n') first.pop_back();
    const auto answers = tokens(answerLine), system = tokens(first), links = tokens(second),
               statuses = tokens(third);
    std::size_t nextStatus = 0, nextLink = 0;
    // Labels that run out become empty strings, so the eojeol still counts in the total but in no
    // class or status.
    std::string w = nextStatus < statuses.size() ? statuses[nextStatus++] : "";
    std::string v = nextLink < links.size() ? links[nextLink++] : "";
    // Stands in for the link before the first eojeol, which has none, and is kept out of
    // wrongRight.
    std::string x = "fi";
    int eojeol = 0;
    for (std::size_t i = 0; i < answers.size(); ++i) {
      // Answers beyond the system's last eojeol are left out of the total as well as the wrong
      // count.
      if (i >= system.size()) break;
      const std::string& u = answers[i];
      const std::string& f = system[i];
      const int vc = classIndex(v), ws = statusIndex(w);
      if (vc >= 0) classTotal[vc] += 1;
      if (ws >= 0) statusTotal[ws] += 1;
      ++eojeol;
      if (!sameAnalysis(u, f)) {
        wrong += 1;
        std::fprintf(out, "%d %d\n", lineNumber, eojeol);
        std::fwrite(sentence.data(), 1, sentence.size(), out);
        // The analyses and the sentence are already in the encoding of the files, so only the
        // Korean captions are converted; passing the whole block through `write` would convert
        // those bytes again.
        std::string block = utf8ToCp949("정: ") + u + utf8ToCp949("\n테: ") + f + "\n" + x + " " +
                            v + " " + w + "\n\n";
        std::fwrite(block.data(), 1, block.size(), out);
        if (vc >= 0) wrongLeft[vc] += 1;
        const int xc = classIndex(x);
        if (x != "fi" && xc >= 0) wrongRight[xc] += 1;
        if (ws >= 0) statusWrong[ws] += 1;
      }
      // Moves one eojeol on. x must take the old v before v is replaced, since the link to the
      // right of this eojeol is the link to the left of the next.
      w = nextStatus < statuses.size() ? statuses[nextStatus++] : "";
      x = v;
      v = nextLink < links.size() ? links[nextLink++] : "";
      total += 1;
    }
  }

  const int fwd = statusIndex("FWD"), guess = statusIndex("Guess");
  const float accuracy = 100.0f - wrong / total * 100.0f;
  // Takes FWD and Guess without their _sy forms, so eojeol with the other six statuses stay out of
  // the pure Hangul figure.
  const float hangulTotal = statusTotal[fwd] + statusTotal[guess];
  const float hangulAccuracy =
      (hangulTotal - statusWrong[fwd] - statusWrong[guess]) / hangulTotal * 100.0f;
  std::string report;
  report += "총 어절 수 : " + format("%.0f\r\n", static_cast<double>(total));
  report += format("정답과 일치한 어절 수 : %.0f\r\n", static_cast<double>(total - wrong));
  report += "전체 시스템 정확률 : " + shareText("%.4f%%", accuracy, total, kNoneUtf8) + "\r\n";
  report += "순수 한글 어절 정확률 : " + shareText("%.4f%%", hangulAccuracy, hangulTotal, kNoneUtf8) + "\r\n";
  report += "\r\n";
  for (std::size_t k = 0; k < kStatuses.size(); ++k) {
    // 45 right of 50 gives 4500 / 50 and prints as 90.0000. With a total of zero the division
    // result is discarded by shareText.
    const int c = static_cast<int>(statusTotal[k] - statusWrong[k]);
    report += format("%s %d/%d = ", kStatuses[k], c, static_cast<int>(statusTotal[k])) +
              shareText("%.4lf", static_cast<double>(static_cast<float>(c * 100) / statusTotal[k]),
                        statusTotal[k], kNoneUtf8) +
              "\r\n";
  }
  report += "bi 정확률\t\r\nAA왼\tAA오\tAD왼\tAD오\tLD왼\tLD오\tno왼\tno오\tzz왼\tzz오\r\n";
  for (std::size_t c = 0; c < kClasses.size(); ++c) {
    if (c) report += "\t";
    report += shareText("%.2f", 100.0f - wrongLeft[c] / classTotal[c] * 100.0f, classTotal[c], kNoneUtf8) +
              "\t" +
              shareText("%.2f", 100.0f - wrongRight[c] / classTotal[c] * 100.0f, classTotal[c], kNoneUtf8);
  }
  report += "\r\n\r\n";

  std::string summary;
  summary += format("총 어절 수 : %.0f\n", static_cast<double>(total));
  summary += format("총 다른 어절 수 : %.0f\n", static_cast<double>(wrong));
  summary += "정확도 : " + shareText("%.4f", accuracy, total, kNoneCp949) + "\n\n";
  // The label becomes part of the format string, so labels must not contain a percent sign.
  for (std::size_t k = 0; k < kStatuses.size(); ++k)
    summary += format((std::string("총 ") + kStatuses[k] + " 횟수 : %.0f\n").c_str(),
                      static_cast<double>(statusTotal[k]));
  for (std::size_t k = 0; k < kStatuses.size(); ++k)
    summary += format((std::string("틀린 ") + kStatuses[k] + " 횟수 : %.0f\n").c_str(),
                      static_cast<double>(statusWrong[k]));
  for (std::size_t k = 0; k < kStatuses.size(); ++k)
    summary += std::string(kStatuses[k]) + " 정확률 : " +
               shareText("%.2f", 100.0f - statusWrong[k] / statusTotal[k] * 100.0f, statusTotal[k], kNoneCp949) +
               "\n";
  for (std::size_t c = 0; c < kClasses.size(); ++c) {
    summary += format((std::string(kClasses[c]) + "개수 %.0f 오답 왼쪽 %.0f 오른쪽 %0.f\n").c_str(),
                      static_cast<double>(classTotal[c]), static_cast<double>(wrongLeft[c]),
                      static_cast<double>(wrongRight[c]));
  }
  summary += "\n";
  write(summary);
  // A failed commit is reported through `error` alone; the scores are complete by then and are
  // still returned.
  if (!result.commit(why)) {
    if (error) *error = "cannot write " + names.result + ": " + why;
  }
  return report;
}

std::string evaluateChosenFile(const Config& options, const DictionarySet& dictionaries,
                               const std::string& testPath, std::string* error, int workers,
                               std::FILE* messages) {
  auto pool = createPool(options, dictionaries, workers, messages);
  std::string why;
  std::string t = tagFileParallel(*pool, testPath, testPath + ".tag", &why);
  t += "\r\n멀티 스레드 결과입니다.\r\n";
  // The pool is released before scoring, which needs none of its workers.
  destroyPool(pool);
  std::string scoreError;
  std::string report = scoreTestSet(testPath, &scoreError);
  // The tagging error goes first, because a scoring error after it may be a mere consequence.
  // Scoring runs in either case.
  if (error) *error = !why.empty() ? why : scoreError;
  return report + t;
}

}  // namespace pramek

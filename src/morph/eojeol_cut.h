// How an eojeol is cut for the lexicon: its character-class runs, the keys a word and its
// analysis are stored under, and the CP949 spellings both sides compare against. The
// analyzer looks the lexicon up with these and the builder writes it with them, so that
// the two cannot drift apart.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "text/charclass.h"
#include "text/hanja_reading.h"

namespace pramek {

namespace morph {

// CP949 spellings (the sources are UTF-8, the engine text is not).
inline constexpr std::string_view kEul = "\xC0\xBB";                 // 을
inline constexpr std::string_view kVersionKey =                      // 프라멕학습사전버전
    "\xC7\xC1\xB6\xF3\xB8\xDF\xC7\xD0\xBD\xC0\xBB\xE7\xC0\xFC\xB9\xF6\xC0\xFC";
inline constexpr std::string_view kVersionLemma = "\xB9\xF6\xC0\xFC";  // 버전
inline constexpr std::string_view kUnknownVersion = "\xB8\xF0\xB8\xA7";  // 모름
inline constexpr std::string_view kRago = "\xB6\xF3\xB0\xED";           // 라고
inline constexpr std::string_view kJamoN = "\xA4\xA4";                  // ㄴ
inline constexpr std::string_view kJamoL = "\xA4\xA9";                  // ㄹ
inline constexpr std::string_view kJamoB = "\xA4\xB2";                  // ㅂ
inline constexpr std::string_view kNida = "\xB4\xCF\xB4\xD9";           // 니다
inline constexpr std::string_view kSida = "\xBD\xC3\xB4\xD9";           // 시다
inline constexpr std::string_view kI = "\xC0\xCC";                      // 이
inline constexpr std::string_view kSi = "\xBD\xC3";                     // 시
inline constexpr std::string_view kIn = "\xC0\xCE";                     // 인
inline constexpr std::string_view kGa = "\xB0\xA1";                     // 가
inline constexpr std::string_view kA = "\xBE\xC6";                      // 아
inline constexpr std::string_view kEo = "\xBE\xEE";                     // 어
inline constexpr std::string_view kEot = "\xBE\xFA";                    // 었
inline constexpr std::string_view kAt = "\xBE\xD2";                     // 았
inline constexpr std::string_view kWa = "\xBF\xCD";                     // 와
inline constexpr std::string_view kGwa = "\xB0\xFA";                    // 과
inline constexpr std::string_view kHaXsv = "\xC7\xCF/XSV";              // 하/XSV
inline constexpr std::string_view kHaXsa = "\xC7\xCF/XSA";              // 하/XSA
inline constexpr std::string_view kDeulXsn = "\xB5\xE9__09/XSN";        // 들__09/XSN
inline constexpr std::string_view kBakkNng = "\xB9\xDB/NNG";            // 밖/NNG
inline constexpr std::string_view kAnNng = "\xBE\xC8__01/NNG";          // 안__01/NNG
inline constexpr std::string_view kOVx = "\xBF\xC0__01/VX";             // 오__01/VX
inline constexpr std::string_view kBoVx = "\xBA\xB8__01/VX";            // 보__01/VX
// The stand-ins for the sentence's edges in the connection keys.
inline constexpr std::string_view kSentenceStart = "FIR/FIR";
inline constexpr std::string_view kSentenceEnd = "FIN/FIN";

}  // namespace morph

// The cut of an eojeol into runs: maximal runs of one class, every mark of classes
// FinalMark to OtherSymbol alone (a jamo or symbol run of classifyRunMember is one
// mark), 3.14 and 1,000 kept as one number. With hanjaAsHangul a Hanja character that
// has a Hangul reading is read as that syllable and joins the Hangul runs. An empty
// eojeol gives one empty run of class Unclassified. R is any type with `text` and
// `cls`; *firstHangul (when given) gets the index of the first Hangul run, or -1.
template <class R>
void cutRuns(std::string_view eojeol, bool hanjaAsHangul, std::vector<R>& runs,
             int* firstHangul = nullptr) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  runs.clear();
  if (firstHangul) *firstHangul = -1;
  // The reading replaces the Hanja bytes in place, so that one needs a copy.
  std::string work;
  if (hanjaAsHangul) work.assign(eojeol);
  const char* begin = hanjaAsHangul ? work.data() : eojeol.data();
  const char* end = begin + eojeol.size();
  CharClass previous = Unclassified;
  R current{};
  for (const char* p = begin; p < end;) {
    int length = 1;
    CharClass cls = classifyRunMember(p, end, previous == Hangul, &length);
    if (length < 1) length = 1;
    if (p + length > end) length = static_cast<int>(end - p);
    if (cls == Hanja && hanjaAsHangul && length == 2 && hanjaToHangul(work.data() + (p - begin)))
      cls = Hangul;
    if (*p == '.' && p + 1 < end && digit(p[1]) && previous != Hangul) cls = Digit;
    if (*p == ',' && previous == Digit && end - p >= 4 && digit(p[1]) && digit(p[2]) &&
        digit(p[3]) && (end - p == 4 || !digit(p[4])))
      cls = Digit;
    if (!current.text.empty() && ((cls >= FinalMark && cls <= OtherSymbol) || cls != previous)) {
      current.cls = previous;
      runs.push_back(std::move(current));
      current = R{};
    }
    current.text.append(p, static_cast<std::size_t>(length));
    if (cls == Hangul && firstHangul && *firstHangul == -1)
      *firstHangul = static_cast<int>(runs.size());
    previous = cls;
    p += length;
  }
  current.cls = eojeol.empty() ? Unclassified : previous;
  runs.push_back(std::move(current));
}

// The two blanks that mark a piece key whose edge syllable is shared with the next (or
// previous) morpheme: "X  " is a word beginning whose last syllable runs on, "  X" a
// word ending whose first syllable began earlier.
inline constexpr std::string_view kSharedSyllable = "  ";

// A word beginning keyed with its last syllable shared: begin + "  ".
inline void sharedBeginningKey(std::string& key, std::string_view begin) {
  key.assign(begin).append(kSharedSyllable);
}
// A word ending keyed with its first syllable shared: "  " + ending.
inline void sharedEndingKey(std::string& key, std::string_view ending) {
  key.assign(kSharedSyllable).append(ending);
}
// A Hangul run keyed by the token of the run before it: token + " " + run.
inline void contextKey(std::string& key, std::string_view token, std::string_view run) {
  key.assign(token).append(" ").append(run);
}

// For each syllable starting at byte 2k: result[2k] = morpheme where it starts,
// result[2k+1] = morpheme where it ends; -1 where unknown.
bool alignAnalysis(std::string_view word, const MorphemeList& morphemes,
                   std::vector<int32_t>& result);
// Calls `add(key, analysis)` for every word beginning (plain, or a shared beginning key
// where its last syllable runs into the next morpheme) and every word ending (plain, or
// a shared ending key) of a word of whole syllables aligned by alignAnalysis. Keys that
// would hold no syllable are not given.
void forEachPieceKey(std::string_view word, const MorphemeList& morphemes,
                     const std::vector<int32_t>& align,
                     const std::function<void(std::string, const std::string&)>& add);

}  // namespace pramek

// Names of result and work files, the encoding test of input files, private temporary
// files and line reading that never cuts a character. Result files are written with
// OutputFile (io/output_file.h).
#pragma once
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "io/output_file.h"

namespace pramek {

enum class Utf16Test { No, Yes, CannotOpen };
// UTF-16LE when the first byte is FF; an empty file is not.
Utf16Test isUtf16File(const std::string& path);

enum class TextEncoding { Cp949, Utf16le, Utf8, Utf16be };
// The encoding test extended for this platform's text: FF first means UTF-16LE; the
// big-endian mark FE FF means UTF-16BE; a UTF-8 byte-order mark, or valid UTF-8 holding a
// multi-byte sequence, means UTF-8; anything else is CP949. False (with `error` set)
// when the file cannot be read.
bool detectTextEncoding(const std::string& path, TextEncoding& encoding, std::string& error);
const char* encodingName(TextEncoding encoding);

// The last three characters are exactly "doc".
bool isWordDocument(std::string_view path);
// input + ".tag"
std::string resultPath(const std::string& input);
// The input without its last four characters + "ansi.txt", "ing.txt" or "end.txt".
std::string ansiCopyPath(const std::string& input);
std::string workInProgressPath(const std::string& input);
std::string finishedWorkPath(const std::string& input);
// The path up to and including its last '/', or "" when it has none.
std::string folderOf(const std::string& path);

// "strerror" text of errno for messages.
std::string systemError();

// A file created with O_EXCL in the system temporary folder (mode 0600), removed when
// the object goes away, whatever happened in between.
class PrivateTempFile {
 public:
  PrivateTempFile() = default;
  ~PrivateTempFile();
  PrivateTempFile(const PrivateTempFile&) = delete;
  PrivateTempFile& operator=(const PrivateTempFile&) = delete;
  // Creates the file; false with `error` set when that is impossible.
  bool create(std::string& error);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Longest line piece the native file drivers read at once.
constexpr std::size_t kMaxLineBytes = 49999;

// Reads up to `limit` bytes of a line, its LF included; a longer line comes in pieces,
// each ending on a character boundary of CP949 (a lead byte is never left without its
// trail byte), or with `utf8` of UTF-8 (a piece may then run up to three bytes past
// `limit` to finish its last character). Empty at the end of the input.
void readLinePiece(std::FILE* in, std::string& line, std::size_t limit, bool utf8 = false);

// UTF-16LE text (byte-order mark consumed) as CP949 lines, each ended by LF; with
// `bigEndian`, UTF-16BE text (its mark FE FF consumed). Lines end
// at LF, a CR before it going with it as text-mode reading does; characters CP949 lacks
// become lossless escapes, and an odd last byte travels as an escaped raw byte.
std::string utf16TextToCp949Lines(std::string_view bytes, bool bigEndian = false);
inline bool isUtf16(TextEncoding e) { return e == TextEncoding::Utf16le || e == TextEncoding::Utf16be; }

// A stream whose writes collect in memory, reused line after line: opening a memory
// stream per line (and zeroing its buffer) cost more than writing the line's result.
class StringSink {
 public:
  StringSink();
  ~StringSink();
  StringSink(const StringSink&) = delete;
  StringSink& operator=(const StringSink&) = delete;
  // Null only when the stream could not be made (out of memory).
  std::FILE* file() const { return file_; }
  // What was written since the last clear; valid until the next write or clear.
  std::string_view view();
  // Empties the sink, keeping its room.
  void clear() { text_.clear(); }

 private:
  static ssize_t append(void* self, const char* bytes, std::size_t size);
  std::FILE* file_ = nullptr;
  std::string text_;
};

// Reads a whole file; false with `error` naming the reason.
bool readWholeFile(const std::string& path, std::string& bytes, std::string& error);
// Writes `bytes` through an OutputFile.
bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace pramek

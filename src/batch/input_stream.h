// Text read once, as a stream: standard input, a pipe given as a file (<(…), /dev/stdin),
// a named FIFO or a file. The encoding is told by a byte-order mark at the start, or
// guessed from the first block, so nothing has to be read twice.
#pragma once
#include <cstdio>
#include <string>

#include "batch/file_io.h"

namespace pramek {

struct InputStream {
  std::FILE* file = nullptr;  // the text; UTF-16 comes out as UTF-8
  TextEncoding encoding = TextEncoding::Utf8;  // of the bytes `file` gives: Utf8 or Cp949
  TextEncoding found = TextEncoding::Utf8;     // what the input held
  bool byteOrderMark = false;                  // consumed, never part of the text

  InputStream() = default;
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;
};

enum class GuessEncoding {
  No,   // without a byte-order mark the text is in `fallback`
  Yes,  // valid UTF-8 with a multi-byte character in the first block is UTF-8, else CP949
};

// Takes over `fd` (closed with the stream). A UTF-8 mark (EF BB BF) is dropped; a UTF-16
// mark (FF FE little-endian, FE FF big-endian) makes the rest decode to UTF-8, unit pairs
// kept whole across reads. Without a mark, the text is `fallback`, or guessed. Reads only
// what it needs to decide: a terminal line is handed on as soon as it is typed.
bool openInputStream(int fd, TextEncoding fallback, GuessEncoding guess, InputStream& out,
                     std::string& error);

// True when `path` names something that can only be read once (a pipe, FIFO, character
// device or socket), not a regular file.
bool isStreamPath(const std::string& path);

}  // namespace pramek

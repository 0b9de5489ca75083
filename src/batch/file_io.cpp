/*
 * Supplies the file handling under the batch runs: finding a text's encoding, cutting input into
 * bounded pieces, turning UTF-16 into CP949 lines, deriving result names, and holding data in
 * private temporary files or memory. Functions that can fail return false and put the reason in
 * their error argument, mostly from errno. Detection reads a file from its start through its own
 * descriptor, so it suits regular files and would use up a pipe.
 */
#include "batch/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "text/codepage.h"

namespace pramek {

namespace {

// Four bytes go whatever they are: "memo.txt" gives "memo", and a name under four bytes gives an
// empty string.
std::string dropLastFour(const std::string& input) {
  return input.size() >= 4 ? input.substr(0, input.size() - 4) : std::string();
}

}  // namespace

// Only the first byte counts. An empty file yields EOF, which is not 0xFF, and so gives No.
Utf16Test isUtf16File(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return Utf16Test::CannotOpen;
  int first = std::fgetc(f);
  std::fclose(f);
  return first == 0xFF ? Utf16Test::Yes : Utf16Test::No;
}

// A leading mark decides at once. Otherwise UTF-8 needs every byte to be valid and at least one
// block accepted by looksLikeUtf8; all else, an empty file included, is CP949.
bool detectTextEncoding(const std::string& path, TextEncoding& encoding, std::string& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = systemError();
    return false;
  }
  struct stat st {};
  // Opening a directory read-only succeeds, hence this test. st starts zeroed, so after a failed
  // fstat it does not look like a directory and errno is reported.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    error = S_ISDIR(st.st_mode) ? "is a directory" : systemError();
    ::close(fd);
    return false;
  }
  // The whole file is scanned in blocks; an incomplete sequence at the end of a block
  // is carried into the next one.
  std::string carry;
  std::vector<char> block(1 << 16);
  bool first = true, valid = true, multiByte = false;
  encoding = TextEncoding::Cp949;
  for (;;) {
    ssize_t n = ::read(fd, block.data(), block.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      // The text is taken before close, which may change errno.
      error = systemError();
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    std::string chunk = carry;
    chunk.append(block.data(), static_cast<std::size_t>(n));
    if (first) {
      first = false;
      // FF alone is enough, in step with isUtf16File, while the other marks must be complete.
      if (static_cast<unsigned char>(chunk[0]) == 0xFF) {
        encoding = TextEncoding::Utf16le;
        ::close(fd);
        return true;
      }
      if (chunk.size() >= 2 && chunk.compare(0, 2, "\xFE\xFF") == 0) {
        encoding = TextEncoding::Utf16be;
        ::close(fd);
        return true;
      }
      if (chunk.size() >= 3 && chunk.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        encoding = TextEncoding::Utf8;
        ::close(fd);
        return true;
      }
    }
    // Keep back up to three bytes of a sequence that the block may have cut.
    std::size_t end = chunk.size();
    // Counts trailing continuation bytes. For a block ending in EA B0, back is 1 and EA is a lead
    // byte, so end drops by 2 and both bytes wait for the 80 that opens the next block. A complete
    // final sequence is held back too, which does no harm.
    std::size_t back = 0;
    while (back < 3 && back < end &&
           (static_cast<unsigned char>(chunk[end - 1 - back]) & 0xC0) == 0x80)
      ++back;
    if (back < end && static_cast<unsigned char>(chunk[end - 1 - back]) >= 0xC0) {
      end -= back + 1;
    }
    std::string_view body(chunk.data(), end);
    if (valid) {
      if (!isValidUtf8(body)) valid = false;
      else if (!multiByte && looksLikeUtf8(body)) multiByte = true;
    }
    carry.assign(chunk, end, std::string::npos);
    // One invalid sequence settles the answer as CP949, so the rest need not be read.
    if (!valid) break;
  }
  ::close(fd);
  // The sequence held back from the last block has not been checked yet; a truncated one rules out
  // UTF-8.
  if (valid && !carry.empty() && !isValidUtf8(carry)) valid = false;
  if (valid && multiByte) encoding = TextEncoding::Utf8;
  return true;
}

const char* encodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf16le: return "UTF-16LE";
    case TextEncoding::Utf16be: return "UTF-16BE";
    case TextEncoding::Utf8: return "UTF-8";
    default: return "CP949";
  }
}

bool isWordDocument(std::string_view path) {
  // No dot is required and case matters: "mydoc" passes, "a.DOC" does not.
  return path.size() >= 3 && path.substr(path.size() - 3) == "doc";
}

std::string resultPath(const std::string& input) { return input + ".tag"; }
std::string ansiCopyPath(const std::string& input) { return dropLastFour(input) + "ansi.txt"; }
std::string workInProgressPath(const std::string& input) {
  return dropLastFour(input) + "ing.txt";
}
std::string finishedWorkPath(const std::string& input) { return dropLastFour(input) + "end.txt"; }

// The slash is kept, and a bare name gives an empty string, so a file name can be appended
// directly in both cases.
std::string folderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string systemError() { return std::strerror(errno); }

PrivateTempFile::~PrivateTempFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

bool PrivateTempFile::create(std::string& error) {
  const char* dir = std::getenv("TMPDIR");
  std::string tmpl = (dir && *dir ? std::string(dir) : std::string("/tmp")) + "/pramek-XXXXXX";
  // mkostemp writes the chosen name over the X characters, so it needs a writable, NUL-terminated
  // copy.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    // The 14 characters cut off are "/pramek-XXXXXX", which leaves the directory.
    error = "cannot create a temporary file in " + tmpl.substr(0, tmpl.size() - 14) + ": " +
            systemError();
    return false;
  }
  ::close(fd);
  // Set only after the file exists, so the destructor unlinks nothing when creation failed.
  path_.assign(name.data());
  return true;
}

// A piece ends after an LF, which it keeps, at the limit, or at the end of input, where it may be
// empty.
void readLinePiece(std::FILE* in, std::string& line, std::size_t limit, bool utf8) {
  line.clear();
  bool trailNext = false;  // the next byte completes a two-byte character
  int ch;
  // One lock for the whole piece: a locked getc per byte costs as much as the copy
  // once the process has threads.
  ::flockfile(in);
  while ((ch = getc_unlocked(in)) != EOF) {
    if (line.size() >= limit) {
      // UTF-8: a piece takes the continuation bytes of its last character (at most three,
      // so a run of stray continuation bytes still ends the piece).
      const bool more = utf8 ? (ch & 0xC0) == 0x80 && line.size() < limit + 3 : trailNext;
      if (!more) {
        std::ungetc(ch, in);
        break;
      }
    }
    line.push_back(static_cast<char>(ch));
    if (ch == '\n') break;
    if (utf8) continue;
    // A byte following a lead byte is a trail byte whatever its value, so it cannot start another
    // character.
    trailNext = !trailNext && ch >= 0x80;
    // A lead byte as the last byte of a full piece is handed back, so that the
    // character travels whole in the next piece.
    if (line.size() == limit && trailNext && limit > 1) {
      std::ungetc(ch, in);
      line.pop_back();
      break;
    }
  }
  ::funlockfile(in);
}

std::string utf16TextToCp949Lines(std::string_view bytes, bool bigEndian) {
  std::size_t i = 0;
  if (bytes.size() >= 2 && bytes.substr(0, 2) == (bigEndian ? "\xFE\xFF" : "\xFF\xFE")) i = 2;
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (; i + 1 < bytes.size(); i += 2) {
    const unsigned a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    units.push_back(static_cast<char16_t>(bigEndian ? (a << 8) | b : a | (b << 8)));
  }
  // An odd last byte is kept as a lone low surrogate, 41 as 0xDC41, so it is not silently dropped.
  if (i < bytes.size()) units.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i])));
  std::string out;
  std::size_t start = 0;
  while (start < units.size()) {
    std::size_t lf = units.find(u'\n', start);
    std::size_t end = lf == std::u16string::npos ? units.size() : lf;
    std::size_t stop = end;
    // Only a CR directly before an LF is removed; one at the end of unterminated text stays.
    if (lf != std::u16string::npos && stop > start && units[stop - 1] == u'\r') --stop;
    out += utf16ToCp949Escaped(std::u16string_view(units).substr(start, stop - start));
    // The last line gets an LF even if it had none, while text already ending in LF gains no extra
    // empty line.
    out += '\n';
    if (lf == std::u16string::npos) break;
    start = lf + 1;
  }
  return out;
}

StringSink::StringSink() {
  static const cookie_io_functions_t kFunctions = {nullptr, &StringSink::append, nullptr, nullptr};
  // The stream keeps this address for its callback, so the object must stay where it was built.
  file_ = ::fopencookie(this, "w", kFunctions);
}

StringSink::~StringSink() {
  // Closing flushes what is buffered through append, which works because text_ is destroyed only
  // after this body.
  if (file_) std::fclose(file_);
}

ssize_t StringSink::append(void* self, const char* bytes, std::size_t size) {
  static_cast<StringSink*>(self)->text_.append(bytes, size);
  // Returning the full size tells stdio that everything was written.
  return static_cast<ssize_t>(size);
}

std::string_view StringSink::view() {
  // Bytes may still sit in the stdio buffer; without the flush the view would miss them. Later
  // writes can invalidate the view.
  if (file_) std::fflush(file_);
  return text_;
}

bool readWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  bytes.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = systemError();
    return false;
  }
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      // A directory opens without error and fails only at this read. Bytes read before a failure
      // stay in the caller's string.
      error = errno == EISDIR ? std::string("is a directory") : systemError();
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return true;
}

bool writeWholeFile(const std::string& path, std::string_view bytes, std::string& error) {
  return writeOutputFile(path, bytes, error);
}

}  // namespace pramek

#include "batch/input_stream.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/codepage.h"

namespace pramek {

namespace {

constexpr std::size_t kGuessBytes = 64 * 1024;

enum class Decode { Raw, Utf16le, Utf16be };

struct Cookie {
  int fd = -1;
  Decode decode = Decode::Raw;
  std::string pending;  // bytes ready to hand out
  std::size_t pos = 0;
  std::string carry;    // UTF-16 bytes waiting for the rest of their unit or pair
  bool end = false;
};

// One read() of the descriptor, retried on EINTR; -1 on error.
ssize_t readSome(int fd, char* buf, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd, buf, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Decodes `bytes` (after the carry) to UTF-8, keeping an odd byte and a high surrogate
// at the end for the next read unless this is the end of the input.
std::string decodeUtf16(Cookie& c, std::string_view bytes, bool last) {
  std::string all = c.carry;
  all.append(bytes);
  c.carry.clear();
  std::u16string units;
  units.reserve(all.size() / 2);
  std::size_t i = 0;
  for (; i + 1 < all.size(); i += 2) {
    const unsigned a = static_cast<unsigned char>(all[i]), b = static_cast<unsigned char>(all[i + 1]);
    units.push_back(static_cast<char16_t>(c.decode == Decode::Utf16le ? a | (b << 8) : (a << 8) | b));
  }
  if (!last) {
    c.carry.assign(all, i, std::string::npos);
    if (!units.empty() && units.back() >= 0xD800 && units.back() <= 0xDBFF) {
      units.pop_back();
      c.carry.insert(0, all.substr(i - 2, 2));
    }
  } else if (i < all.size()) {
    // An odd last byte travels as the escape of a raw byte.
    units.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(all[i])));
  }
  return utf16ToUtf8(units);
}

ssize_t cookieRead(void* cookie, char* buf, std::size_t size) {
  auto& c = *static_cast<Cookie*>(cookie);
  while (c.pos >= c.pending.size()) {
    c.pending.clear();
    c.pos = 0;
    if (c.end) return 0;
    char block[1 << 16];
    ssize_t n = readSome(c.fd, block, sizeof block);
    if (n < 0) return -1;
    if (n == 0) c.end = true;
    if (c.decode == Decode::Raw) c.pending.assign(block, static_cast<std::size_t>(n));
    else c.pending = decodeUtf16(c, std::string_view(block, static_cast<std::size_t>(n)), n == 0);
  }
  const std::size_t n = std::min(size, c.pending.size() - c.pos);
  std::memcpy(buf, c.pending.data() + c.pos, n);
  c.pos += n;
  return static_cast<ssize_t>(n);
}

int cookieClose(void* cookie) {
  auto* c = static_cast<Cookie*>(cookie);
  int rc = c->fd >= 0 ? ::close(c->fd) : 0;
  delete c;
  return rc;
}

bool isBomPrefix(std::string_view s) {
  static constexpr std::string_view marks[] = {"\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
  for (std::string_view m : marks)
    if (s.size() < m.size() && m.substr(0, s.size()) == s) return true;
  return false;
}

}  // namespace

InputStream::~InputStream() {
  if (file) std::fclose(file);
}

bool openInputStream(int fd, TextEncoding fallback, GuessEncoding guess, InputStream& out,
                     std::string& error) {
  auto* cookie = new Cookie;
  cookie->fd = fd;
  std::string& head = cookie->pending;
  // Enough to see a mark; when guessing, a block that shows the encoding.
  auto decided = [&] {
    if (cookie->end) return true;
    if (isBomPrefix(head)) return false;
    if (guess == GuessEncoding::No) return !head.empty();
    if (head.size() >= kGuessBytes) return true;
    // A line that holds a non-ASCII byte shows which encoding it is in.
    std::size_t high = 0;
    while (high < head.size() && static_cast<unsigned char>(head[high]) < 0x80) ++high;
    return high < head.size() && head.find('\n', high) != std::string::npos;
  };
  while (!decided()) {
    char block[4096];
    ssize_t n = readSome(fd, block, sizeof block);
    if (n < 0) {
      error = std::strerror(errno);
      delete cookie;
      ::close(fd);
      return false;
    }
    if (n == 0) cookie->end = true;
    head.append(block, static_cast<std::size_t>(n));
  }
  out.byteOrderMark = true;
  if (head.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    head.erase(0, 3);
    out.found = out.encoding = TextEncoding::Utf8;
  } else if (head.compare(0, 2, "\xFF\xFE") == 0 || head.compare(0, 2, "\xFE\xFF") == 0) {
    cookie->decode = head[0] == '\xFF' ? Decode::Utf16le : Decode::Utf16be;
    out.found = cookie->decode == Decode::Utf16le ? TextEncoding::Utf16le : TextEncoding::Utf16be;
    out.encoding = TextEncoding::Utf8;
    std::string rest = head.substr(2);
    head = decodeUtf16(*cookie, rest, cookie->end);
  } else {
    out.byteOrderMark = false;
    TextEncoding enc = fallback;
    if (guess == GuessEncoding::Yes) {
      // Drop an incomplete sequence that the block may have cut off.
      std::string_view body(head);
      if (!cookie->end) {
        std::size_t back = 0;
        while (back < 3 && back < body.size() &&
               (static_cast<unsigned char>(body[body.size() - 1 - back]) & 0xC0) == 0x80)
          ++back;
        if (back < body.size() && static_cast<unsigned char>(body[body.size() - 1 - back]) >= 0xC0)
          body.remove_suffix(back + 1);
      }
      enc = looksLikeUtf8(body) ? TextEncoding::Utf8
            : isValidUtf8(body) ? fallback
                                : TextEncoding::Cp949;
    }
    out.found = out.encoding = enc;
  }
  static const cookie_io_functions_t kFunctions = {cookieRead, nullptr, nullptr, cookieClose};
  out.file = ::fopencookie(cookie, "r", kFunctions);
  if (!out.file) {
    error = std::strerror(errno);
    cookieClose(cookie);
    return false;
  }
  return true;
}

bool isStreamPath(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
}

}  // namespace pramek

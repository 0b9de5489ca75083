/*
 * Converts fixed UTF-8 literals to CP949 through an iconv descriptor that each thread opens on its
 * first call and reuses afterwards.
 */
#include "output/korean_text.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace pramek::output_detail {
namespace {

// One converter per thread and direction; iconv descriptors are not thread-safe.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts all of `in`; false at the first invalid or incomplete sequence.
  bool run(std::string_view in, std::string& out) {
    out.clear();
    if (cd_ == reinterpret_cast<iconv_t>(-1)) return false;
    // Resets the shift state, so a run that stopped midway on bad input leaves nothing behind for
    // the next one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    std::size_t left = in.size();
    std::vector<char> buf(in.size() * 4 + 16);
    while (left > 0) {
      char* dst = buf.data();
      std::size_t room = buf.size();
      std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf.data(), dst);
      // A full buffer (E2BIG) just means another round: iconv has advanced src and left, and dst
      // starts again at the buffer's front. Other errors end the run.
      if (r == static_cast<std::size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
  }

 private:
  iconv_t cd_;
};

}  // namespace

std::string cp949(std::string_view utf8) {
  thread_local Converter conv("CP949", "UTF-8");
  std::string out;
  if (!conv.run(utf8, out)) throw std::logic_error("fixed text not representable in CP949");
  return out;
}

}  // namespace pramek::output_detail

// Code-page helpers private to the output stage.
#pragma once
#include <string>
#include <string_view>

namespace pramek::output_detail {

// A fixed UTF-8 text of this source tree in the engine's CP949.
std::string cp949(std::string_view utf8);

}  // namespace pramek::output_detail

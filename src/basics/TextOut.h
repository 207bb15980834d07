// Where a writer of text hands its text, a piece at a time: a file being written, or a
// string that a page takes whole.
#pragma once

#include <functional>
#include <string_view>

namespace tesselo {

using TextOut = std::function<void(std::string_view)>;

}  // namespace tesselo

#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sdcb {

// The longest part of a page line that is kept; the rest of a longer line is cut off.
inline constexpr std::size_t kMaxPageLineLength = 4096;

// The lines of a captured page (bytes taken as 8-bit text), without the page's first line, which
// carries nothing the listing needs. CR LF, a lone LF and a lone CR each end a line; a line end at
// the very end of the page opens no further line. Each line is cut to kMaxPageLineLength bytes.
std::vector<std::string> pageLines(std::string_view pageBytes);

} // namespace sdcb

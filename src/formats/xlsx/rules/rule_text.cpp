// Range lists of the rule and validation readers, and the bound on what rules and tables add.
#include "formats/xlsx/rules/rule_text.h"

#include "core/text.h"
#include "formats/xlsx/sheets/book_io.h"

namespace quorvane::rules {

// `start` is the offset of the open piece, npos between pieces. In "A1  C3" the first space closes
// A1 (0 to 2), the second finds nothing open, and C3 opens at 4.
std::vector<RangeRef> read_sqref(std::string_view text) {
  std::vector<RangeRef> out;
  std::size_t start = std::string_view::npos;
  auto take = [&](std::size_t end) {
    if (start == std::string_view::npos) return;
    if (out.size() < max_ranges)
      if (auto r = RangeRef::parse(text.substr(start, end - start))) out.push_back(*r);
    start = std::string_view::npos;
  };
  for (auto it = CodePoints(text).begin(); it != CodePoints(text).end(); ++it) {
    if (is_white_space(*it)) take(it.offset());
    else if (start == std::string_view::npos) start = it.offset();
    if (out.size() >= max_ranges) return out;
  }
  // The last piece has no white space after it to close it.
  take(text.size());
  return out;
}

bool charge(read::Import& imp, std::uint64_t n) {
  // Subtracting, after the first test rules out wrapping, avoids a sum that a huge `n` could
  // overflow. With limit 100 and 90 stored, 10 passes and 11 is refused.
  if (imp.cells_stored > imp.cell_limit || n > imp.cell_limit - imp.cells_stored) return false;
  imp.cells_stored += n;
  return true;
}

}  // namespace quorvane::rules

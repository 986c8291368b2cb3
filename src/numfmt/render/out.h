// Out: the text a format section renders, with the position of its fill character.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorvane {

// A fill character to repeat across the free width, and the byte position in the text where it goes.
struct FillMark {
  char32_t ch = ' ';
  std::size_t pos = 0;
  bool operator==(const FillMark&) const = default;
};

struct Out {
  std::string text;
  std::optional<FillMark> fill;  // only the first fill of a section counts
  bool zero = false;              // a number section showed only zero digits

  // Puts text in front; a recorded fill position moves right by the inserted bytes.
  void prepend(std::string_view s) {
    std::string joined;
    joined.reserve(s.size() + text.size());
    joined.append(s).append(text);
    text = std::move(joined);
    if (fill) fill->pos += s.size();
  }
  // Records a fill at the current end of the text unless one is recorded already.
  void mark_fill(char32_t ch) {
    if (!fill) fill = FillMark{ch, text.size()};
  }
};

}  // namespace quorvane

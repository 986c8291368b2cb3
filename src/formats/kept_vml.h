// Text-level helpers over VML drawings: shape ranges, note shapes removed, shape numbers used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::kept {

// Byte ranges [begin, end) of the v:shape elements, in order; shapes inside groups are found too.
std::vector<std::pair<std::size_t, std::size_t>> shape_spans(std::string_view vml);
// The text without the shapes of notes; everything else stays byte for byte.
std::string strip_notes(std::string_view vml);
// The numbers of the "_x0000_s" shape ids the text uses.
std::vector<std::uint64_t> shape_numbers(std::string_view vml);

}  // namespace quorvane::kept

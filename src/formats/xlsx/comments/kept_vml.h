// Text-level helpers over VML drawings: shape ranges, note shapes removed, shape numbers used.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::kept {

// Byte ranges [begin, end) of the v:shape elements, in order; shapes inside groups are found too.
std::vector<std::pair<std::size_t, std::size_t>> shape_spans(std::string_view vml);
// Byte ranges [begin, end) of the elements drawing notes, in order: any shape element (v:shape,
// v:roundrect, v:rect, ...) whose client data is a note's.
std::vector<std::pair<std::size_t, std::size_t>> note_spans(std::string_view vml);
// The text without the shapes of notes; everything else stays byte for byte.
std::string strip_notes(std::string_view vml);
// The cell a note's shape is bound to (its Row and Column), or none.
struct NoteCell {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};
std::optional<NoteCell> note_cell(std::string_view shape);
// The note's shape with its shape id (and the o:spid naming it) set to "_x0000_s" and the number.
std::string with_shape_number(std::string_view shape, std::uint64_t number);
// The numbers of the "_x0000_s" shape ids the text uses.
std::vector<std::uint64_t> shape_numbers(std::string_view vml);
// The relationship ids a shape names (o:relid of a fill or picture, r:id and the like), in order,
// once each.
std::vector<std::string> rel_ids(std::string_view shape);
// The shape with each relationship id that `ids` maps replaced; the others stay.
std::string with_rel_ids(std::string_view shape, const std::map<std::string, std::string>& ids);

}  // namespace quorvane::kept

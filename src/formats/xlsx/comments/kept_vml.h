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

// The prefixes a VML text gives the namespaces it is read by: the shapes' (VML), the Office
// extensions', the spreadsheet client data's and the relationships'. They are taken from every
// declaration in the text (a drawing declares them on its root, but any element may); "" stands
// for the default namespace. A namespace the text declares nowhere is taken to be under its
// usual prefix ("v", "o", "x", "r"), as drawings that declare nothing write it.
struct VmlNames {
  std::vector<std::string> v{"v"}, o{"o"}, x{"x"}, r{"r"};
  std::vector<std::pair<std::string, std::string>> declared;  // prefix and namespace, in text order

  static VmlNames of(std::string_view vml);
  // The namespace a prefix stands for, by the declarations and then the usual prefixes.
  std::string_view uri(std::string_view prefix) const;
};

// Byte ranges [begin, end) of the VML shape elements, in order; shapes inside groups are found too.
std::vector<std::pair<std::size_t, std::size_t>> shape_spans(std::string_view vml);
// Byte ranges [begin, end) of the elements drawing notes, in order: any shape element (v:shape,
// v:roundrect, v:rect, ...) whose client data is a note's.
std::vector<std::pair<std::size_t, std::size_t>> note_spans(std::string_view vml);
std::vector<std::pair<std::size_t, std::size_t>> note_spans(std::string_view vml, const VmlNames& names);
// The text without the shapes of notes; everything else stays byte for byte.
std::string strip_notes(std::string_view vml);
// The cell a note's shape is bound to (its Row and Column), or none; `names` are the drawing's.
struct NoteCell {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
};
std::optional<NoteCell> note_cell(std::string_view shape, const VmlNames& names = VmlNames{});
// A shape of the drawing `names` come from, under the prefixes the note drawing's writer declares
// ("v", "o", "x", "r"): each element and attribute of those namespaces renamed, and the first
// start tag declaring any other prefix it uses that the drawing declared.
std::string with_usual_prefixes(std::string_view shape, const VmlNames& names);
// The kept drawing declaring "v", "o" and "x" on its root where it does not bind them, so the
// writer's note shapes read there; none when it binds one of them to another namespace.
std::optional<std::string> declaring_usual_prefixes(std::string_view vml);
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

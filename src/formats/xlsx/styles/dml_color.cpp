// DrawingML colour choices (srgbClr, sysClr, schemeClr) read into model colours.
#include "formats/xlsx/styles/dml_color.h"

#include <array>
#include <string_view>

namespace quorvane {
namespace {

struct SchemeSlot {
  std::string_view name;
  std::uint8_t index;
};

// Scheme names by theme index; the light/dark aliases share a slot.
constexpr std::array<SchemeSlot, 16> scheme_slots{{
    {"bg1", 0},     {"lt1", 0},     {"tx1", 1},     {"dk1", 1},     {"bg2", 2},
    {"lt2", 2},     {"tx2", 3},     {"dk2", 3},     {"accent1", 4}, {"accent2", 5},
    {"accent3", 6}, {"accent4", 7}, {"accent5", 8}, {"accent6", 9}, {"hlink", 10},
    {"folHlink", 11},
}};

// DrawingML writes exactly six digits; an eight-digit text is not a colour here.
std::optional<Color> six_digit_hex(std::string_view text) {
  if (text.size() != 6) return std::nullopt;
  return Color::from_hex(text);
}

}  // namespace

std::optional<Color> dml_color(const El& el) {
  // Modifiers (lumMod, tint, alpha…) are not applied: the base colour is what the model holds.
  if (const El* c = el.child("srgbClr")) {
    if (auto val = c->attr("val")) return six_digit_hex(*val);
  }
  if (const El* c = el.child("sysClr")) {
    if (auto last = c->attr("lastClr")) return six_digit_hex(*last);
  }
  if (const El* c = el.child("schemeClr")) {
    auto val = c->attr("val");
    if (!val) return std::nullopt;
    for (const SchemeSlot& s : scheme_slots) {
      if (s.name == *val) return Color::theme(s.index, 0);
    }
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace quorvane

// Formatted runs of string items, written out as XML again from the items as read.
#include "formats/string_runs.h"

#include <array>
#include <string_view>

namespace quorvane {
namespace {

// The attributes a string item's elements carry: run properties (val and the colour's), a
// reading's span (sb, eb) and the phonetic properties. Nothing else belongs in an item.
constexpr std::array<std::string_view, 11> item_attrs = {"val",   "auto", "indexed", "rgb",  "theme",    "tint",
                                                         "sb",    "eb",   "fontId",  "type", "alignment"};
// An item nests three deep at most (si, r, rPr, b); deeper elements are not part of one.
constexpr int max_depth = 4;

bool edge_space(std::string_view text) {
  auto edge = [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; };
  return !text.empty() && (edge(text.front()) || edge(text.back()) || text.find('\n') != std::string_view::npos);
}

// Character data as read keeps its "_xHHHH_" escapes, so it is written escaped for XML only; a
// carriage return as a reference, so readers do not fold it into the next line feed.
void append_text(std::string& out, std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c;
    }
  }
}

void append_element(std::string& out, const xml::Node& el, std::span<const std::uint32_t> palette, int depth);

void append_children(std::string& out, const xml::Node& el, std::span<const std::uint32_t> palette, int depth) {
  for (xml::Node c = el.first_child(); c; c = c.next_sibling()) append_element(out, c, palette, depth);
}

void append_attr(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += xml::esc_attr(value);
  out += '"';
}

void append_element(std::string& out, const xml::Node& el, std::span<const std::uint32_t> palette, int depth) {
  if (depth >= max_depth) return;
  const std::string_view name = el.name();
  out += '<';
  out += name;
  const auto indexed = name == "color" ? el.attr_u32("indexed") : std::nullopt;
  if (indexed && *indexed < palette.size()) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string argb = "FF000000";
    std::uint32_t v = palette[*indexed] & 0xFFFFFF;
    for (std::size_t i = 8; i-- > 2; v >>= 4) argb[i] = digits[v & 0xF];
    append_attr(out, "rgb", argb);
    if (const auto tint = el.attr("tint")) append_attr(out, "tint", *tint);
  } else {
    for (const std::string_view a : item_attrs)
      if (const auto v = el.attr(a)) append_attr(out, a, *v);
  }
  // Only a text element holds characters; anything else between elements is layout.
  const bool is_text = name == "t";
  if (!is_text && !el.first_child()) {
    out += "/>";
    return;
  }
  if (is_text && edge_space(el.text())) out += " xml:space=\"preserve\"";
  out += '>';
  if (is_text) append_text(out, el.text());
  append_children(out, el, palette, depth + 1);
  out += "</";
  out += name;
  out += '>';
}

}  // namespace

std::optional<std::string> runs_xml(const xml::Node& item, std::span<const std::uint32_t> palette) {
  if (!item.child("r")) return std::nullopt;
  std::string out;
  append_children(out, item, palette, 1);
  return out;
}

}  // namespace quorvane

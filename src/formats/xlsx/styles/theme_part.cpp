// Theme part reading and writing; what the model does not hold is written with fixed content.
#include "formats/xlsx/styles/theme_part.h"
#include "formats/package/ooxml_names.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvane {
namespace {

// Slots in the order of the colour scheme, with the model index of each.
constexpr std::array<std::pair<std::string_view, int>, 12> slots = {{
    {"dk1", 1}, {"lt1", 0}, {"dk2", 3}, {"lt2", 2}, {"accent1", 4}, {"accent2", 5},
    {"accent3", 6}, {"accent4", 7}, {"accent5", 8}, {"accent6", 9}, {"hlink", 10}, {"folHlink", 11},
}};

// Only narrows the view, so the result lives no longer than the text passed in; a string of
// nothing but spaces comes back empty.
std::string_view trim(std::string_view s) {
  while (!s.empty() && xml::is_xml_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && xml::is_xml_space(s.back())) s.remove_suffix(1);
  return s;
}

// Reads the whole string as hexadecimal or gives nothing: an empty string, a stray character or a
// value past 32 bits all fail. Eight digits are accepted, so callers mask the result to drop the
// top byte: "FF1F497D" ends up as 0x1F497D.
std::optional<std::uint32_t> parse_hex(std::string_view s) {
  s = trim(s);
  // One leading plus is skipped before the emptiness check, so "+1F" reads as 0x1F and a lone "+"
  // gives nothing.
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : s) {
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return std::nullopt;
    v = v * 16 + static_cast<std::uint64_t>(d);
    // Checked after each digit, so the 64-bit value cannot wrap however long the string is;
    // leading zeros do not count against the limit.
    if (v > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(v);
}

// Fills six digits from the right, so 0x1F becomes "00001F"; bits above the low 24 are dropped.
std::string hex6(std::uint32_t v) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string s(6, '0');
  for (int i = 5; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = digits[v & 0xF];
  return s;
}

}  // namespace

// Starts from a default Theme and overwrites only what the part gives, so a missing name, colour
// or font keeps its default.
Theme read_theme(const El& root) {
  Theme t;
  if (const auto name = root.attr("name")) t.name = std::string(*name);
  const El* elements = root.child("themeElements");
  if (!elements) return t;
  if (const El* scheme = elements->child("clrScheme"))
    for (const auto& [slot, index] : slots) {
      const El* el = scheme->child(slot);
      if (!el || el->children.empty()) continue;
      auto& dest = t.colors[static_cast<std::size_t>(index)];
      // An srgbClr with a value settles the slot: if that value does not parse, the default stays
      // and sysClr is not tried.
      if (const El* srgb = el->child("srgbClr"); srgb && srgb->attr("val")) {
        if (const auto v = parse_hex(*srgb->attr("val"))) dest = *v & 0xFFFFFF;
        continue;
      }
      if (const El* sys = el->child("sysClr")) {
        // The colour recorded in lastClr comes first. Without a readable one, only window (white)
        // and windowText (black) are resolved; another name, or none, leaves the default.
        const auto last = sys->attr("lastClr");
        if (const auto v = last ? parse_hex(*last) : std::nullopt) {
          dest = *v & 0xFFFFFF;
        } else {
          const auto val = sys->attr("val");
          if (val == "window") dest = 0xFFFFFF;
          else if (val == "windowText") dest = 0x000000;
        }
      }
    }
  if (const El* fonts = elements->child("fontScheme")) {
    // An empty typeface counts as absent, so it does not wipe out the default face.
    auto latin = [&](std::string_view which, std::string& dest) {
      if (const El* f = fonts->child(which))
        if (const El* l = f->child("latin"))
          if (const auto face = l->attr("typeface"); face && !face->empty()) dest = std::string(*face);
    };
    latin("majorFont", t.major_font);
    latin("minorFont", t.minor_font);
  }
  return t;
}

std::string write_theme(const Theme& theme) {
  const std::string n = xml::esc_attr(theme.name.empty() ? std::string_view("Craft") : std::string_view(theme.name));
  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<a:theme xmlns:a=\"";
  s += names::ns_drawing_main;
  s += "\" name=\"" + n + "\"><a:themeElements><a:clrScheme name=\"" + n + "\">";
  // Elements come out in table order while the colours are looked up by model index: dk1 is
  // written first but takes colors[1], and lt1 takes colors[0].
  for (const auto& [slot, index] : slots) {
    s += "<a:" + std::string(slot) + "><a:srgbClr val=\"" + hex6(theme.colors[static_cast<std::size_t>(index)] & 0xFFFFFF) +
         "\"/></a:" + std::string(slot) + ">";
  }
  s += "</a:clrScheme><a:fontScheme name=\"" + n + "\">";
  for (const auto& [tag, face] : {std::pair{"majorFont", &theme.major_font}, std::pair{"minorFont", &theme.minor_font}}) {
    s += std::string("<a:") + tag + "><a:latin typeface=\"" + xml::esc_attr(*face) +
         "\"/><a:ea typeface=\"\"/><a:cs typeface=\"\"/></a:" + tag + ">";
  }
  s += "</a:fontScheme><a:fmtScheme name=\"Craft\"><a:fillStyleLst>";
  // The format scheme's style lists need at least three entries each, hence the repeated fills and
  // effects. phClr stands for the colour of whatever uses the style.
  const std::string solid = "<a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>";
  for (int i = 0; i < 3; ++i) s += solid;
  s += "</a:fillStyleLst><a:lnStyleLst>";
  // Widths are in EMU, 12700 to a point: 0.5, 1 and 1.5 points.
  for (const char* w : {"6350", "12700", "19050"})
    s += std::string("<a:ln w=\"") + w + "\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\">" + solid +
         "<a:prstDash val=\"solid\"/></a:ln>";
  s += "</a:lnStyleLst><a:effectStyleLst>";
  for (int i = 0; i < 3; ++i) s += "<a:effectStyle><a:effectLst/></a:effectStyle>";
  s += "</a:effectStyleLst><a:bgFillStyleLst>";
  for (int i = 0; i < 3; ++i) s += solid;
  s += "</a:bgFillStyleLst></a:fmtScheme></a:themeElements><a:objectDefaults/><a:extraClrSchemeLst/></a:theme>";
  return s;
}

bool keeps_as_read(std::string_view text) {
  // A Strict theme's namespaces would not fit the transitional package this writer makes.
  return text.find(names::ns_drawing_main) != std::string_view::npos;
}

// Cuts the element out by its literal a: tags, so a theme using another prefix gives nothing.
// Namespace declarations made further out are not part of the slice.
std::optional<std::string> font_scheme_as_read(std::string_view text) {
  if (!keeps_as_read(text)) return std::nullopt;
  constexpr std::string_view open = "<a:fontScheme", close = "</a:fontScheme>";
  const std::size_t from = text.find(open), to = text.find(close);
  if (from == std::string_view::npos || to == std::string_view::npos || to < from) return std::nullopt;
  return std::string(text.substr(from, to + close.size() - from));
}

Kept<ThemeFonts, std::string> kept_font_scheme(std::string_view text) {
  auto scheme = font_scheme_as_read(text);
  if (!scheme) return {};
  // Parsed inside a theme element, which declares its prefix, as it will be written.
  const std::string wrapped = "<a:theme xmlns:a=\"" + std::string(names::ns_drawing_main) + "\"><a:themeElements>" +
                              *scheme + "</a:themeElements></a:theme>";
  const auto root = xml::parse(wrapped);
  if (!root) return {};
  // Going through read_theme gives a face the scheme lacks the same default as when the whole part
  // is read, so the later comparison with the workbook's fonts still matches.
  const Theme read = read_theme(*root);
  return Kept<ThemeFonts, std::string>(ThemeFonts{read.major_font, read.minor_font}, std::move(*scheme));
}

// Tries the whole part as read first, then the model's theme with the kept font scheme put in,
// then the model's theme alone. A changed colour therefore loses the whole part but can still keep
// the fonts of other scripts.
std::string theme_part_text(const Theme& theme, const KeptContent* kept) {
  if (!kept) return write_theme(theme);
  if (const std::string* whole = kept->theme.against(theme).holding()) return *whole;
  // The generated text uses the a: prefix and the transitional namespace, so its own font scheme
  // can be found by the same function and swapped for the kept one.
  std::string out = write_theme(theme);
  // The scheme as read, while its Latin fonts are still the theme's: it names the faces of the
  // other scripts too.
  if (const std::string* fonts = kept->theme_fonts.against(ThemeFonts{theme.major_font, theme.minor_font}).holding())
    if (const auto scheme = font_scheme_as_read(out)) out.replace(out.find(*scheme), scheme->size(), *fonts);
  return out;
}

}  // namespace quorvane

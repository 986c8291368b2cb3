// Reading the styles part into complete model styles; tolerant: bad values fall back, nothing fails.
#include "formats/xlsx/styles/styles_read.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "formats/xlsx/styles/feature_bags.h"

namespace quorvane {
namespace {

constexpr std::array<std::pair<std::uint32_t, std::string_view>, 36> builtin_formats = {{
    {0, "General"},
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {5, "\"$\"#,##0_);\\(\"$\"#,##0\\)"},
    {6, "\"$\"#,##0_);[Red]\\(\"$\"#,##0\\)"},
    {7, "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)"},
    {8, "\"$\"#,##0.00_);[Red]\\(\"$\"#,##0.00\\)"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?\?/?\?"},
    {14, "m/d/yyyy"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "m/d/yyyy h:mm"},
    {37, "#,##0 ;(#,##0)"},
    {38, "#,##0 ;[Red](#,##0)"},
    {39, "#,##0.00;(#,##0.00)"},
    {40, "#,##0.00;[Red](#,##0.00)"},
    {41, "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)"},
    {42, "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)"},
    {43, "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)"},
    {44, "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mmss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
}};

// Built-in ids the file format gives no code: the date and time formats of East Asian locales
// (eras, year and month names in the locale's script). Cells on them show this program's own
// date or time, as readers in other locales show them, and go back to files under their ids.
constexpr std::array<std::pair<std::uint32_t, std::string_view>, 19> locale_date_formats = {{
    {27, "m/d/yyyy"}, {28, "m/d/yyyy"}, {29, "m/d/yyyy"}, {30, "m/d/yyyy"}, {31, "m/d/yyyy"},
    {32, "h:mm"},     {33, "h:mm:ss"},  {34, "m/d/yyyy"}, {35, "m/d/yyyy"}, {36, "m/d/yyyy"},
    {50, "m/d/yyyy"}, {51, "m/d/yyyy"}, {52, "m/d/yyyy"}, {53, "m/d/yyyy"}, {54, "m/d/yyyy"},
    {55, "m/d/yyyy"}, {56, "m/d/yyyy"}, {57, "m/d/yyyy"}, {58, "m/d/yyyy"},
}};

template <class T, class F>
std::vector<T> read_list(const El& root, std::string_view container, std::string_view item, F&& f) {
  std::vector<T> out;
  if (const El* c = root.child(container))
    for (const El& e : c->kids(item)) out.push_back(f(e));
  return out;
}

bool attr_true(const El& el, std::string_view name) { return el.attr_bool(name).value_or(false); }

// A present flag element (<b/>) is on unless its val reads as false.
bool flag_child(const El& el, std::string_view name) {
  const El* c = el.child(name);
  return c && c->attr_bool("val").value_or(true);
}

std::optional<PatternType> pattern_of(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, PatternType>, 18> names = {{
      {"solid", PatternType::Solid},
      {"mediumGray", PatternType::Gray50},
      {"darkGray", PatternType::Gray75},
      {"lightGray", PatternType::Gray25},
      {"gray125", PatternType::Gray125},
      {"gray0625", PatternType::Gray0625},
      {"darkHorizontal", PatternType::DarkHorizontal},
      {"darkVertical", PatternType::DarkVertical},
      {"darkDown", PatternType::DarkDown},
      {"darkUp", PatternType::DarkUp},
      {"darkGrid", PatternType::DarkGrid},
      {"darkTrellis", PatternType::DarkTrellis},
      {"lightHorizontal", PatternType::LightHorizontal},
      {"lightVertical", PatternType::LightVertical},
      {"lightDown", PatternType::LightDown},
      {"lightUp", PatternType::LightUp},
      {"lightGrid", PatternType::LightGrid},
      {"lightTrellis", PatternType::LightTrellis},
  }};
  for (const auto& [n, p] : names)
    if (n == name) return p;
  return std::nullopt;
}

BorderStyle border_style_of(std::string_view name) {
  static constexpr std::array<std::pair<std::string_view, BorderStyle>, 13> names = {{
      {"thin", BorderStyle::Thin},
      {"medium", BorderStyle::Medium},
      {"thick", BorderStyle::Thick},
      {"dashed", BorderStyle::Dashed},
      {"dotted", BorderStyle::Dotted},
      {"double", BorderStyle::Double},
      {"hair", BorderStyle::Hair},
      {"mediumDashed", BorderStyle::MediumDashed},
      {"dashDot", BorderStyle::DashDot},
      {"mediumDashDot", BorderStyle::MediumDashDot},
      {"dashDotDot", BorderStyle::DashDotDot},
      {"mediumDashDotDot", BorderStyle::MediumDashDotDot},
      {"slantDashDot", BorderStyle::SlantDashDot},
  }};
  for (const auto& [n, s] : names)
    if (n == name) return s;
  return BorderStyle::None;
}

// ` rgb="FFRRGGBB"`.
std::string rgb_attr(std::uint32_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string hex = "FF000000";
  for (int i = 7, v = static_cast<int>(value & 0xFFFFFF); i >= 2; --i, v >>= 4) hex[static_cast<std::size_t>(i)] = digits[v & 0xF];
  return " rgb=\"" + hex + "\"";
}

// A differential format's font element as written, its colours resolved through the palette
// (which a save does not write); only flat elements belong in a font.
std::string font_as_written(const El& font, std::span<const std::uint32_t> palette, const raw::TreeText& around) {
  const raw::TreeText in = around.inside(font);
  std::string out = "<font>";
  for (const El& c : font.children) {
    if (c.name == "color" && c.attr("indexed")) {
      const Color col = read_color(c, palette);
      if (const auto* rgb = std::get_if<Color::Rgb>(&col.variant())) out += "<color" + rgb_attr(rgb->value) + "/>";
      continue;
    }
    out += "<" + in.name(c) + in.attrs(c) + "/>";
  }
  return in.self_contained(out + "</font>");
}

bool is_color_element(std::string_view name) { return name == "color" || name == "fgColor" || name == "bgColor"; }

// The custom table styles, with the differential formats they use renumbered from 0 in order of
// first use; nothing when the element holds no style and only the usual defaults.
void read_table_styles(const El& root, const raw::TreeText& around, StylesIn& in) {
  const El* ts = root.child("tableStyles");
  if (!ts) return;
  const bool usual = ts->attr("defaultTableStyle").value_or("TableStyleMedium2") == "TableStyleMedium2" &&
                     ts->attr("defaultPivotStyle").value_or("PivotStyleLight16") == "PivotStyleLight16";
  if (ts->kids("tableStyle").empty() && usual) return;
  std::vector<const El*> dxfs;
  const El* dx = root.child("dxfs");
  if (dx)
    for (const El& d : dx->kids("dxf")) dxfs.push_back(&d);
  const raw::TreeText around_dxfs = dx ? around.inside(*dx) : around;
  std::map<std::uint32_t, std::size_t> kept;  // file's dxf id -> position in table_dxfs
  const raw::TreeText in_list = around.inside(*ts);
  std::string out = "<tableStyles" + around.attrs(*ts) + ">";
  for (const El& style : ts->kids("tableStyle")) {
    const raw::TreeText in_style = in_list.inside(style);
    out += "<tableStyle" + in_list.attrs(style) + ">";
    for (const El& element : style.kids("tableStyleElement")) {
      out += "<tableStyleElement";
      for (const auto& [k, v] : element.attrs) {
        if (k != "dxfId") {
          if (in_style.placed(element, k)) out += " " + k + "=\"" + xml::esc_attr(v) + "\"";
          continue;
        }
        // A format the file lacks is no format: the element then styles nothing, as read.
        const auto id = xml::parse_u32(v);
        if (!id || *id >= dxfs.size()) continue;
        auto [it, added] = kept.try_emplace(*id, in.table_dxfs.size());
        if (added) in.table_dxfs.push_back(markup_as_written(*dxfs[*id], in.palette, around_dxfs));
        out += " dxfId=\"" + std::to_string(it->second) + "\"";
      }
      out += "/>";
    }
    out += "</tableStyle>";
  }
  // Saved apart from the part's root, the element declares the prefixes it uses (a style's
  // revision id, say) itself.
  in.table_styles = around.self_contained(out + "</tableStyles>");
}

}  // namespace

std::string markup_as_written(const El& el, std::span<const std::uint32_t> palette, const raw::TreeText& around) {
  // Depth-first with an explicit stack: each entry is an element, how many of its children are
  // written, its name as written and the declarations in force inside it. Style elements hold no
  // text, and an extension list holds what no reader here reads, so neither is written.
  struct Open {
    const El* el;
    std::size_t next;
    std::string name;
    std::size_t scope;  // in `scopes`
  };
  std::string out;
  std::vector<Open> open;
  // The scopes in force: the one around, and one more inside each element that declares a prefix.
  std::vector<raw::TreeText> scopes{around};
  auto start = [&](const El& e, std::size_t at) {
    const raw::TreeText& scope = scopes[at];
    std::string name = scope.name(e);
    out += "<" + name;
    const bool resolve = is_color_element(e.name) && e.attr("indexed");
    const Color indexed = resolve ? read_color(e, palette) : Color();
    const auto* rgb = std::get_if<Color::Rgb>(&indexed.variant());
    if (rgb) out += rgb_attr(rgb->value);
    out += scope.attrs(e, [&](std::string_view k) { return !rgb || k == "tint"; });
    const bool inner = std::any_of(e.children.begin(), e.children.end(), [](const El& c) { return c.name != "extLst"; });
    out += inner ? ">" : "/>";
    if (!inner) return;
    if (raw::declares(e)) {
      raw::TreeText inside = scope.inside(e);
      scopes.push_back(std::move(inside));
      at = scopes.size() - 1;
    }
    open.push_back(Open{&e, 0, std::move(name), at});
  };
  start(el, 0);
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next == top.el->children.size()) {
      out += "</" + top.name + ">";
      open.pop_back();
      continue;
    }
    const El& child = top.el->children[top.next++];
    if (child.name != "extLst") start(child, top.scope);
  }
  return around.self_contained(out);
}

const std::vector<std::uint32_t>& default_palette() {
  static const std::vector<std::uint32_t> palette = {
      0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x000000, 0xFFFFFF, 0xFF0000,
      0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080,
      0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080,
      0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99,
      0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99, 0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699,
      0x969696, 0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
  return palette;
}

std::optional<std::string_view> builtin_format(std::uint32_t id) {
  for (const auto& [i, code] : builtin_formats)
    if (i == id) return code;
  return std::nullopt;
}

std::optional<std::uint32_t> builtin_id(std::string_view code) {
  for (const auto& [i, c] : builtin_formats)
    if (c == code && (i < 5 || i > 8)) return i;
  return std::nullopt;
}

std::optional<std::string_view> file_format_code(std::uint32_t id, const std::map<std::uint32_t, std::string>& num_fmts) {
  if (auto it = num_fmts.find(id); it != num_fmts.end()) return it->second;
  return builtin_format(id);
}

NumFmt num_fmt_code(std::uint32_t id, const std::map<std::uint32_t, std::string>& num_fmts) {
  if (const auto code = file_format_code(id, num_fmts)) return NumFmt(*code);
  for (const auto& [i, code] : locale_date_formats)
    if (i == id) return NumFmt::builtin(id, code);
  return NumFmt();
}

Color read_color(const El& el, std::span<const std::uint32_t> palette) {
  if (attr_true(el, "auto")) return Color::auto_();
  if (const auto rgb = el.attr("rgb")) return Color::from_hex(*rgb).value_or(Color::auto_());
  if (const auto theme = el.attr_u32("theme")) {
    if (*theme > 11) return Color::auto_();
    std::int16_t tint = 0;
    if (const auto t = el.attr_f64("tint"); t && std::isfinite(*t)) {
      const double k = std::clamp(std::round(*t * 1000.0), -1000.0, 1000.0);
      tint = static_cast<std::int16_t>(k);
    }
    return Color::theme(static_cast<std::uint8_t>(*theme), tint);
  }
  if (const auto idx = el.attr_u32("indexed"); idx && *idx < palette.size()) return Color::rgb(palette[*idx]);
  return Color::auto_();
}

Font read_font(const El& el, std::span<const std::uint32_t> palette) {
  Font f;
  const El* name = el.child("name");
  if (!name) name = el.child("rFont");
  // A font without a face name is drawn in whatever face a reader falls back to: it stays
  // without one rather than becoming a face the file never named.
  f.name.clear();
  if (name)
    if (const auto v = name->attr("val")) f.name = std::string(*v);
  f.size = 11.0f;
  if (const El* sz = el.child("sz"))
    if (const auto v = sz->attr_f64("val"); v && std::isfinite(*v)) f.size = static_cast<float>(std::clamp(*v, 1.0, 409.0));
  f.bold = flag_child(el, "b");
  f.italic = flag_child(el, "i");
  f.strike = flag_child(el, "strike");
  f.underline = Underline::None;
  if (const El* u = el.child("u")) {
    const auto v = u->attr("val");
    if (!v) f.underline = Underline::Single;
    else if (*v == "none") f.underline = Underline::None;
    else if (*v == "double") f.underline = Underline::Double;
    else if (*v == "singleAccounting") f.underline = Underline::SingleAccounting;
    else if (*v == "doubleAccounting") f.underline = Underline::DoubleAccounting;
    else f.underline = Underline::Single;
  }
  f.vert = VertAlign::Baseline;
  if (const El* va = el.child("vertAlign")) {
    const auto v = va->attr("val");
    if (v == "superscript") f.vert = VertAlign::Superscript;
    else if (v == "subscript") f.vert = VertAlign::Subscript;
  }
  f.color = Color::auto_();
  if (const El* c = el.child("color")) {
    // `theme="1"` stays the theme's dark text colour, apart from automatic: a theme whose dark 1 is
    // not black colours such text, while automatic text stays the reader's window text.
    f.color = read_color(*c, palette);
  }
  std::string flags;
  for (const char* flag : {"outline", "shadow", "condense", "extend"})
    if (flag_child(el, flag)) flags += std::string("<") + flag + "/>";
  f.kept = KeptMarkup(flags);
  return f;
}

Fill read_fill(const El& el, std::span<const std::uint32_t> palette, bool differential, const raw::TreeText& around) {
  const raw::TreeText inside = around.inside(el);
  if (const El* p = el.child("patternFill")) {
    const El* fg_el = p->child("fgColor");
    const El* bg_el = p->child("bgColor");
    const Color fg = fg_el ? read_color(*fg_el, palette) : Color::auto_();
    const Color bg = bg_el ? read_color(*bg_el, palette) : Color::auto_();
    const auto type = p->attr("patternType");
    if (differential && (!type || *type == "solid")) {
      const Color c = !bg.is_auto() ? bg : fg;
      if (c.is_auto() && !type) return Fill{};
      return Fill{PatternType::Solid, c, Color::auto_()};
    }
    if (const auto pat = pattern_of(type.value_or("none"))) {
      Fill f{*pat, fg, bg};
      // A pattern's automatic colour the file wrote out (indexed 64 or 65) is drawn by readers
      // in a colour of their own, unlike a colour left out: such a fill goes back as written.
      if (*pat != PatternType::Solid && ((fg_el && fg.is_auto()) || (bg_el && bg.is_auto())))
        return Fill::as_read(f.fields(), "<fill>" + markup_as_written(*p, palette, inside) + "</fill>");
      return f;
    }
    // A rule's fill of no pattern clears the cell's own fill, which a rule without a fill leaves.
    if (differential && type == "none") return Fill::as_read(FillFields{}, "<fill><patternFill patternType=\"none\"/></fill>");
    return Fill{};
  }
  if (const El* g = el.child("gradientFill")) {
    // Shown in the colour of its first stop; written back as the file wrote it.
    Fill f;
    if (const El* stop = g->child("stop"))
      if (const El* c = stop->child("color")) f = Fill{PatternType::Solid, read_color(*c, palette), Color::auto_()};
    return Fill::as_read(f.fields(), "<fill>" + markup_as_written(*g, palette, inside) + "</fill>");
  }
  return Fill{};
}

BorderLine read_line(const El* el, std::span<const std::uint32_t> palette) {
  if (!el) return {};
  const BorderStyle style = border_style_of(el->attr("style").value_or("none"));
  if (style == BorderStyle::None) return {};
  const El* c = el->child("color");
  return BorderLine{style, c ? read_color(*c, palette) : Color::auto_()};
}

Borders read_border(const El& el, std::span<const std::uint32_t> palette) {
  Borders b;
  const El* left = el.child("left");
  b.left = read_line(left ? left : el.child("start"), palette);
  const El* right = el.child("right");
  b.right = read_line(right ? right : el.child("end"), palette);
  b.top = read_line(el.child("top"), palette);
  b.bottom = read_line(el.child("bottom"), palette);
  const BorderLine diag = read_line(el.child("diagonal"), palette);
  if (attr_true(el, "diagonalDown")) b.diag_down = diag;
  if (attr_true(el, "diagonalUp")) b.diag_up = diag;
  return b;
}

Alignment read_alignment(const El& el) {
  Alignment a;
  const std::string_view h = el.attr("horizontal").value_or("general");
  if (h == "left") a.h = HAlign::Left;
  else if (h == "center") a.h = HAlign::Center;
  else if (h == "right") a.h = HAlign::Right;
  else if (h == "fill") a.h = HAlign::Fill;
  else if (h == "justify") a.h = HAlign::Justify;
  else if (h == "centerContinuous") a.h = HAlign::CenterAcross;
  else if (h == "distributed") a.h = HAlign::Distributed;
  const std::string_view v = el.attr("vertical").value_or("bottom");
  if (v == "top") a.v = VAlign::Top;
  else if (v == "center") a.v = VAlign::Center;
  else if (v == "justify") a.v = VAlign::Justify;
  else if (v == "distributed") a.v = VAlign::Distributed;
  a.wrap = attr_true(el, "wrapText");
  a.shrink = attr_true(el, "shrinkToFit");
  if (const auto i = el.attr_u32("indent")) a.indent = static_cast<std::uint8_t>(std::min<std::uint32_t>(*i, 250));
  if (const auto r = el.attr_i64("textRotation")) {
    if (*r >= 0 && *r <= 90) a.rotation = static_cast<std::int16_t>(*r);
    else if (*r >= 91 && *r <= 180) a.rotation = static_cast<std::int16_t>(90 - *r);
    else if (*r == 255) a.rotation = 255;
  }
  std::string kept;
  if (const auto order = el.attr_u32("readingOrder"); order == 1u || order == 2u)
    kept += " readingOrder=\"" + std::to_string(*order) + "\"";
  if (attr_true(el, "justifyLastLine")) kept += " justifyLastLine=\"1\"";
  a.kept = KeptMarkup(kept);
  return a;
}

Protection read_protection(const El& el) {
  return Protection{el.attr_bool("locked").value_or(true), attr_true(el, "hidden")};
}

Style read_xf(const El& el, std::span<const Font> fonts, std::span<const Fill> fills, std::span<const Borders> borders,
              const std::map<std::uint32_t, std::string>& num_fmts, const std::vector<bool>& checkbox_flags) {
  Style s;
  if (const auto id = el.attr_u32("fontId"); id && *id < fonts.size()) s.font = fonts[*id];
  else if (!fonts.empty()) s.font = fonts[0];
  // A format that names no fill or border takes the first, as it takes the first font: readers
  // draw a cell without borderId in border 0, which may be a line.
  if (const auto id = el.attr_u32("fillId").value_or(0); id < fills.size()) s.fill = fills[id];
  if (const auto id = el.attr_u32("borderId").value_or(0); id < borders.size()) s.borders = borders[id];
  s.num_fmt = num_fmt_code(el.attr_u32("numFmtId").value_or(0), num_fmts);
  if (feature_bags::xf_is_checkbox(el, checkbox_flags)) s.num_fmt = NumFmt("checkbox");
  if (const El* a = el.child("alignment")) s.align = read_alignment(*a);
  if (const El* p = el.child("protection")) s.protection = read_protection(*p);
  return s;
}

StylesIn read_styles(const El& root, const std::vector<bool>& checkbox_flags) {
  StylesIn in;
  in.palette = default_palette();
  if (const El* colors = root.child("colors"))
    if (const El* indexed = colors->child("indexedColors")) {
      std::vector<std::uint32_t> list;
      for (const El& c : indexed->kids("rgbColor")) {
        const Color col = read_color(c, default_palette());
        const auto* rgb = std::get_if<Color::Rgb>(&col.variant());
        list.push_back(rgb ? rgb->value : 0);
      }
      if (!list.empty()) in.palette = std::move(list);
    }
  if (const El* nf = root.child("numFmts"))
    for (const El& f : nf->kids("numFmt")) {
      const auto id = f.attr_u32("numFmtId");
      const auto code = f.attr("formatCode");
      if (id && code) in.num_fmts[*id] = std::string(*code);
    }
  const auto& pal = in.palette;
  // What is kept as written goes back with the declarations of the prefixes it uses.
  const raw::TreeText in_root = raw::TreeText{}.inside(root);
  const auto inside = [&](std::string_view list) {
    const El* el = root.child(list);
    return el ? in_root.inside(*el) : in_root;
  };
  const raw::TreeText in_fills = inside("fills"), in_dxfs = inside("dxfs");
  const auto fonts = read_list<Font>(root, "fonts", "font", [&](const El& e) { return read_font(e, pal); });
  const auto fills = read_list<Fill>(root, "fills", "fill", [&](const El& e) { return read_fill(e, pal, false, in_fills); });
  const auto borders = read_list<Borders>(root, "borders", "border", [&](const El& e) { return read_border(e, pal); });
  in.xfs = read_list<Style>(root, "cellXfs", "xf", [&](const El& e) {
    return read_xf(e, fonts, fills, borders, in.num_fmts, checkbox_flags);
  });
  const auto style_xfs = read_list<Style>(root, "cellStyleXfs", "xf", [&](const El& e) {
    return read_xf(e, fonts, fills, borders, in.num_fmts, {});
  });
  if (const El* cs = root.child("cellStyles"))
    for (const El& s : cs->kids("cellStyle")) {
      const auto name = s.attr("name");
      const auto xf = s.attr_u32("xfId");
      if (name == "Normal" && xf && *xf < style_xfs.size() && !in.normal_font) in.normal_font = style_xfs[*xf].font;
      if (!name || !xf || *xf >= style_xfs.size() || *name == "Normal") continue;
      in.cell_styles.emplace_back(std::string(*name), style_xfs[*xf]);
    }
  if (const El* dx = root.child("dxfs"))
    for (const El& d : dx->kids("dxf")) {
      const raw::TreeText in_dxf = in_dxfs.inside(d);
      Style s;
      std::string font_text;
      if (const El* f = d.child("font")) {
        s.font = read_font(*f, pal);
        // A rule's font sets no face: without a name it keeps the default's.
        if (s.font.name.empty()) s.font.name = Style::default_ref().font.name;
        if (!f->children.empty()) font_text = font_as_written(*f, pal, in_dxf);
      }
      if (const El* nf = d.child("numFmt")) {
        if (const auto code = nf->attr("formatCode")) s.num_fmt = NumFmt(*code);
        else if (const auto id = nf->attr_u32("numFmtId")) s.num_fmt = num_fmt_code(*id, in.num_fmts);
      }
      if (const El* f = d.child("fill")) s.fill = read_fill(*f, pal, true, in_dxf);
      if (const El* b = d.child("border")) {
        s.borders = read_border(*b, pal);
        // Sides written without a line clear the cell's own there; the model's lines hold no such
        // thing, so a format clearing a side keeps its border as written. The text is part of the
        // format: two formats clearing different sides are two formats.
        bool clears = false;
        for (const El& side : b->children)
          if (side.name == "left" || side.name == "right" || side.name == "top" || side.name == "bottom" ||
              side.name == "start" || side.name == "end")
            clears = clears || border_style_of(side.attr("style").value_or("none")) == BorderStyle::None;
        if (clears) s.borders.kept = KeptMarkup(markup_as_written(*b, pal, in_dxf));
      }
      in.dxf_fonts.push_back(std::move(font_text));
      if (const El* a = d.child("alignment")) s.align = read_alignment(*a);
      if (const El* p = d.child("protection")) s.protection = read_protection(*p);
      in.dxfs.push_back(std::move(s));
    }
  read_table_styles(root, in_root, in);
  return in;
}

}  // namespace quorvane

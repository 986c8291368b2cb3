// The styles part text: ids follow first use, so equal fonts, fills and borders are written once.
#include "formats/xlsx/styles/styles_write.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "formats/package/ooxml_names.h"
#include "formats/package/xml.h"
#include "formats/xlsx/styles/feature_bags.h"
#include "formats/xlsx/styles/styles_read.h"
#include "model/kept_content/content.h"
#include "model/style_table.h"

namespace quorvane {
namespace {

constexpr std::array<std::string_view, 19> pattern_names = {
    "none",          "solid",          "mediumGray",   "darkGray",    "lightGray",      "gray125",       "gray0625",
    "darkHorizontal", "darkVertical",  "darkDown",     "darkUp",      "darkGrid",       "darkTrellis",   "lightHorizontal",
    "lightVertical", "lightDown",      "lightUp",      "lightGrid",   "lightTrellis"};

constexpr std::array<std::string_view, 14> line_names = {
    "none",   "thin",         "medium",  "thick",         "dashed",     "dotted",           "double",
    "hair",   "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot", "mediumDashDotDot", "slantDashDot"};

std::string hex6(std::uint32_t v) {
  static constexpr char digits[] = "0123456789ABCDEF";
  std::string s(6, '0');
  for (int i = 5; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = digits[v & 0xF];
  return s;
}

// Fonts, fills and borders by their written text: a workbook with many distinct styles costs one
// hash lookup per style, and elements that would be written alike share one id.
class Elements {
 public:
  std::uint32_t add(std::string text) {
    const auto next = static_cast<std::uint32_t>(texts_.size());
    auto [it, added] = ids_.try_emplace(text, next);
    if (added) texts_.push_back(std::move(text));
    return it->second;
  }
  std::size_t size() const { return texts_.size(); }
  std::string joined() const {
    std::string out;
    for (const std::string& t : texts_) out += t;
    return out;
  }

 private:
  std::vector<std::string> texts_;
  std::unordered_map<std::string, std::uint32_t> ids_;
};

template <class T>
std::uint32_t intern(std::vector<T>& list, const T& item) {
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i] == item) return static_cast<std::uint32_t>(i);
  list.push_back(item);
  return static_cast<std::uint32_t>(list.size() - 1);
}

bool has_alignment(const Alignment& a) { return !(a == Alignment{}); }
bool has_protection(const Protection& p) { return !p.locked || p.hidden; }

// A built-in format a file named by its id alone goes back under that id, with no code of its own.
std::uint32_t format_id(NumFmts& num_fmts, const NumFmt& f) {
  return f.file_id() != 0 ? f.file_id() : num_fmts.id(f.text());
}

// The kept custom table styles and the formats they use, these taking the ids from `first` on.
struct TableStyles {
  std::string element;
  std::vector<std::string_view> dxfs;
};

TableStyles kept_table_styles_from(const Workbook& book, std::size_t first) {
  TableStyles t;
  if (!book.kept || !book.kept->table_styles) return t;
  const std::string_view element = book.kept->table_styles->element;
  for (const std::string& d : book.kept->table_styles->dxfs) t.dxfs.push_back(d);
  // Each dxfId was written by the reader as a position among the kept formats.
  static constexpr std::string_view attr = " dxfId=\"";
  std::size_t from = 0;
  for (std::size_t at; (at = element.find(attr, from)) != std::string_view::npos;) {
    const std::size_t digits = at + attr.size();
    const std::size_t end = element.find('"', digits);
    if (end == std::string_view::npos) break;
    const auto n = xml::parse_u32(element.substr(digits, end - digits)).value_or(0);
    t.element.append(element.substr(from, digits - from));
    t.element += std::to_string(first + n);
    from = end;
  }
  t.element.append(element.substr(from));
  return t;
}

std::string protection_xml(const Protection& p) {
  return std::string("<protection locked=\"") + (p.locked ? "1" : "0") + "\" hidden=\"" + (p.hidden ? "1" : "0") + "\"/>";
}

}  // namespace

std::uint32_t NumFmts::id(std::string_view code) {
  if (const auto b = builtin_id(code)) {
    // The accounting formats are written out with their ids, as the application writes them:
    // readers that do not know these ids show the cells unformatted otherwise.
    if (*b < 41 || *b > 44) return *b;
    if (ids_.emplace(std::string(code), *b).second) {
      const auto at = std::find_if(list_.begin(), list_.end(), [&](const auto& e) { return e.first > *b; });
      list_.emplace(at, *b, std::string(code));
    }
    return *b;
  }
  if (const auto it = ids_.find(code); it != ids_.end()) return it->second;
  const auto id = static_cast<std::uint32_t>(164 + custom_count_++);
  list_.emplace_back(id, std::string(code));
  ids_.emplace(std::string(code), id);
  return id;
}

std::optional<std::uint32_t> NumFmts::find(std::string_view code) const {
  if (const auto b = builtin_id(code)) return *b;
  if (const auto it = ids_.find(code); it != ids_.end()) return it->second;
  return std::nullopt;
}

std::uint32_t dxf_id(std::vector<Style>& dxfs, const Style& style) { return intern(dxfs, style); }

std::string color_attrs(const Color& color) {
  if (const auto* rgb = std::get_if<Color::Rgb>(&color.variant())) return "rgb=\"FF" + hex6(rgb->value & 0xFFFFFF) + "\"";
  if (const auto* t = std::get_if<Color::Theme>(&color.variant())) {
    std::string s = "theme=\"" + std::to_string(t->index) + "\"";
    if (t->tint != 0) s += " tint=\"" + xml::num(t->tint / 1000.0) + "\"";
    return s;
  }
  return "auto=\"1\"";
}

std::string font_xml(const Font& font, bool differential) {
  std::string s = "<font>";
  if (font.bold) s += "<b/>";
  if (font.italic) s += "<i/>";
  if (font.strike) s += "<strike/>";
  s += font.kept.text();
  switch (font.underline) {
    case Underline::None: break;
    case Underline::Single: s += "<u/>"; break;
    case Underline::Double: s += "<u val=\"double\"/>"; break;
    case Underline::SingleAccounting: s += "<u val=\"singleAccounting\"/>"; break;
    case Underline::DoubleAccounting: s += "<u val=\"doubleAccounting\"/>"; break;
  }
  if (font.vert == VertAlign::Superscript) s += "<vertAlign val=\"superscript\"/>";
  if (font.vert == VertAlign::Subscript) s += "<vertAlign val=\"subscript\"/>";
  if (differential) {
    if (!font.color.is_auto()) s += "<color " + color_attrs(font.color) + "/>";
  } else {
    s += "<sz val=\"" + xml::num(font.size) + "\"/>";
    // Automatic text has no colour element: naming the theme's dark 1 would colour it wherever
    // that colour is not black.
    if (!font.color.is_auto()) s += "<color " + color_attrs(font.color) + "/>";
    // A face the file never named stays unnamed: readers draw their own fallback for it.
    if (!font.name.empty()) s += "<name val=\"" + xml::esc_attr(font.name) + "\"/><family val=\"2\"/>";
  }
  s += "</font>";
  return s;
}

std::string dxf_font_xml(const Font& f) {
  if (f.bold || f.italic || f.strike || f.underline != Underline::None || !f.color.is_auto() ||
      f.vert != VertAlign::Baseline || !f.kept.empty())
    return font_xml(f, true);
  return {};
}

std::string fill_xml(const Fill& fill, bool differential) {
  if (const std::string* kept = fill.kept_xml()) return *kept;
  if (fill.pattern() == PatternType::None) return "<fill><patternFill patternType=\"none\"/></fill>";
  if (differential && fill.pattern() == PatternType::Solid) {
    const std::string c = color_attrs(fill.fg());
    return "<fill><patternFill patternType=\"solid\"><fgColor " + c + "/><bgColor " + c + "/></patternFill></fill>";
  }
  std::string s = "<fill><patternFill patternType=\"";
  s += pattern_names[static_cast<std::size_t>(fill.pattern())];
  s += "\">";
  // An automatic colour is left out: readers draw a pattern's missing colours as its defaults,
  // while some draw an explicit system colour (indexed 64) as black.
  if (!fill.fg().is_auto()) s += "<fgColor " + color_attrs(fill.fg()) + "/>";
  if (!fill.bg().is_auto()) s += "<bgColor " + color_attrs(fill.bg()) + "/>";
  if (fill.fg().is_auto() && fill.bg().is_auto()) {
    s.replace(s.size() - 1, 1, "/></fill>");
    return s;
  }
  s += "</patternFill></fill>";
  return s;
}

std::string line_xml(std::string_view name, const BorderLine& line) {
  const std::string n(name);
  if (line.style == BorderStyle::None) return "<" + n + "/>";
  std::string s = "<" + n + " style=\"" + std::string(line_names[static_cast<std::size_t>(line.style)]) + "\">";
  s += line.color.is_auto() ? std::string("<color indexed=\"64\"/>") : "<color " + color_attrs(line.color) + "/>";
  s += "</" + n + ">";
  return s;
}

std::string border_xml(const Borders& b) {
  const bool up = b.diag_up.style != BorderStyle::None, down = b.diag_down.style != BorderStyle::None;
  std::string s = "<border";
  if (up) s += " diagonalUp=\"1\"";
  if (down) s += " diagonalDown=\"1\"";
  s += ">";
  s += line_xml("left", b.left) + line_xml("right", b.right) + line_xml("top", b.top) + line_xml("bottom", b.bottom);
  s += line_xml("diagonal", down ? b.diag_down : b.diag_up);
  s += "</border>";
  return s;
}

std::string alignment_xml(const Alignment& a) {
  if (!has_alignment(a)) return "";
  static constexpr std::array<std::string_view, 8> h = {"",        "left",    "center",           "right",
                                                        "fill",    "justify", "centerContinuous", "distributed"};
  static constexpr std::array<std::string_view, 5> v = {"top", "center", "", "justify", "distributed"};
  std::string s = "<alignment";
  if (a.h != HAlign::General) s += " horizontal=\"" + std::string(h[static_cast<std::size_t>(a.h)]) + "\"";
  if (a.v != VAlign::Bottom) s += " vertical=\"" + std::string(v[static_cast<std::size_t>(a.v)]) + "\"";
  if (a.rotation >= 0 && a.rotation <= 90 && a.rotation != 0) s += " textRotation=\"" + std::to_string(a.rotation) + "\"";
  else if (a.rotation >= -90 && a.rotation < 0) s += " textRotation=\"" + std::to_string(90 - a.rotation) + "\"";
  else if (a.rotation == 255) s += " textRotation=\"255\"";
  if (a.wrap) s += " wrapText=\"1\"";
  if (a.indent != 0) s += " indent=\"" + std::to_string(a.indent) + "\"";
  if (a.shrink) s += " shrinkToFit=\"1\"";
  s += a.kept.text();
  s += "/>";
  return s;
}

std::string write_styles(const Workbook& book, std::span<const Style> dxfs, NumFmts& num_fmts,
                         std::span<const std::string> extra_codes, std::string_view kept_extensions) {
  Elements fonts, fills, borders;
  fills.add(fill_xml(Fill{}, false));
  fills.add(fill_xml(Fill{PatternType::Gray125, Color(), Color()}, false));
  borders.add(border_xml(Borders{}));
  const auto& styles = book.styles.styles();
  // Font 0 and the Normal style name a face even where the default format's font names none:
  // readers take the Normal style's face as the workbook's (column widths are measured in it),
  // while the cells keep their unnamed font.
  const Style& normal_as_is = styles.empty() ? Style::default_ref() : styles[0];
  Style normal = normal_as_is;
  if (normal.font.name.empty()) normal.font.name = Style::default_ref().font.name;
  // A file whose Normal style named another font than its first format keeps it: readers measure
  // the columns in it.
  const std::string* normal_font = book.kept ? book.kept->normal_font.against(normal_as_is.font).holding() : nullptr;
  fonts.add(normal_font ? *normal_font : font_xml(normal.font, false));
  auto ids = [&](const Style& st) {
    return std::array<std::uint32_t, 3>{fonts.add(font_xml(st.font, false)), fills.add(fill_xml(st.fill, false)),
                                        borders.add(border_xml(st.borders))};
  };

  std::string xfs;
  for (const Style& st : styles) {
    const auto [font, fill, border] = ids(st);
    const bool checkbox = st.num_fmt.text() == "checkbox";
    const std::uint32_t nf = checkbox ? 0 : format_id(num_fmts, st.num_fmt);
    xfs += "<xf numFmtId=\"" + std::to_string(nf) + "\" fontId=\"" + std::to_string(font) + "\" fillId=\"" +
           std::to_string(fill) + "\" borderId=\"" + std::to_string(border) + "\" xfId=\"0\"";
    if (nf != 0) xfs += " applyNumberFormat=\"1\"";
    if (font != 0) xfs += " applyFont=\"1\"";
    if (fill != 0) xfs += " applyFill=\"1\"";
    if (border != 0) xfs += " applyBorder=\"1\"";
    const bool align = has_alignment(st.align), prot = has_protection(st.protection);
    if (align) xfs += " applyAlignment=\"1\"";
    if (prot) xfs += " applyProtection=\"1\"";
    if (!align && !prot && !checkbox) {
      xfs += "/>";
      continue;
    }
    xfs += ">" + alignment_xml(st.align);
    if (prot) xfs += protection_xml(st.protection);
    if (checkbox) xfs += feature_bags::checkbox_xf_ext();
    xfs += "</xf>";
  }

  // A cell-style format: the whole format, with no link to another style.
  auto style_xf = [&](const Style& st, std::uint32_t nf, bool font_zero = false) {
    auto [font, fill, border] = ids(st);
    if (font_zero) font = 0;
    std::string x = "<xf numFmtId=\"" + std::to_string(nf) + "\" fontId=\"" + std::to_string(font) + "\" fillId=\"" +
                    std::to_string(fill) + "\" borderId=\"" + std::to_string(border) + "\"";
    const bool align = has_alignment(st.align), prot = has_protection(st.protection);
    if (!align && !prot) x += "/>";
    else x += ">" + alignment_xml(st.align) + (prot ? protection_xml(st.protection) : "") + "</xf>";
    return x;
  };
  // The Normal style is the workbook's default format, so that readers that take unstyled cells
  // (or measure columns) from it see what style 0 shows.
  std::string style_xfs =
      style_xf(normal, normal.num_fmt.text() == "checkbox" ? 0 : format_id(num_fmts, normal.num_fmt), normal_font);
  std::string cell_styles = "<cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>";
  std::size_t named = 1;
  for (const auto& [name, st] : book.cell_styles) {
    if (name.empty() || name == "Normal") continue;
    style_xfs += style_xf(st, format_id(num_fmts, st.num_fmt));
    cell_styles += "<cellStyle name=\"" + xml::esc_attr(name) + "\" xfId=\"" + std::to_string(named) +
                   "\" customBuiltin=\"1\"/>";
    ++named;
  }

  // Differential formats read from the file keep their fonts as written: a size, or bold turned
  // off over a bold cell, is more than the model's font says of a rule. The kept formats take the
  // first ids of this table, so an id past them is a format without a kept font.
  StyleTable kept_fonts = StyleTable::from_list({});
  if (book.dxf_fonts)
    for (const auto& [style, text] : *book.dxf_fonts) kept_fonts.intern(style);
  const std::size_t kept_count = kept_fonts.size();
  std::string dxf_text;
  for (const Style& d : dxfs) {
    dxf_text += "<dxf>";
    const StyleId kept = kept_count ? kept_fonts.intern(d) : StyleId{0};
    // The kept text is the font as written.
    if (kept < kept_count) dxf_text += (*book.dxf_fonts)[kept].second;
    else dxf_text += dxf_font_xml(d.font);
    if (d.num_fmt.text() != "General")
      dxf_text += "<numFmt numFmtId=\"" + std::to_string(num_fmts.id(d.num_fmt.text())) + "\" formatCode=\"" +
                  xml::esc_attr(d.num_fmt.text()) + "\"/>";
    if (!(d.fill == Fill{})) dxf_text += fill_xml(d.fill, true);
    dxf_text += alignment_xml(d.align);
    if (!d.borders.kept.empty()) dxf_text += d.borders.kept.text();
    else if (!(d.borders == Borders{})) {
      const Borders& b = d.borders;
      bool any = false;
      for (const BorderLine* l : {&b.left, &b.right, &b.top, &b.bottom, &b.diag_down, &b.diag_up})
        any = any || l->style != BorderStyle::None;
      // A rule's side written without a line clears the cell's own: only the rule's lines are written.
      if (any) {
        std::string border = border_xml(b);
        for (const char* side : {"<left/>", "<right/>", "<top/>", "<bottom/>", "<diagonal/>"})
          if (const auto at = border.find(side); at != std::string::npos) border.erase(at, std::strlen(side));
        dxf_text += border;
      }
    }
    dxf_text += "</dxf>";
  }
  for (const std::string& code : extra_codes) num_fmts.id(code);
  // The file's custom table styles follow the model's formats, with the formats they use.
  const TableStyles table_styles = kept_table_styles_from(book, dxfs.size());
  for (std::string_view d : table_styles.dxfs) dxf_text += d;

  std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet xmlns=\"";
  s += names::ns_main;
  s += "\">";
  if (!num_fmts.custom().empty()) {
    s += "<numFmts count=\"" + std::to_string(num_fmts.custom().size()) + "\">";
    for (const auto& [id, code] : num_fmts.custom())
      s += "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"" + xml::esc_attr(code) + "\"/>";
    s += "</numFmts>";
  }
  s += "<fonts count=\"" + std::to_string(fonts.size()) + "\">" + fonts.joined();
  s += "</fonts><fills count=\"" + std::to_string(fills.size()) + "\">" + fills.joined();
  s += "</fills><borders count=\"" + std::to_string(borders.size()) + "\">" + borders.joined();
  s += "</borders><cellStyleXfs count=\"" + std::to_string(named) + "\">" + style_xfs + "</cellStyleXfs>";
  s += "<cellXfs count=\"" + std::to_string(styles.size()) + "\">" + xfs + "</cellXfs>";
  s += "<cellStyles count=\"" + std::to_string(named) + "\">" + cell_styles + "</cellStyles>";
  s += "<dxfs count=\"" + std::to_string(dxfs.size() + table_styles.dxfs.size()) + "\">" + dxf_text + "</dxfs>";
  if (!table_styles.element.empty()) s += table_styles.element;
  else s += "<tableStyles count=\"0\" defaultTableStyle=\"TableStyleMedium2\" defaultPivotStyle=\"PivotStyleLight16\"/>";
  if (!kept_extensions.empty()) s += "<extLst>" + std::string(kept_extensions) + "</extLst>";
  s += "</styleSheet>";
  return s;
}

}  // namespace quorvane

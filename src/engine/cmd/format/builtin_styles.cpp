// The table of built-in cell styles and the accent names.
#include "engine/cmd/format/builtin_styles.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/cmd/format/number_codes.h"

namespace quorvane::cmd::format {
namespace {

// A colour of the table: none (keep the default), RGB, or theme index and tint.
struct Tone {
  // Keep is the default kind, so a value-initialised Tone leaves the base colour alone. build
  // tests for it before asking for a colour.
  enum class Kind : std::uint8_t { Keep, Rgb, Theme } kind = Kind::Keep;
  std::uint32_t value = 0;
  std::int16_t tint = 0;

  // Precondition: kind is not Keep. A Keep tone would come out here as theme colour 0, which is a
  // real colour and not "unchanged".
  Color color() const {
    if (kind == Kind::Rgb) return Color::rgb(value);
    return Color::theme(static_cast<std::uint8_t>(value), tint);
  }
};
constexpr Tone rgb(std::uint32_t v) { return {Tone::Kind::Rgb, v, 0}; }
// The tint is in thousandths, the same scale accent_style computes, so theme(4, 500) is theme
// colour 4 with half of the full tint of 1000.
constexpr Tone theme(std::uint32_t index, std::int16_t tint = 0) { return {Tone::Kind::Theme, index, tint}; }
constexpr Tone keep{};

// Which sides a style draws: all four, the bottom, or top and bottom.
enum class Lines : std::uint8_t { None, Box, Bottom, TopBottom };

// One row of the table below, filled by position, so a new field has to go in the same place here
// and in every row. Font, fill and line use Keep for "not set", and size uses 0. Bold, italic and
// the number format have no such mark and are always applied.
struct Builtin {
  std::string_view name;
  Tone font;
  Tone fill;
  bool bold = false;
  bool italic = false;
  float size = 0;  // 0: the default size
  Lines lines = Lines::None;
  Tone line;
  BorderStyle style = BorderStyle::None;         // every side drawn, but the bottom of TopBottom
  BorderStyle bottom = BorderStyle::None;        // the bottom of TopBottom
  std::string_view num_fmt = "General";
};

// The two-decimal forms are the codes of the number commands.
constexpr std::string_view comma_style = comma_code;
// The four sections are for positive numbers, negative ones in parentheses, zero as a dash, and
// text. Each "_(" or "_)" leaves the width of a parenthesis, so positive and negative digits line
// up.
constexpr std::string_view comma0_style = R"(_(* #,##0_);_(* \(#,##0\);_(* "-"_);_(@_))";
constexpr std::string_view currency_style = accounting_code;
// As comma0_style, with the dollar sign before the "* " fill: the repeated space pushes the sign
// to the left edge and the digits to the right.
constexpr std::string_view currency0_style = R"(_("$"* #,##0_);_("$"* \(#,##0\);_("$"* "-"_);_(@_))";

using B = BorderStyle;
// Names are matched exactly and each occurs once, so the order of the rows does not affect the
// lookup. The accent styles have no rows because accent_style works them out from their names.
constexpr Builtin builtins[] = {
    // name             font           fill           bold   italic  size  lines             line           style      bottom     num_fmt
    {"Normal",           keep,          keep,          false, false,  0,    Lines::None,      keep,          B::None,   B::None,   "General"},
    {"Good",             rgb(0x006100), rgb(0xC6EFCE), false, false,  0,    Lines::None,      keep,          B::None,   B::None,   "General"},
    {"Bad",              rgb(0x9C0006), rgb(0xFFC7CE), false, false,  0,    Lines::None,      keep,          B::None,   B::None,   "General"},
    {"Neutral",          rgb(0x9C5700), rgb(0xFFEB9C), false, false,  0,    Lines::None,      keep,          B::None,   B::None,   "General"},
    {"Note",             keep,          rgb(0xFFFFCC), false, false,  0,    Lines::Box,       rgb(0xB2B2B2), B::Thin,   B::None,   "General"},
    {"Input",            rgb(0x3F3F76), rgb(0xFFCC99), false, false,  0,    Lines::Box,       rgb(0x7F7F7F), B::Thin,   B::None,   "General"},
    {"Output",           rgb(0x3F3F3F), rgb(0xF2F2F2), true,  false,  0,    Lines::Box,       rgb(0x3F3F3F), B::Thin,   B::None,   "General"},
    {"Calculation",      rgb(0xFA7D00), rgb(0xF2F2F2), true,  false,  0,    Lines::Box,       rgb(0x7F7F7F), B::Thin,   B::None,   "General"},
    {"Check Cell",       rgb(0xFFFFFF), rgb(0xA5A5A5), true,  false,  0,    Lines::Box,       rgb(0x3F3F3F), B::Double, B::None,   "General"},
    {"Linked Cell",      rgb(0xFA7D00), keep,          false, false,  0,    Lines::Bottom,    rgb(0xFF8001), B::Double, B::None,   "General"},
    {"Warning Text",     rgb(0xFF0000), keep,          false, false,  0,    Lines::None,      keep,          B::None,   B::None,   "General"},
    {"Explanatory Text", rgb(0x7F7F7F), keep,          false, true,   0,    Lines::None,      keep,          B::None,   B::None,   "General"},
    {"Title",            theme(3),      keep,          false, false,  18,   Lines::None,      keep,          B::None,   B::None,   "General"},
    {"Heading 1",        theme(3),      keep,          true,  false,  15,   Lines::Bottom,    theme(4),      B::Thick,  B::None,   "General"},
    {"Heading 2",        theme(3),      keep,          true,  false,  13,   Lines::Bottom,    theme(4, 500), B::Thick,  B::None,   "General"},
    {"Heading 3",        theme(3),      keep,          true,  false,  0,    Lines::Bottom,    theme(4, 400), B::Medium, B::None,   "General"},
    {"Heading 4",        theme(3),      keep,          true,  false,  0,    Lines::None,      keep,          B::None,   B::None,   "General"},
    {"Total",            keep,          keep,          true,  false,  0,    Lines::TopBottom, theme(4),      B::Thin,   B::Double, "General"},
    {"Comma",            keep,          keep,          false, false,  0,    Lines::None,      keep,          B::None,   B::None,   comma_style},
    {"Comma [0]",        keep,          keep,          false, false,  0,    Lines::None,      keep,          B::None,   B::None,   comma0_style},
    {"Currency",         keep,          keep,          false, false,  0,    Lines::None,      keep,          B::None,   B::None,   currency_style},
    {"Currency [0]",     keep,          keep,          false, false,  0,    Lines::None,      keep,          B::None,   B::None,   currency0_style},
    {"Percent",          keep,          keep,          false, false,  0,    Lines::None,      keep,          B::None,   B::None,   "0%"},
};

// Only the spelling ties these names to their rows in the table above, so renaming a style means
// changing both places.
constexpr std::string_view number_format_styles[] = {"Comma", "Comma [0]", "Currency", "Currency [0]", "Percent"};

// A solid pattern shows its first colour; the second, for the pattern's background, stays
// automatic.
void solid_fill(Style& st, Color c) { st.fill.set(PatternType::Solid, c, Color::auto_()); }

// Copies the base and lays the row over it, so whatever the row cannot express, such as alignment
// and protection, comes from the base.
Style build(const Builtin& b, const Theme& theme, const Style& base) {
  Style st = base;
  if (b.font.kind != Tone::Kind::Keep) st.font.color = b.font.color();
  if (b.fill.kind != Tone::Kind::Keep) solid_fill(st, b.fill.color());
  // Bold and italic are set even when false, so a style without them also clears them from the
  // base.
  st.font.bold = b.bold;
  st.font.italic = b.italic;
  if (b.size > 0) st.font.size = b.size;
  // The font name depends on the workbook's theme, so it cannot stand in the constant table and is
  // chosen here by the style's name.
  if (b.name == "Title") st.font.name = theme.major_font;
  // Without a line colour in the row, the line keeps a default Color. Only the sides named by the
  // row are written below; the others stay as in the base.
  BorderLine line{b.style, Color()};
  if (b.line.kind != Tone::Kind::Keep) line.color = b.line.color();
  switch (b.lines) {
    case Lines::None: break;
    case Lines::Box: st.borders.left = st.borders.right = st.borders.top = st.borders.bottom = line; break;
    case Lines::Bottom: st.borders.bottom = line; break;
    case Lines::TopBottom:
      // The two sides share a colour but not a line style: "Total" gets a thin line on top and a
      // double one below.
      st.borders.top = line;
      st.borders.bottom = BorderLine{b.bottom, line.color};
      break;
  }
  st.num_fmt = NumFmt(b.num_fmt);
  return st;
}

// Digits only after an optional sign; none when empty or out of the type's range.
template <class T>
std::optional<T> small_number(std::string_view text, bool minus_allowed) {
  // A plus sign is accepted for every type, a minus only where the caller allows it. Otherwise the
  // minus stays in the text and fails the digit test.
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || (minus_allowed && text.front() == '-'))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // This refuses both an empty text and a sign with nothing after it.
  if (text.empty()) return std::nullopt;
  std::int64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
    // Stopping here keeps a long run of digits from overflowing v. The limit is one above the
    // maximum so that the lowest negative value gets through: for int16_t, "-32768" reaches 32768
    // here and is negated afterwards.
    if (v > std::int64_t{std::numeric_limits<T>::max()} + 1) return std::nullopt;
  }
  if (negative) v = -v;
  // Catches the one extra value the loop lets pass, such as 32768 without a minus or 256 for
  // uint8_t.
  if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return std::nullopt;
  return static_cast<T>(v);
}

// "Accent1" to "Accent6", optionally after "P% - ".
std::optional<Style> accent_style(std::string_view name, const Style& base) {
  std::optional<std::int16_t> percent;
  std::string_view rest = name;
  // For "40% - Accent3" the separator is found at 2, so percent is 40 and the rest, four
  // characters further on, is "Accent3".
  if (const auto sep = name.find("% - "); sep != std::string_view::npos) {
    percent = small_number<std::int16_t>(name.substr(0, sep), true);
    rest = name.substr(sep + 4);
  }
  constexpr std::string_view word = "Accent";
  if (!rest.starts_with(word)) return std::nullopt;
  const auto n = small_number<std::uint8_t>(rest.substr(word.size()), false);
  if (!n || *n < 1 || *n > 6) return std::nullopt;
  // Accents 1 to 6 are theme colours 4 to 9; Accent3 gives 6.
  const auto index = static_cast<std::uint8_t>(*n + 3);
  Style st = base;
  if (!percent) {
    solid_fill(st, Color::theme(index, 0));
    st.font.color = Color::theme(0, 0);
    return st;
  }
  // The lower the percentage, the lighter the fill: 40% gives 1000 - 400 = 600. Percentages above
  // 100 end at tint 0 and negative ones at 1000, so the result fits the narrower type below.
  const int tint = std::clamp(1000 - 10 * int{*percent}, 0, 1000);
  solid_fill(st, Color::theme(index, static_cast<std::int16_t>(tint)));
  // Light fills below 60% take theme colour 1 for the text; from 60% up the text has theme colour
  // 0, as on a full accent.
  st.font.color = Color::theme(*percent < 60 ? 1 : 0, 0);
  return st;
}

}  // namespace

// The table is tried first, then the accent form. A name that fits neither gives none, which the
// caller must handle.
std::optional<Style> builtin_cell_style(std::string_view name, const Theme& theme, const Style& base) {
  for (const Builtin& b : builtins)
    if (b.name == name) return build(b, theme, base);
  return accent_style(name, base);
}

// The comparison is exact, so "comma" in lower case is not recognised.
bool number_format_only(std::string_view name) {
  return std::find(std::begin(number_format_styles), std::end(number_format_styles), name) !=
         std::end(number_format_styles);
}

}  // namespace quorvane::cmd::format

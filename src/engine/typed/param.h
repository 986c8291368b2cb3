// Param and Needs: the typed parameter rows and the permission column of a command's row.
#pragma once

#include <cstdint>
#include <limits>
#include <span>
#include <string_view>

namespace quorvane {

// What a parameter holds, and how its JSON value is read (engine/cmd/README.md lists the rules
// for each kind: what a value of the wrong JSON type means, what is refused).
enum class ParamKind : std::uint8_t {
  Targets,  // "range" (else "cell") and "sheet": the sheet and ranges a command works on
  Range,    // one A1 range, optionally naming the command's sheet
  SheetRange,  // one A1 range on any sheet: "Sheet2!A1:C9", or on the active sheet without a name
  Sheet,    // a sheet name (letter case ignored) or index
  Cell,     // one A1 cell, optionally naming the command's sheet
  Rows,     // whole rows, a list such as "2:2,4:5"
  Cols,     // whole columns, a list such as "B:B,D:F"
  Whole,    // a whole number from 0 to 4,294,967,295
  Integer,  // a whole number of either sign, written without fraction or exponent
  Number,   // any number
  Flag,     // true or false
  Word,     // one of a fixed list of words (letter case significant)
  Text,     // any text
  Colour,   // "#RRGGBB", "none"/"auto"/"automatic", or {theme, tint}
  Style,    // a partial cell style: {font?, fill?, borders?, align?, numFmt?, protection?}
  Object,   // a JSON object, handed over as it is
  Array,    // a JSON array, handed over as it is
  Texts,    // a JSON array of texts
  Numbers,  // a JSON array of numbers
  Json,     // any JSON value, handed over as it is
};

// One parameter of a command: built with the constructors below, then narrowed with the
// modifiers, all at compile time, e.g. `number("size").needed().within(1, 409, "...")`.
struct Param {
  std::string_view name;
  ParamKind kind = ParamKind::Json;
  bool required = false;
  std::span<const std::string_view> words{};  // Word: the accepted words, in the order shown
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  // Bounds: when set, a number outside them is refused with this plain message; when empty, with
  // the invalid-parameters error; clamp_ takes the number to the nearer bound instead.
  std::string_view outside{};
  bool clamp_ = false;
  bool numbers = false;            // Word: a JSON number is accepted besides the words
  std::string_view unknown{};      // Word: the refusal of an unknown word, "{}" standing for it
  std::string_view fallback{};     // Word, Text: the value when absent
  double number_fallback = std::numeric_limits<double>::quiet_NaN();  // Whole, Number
  bool has_number_fallback = false;
  // Cell, Range: a sheet named in the text picks the command's sheet when no `sheet` is given.
  bool picks_sheet_ = false;

  constexpr Param needed() const {
    Param p = *this;
    p.required = true;
    return p;
  }
  constexpr Param or_(std::string_view value) const {
    Param p = *this;
    p.fallback = value;
    return p;
  }
  constexpr Param or_(double value) const {
    Param p = *this;
    p.number_fallback = value;
    p.has_number_fallback = true;
    return p;
  }
  // Refuses numbers outside lo..hi: with `message` as a plain message, else as invalid parameters.
  constexpr Param within(double lo, double hi, std::string_view message = {}) const {
    Param p = *this;
    p.min = lo;
    p.max = hi;
    p.outside = message;
    return p;
  }
  // Takes numbers outside lo..hi to the nearer bound.
  constexpr Param clamped(double lo, double hi) const {
    Param p = within(lo, hi);
    p.clamp_ = true;
    return p;
  }
  // A Word whose refusal of an unknown word is a fixed text of its own ("unknown sample `{}`");
  // without one, the refusal every enumeration gives.
  constexpr Param refusing(std::string_view text) const {
    Param p = *this;
    p.unknown = text;
    return p;
  }
  // A Word that also takes a JSON number (bounded by within or clamped).
  constexpr Param or_number() const {
    Param p = *this;
    p.numbers = true;
    return p;
  }
  // A Cell or Range whose sheet prefix picks the sheet the command works on (when the row has no
  // targets and the caller gave no `sheet`), instead of having to name that sheet.
  constexpr Param picks_sheet() const {
    Param p = *this;
    p.picks_sheet_ = true;
    return p;
  }
  bool has_bounds() const { return min > -std::numeric_limits<double>::infinity() || max < std::numeric_limits<double>::infinity(); }
};

// The constructors of parameter rows, one per kind, used as `param::text("name")`.
namespace param {

constexpr Param targets() { return Param{.name = "range", .kind = ParamKind::Targets}; }
constexpr Param range(std::string_view name) { return Param{.name = name, .kind = ParamKind::Range}; }
constexpr Param sheet_range(std::string_view name) { return Param{.name = name, .kind = ParamKind::SheetRange}; }
constexpr Param sheet(std::string_view name = "sheet") { return Param{.name = name, .kind = ParamKind::Sheet}; }
constexpr Param cell(std::string_view name) { return Param{.name = name, .kind = ParamKind::Cell}; }
constexpr Param rows(std::string_view name = "rows") { return Param{.name = name, .kind = ParamKind::Rows}; }
constexpr Param cols(std::string_view name = "cols") { return Param{.name = name, .kind = ParamKind::Cols}; }
constexpr Param whole(std::string_view name) { return Param{.name = name, .kind = ParamKind::Whole}; }
constexpr Param integer(std::string_view name) { return Param{.name = name, .kind = ParamKind::Integer}; }
constexpr Param number(std::string_view name) { return Param{.name = name, .kind = ParamKind::Number}; }
constexpr Param flag(std::string_view name) { return Param{.name = name, .kind = ParamKind::Flag}; }
constexpr Param word(std::string_view name, std::span<const std::string_view> words) {
  return Param{.name = name, .kind = ParamKind::Word, .words = words};
}
constexpr Param text(std::string_view name) { return Param{.name = name, .kind = ParamKind::Text}; }
constexpr Param colour(std::string_view name) { return Param{.name = name, .kind = ParamKind::Colour}; }
constexpr Param style(std::string_view name) { return Param{.name = name, .kind = ParamKind::Style}; }
constexpr Param object(std::string_view name) { return Param{.name = name, .kind = ParamKind::Object}; }
constexpr Param array(std::string_view name) { return Param{.name = name, .kind = ParamKind::Array}; }
constexpr Param texts(std::string_view name) { return Param{.name = name, .kind = ParamKind::Texts}; }
constexpr Param numbers(std::string_view name) { return Param{.name = name, .kind = ParamKind::Numbers}; }
constexpr Param any(std::string_view name) { return Param{.name = name, .kind = ParamKind::Json}; }

}  // namespace param

// What a command needs allowed on a protected sheet (the flags of its sheet protection) or a
// protected workbook, checked by the bus before the handler runs.
enum class Need : std::uint16_t {
  FormatCells = 1 << 0,
  FormatColumns = 1 << 1,
  FormatRows = 1 << 2,
  InsertColumns = 1 << 3,
  InsertRows = 1 << 4,
  DeleteColumns = 1 << 5,
  DeleteRows = 1 << 6,
  Sort = 1 << 7,
  AutoFilter = 1 << 8,
  EditObjects = 1 << 9,  // charts, pictures and shapes: no protected sheet allows it
  Structure = 1 << 10,   // sheets added, removed, renamed, moved, hidden: a protected workbook refuses
};

class Needs {
 public:
  constexpr Needs() = default;
  constexpr Needs(Need n) : bits_(static_cast<std::uint16_t>(n)) {}
  constexpr bool has(Need n) const { return (bits_ & static_cast<std::uint16_t>(n)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr Needs operator|(Need n) const { return Needs(static_cast<std::uint16_t>(bits_ | static_cast<std::uint16_t>(n))); }
  constexpr std::uint16_t bits() const { return bits_; }

 private:
  constexpr explicit Needs(std::uint16_t bits) : bits_(bits) {}
  std::uint16_t bits_ = 0;
};

constexpr Needs operator|(Need a, Need b) { return Needs(a) | b; }

inline constexpr Needs no_needs{};

// The words of a need as callers see them ("formatCells", "structure"), in bit order.
std::string_view need_name(Need n);
inline constexpr Need all_needs[] = {Need::FormatCells,   Need::FormatColumns, Need::FormatRows, Need::InsertColumns,
                                     Need::InsertRows,    Need::DeleteColumns, Need::DeleteRows, Need::Sort,
                                     Need::AutoFilter,    Need::EditObjects,   Need::Structure};

}  // namespace quorvane

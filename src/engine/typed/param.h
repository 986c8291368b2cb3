// Param and Needs: the typed parameter rows and the permission column of a command's row.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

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
  Word,     // one of a fixed list of words, matched and refused as the row's policy says
  Text,     // any text
  Colour,   // "#RRGGBB", "none"/"auto"/"automatic", or {theme, tint}
  Style,    // a partial cell style: {font?, fill?, borders?, align?, numFmt?, protection?}
  Object,   // a JSON object, handed over as it is
  Array,    // a JSON array, handed over as it is
  Texts,    // a JSON array of texts
  Numbers,  // a JSON array of numbers
  Column,   // a column of a block: its letters ("C", "$C"), an offset from the block's first column, or a header name
  Records,  // a list of items, each an object read by the row's member rows (or a value of its first member)
  Json,     // any JSON value, handed over as it is
};

// How a Word matches what the caller wrote: exactly, with letter case ignored, or also with
// spaces, apostrophes, hyphens and underscores left out ("Move and size" reads as moveAndSize).
// `Letters` keeps only ASCII letters and digits ("t-Test: Paired" reads as ttestpaired). A text
// with nothing left to compare reads as absent under every fold but the exact one.
enum class Fold : std::uint8_t { Exact, Case, Loose, Letters };

// What a Word does with a text that is none of its words: refuses it (in its command's own text,
// else in the one wording every enumeration shares); takes it as absent, so that the row's
// fallback (or nothing) applies; or takes it as an enumerator that has no word, for which the
// command does nothing (a border preset it does not know draws no line).
enum class Unknown : std::uint8_t { Refused, Default, Ignored };

// How a Word's own refusal shows the caller's text in place of its "{}": as given; with ASCII
// letters lowered; trimmed of blanks; trimmed and lowered; or lowered with every space, "_" and
// "-" left out (the form the word was compared in).
enum class Quote : std::uint8_t { Given, Lowered, Trimmed, TrimmedLowered, Squeezed };

// A command's own refusal of a text that is none of its words ("unknown operator `{}`"); callers
// and scripts compare these texts, so a command that has one keeps it. Empty: the one wording
// every other enumeration shares.
struct WordRefusal {
  std::string_view text{};
  Quote quote = Quote::Given;
};

// The enumeration a Word is bound to, told apart by the address of its tag (one per type).
template <class E>
inline constexpr char word_tag = 0;

namespace detail {
// Called where a table or row is written wrong; in a constant expression it stops the build.
void word_table_fault(const char* what);
}  // namespace detail

// One word of an enumeration, bound to its enumerator.
template <class E>
struct WordOf {
  E value;
  std::string_view word;
};

// An enumeration's words, each bound to its enumerator, in the order callers see them. A word
// row lists them (`param::word("order", sort_orders)`) and its handler reads the enumerator back
// (`p.choice<SortOrder>("order")`), so a word and its meaning are written once, side by side, and
// a handler switches on enumerators: a misspelt one does not compile.
template <class E, std::size_t N>
struct Choices {
  static_assert(std::is_enum_v<E>);
  std::array<std::string_view, N> words{};
  std::array<std::int64_t, N> codes{};

  constexpr E value(std::size_t i) const { return static_cast<E>(codes[i]); }
  // The enumerator of a word, letter case counting; none for another text.
  constexpr std::optional<E> find(std::string_view word) const {
    for (std::size_t i = 0; i < N; ++i)
      if (words[i] == word) return value(i);
    return std::nullopt;
  }
  // The word of an enumerator the table holds.
  constexpr std::string_view operator[](E e) const {
    for (std::size_t i = 0; i < N; ++i)
      if (codes[i] == static_cast<std::int64_t>(e)) return words[i];
    detail::word_table_fault("an enumerator without a word");
    return {};
  }
};

// The table of an enumeration's words, checked while it is built: no word twice. Two words may
// mean one enumerator ("comments" and "notes"); the first is the one written for it.
template <class E, std::size_t N>
consteval Choices<E, N> choices(const WordOf<E> (&rows)[N]) {
  Choices<E, N> out;
  for (std::size_t i = 0; i < N; ++i) {
    for (std::size_t j = 0; j < i; ++j)
      if (rows[j].word == rows[i].word) detail::word_table_fault("a word written twice");
    out.words[i] = rows[i].word;
    out.codes[i] = static_cast<std::int64_t>(rows[i].value);
  }
  return out;
}

// Keys of which a call must give at least one (a value of its row's kind), and the refusal when
// it gives none: "missing `format` or `code`". Empty text: "missing `{first key}`".
struct OneOf {
  std::array<std::string_view, 3> keys{};  // the places left empty are no key
  std::string_view missing{};
};

// Another spelling callers may write for one of a Word's words ("maximize" for max).
struct Synonym {
  std::string_view spelling;
  std::string_view word;
};

// One parameter of a command: built with the constructors below, then narrowed with the
// modifiers, all at compile time, e.g. `number("size").needed().within(1, 409, "...")`.
struct Param {
  std::string_view name;
  ParamKind kind = ParamKind::Json;
  bool required = false;
  std::span<const std::string_view> words{};  // Word: the accepted words, in the order shown
  // Word bound to an enumeration: each word's enumerator, and the enumeration's tag.
  std::span<const std::int64_t> codes{};
  const void* bound = nullptr;
  double min = -std::numeric_limits<double>::infinity();
  double max = std::numeric_limits<double>::infinity();
  // Bounds: when set, a number outside them is refused with this plain message; when empty, with
  // the invalid-parameters error; clamp_ takes the number to the nearer bound instead.
  std::string_view outside{};
  bool clamp_ = false;
  bool numbers = false;            // Word: a JSON number is accepted besides the words
  bool flags = false;              // Word: a JSON true or false is accepted besides the words
  Fold fold = Fold::Exact;         // Word: how a text is matched against the words
  Unknown unknown = Unknown::Refused;  // Word: what a text that is none of the words means
  std::string_view unknown_means{};    // Word, Unknown::Default: the word an unknown text stands for (else absent)
  std::int64_t ignored_code = 0;       // Word, Unknown::Ignored: the enumerator an unknown text stands for
  bool empty_ignored_ = false;         // Word, Unknown::Ignored: an empty text stands for it untold
  std::span<const Synonym> synonyms{};  // Word: other spellings, each standing for one of the words
  WordRefusal refusal{};               // Word, Unknown::Refused: the command's own refusal text, if any
  // Word, Unknown::Default or Ignored: what the command does instead with an unknown text, as its
  // warning tells it ("sorted ascending"); empty: said from the policy ("used asc").
  std::string_view told{};
  std::string_view fallback{};     // Word, Text: the value when absent
  double number_fallback = std::numeric_limits<double>::quiet_NaN();  // Whole, Number
  bool has_number_fallback = false;
  // Cell, Range: a sheet named in the text picks the command's sheet when no `sheet` is given.
  bool picks_sheet_ = false;
  // Other keys the caller may write instead of `name`; the first key holding a value of the
  // parameter's kind wins, `name` first.
  std::array<std::string_view, 2> aliases{};
  // Flag: true also for a non-zero number and the texts "1" and "true" in any letter case (any
  // other value is false). Number: also a text holding a number, percent signs dropped ("95%" is
  // 95). Whole: also decimal digits written as text, one "+" allowed ("+46").
  bool lenient_ = false;
  std::span<const Param> members{};  // Records: how each item's keys are read
  // Records, Texts: a text given alone stands for a list of that one item.
  bool one_ = false;
  // Records: an object given alone stands for a list of that one item.
  bool object_ = false;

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
  // A bound Word's fallback, named by its enumerator.
  template <class E>
    requires std::is_enum_v<E>
  constexpr Param or_(E value) const {
    return or_(word_of(value));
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
  // A Word matched with letter case ignored.
  constexpr Param folded() const {
    Param p = *this;
    p.fold = Fold::Case;
    return p;
  }
  // A Word matched with letter case, spaces, apostrophes, hyphens and underscores ignored.
  constexpr Param loosely() const {
    Param p = *this;
    p.fold = Fold::Loose;
    return p;
  }
  // A Word matched on its letters and digits alone, letter case ignored.
  constexpr Param by_letters() const {
    Param p = *this;
    p.fold = Fold::Letters;
    return p;
  }
  // A Word that also takes true or false (asked with Params::flag).
  constexpr Param or_flag() const {
    Param p = *this;
    p.flags = true;
    return p;
  }
  // A Word whose unknown texts mean the default (the fallback, or none) instead of a refusal.
  constexpr Param unknown_as_default() const {
    Param p = *this;
    p.unknown = Unknown::Default;
    return p;
  }
  // A Word whose unknown texts mean one of its words, which may differ from the fallback of an
  // absent value ("none" when absent, "other" for a text that is no operation).
  constexpr Param unknown_as(std::string_view word) const {
    Param p = unknown_as_default();
    p.unknown_means = word;
    return p;
  }
  template <class E>
    requires std::is_enum_v<E>
  constexpr Param unknown_as(E value) const {
    return unknown_as(word_of(value));
  }
  // A bound Word whose unknown texts stand for `nothing`, an enumerator without a word of its own
  // that the handler does nothing for; a missing value is still the fallback.
  template <class E>
    requires std::is_enum_v<E>
  constexpr Param unknown_ignored(E nothing) const {
    Param p = *this;
    if (bound != &word_tag<E>) detail::word_table_fault("a word row asked for another enumeration");
    for (std::size_t i = 0; i < words.size(); ++i)
      if (codes[i] == static_cast<std::int64_t>(nothing)) detail::word_table_fault("an ignored word that callers can name");
    p.unknown = Unknown::Ignored;
    p.ignored_code = static_cast<std::int64_t>(nothing);
    return p;
  }
  // An ignoring Word whose empty text names nothing, so nothing was taken in its place and no
  // warning tells of it (an empty category lists no function, as asked).
  constexpr Param empty_ignored() const {
    Param p = *this;
    if (p.unknown != Unknown::Ignored) detail::word_table_fault("an empty text ignored by a word row that ignores nothing");
    p.empty_ignored_ = true;
    return p;
  }
  // A Word whose unknown texts are refused with the command's own text, the caller's text shown in
  // place of "{}" as `quote` says: `refusing("unknown order `{}` (asc|desc|none)", Quote::Lowered)`.
  constexpr Param refusing(std::string_view text, Quote quote = Quote::Given) const {
    Param p = *this;
    p.refusal = WordRefusal{text, quote};
    return p;
  }
  // A Word whose unknown texts are taken (as the default, or as doing nothing), with what the
  // command then does in the caller's words, for the warning that names the text it did not know:
  // `telling("sorted ascending")` gives "unknown order `descending`: sorted ascending (asc, desc)".
  constexpr Param telling(std::string_view instead) const {
    Param p = *this;
    p.told = instead;
    return p;
  }
  // A Word that takes other spellings of its words.
  constexpr Param with_synonyms(std::span<const Synonym> list) const {
    Param p = *this;
    p.synonyms = list;
    return p;
  }
  // Another key that holds the same parameter (at most two).
  constexpr Param alias(std::string_view key) const {
    Param p = *this;
    if (p.aliases[0].empty()) p.aliases[0] = key;
    else p.aliases[1] = key;
    return p;
  }
  // A Flag or Number that also reads the texts callers type for it (see lenient_).
  constexpr Param lenient() const {
    Param p = *this;
    p.lenient_ = true;
    return p;
  }
  // Records, Texts: a text given alone stands for a list of one.
  constexpr Param or_one() const {
    Param p = *this;
    p.one_ = true;
    return p;
  }
  // Records: an object given alone stands for a list of one.
  constexpr Param or_object() const {
    Param p = *this;
    p.object_ = true;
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
  // The word of an enumerator of the enumeration this Word is bound to.
  template <class E>
  constexpr std::string_view word_of(E value) const {
    if (bound != &word_tag<E>) detail::word_table_fault("a word row asked for another enumeration");
    for (std::size_t i = 0; i < words.size(); ++i)
      if (codes[i] == static_cast<std::int64_t>(value)) return words[i];
    detail::word_table_fault("an enumerator without a word");
    return {};
  }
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
// A word bound to an enumeration: its words and their enumerators come from one table.
template <class E, std::size_t N>
constexpr Param word(std::string_view name, const Choices<E, N>& table) {
  return Param{.name = name, .kind = ParamKind::Word, .words = table.words, .codes = table.codes, .bound = &word_tag<E>};
}
constexpr Param text(std::string_view name) { return Param{.name = name, .kind = ParamKind::Text}; }
constexpr Param colour(std::string_view name) { return Param{.name = name, .kind = ParamKind::Colour}; }
constexpr Param style(std::string_view name) { return Param{.name = name, .kind = ParamKind::Style}; }
constexpr Param object(std::string_view name) { return Param{.name = name, .kind = ParamKind::Object}; }
constexpr Param array(std::string_view name) { return Param{.name = name, .kind = ParamKind::Array}; }
constexpr Param texts(std::string_view name) { return Param{.name = name, .kind = ParamKind::Texts}; }
constexpr Param numbers(std::string_view name) { return Param{.name = name, .kind = ParamKind::Numbers}; }
constexpr Param column(std::string_view name) { return Param{.name = name, .kind = ParamKind::Column}; }
// A list of items, each read by `members` (the first member also reads an item given as a text).
constexpr Param records(std::string_view name, std::span<const Param> members) {
  return Param{.name = name, .kind = ParamKind::Records, .members = members};
}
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
  EditObjects = 1 << 9,  // charts, pictures, shapes and reports: no protected sheet allows it
  Structure = 1 << 10,   // sheets added, removed, renamed, moved, hidden: a protected workbook refuses
  // The cell the command writes is unlocked, or lies in an allow-edit range the session opened:
  // for a change the edit's own check does not see (a link, a picture in a cell) or that must be
  // refused before anything is read. On whole lines: every line and every cell in them unlocked.
  UnlockedCells = 1 << 11,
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
inline constexpr Need all_needs[] = {Need::FormatCells, Need::FormatColumns, Need::FormatRows,  Need::InsertColumns,
                                     Need::InsertRows,  Need::DeleteColumns, Need::DeleteRows,  Need::Sort,
                                     Need::AutoFilter,  Need::EditObjects,   Need::Structure,   Need::UnlockedCells};

}  // namespace quorvane

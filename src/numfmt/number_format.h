// NumberFormat: a parsed number-format code with up to four sections of tokens.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/date.h"
#include "numfmt/render/out.h"

namespace quorvane {

// Date and time parts; the order is fixed.
enum class DtPart : std::uint8_t {
  Year,
  Month,
  Minute,
  Day,
  Hour,
  Second,
  SubSecond,  // count = number of decimals
  ElapsedHours,
  ElapsedMinutes,
  ElapsedSeconds,
  AmPm,
  AP,
};

enum class CondOp : std::uint8_t { Eq, Ne, Lt, Le, Gt, Ge };

struct Condition {
  CondOp op = CondOp::Eq;
  double value = 0;
  // NaN makes every comparison false except "<>".
  bool holds(double x) const;
  bool operator==(const Condition&) const = default;
};

// A section colour: one of eight names, or a palette index from 1 to 56. The enumerators are
// unscoped so that they read FmtColor::Red and FmtColor::Indexed.
struct FmtColor {
  enum Name : std::uint8_t { Black, Blue, Cyan, Green, Magenta, Red, White, Yellow, Indexed };
  Name name = Name::Black;
  std::uint8_t index = 0;  // 1..56 when name is Indexed, else 0
  bool operator==(const FmtColor&) const = default;
};

enum class SectionKind : std::uint8_t { Number, Date, Text, General };

// One token of a section (FmtTok, apart from the formula lexer's Tok: both live in this namespace).
struct FmtTok {
  struct Lit {
    std::string text;
    bool operator==(const Lit&) const = default;
  };
  struct Digit {
    char ch = '0';  // '0', '#' or '?'
    bool operator==(const Digit&) const = default;
  };
  struct Point {
    bool operator==(const Point&) const = default;
  };
  struct Comma {
    bool operator==(const Comma&) const = default;
  };
  struct Percent {
    bool operator==(const Percent&) const = default;
  };
  struct Exp {
    bool upper = true;  // "E" rather than "e"
    bool plus = true;   // "+" rather than "-"
    bool operator==(const Exp&) const = default;
  };
  struct Slash {
    bool operator==(const Slash&) const = default;
  };
  struct Denom {
    std::string digits;
    bool operator==(const Denom&) const = default;
  };
  struct Fill {
    char32_t ch = ' ';
    bool operator==(const Fill&) const = default;
  };
  struct At {
    bool operator==(const At&) const = default;
  };
  struct General {
    bool operator==(const General&) const = default;
  };
  struct Dt {
    DtPart part = DtPart::Year;
    std::uint8_t count = 1;  // letters written, capped at 255
    char first = 0;          // AP only: the two letters as written
    char second = 0;
    bool operator==(const Dt&) const = default;
  };
  using Variant = std::variant<Lit, Digit, Point, Comma, Percent, Exp, Slash, Denom, Fill, At, General, Dt>;

  Variant v;

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(v);
  }
  template <class T>
  const T* get() const {
    return std::get_if<T>(&v);
  }
  template <class T>
  T* get() {
    return std::get_if<T>(&v);
  }
  // What the token shows when it is taken literally (empty for fill, "@", "General", dates).
  std::string literal_text() const;
  bool operator==(const FmtTok&) const = default;
};

// Appends literal text, merging with a trailing literal; empty text adds nothing.
void push_lit(std::vector<FmtTok>& tokens, std::string_view text);

// The tokenizer's output for one section.
struct Raw {
  std::vector<FmtTok> tokens;
  std::optional<Condition> condition;
  std::optional<FmtColor> color;
};

struct Section {
  std::vector<FmtTok> tokens;
  std::optional<Condition> condition;
  std::uint32_t scale = 0;    // divide by 1000 per scaling comma
  std::uint32_t percent = 0;  // multiply by 100 per percent sign
  std::optional<FmtColor> color;
  bool thousands = false;
  bool has_text_placeholder = false;
  bool has_digits = false;
  bool exponent = false;
  bool fraction = false;
  bool has_fill = false;
  SectionKind kind = SectionKind::Number;
  // A date section that also holds "0" or "#" placeholders other than fractions of a second
  // ("mm###"): cells show the placeholders as text, TEXT refuses the code.
  bool digits_beside_dates = false;
};

// Section text to tokens, condition and colour.
Raw tokenize(std::string_view text);
// Decides the section's kind and settings and rewrites its tokens for that kind.
Section analyze(Raw raw);
// Splits a code into 1 to 4 section texts and parses each.
std::vector<Section> parse_sections(std::string_view code);

struct Formatted {
  std::string text;
  std::optional<FillMark> fill;
  std::optional<FmtColor> color;
  bool numeric = false;  // the text came from formatting a number through the format
};

struct FormattedNumber {
  Formatted formatted;
  bool overflow = false;  // a date section could not show the number
};

// A parsed, shared, immutable format code. Copies share one parsed form.
class NumberFormat {
 public:
  struct Inner {
    std::string code;  // as given, untrimmed
    bool is_general = true;
    std::vector<Section> sections;
    std::uint32_t numeric_sections = 0;
    std::optional<std::size_t> text_section;
  };

  // The General format.
  NumberFormat();
  // Never fails: whatever is not understood becomes literal text or is dropped.
  static NumberFormat parse(std::string_view code);

  bool is_general() const { return inner_->is_general; }
  bool is_date() const;
  const std::string& code() const { return inner_->code; }
  const std::vector<Section>& sections() const { return inner_->sections; }
  std::uint32_t numeric_sections() const { return inner_->numeric_sections; }
  std::optional<std::size_t> text_section() const { return inner_->text_section; }
  const Inner& inner() const { return *inner_; }

  // Whose rules show the number: a cell's display or the TEXT function. They differ in two
  // places. General's minus sign takes one of its 11 characters in a cell and comes on top of
  // them in TEXT (TEXT(-1/3, "General") is -0.333333333). A fraction in a cell is the last
  // convergent whose denominator fits, as saved workbooks show; TEXT takes the closest fraction
  // that fits (TEXT(3.14159, "# ??/??") is 3 14/99).
  enum class Reader : bool { Cell, Text };

  // The number path of format_value; `overflow` tells a date that could not be shown.
  FormattedNumber format_number(double x, DateSystem sys, Reader reader = Reader::Cell) const;

 private:
  explicit NumberFormat(std::shared_ptr<const Inner> inner) : inner_(std::move(inner)) {}
  std::shared_ptr<const Inner> inner_;
};

}  // namespace quorvane

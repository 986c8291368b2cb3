// formula::decode: the parsed-expression tokens of a legacy formula (with their trailing array
// data) into a formula tree, or a short reason why it cannot be read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/value.h"
#include "formats/xls/links.h"
#include "formula/ast.h"

namespace quorvane::xls::formula {

// Cell: ordinary and array formulas; Shared: a shared formula decoded at the cell using it;
// Name: a defined name (decoded at A1).
enum class Mode : std::uint8_t { Cell, Shared, Name };

constexpr std::size_t max_depth = 256;
constexpr std::size_t max_tokens = 16'384;

// A contiguous view of formula bytes with a read position; never reads past its end.
class Bytes {
 public:
  explicit Bytes(std::string_view b) : b_(b) {}
  std::size_t left() const { return b_.size() - pos_; }
  std::size_t position() const { return pos_; }
  bool has(std::size_t n) const { return left() >= n; }
  // Callers check has() first.
  std::uint8_t u8() { return static_cast<std::uint8_t>(b_[pos_++]); }
  std::uint16_t u16();
  std::uint32_t u32();
  double f64();
  void skip(std::size_t n) { pos_ += n; }
  // n characters, one or two bytes each; "truncated formula" without moving when short.
  Result<std::string, std::string> chars(std::size_t n, bool two_byte);

 private:
  std::string_view b_;
  std::size_t pos_ = 0;
};

struct Function {
  const char* name;
  std::optional<std::uint8_t> count;  // none: the count varies
};

// The built-in function of an index, or none.
std::optional<Function> function(std::uint16_t index);
// The cell error of a BIFF error code; unknown codes read as #N/A.
CellError cell_error(std::uint8_t code);
// An add-in function's name without "_xlfn." or "_xlws.", ASCII letters upper-cased.
std::string function_name(std::string_view text);

Result<Expr, std::string> decode(std::string_view rgce, std::string_view extra, std::uint32_t base_row,
                                 std::uint32_t base_col, Mode mode, const Links& links);

}  // namespace quorvane::xls::formula

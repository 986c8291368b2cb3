// formula::decode over an explicit operand stack (input depth never reaches the native stack),
// with the reference, name, function, attribute and array-constant rules of legacy tokens.
#include "formats/xls/formula.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <variant>
#include <vector>

#include "core/text.h"
#include "formats/xls/records.h"

namespace quorvane::xls::formula {
namespace {

using Reason = std::string;

constexpr std::size_t max_operands = 16'384;
constexpr std::size_t max_array_cells = 65'536;

struct Item {
  Expr expr;
  std::size_t depth;
};

std::optional<CellError> known_error(std::uint8_t code) {
  switch (code) {
    case 0x00: case 0x07: case 0x0F: case 0x17: case 0x1D: case 0x24: case 0x2A: case 0x2B: return cell_error(code);
    default: return std::nullopt;
  }
}

bool finite(double x) { return std::isfinite(x); }

// One corner: the stored row and column word, with the relative rule of RefN and AreaN.
RefAnchor anchor(std::uint16_t row, std::uint16_t col_word, bool offsets, std::uint32_t base_row,
                 std::uint32_t base_col) {
  RefAnchor a;
  const bool rel_row = (col_word & 0x8000) != 0;
  const bool rel_col = (col_word & 0x4000) != 0;
  std::uint32_t r = row;
  std::uint32_t c = col_word & 0xFF;
  if (offsets && rel_row) r = (r + base_row) % 65536;
  if (offsets && rel_col) c = (c + base_col) % 256;
  a.row = r;
  a.col = c;
  a.row_abs = !rel_row;
  a.col_abs = !rel_col;
  return a;
}

RefKind area(const RefAnchor& a, const RefAnchor& b) {
  if (a.row == 0 && b.row == 65535) return RefKind{RefKind::Cols{a.col, b.col, a.col_abs, b.col_abs}};
  if (a.col == 0 && b.col == 255) return RefKind{RefKind::Rows{a.row, b.row, a.row_abs, b.row_abs}};
  return RefKind{RefKind::Range{a, b}};
}

struct Missing {};   // a 3-D reference to a sheet that does not exist: "#REF!"
struct External {};  // a reference into another workbook
using Selection = std::variant<SheetSel, Missing, External, Reason>;

Selection sheet_sel(const Links& links, std::uint16_t ixti) {
  if (ixti >= links.xti.size()) return Reason("reference to a missing sheet link");
  const Xti& x = links.xti[ixti];
  if (x.supbook >= links.supbooks.size()) return Reason("reference to a missing workbook link");
  if (!links.supbooks[x.supbook].is_self) return External{};
  const auto first = static_cast<std::int16_t>(x.first_sheet);
  const auto last = static_cast<std::int16_t>(x.last_sheet);
  const auto n = static_cast<std::int64_t>(links.sheet_names.size());
  if (first < 0 || last < 0 || first >= n || last >= n) return Missing{};
  if (first == last) return SheetSel::sheet(links.sheet_names[static_cast<std::size_t>(first)]);
  return SheetSel::span(links.sheet_names[static_cast<std::size_t>(first)],
                        links.sheet_names[static_cast<std::size_t>(last)]);
}

class Decoder {
 public:
  Decoder(std::string_view rgce, std::string_view extra, std::uint32_t row, std::uint32_t col, Mode mode,
          const Links& links)
      : t_(rgce), x_(extra), row_(row), col_(col), mode_(mode), links_(links) {}

  Result<Expr, Reason> run();

 private:
  std::optional<Reason> token(std::uint8_t b);
  std::optional<Reason> push_leaf(Expr e) {
    st_.push_back({std::move(e), 1});
    return std::nullopt;
  }
  // A node over operands of the given depths: deeper than the limit is refused.
  std::optional<Reason> push(Expr e, std::size_t operand_depth) {
    if (operand_depth + 1 > max_depth) return Reason("formula nested too deeply");
    st_.push_back({std::move(e), operand_depth + 1});
    return std::nullopt;
  }
  // The top n operands in push order, or none when fewer are waiting.
  std::optional<std::vector<Expr>> pop(std::size_t n, std::size_t& depth) {
    if (st_.size() < n) return std::nullopt;
    std::vector<Expr> out;
    out.reserve(n);
    depth = 0;
    for (std::size_t i = st_.size() - n; i < st_.size(); ++i) {
      depth = std::max(depth, st_[i].depth);
      out.push_back(std::move(st_[i].expr));
    }
    st_.resize(st_.size() - n);
    return out;
  }
  std::optional<Reason> call(std::string name, std::size_t argc);
  std::optional<Reason> array_constant();

  Bytes t_;
  Bytes x_;
  std::uint32_t row_;
  std::uint32_t col_;
  Mode mode_;
  const Links& links_;
  std::vector<Item> st_;
};

std::optional<Reason> Decoder::call(std::string name, std::size_t argc) {
  std::size_t depth = 0;
  auto args = pop(argc, depth);
  if (!args) return Reason("malformed formula (argument missing)");
  return push(Expr::func(std::move(name), std::move(*args)), depth);
}

std::optional<Reason> Decoder::array_constant() {
  if (!x_.has(3)) return Reason("truncated formula");
  const std::size_t cols = std::size_t{x_.u8()} + 1;
  const std::size_t rows = std::size_t{x_.u16()} + 1;
  if (cols * rows > max_array_cells) return Reason("array constant too large");
  std::vector<std::vector<Expr>> out(rows);
  for (auto& line : out) {
    line.reserve(cols);
    for (std::size_t c = 0; c < cols; ++c) {
      if (!x_.has(1)) return Reason("truncated formula");
      const std::uint8_t type = x_.u8();
      switch (type) {
        case 0x00:
          if (!x_.has(8)) return Reason("truncated formula");
          x_.skip(8);
          line.push_back(Expr::missing());
          break;
        case 0x01: {
          if (!x_.has(8)) return Reason("truncated formula");
          const double v = x_.f64();
          if (!finite(v)) return Reason("invalid number constant");
          line.push_back(Expr::number(v));
          break;
        }
        case 0x02: {
          if (!x_.has(3)) return Reason("truncated formula");
          const std::uint16_t n = x_.u16();
          const bool wide = (x_.u8() & 1) != 0;
          auto text = x_.chars(n, wide);
          if (!text) return text.error();
          line.push_back(Expr::text(*text));
          break;
        }
        case 0x04:
        case 0x10: {
          if (!x_.has(8)) return Reason("truncated formula");
          const std::uint8_t v = x_.u8();
          x_.skip(7);
          if (type == 0x04) {
            line.push_back(Expr::boolean(v != 0));
          } else {
            const auto e = known_error(v);
            if (!e) return Reason("unknown error constant");
            line.push_back(Expr::error(*e));
          }
          break;
        }
        default: return Reason("unknown array constant value");
      }
    }
  }
  return push_leaf(Expr::array(std::move(out)));
}

std::optional<Reason> Decoder::token(std::uint8_t b) {
  static constexpr std::size_t sizes[0x3E] = {
      0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x00-0x0F
      1, 1, 1, 1, 1, 1, 1, 3, 0, 4, 0, 0, 2, 2, 3, 9,  // 0x10-0x1F
      8, 3, 4, 5, 5, 9, 7, 7, 7, 3, 5, 9, 5, 9, 0, 0,  // 0x20-0x2F
      0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 11, 7, 11};     // 0x30-0x3D
  if (b == 0x01) return Reason("nested shared or array formula reference");
  if (b == 0x02) return Reason("what-if data tables");
  if (b == 0x18) return Reason("natural-language formulas");
  if (b >= 0x3E || sizes[b] == 0) return Reason("unknown formula token");
  if (!t_.has(sizes[b] - 1)) return Reason("truncated formula");

  if (b >= 0x03 && b <= 0x11) {
    static constexpr BinaryOp ops[] = {BinaryOp::Add, BinaryOp::Sub,   BinaryOp::Mul,       BinaryOp::Div,
                                       BinaryOp::Pow, BinaryOp::Concat, BinaryOp::Lt,       BinaryOp::Le,
                                       BinaryOp::Eq,  BinaryOp::Ge,    BinaryOp::Gt,        BinaryOp::Ne,
                                       BinaryOp::Intersect, BinaryOp::Union, BinaryOp::Range};
    std::size_t depth = 0;
    auto operands = pop(2, depth);
    if (!operands) return Reason("malformed formula (operand missing)");
    return push(Expr::binary(ops[b - 0x03], std::move((*operands)[0]), std::move((*operands)[1])), depth);
  }
  if (b >= 0x12 && b <= 0x15) {
    std::size_t depth = 0;
    auto operand = pop(1, depth);
    if (!operand) return Reason("malformed formula (operand missing)");
    Expr& e = (*operand)[0];
    if (b == 0x15) return push(Expr::paren(std::move(e)), depth);
    const UnaryOp op = b == 0x12 ? UnaryOp::Pos : b == 0x13 ? UnaryOp::Neg : UnaryOp::Percent;
    return push(Expr::unary(op, std::move(e)), depth);
  }
  switch (b) {
    case 0x16: return push_leaf(Expr::missing());
    case 0x17: {
      const std::size_t n = t_.u8();
      const bool wide = (t_.u8() & 1) != 0;
      auto text = t_.chars(n, wide);
      if (!text) return text.error();
      return push_leaf(Expr::text(*text));
    }
    case 0x19: {
      const std::uint8_t options = t_.u8();
      const std::uint16_t value = t_.u16();
      if (options & 0x04) {
        const std::size_t table = 2 * (std::size_t{value} + 1);
        if (!t_.has(table)) return Reason("truncated formula");
        t_.skip(table);
      }
      if (options & 0x10) {
        std::size_t depth = 0;
        auto operand = pop(1, depth);
        if (!operand) return Reason("malformed formula (operand missing)");
        return push(Expr::func("SUM", std::move(*operand)), depth);
      }
      return std::nullopt;
    }
    case 0x1C: {
      const auto e = known_error(t_.u8());
      if (!e) return Reason("unknown error constant");
      return push_leaf(Expr::error(*e));
    }
    case 0x1D: return push_leaf(Expr::boolean(t_.u8() != 0));
    case 0x1E: return push_leaf(Expr::number(t_.u16()));
    case 0x1F: {
      const double v = t_.f64();
      if (!finite(v)) return Reason("invalid number constant");
      return push_leaf(Expr::number(v));
    }
    case 0x20:
      t_.skip(7);
      return array_constant();
    case 0x21: {
      const auto f = function(t_.u16());
      if (!f) return Reason("unknown function");
      if (!f->count) return Reason("unknown function argument count");
      return call(f->name, *f->count);
    }
    case 0x22: {
      const std::size_t argc = t_.u8();
      const std::uint16_t word = t_.u16();
      if (word & 0x8000) return Reason("macro sheet commands");
      if ((word & 0x7FFF) == 255) {
        if (argc == 0) return Reason("malformed function call");
        std::size_t depth = 0;
        auto args = pop(argc, depth);
        if (!args) return Reason("malformed formula (argument missing)");
        const auto* name = (*args)[0].as<Expr::Name>();
        if (!name) return Reason("function call through an expression");
        std::string fn = function_name(name->name);
        args->erase(args->begin());
        return push(Expr::func(std::move(fn), std::move(*args)), depth);
      }
      const auto f = function(word & 0x7FFF);
      if (!f) return Reason("unknown function");
      return call(f->name, argc);
    }
    case 0x23: {
      const std::uint32_t n = t_.u32();
      if (n == 0 || n > links_.name_texts.size() || links_.name_texts[n - 1].empty()) {
        return Reason("reference to a missing defined name");
      }
      return push_leaf(Expr::name(links_.name_texts[n - 1]));
    }
    case 0x24:
    case 0x2C: {
      const std::uint16_t r = t_.u16();
      const std::uint16_t c = t_.u16();
      const RefAnchor a = anchor(r, c, b == 0x2C, row_, col_);
      return push_leaf(Expr::ref(Reference{SheetSel::none(), RefKind{RefKind::Cell{a}}}));
    }
    case 0x25:
    case 0x2D: {
      const std::uint16_t r1 = t_.u16(), r2 = t_.u16(), c1 = t_.u16(), c2 = t_.u16();
      const bool n = b == 0x2D;
      return push_leaf(Expr::ref(Reference{SheetSel::none(), area(anchor(r1, c1, n, row_, col_),
                                                                 anchor(r2, c2, n, row_, col_))}));
    }
    case 0x26: {
      t_.skip(6);
      if (!x_.has(2)) return Reason("truncated formula");
      const std::size_t areas = x_.u16();
      if (!x_.has(8 * areas)) return Reason("truncated formula");
      x_.skip(8 * areas);
      return std::nullopt;
    }
    case 0x27:
    case 0x28: t_.skip(6); return std::nullopt;
    case 0x29: t_.skip(2); return std::nullopt;
    case 0x2A:
    case 0x2B:
    case 0x3C:
    case 0x3D:
      t_.skip(sizes[b] - 1);
      return push_leaf(Expr::error(CellError::Ref));
    case 0x39: {
      const std::uint16_t ixti = t_.u16();
      const std::uint32_t n = t_.u32();
      if (ixti >= links_.xti.size()) return Reason("reference to a missing name link");
      const Xti& x = links_.xti[ixti];
      if (x.supbook >= links_.supbooks.size()) return Reason("reference to a missing workbook link");
      const SupBook& sb = links_.supbooks[x.supbook];
      if (!sb.is_self && !sb.is_addin) {
        // A defined name that reaches into another workbook is #REF!, as the desktop application
        // shows it; a cell's formula keeps its saved result instead.
        if (mode_ == Mode::Name) return push_leaf(Expr::error(CellError::Ref));
        return Reason("names in other workbooks (external links)");
      }
      if (n == 0) return Reason("invalid name index");
      // A name of this workbook itself is one of its own defined names: the supporting-workbook
      // record of the workbook holds no external names of its own.
      const std::vector<std::string>& list = sb.is_self && sb.names.empty() ? links_.name_texts : sb.names;
      if (n - 1 >= list.size() || list[n - 1].empty()) return Reason("reference to a missing name");
      return push_leaf(Expr::name(list[n - 1]));
    }
    case 0x3A:
    case 0x3B: {
      const std::uint16_t ixti = t_.u16();
      Selection sel = sheet_sel(links_, ixti);
      if (const auto* why = std::get_if<Reason>(&sel)) return *why;
      RefKind kind = [&] {
        if (b == 0x3A) {
          const std::uint16_t r = t_.u16(), c = t_.u16();
          return RefKind{RefKind::Cell{anchor(r, c, false, row_, col_)}};
        }
        const std::uint16_t r1 = t_.u16(), r2 = t_.u16(), c1 = t_.u16(), c2 = t_.u16();
        return area(anchor(r1, c1, false, row_, col_), anchor(r2, c2, false, row_, col_));
      }();
      if (std::holds_alternative<External>(sel)) {
        if (mode_ != Mode::Name) return Reason("references to other workbooks (external links)");
        return push_leaf(Expr::error(CellError::Ref));
      }
      if (std::holds_alternative<Missing>(sel)) return push_leaf(Expr::error(CellError::Ref));
      return push_leaf(Expr::ref(Reference{std::get<SheetSel>(std::move(sel)), std::move(kind)}));
    }
    default: return Reason("unknown formula token");
  }
}

Result<Expr, Reason> Decoder::run() {
  while (t_.left() > 0) {
    std::uint8_t b = t_.u8();
    if (b & 0x60) b = static_cast<std::uint8_t>((b & 0x1F) | 0x20);
    if (auto why = token(b)) return Err{std::move(*why)};
    if (st_.size() > max_operands) return Err{Reason("formula too complex")};
  }
  if (st_.empty()) return Err{Reason("malformed formula (operand missing)")};
  if (st_.size() > 1) return Err{Reason("malformed formula (unused operands)")};
  return std::move(st_.back().expr);
}

}  // namespace

CellError cell_error(std::uint8_t code) {
  switch (code) {
    case 0x00: return CellError::Null;
    case 0x07: return CellError::Div0;
    case 0x0F: return CellError::Value;
    case 0x17: return CellError::Ref;
    case 0x1D: return CellError::Name;
    case 0x24: return CellError::Num;
    case 0x2A: return CellError::NA;
    case 0x2B: return CellError::GettingData;
    default: return CellError::NA;
  }
}

std::uint16_t Bytes::u16() {
  const std::uint16_t lo = u8();
  return static_cast<std::uint16_t>(lo | u8() << 8);
}

std::uint32_t Bytes::u32() {
  const std::uint32_t lo = u16();
  return lo | static_cast<std::uint32_t>(u16()) << 16;
}

double Bytes::f64() {
  double v;
  std::memcpy(&v, b_.data() + pos_, 8);
  pos_ += 8;
  return v;
}

Result<std::string, std::string> Bytes::chars(std::size_t n, bool two_byte) {
  const std::size_t need = two_byte ? 2 * n : n;
  if (!has(need)) return Err{std::string("truncated formula")};
  std::u16string units;
  units.reserve(n);
  for (std::size_t i = 0; i < n; ++i) units.push_back(two_byte ? static_cast<char16_t>(u16()) : static_cast<char16_t>(u8()));
  std::string out;
  append_utf16(out, units);
  return out;
}

std::string function_name(std::string_view text) {
  if (starts_with_ascii_ci(text, "_xlfn.") || starts_with_ascii_ci(text, "_xlws.")) text.remove_prefix(6);
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

Result<Expr, std::string> decode(std::string_view rgce, std::string_view extra, std::uint32_t base_row,
                                 std::uint32_t base_col, Mode mode, const Links& links) {
  if (rgce.size() > max_tokens) return Err{Reason("formula too long")};
  return Decoder(rgce, extra, base_row, base_col, mode, links).run();
}

}  // namespace quorvane::xls::formula

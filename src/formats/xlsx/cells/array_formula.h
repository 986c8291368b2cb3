// Whether a cell formula must be stored as an array formula so that other programs, which
// evaluate ordinary formulas with implicit intersection, compute what the engine computes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formula/ast.h"
#include "model/cell.h"
#include "model/workbook.h"

namespace quorvane {

// What the scan asks of the workbook. Names, sheets and tables compare without regard to ASCII
// case, as the workbook's own lookups do.
class ArrayScanHost {
 public:
  struct NameDef {
    std::string formula;               // model text, with or without "="
    std::optional<std::size_t> scope;  // sheet index of a sheet-level name
  };
  virtual ~ArrayScanHost() = default;
  virtual std::optional<std::size_t> sheet_index(std::string_view name) const = 0;
  // The name scoped to that sheet, else the workbook-level one.
  virtual std::optional<NameDef> name(std::string_view name, std::size_t sheet) const = 0;
  // Column count of the table with that name, or of the table of a sheet holding a cell.
  virtual std::optional<std::size_t> table_columns(std::string_view name) const = 0;
  virtual std::optional<std::size_t> table_columns_at(std::size_t sheet, std::uint32_t row, std::uint32_t col) const = 0;
};

// The workbook's answers: its sheets, defined names and tables.
class WorkbookScanHost : public ArrayScanHost {
 public:
  explicit WorkbookScanHost(const Workbook& book) : book_(book) {}
  std::optional<std::size_t> sheet_index(std::string_view name) const override;
  std::optional<NameDef> name(std::string_view name, std::size_t sheet) const override;
  std::optional<std::size_t> table_columns(std::string_view name) const override;
  std::optional<std::size_t> table_columns_at(std::size_t sheet, std::uint32_t row, std::uint32_t col) const override;

 private:
  const Workbook& book_;
};

// A conservative static scan of the formula's tree: when unsure, or out of budget, it says yes.
bool needs_array(const Workbook& book, std::size_t sheet, std::uint32_t row, std::uint32_t col,
                 const FormulaView& formula);
bool needs_array(const ArrayScanHost& host, std::size_t sheet, std::uint32_t row, std::uint32_t col,
                 const FormulaView& formula);
bool needs_array(const ArrayScanHost& host, std::size_t sheet, std::uint32_t row, std::uint32_t col,
                 const Expr& tree);

namespace array_formula {

// One scan; its budget covers every node visited, definitions of names and INDIRECT texts too.
class Scan {
 public:
  static constexpr std::size_t node_budget = 4096;
  static constexpr int max_depth = 64;

  Scan(const ArrayScanHost& host, std::uint32_t row, std::uint32_t col) : host_(host), row_(row), col_(col) {}

  struct Flags {
    bool multi = false;   // the value may hold more than one value
    bool lifted = false;  // an array meets a position evaluated element by element
  };
  Flags expr(const Expr& node, std::size_t sheet, bool array_ctx, int depth);

 private:
  Flags name(const std::string& text, std::size_t sheet, bool array_ctx, int depth);
  Flags structured(const StructRef& ref, std::size_t sheet);
  Flags call(const Expr::Func& f, std::size_t sheet, bool array_ctx, int depth);

  struct Binding {
    std::string name;
    Flags flags;
  };
  const ArrayScanHost& host_;
  std::uint32_t row_, col_;
  std::size_t budget_ = node_budget;
  std::vector<Binding> bindings_;
};

}  // namespace array_formula
}  // namespace quorvane

// Canonical formula printer: Expr back to formula text (without "="), and sheet-name quoting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/sheet_name.h"
#include "formula/ast.h"

namespace quorvane {

// A1 notation unless r1c1 is set; the base cell serves only relative R1C1 coordinates.
struct PrintCtx {
  bool r1c1 = false;
  std::uint32_t base_row = 0;
  std::uint32_t base_col = 0;
  // The grammar of saved files: "this row" is written [#This Row], never "@".
  bool file_form = false;
};

// The canonical A1 text of a tree.
std::string print(const Expr& expr);
// The text of a tree as saved files write it (see PrintCtx::file_form).
std::string print_file_form(const Expr& expr);
// Appends the text of expr to out.
void write_expr(std::string& out, const Expr& expr, const PrintCtx& ctx);

// Sheet names stand in references as `quote_sheet` (core/sheet_name.h) writes them for formula text.
// "", "Sheet1!", "'My Sheet'!", "Jan:Mar!" or "'Jan 2024:Mar 2024'!".
std::string sheet_prefix(const SheetSel& sel);

// "$B$3", "B3", "$B3".
std::string anchor_a1(const RefAnchor& anchor);
// The reference with its sheet prefix; sep joins the two ends (":" or a trim symbol).
std::string range_a1(const Reference& ref, std::string_view sep);
// Table1[[#Headers],[Qty]] and friends. The one writer of a column in a structured reference:
// its "[", "]", "'" and "#" each stand after an apostrophe.
std::string struct_ref(const StructRef& sref, bool file_form = false);

// R1C1 forms: "R3" for an absolute row, "R" for the base row, "R[-2]" relative.
std::string r1c1_part(char letter, std::uint32_t value, bool abs, std::uint32_t base);
std::string anchor_r1c1(const RefAnchor& anchor, const PrintCtx& ctx);
std::string range_r1c1(const Reference& ref, std::string_view sep, const PrintCtx& ctx);

}  // namespace quorvane

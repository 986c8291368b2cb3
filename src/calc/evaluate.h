// One-off evaluation of formula text or trees, the clock, and fitting array formula results.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_ref.h"
#include "core/value.h"
#include "formula/ast.h"
#include "model/workbook.h"

namespace quorvane::calc {

// The seed of every one-off evaluation's random stream, so RAND repeats from call to call.
inline constexpr std::uint64_t one_off_seed = 0x123456789ABCDEF0ull;

// Text with or without a leading "="; text that does not parse gives #NAME?. The workbook is
// only read: cells show what they hold, nothing is recomputed.
Value evaluate(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col, std::string_view text);
Value evaluate_expr(const Workbook& wb, std::size_t sheet, std::uint32_t row, std::uint32_t col, const Expr& expr);

// The current moment as a 1900-system serial, in UTC.
double now_serial();
// Serial of a moment given as whole seconds and nanoseconds since 1970-01-01 UTC.
double serial_from_unix(std::int64_t seconds, std::int64_t nanos);

// The functions a formula calls that neither the engine nor the workbook defines (its defined
// names may hold LAMBDAs; the names a formula binds with LET and LAMBDA count as defined), each
// once, upper-cased, a kept file prefix as formulas show it ("_xlfn.DISPIMG"). A cell reaching
// such a call keeps the value it was saved with.
std::vector<std::string> unknown_functions(const Expr& tree, const Workbook& wb);

// An array formula's result fitted to the range it was entered over.
Value fit_to_range(Value v, const RangeRef& range);

}  // namespace quorvane::calc

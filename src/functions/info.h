// The information and logical family: IS functions, TYPE, ERROR.TYPE, N, INFO, the logical
// functions and conditionals, HYPERLINK, ENCODEURL and the fixed web and cube answers.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"

namespace quorvane::info {

using Body = Result<Value, CellError> (*)(std::span<const Value> values);
using Deciding = bool (*)(std::size_t pos);

// The truth values AND, OR and XOR combine; #VALUE! when there are none.
Result<std::vector<bool>, CellError> logicals(Args args);
// Runs a conditional eagerly: once on the values when no deciding position holds an array,
// else once per element over every array argument, giving an array of the largest shape.
Result<Value, CellError> drive(Args args, Deciding deciding, Body body);

Result<Value, CellError> if_fn(std::span<const Value> v);
Result<Value, CellError> ifs(std::span<const Value> v);
Result<Value, CellError> iferror(std::span<const Value> v);
Result<Value, CellError> ifna(std::span<const Value> v);
Result<Value, CellError> switch_(std::span<const Value> v);
Result<Value, CellError> choose(std::span<const Value> v);

// 0 or 1 for ISEVEN and ISODD.
Result<double, CellError> parity(Args args);

// The 38 rows, in registry order.
std::span<const FnSpec> specs();

}  // namespace quorvane::info

// The worksheet functions inside the analysis tools: probabilities and critical values come from
// the function library itself, so a report agrees with the same function typed into a cell.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "core/value.h"
#include "functions/fn_spec.h"

namespace quorvane::cmd::analysis {

// The host the tools give the library: 1900 dates whatever the workbook uses, no clock, every
// random draw 0.5. It holds nothing, so one may be made for each call.
using FnHost = FixedCtx;

// The function of that name called with plain values: #NAME? for an unknown name, #NUM! when a
// number is not finite, #VALUE! for a count the function does not take; otherwise its result.
Value call(std::string_view name, std::span<const Value> args);
// The same with numbers.
Value callf(std::string_view name, std::initializer_list<double> args);

// The numbers added in order, over their count; NaN for none.
double mean(std::span<const double> xs);
// The sample variance in two passes; NaN for fewer than two numbers.
double var_s(std::span<const double> xs);

// A function's result as a number, NaN for anything else.
double number_of(const Value& v);

}  // namespace quorvane::cmd::analysis

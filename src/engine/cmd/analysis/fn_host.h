// The worksheet functions inside the analysis tools: probabilities and critical values come from
// the function library itself, so a report agrees with the same function typed into a cell.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "core/value.h"
#include "functions/fn_spec.h"
#include "functions/stat_kernels.h"

namespace quorvane::cmd::analysis {

// The host the tools give the library: 1900 dates whatever the workbook uses, no clock, every
// random draw 0.5. It holds nothing, so one may be made for each call.
using FnHost = FixedCtx;

// The functions the tools call. Each is bound to its registry row once, on first use, so a
// call costs no search by name.
enum class Fn : std::uint8_t { TDistRT, TDist2T, TInv, TInv2T, FDist, FDistRT, FInv, FInvRT };
inline constexpr std::size_t fn_count = static_cast<std::size_t>(Fn::FInvRT) + 1;

// The function's name, as the registry knows it.
std::string_view fn_name(Fn f);
// Its registry row; null only if the registry lacks the name.
const FnSpec* bound(Fn f);

// A registry row (null: #NAME?) called with up to four plain values: #NUM! when a number is not
// finite, #VALUE! for a count the function does not take; otherwise its result.
Value call(const FnSpec* spec, std::span<const Value> args);
// The same with a bound function, and with numbers.
Value call(Fn f, std::span<const Value> args);
Value callf(Fn f, std::initializer_list<double> args);

// A function's result as a number, NaN for anything else; the same for the library's statistics
// over lists (the sample variance below two numbers is NaN).
double number_of(const Value& v);
double number_of(const stat::NumResult& r);

}  // namespace quorvane::cmd::analysis

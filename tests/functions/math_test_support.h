// Helpers for the math and statistics tests: argument builders, calling a row by name, and a
// compact exact text of results ({1,2;3,4}, "text", #N/A, 0.1 in shortest round-trip form).
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/num.h"
#include "core/value.h"
#include "fn_test_support.h"
#include "functions/error_order.h"
#include "functions/fn_spec.h"
#include "functions/lift.h"
#include "functions/math_specs.h"
#include "functions/stat_specs.h"

namespace quorvane::testing_math {

inline Arg n(double x) { return Arg::val(Value::number(x)); }
inline Arg t(std::string_view s) { return Arg::val(Value::text(s)); }
inline Arg b(bool v) { return Arg::val(Value::boolean(v)); }
inline Arg e(CellError err) { return Arg::val(Value::error(err)); }
inline Arg none() { return Arg::val(Value()); }

inline Value array_value(std::size_t rows, std::size_t cols, std::vector<Value> vs) {
  return Value::array(*Array::create(rows, cols, std::move(vs)));
}
// An array constant of numbers.
inline Arg arr(std::size_t rows, std::size_t cols, std::initializer_list<double> xs) {
  std::vector<Value> vs;
  for (double x : xs) vs.push_back(Value::number(x));
  return Arg::val(array_value(rows, cols, std::move(vs)));
}
// A row of numbers, as in {1,2,3}.
inline Arg row(std::initializer_list<double> xs) { return arr(1, xs.size(), xs); }
// Cells reached through a reference (a column of mixed values), or a single referenced cell.
inline Arg cells(std::vector<Value> vs) {
  const std::size_t count = vs.size();
  return Arg{array_value(count, 1, std::move(vs)), true};
}
inline Arg cell(Value v) { return Arg{std::move(v), true}; }
inline Arg mixed(std::size_t rows, std::size_t cols, std::vector<Value> vs) {
  return Arg::val(array_value(rows, cols, std::move(vs)));
}

inline Value num(double x) { return Value::number(x); }
inline Value txt(std::string_view s) { return Value::text(s); }

using testing_fn::show;  // one text form of values for every function test

// Every row of the math and statistics families built here, for lookups by name.
inline std::vector<FnSpec> all_rows() {
  std::vector<FnSpec> out;
  for (auto span : {math::sums_specs(), math::rounding_specs(), math::powers_specs(), math::trig_specs(),
                    math::numsys_specs(), math::series_specs(), stat::specs()}) {
    out.insert(out.end(), span.begin(), span.end());
  }
  // As the registry does, each row takes its family's error order.
  for (FnSpec& r : out) r.errors = errors::rule_of(r.name);
  return out;
}

inline const FnSpec* find_row(std::string_view name) {
  static const std::vector<FnSpec> rows = all_rows();
  for (const auto& r : rows) {
    if (r.name == name) return &r;
  }
  return nullptr;
}

// Calls a row the way the evaluator does: argument-count check, then lifting.
inline Value eval(std::string_view name, std::vector<Arg> args) {
  const FnSpec* spec = find_row(name);
  if (!spec) {
    ADD_FAILURE() << "no row " << name;
    return Value();
  }
  FixedCtx ctx;
  return call(*spec, args, ctx);
}

inline std::string run(std::string_view name, std::vector<Arg> args) { return show(eval(name, std::move(args))); }

// One formula case: the function, its arguments and the exact expected text.
struct Case {
  std::string_view name;
  std::vector<Arg> args;
  std::string_view want;
};

inline void check_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    std::string label(c.name);
    label += " #";
    label += std::to_string(&c - cases.data());
    SCOPED_TRACE(label);
    EXPECT_EQ(run(c.name, c.args), c.want);
  }
}

}  // namespace quorvane::testing_math

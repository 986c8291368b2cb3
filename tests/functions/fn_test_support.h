// Helpers for the registry, criteria, lookup, logical and database tests: argument builders,
// calling a registry row by name, and an exact text of results ({1,2;3,4}, "text", #N/A).
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/num.h"
#include "core/value.h"
#include "functions/fn_caches.h"
#include "functions/fn_spec.h"
#include "functions/lift.h"
#include "functions/registry.h"

namespace quorvane::testing_fn {

inline Value num(double x) { return Value::number(x); }
inline Value txt(std::string_view s) { return Value::text(s); }
inline Value boo(bool b) { return Value::boolean(b); }
inline Value err(CellError e) { return Value::error(e); }
inline Value blank() { return Value(); }
inline Value grid(std::size_t rows, std::size_t cols, std::vector<Value> vs) {
  auto a = Array::create(rows, cols, std::move(vs));
  EXPECT_TRUE(a.has_value()) << "bad test array shape";
  return a ? Value::array(std::move(*a)) : Value();
}

// Arguments given directly (constants, results of expressions).
inline Arg n(double x) { return Arg::val(num(x)); }
inline Arg t(std::string_view s) { return Arg::val(txt(s)); }
inline Arg b(bool v) { return Arg::val(boo(v)); }
inline Arg e(CellError x) { return Arg::val(err(x)); }
inline Arg none() { return Arg::val(blank()); }
inline Arg lit(Value v) { return Arg::val(std::move(v)); }
// Array constants.
inline Arg row(std::initializer_list<double> xs) {
  std::vector<Value> vs;
  for (double x : xs) vs.push_back(num(x));
  const std::size_t count = vs.size();
  return Arg::val(grid(1, count, std::move(vs)));
}
inline Arg col(std::initializer_list<double> xs) {
  std::vector<Value> vs;
  for (double x : xs) vs.push_back(num(x));
  const std::size_t count = vs.size();
  return Arg::val(grid(count, 1, std::move(vs)));
}
inline Arg arr(std::size_t rows, std::size_t cols, std::vector<Value> vs) {
  return Arg::val(grid(rows, cols, std::move(vs)));
}
// Cells reached through a reference.
inline Arg range(std::size_t rows, std::size_t cols, std::vector<Value> vs) {
  return Arg{grid(rows, cols, std::move(vs)), true};
}
inline Arg cell(Value v) { return Arg{std::move(v), true}; }

inline std::string show(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Empty: return "<empty>";
    case Value::Kind::Number: return shortest_text(v.as_number());
    case Value::Kind::Text: return "\"" + v.as_text() + "\"";
    case Value::Kind::Bool: return v.as_bool() ? "TRUE" : "FALSE";
    case Value::Kind::Error: return std::string(cell_error_text(v.as_error()));
    case Value::Kind::Array: {
      const Array& a = v.as_array();
      std::string s = "{";
      for (std::size_t r = 0; r < a.rows(); ++r) {
        if (r) s += ";";
        for (std::size_t c = 0; c < a.cols(); ++c) {
          if (c) s += ",";
          s += show(a.at(r, c));
        }
      }
      return s + "}";
    }
  }
  return "?";
}

// The host of every call: it keeps indexes of the arrays it is handed, as a recalculation's
// host does, so an array handed again is searched through its index.
inline CachingCtx& caching_ctx() {
  static CachingCtx ctx;
  return ctx;
}

// Calls a row by name the way the evaluator does: count check, then lifting.
inline Value eval(std::string_view name, std::vector<Arg> args) {
  const FnSpec* spec = registry::lookup(name);
  if (!spec) {
    ADD_FAILURE() << "no row " << name;
    return Value();
  }
  return call(*spec, args, caching_ctx());
}

inline std::string run(std::string_view name, std::vector<Arg> args) { return show(eval(name, std::move(args))); }

struct Case {
  std::string_view name;
  std::vector<Arg> args;
  std::string_view want;
};

inline void check_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " case " + std::to_string(&c - cases.data()));
    EXPECT_EQ(run(c.name, c.args), c.want);
  }
}

}  // namespace quorvane::testing_fn

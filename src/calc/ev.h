// Ev: what evaluating an expression gives (a value, a reference or a LAMBDA), and the LAMBDA value.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "calc/host.h"
#include "core/value.h"
#include "formula/ast.h"

namespace quorvane::calc {

struct Lambda;
using LambdaPtr = std::shared_ptr<const Lambda>;

class Ev {
 public:
  Ev() = default;
  Ev(Value v) : v_(std::move(v)) {}  // NOLINT: a value is the common case
  static Ev ref(std::vector<Area> areas) {
    if (areas.size() == 1) return ref(areas.front());
    return Ev(Payload(std::in_place_index<1>, std::move(areas)));
  }
  // One area, the common case, is held in place.
  static Ev ref(Area a) { return Ev(Payload(std::in_place_index<3>, a)); }
  static Ev lambda(LambdaPtr l) { return Ev(Payload(std::in_place_index<2>, std::move(l))); }
  static Ev error(CellError e) { return Ev(Value::error(e)); }

  bool is_value() const { return v_.index() == 0; }
  bool is_ref() const { return v_.index() == 1 || v_.index() == 3; }
  bool is_lambda() const { return v_.index() == 2; }
  const Value& value() const { return std::get<0>(v_); }
  Value& value_mut() { return std::get<0>(v_); }
  std::span<const Area> areas() const {
    if (const Area* one = std::get_if<3>(&v_)) return {one, 1};
    return std::get<1>(v_);
  }
  const LambdaPtr& lambda() const { return std::get<2>(v_); }

 private:
  using Payload = std::variant<Value, std::vector<Area>, LambdaPtr, Area>;
  explicit Ev(Payload p) : v_(std::move(p)) {}
  Payload v_;
};

// Bindings of LET and LAMBDA; searched from the back.
using Scope = std::vector<std::pair<std::string, Ev>>;

struct FnBinding;  // calc/fn_binding.h

// Immutable once built; copies share it.
struct Lambda {
  // A function given by its name where a LAMBDA is taken (BYROW(r,SUM)): it is called with the
  // arguments the LAMBDA is given, its parameters made to fit each use (Evaluator::fitted).
  std::string eta;
  // What that name runs, bound when the name was read: the fitted call and GROUPBY's choice of
  // road read it, never the name.
  const FnBinding* eta_binding = nullptr;
  std::vector<std::string> params;
  Scope captured;
  std::shared_ptr<const Expr> body;
  // The offset the body's references are read with: that of the formula it was written in.
  std::int32_t row_offset = 0;
  std::int32_t col_offset = 0;
};

}  // namespace quorvane::calc

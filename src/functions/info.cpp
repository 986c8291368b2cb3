// The information and logical family: kind tests, TYPE, ERROR.TYPE, N, INFO, AND/OR/XOR/NOT,
// the eager conditionals, HYPERLINK, ENCODEURL and the fixed web and cube answers.
#include "functions/info.h"

#include <cmath>
#include <string>
#include <string_view>

#include "core/text.h"
#include "core/typed_input.h"
#include "functions/criteria.h"
#include "functions/util.h"

namespace quorvane::info {
namespace {

// Largest magnitude parity() accepts. Up to this bound a double holds each integer exactly, but
// above it neighbouring doubles are at least 2 apart, so odd integers can no longer be told from
// even ones.
constexpr double two_pow_53 = 9'007'199'254'740'992.0;

// Reduces the first argument to a single value. An error comes back as an ordinary Value, so
// callers such as the kind tests and error_type can examine it instead of failing on it.
Value first(Args args) { return util::value_at(args, 0).scalar(); }

// ---- kind tests ----

template <bool (*Test)(const Value&)>
Value kind_test(Args args, Ctx&) {
  // Test is a template argument, so each table row gets its own plain function with the common
  // signature and needs no stored state.
  return Value::boolean(Test(first(args)));
}

bool is_blank(const Value& v) { return v.is_empty(); }
// Together with is_na this splits is_error in two: an error value satisfies exactly one of them.
bool is_err(const Value& v) { return v.is_error() && v.as_error() != CellError::NA; }
bool is_error(const Value& v) { return v.is_error(); }
bool is_na(const Value& v) { return v.is_error() && v.as_error() == CellError::NA; }
bool is_number(const Value& v) { return v.is_number(); }
bool is_text(const Value& v) { return v.is_text(); }
// Also true for empty cells and errors, since only the Text kind is excluded.
bool is_nontext(const Value& v) { return !v.is_text(); }
bool is_logical(const Value& v) { return v.is_bool(); }

// parity() yields exactly 0 or 1 on success, so the double can be compared with == here and in
// isodd.
FnResult iseven(Args args) {
  auto p = parity(args);
  if (!p) return Err{p.error()};
  return Value::boolean(*p == 0);
}

FnResult isodd(Args args) {
  auto p = parity(args);
  if (!p) return Err{p.error()};
  return Value::boolean(*p == 1);
}

// Empty shares code 1 with numbers, so an empty cell is typed like a 0.
double type_code(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Empty:
    case Value::Kind::Number: return 1;
    case Value::Kind::Text: return 2;
    case Value::Kind::Bool: return 4;
    case Value::Kind::Error: return 16;
    case Value::Kind::Array: return 64;
  }
  return 1;
}

// Reads the raw argument rather than first(), which would reduce an array to one value and make
// code 64 unreachable.
Value type_fn(Args args, Ctx&) {
  const Value& v = util::value_at(args, 0);
  // A one-cell reference held as a 1x1 array is typed by its cell, so a cell containing text gives
  // 2. A 1x1 array that is not a reference keeps code 64. The empty() test must come before
  // args[0] is read.
  if (v.is_array() && !args.empty() && args[0].by_ref && v.as_array().rows() == 1 && v.as_array().cols() == 1)
    return Value::number(type_code(v.as_array().at(0, 0)));
  return Value::number(type_code(v));
}

FnResult error_type(Args args) {
  Value v = first(args);
  // The usual roles are swapped: an error argument is the valid input and gives a number, while
  // anything else fails with #N/A.
  if (!v.is_error()) return Err{CellError::NA};
  return Value::number(cell_error_number(v.as_error()));
}

// Ignores its arguments, so it serves both NA() and the cube rows, whose arguments are never
// examined.
Value na(Args, Ctx&) { return Value::error(CellError::NA); }
Value value_error(Args, Ctx&) { return Value::error(CellError::Value); }

FnResult n_fn(Args args) {
  Value v = first(args);
  // Errors are handed back as the result and not turned into 0. Text is never parsed: "5" falls
  // through to the final 0.
  if (v.is_number() || v.is_error()) return v;
  if (v.is_bool()) return Value::number(v.as_bool() ? 1 : 0);
  return Value::number(0);
}

FnResult info_fn(Args args) {
  auto t = util::text(args, 0);
  if (!t) return Err{t.error()};
  // Lowercasing the argument once lets the keys below match in any letter case; a key not listed
  // ends in #VALUE!.
  const std::string key = ascii_lower(*t);
  if (key == "directory") return Value::text("/");
  if (key == "numfile") return Value::number(1);
  if (key == "origin") return Value::text("$A:$A$1");
  if (key == "osversion") return Value::text("Quorvane");
  if (key == "recalc") return Value::text("Automatic");
  if (key == "release") return Value::text("16.0");
  if (key == "system") return Value::text("pcdos");
  return Err{CellError::Value};
}

FnResult hyperlink(Args args) {
  if (util::supplied(args, 1)) {
    Value v = args[1].value.scalar();
    // A supplied but empty friendly name shows as 0; it does not fall back to the link, which is
    // used only when no second argument is supplied.
    if (v.is_empty()) return Value::number(0);
    return v;
  }
  return first(args);
}

FnResult encodeurl(Args args) {
  auto t = util::text(args, 0);
  if (!t) return Err{t.error()};
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(t->size());
  // The bytes must be unsigned: with a signed char, values from 0x80 up would be negative and b >>
  // 4 would index before the start of hex.
  for (unsigned char b : *t) {
    // Explicit ASCII ranges keep the result independent of the locale, which isalnum would not.
    const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                       b == '.' || b == '_' || b == '~';
    if (plain) {
      out += static_cast<char>(b);
    } else {
      out += '%';
      // High half first, then low half: a space (0x20) becomes %20. Escaping works byte by byte,
      // so the two bytes C3 A9 become %C3%A9.
      out += hex[b >> 4];
      out += hex[b & 15];
    }
  }
  return Value::text(std::move(out));
}

// ---- logical ----

FnResult and_fn(Args args) {
  // All arguments are read before any is judged, so AND(FALSE,#REF!) is #REF! and not FALSE.
  // logicals() never succeeds with an empty list, so the TRUE below always rests on at least one
  // value.
  auto xs = logicals(args);
  if (!xs) return Err{xs.error()};
  for (bool b : *xs)
    if (!b) return Value::boolean(false);
  return Value::boolean(true);
}

FnResult or_fn(Args args) {
  // As in and_fn, an error anywhere wins over a TRUE that comes before it.
  auto xs = logicals(args);
  if (!xs) return Err{xs.error()};
  for (bool b : *xs)
    if (b) return Value::boolean(true);
  return Value::boolean(false);
}

FnResult xor_fn(Args args) {
  auto xs = logicals(args);
  if (!xs) return Err{xs.error()};
  bool odd = false;
  // Each TRUE flips the flag and each FALSE leaves it, so three TRUEs end as TRUE and two as
  // FALSE.
  for (bool b : *xs) odd ^= b;
  return Value::boolean(odd);
}

FnResult not_fn(Args args) {
  // Goes straight to to_bool(), without the by-reference exceptions that logicals() makes for text
  // and empty cells.
  auto b = first(args).to_bool();
  if (!b) return Err{b.error()};
  return Value::boolean(!*b);
}

Value true_fn(Args, Ctx&) { return Value::boolean(true); }
Value false_fn(Args, Ctx&) { return Value::boolean(false); }

// Tells drive() which argument positions switch it to element-wise work when they hold an array.
// Here that is only the condition, expression or index in front.
bool first_only(std::size_t pos) { return pos == 0; }
// For IFS, whose tests sit at 0, 2, 4 and so on, with their results between them.
bool even_positions(std::size_t pos) { return pos % 2 == 0; }

// Body and deciding rule are template arguments, so each conditional becomes a separate function
// that fits the table's impl column.
template <Body B, Deciding D>
Value conditional(Args args, Ctx&) {
  return util::finish(drive(args, D, B));
}

Value ifs_row(Args args, Ctx& ctx) {
  // An odd count leaves a test without a result. It must be caught here because ifs() would
  // silently skip that last test.
  if (args.size() % 2 != 0) return Value::error(CellError::NA);
  return conditional<ifs, even_positions>(args, ctx);
}

// Equality of SWITCH: exact numbers, case-insensitive texts, Empty as 0 or the empty text.
bool switch_matches(const Value& e, const Value& c) {
  // The kind of e picks the rule and nothing is converted across kinds: the number 1 matches
  // neither the text "1" nor TRUE. Only Empty crosses over, matching 0 or the empty text from
  // either side, but not FALSE.
  switch (e.kind()) {
    case Value::Kind::Number:
      return (c.is_number() && c.as_number() == e.as_number()) || (c.is_empty() && e.as_number() == 0);
    case Value::Kind::Text:
      if (c.is_empty()) return e.as_text().empty();
      return c.is_text() && criteria::lower_chars(c.as_text()) == criteria::lower_chars(e.as_text());
    case Value::Kind::Bool: return c.is_bool() && c.as_bool() == e.as_bool();
    case Value::Kind::Empty:
      return c.is_empty() || (c.is_number() && c.as_number() == 0) || (c.is_text() && c.as_text().empty());
    // switch_ has already returned on an error expression, and an array matches no candidate.
    case Value::Kind::Error:
    case Value::Kind::Array: return false;
  }
  return false;
}

// Functions taking only Args and returning FnResult are wrapped in finished<>, while those with
// the (Args, Ctx&) signature are listed directly. The conditionals use lift_none because drive()
// does its own element-wise expansion and must see whole arrays.
constexpr FnSpec rows[] = {
    // name                 min max       lift       category               impl                              signature / description
    {"ISBLANK",             1,  1,        lift_all,  Category::Information, kind_test<is_blank>,              "ISBLANK(value)", "TRUE when the value refers to an empty cell."},
    {"ISERR",               1,  1,        lift_all,  Category::Information, kind_test<is_err>,                "ISERR(value)", "TRUE when the value is any error other than #N/A."},
    {"ISERROR",             1,  1,        lift_all,  Category::Information, kind_test<is_error>,              "ISERROR(value)", "TRUE when the value is any error."},
    {"ISNA",                1,  1,        lift_all,  Category::Information, kind_test<is_na>,                 "ISNA(value)", "TRUE when the value is the #N/A error."},
    {"ISNUMBER",            1,  1,        lift_all,  Category::Information, kind_test<is_number>,             "ISNUMBER(value)", "TRUE when the value is a number."},
    {"ISTEXT",              1,  1,        lift_all,  Category::Information, kind_test<is_text>,               "ISTEXT(value)", "TRUE when the value is text."},
    {"ISNONTEXT",           1,  1,        lift_all,  Category::Information, kind_test<is_nontext>,            "ISNONTEXT(value)", "TRUE when the value is anything other than text."},
    {"ISLOGICAL",           1,  1,        lift_all,  Category::Information, kind_test<is_logical>,            "ISLOGICAL(value)", "TRUE when the value is TRUE or FALSE."},
    {"ISEVEN",              1,  1,        lift_all,  Category::Information, finished<iseven>,                 "ISEVEN(number)", "TRUE when the integer part of a number is even."},
    {"ISODD",               1,  1,        lift_all,  Category::Information, finished<isodd>,                  "ISODD(number)", "TRUE when the integer part of a number is odd."},
    {"TYPE",                1,  1,        lift_none, Category::Information, type_fn,                          "TYPE(value)", "Returns a code for the kind of value: 1 number, 2 text, 4 logical, 16 error, 64 array."},
    {"ERROR.TYPE",          1,  1,        lift_all,  Category::Information, finished<error_type>,             "ERROR.TYPE(error_val)", "Returns the number identifying an error value, or #N/A if it is not an error."},
    {"NA",                  0,  0,        lift_all,  Category::Information, na,                               "NA()", "Returns the #N/A error value."},
    {"N",                   1,  1,        lift_none, Category::Information, finished<n_fn>,                   "N(value)", "Converts a value to a number: numbers stay, TRUE is 1, everything else is 0."},
    {"INFO",                1,  1,        lift_all,  Category::Information, finished<info_fn>,                "INFO(type_text)", "Returns information about the operating environment.", volatile_row},
    {"AND",                 1,  variadic, lift_none, Category::Logical,     finished<and_fn>,                 "AND(logical1, [logical2], ...)", "TRUE when every argument is TRUE."},
    {"OR",                  1,  variadic, lift_none, Category::Logical,     finished<or_fn>,                  "OR(logical1, [logical2], ...)", "TRUE when at least one argument is TRUE."},
    {"XOR",                 1,  variadic, lift_none, Category::Logical,     finished<xor_fn>,                 "XOR(logical1, [logical2], ...)", "TRUE when an odd number of arguments are TRUE."},
    {"NOT",                 1,  1,        lift_all,  Category::Logical,     finished<not_fn>,                 "NOT(logical)", "Reverses a logical value."},
    {"TRUE",                0,  0,        lift_all,  Category::Logical,     true_fn,                          "TRUE()", "Returns the logical value TRUE."},
    {"FALSE",               0,  0,        lift_all,  Category::Logical,     false_fn,                         "FALSE()", "Returns the logical value FALSE."},
    {"IF",                  2,  3,        lift_none, Category::Logical,     conditional<if_fn, first_only>,   "IF(logical_test, [value_if_true], [value_if_false])", "Returns one value when a condition is TRUE and another when it is FALSE."},
    {"IFS",                 2,  variadic, lift_none, Category::Logical,     ifs_row,                          "IFS(logical_test1, value_if_true1, ...)", "Returns the value paired with the first condition that is TRUE."},
    {"IFERROR",             2,  2,        lift_none, Category::Logical,     conditional<iferror, first_only>, "IFERROR(value, value_if_error)", "Returns a fallback when the value is an error, otherwise the value."},
    {"IFNA",                2,  2,        lift_none, Category::Logical,     conditional<ifna, first_only>,    "IFNA(value, value_if_na)", "Returns a fallback when the value is #N/A, otherwise the value."},
    {"SWITCH",              3,  variadic, lift_none, Category::Logical,     conditional<switch_, first_only>, "SWITCH(expression, value1, result1, [default_or_value2, result2], ...)", "Compares an expression with a list of values and returns the result paired with the first match."},
    {"CHOOSE",              2,  variadic, lift_none, Category::Lookup,      conditional<choose, first_only>,  "CHOOSE(index_num, value1, [value2], ...)", "Picks a value from the list by its position."},
    {"HYPERLINK",           1,  2,        lift_all,  Category::Information, finished<hyperlink>,              "HYPERLINK(link_location, [friendly_name])", "Creates a link; the cell shows the friendly name, or the link itself."},
    {"ENCODEURL",           1,  1,        lift_all,  Category::Web,         finished<encodeurl>,              "ENCODEURL(text)", "Percent-encodes text for use in a URL."},
    {"WEBSERVICE",          1,  1,        lift_all,  Category::Web,         value_error,                      "WEBSERVICE(url)", "Fetches data from a web service (not available; returns #VALUE!)."},
    {"FILTERXML",           2,  2,        lift_all,  Category::Web,         value_error,                      "FILTERXML(xml, xpath)", "Extracts data from XML with an XPath (not available; returns #VALUE!)."},
    {"CUBEKPIMEMBER",       3,  4,        lift_none, Category::Cube,        na,                               "CUBEKPIMEMBER(connection, kpi_name, kpi_property, [caption])", "Returns a key performance indicator property from a cube (no cube connections; #N/A)."},
    {"CUBEMEMBER",          2,  3,        lift_none, Category::Cube,        na,                               "CUBEMEMBER(connection, member_expression, [caption])", "Returns a member or tuple from a cube (no cube connections; #N/A)."},
    {"CUBEMEMBERPROPERTY",  3,  3,        lift_none, Category::Cube,        na,                               "CUBEMEMBERPROPERTY(connection, member_expression, property)", "Returns a property of a cube member (no cube connections; #N/A)."},
    {"CUBERANKEDMEMBER",    3,  4,        lift_none, Category::Cube,        na,                               "CUBERANKEDMEMBER(connection, set_expression, rank, [caption])", "Returns the nth member of a cube set (no cube connections; #N/A)."},
    {"CUBESET",             2,  5,        lift_none, Category::Cube,        na,                               "CUBESET(connection, set_expression, [caption], [sort_order], [sort_by])", "Defines a set of cube members (no cube connections; #N/A)."},
    {"CUBESETCOUNT",        1,  1,        lift_none, Category::Cube,        na,                               "CUBESETCOUNT(set)", "Counts the items in a cube set (no cube connections; #N/A)."},
    {"CUBEVALUE",           1,  variadic, lift_none, Category::Cube,        na,                               "CUBEVALUE(connection, [member_expression1], ...)", "Returns an aggregated value from a cube (no cube connections; #N/A)."},
};

}  // namespace

// Flattens the arguments of AND, OR and XOR into truth values in argument order. On success the
// list holds at least one value, and the callers rely on that.
Result<std::vector<bool>, CellError> logicals(Args args) {
  std::vector<bool> out;
  // A text that spells no truth value refuses the call, but only once every argument has been
  // read: an error after it still wins (AND(TRUE,"ciao",#REF!,"0") is #REF!).
  bool refused = false;
  for (const Arg& a : args) {
    const Value& v = a.value;
    switch (v.kind()) {
      case Value::Kind::Number: out.push_back(v.as_number() != 0); break;
      case Value::Kind::Bool: out.push_back(v.as_bool()); break;
      // Returning at once makes the first error in argument order the result, even if a text was
      // refused earlier.
      case Value::Kind::Error: return Err{v.as_error()};
      case Value::Kind::Array:
        // Inside an array only numbers, logicals and errors count. Texts and empty elements are
        // skipped without refusing the call, so {5,"x"} adds a single TRUE.
        for (const Value& e : v.as_array().data()) {
          if (e.is_number()) out.push_back(e.as_number() != 0);
          else if (e.is_bool()) out.push_back(e.as_bool());
          else if (e.is_error()) return Err{e.as_error()};
        }
        break;
      case Value::Kind::Empty:
      case Value::Kind::Text: {
        // Text and empty cells reached through a reference are skipped just as array elements are;
        // the stricter rules below apply only to values given directly.
        if (a.by_ref) break;
        // A text given directly must spell TRUE or FALSE: AND("1",1) is #VALUE!. Only the empty
        // text is passed over like an empty cell (saved files show OR("",TRUE) as TRUE and
        // OR("") alone, with no truth value left, as #VALUE!). An omitted argument is FALSE.
        if (v.is_empty()) out.push_back(false);
        else if (v.as_text().empty()) break;
        else if (auto b = v.to_bool()) out.push_back(*b);
        else refused = true;
        break;
      }
    }
  }
  // Nothing usable is an error too: AND over a range holding only text gives #VALUE!.
  if (refused || out.empty()) return Err{CellError::Value};
  return out;
}

// Runs a conditional body either once on the arguments as they stand, or once per cell of a result
// grid if a deciding argument is an array. The bodies therefore need no array handling of their
// own, apart from passing a chosen array through.
Result<Value, CellError> drive(Args args, Deciding deciding, Body body) {
  std::vector<Value> values;
  values.reserve(args.size());
  bool element_wise = false;
  std::size_t rows = 1, cols = 1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const Value& v = args[i].value;
    values.push_back(v);
    if (!v.is_array()) continue;
    // Only deciding positions turn on element-wise work, but the grid grows with every array
    // argument. IF(TRUE,{1,2,3},0) runs once and returns the whole array, while a 2x1 condition
    // with a 1x3 branch gives a 2x3 result.
    if (deciding(i)) element_wise = true;
    if (v.as_array().rows() > rows) rows = v.as_array().rows();
    if (v.as_array().cols() > cols) cols = v.as_array().cols();
  }
  if (!element_wise) {
    auto r = body(values);
    if (!r) return r;
    // A chosen empty cell shows as 0 here; on the element-wise path below, Empty results are
    // stored as they are.
    if (r->is_empty()) return Value::number(0);
    return r;
  }
  // Dividing avoids the overflow that rows * cols could cause, and rows starts at 1 and only
  // grows, so the divisor is never zero. This must come before the reserve and the loops.
  if (cols > util::max_array_cells / rows) return Err{CellError::Num};

  // Starts as a full copy so that non-array arguments are already in place; the inner loop then
  // rewrites only the array slots for each cell.
  std::vector<Value> work = values;
  std::vector<Value> out;
  out.reserve(rows * cols);
  for (std::size_t r = 0; r < rows; ++r) {
    for (std::size_t c = 0; c < cols; ++c) {
      for (std::size_t i = 0; i < values.size(); ++i) {
        if (!values[i].is_array()) continue;
        const Array& a = values[i].as_array();
        // A single row is repeated down the grid and, on the next line, a single column across it.
        const std::size_t ri = a.rows() == 1 ? 0 : r;
        const std::size_t ci = a.cols() == 1 ? 0 : c;
        // A cell beyond an array's extent becomes #N/A. With a 3-row condition and a 2-row branch,
        // the third row shows #N/A only if the body picks that branch.
        work[i] = ri < a.rows() && ci < a.cols() ? a.at(ri, ci) : Value::error(CellError::NA);
      }
      auto res = body(work);
      // A failing body costs only its own cell; the error is stored there and the rest of the grid
      // is still computed.
      if (!res) out.push_back(Value::error(res.error()));
      else if (res->is_array()) out.push_back(res->scalar());
      else out.push_back(std::move(*res));
    }
  }
  auto a = Array::create(rows, cols, std::move(out));
  if (!a) return Err{CellError::Calc};
  return Value::array(std::move(*a));
}

// Without a branch argument the condition itself is the answer: TRUE for a missing second
// argument, FALSE for a missing third. A branch that is present but Empty is returned as Empty.
Result<Value, CellError> if_fn(std::span<const Value> v) {
  const Value cond = v.empty() ? Value() : v[0];
  auto b = cond.to_bool();
  if (!b) return Err{b.error()};
  if (*b) return v.size() > 1 ? v[1] : Value::boolean(true);
  return v.size() > 2 ? v[2] : Value::boolean(false);
}

Result<Value, CellError> ifs(std::span<const Value> v) {
  // The bound i + 1 < size keeps the result slot in range. Tests are converted in order, so a bad
  // test fails the call only if no earlier one was TRUE.
  for (std::size_t i = 0; i + 1 < v.size(); i += 2) {
    auto b = v[i].to_bool();
    if (!b) return Err{b.error()};
    if (*b) return v[i + 1];
  }
  return Err{CellError::NA};
}

Result<Value, CellError> iferror(std::span<const Value> v) {
  if (v.empty()) return Value();
  // Only the first value is examined; an error in the fallback is returned like any other value.
  if (!v[0].is_error()) return v[0];
  return v.size() > 1 ? v[1] : Value();
}

Result<Value, CellError> ifna(std::span<const Value> v) {
  if (v.empty()) return Value();
  // Errors other than #N/A are returned unchanged, as ordinary values.
  if (v[0].is_error() && v[0].as_error() == CellError::NA) return v.size() > 1 ? v[1] : Value();
  return v[0];
}

Result<Value, CellError> switch_(std::span<const Value> v) {
  if (v.empty()) return Err{CellError::NA};
  const Value& e = v[0];
  // An error expression ends the call before any candidate is compared, so not even the default is
  // returned.
  if (e.is_error()) return Err{e.as_error()};
  std::size_t i = 1;
  while (i < v.size()) {
    // A lone last argument has no partner and is the default; otherwise a pair remains and v[i +
    // 1] below is in range. With SWITCH(3,1,"a",2,"b","z") there are 6 values, i goes 1, 3, 5, and
    // 6 - 5 == 1 returns "z".
    if (v.size() - i == 1) return v[i];  // the default
    // An error candidate stops the search only when reached; after an earlier match it is never
    // looked at.
    if (v[i].is_error()) return Err{v[i].as_error()};
    if (switch_matches(e, v[i])) return v[i + 1];
    i += 2;
  }
  return Err{CellError::NA};
}

Result<Value, CellError> choose(std::span<const Value> v) {
  if (v.empty()) return Err{CellError::Value};
  Value index = v[0];
  // An element that is itself an array stands for its top-left element, however deep.
  while (index.is_array()) index = index.scalar();
  double n = 0;
  switch (index.kind()) {
    // Fractions are cut off, not rounded: 2.9 picks the second value and 0.9 becomes 0, which is
    // rejected below.
    case Value::Kind::Number: n = std::trunc(index.as_number()); break;
    case Value::Kind::Text: {
      auto x = parse_number_text(index.as_text());
      if (!x) return Err{CellError::Value};
      n = std::trunc(*x);
      break;
    }
    case Value::Kind::Bool: n = index.as_bool() ? 1 : 0; break;
    case Value::Kind::Empty: n = 0; break;
    case Value::Kind::Error: return Err{index.as_error()};
    case Value::Kind::Array: break;
  }
  // Written as !(n >= 1) so that NaN is refused too. Both bounds must be checked before the cast,
  // which is undefined for values size_t cannot hold. v[0] is the index itself, so n serves
  // directly as position: CHOOSE(2,"a","b") has 3 values and returns v[2], "b".
  if (!(n >= 1) || n >= static_cast<double>(v.size())) return Err{CellError::Value};
  return v[static_cast<std::size_t>(n)];
}

// Shared by iseven and isodd: gives 0 for even and 1 for odd, judged on the integer part. Logicals
// are refused with #VALUE!, while an empty cell counts as 0 and so as even.
Result<double, CellError> parity(Args args) {
  Value v = first(args);
  double x = 0;
  switch (v.kind()) {
    case Value::Kind::Bool: return Err{CellError::Value};
    case Value::Kind::Empty: x = 0; break;
    case Value::Kind::Number: x = v.as_number(); break;
    case Value::Kind::Text: {
      auto n = parse_number_text(v.as_text());
      if (!n) return Err{CellError::Value};
      x = *n;
      break;
    }
    case Value::Kind::Error: return Err{v.as_error()};
    case Value::Kind::Array: x = 0; break;  // scalar() never leaves an array
  }
  // The negated comparison also catches NaN, which would pass a plain > test; infinities fail here
  // as well.
  if (!(std::fabs(x) <= two_pow_53)) return Err{CellError::Num};
  // fmod keeps the sign of its first operand, so without fabs a negative odd number would give -1
  // and be neither even nor odd. For -3.7, trunc gives -3, fabs gives 3 and the result is 1.
  return std::fmod(std::fabs(std::trunc(x)), 2.0);
}

// The span points into the constant table, which has static storage, so it stays valid for the
// whole run.
std::span<const FnSpec> specs() { return rows; }

}  // namespace quorvane::info

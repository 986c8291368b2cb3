// Reading and writing the JSON forms of values, error kinds, arrays, addresses and date systems.
#include "core/value_json.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {
namespace {

// Converts values to and from a tagged JSON form, such as {"t":"Number","v":2.5}, where "t" names
// the kind and "v" holds the content. Reading takes that object or a two-element array; both go
// through read_tag and read_content, which comes back to read_json for an array's elements.
// Writing has two routes, write_json into a stream and to_json into a tree, and a change of shape
// has to be made in both. The name tables are indexed by enum value, so their order is part of the
// format.
constexpr std::string_view error_names[] = {"Null", "Div0",        "Value", "Ref",  "Name", "Num",
                                            "NA",   "GettingData", "Spill", "Calc", "Circ"};
// Catches a missing or extra name, but not two names swapped.
static_assert(std::size(error_names) == cell_error_count);
constexpr std::string_view date_system_names[] = {"D1900", "D1904"};
// In the order of Value::Kind: read_tag casts the position found to a kind, and both writers index
// by kind.
constexpr std::string_view value_kind_names[] = {"Empty", "Number", "Text", "Bool", "Error", "Array"};

constexpr std::string_view value_expected = "adjacently tagged enum Value";

// Names must match exactly, case included; the error for an unknown one is given the names that
// would do.
Result<Value::Kind, JsonError> read_tag(JsonReader& r) {
  auto s = r.read_string("variant identifier");
  if (!s) return Err{std::move(s).error()};
  for (std::size_t i = 0; i < std::size(value_kind_names); ++i) {
    if (value_kind_names[i] == *s) return static_cast<Value::Kind>(i);
  }
  return Err{r.unknown_variant(*s, value_kind_names)};
}

// The content of a value of the given kind, at the reader's position.
JsonStatus read_content(JsonReader& r, Value::Kind kind, Value& out) {
  // Each case sets out after its content has been read, so a failure in here leaves out as it was.
  switch (kind) {
    case Value::Kind::Empty: {
      auto null = r.read_null();
      if (!null) return Err{std::move(null).error()};
      // The read itself worked but found something other than null.
      if (!*null) return Err{r.invalid_type("unit")};
      out = Value();
      return {};
    }
    case Value::Kind::Number: {
      double x = 0;
      if (auto st = read_json(r, x); !st) return st;
      out = Value::number(x);
      return {};
    }
    case Value::Kind::Text: {
      auto s = r.read_string("a string");
      if (!s) return Err{std::move(s).error()};
      out = Value::text(*s);
      return {};
    }
    case Value::Kind::Bool: {
      bool b = false;
      if (auto st = read_json(r, b); !st) return st;
      out = Value::boolean(b);
      return {};
    }
    case Value::Kind::Error: {
      CellError e = CellError::Null;
      if (auto st = read_json(r, e); !st) return st;
      out = Value::error(e);
      return {};
    }
    case Value::Kind::Array: {
      // Array has no public default constructor, so a 1×1 one stands in until the read replaces
      // it.
      Array a = Array::scalar(Value());
      if (auto st = read_json(r, a); !st) return st;
      out = Value::array(std::move(a));
      return {};
    }
  }
  return {};
}

// The keys may come in either order. An error found after the content, such as a repeated key, is
// returned with out already changed, so callers should use out only on success.
JsonStatus read_value_object(JsonReader& r, Value& out) {
  if (auto st = r.begin_object(value_expected); !st) return st;
  std::optional<Value::Kind> kind;
  // Kept apart from content_at, which stays unset when the content follows the tag; a second "v"
  // is caught either way.
  bool seen_content = false;
  // A content met before the tag is skipped, then read again once the tag is known.
  std::optional<std::size_t> content_at;
  std::string_view key;
  for (;;) {
    auto more = r.next_key(key);
    if (!more) return Err{std::move(more).error()};
    if (!*more) break;
    if (key == "t") {
      if (kind) return Err{r.duplicate_field("t")};
      auto k = read_tag(r);
      if (!k) return Err{std::move(k).error()};
      kind = *k;
      // For {"v":5,"t":"Number"} the 5 was skipped and its place kept. The reader goes back to it,
      // reads it as a number, then returns to just after the tag; without that return it would
      // meet the same keys again.
      if (content_at) {
        const std::size_t resume = r.offset();
        r.seek(*content_at);
        if (auto st = read_content(r, *kind, out); !st) return st;
        r.seek(resume);
      }
    } else if (key == "v") {
      if (seen_content) return Err{r.duplicate_field("v")};
      seen_content = true;
      if (kind) {
        if (auto st = read_content(r, *kind, out); !st) return st;
      } else {
        auto next = r.peek();
        if (!next) return Err{std::move(next).error()};
        content_at = r.offset();
        if (auto st = r.skip(); !st) return st;
      }
    } else {
      // Unknown keys are passed over, not refused.
      if (auto st = r.skip(); !st) return st;
    }
  }
  if (!kind) return Err{r.missing_field("t")};
  if (!seen_content) {
    // Empty may leave out its content, as write_json does when it writes one; other kinds need it.
    if (*kind != Value::Kind::Empty) return Err{r.missing_field("v")};
    out = Value();
  }
  return {};
}

// The form ["Number",5]. The tag has to come first, so there is no going back as in the object
// form.
JsonStatus read_value_array(JsonReader& r, Value& out) {
  if (auto st = r.begin_array(value_expected); !st) return st;
  auto more = r.next_element();
  if (!more) return Err{std::move(more).error()};
  if (!*more) return Err{r.invalid_length(0, value_expected)};
  auto kind = read_tag(r);
  if (!kind) return Err{std::move(kind).error()};
  more = r.next_element();
  if (!more) return Err{std::move(more).error()};
  // Empty is no exception here: it has to be written ["Empty",null], while the object form may
  // drop the content.
  if (!*more) return Err{r.invalid_length(1, value_expected)};
  if (auto st = read_content(r, *kind, out); !st) return st;
  return r.end_array();
}

void write_content(JsonWriter& w, const Value& v) {
  switch (v.kind()) {
    // write_json leaves out the content of an Empty value, so it does not come here with one.
    case Value::Kind::Empty: w.null(); break;
    case Value::Kind::Number: w.number(v.as_number()); break;
    case Value::Kind::Text: w.string(v.as_text()); break;
    case Value::Kind::Bool: w.boolean(v.as_bool()); break;
    case Value::Kind::Error: w.string(cell_error_name(v.as_error())); break;
    case Value::Kind::Array: write_json(w, v.as_array()); break;
  }
}

}  // namespace

// The argument's type picks the overload; its value is not used.
std::span<const std::string_view> json_variant_names(CellError) { return error_names; }
std::span<const std::string_view> json_variant_names(DateSystem) { return date_system_names; }

JsonStatus read_json(JsonReader& r, Value& out) {
  auto next = r.peek();
  if (!next) return Err{std::move(next).error()};
  // Anything but an array goes to the object reader, whose begin_object reports a wrong type.
  if (*next == JsonReader::Next::Array) return read_value_array(r, out);
  return read_value_object(r, out);
}

JsonStatus read_json(JsonReader& r, Array& out) {
  // Reads into locals, so out keeps its old array until the new one has passed every check.
  std::size_t rows = 0;
  std::size_t cols = 0;
  std::vector<Value> data;
  auto st = read_record(r, "Array", json::required("rows", rows), json::required("cols", cols),
                        json::required("data", data));
  if (!st) return st;
  // Taken before data is moved away, for the error message below.
  const std::size_t count = data.size();
  auto a = Array::create(rows, cols, std::move(data));
  // Refuses a zero dimension, a product that overflows, or a wrong count, such as 2 rows and 2
  // columns with 3 values.
  if (!a) {
    return Err{r.error("invalid value: an array of " + std::to_string(rows) + " rows and " + std::to_string(cols) +
                       " columns holding " + std::to_string(count) + " values")};
  }
  out = std::move(*a);
  return {};
}

JsonStatus read_json(JsonReader& r, CellRef& out) {
  return read_record(r, "CellRef", json::required("row", out.row), json::required("col", out.col));
}

// The corners are taken as read; no check here puts start before end.
JsonStatus read_json(JsonReader& r, RangeRef& out) {
  return read_record(r, "RangeRef", json::required("start", out.start), json::required("end", out.end));
}

void write_json(JsonWriter& w, const Value& v) {
  w.begin_object();
  w.field("t", value_kind_names[static_cast<std::size_t>(v.kind())]);
  // The key and its content go together: an Empty value is just {"t":"Empty"}.
  if (!v.is_empty()) {
    w.key("v");
    write_content(w, v);
  }
  w.end_object();
}

void write_json(JsonWriter& w, const Array& a) {
  w.begin_object();
  w.field("rows", a.rows());
  w.field("cols", a.cols());
  w.key("data");
  w.begin_array();
  // Row by row, each element with its own tag. The numbers 1 and 2 in one row give rows 1, cols 2
  // and two tagged objects in data.
  for (const Value& v : a.data()) write_json(w, v);
  w.end_array();
  w.end_object();
}

void write_json(JsonWriter& w, const CellRef& c) {
  w.begin_object();
  w.field("row", c.row);
  w.field("col", c.col);
  w.end_object();
}

void write_json(JsonWriter& w, const RangeRef& range) {
  w.begin_object();
  w.field("start", range.start);
  w.field("end", range.end);
  w.end_object();
}

// The tree counterpart of write_json, with the same keys and likewise no "v" for Empty.
Json to_json(const Value& v) {
  JsonObject o;
  o.set("t", Json(value_kind_names[static_cast<std::size_t>(v.kind())]));
  switch (v.kind()) {
    case Value::Kind::Empty: break;
    case Value::Kind::Number: {
      const double x = v.as_number();
      // JSON has no way to write NaN or infinity, so such a number gets a default Json as its
      // content while the tag still says Number.
      o.set("v", std::isfinite(x) ? Json(x) : Json());
      break;
    }
    case Value::Kind::Text: o.set("v", Json(v.as_text())); break;
    case Value::Kind::Bool: o.set("v", Json(v.as_bool())); break;
    case Value::Kind::Error: o.set("v", to_json(v.as_error())); break;
    case Value::Kind::Array: o.set("v", to_json(v.as_array())); break;
  }
  return Json(std::move(o));
}

Json to_json(const Array& a) {
  JsonArray data;
  data.reserve(a.data().size());
  for (const Value& v : a.data()) data.push_back(to_json(v));
  return Json(JsonObject{{"rows", Json(static_cast<unsigned long long>(a.rows()))},
                         {"cols", Json(static_cast<unsigned long long>(a.cols()))},
                         {"data", Json(std::move(data))}});
}

Json to_json(CellRef c) { return Json(JsonObject{{"row", Json(c.row)}, {"col", Json(c.col)}}); }

Json to_json(const RangeRef& range) {
  return Json(JsonObject{{"start", to_json(range.start)}, {"end", to_json(range.end)}});
}

Json to_json(CellError e) { return Json(error_names[static_cast<std::size_t>(e)]); }

// Needs the members of DateSystem to be numbered from 0 in the order of date_system_names.
Json to_json(DateSystem d) { return Json(date_system_names[static_cast<std::size_t>(d)]); }

}  // namespace quorvane

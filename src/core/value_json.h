// JSON forms of Value, CellError, Array, CellRef, RangeRef and DateSystem.
//
// Files (JsonWriter, keys in declaration order): a value is {"t": kind, "v": content} with "v"
// left out for Empty; an array {"rows", "cols", "data"}; a cell {"row", "col"}; a range
// {"start", "end"}; error kinds and date systems are their names ("Div0", "D1904").
// Values built in memory (to_json) hold the same members with keys in ascending byte order.
// The readers also take each object as an array of its values in that order, and the unit
// kinds as {"Name": null}; a range's corners are taken as they stand.
#pragma once

#include <span>
#include <string_view>

#include "core/cell_ref.h"
#include "core/date.h"
#include "core/value.h"
#include "json/json.h"

namespace quorvane {

// Names in kind order, as the JSON forms spell them.
std::span<const std::string_view> json_variant_names(CellError);
std::span<const std::string_view> json_variant_names(DateSystem);

JsonStatus read_json(JsonReader& r, Value& out);
// Refuses an array whose dimensions are 0 or do not match its element count.
JsonStatus read_json(JsonReader& r, Array& out);
JsonStatus read_json(JsonReader& r, CellRef& out);
JsonStatus read_json(JsonReader& r, RangeRef& out);

void write_json(JsonWriter& w, const Value& v);
void write_json(JsonWriter& w, const Array& a);
void write_json(JsonWriter& w, const CellRef& c);
void write_json(JsonWriter& w, const RangeRef& range);

Json to_json(const Value& v);
Json to_json(const Array& a);
Json to_json(CellRef c);
Json to_json(const RangeRef& range);
Json to_json(CellError e);
Json to_json(DateSystem d);

}  // namespace quorvane

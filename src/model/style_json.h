// JSON forms of styles, the style table, style ids and the named cell styles.
//
// A style is {"font", "fill", "borders", "align", "num_fmt", "protection"}; files write the keys
// in that order, values built in memory (to_json) in ascending byte order with the font size
// widened to 64 bits. The table is {"styles": [style, ...]} and is read with an empty index.
// Named cell styles are [[name, style], ...].
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "json/json.h"
#include "model/style.h"
#include "model/style_table.h"

namespace quorvane {

using NamedStyle = std::pair<std::string, Style>;

JsonStatus read_json(JsonReader& r, NumFmt& out);
JsonStatus read_json(JsonReader& r, Style& out);
JsonStatus read_json(JsonReader& r, StyleTable& out);

void write_json(JsonWriter& w, const NumFmt& f);
void write_json(JsonWriter& w, const Style& s);
void write_json(JsonWriter& w, const StyleTable& t);
void write_json(JsonWriter& w, const NamedStyle& s);

Json to_json(const Style& s);
Json to_json(const StyleTable& t);
Json to_json(const std::vector<NamedStyle>& styles);

// Reads a style from a JSON value, as a command does after laying a partial style over the
// value form of a complete one.
Result<Style, JsonError> style_from_json(const Json& v);

}  // namespace quorvane

// JSON form of charts.
#include "model/features/chart.h"

#include <tuple>

#include "model/features/feature_json.h"

namespace quorvane {
namespace {

// Maps a chart to and from JSON through one table of keys bound to the chart's members. read_json
// fills the members through the table, while write_json and to_json take their output from it, so
// a key added here reaches all three. The order of entries matters because a chart may also be
// given as an array, whose values have only their position to go by. The kept item has no entry,
// so the JSON does not carry it.
auto fields(Chart& c) {
  return std::tuple{json::required("id", c.id),
                    json::required("kind", c.kind),
                    json::required("anchor", c.anchor),
                    json::optional("title", c.title),
                    json::required("series", c.series),
                    json::required("legend", c.legend),
                    json::required("data_labels", c.data_labels),
                    json::required("gridlines", c.gridlines),
                    json::required("style", c.style),
                    json::optional("x_title", c.x_title),
                    json::optional("y_title", c.y_title),
                    json::optional("source", c.source),
                    json::required("by_rows", c.by_rows),
                    // An array may end before "pivot"; an object without it reads none as well.
                    json::defaulted("pivot", c.pivot, json::ReadOptional<json::ReadDefault>{}),
                    json::defaulted("name", c.name, feature_json::OmitEmpty<>{}),
                    json::defaulted("hidden", c.hidden, feature_json::OmitEmpty<>{}),
                    json::defaulted("stack", c.stack, feature_json::OmitEmpty<>{}),
                    json::defaulted("title_link", c.title_link, feature_json::OmitEmpty<json::ReadOptional<json::ReadDefault>>{}),
                    json::defaulted("x_title_link", c.x_title_link, feature_json::OmitEmpty<json::ReadOptional<json::ReadDefault>>{}),
                    json::defaulted("y_title_link", c.y_title_link, feature_json::OmitEmpty<json::ReadOptional<json::ReadDefault>>{})};
}

}  // namespace

// Copies the chart, overwrites the five members that don't count with the other's values, then
// compares whole charts. A member added to Chart therefore counts as part content unless it is
// also overwritten here: two charts differing only in stack are equal, two differing in title are
// not.
bool Chart::same_part(const Chart& other) const {
  Chart a = *this;
  a.id = other.id;
  a.anchor = other.anchor;
  a.name = other.name;
  a.hidden = other.hidden;
  a.stack = other.stack;
  return a == other;
}

JsonStatus read_json(JsonReader& r, Chart& out) {
  return feature_json::read_whole(r, "Chart", out, [](Chart& c) { return fields(c); });
}

// fields binds to a non-const Chart, so a const one has to go through table_of first.
void write_json(JsonWriter& w, const Chart& c) { feature_json::write_fields(w, fields(feature_json::table_of(c))); }

Json to_json(const Chart& c) { return feature_json::value_fields(fields(feature_json::table_of(c))); }

}  // namespace quorvane

// JSON form of notes, threaded comments and hyperlinks.
#include "model/features/comment.h"

#include <tuple>

#include "model/features/feature_json.h"

namespace quorvane {
namespace {

using feature_json::table_of;

// Maps comments and hyperlinks to and from JSON, each through one table of keys that its reader
// and both writers share. The fields overload is picked by the record's type. A comment's kept
// text, shape and ids have no entry, so they don't pass through JSON.
auto fields(Comment& c) {
  return std::tuple{json::required("author", c.author),     json::required("text", c.text),
                    json::required("replies", c.replies),   json::required("threaded", c.threaded),
                    json::required("resolved", c.resolved), json::required("visible", c.visible),
                    json::defaulted("dates", c.dates, feature_json::OmitEmpty<>{})};
}

// "external" is left out when false, so that a link made here reads and writes as before.
auto fields(Hyperlink& h) {
  // The display text kept from a file has no entry here, so a link's JSON holds at most these
  // three keys.
  return std::tuple{json::required("target", h.target), json::optional("tooltip", h.tooltip),
                    json::defaulted("external", h.external, feature_json::OmitEmpty<>{})};
}

}  // namespace

JsonStatus read_json(JsonReader& r, Comment& out) {
  return feature_json::read_whole(r, "Comment", out, [](Comment& c) { return fields(c); });
}

// table_of lets the const record be used with fields, which takes a non-const reference.
void write_json(JsonWriter& w, const Comment& c) { feature_json::write_fields(w, fields(table_of(c))); }

Json to_json(const Comment& c) { return feature_json::value_fields(fields(table_of(c))); }

JsonStatus read_json(JsonReader& r, Hyperlink& out) {
  return feature_json::read_whole(r, "Hyperlink", out, [](Hyperlink& h) { return fields(h); });
}

void write_json(JsonWriter& w, const Hyperlink& h) { feature_json::write_fields(w, fields(table_of(h))); }

Json to_json(const Hyperlink& h) { return feature_json::value_fields(fields(table_of(h))); }

}  // namespace quorvane

// The feature members of a sheet's JSON object.
#include "model/features/sheet_features.h"

#include "model/features/feature_json.h"

namespace quorvane {

// Writes, builds and reads the members a sheet's JSON object holds for its features. This function
// and add_feature_values spell out the keys by hand, in the order of feature_fields, which the
// reader uses; a new member has to be added in all three places. Comments and hyperlinks are maps
// keyed by cell and go through cellmap instead of the general writers. An empty edit_ranges is
// left out, which reading accepts because its field is defaulted.
void write_feature_members(JsonWriter& w, const SheetFeatures& f) {
  w.field("cond_formats", f.cond_formats);
  w.field("validations", f.validations);
  w.field("tables", f.tables);
  w.field("autofilter", f.autofilter);
  w.key("comments");
  cellmap::serialize(w, f.comments);
  w.key("hyperlinks");
  cellmap::serialize(w, f.hyperlinks);
  w.field("charts", f.charts);
  w.field("images", f.images);
  w.field("shapes", f.shapes);
  w.field("sparklines", f.sparklines);
  w.field("slicers", f.slicers);
  w.field("pivots", f.pivots);
  w.field("protection", f.protection);
  if (!f.edit_ranges.empty()) w.field("edit_ranges", f.edit_ranges);
  w.field("print", f.print);
}

// Sets members on an object that may already hold others, so a caller can mix these with its own
// keys.
void add_feature_values(JsonObject& o, const SheetFeatures& f) {
  using feature_json::value_of;
  o.set("cond_formats", value_of(f.cond_formats));
  o.set("validations", value_of(f.validations));
  o.set("tables", value_of(f.tables));
  o.set("autofilter", value_of(f.autofilter));
  o.set("comments", cellmap::to_json(f.comments));
  o.set("hyperlinks", cellmap::to_json(f.hyperlinks));
  o.set("charts", value_of(f.charts));
  o.set("images", value_of(f.images));
  o.set("shapes", value_of(f.shapes));
  o.set("sparklines", value_of(f.sparklines));
  o.set("slicers", value_of(f.slicers));
  o.set("pivots", value_of(f.pivots));
  o.set("protection", value_of(f.protection));
  if (!f.edit_ranges.empty()) o.set("edit_ranges", value_of(f.edit_ranges));
  o.set("print", to_json(f.print));
}

JsonStatus read_json(JsonReader& r, SheetFeatures& out) {
  return feature_json::read_whole(r, "SheetFeatures", out, [](SheetFeatures& f) { return feature_fields(f); });
}

// Supplies the enclosing object that write_feature_members expects to be open already.
void write_json(JsonWriter& w, const SheetFeatures& f) {
  w.begin_object();
  write_feature_members(w, f);
  w.end_object();
}

Json to_json(const SheetFeatures& f) {
  JsonObject o;
  add_feature_values(o, f);
  return Json(std::move(o));
}

}  // namespace quorvane

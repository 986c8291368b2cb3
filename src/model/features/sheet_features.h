// SheetFeatures: everything a sheet holds besides cells, rows and columns, and the members of the
// sheet's JSON object that carry it.
#pragma once

#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include "core/cell_ref.h"
#include "json/json.h"
#include "model/features/autofilter.h"
#include "model/features/cellmap.h"
#include "model/features/chart.h"
#include "model/features/comment.h"
#include "model/features/cond_format.h"
#include "model/features/picture.h"
#include "model/features/pivot_table.h"
#include "model/features/print_settings.h"
#include "model/features/protection.h"
#include "model/features/slicer.h"
#include "model/features/sparkline.h"
#include "model/features/table.h"
#include "model/features/validation.h"

namespace quorvane {

// Lists keep the order in which records were added or read; the per-cell maps are ordered by
// row, then column. Records refer to each other by name, never by pointer, so copying is plain.
struct SheetFeatures {
  std::vector<CondFormat> cond_formats;
  std::vector<Validation> validations;
  std::vector<Table> tables;
  std::optional<AutoFilter> autofilter;
  std::map<CellRef, Comment> comments;
  std::map<CellRef, Hyperlink> hyperlinks;
  std::vector<Chart> charts;
  std::vector<Image> images;  // picture bytes shared between copies
  std::vector<Shape> shapes;
  std::vector<Sparkline> sparklines;
  std::vector<Slicer> slicers;
  std::vector<PivotTable> pivots;
  std::optional<SheetProtection> protection;  // none: not protected
  std::vector<EditRange> edit_ranges;
  PrintSettings print;

  bool operator==(const SheetFeatures&) const = default;
};

namespace feature_json {

struct ReadCellMap {
  template <class T>
  JsonStatus operator()(JsonReader& r, std::map<CellRef, T>& m) const {
    return cellmap::deserialize(r, m);
  }
};

}  // namespace feature_json

// The sheet record's feature members as fields for read_record, to be joined with the sheet's
// own (std::tuple_cat). "autofilter" and "slicers" may be missing, and so may "edit_ranges",
// which the writers leave out when empty; every other key is required.
inline auto feature_fields(SheetFeatures& f) {
  using ReadOpt = json::ReadOptional<json::ReadDefault>;
  return std::tuple{json::required("cond_formats", f.cond_formats),
                    json::required("validations", f.validations),
                    json::required("tables", f.tables),
                    json::defaulted("autofilter", f.autofilter, ReadOpt{}),
                    json::required("comments", f.comments, feature_json::ReadCellMap{}),
                    json::required("hyperlinks", f.hyperlinks, feature_json::ReadCellMap{}),
                    json::required("charts", f.charts),
                    json::required("images", f.images),
                    json::required("shapes", f.shapes),
                    json::required("sparklines", f.sparklines),
                    json::defaulted("slicers", f.slicers),
                    json::required("pivots", f.pivots),
                    json::required("protection", f.protection, ReadOpt{}),
                    json::defaulted("edit_ranges", f.edit_ranges),
                    json::required("print", f.print)};
}

// Writes the feature members into an object the caller has opened, in the order of
// feature_fields.
void write_feature_members(JsonWriter& w, const SheetFeatures& f);
// Adds the same members to an in-memory object.
void add_feature_values(JsonObject& o, const SheetFeatures& f);

// The feature members as an object of their own.
JsonStatus read_json(JsonReader& r, SheetFeatures& out);
void write_json(JsonWriter& w, const SheetFeatures& f);
Json to_json(const SheetFeatures& f);

}  // namespace quorvane

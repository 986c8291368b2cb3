// JSON form of a sheet: its keys in field order, entries keyed by index text, grid checks.
#include "model/sheet_json.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/value_json.h"
#include "model/cell_json.h"
#include "model/color_json.h"

namespace quorvane {
namespace {

// Turns a sheet and its row and column entries into JSON and back. Writing goes through the fields
// in a fixed order and replaces sizes that are not finite, which a JSON number cannot express.
// Reading fills a fresh object through `read_record`, with helpers of its own for the maps keyed
// by index or cell, and then checks the merged ranges and holds the view cells to the grid. Only a
// result that passed everything is moved to the caller, so a failed read leaves the caller's
// object as it was. The `serialize` and `deserialize` members forward to these functions.
float finite_or(float x, float fallback) { return std::isfinite(x) ? x : fallback; }

// Keys are the map's zero-based indexes as text, so the fifth row's entry stands under "4";
// `read_lines` parses them back.
void write_lines(JsonWriter& w, const LineMap& lines) {
  w.begin_object();
  for (const auto& [index, line] : lines) {
    w.key(std::to_string(index));
    write_json(w, line);
  }
  w.end_object();
}

// Entries keyed by the index's decimal text; `last` is the grid's last row or column.
JsonStatus read_lines(JsonReader& r, LineMap& out, std::uint32_t last, std::string_view what) {
  // The map ends up with just what the JSON states. After an error it may be partly filled, which
  // does no harm because `read_json` passes in the map of a sheet it then discards.
  out.clear();
  if (auto st = r.begin_object("a map"); !st) return st;
  for (;;) {
    std::uint64_t index = 0;
    auto more = r.next_numeric_key(0xFFFF'FFFFu, "u32", index);
    if (!more) return Err{std::move(more).error()};
    // No further key means the object has ended; this is the loop's only successful way out.
    if (!*more) return {};
    // The key reader admits the whole u32 range, so the grid's tighter limit is applied here, with
    // a message that names the row or column index.
    if (index > last) {
      return Err{r.error(std::string(what) + " index " + std::to_string(index) + " is outside the sheet")};
    }
    LineInfo line;
    if (auto st = read_json(r, line); !st) return st;
    // The cast loses nothing, since the index is at most `last` by now. If an index comes twice,
    // the later entry replaces the earlier one.
    out.insert_or_assign(static_cast<std::uint32_t>(index), line);
  }
}

JsonStatus read_rows(JsonReader& r, LineMap& out) { return read_lines(r, out, CellRef::max_row, "row"); }
JsonStatus read_cols(JsonReader& r, LineMap& out) { return read_lines(r, out, CellRef::max_col, "column"); }

JsonStatus read_comments(JsonReader& r, std::map<CellRef, Comment>& out) { return cellmap::deserialize(r, out); }
JsonStatus read_links(JsonReader& r, std::map<CellRef, Hyperlink>& out) { return cellmap::deserialize(r, out); }

// The start needs no test against the grid's limits: it is at or before the end, and the end is
// within them.
bool inside_grid(const RangeRef& m) {
  return m.start.row <= m.end.row && m.start.col <= m.end.col && m.end.row <= CellRef::max_row &&
         m.end.col <= CellRef::max_col;
}

// Row and column are limited separately, so a cell too far down in column 3 moves to the last row
// and stays in column 3.
CellRef held_to_grid(CellRef c) {
  return CellRef{std::min(c.row, CellRef::max_row), std::min(c.col, CellRef::max_col)};
}

}  // namespace

void write_json(JsonWriter& w, const LineInfo& line) {
  w.begin_object();
  w.key("size");
  // A missing size and an infinite or NaN one take the same path to null, and `row_height` or
  // `col_width` then answers with the sheet's default.
  if (line.size && std::isfinite(*line.size)) {
    w.number_f32(*line.size);
  } else {
    w.null();
  }
  w.field("hidden", line.hidden);
  w.field("outline", line.outline);
  w.field("collapsed", line.collapsed);
  w.field("style", line.style);
  w.field("custom", line.custom);
  w.end_object();
}

JsonStatus read_json(JsonReader& r, LineInfo& line) {
  // Read into a fresh entry and copied over only on success, so a failure halfway cannot leave
  // `line` with a mix of old and new fields.
  LineInfo fresh;
  auto st = read_record(r, "LineInfo", json::optional("size", fresh.size), json::required("hidden", fresh.hidden),
                        json::required("outline", fresh.outline), json::required("collapsed", fresh.collapsed),
                        json::optional("style", fresh.style), json::defaulted("custom", fresh.custom));
  if (st) line = fresh;
  return st;
}

void write_json(JsonWriter& w, const Sheet& s) {
  w.begin_object();
  w.field("name", s.name);
  w.field("cells", s.cells);
  // The reader takes this key as defaulted, so leaving it out for an empty map still reads back as
  // an empty map. `edit_ranges` below works the same way.
  if (!s.cell_pictures.empty()) {
    w.key("cell_pictures");
    write_cell_pictures(w, s.cell_pictures);
  }
  w.key("cols");
  write_lines(w, s.cols);
  w.key("rows");
  write_lines(w, s.rows);
  // The fallbacks repeat the initial values of these members in sheet.h and have to change
  // together with them.
  w.field("default_col_width", finite_or(s.default_col_width, 64.0f));
  w.field("default_row_height", finite_or(s.default_row_height, 20.0f));
  w.field("merges", s.merges);
  w.field("freeze", s.view.freeze);
  w.field("tab_color", s.tab_color);
  w.field("visibility", s.visibility);
  w.field("show_gridlines", s.view.show_gridlines);
  w.field("show_headings", s.view.show_headings);
  w.field("show_formulas", s.view.show_formulas);
  w.field("show_zeros", s.view.show_zeros);
  w.field("right_to_left", s.view.right_to_left);
  w.field("zoom", s.view.zoom);
  w.field("cond_formats", s.cond_formats);
  w.field("validations", s.validations);
  w.field("tables", s.tables);
  w.field("autofilter", s.autofilter);
  w.key("comments");
  cellmap::serialize(w, s.comments);
  w.key("hyperlinks");
  cellmap::serialize(w, s.hyperlinks);
  w.field("charts", s.charts);
  w.field("images", s.images);
  w.field("shapes", s.shapes);
  w.field("sparklines", s.sparklines);
  w.field("slicers", s.slicers);
  w.field("pivots", s.pivots);
  w.field("protection", s.protection);
  if (!s.edit_ranges.empty()) w.field("edit_ranges", s.edit_ranges);
  w.field("print", s.print);
  // The view has no JSON object of its own: its fields are keys of the sheet, and "view" holds
  // only the mode.
  w.field("view_active", s.view.active);
  w.field("view_top_left", s.view.top_left);
  w.field("view", s.view.mode);
  w.end_object();
}

JsonStatus read_json(JsonReader& r, Sheet& out) {
  // Fields that the record does not name, such as the spill maps and the kept items, keep the
  // empty state of a new sheet.
  Sheet s;
  auto st = read_record(
      r, "Sheet", json::required("name", s.name), json::required("cells", s.cells),
      json::defaulted("cell_pictures", s.cell_pictures, read_cell_pictures), json::required("cols", s.cols, read_cols),
      json::required("rows", s.rows, read_rows), json::required("default_col_width", s.default_col_width),
      json::required("default_row_height", s.default_row_height), json::required("merges", s.merges),
      json::optional("freeze", s.view.freeze), json::optional("tab_color", s.tab_color),
      json::required("visibility", s.visibility), json::required("show_gridlines", s.view.show_gridlines),
      json::required("show_headings", s.view.show_headings), json::required("show_formulas", s.view.show_formulas),
      json::required("show_zeros", s.view.show_zeros), json::required("right_to_left", s.view.right_to_left),
      json::required("zoom", s.view.zoom), json::required("cond_formats", s.cond_formats),
      json::required("validations", s.validations), json::required("tables", s.tables),
      json::optional("autofilter", s.autofilter), json::required("comments", s.comments, read_comments),
      json::required("hyperlinks", s.hyperlinks, read_links), json::required("charts", s.charts),
      json::required("images", s.images), json::required("shapes", s.shapes),
      json::required("sparklines", s.sparklines), json::defaulted("slicers", s.slicers),
      json::defaulted("pivots", s.pivots), json::optional("protection", s.protection),
      json::defaulted("edit_ranges", s.edit_ranges), json::required("print", s.print),
      json::required("view_active", s.view.active), json::required("view_top_left", s.view.top_left),
      json::defaulted("view", s.view.mode));
  if (!st) return st;
  // Checked once the whole record is read, so the message can give the sheet's name wherever that
  // key stood. Ranges are counted from 0 in it.
  for (std::size_t i = 0; i < s.merges.size(); ++i) {
    if (!inside_grid(s.merges[i])) {
      return Err{r.error("merged range " + std::to_string(i) + " of sheet `" + s.name + "` is not inside the sheet")};
    }
  }
  s.view.active = held_to_grid(s.view.active);
  s.view.top_left = held_to_grid(s.view.top_left);
  // This replaces the run-time fields of `out` too, but not its `writable_` mark, because
  // assigning a `WritableMark` changes nothing.
  out = std::move(s);
  return {};
}

void LineInfo::serialize(JsonWriter& w) const { write_json(w, *this); }

// Adapts the status form of `read_json` to a `Result`: the error is passed on, and an entry is
// returned only after a full read.
Result<LineInfo, JsonError> LineInfo::deserialize(JsonReader& r) {
  LineInfo line;
  if (auto st = read_json(r, line); !st) return Err{st.error()};
  return line;
}

void Sheet::serialize(JsonWriter& w) const { write_json(w, *this); }

Result<Sheet, JsonError> Sheet::deserialize(JsonReader& r) {
  // The nameless start never reaches the caller, since "name" is a required key.
  Sheet sheet;
  if (auto st = read_json(r, sheet); !st) return Err{st.error()};
  return sheet;
}

}  // namespace quorvane

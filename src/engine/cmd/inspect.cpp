// Handlers of the inspect command family and its registry rows; none of them changes anything.
#include "engine/cmd/inspect.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/display/display.h"
#include "engine/bus/session.h"
#include "core/text.h"
#include "engine/typed/params.h"
#include "engine/bus/services.h"
#include "model/features/chart_kind.h"
#include "model/features/comment.h"
#include "model/style_json.h"

namespace quorvane::cmd::inspect {
namespace {

// An absent text becomes null, so the key stays in the reply instead of disappearing.
Json opt_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(); }

std::string_view visibility_name(Visibility v) {
  switch (v) {
    case Visibility::Visible: return "Visible";
    case Visibility::Hidden: return "Hidden";
    case Visibility::VeryHidden: return "VeryHidden";
  }
  // Reached only by a value outside the listed enumerators. The switch has no default, which lets
  // a compiler warn when an enumerator is added without a name here.
  return "Visible";
}

std::string_view calc_mode_name(CalcMode m) {
  switch (m) {
    case CalcMode::Automatic: return "Automatic";
    case CalcMode::AutomaticExceptTables: return "AutomaticExceptTables";
    case CalcMode::Manual: return "Manual";
  }
  return "Automatic";
}

Json tab_color_json(const Sheet& sheet, const Theme& theme) {
  if (!sheet.tab_color) return Json();
  // Null has two sources: a sheet without a tab colour, and a colour for which `hex` yields no
  // text under this theme.
  return opt_text(sheet.tab_color->hex(theme));
}

Json table_json(const Table& t) {
  JsonArray columns;
  for (const auto& c : t.columns) columns.emplace_back(c.name);
  JsonObject out;
  out.set("name", Json(t.name));
  out.set("range", Json(t.range.a1()));
  out.set("style", Json(t.style));
  out.set("totals", Json(t.totals_row));
  out.set("columns", Json(std::move(columns)));
  return Json(std::move(out));
}

Json chart_json(const Chart& c) {
  JsonArray trendlines;
  // Trendlines of the whole chart go into one flat list in series order. Two series with one and
  // two trendlines give three labels, and the reply does not tell which series each belongs to.
  for (const auto& series : c.series)
    for (const auto& t : series.trendlines) trendlines.emplace_back(t.kind.label());
  JsonObject out;
  out.set("id", Json(c.id));
  out.set("kind", Json(label(c.kind)));
  out.set("title", opt_text(c.title));
  out.set("at", Json(c.anchor.cell.a1()));
  out.set("series", Json(c.series.size()));
  out.set("trendlines", Json(std::move(trendlines)));
  return Json(std::move(out));
}

Json sheet_json(const Sheet& sheet, const Theme& theme) {
  JsonArray merges;
  for (const auto& m : sheet.merges) merges.emplace_back(m.a1());
  JsonArray tables;
  for (const auto& t : sheet.tables) tables.push_back(table_json(t));
  JsonArray charts;
  for (const auto& c : sheet.charts) charts.push_back(chart_json(c));
  // Empty when the sheet has no used range; `usedRange` is then null rather than a made-up A1.
  const auto used = sheet.used_range();
  JsonObject out;
  out.set("name", Json(sheet.name));
  out.set("visibility", Json(visibility_name(sheet.visibility)));
  out.set("usedRange", used ? Json(used->a1()) : Json());
  out.set("cells", Json(sheet.cells.len()));
  const auto& freeze = sheet.view.freeze;
  // The freeze pair is written as a two-element array in its stored order, or null when nothing is
  // frozen.
  out.set("freeze", freeze ? Json(JsonArray{Json(freeze->first), Json(freeze->second)}) : Json());
  out.set("merges", Json(std::move(merges)));
  out.set("tables", Json(std::move(tables)));
  out.set("charts", Json(std::move(charts)));
  // From here images, shapes, conditional formats, validations and comments are reported as counts
  // only, unlike the merges, tables and charts listed in full above.
  out.set("images", Json(sheet.images.size()));
  out.set("shapes", Json(sheet.shapes.size()));
  out.set("conditionalFormats", Json(sheet.cond_formats.size()));
  out.set("validations", Json(sheet.validations.size()));
  out.set("comments", Json(sheet.comments.size()));
  out.set("autofilter", sheet.autofilter ? Json(sheet.autofilter->range.a1()) : Json());
  out.set("protected", Json(sheet.protection.has_value()));
  out.set("tabColor", tab_color_json(sheet, theme));
  out.set("zoom", Json(static_cast<unsigned>(sheet.view.zoom)));
  return Json(std::move(out));
}

// Labels from the top of the stack downwards, at most `limit` of them.
Json labels(const std::vector<HistoryEntry>& stack, std::size_t limit) {
  JsonArray out;
  for (auto it = stack.rbegin(); it != stack.rend() && out.size() < limit; ++it) out.emplace_back(it->label);
  return Json(std::move(out));
}

Reply document_inspect(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const DocState& doc = **d;
  const Workbook& wb = *doc.wb;
  JsonArray sheets;
  for (const auto& sheet : wb.sheets) sheets.push_back(sheet_json(*sheet, wb.theme));
  JsonArray names;
  for (const auto& n : wb.names) {
    JsonObject o;
    o.set("name", Json(n.name));
    // The stored formula has no leading equals sign, so one is added to make it read as it would
    // be typed.
    o.set("refersTo", Json("=" + n.formula));
    o.set("scope", n.scope ? Json(*n.scope) : Json());
    names.emplace_back(std::move(o));
  }
  // Caps each stack separately, so up to 20 undo and 20 redo labels appear. "history.list" passes
  // the stack's own size instead and so returns them all.
  constexpr std::size_t history_shown = 20;
  JsonObject out;
  out.set("title", Json(doc.display_title()));
  out.set("path", opt_text(doc.path));
  out.set("dirty", Json(doc.dirty()));
  out.set("activeSheet", Json(wb.active_sheet));
  out.set("sheets", Json(std::move(sheets)));
  out.set("selection", Json(doc.selection.text()));
  out.set("activeCell", Json(doc.selection.active.a1()));
  out.set("names", Json(std::move(names)));
  out.set("calcMode", Json(calc_mode_name(wb.calc.mode)));
  out.set("undo", labels(doc.undo, history_shown));
  out.set("redo", labels(doc.redo, history_shown));
  out.set("theme", Json(wb.theme.name));
  out.set("mode", Json(mode_text(s.mode)));
  return Json(std::move(out));
}

// Rows and columns count from 0, so A:C is rows 0 to `max_row` and 1:3 is columns 0 to `max_col`.
// Both ends must match: A2 down to the last row of A is not a whole column.
bool whole_rows_or_cols(const RangeRef& r) {
  return (r.start.row == 0 && r.end.row == CellRef::max_row) || (r.start.col == 0 && r.end.col == CellRef::max_col);
}

// The sheet is the one the targets name (a `cell` may name it too); the area is the first range
// of a text `range`, else the used range.
Reply sheet_read(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  // The index is checked before the sheet pointer is fetched, because the vector's subscript does
  // no bounds check of its own.
  if (p.sheet() >= wb.sheets.size()) return Err{EngineError::no_workbook()};
  const Sheet& sheet = *wb.sheets[p.sheet()];
  const auto used = sheet.used_range();
  RangeRef range;
  if (p.range_given()) {
    range = p.first_range();
    // Whole lines, and any range too large to read whole, are cut to the cells in use: a sheet
    // of 16 cells reads the same through A1:Z100000 as through A:Z.
    if ((whole_rows_or_cols(range) || range.cell_count() > read_cell_limit) && used) {
      // With B2:D5 in use, A:C is cut to B2:C5. F:F meets no used cell and shrinks to its start,
      // F1, so the reply still has one cell. On a sheet with nothing in use no cut is made and the
      // limit below decides.
      const auto cut = range.intersection(*used);
      range = cut ? *cut : RangeRef::cell(range.start);
    }
  } else if (used) {
    range = *used;
  } else {
    // No range was asked for and the sheet has nothing in use: the reply succeeds with a null
    // range and an empty list, not an error.
    JsonObject out;
    out.set("range", Json());
    out.set("sheet", Json(sheet.name));
    out.set("values", Json::array());
    return Json(std::move(out));
  }
  // Tested after the cut, since the used range itself may exceed the limit. It also bounds the
  // memory reserved and the loops below.
  if (range.cell_count() > read_cell_limit)
    return Err{p.bad("range larger than 1,000,000 cells; read it in parts")};
  const bool formulas = p.flag("formulas").value_or(false);
  const bool formatted = p.flag("formatted").value_or(false);
  JsonArray rows;
  rows.reserve(range.row_count());
  for (std::uint32_t r = range.start.row; r <= range.end.row; ++r) {
    JsonArray row;
    row.reserve(range.col_count());
    for (std::uint32_t c = range.start.col; c <= range.end.col; ++c) {
      // The cell record is looked up only when formulas are wanted. A formula then takes
      // precedence over `formatted`; cells without one still follow `formatted`, so both flags
      // together give formulas where they exist and display text elsewhere.
      const Cell* cell = formulas ? sheet.cell(r, c) : nullptr;
      if (cell && cell->formula) {
        row.emplace_back("=" + cell->formula->text());
      } else if (formatted) {
        row.emplace_back(display::cell_text(wb, sheet, r, c));
      } else {
        row.push_back(value_json(sheet.value(r, c)));
      }
    }
    rows.emplace_back(std::move(row));
  }
  JsonObject out;
  out.set("range", Json(range.a1()));
  out.set("sheet", Json(sheet.name));
  out.set("values", Json(std::move(rows)));
  return Json(std::move(out));
}

// The kinds are tested in turn, and whatever matches none of them is reported as empty.
std::string_view kind_name(const Value& v) {
  if (v.is_number()) return "number";
  if (v.is_text()) return "text";
  if (v.is_bool()) return "boolean";
  if (v.is_error()) return "error";
  if (v.is_array()) return "array";
  return "empty";
}

// The cell is `cell`, which may name the sheet ("Data!B3"), else the active cell; `range` and
// `sheet` may name the sheet.
Reply cell_get(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  if (p.sheet() >= wb.sheets.size()) return Err{EngineError::no_workbook()};
  const Sheet& sheet = *wb.sheets[p.sheet()];
  // The fallback takes only the position of the active cell. With `sheet` given and no `cell`,
  // that same position is read on the named sheet, even if another sheet is active.
  const CellRef at = p.cell("cell").value_or((*d)->selection.active);
  const Value value = sheet.value(at.row, at.col);
  const Cell* cell = sheet.cell(at.row, at.col);
  const auto picture = sheet.cell_pictures.find(at);
  // The map may hold an entry whose pointer is null, so both are tested. The picture's fields are
  // dereferenced further down on the strength of this flag alone.
  const bool has_picture = picture != sheet.cell_pictures.end() && picture->second;

  Json spilled_from;
  // Looks for another cell whose spill covers this one; the anchor itself is skipped. If B2 spills
  // over B2:B5, asking for B4 gives `spilledFrom` B2 and a null `spill`, while asking for B2 gives
  // `spill` B2:B5.
  for (const auto& [anchor, area] : sheet.spill_ranges) {
    if (anchor != at && area.contains(at)) {
      spilled_from = Json(anchor.a1());
      break;
    }
  }
  const auto spill = sheet.spill_ranges.find(at);
  const auto merge = sheet.merge_at(at.row, at.col);
  const auto comment = sheet.comments.find(at);
  const auto link = sheet.hyperlinks.find(at);
  const StyleId style = sheet.style_id(at.row, at.col);
  // A style id beyond the style list falls back to style 0, so the reply has a style in every case
  // and the lookup stays in range.
  const Style& effective = style < wb.styles.size() ? wb.styles.get(style) : wb.styles.get(0);

  JsonObject out;
  out.set("cell", Json(at.a1()));
  out.set("value", value_json(value));
  // A picture overrides the type only; `value` above still reports what the cell's value holds.
  out.set("type", Json(has_picture ? std::string_view("picture") : kind_name(value)));
  out.set("formula", cell && cell->formula ? Json("=" + cell->formula->text()) : Json());
  out.set("text", Json(display::cell_text(wb, sheet, at.row, at.col)));
  out.set("input", Json(sheet.input_text(at.row, at.col)));
  if (has_picture) {
    JsonObject pic;
    pic.set("mime", Json(picture->second->mime));
    pic.set("alt", Json(picture->second->alt));
    pic.set("bytes", Json(picture->second->data.size()));
    out.set("picture", Json(std::move(pic)));
  } else {
    out.set("picture", Json());
  }
  out.set("spilledFrom", std::move(spilled_from));
  out.set("spill", spill != sheet.spill_ranges.end() ? Json(spill->second.a1()) : Json());
  out.set("style", to_json(effective));
  out.set("merge", merge ? Json(merge->a1()) : Json());
  out.set("comment", comment != sheet.comments.end() ? to_json(comment->second) : Json());
  out.set("hyperlink", link != sheet.hyperlinks.end() ? to_json(link->second) : Json());
  return Json(std::move(out));
}

Reply selection_stats(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  if (wb.active_sheet >= wb.sheets.size()) return Err{EngineError::no_workbook()};
  // The statistics cover every range of the selection, not just the last one, and are computed on
  // the active sheet.
  return display::stats(*wb.sheets[wb.active_sheet], (*d)->selection.ranges).to_json();
}

Reply history_list(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  JsonObject out;
  out.set("undo", labels((*d)->undo, (*d)->undo.size()));
  out.set("redo", labels((*d)->redo, (*d)->redo.size()));
  return Json(std::move(out));
}

Reply app_commands(Session& s, const Params& p) {
  // The search text is lowered once here, and each id and label is lowered in the loop, so ASCII
  // case does not matter.
  const std::optional<std::string> search = p.text("search") ? std::optional(ascii_lower(*p.text("search"))) : std::nullopt;
  JsonArray out;
  for (const CommandInfo& info : s.commands()) {
    // A missing or empty search lists every command. Otherwise a command is skipped only when
    // neither its id nor its label contains the text: "READ" finds "sheet.read" through either
    // one.
    if (search && !search->empty() && ascii_lower(info.id).find(*search) == std::string::npos &&
        ascii_lower(info.label).find(*search) == std::string::npos)
      continue;
    out.push_back(info.to_json());
  }
  return Json(std::move(out));
}

constexpr auto neither = Record::Neither;

constexpr Param read_args[] = {param::flag("formulas"), param::flag("formatted"), param::targets()};
// The sheet, else the one the cell names, else the active sheet; the cell, else the active cell.
constexpr Param get_args[] = {param::cell("cell").picks_sheet(), param::sheet()};
constexpr Param search_args[] = {param::text("search")};

constexpr std::string_view read_text =
    R"({range?: "A1:D10" (default: used range), sheet?, formulas?: bool, formatted?: bool} → rows of values)";

// The rows are positional, so their values must stay in the order of the heading comment. Each is
// marked `neither`, in keeping with handlers that only read. "app.commands" alone is available
// without a document, as its handler never asks for one; the others check `s.doc()` themselves as
// well.
constexpr CommandSpec table[] = {
    //  id                  label                   available needs     args         run               record   menu params                                                                  shortcut
    row("document.inspect", "Inspect Workbook",     has_doc,  no_needs, {},          document_inspect, neither, {}, "{} → sheets, selection, names, tables, charts, dirty, history",            ""),
    row("sheet.read",       "Read Range",           has_doc,  no_needs, read_args,   sheet_read,       neither, {}, read_text,                                                                 ""),
    row("cell.get",         "Get Cell",             has_doc,  no_needs, get_args,    cell_get,         neither, {}, "{cell?, sheet?} → value, formula, display text, style, comment, link",     ""),
    row("selection.stats",  "Selection Statistics", has_doc,  no_needs, {},          selection_stats,  neither, {}, "{} → count, sum, average, min, max",                                       ""),
    row("history.list",     "Undo History",         has_doc,  no_needs, {},          history_list,     neither, {}, "{} → undo/redo labels",                                                    ""),
    row("app.commands",     "List Commands",        always,   no_needs, search_args, app_commands,     neither, {}, "{search?} → ids, labels, params",                                          ""),
};

}  // namespace

Json value_json(const Value& v) {
  // JSON has no form for infinity or NaN, so these become null and look the same as an empty cell
  // in the reply.
  if (v.is_number()) return std::isfinite(v.as_number()) ? Json(v.as_number()) : Json();
  if (v.is_text()) return Json(v.as_text());
  if (v.is_bool()) return Json(v.as_bool());
  if (v.is_error()) {
    // Errors are wrapped in an object so that a real error can be told apart from a text cell
    // holding the same characters.
    JsonObject o;
    o.set("error", Json(cell_error_text(v.as_error())));
    return Json(std::move(o));
  }
  if (v.is_array()) {
    const Array& a = v.as_array();
    JsonArray rows;
    for (std::size_t r = 0; r < a.rows(); ++r) {
      JsonArray row;
      // Calls itself for each element, so errors and non-finite numbers inside an array follow the
      // same rules as single values. A 2 by 3 array gives two rows of three.
      for (std::size_t c = 0; c < a.cols(); ++c) row.push_back(value_json(a.at(r, c)));
      rows.emplace_back(std::move(row));
    }
    return Json(std::move(rows));
  }
  return Json();
}

// The span only points at the table, which has static storage, so callers may keep it for the life
// of the program.
std::span<const CommandSpec> specs() { return table; }

}  // namespace quorvane::cmd::inspect

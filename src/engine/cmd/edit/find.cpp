// Find and Replace over the stored cells of the active sheet or of every sheet.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/cmd/edit/find_match.h"
#include "engine/cmd/edit/handlers.h"
#include "engine/display/display.h"
#include "engine/bus/services.h"
#include "engine/edit/entry.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::edit_cmds {

using quorvane::edit::Matcher;
using quorvane::edit::replace_ci;
using quorvane::edit::replace_exact;

namespace {

// Both commands read shared options, build a Matcher and walk the sheets that sheets_worked_on
// lists. Find gathers matches from a held snapshot, then returns them all or moves the selection
// to the next one. Replace runs inside edit(), collects a sheet's changes before writing them, and
// enters each new text as if typed. Find compares what search_text gives and replace compares the
// edit text, so the two can match different cells.
struct Options {
  std::string what;
  bool match_case = false;
  bool whole_cell = false;
  bool workbook = false;  // every sheet, else the active one
};

// An empty `what` is refused as a missing one.
Result<Options, EngineError> read_options(const Params& p) {
  auto what = p.text("what");
  if (!what || what->empty()) return Err{p.bad("missing `what`")};
  Options o;
  o.what = std::string(*what);
  o.match_case = p.flag("matchCase").value_or(false);
  o.whole_cell = p.flag("wholeCell").value_or(false);
  // An absent `within` compares unequal to Workbook, so it leaves the search on the active sheet.
  o.workbook = p.choice<Within>("within") == Within::Workbook;
  return o;
}

struct Match {
  std::size_t sheet;
  CellRef cell;
  std::string text;
};

// What Find compares for a stored cell: the formula unless protection hides it (formulas), else
// the text the cell shows. A cell holding a picture has no value of its own.
std::string search_text(const Workbook& wb, const Sheet& sh, CellRef at, const Cell& cell, bool values) {
  // Tested first, so a picture cell gives empty text even if it also stores a formula.
  if (sh.cell_pictures.contains(at)) return {};
  // The leading "=" lets a search for "=SUM" match. A hidden formula falls through to the
  // displayed text below, so the search does not reveal it.
  if (!values && cell.formula && !display::formula_hidden(wb, sh, at.row, at.col)) return "=" + cell.formula->text();
  if (!cell.formula && cell.value.is_text() && wb.styles.get(cell.style).num_fmt.text() == "General")
    return cell.value.as_text();  // what a General text cell shows, without the formatter
  return display::cell_text(wb, sh, at.row, at.col);
}

// Strictly after: a match in the active cell itself does not count, so repeated finds move on.
// From B2, A3 comes after by rows (3 > 2) but not by columns (column 1 < 2).
bool after(const Match& m, std::size_t sheet, CellRef at, bool by_columns) {
  if (m.sheet != sheet) return m.sheet > sheet;
  if (by_columns) return m.cell.col > at.col || (m.cell.col == at.col && m.cell.row > at.row);
  return m.cell.row > at.row || (m.cell.row == at.row && m.cell.col > at.col);
}

// If the active index is past the last sheet the list is empty; find then reports no match and
// replace counts 0.
std::vector<std::size_t> sheets_worked_on(const Workbook& wb, bool workbook) {
  std::vector<std::size_t> out;
  if (workbook) {
    for (std::size_t i = 0; i < wb.sheets.size(); ++i) out.push_back(i);
  } else if (wb.active_sheet < wb.sheets.size()) {
    out.push_back(wb.active_sheet);
  }
  return out;
}

}  // namespace

Reply find(Session& s, const Params& p) {
  auto opts = read_options(p);
  if (!opts) return Err{std::move(opts).error()};
  const bool by_columns = p.flag("byColumns").value_or(false);
  const bool all = p.flag("all").value_or(false);
  const bool values = p.choice<LookIn>("lookIn") == LookIn::Values;
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  const WorkbookSnapshot wb = doc.wb;  // held: switching sheets replaces the document's snapshot

  const Matcher matcher(opts->what, opts->match_case, opts->whole_cell);
  std::vector<Match> found;
  for (std::size_t i : sheets_worked_on(*wb, opts->workbook)) {
    const Sheet& sh = wb->sheet(i);
    // Marks where this sheet's matches begin, so the sort below leaves earlier sheets in place. By
    // columns, A5 comes before B1.
    const std::size_t first = found.size();
    sh.cells.for_each([&](CellRef at, const Cell& cell) {
      std::string text = search_text(*wb, sh, at, cell, values);
      if (matcher.test(text)) found.push_back(Match{i, at, std::move(text)});
    });
    if (by_columns) {
      std::stable_sort(found.begin() + static_cast<std::ptrdiff_t>(first), found.end(), [](const Match& a, const Match& b) {
        return a.cell.col != b.cell.col ? a.cell.col < b.cell.col : a.cell.row < b.cell.row;
      });
    }
  }
  // Returning here leaves the sheet and the selection as they were.
  if (found.empty()) return Err{EngineError::message("We couldn't find what you were looking for: " + opts->what)};

  JsonObject out;
  out.set("count", Json(static_cast<std::uint64_t>(found.size())));
  // The full list returns before anything is selected. Its `sheet` is the sheet's name, while the
  // single reply below gives the index.
  if (all) {
    JsonArray results;
    results.reserve(found.size());
    for (Match& m : found) {
      JsonObject one;
      one.set("cell", Json(m.cell.a1()));
      one.set("sheet", Json(wb->sheet(m.sheet).name));
      one.set("value", Json(std::move(m.text)));
      results.emplace_back(std::move(one));
    }
    out.set("results", Json(std::move(results)));
    return Json(std::move(out));
  }

  const std::size_t active = wb->active_sheet;
  const CellRef at = doc.selection.active;
  // The first match past the active cell wins, which relies on `found` being in the same order
  // that after() tests. With matches in A1 and C3 and C3 active, nothing follows, so the search
  // wraps to A1.
  auto next = std::find_if(found.begin(), found.end(), [&](const Match& m) { return after(m, active, at, by_columns); });
  Match& hit = next == found.end() ? found.front() : *next;
  // The sheet is switched before the selection is set, so the new selection applies to the sheet
  // of the hit.
  doc.wb_switch_sheet(hit.sheet);
  doc.selection = Selection::at(hit.cell);
  out.set("cell", Json(hit.cell.a1()));
  out.set("sheet", Json(static_cast<std::uint64_t>(hit.sheet)));
  out.set("value", Json(std::move(hit.text)));
  return Json(std::move(out));
}

Reply replace(Session& s, const Params& p) {
  auto opts = read_options(p);
  if (!opts) return Err{std::move(opts).error()};
  // An absent `with` becomes empty text, which deletes what matched.
  const std::string with(p.text("with").value_or(""));
  const bool all = p.flag("all").value_or(true);
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const CellRef active = (*d)->selection.active;

  auto replaced = edit(s, [&](Ctx& c) -> Result<std::uint64_t, EngineError> {
    const Matcher matcher(opts->what, opts->match_case, opts->whole_cell);
    auto new_text = [&](const std::string& text) {
      // The match is the entire text here, so the replacement stands alone.
      if (opts->whole_cell) return with;
      if (opts->match_case) return replace_exact(text, opts->what, with);
      return replace_ci(text, opts->what, with);
    };
    std::uint64_t count = 0;
    for (std::size_t i : sheets_worked_on(c.wb, opts->workbook)) {
      // Changes are collected first, because writing cells while for_each walks them would alter
      // the container being read.
      std::vector<std::pair<CellRef, std::string>> todo;
      {
        const Sheet& view = c.wb.sheet(i);
        // The edit text: empty for a cell holding a picture.
        auto consider = [&](CellRef at, const Cell& cell) {
          const std::string text = view.cell_pictures.contains(at) ? std::string() : cell.input_text();
          if (matcher.test(text)) todo.emplace_back(at, new_text(text));
        };
        if (all)
          view.cells.for_each(consider);
        else if (const Cell* cell = view.cell(active.row, active.col))
          consider(active, *cell);
      }
      // Leaving before sheet_mut means a sheet without matches is never opened for writing.
      if (todo.empty()) continue;
      auto target = c.sheet_mut(i);
      if (!target) return Err{std::move(target).error()};
      Sheet& sh = **target;
      for (auto& [at, text] : todo) {
        // Three outcomes follow: an error, a cell to store, or an empty optional, which removes
        // the cell. Turning "15" into "1" thus goes through the same reading as typing 1.
        auto typed = edit::input_to_cell(c.wb, i, at.row, at.col, text);
        if (!typed) {
          // Text that typing refuses (a formula that no longer parses) is kept as text, in the
          // cell's own formatting.
          sh.set_cell(at.row, at.col, Cell(Value::text(std::move(text)), sh.style_id(at.row, at.col)));
        } else if (*typed) {
          sh.set_cell(at.row, at.col, std::move(**typed));
        } else {
          sh.remove_cell(at.row, at.col);
        }
        c.touch(i, at.row, at.col);
        // Counts cells, not occurrences: replacing both letters of "aa" adds 1.
        ++count;
      }
    }
    return count;
  });
  if (!replaced) return Err{std::move(replaced).error()};
  JsonObject out;
  out.set("replaced", Json(*replaced));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::edit_cmds

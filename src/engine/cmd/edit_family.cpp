// The edit family: typed cell entry, blocks of values, fill, undo and redo, and the selection rows.
#include "engine/cmd/edit_family.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "core/typed_input.h"
#include "engine/cmd/edit.h"
#include "engine/cmd/edit/clear.h"
#include "engine/cmd/edit/clipboard_cmds.h"
#include "engine/cmd/edit/fill_cmds.h"
#include "engine/cmd/edit/find.h"
#include "engine/cmd/edit/flash_painter.h"
#include "engine/cmd/params.h"
#include "engine/cmd/selection_cmds.h"
#include "engine/history_bytes.h"
#include "engine/session.h"
#include "formula/adjust.h"
#include "formula/ast.h"
#include "formula/parser.h"
#include "functions/registry.h"

namespace quorvane::cmd {

namespace edit_cmds {
namespace {

// Array entry clears at most this many cells of its area.
constexpr std::uint64_t max_array_clear = 1'000'000;
// Caps the number of entries in `values`, counted before any edit starts. Rows that would fall
// below the sheet are a separate matter, handled inside the loop of `range_set_values`.
constexpr std::size_t max_value_rows = 1'048'576;
// "range.fill" refuses a target range of more cells than this.
constexpr std::uint64_t max_fill_cells = 2'000'000;

// An empty optional means the cell has no content at all, so it is removed instead of being stored
// as a blank one. Callers can hand over the result of `input_to_cell` as it comes. `cell` is moved
// from here.
void store(Sheet& sheet, std::uint32_t row, std::uint32_t col, std::optional<Cell> cell) {
  if (cell)
    sheet.set_cell(row, col, std::move(*cell));
  else
    sheet.remove_cell(row, col);
}

// Sharing a single cell is enough: A1:B2 and B2:C3 overlap.
bool overlaps(const RangeRef& a, const RangeRef& b) { return a.intersection(b).has_value(); }

// The area an array entry fills: the selection's last range when it holds the target on the
// active sheet, else the target alone.
RangeRef array_area(const DocState& d, std::size_t sheet, CellRef target) {
  // With several ranges selected only the last one counts, and an empty selection list falls back
  // to the active cell.
  const RangeRef reference = d.selection.ranges.empty() ? RangeRef::cell(d.selection.active) : d.selection.ranges.back();
  const bool inside = target.row >= reference.start.row && target.row <= reference.end.row &&
                      target.col >= reference.start.col && target.col <= reference.end.col;
  // With B2:B4 selected and B3 as the target, the area is B2:B4 and the formula is later stored in
  // B2, not in B3. A target outside the selection, or on a sheet that isn't active, gives a
  // one-cell area.
  if (sheet == d.wb->active_sheet && inside) return reference;
  return RangeRef::cell(target);
}

// Enters `input` as one array formula over `area`: the text is parsed at the top-left cell, the
// old content of the area is cleared, and the formula is stored in that top-left cell alone. The
// other cells hold no formula of their own; the extent is recorded in the formula's `array` field.
// Input that isn't a formula takes the same path and ends up as a plain value in the first cell.
Result<void, EngineError> enter_array(Ctx& c, std::size_t sheet, RangeRef area, std::string_view input) {
  const bool multi = area.start != area.end;
  if (multi && sheet < c.wb.sheets.size()) {
    // Touching a table by one cell is enough to refuse the entry. A one-cell array skips this
    // test, so it can be entered inside a table.
    for (const auto& t : c.wb.sheet(sheet).tables)
      if (overlaps(t.range, area)) return Err{EngineError::message("Multi-cell array formulas aren't allowed in tables.")};
  }
  // Parsing comes before the sheet is opened for writing and before anything is cleared, so input
  // that fails to parse returns with the old cells still in place.
  auto parsed = input_to_cell(c.wb, sheet, area.start.row, area.start.col, input);
  if (!parsed) return Err{std::move(parsed).error()};
  Cell cell = parsed->value_or(Cell());
  if (cell.formula) {
    // The parsed formula is held through a pointer to const, so it is copied, given its area, and
    // wrapped in a new shared pointer. The area is set for a single cell too, which marks that
    // formula as an array entry.
    Formula f = *cell.formula;
    f.array = area;
    cell.formula = std::make_shared<const Formula>(std::move(f));
  }
  auto target = c.sheet_mut(sheet);
  if (!target) return Err{std::move(target).error()};
  Sheet& sh = **target;
  // Every cell whose content the entry clears is reported, so the protection check sees it.
  std::uint64_t visited = 0;
  // `visited` counts the cells looked at, not just those cleared, and both loops test it. In an
  // area of 2'000'000 cells, walked row by row, the walk ends after the first 1'000'000 and later
  // cells keep what they hold.
  for (std::uint32_t r = area.start.row; r <= area.end.row && visited < max_array_clear; ++r) {
    for (std::uint32_t col = area.start.col; col <= area.end.col && visited < max_array_clear; ++col, ++visited) {
      const Cell* old = sh.cell(r, col);
      // Cells that carry only a style have nothing to clear. Skipping them also keeps them out of
      // the touched list.
      if (!old || (!old->formula && old->value.is_empty())) continue;
      // The content goes but the cell's style stays, so formatting inside the area survives the
      // entry.
      sh.set_cell(r, col, Cell(Value(), old->style));
      c.touch(sheet, r, col);
    }
  }
  // This must follow the clearing loop, which also covers the first cell and would wipe the new
  // formula if the order were reversed.
  sh.set_cell(area.start.row, area.start.col, std::move(cell));
  c.touch(sheet, area.start.row, area.start.col);
  return {};
}

// Enters one typed value or formula. The parameters and the protection of the target are checked
// first, the change is made inside `edit`, and the reply gives the target's address with the text
// it then displays.
Result<Json, EngineError> cell_set(Session& s, const Json& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  auto sheet = target_sheet(s, p);
  if (!sheet) return Err{std::move(sheet).error()};
  auto given = cell_param_on(s, p, "cell", *sheet);
  if (!given) return Err{std::move(given).error()};
  // Without a `cell` parameter the entry goes to the active cell.
  const CellRef target = given->value_or((*d)->selection.active);

  std::string input;
  // `input` wins when both parameters are present. A JSON `value` is turned into typed text first,
  // so both go through the same parser.
  if (auto text = str_param(p, "input")) {
    input = std::string(*text);
  } else if (const Json* value = p.get("value")) {
    input = json_to_input(*value);
  } else {
    return Err{bad("cell.set", "missing `input` (or `value`)")};
  }
  const bool array = bool_param(p, "array").value_or(false);

  const Workbook& before = *(*d)->wb;
  if (*sheet < before.sheets.size()) {
    const Sheet& sh = before.sheet(*sheet);
    // The check applies only when the sheet is protected and the cell's style is locked.
    // `locked_cell_error` also gets the unlocked ranges and has the final word: no message from it
    // means the entry goes ahead. Running this before `edit` refuses the command without starting
    // a change.
    if (sh.protection && before.styles.get(sh.style_id(target.row, target.col)).protection.locked) {
      if (auto refusal = locked_cell_error(sh, target.row, target.col, (*d)->unlocked_ranges))
        return Err{EngineError::message(*refusal)};
    }
  }

  // The area is worked out from the current selection before the edit begins, and it matters only
  // when `array` is set.
  const RangeRef area = array_area(**d, *sheet, target);
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    if (array) return enter_array(c, *sheet, area, input);
    auto cell = input_to_cell(c.wb, *sheet, target.row, target.col, input);
    if (!cell) return Err{std::move(cell).error()};
    auto sh = c.sheet_mut(*sheet);
    if (!sh) return Err{std::move(sh).error()};
    // Input that parses to no cell removes the target through `store`; anything else replaces the
    // whole cell, style included.
    store(**sh, target.row, target.col, std::move(*cell));
    c.touch(*sheet, target.row, target.col);
    return {};
  });
  if (!done) return Err{std::move(done).error()};

  // The document is fetched again so that the reply shows the workbook as it stands after the
  // edit, while `before` belongs to the state ahead of it.
  auto after = s.doc();
  if (!after) return Err{std::move(after).error()};
  const Workbook& wb = *(*after)->wb;
  // This is the display text of the target, not the input. For an array entry it can be a cell
  // other than the one holding the formula.
  std::string shown = *sheet < wb.sheets.size() ? wb.sheet(*sheet).value(target.row, target.col).display() : "";
  JsonObject out;
  out.set("cell", Json(target.a1()));
  out.set("value", Json(std::move(shown)));
  return Json(std::move(out));
}

// Writes a block of JSON values with its top-left corner at the start of the range. Booleans and
// numbers are stored directly, while strings and other types pass through the typed-input parser.
// The reply counts the cells written.
Result<Json, EngineError> range_set_values(Session& s, const Json& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  auto sheet = target_sheet(s, p);
  if (!sheet) return Err{std::move(sheet).error()};
  auto range = target_range(s, p);
  if (!range) return Err{std::move(range).error()};
  // Only the start of the range is used. The size of the block comes from `values`, so three rows
  // sent to A1:B2 still fill three rows.
  const CellRef anchor = range->start;
  const Json* values = p.get("values");
  const JsonArray* rows = values ? values->as_array() : nullptr;
  if (!rows) return Err{bad("range.setValues", "missing `values` (array of rows)")};
  if (rows->size() > max_value_rows) return Err{bad("range.setValues", "too many rows")};

  auto written = edit(s, [&](Ctx& c) -> Result<std::uint64_t, EngineError> {
    auto target = c.sheet_mut(*sheet);
    if (!target) return Err{std::move(target).error()};
    std::uint64_t count = 0;
    for (std::size_t i = 0; i < rows->size(); ++i) {
      const Json& row_json = (*rows)[i];
      const JsonArray* elements = row_json.as_array();
      // A row that isn't an array counts as a row of one element, so [1, 2, 3] at A1 fills A1, A2
      // and A3. An empty array writes nothing but still takes up its row.
      const std::span<const Json> row = elements ? std::span<const Json>(*elements) : std::span<const Json>(&row_json, 1);
      // The sum is made in 64 bits so that it can't wrap round before it is compared with the last
      // row. The column below is treated the same way.
      const std::uint64_t r = std::uint64_t{anchor.row} + i;
      // Rows past the bottom of the sheet are dropped without an error and aren't counted.
      if (r > CellRef::max_row) break;
      for (std::size_t j = 0; j < row.size(); ++j) {
        const std::uint64_t col = std::uint64_t{anchor.col} + j;
        // This ends the current row only; the next row starts again at the anchor column.
        if (col > CellRef::max_col) break;
        const auto rr = static_cast<std::uint32_t>(r);
        const auto cc = static_cast<std::uint32_t>(col);
        const Json& v = row[j];
        std::optional<Cell> cell;
        if (v.is_bool()) {
          // Booleans and numbers skip the parser, so the cell's present style is passed on
          // explicitly. Otherwise the new cell would lose its formatting.
          cell = Cell(Value::boolean(*v.as_bool()), (*target)->style_id(rr, cc));
        } else if (v.is_number()) {
          double x = v.as_f64().value_or(0);
          // Negative zero is stored as plain zero, and an infinity or NaN becomes the Num error
          // value, so no such number reaches a cell.
          Value value = std::isfinite(x) ? Value::number(x == 0 ? 0.0 : x) : Value::error(CellError::Num);
          cell = Cell(std::move(value), (*target)->style_id(rr, cc));
        } else {
          // A string such as =A1 is parsed at its own cell, not at the anchor. Unlike in
          // `range_fill`, no reference is shifted here.
          auto typed = input_to_cell(c.wb, *sheet, rr, cc, json_to_input(v));
          if (!typed) return Err{std::move(typed).error()};
          cell = std::move(*typed);
        }
        store(**target, rr, cc, std::move(cell));
        c.touch(*sheet, rr, cc);
        // Cells that an empty value removed are counted too.
        ++count;
      }
    }
    return count;
  });
  if (!written) return Err{std::move(written).error()};
  JsonObject out;
  out.set("cells", Json(*written));
  return Json(std::move(out));
}

// Both ends are inclusive, so A1:B3 gives 3 * 2 = 6. The factors are widened first because a range
// of 100'000 by 100'000 has 10'000'000'000 cells, more than 32 bits can hold. The end must not lie
// before the start.
std::uint64_t cell_count(const RangeRef& r) {
  return (std::uint64_t{r.end.row} - r.start.row + 1) * (std::uint64_t{r.end.col} - r.start.col + 1);
}

// The input is read once, at the active cell, or at the first cell of a range the caller names
// (the active cell may lie elsewhere then); every other cell gets the formula moved by its
// distance from there.
Result<Json, EngineError> range_fill(Session& s, const Json& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  auto sheet = target_sheet(s, p);
  if (!sheet) return Err{std::move(sheet).error()};
  auto ranges = target_ranges(s, p);
  if (!ranges) return Err{std::move(ranges).error()};
  const std::string input(str_param(p, "input").value_or(""));
  const bool named = str_param(p, "range") || str_param(p, "cell");
  // The anchor is the cell the input is taken to be typed in. Naming C3:D4 reads it at C3 even if
  // the active cell is A1; without a name the active cell serves, and it need not be the first
  // cell of its range.
  const CellRef anchor = named && !ranges->empty() ? ranges->front().start : (*d)->selection.active;
  for (const RangeRef& r : *ranges)
    if (cell_count(r) > max_fill_cells) return Err{bad("range.fill", "range too large")};

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto parsed = input_to_cell(c.wb, *sheet, anchor.row, anchor.col, input);
    if (!parsed) return Err{std::move(parsed).error()};
    auto target = c.sheet_mut(*sheet);
    if (!target) return Err{std::move(target).error()};
    Sheet& sh = **target;
    const std::optional<Cell>& model = *parsed;
    // This pointer looks into `parsed`, which outlives the loops below.
    const Formula* formula = model && model->formula ? model->formula.get() : nullptr;
    // The expression is taken once and reused for each cell. When the formula yields none, its
    // text is copied unchanged, with no references moved.
    const std::optional<Expr> tree = formula ? formula->expr() : std::nullopt;
    // Formula cells start out with an empty value, and so do all cells when the input gives no
    // cell.
    const Value value = model && !formula ? model->value : Value();
    const StyleId new_style = model ? model->style : 0;
    for (const RangeRef& r : *ranges) {
      for (std::uint32_t row = r.start.row; row <= r.end.row; ++row) {
        for (std::uint32_t col = r.start.col; col <= r.end.col; ++col) {
          Cell cell;
          cell.value = value;
          if (formula) {
            // With =A1 read at B1, cell B3 is two rows down and gets =A3. The distances are signed
            // because cells above or to the left of the anchor need negative shifts.
            Formula f = tree ? Formula::from_expr(shift_relative(*tree, std::int64_t{row} - anchor.row,
                                                                 std::int64_t{col} - anchor.col))
                             : Formula::unparsed(formula->text());
            cell.formula = std::make_shared<const Formula>(std::move(f));
          }
          const Cell* old = sh.cell(row, col);
          // A cell that already exists keeps its own style. The style the input brought with it is
          // used only where there was no cell.
          cell.style = old ? old->style : new_style;
          // Unlike `store`, this always writes a cell, so filling with empty input leaves blank
          // cells that keep their formatting.
          sh.set_cell(row, col, std::move(cell));
          c.touch(*sheet, row, col);
        }
      }
    }
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

// Changes nothing in the workbook: it only queues a request for the user interface to open the
// cell editor.
Result<Json, EngineError> begin_edit(Session& s, const Json&) {
  s.requests.push_back(UiRequest{UiRequest::BeginEdit{}});
  return Json();
}

// The watch list lives in the workbook but is not part of the editing history.
constexpr std::string_view watch_name = "_zq_watch";

// Returns a pointer into `wb.names`, or null when there is no watch list. It is valid only while
// that list stays unchanged.
const DefinedName* find_watch(const Workbook& wb) {
  for (const auto& n : wb.names)
    if (n.name == watch_name) return &n;
  return nullptr;
}

// Carries the watch list of the workbook being left over to the one being restored, so undo and
// redo don't bring back an older list. If the earlier workbook had none, the restored one ends up
// with none as well.
void keep_watch_list(const Workbook& earlier, WorkbookSnapshot& restored) {
  const DefinedName* old_watch = find_watch(earlier);
  const DefinedName* new_watch = find_watch(*restored);
  if (!old_watch && !new_watch) return;
  // Equal lists need no change, which avoids copying the workbook.
  if (old_watch && new_watch && *old_watch == *new_watch) return;
  // A snapshot can be shared, so the names are changed in a copy that then takes its place.
  // `old_watch` points into `earlier`, which the caller must keep alive until this returns.
  auto copy = std::make_shared<Workbook>(*restored);
  std::erase_if(copy->names, [](const DefinedName& n) { return n.name == watch_name; });
  if (old_watch) copy->names.push_back(*old_watch);
  restored = std::move(copy);
}

std::uint32_t steps_param(const Json& p) {
  // A negative number, a fraction or another type counts as absent; 0 means one step too.
  return std::max<std::uint32_t>(1, u32_param(p, "steps").value_or(1));
}

// Moves up to `steps` entries from `from` to `to`, swapping in their snapshots.
Result<Json, EngineError> travel(Session& s, const Json& p, bool backwards) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  // Undo and redo are the same walk with the two stacks swapped.
  auto& from = backwards ? doc.undo : doc.redo;
  auto& to = backwards ? doc.redo : doc.undo;
  // Holds the workbook from before the first step, since `doc.wb` is replaced in the loop and the
  // watch list is needed afterwards.
  const WorkbookSnapshot held = doc.wb;
  std::string label;
  // The walk stops early when the stack runs out: with steps 5 and two entries, two are moved. The
  // label in the reply is that of the last entry moved.
  for (std::uint32_t n = steps_param(p); n > 0 && !from.empty(); --n) {
    HistoryEntry entry = std::move(from.back());
    from.pop_back();
    // The state being left is saved before it is overwritten, so the opposite command can return
    // to it. This has to come before the moves below, because it still reads `entry.wb` and
    // `entry.label`.
    to.push_back(HistoryEntry{entry.label, doc.selection, doc.wb, held_bytes(*doc.wb, *entry.wb)});
    doc.wb = std::move(entry.wb);
    doc.selection = std::move(entry.selection);
    label = std::move(entry.label);
  }
  // Done once for the final workbook, and before the rebuild, so that the calculation state is
  // built from the workbook that stays in place.
  keep_watch_list(*held, doc.wb);
  doc.calc->rebuild(*doc.wb);
  // The count goes up by one for the whole command, in either direction and whatever the number of
  // steps.
  ++doc.edit_count;
  JsonObject out;
  out.set(backwards ? "undone" : "redone", Json(std::move(label)));
  return Json(std::move(out));
}

Result<Json, EngineError> undo(Session& s, const Json& p) { return travel(s, p, true); }
Result<Json, EngineError> redo(Session& s, const Json& p) { return travel(s, p, false); }

// Copy and cut share one parameter text.
constexpr std::string_view copy_params =
    "{range?, html?: bool} → {range, text, html?} (html: a styled HTML table, only when requested and small enough)";

// Each row ties a command name and title to the test for when it is available, its handler, how it
// is recorded, its menu places, its parameter text and, for some, a shortcut. Undo and redo are
// JournalOnly since `travel` moves the history entries itself. Rows are matched by position, so a
// field left out in the middle needs its empty braces.
constexpr CommandSpec rows[] = {
    {"cell.set", "Enter Cell", has_doc, cell_set, Record::JournalUndo, {}, "{cell?: \"B2\", input: \"text, number or =formula\", sheet?, array?: bool}"},
    {"range.setValues", "Set Values", has_doc, range_set_values, Record::JournalUndo, {},
     "{range?: \"A1\", values: [[...]] (rows of numbers/strings/bools/null; strings starting with = are formulas)}"},
    {"range.fill", "Fill Range With Input", has_doc, range_fill, Record::JournalUndo, {},
     "{range?, input}: enters the same input in every selected cell (relative formulas adjust)", "Ctrl+Enter"},
    {"selection.set", "Select", has_doc, selection_cmds::set, Record::JournalOnly, {},
     "{range: \"A1:B2,D4\" | cell, active?: \"A1\", sheet?}"},
    {"selection.move", "Move Selection", has_doc, selection_cmds::move, Record::JournalOnly, {},
     "{dr, dc, extend?: bool, jump?: bool (Ctrl+arrow), page?: bool}"},
    {"selection.next", "Next Cell in Selection", has_doc, selection_cmds::next, Record::JournalOnly, {},
     "{forward?: true, byRow?: false} (Enter/Tab inside a selection)"},
    {"edit.selectAll", "Select All", has_doc, selection_cmds::select_all, Record::JournalOnly, {{"Edit"}},
     "{} (current region first, then the whole sheet)", "Cmd+A"},
    {"selection.currentRegion", "Select Current Region", has_doc, selection_cmds::current_region, Record::JournalOnly, {},
     "{}", "Ctrl+Shift+8"},
    {"selection.row", "Select Entire Row", has_doc, selection_cmds::whole_rows, Record::JournalOnly, {}, "{}", "Shift+Space"},
    {"selection.column", "Select Entire Column", has_doc, selection_cmds::whole_columns, Record::JournalOnly, {}, "{}",
     "Ctrl+Space"},
    {"edit.goTo", "Go To…", has_doc, selection_cmds::go_to, Record::JournalOnly, {{"Home", "Editing", "Find & Select"}},
     "{reference: \"B5\" | \"Sheet2!A1:C3\" | name}", "Ctrl+G"},
    {"edit.goToSpecial", "Go To Special…", has_doc, selection_cmds::go_to_special, Record::JournalOnly,
     {{"Home", "Editing", "Find & Select"}},
     "{kind: blanks|constants|formulas|comments|lastCell|currentRegion|visible|conditionalFormats|dataValidation|errors|numbers|text}"},
    {"edit.undo", "Undo", can_undo, undo, Record::JournalOnly, {{"Edit"}}, "{steps?: 1}", "Cmd+Z"},
    {"edit.redo", "Redo", can_redo, redo, Record::JournalOnly, {{"Edit"}}, "{steps?: 1}", "Cmd+Y"},
    {"edit.copy", "Copy", has_doc, copy, Record::JournalOnly, {{"Home", "Clipboard"}}, copy_params, "Cmd+C"},
    {"edit.cut", "Cut", has_doc, cut, Record::JournalOnly, {{"Home", "Clipboard"}}, copy_params, "Cmd+X"},
    {"edit.paste", "Paste", has_doc, paste, Record::JournalUndo, {{"Home", "Clipboard"}},
     "{at?: \"C3\", text?: \"tab-separated text from the system clipboard\", html?: \"the clipboard's HTML flavour; "
     "cells the source recorded as numbers (x:num, sdval) stay numbers\"}",
     "Cmd+V"},
    {"edit.pasteSpecial", "Paste Special…", has_clipboard, paste_special, Record::JournalUndo, {{"Home", "Clipboard"}},
     "{what: all|formulas|values|formats|comments|validation|allExceptBorders|columnWidths|formulasAndNumberFormats|"
     "valuesAndNumberFormats, operation?: none|add|subtract|multiply|divide, skipBlanks?, transpose?, link?}",
     "Ctrl+Cmd+V"},
    {"edit.clearClipboard", "Cancel Copy", has_doc, clear_clipboard, Record::JournalOnly, {}, "{}", "Escape"},
    {"edit.clearAll", "Clear All", has_doc, edit::clear_all, Record::JournalUndo, {{"Home", "Editing", "Clear"}}, "{range?}"},
    {"edit.clearFormats", "Clear Formats", has_doc, edit::clear_formats, Record::JournalUndo, {{"Home", "Editing", "Clear"}},
     "{range?}"},
    {"edit.clearContents", "Clear Contents", has_doc, edit::clear_contents, Record::JournalUndo,
     {{"Home", "Editing", "Clear"}}, "{range?}", "Delete"},
    {"edit.clearComments", "Clear Comments and Notes", has_doc, edit::clear_comments, Record::JournalUndo,
     {{"Home", "Editing", "Clear"}}, "{range?}"},
    {"edit.clearHyperlinks", "Clear Hyperlinks", has_doc, edit::clear_hyperlinks, Record::JournalUndo,
     {{"Home", "Editing", "Clear"}}, "{range?}"},
    {"edit.fillDown", "Fill Down", has_doc, edit::fill_down, Record::JournalUndo, {{"Home", "Editing", "Fill"}},
     "{range?}", "Cmd+D"},
    {"edit.fillRight", "Fill Right", has_doc, edit::fill_right, Record::JournalUndo, {{"Home", "Editing", "Fill"}},
     "{range?}", "Cmd+R"},
    {"edit.fillUp", "Fill Up", has_doc, edit::fill_up, Record::JournalUndo, {{"Home", "Editing", "Fill"}}, "{range?}"},
    {"edit.fillLeft", "Fill Left", has_doc, edit::fill_left, Record::JournalUndo, {{"Home", "Editing", "Fill"}},
     "{range?}"},
    {"edit.autoFill", "AutoFill", has_doc, edit::auto_fill, Record::JournalUndo, {},
     "{source: \"A1:A2\", target: \"A1:A10\", mode?: series|alternate|copy|formats|values}: the fill-handle drag "
     "(alternate = Ctrl+drag: a lone number counts up, any other series copies)"},
    {"edit.fillSeries", "Series…", has_doc, edit::fill_series, Record::JournalUndo, {{"Home", "Editing", "Fill"}},
     "{range?, direction?: columns|rows, type?: linear|growth|date|autofill, step?: 1, stop?, dateUnit?: "
     "day|weekday|month|year}"},
    {"edit.flashFill", "Flash Fill", has_doc, edit::flash_fill, Record::JournalUndo, {{"Home", "Editing", "Fill"}},
     "{range?}", "Ctrl+E"},
    {"edit.find", "Find…", has_doc, edit::find, Record::JournalOnly, {{"Home", "Editing", "Find & Select"}},
     "{what, matchCase?, wholeCell?, lookIn?: formulas|values, byColumns?, all?: bool, within?: sheet|workbook}", "Cmd+F"},
    {"edit.replace", "Replace…", has_doc, edit::replace, Record::JournalUndo, {{"Home", "Editing", "Find & Select"}},
     "{what, with, matchCase?, wholeCell?, all?: true, within?: sheet|workbook}", "Ctrl+H"},
    {"edit.formatPainter", "Format Painter", has_doc, edit::format_painter, Record::JournalUndo, {{"Home", "Clipboard"}},
     "{sticky?: bool} — first call picks up the selection's formats; with {apply: \"C3:D4\"} pastes them"},
    {"edit.beginEdit", "Edit Cell", has_doc, begin_edit, Record::JournalOnly, {}, "{}", "F2"},
};

}  // namespace

// The span refers to a constant table with static lifetime, so callers may keep it.
std::span<const CommandSpec> specs() { return rows; }

}  // namespace edit_cmds
}  // namespace quorvane::cmd

// Importing delimited text, a JSON array of objects or a block of the workbook into a new sheet
// as a table, in one edit: the sheet, its values, the table and the column widths are one step;
// and the workbook's tables listed as its queries.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/delimited_field.h"
#include "core/text.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/cmd/data/import.h"
#include "engine/cmd/insert/tables.h"
#include "engine/display/display.h"
#include "engine/edit/entry.h"
#include "engine/file/fs.h"
#include "engine/state/selection.h"
#include "engine/structure/sheets.h"
#include "engine/tables/table_make.h"
#include "engine/typed/params.h"
#include "formats/csv/csv.h"
#include "functions/calc_kernel.h"

namespace quorvane::cmd::data {
namespace {

constexpr std::uint64_t max_import_rows = 1'048'576;
constexpr std::uint8_t tab = '\t';

// What an import writes, read whole before anything changes: the grid's size and where its
// cells come from, either a JSON array with its column names or the sheet the text reader made.
struct Grid {
  std::uint64_t rows = 0;
  std::uint32_t cols = 1;
  Json array;
  std::vector<std::string> keys;
  std::optional<Workbook> read;
  RangeRef used;
};

// The columns are the keys of the array's objects in the order first met; the engine's objects
// keep their keys sorted, so the order the text wrote them in plays no part.
Result<Grid, EngineError> json_grid(std::string_view text, const Params& p) {
  auto parsed = parse_json(text);
  if (!parsed) return Err{p.bad(parsed.error().text())};
  if (!parsed->is_array()) return Err{p.bad("expected a JSON array")};
  Grid g;
  g.array = std::move(*parsed);
  std::unordered_set<std::string_view> seen;
  for (const Json& element : *g.array.as_array())
    if (const JsonObject* o = element.as_object())
      for (const auto& member : *o)
        if (seen.insert(member.first).second) g.keys.push_back(member.first);
  // Checked with the row count, before the sheet exists: a sheet holds 16,384 columns.
  if (g.keys.size() > Sheet::col_limit)
    return Err{EngineError::message("The data has more columns than a sheet holds (16,384).")};
  g.rows = 1 + g.array.as_array()->size();
  g.cols = std::max<std::uint32_t>(1, static_cast<std::uint32_t>(g.keys.size()));
  return g;
}

// Delimited text goes to the text reader undecoded, so that its own decoding applies.
Result<Grid, EngineError> text_grid(std::string_view bytes, std::uint8_t delimiter) {
  CsvOptions options;
  options.date_system = DateSystem::D1900;
  options.typed = true;
  options.delimiter = delimiter;
  options.quote = '"';
  auto read = read_csv(bytes, options);
  if (!read) return Err{EngineError::message(read.error().text())};
  Grid g;
  g.read = std::move(read->first);
  const auto used = g.read->sheets.empty() ? std::nullopt : g.read->sheet(0).used_range();
  if (!used) return Err{EngineError::message("The file is empty.")};
  g.used = *used;
  g.rows = used->row_count();
  g.cols = used->col_count();
  return g;
}

// The delimiter a caller names: its first character, which must be ASCII, since the reader
// splits bytes and a wider character would split UTF-8 text inside characters. None: TAB when
// the first line holds one, else comma.
Result<std::uint8_t, EngineError> delimiter_of(const Params& p, std::string_view decoded) {
  if (const auto given = p.text("delimiter"); given && !given->empty()) {
    const Utf8Char first = utf8_decode(*given, 0);
    if (first.cp >= 0x80) return Err{p.bad("`delimiter` must be one ASCII character")};
    return static_cast<std::uint8_t>(first.cp);
  }
  std::string_view line = decoded.substr(0, decoded.find('\n'));
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line.find('\t') != std::string_view::npos ? tab : std::uint8_t{','};
}

// The file name without its last extension (a name whose only dot leads stays whole), cut to
// the 31 characters a sheet name may have.
std::string name_from_path(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  std::string_view file = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = file.rfind('.');
  if (dot != std::string_view::npos && dot > 0) file = file.substr(0, dot);
  return std::string(file);
}

// One value entered as the set-values command enters it: numbers and booleans as they are,
// anything else as the text a user would type (arrays and objects as their JSON text).
Result<void, EngineError> put(Ctx& c, std::size_t sheet, std::uint32_t row, std::uint32_t col, const Json& v) {
  std::optional<Cell> cell;
  if (v.is_null()) return {};
  if (v.is_bool()) {
    cell = Cell(Value::boolean(*v.as_bool()), 0);
  } else if (v.is_number()) {
    const double x = v.as_f64().value_or(0);
    cell = Cell(kernel::finish_number(x), 0);
  } else {
    const std::string* text = v.as_string();
    auto typed = edit::input_to_cell(c.wb, sheet, row, col,
                                     text ? std::string_view(*text) : std::string_view(edit::json_to_input(v)));
    if (!typed) return Err{std::move(typed).error()};
    cell = std::move(*typed);
  }
  if (!cell) return {};
  auto target = c.sheet_mut(sheet);
  if (!target) return Err{std::move(target).error()};
  (*target)->set_cell(row, col, std::move(*cell));
  return {};
}

// The value a read cell passes on: its number, boolean or text (an error as its text); a number
// that is not finite passes nothing.
Json passed(const Value& v) {
  if (v.is_number()) return std::isfinite(v.as_number()) ? Json(v.as_number()) : Json();
  if (v.is_bool()) return Json(v.as_bool());
  if (v.is_empty()) return Json();
  return Json(v.display());
}

// The budgets are looked at as the cells go: an import that would pass them stops, and the edit
// is dropped whole.
Result<void, EngineError> write_grid(Ctx& c, std::size_t sheet, const Grid& g) {
  edit::CellBudget budget;
  if (g.read) {
    const Sheet& from = g.read->sheet(0);
    std::optional<EngineError> failed;
    from.cells.for_each_in(g.used, [&](CellRef at, const Cell& cell) {
      auto r = put(c, sheet, at.row - g.used.start.row, at.col - g.used.start.col, passed(cell.value));
      if (!r) failed = std::move(r).error();
      else if (budget.wrote()) failed = edit::budget_stopped();
      return !failed;
    });
    if (failed) return Err{std::move(*failed)};
    return {};
  }
  for (std::size_t k = 0; k < g.keys.size(); ++k)
    if (auto r = put(c, sheet, 0, static_cast<std::uint32_t>(k), Json(g.keys[k])); !r) return r;
  const JsonArray& rows = *g.array.as_array();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const JsonObject* o = rows[i].as_object();
    if (!o) continue;
    const auto row = static_cast<std::uint32_t>(i + 1);
    if (budget.wrote(g.keys.size() + 1)) return Err{edit::budget_stopped()};
    for (std::size_t k = 0; k < g.keys.size(); ++k)
      if (const Json* v = o->find(g.keys[k])) {
        if (auto r = put(c, sheet, row, static_cast<std::uint32_t>(k), *v); !r) return r;
      }
  }
  return {};
}

// The grid becomes a new sheet after the active one, named `wanted` when that name may be used,
// else the next free default name; its block becomes a table with a header row (left out when the
// workbook's names leave no table name) and its columns fit their contents.
Reply import_grid(Session& s, const Grid& g, const std::optional<std::string>& wanted) {
  if (g.rows == 0 || g.rows > max_import_rows) return Err{EngineError::message("Nothing to import.")};
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  DocState& doc = **d;
  const Workbook& before = *doc.wb;
  const std::string name = wanted && !before.check_sheet_name(*wanted) ? *wanted : before.next_sheet_name();
  const std::size_t left = before.active_sheet;
  const Selection left_selection = doc.selection;
  const RangeRef block(0, 0, static_cast<std::uint32_t>(g.rows - 1), g.cols - 1);

  auto placed = edit(s, [&](Ctx& c) -> Result<std::size_t, EngineError> {
    const std::size_t sheet = structure::add_sheet(c, name, c.wb.active_sheet + 1);
    if (auto r = write_grid(c, sheet, g); !r) return Err{std::move(r).error()};
    for (std::uint32_t row = 0; row <= block.end.row; ++row) c.rows.emplace_back(sheet, row);
    const std::string table = tables::next_table_name(c.wb);
    const auto id = c.wb.next_object_id();
    if (id && !insert::table_name_refusal(c.wb, table))
      if (auto r = tables::make_table(c, sheet, block, table, std::string(tables::default_table_style), *id); !r)
        return Err{std::move(r).error()};
    c.fit_cols.emplace_back(sheet, std::pair<std::uint32_t, std::uint32_t>(0, block.end.col));
    return sheet;
  });
  if (!placed) return Err{std::move(placed).error()};
  structure::sheet_added(doc, *placed, left, left_selection);

  JsonObject out;
  out.set("cols", Json(g.cols));
  out.set("rows", Json(g.rows));
  out.set("sheet", Json(name));
  return Json(std::move(out));
}

// The texts a block shows, TAB between cells and a line feed after each row, hidden rows
// included. A text holding a TAB, a line break or a quote is quoted, so that it arrives whole.
std::string block_text(const Workbook& wb, const Sheet& sheet, const RangeRef& block) {
  std::string out;
  for (std::uint32_t row = block.start.row; row <= block.end.row; ++row) {
    for (std::uint32_t col = block.start.col; col <= block.end.col; ++col) {
      if (col != block.start.col) out += '\t';
      append_delimited_field(out, display::cell_text(wb, sheet, row, col), "\t");
    }
    out += '\n';
  }
  return out;
}

}  // namespace

// `text` wins over `path`; with neither the open dialog is asked for.
Reply from_csv(Session& s, const Params& p) {
  std::string bytes;
  if (const auto text = p.text("text")) {
    bytes = std::string(*text);
  } else if (const auto path = p.text("path")) {
    auto read = io::read_file(*path);
    if (!read) return Err{std::move(read).error()};
    bytes = std::move(*read);
  } else {
    s.requests.push_back(UiRequest{UiRequest::Dialog{"open", Json::object()}});
    return Json();
  }
  const std::string decoded = utf8_lossy(bytes);
  bool json = false;
  for (auto it = CodePoints(decoded).begin(); it != CodePoints(decoded).end(); ++it) {
    if (is_white_space(*it)) continue;
    json = *it == '[';
    break;
  }
  Result<Grid, EngineError> grid = Err{EngineError::message("Nothing to import.")};
  if (json) {
    grid = json_grid(decoded, p);
  } else {
    auto delimiter = delimiter_of(p, decoded);
    if (!delimiter) return Err{std::move(delimiter).error()};
    grid = text_grid(bytes, *delimiter);
  }
  if (!grid) return Err{std::move(grid).error()};
  std::optional<std::string> name;
  if (const auto sheet = p.text("sheet")) {
    name = std::string(*sheet);
  } else if (const auto path = p.text("path")) {
    name = first_chars(name_from_path(*path), Workbook::max_sheet_name_chars);
  }
  return import_grid(s, *grid, name);
}

// The block travels as the text it shows and is typed again on the way in. It is always read as
// delimited text: a first cell that begins with "[" is no JSON. A block too large to copy whole
// is refused rather than cut.
Reply from_table_range(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& wb = *(*d)->wb;
  const std::size_t sheet = p.sheet();
  const Sheet& from = wb.sheet(sheet);
  RangeRef block = p.first_range();
  if (block.is_single()) block = selection::current_region(from, block.start.row, block.start.col);
  if (block.cell_count() > display::range_text_cell_limit)
    return Err{EngineError::message("The range is too large to import: it holds more than 2,000,000 cells.")};
  const std::string text = block_text(wb, from, block);
  auto grid = text_grid(text, tab);
  if (!grid) return Err{std::move(grid).error()};
  return import_grid(s, *grid, std::string(first_chars(from.name + " (2)", Workbook::max_sheet_name_chars)));
}

// Every table, imported or not, in sheet order; "rows" counts the range's rows after the first.
Reply queries(Session& s, const Params&) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  JsonArray out;
  for (const auto& sheet : (*d)->wb->sheets)
    for (const Table& t : sheet->tables) {
      JsonObject o;
      o.set("name", Json(t.name));
      o.set("range", Json(t.range.a1()));
      o.set("rows", Json(t.range.row_count() - 1));
      o.set("sheet", Json(sheet->name));
      out.push_back(Json(std::move(o)));
    }
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::data

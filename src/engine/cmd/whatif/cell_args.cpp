// Cell arguments of the what-if commands.
#include "engine/cmd/whatif/cell_args.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/text.h"
#include "engine/cmd/data/range_args.h"
#include "engine/bus/session.h"
#include "engine/bus/services.h"

namespace quorvane::cmd::whatif {

// The family works on the what-if service's scenarios and trials by their own names.
using namespace ::quorvane::whatif;

Result<SheetCell, EngineError> cell_arg(const Session& s, std::optional<std::string_view> text, std::string_view key,
                                        std::string_view what) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  // The document is checked before the text, so without an open document the caller gets that
  // error and not the missing-parameter one.
  if (!text) return Err{cmd::bad(what, "missing `" + std::string(key) + "`")};
  const Workbook& wb = *(*d)->wb;
  const cmd::SheetSplit split = cmd::split_sheet(*text);
  auto sheet = sheet_named(wb, split.sheet, wb.active_sheet, what);
  if (!sheet) return Err{std::move(sheet).error()};
  const auto cell = parse_a1_prefix(trim(split.rest));
  // Text left over after the cell address refuses the argument, so "B5:C6" is not taken as B5.
  if (!cell || !cell->rest.empty())
    return Err{cmd::bad(what, "`" + std::string(key) + "` is not a cell: `" + std::string(*text) + "`")};
  return SheetCell{*sheet, CellRef{cell->row, cell->col}};
}

// Walks the text comma by comma, parses each piece as a range and appends the cells not yet
// listed. "B2:B4, B3, D1" gives B2, B3, B4, D1: the second B3 is dropped and does not count
// towards `max`.
Result<CellList, EngineError> cell_list(const Workbook& wb, std::string_view text, std::string_view what,
                                        std::size_t max) {
  CellList out{wb.active_sheet, {}};
  const auto too_many = [&] { return cmd::bad(what, "too many cells (at most " + std::to_string(max) + ")"); };
  bool first = true;
  std::size_t from = 0;
  while (from <= text.size()) {
    std::size_t comma = text.find(',', from);
    if (comma == std::string_view::npos) comma = text.size();
    const std::string_view piece = trim(text.substr(from, comma - from));
    // With no comma left this sets `from` to size + 1, which ends the loop. Blank pieces are
    // skipped, so "B2,,D1," reads as two cells.
    from = comma + 1;
    if (piece.empty()) continue;
    auto range = parse_range(wb, piece, what);
    if (!range) return Err{std::move(range).error()};
    const auto& [sheet, r] = *range;
    // The first piece that parses fixes the sheet, and each later one must match it.
    if (first) {
      out.sheet = sheet;
      first = false;
    } else if (sheet != out.sheet) {
      return Err{cmd::bad(what, "all cells must be on one sheet")};
    }
    // The range's size is checked before it is expanded, so a whole-column range is refused
    // without walking its cells. The check after the loop catches several small ranges that
    // together exceed the limit.
    if (r.cell_count() > max) return Err{too_many()};
    for (CellRef c : r.iter())
      if (std::find(out.cells.begin(), out.cells.end(), c) == out.cells.end()) out.cells.push_back(c);
    if (out.cells.size() > max) return Err{too_many()};
  }
  return out;
}

Json value_json(const Value& given) {
  // An array stands for its top-left element.
  const Value* at = &given;
  // Loops because an array's top-left element may itself be an array; an array without rows or
  // columns becomes null.
  while (at->is_array()) {
    const Array& a = at->as_array();
    if (a.rows() == 0 || a.cols() == 0) return Json();
    at = &a.at(0, 0);
  }
  const Value& v = *at;
  switch (v.kind()) {
    case Value::Kind::Empty: return Json();
    // JSON has no form for NaN or infinity, so these become null.
    case Value::Kind::Number: return std::isfinite(v.as_number()) ? Json(v.as_number()) : Json();
    case Value::Kind::Text: return Json(v.as_text());
    case Value::Kind::Bool: return Json(v.as_bool());
    case Value::Kind::Error: return Json(cell_error_text(v.as_error()));
    case Value::Kind::Array: break;
  }
  return Json();
}

}  // namespace quorvane::cmd::whatif

// "data.subtotal" is built from other commands, each run through the bus with its own checks,
// journal entry and undo step, working from the last group up so inserted rows move nothing
// still to come.
#include "engine/cmd/data/subtotal.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/cmd/data/block.h"
#include "engine/cmd/data/duplicates.h"
#include "engine/cmd/params.h"
#include "engine/session.h"

namespace quorvane::cmd::data {
namespace {

struct Function {
  std::string_view name;
  int number;
  std::string_view label;
};
constexpr Function functions[] = {
    {"sum", 9, "Total"}, {"count", 3, "Count"}, {"average", 1, "Average"},
    {"max", 4, "Max"},   {"min", 5, "Min"},     {"product", 6, "Product"},
};

Function function_param(const Json& p) {
  const auto name = str_param(p, "function");
  for (const Function& f : functions)
    if (name == f.name) return f;
  return functions[0];
}

std::uint32_t group_by_param(const Json& p, const RangeRef& block) {
  if (auto text = str_param(p, "groupBy"))
    if (auto col = column_letters(*text)) return *col;
  if (auto offset = u32_param(p, "groupBy"))
    if (std::uint64_t{block.start.col} + *offset <= CellRef::max_col) return block.start.col + *offset;
  return block.start.col;
}

std::string key_text(const Value& v) {
  if (v.is_error()) return v.display();
  auto text = v.to_text();
  return text ? std::move(*text) : v.display();
}

struct Run {
  std::uint32_t first, last;  // data rows, zero-based
  std::string key;
};

// What a failed step leaves behind is taken back: the workbook, selection and history as they
// were when the command started.
struct Restore {
  WorkbookSnapshot wb;
  Selection selection;
  std::vector<HistoryEntry> undo, redo;
  std::size_t journal = 0;

  void apply(Session& s) const {
    auto d = s.doc();
    if (!d) return;
    DocState& doc = **d;
    doc.wb = wb;
    doc.selection = selection;
    doc.undo = undo;
    doc.redo = redo;
    if (s.journal.size() > journal) s.journal.resize(journal);
    doc.calc->rebuild(*doc.wb);
    ++doc.edit_count;
  }
};

}  // namespace

Result<Json, EngineError> subtotal(Session& s, const Json& p) {
  auto found = data_range(s, p);
  if (!found) return Err{std::move(found).error()};
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const RangeRef block = *found;
  const Function fn = function_param(p);
  const std::uint32_t key_col = group_by_param(p, block);
  std::vector<std::uint32_t> columns;
  if (const Json* list = p.get("columns"); list && list->is_array()) {
    for (std::uint64_t c : column_list(*list, block.start.col))
      if (c <= CellRef::max_col) columns.push_back(static_cast<std::uint32_t>(c));
  } else {
    columns.push_back(block.end.col);
  }

  // Runs of neighbouring rows whose keys equal the run's first key exactly.
  std::vector<Run> runs;
  {
    const Sheet& sheet = (*d)->wb->sheet((*d)->wb->active_sheet);
    for (std::uint32_t r = block.start.row + 1; r <= block.end.row && block.end.row > block.start.row; ++r) {
      std::string key = key_text(sheet.value(r, key_col));
      if (runs.empty() || runs.back().key != key) runs.push_back(Run{r, r, std::move(key)});
      else runs.back().last = r;
    }
  }
  // Every run and the grand total add one row each; they must all stay on the grid.
  if (std::uint64_t{block.end.row} + runs.size() + 1 > CellRef::max_row)
    return Err{EngineError::message("Subtotal would push rows past the last row of the sheet")};

  const Restore restore{(*d)->wb, (*d)->selection, (*d)->undo, (*d)->redo, s.journal.size()};
  auto step = [&](std::string_view id, JsonObject params) -> std::optional<EngineError> {
    auto r = s.execute(id, Json(std::move(params)));
    if (r) return std::nullopt;
    EngineError e = std::move(r).error();
    restore.apply(s);
    return e;
  };
  auto formula = [&](std::uint32_t first, std::uint32_t last, std::uint32_t col) {
    return "=SUBTOTAL(" + std::to_string(fn.number) + "," + RangeRef(first, col, last, col).a1() + ")";
  };

  for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
    const std::uint32_t row = it->last + 1;  // the subtotal row, inserted below the run
    const std::string one_based = std::to_string(row + 1);
    if (auto e = step("home.insertRows", {{"rows", Json(one_based + ":" + one_based)}})) return Err{std::move(*e)};
    if (auto e = step("cell.set", {{"cell", Json(CellRef{row, key_col}.a1())},
                                   {"input", Json(it->key + " " + std::string(fn.label))}}))
      return Err{std::move(*e)};
    for (std::uint32_t col : columns)
      if (auto e = step("cell.set", {{"cell", Json(CellRef{row, col}.a1())}, {"input", Json(formula(it->first, it->last, col))}}))
        return Err{std::move(*e)};
    if (auto e = step("home.bold", {{"range", Json(RangeRef(row, block.start.col, row, block.end.col).a1())}, {"on", Json(true)}}))
      return Err{std::move(*e)};
    if (auto e = step("data.group",
                      {{"rows", Json(std::to_string(it->first + 1) + ":" + std::to_string(it->last + 1))}}))
      return Err{std::move(*e)};
  }

  const std::uint32_t last = block.end.row + static_cast<std::uint32_t>(runs.size());  // last data or subtotal row
  const std::uint32_t total = last + 1;
  const std::string one_based = std::to_string(total + 1);
  if (auto e = step("home.insertRows", {{"rows", Json(one_based + ":" + one_based)}})) return Err{std::move(*e)};
  if (auto e = step("cell.set", {{"cell", Json(CellRef{total, key_col}.a1())}, {"input", Json("Grand " + std::string(fn.label))}}))
    return Err{std::move(*e)};
  for (std::uint32_t col : columns)
    if (auto e = step("cell.set", {{"cell", Json(CellRef{total, col}.a1())}, {"input", Json(formula(block.start.row + 1, last, col))}}))
      return Err{std::move(*e)};
  return Json(JsonObject{{"groups", Json(static_cast<std::uint64_t>(runs.size()))}});
}

}  // namespace quorvane::cmd::data

// Making a table over a block inside a running edit.
#include "engine/tables/table_make.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/text.h"
#include "engine/edit/edit.h"

namespace quorvane::tables {

// Holds the checks, the naming and the final step for turning a block of cells into a table. A
// caller first asks whether the block may hold one and settles a name and an id. make_table
// repeats none of those checks: it takes the column names from the header row, writes them back
// and appends the table to the sheet.
std::optional<std::string> table_block_refusal(const Sheet& sh, const RangeRef& block,
                                               std::optional<std::size_t> except) {
  for (std::size_t t = 0; t < sh.tables.size(); ++t)
    if (t != except && sh.tables[t].range.intersection(block)) return std::string("A table can't overlap another table.");
  std::optional<std::string> out;
  sh.cells.for_each([&](CellRef, const Cell& cell) {
    if (!cell.formula || !cell.formula->array) return true;
    const RangeRef& area = *cell.formula->array;
    // An array formula that fills a single cell is let through.
    if (area.start == area.end || !area.intersection(block)) return true;
    out = "Multi-cell array formulas aren't allowed in tables.";
    return false;
  });
  return out;
}

std::string next_table_name(const Workbook& wb) {
  // The search starts at 1 on each call, so a gap is filled: beside Table1 and Table3 the next
  // name is Table2.
  for (std::size_t n = 1;; ++n) {
    std::string candidate = "Table" + std::to_string(n);
    if (!wb.table(candidate)) return candidate;
  }
}

std::vector<std::string> header_names(const Sheet& sh, const RangeRef& range) {
  // Holds the next suffix to try for each lower-cased header text. For A, A2, A the third header
  // tries A2, finds it given, and becomes A3.
  std::unordered_map<std::string, std::int32_t> next;
  std::unordered_set<std::string> given;
  const std::size_t count = std::size_t{range.end.col} - range.start.col + 1;
  next.reserve(count);
  given.reserve(count);
  std::vector<std::string> out;
  out.reserve(count);
  for (std::uint32_t col = range.start.col; col <= range.end.col; ++col) {
    std::string base = sh.value(range.start.row, col).display();
    if (base.empty()) base = "Column" + std::to_string(col - range.start.col + 1);
    const std::string key = ascii_lower(base);
    auto [counter, fresh] = next.try_emplace(key, 2);
    std::string candidate = base;
    while (given.contains(ascii_lower(candidate))) {
      candidate = base + std::to_string(counter->second);
      ++counter->second;
    }
    given.insert(ascii_lower(candidate));
    out.push_back(std::move(candidate));
  }
  return out;
}

Result<void, EngineError> make_table(edit::Ctx& c, std::size_t sheet, const RangeRef& range, std::string name,
                                     std::string style, std::uint32_t id) {
  auto target = c.sheet_mut(sheet);
  if (!target) return Err{std::move(target).error()};
  Sheet& out = **target;
  // The names are read before any header cell is overwritten below.
  std::vector<std::string> names = header_names(out, range);
  Table table;
  table.id = id;
  table.name = std::move(name);
  table.range = range;
  table.style = std::move(style);
  table.columns.reserve(names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    // The cell gets its column name as text, so a header showing 2024 as a number becomes the text
    // "2024" and cell and column agree.
    out.set_value(range.start.row, range.start.col + static_cast<std::uint32_t>(k), Value::text(names[k]));
    TableColumn& column = table.columns.emplace_back();
    column.name = std::move(names[k]);
  }
  out.tables.push_back(std::move(table));
  c.full_recalc = true;
  return {};
}

}  // namespace quorvane::tables

// "data.removeDuplicates": keeps the first row of every key shown in the key columns (letter
// case ignored) and packs the kept rows of the block upward.
#include "engine/cmd/data/duplicates.h"

#include <limits>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>

#include "core/text.h"
#include "engine/cmd/data/block.h"
#include "engine/cmd/data/handlers.h"
#include "engine/display/display.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::data {
namespace {

constexpr std::uint32_t gone = std::numeric_limits<std::uint32_t>::max();

// Appends one key part, length first, so that no two different lists of texts join alike.
void append_part(std::string& key, std::string_view text) {
  const auto n = static_cast<std::uint32_t>(text.size());
  key.append(reinterpret_cast<const char*>(&n), sizeof n);
  key.append(text);
}

// The shown text, lower-cased; plain ASCII avoids the full mapping's allocation.
void append_shown(std::string& key, const Workbook& wb, const Sheet& sheet, std::uint32_t row, std::uint64_t col) {
  if (col > CellRef::max_col) {
    append_part(key, {});
    return;
  }
  append_part(key, to_lower_full(display::value_text(wb, sheet, row, static_cast<std::uint32_t>(col))));
}

}  // namespace

std::vector<std::uint64_t> column_list(std::span<const Params> items, std::uint32_t first_col) {
  std::vector<std::uint64_t> out;
  out.reserve(items.size());
  for (const Params& item : items) {
    const auto col = item.column("column");
    if (!col || col->form == ColumnPick::Form::Name) continue;
    out.push_back(col->form == ColumnPick::Form::Letters ? col->index : std::uint64_t{first_col} + col->index);
  }
  return out;
}

Reply remove_duplicates(Session& s, const Params& p) {
  auto found = data_range(s, p);
  if (!found) return Err{std::move(found).error()};
  return remove_duplicates_in(s, p, *found);
}

Reply remove_duplicates_in(Session& s, const Params& p, RangeRef found) {
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  const std::size_t index = wb.active_sheet;
  const Sheet& sheet = wb.sheet(index);
  RangeRef block = found;
  if (auto used = sheet.used_range())
    if (auto common = block.intersection(*used)) block = *common;

  const bool header = p.flag("header").value_or(guess_header(wb.styles, sheet, block));
  std::vector<std::uint64_t> keys;
  if (p.given("columns")) {
    keys = column_list(p.records("columns"), block.start.col);
    // With no key every row would match the first and be removed: refused rather than run.
    if (keys.empty()) return Err{p.bad("`columns` names no column")};
  } else {
    for (std::uint32_t c = block.start.col; c <= block.end.col; ++c) keys.push_back(c);
  }

  const std::uint32_t first = block.start.row + (header ? 1 : 0);
  if (header && block.row_count() < 2) return Json(JsonObject{{"remaining", Json(0)}, {"removed", Json(0)}});
  const std::uint32_t rows = block.end.row - first + 1;

  // New row of every data row (gone for duplicates).
  std::vector<std::uint32_t> moved_to(rows, gone);
  std::unordered_set<std::string> seen;
  seen.reserve(rows);
  std::uint32_t kept = 0;
  std::string key;
  for (std::uint32_t k = 0; k < rows; ++k) {
    key.clear();
    for (std::uint64_t col : keys) append_shown(key, wb, sheet, first + k, col);
    if (seen.insert(key).second) moved_to[k] = first + kept++;
  }
  const std::uint32_t removed = rows - kept;
  JsonObject result{{"remaining", Json(kept)}, {"removed", Json(removed)}};
  if (removed == 0) return Json(std::move(result));

  // Rows above the first removed one keep their cells; from there on every row is rewritten.
  std::uint32_t from = 0;
  while (from < rows && moved_to[from] == first + from) ++from;
  const RangeRef tail(first + from, block.start.col, block.end.row, block.end.col);
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto target = c.sheet_mut(index);
    if (!target) return Err{std::move(target).error()};
    Sheet& sh = **target;
    // Pictures go with their cells: kept rows take theirs along, removed rows drop them.
    std::vector<std::pair<CellRef, std::shared_ptr<const CellPicture>>> pictures;
    for (auto it = sh.cell_pictures.lower_bound(tail.start); it != sh.cell_pictures.end() && it->first <= tail.end;) {
      if (!tail.contains(it->first)) {
        ++it;
        continue;
      }
      const std::uint32_t to = moved_to[it->first.row - first];
      if (to != gone) pictures.emplace_back(CellRef{to, it->first.col}, it->second);
      it = sh.cell_pictures.erase(it);
    }
    // Cells are emptied row by row and refilled from the sheet as it was before the edit, which
    // the copy-on-write store keeps unchanged; no list of every taken cell is built.
    std::vector<std::uint32_t> cols;
    for (std::uint32_t r = tail.start.row; r <= tail.end.row; ++r) {
      cols.clear();
      for (const CellEntry& e : sh.cells.row(r, tail.start.col, tail.end.col)) cols.push_back(e.col);
      for (std::uint32_t col : cols) (void)sh.cells.remove(r, col);
    }
    for (std::uint32_t k = from; k < rows; ++k) {
      const std::uint32_t to = moved_to[k];
      if (to == gone) continue;
      for (const CellEntry& e : sheet.cells.row(first + k, tail.start.col, tail.end.col)) sh.cells.set(to, e.col, e.cell);
    }
    for (auto& [at, picture] : pictures) sh.cell_pictures.insert_or_assign(at, std::move(picture));
    c.changed.reserve(c.changed.size() + std::uint64_t{tail.row_count()} * tail.col_count());
    for (std::uint32_t r = tail.start.row; r <= tail.end.row; ++r)
      for (std::uint32_t col = tail.start.col; col <= tail.end.col; ++col) c.touch(index, r, col);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json(std::move(result));
}

}  // namespace quorvane::cmd::data

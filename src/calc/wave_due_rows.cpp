// WaveHost: the rows of a wave's cells by column, so that long column reads skip the lookups of
// the many formulas the wave does not compute.
#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <utility>

#include "calc/wave_host.h"

namespace quorvane::calc {

const std::vector<std::uint32_t>* WaveHost::due_rows_in(std::size_t sheet, std::uint32_t col) {
  // Only a wave over part of a graph gains: a full one computes nearly every formula read.
  if (!ids_ || order_.size() * 2 > ids_->id_bound()) return nullptr;
  static const std::vector<std::uint32_t> none;
  if (due_rows_listed_) {
    auto it = due_rows_.find(SheetCol{sheet, col});
    return it == due_rows_.end() ? &none : &it->second;
  }
  if (auto it = due_rows_.find(SheetCol{sheet, col}); it != due_rows_.end()) return &it->second;
  // The wave's cells as given, read in turn: the node keys of the listed ids lie scattered over
  // a table as large as the graph. A cell listed there that the wave does not compute (no node,
  // or listed twice) is harmless, its row then looked up as any other; the rows are made
  // ascending and distinct below.
  const std::span<const CellKey> cells = wave_cells_;
  auto each_key = [&](auto&& f) {
    for (const CellKey& k : cells) f(k);
  };
  auto ascending = [](std::vector<std::uint32_t>& rows) {
    if (std::adjacent_find(rows.begin(), rows.end(), std::greater_equal<>()) == rows.end()) return;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  };
  // The first columns asked about are listed alone, each in a pass over the wave: the wave's
  // other columns (whole columns of a running total) are not copied out. A wave that asks
  // about more lists every column in one pass.
  constexpr std::size_t listed_alone = 2;
  if (due_rows_.size() < listed_alone) {
    std::vector<std::uint32_t>& rows = due_rows_[SheetCol{sheet, col}];
    std::size_t count = 0;
    each_key([&](const CellKey& k) { count += k.cell.col == col && k.sheet == sheet; });
    rows.reserve(count);
    each_key([&](const CellKey& k) {
      if (k.cell.col == col && k.sheet == sheet) rows.push_back(k.cell.row);
    });
    // The wave's cells mostly come in key order, the rows ascending already.
    ascending(rows);
    return &rows;
  }
  due_rows_listed_ = true;
  // The lists made already stay as they are: a read in progress may hold one.
  std::array<SheetCol, listed_alone> made{};
  std::size_t made_count = 0;
  for (const auto& [at, rows] : due_rows_) made[made_count++] = at;
  // A wave walks its rows across the same few columns: the lists of the last two columns met
  // are kept at hand, so most cells cost no hashing (a map's entries stay where they are).
  std::array<std::pair<SheetCol, std::vector<std::uint32_t>*>, 2> recent{};
  each_key([&](const CellKey& k) {
    const SheetCol at{k.sheet, k.cell.col};
    if (std::find(made.begin(), made.begin() + made_count, at) != made.begin() + made_count) return;
    std::vector<std::uint32_t>* rows;
    if (recent[0].second && recent[0].first == at) {
      rows = recent[0].second;
    } else if (recent[1].second && recent[1].first == at) {
      rows = recent[1].second;
      std::swap(recent[0], recent[1]);
    } else {
      rows = &due_rows_[at];
      recent[1] = recent[0];
      recent[0] = {at, rows};
    }
    rows->push_back(k.cell.row);
  });
  for (auto& [at, rows] : due_rows_)
    if (std::find(made.begin(), made.begin() + made_count, at) == made.begin() + made_count) ascending(rows);
  auto it = due_rows_.find(SheetCol{sheet, col});
  return it == due_rows_.end() ? &none : &it->second;
}

}  // namespace quorvane::calc

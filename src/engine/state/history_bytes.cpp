// Estimating the memory of undo steps by walking only what differs between two snapshots.
#include "engine/state/history_bytes.h"

#include <algorithm>

#include "core/work_budget.h"
#include "engine/state/document.h"

namespace quorvane {
namespace {

// A fixed charge for the parts of a snapshot not walked (names, settings, feature records).
constexpr std::uint64_t shell_bytes = 4096;

std::uint64_t band_bytes(const Band& band) {
  std::uint64_t total = sizeof(Band) + band.rows.capacity() * sizeof(BandRow);
  for (const BandRow& row : band.rows) {
    if (!row.cells.in_place()) total += row.cells.capacity() * sizeof(CellEntry);
    for (const CellEntry& e : row.cells) {
      if (e.cell.value.is_text()) total += e.cell.value.as_text().capacity();
    }
  }
  return total;
}

// The bands of `held` that `peer` (the same sheet later, or null) does not share.
std::uint64_t sheet_bytes(const Sheet& held, const Sheet* peer) {
  std::uint64_t total = sizeof(Sheet);
  const auto mine = held.cells.bands();
  const auto theirs = peer ? peer->cells.bands() : decltype(mine){};
  std::size_t j = 0;
  for (const CellStore::Slot& slot : mine) {
    while (j < theirs.size() && theirs[j].index < slot.index) ++j;
    const bool shared = j < theirs.size() && theirs[j].index == slot.index && theirs[j].band == slot.band;
    if (!shared && slot.band) total += band_bytes(*slot.band) + sizeof(CellStore::Slot);
  }
  return total;
}

}  // namespace

std::uint64_t held_bytes(const Workbook& held, const Workbook& next) {
  std::uint64_t total = shell_bytes;
  if (!held.styles.shares_list_with(next.styles)) total += held.styles.size() * sizeof(Style);
  for (const auto& sheet : held.sheets) {
    if (!sheet) continue;
    if (std::find(next.sheets.begin(), next.sheets.end(), sheet) != next.sheets.end()) continue;
    const Sheet* peer = nullptr;
    for (const auto& other : next.sheets) {
      if (other && other->name == sheet->name) peer = other.get();
    }
    total += sheet_bytes(*sheet, peer);
  }
  return total;
}

std::uint64_t history_budget() { return memory_budget::limit() / 4; }

void trim_history(std::vector<HistoryEntry>& entries, std::uint64_t budget) {
  std::uint64_t total = 0;
  for (const HistoryEntry& e : entries) total += e.bytes;
  std::size_t drop = 0;
  while (drop + 1 < entries.size() && total > budget) total -= entries[drop++].bytes;
  entries.erase(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(drop));
}

}  // namespace quorvane

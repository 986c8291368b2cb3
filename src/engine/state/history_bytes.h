// What an undo step holds: an estimate of the memory a kept workbook snapshot keeps alive beyond
// the snapshot after it, so that the history can be held to a byte budget.
#pragma once

#include <cstdint>
#include <vector>

#include "model/workbook.h"

namespace quorvane {

struct HistoryEntry;

// The bytes `held` keeps that `next` does not share with it: its sheets and bands of cells that
// differ from `next`'s (cells, rows and texts counted), and its style list when not shared.
// Counted over what changed, so a one-cell edit costs about one band.
std::uint64_t held_bytes(const Workbook& held, const Workbook& next);

// The undo history's byte budget: a quarter of the memory budget.
std::uint64_t history_budget();

// Drops the oldest entries while the entries hold more than the budget together; the newest
// always stays, so the last change can be undone.
void trim_history(std::vector<HistoryEntry>& entries, std::uint64_t budget);

}  // namespace quorvane

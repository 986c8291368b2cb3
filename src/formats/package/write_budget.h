// What writing a file costs, counted against the budgets of the work that saves it as reading is
// (read_budget.h): the writers' loops (rows, strings, rules, names) look at the time and the heap
// as they go (work::piece, weighed by the text they write), the compressed parts are asked of the
// memory budget slab by slab, and a text made at once as long as its input (an escaped text, a
// formula in its file form) is asked for before it is made. Once the work is stopped nothing
// large is made any more, and the save fails with the budget's message (budget_stop()) before
// the target is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace quorvane {

// Before a writer makes a text of about `bytes` at once: one of a megabyte or more is asked of
// the memory budget first. False when the work is stopped (by that or before): the writer then
// makes nothing, since the save is failing.
bool room_to_write(std::uint64_t bytes);
// The room that appending `n` bytes to `out` takes at once: the bytes, or the larger room the text
// moves to when it must grow (the old room held until the move is done).
std::uint64_t append_room(const std::string& out, std::size_t n);
// room_to_write for appending `n` bytes to `out`.
inline bool room_to_append(const std::string& out, std::size_t n) { return room_to_write(append_room(out, n)); }

}  // namespace quorvane

// The sizes at which calc changes its way of working, each with its reason. Every one is a
// trade between a way that costs per cell touched and one that costs per entry of a table as
// large as the graph; none changes a result.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvane::calc {

// A wave, closure or list of keys this long is large: its slots are indexed by node id, its keys
// radix-sorted, its closure kept in the memo for the next edit and room made for the quick forms
// of every node. Below it, hashing and comparison sorts over the few cells cost less than
// touching tables the size of the graph.
inline constexpr std::size_t large_wave_cells = 4'096;
// A column read whole this long (a criteria function's range) lists the wave's due rows in it
// once, instead of looking each formula cell of it up.
inline constexpr std::uint64_t long_column_cells = 4'096;
// A range this large finds the formulas reading it by scanning the graph's links instead of
// probing each of its cells, most of which are empty.
inline constexpr std::uint64_t probed_range_cells = 4'096;
// The graph's pool of links is compacted once its garbage passes this many entries and half the
// pool: smaller pools are not worth a pass over every set.
inline constexpr std::size_t pool_compact_garbage = 4'096;
// A rebuild keeps the graph's room for a refill of about the same size; tables larger than four
// times the new graph plus this many nodes are dropped instead of held.
inline constexpr std::size_t rebuild_slack_nodes = 4'096;

}  // namespace quorvane::calc

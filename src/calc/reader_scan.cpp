// Calc: the closure of a few seeds found by passes over every node's areas instead of through the
// reverse index, which a line shift's rebuilt graph has not made.
#include <algorithm>
#include <tuple>

#include "calc/calc_state.h"
#include "calc/sizes.h"

namespace quorvane::calc {
namespace {

// Passes a closure may take, one for each step out from its seeds, before making the reverse
// index is the cheaper way: a pass reads every node's areas once, as making the index does, and
// the index then stands at tens of bytes a formula.
constexpr std::size_t max_closure_passes = 6;
// Cells a pass may look for at once: a wider front means a closure reaching far, which the index
// answers better.
constexpr std::size_t max_front_cells = large_wave_cells;

bool overlaps(const Area& a, const Area& b) {
  return a.sheet == b.sheet && a.first_row <= b.last_row && b.first_row <= a.last_row && a.first_col <= b.last_col &&
         b.first_col <= a.last_col;
}

// The cells whose readers a pass looks for, ordered by sheet, column and row, so that an area
// finds the ones inside it with a search for each of its columns, after a look at the box around
// each sheet's cells.
class Front {
 public:
  void assign(std::vector<CellKey>& cells) {
    std::sort(cells.begin(), cells.end(), [](const CellKey& a, const CellKey& b) { return down(a) < down(b); });
    cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
    cells_ = &cells;
    boxes_.clear();
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const CellKey& k = cells[i];
      if (boxes_.empty() || boxes_.back().area.sheet != k.sheet) {
        boxes_.push_back(Box{Area{k.cell.row, k.cell.col, k.cell.row, k.cell.col, k.sheet}, i, i + 1});
        continue;
      }
      Box& b = boxes_.back();
      b.area.first_row = std::min(b.area.first_row, k.cell.row);
      b.area.last_row = std::max(b.area.last_row, k.cell.row);
      b.area.last_col = k.cell.col;
      b.end = i + 1;
    }
  }

  // Whether the area holds a cell of the front.
  bool read_by(const Area& a) const {
    const auto box = std::lower_bound(boxes_.begin(), boxes_.end(), a.sheet,
                                      [](const Box& b, std::size_t sheet) { return b.area.sheet < sheet; });
    if (box == boxes_.end() || !overlaps(box->area, a)) return false;
    const std::vector<CellKey>& cells = *cells_;
    const std::uint32_t from = std::max(a.first_col, box->area.first_col), to = std::min(a.last_col, box->area.last_col);
    if (std::size_t{to - from} + 1 > box->end - box->begin) {
      for (std::size_t i = box->begin; i < box->end; ++i) {
        const CellRef c = cells[i].cell;
        if (c.row >= a.first_row && c.row <= a.last_row && c.col >= a.first_col && c.col <= a.last_col) return true;
      }
      return false;
    }
    const auto first = cells.begin() + static_cast<std::ptrdiff_t>(box->begin);
    const auto last = cells.begin() + static_cast<std::ptrdiff_t>(box->end);
    for (std::uint32_t col = from; col <= to; ++col) {
      const CellKey probe{a.sheet, CellRef{a.first_row, col}};
      const auto at = std::lower_bound(first, last, probe, [](const CellKey& x, const CellKey& y) { return down(x) < down(y); });
      if (at != last && at->cell.col == col && at->cell.row <= a.last_row) return true;
    }
    return false;
  }

 private:
  static std::tuple<std::size_t, std::uint32_t, std::uint32_t> down(const CellKey& k) {
    return {k.sheet, k.cell.col, k.cell.row};
  }
  struct Box {
    Area area;  // around the sheet's cells
    std::size_t begin = 0, end = 0;  // the sheet's cells in the list
  };
  const std::vector<CellKey>* cells_ = nullptr;
  std::vector<Box> boxes_;  // by sheet
};

}  // namespace

bool Calc::scanned_closure(std::span<const CellKey> seeds, std::vector<CellKey>& keys,
                           std::vector<std::uint32_t>& ids) const {
  keys.clear();
  ids.clear();
  // A front wider than a pass takes from the start: nothing to list before giving up.
  if (seeds.size() > max_front_cells) return false;
  const NodeTable& nodes = graph.nodes;
  // As closure_ids visits them: each seed's readers, the seeds and the volatile cells that are
  // nodes, then the readers of every cell visited, each once.
  std::vector<std::uint64_t> seen((std::size_t{nodes.id_bound()} + 63) / 64, 0);
  std::vector<CellKey> unknown;  // volatile cells the graph does not know (none should come up)
  KeySet seen_unknown;
  std::vector<CellKey> front(seeds.begin(), seeds.end()), next;
  auto visit_id = [&](std::uint32_t id) {
    std::uint64_t& word = seen[id >> 6];
    const std::uint64_t bit = std::uint64_t{1} << (id & 63);
    if (word & bit) return;
    word |= bit;
    ids.push_back(id);
    next.push_back(nodes.key(id));
  };
  for (const CellKey& s : seeds)
    if (const std::uint32_t id = nodes.id_of(s); id != NodeTable::none) visit_id(id);
  for (const CellKey& v : graph.volatile_cells) {
    if (const std::uint32_t id = nodes.id_of(v); id != NodeTable::none) {
      visit_id(id);
    } else if (seen_unknown.insert(v).second) {
      unknown.push_back(v);
      next.push_back(v);
    }
  }
  front.insert(front.end(), next.begin(), next.end());
  Front cells;
  for (std::size_t pass = 0; !front.empty(); ++pass) {
    if (pass == max_closure_passes || front.size() > max_front_cells) {
      ids.clear();
      return false;
    }
    cells.assign(front);
    next.clear();
    for (std::uint32_t id = 0; id < nodes.id_bound(); ++id) {
      if (!nodes.live(id) || (seen[id >> 6] >> (id & 63) & 1) != 0) continue;
      for (const Area a : nodes.areas(id)) {
        if (cells.read_by(a)) {
          visit_id(id);
          break;
        }
      }
    }
    front.swap(next);
  }
  // In key order, as sorted_closure_of gives it: a graph filled in key order numbers its nodes
  // so; else, or with cells the graph does not know, the keys without their ids.
  std::sort(ids.begin(), ids.end());
  keys.reserve(ids.size() + unknown.size());
  bool in_order = unknown.empty();
  for (std::uint32_t id : ids) {
    const CellKey& k = nodes.key(id);
    if (in_order && !keys.empty() && !(keys.back() < k)) in_order = false;
    keys.push_back(k);
  }
  if (!in_order) {
    ids.clear();
    keys.insert(keys.end(), unknown.begin(), unknown.end());
  }
  return true;
}

}  // namespace quorvane::calc

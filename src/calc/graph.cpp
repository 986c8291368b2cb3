// Graph: inserting and removing nodes, settling the interval lists, and the reverse queries.
#include "calc/graph.h"

#include <algorithm>

namespace quorvane::calc {
namespace {

// Short lists are sorted by insertion, longer ones with an unstable sort; either way only the
// de-duplication needs the order.
template <class T>
void sort_unique(std::vector<T>& v) {
  if (v.size() > 20) {
    std::sort(v.begin(), v.end());
  } else {
    for (std::size_t i = 1; i < v.size(); ++i)
      for (std::size_t j = i; j > 0 && v[j] < v[j - 1]; --j) std::swap(v[j], v[j - 1]);
  }
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

bool LinkSet::contains_small(const CellKey& k) const {
  return (has_one_ && one_ == k) || std::find(small_.begin(), small_.end(), k) != small_.end();
}

void LinkSet::insert(const CellKey& k) {
  if (big_) {
    big_->insert(k);
    return;
  }
  if (contains_small(k)) return;
  if (!has_one_) {
    one_ = k;
    has_one_ = true;
    return;
  }
  if (small_.size() + 1 < small_limit) {
    small_.push_back(k);
    return;
  }
  big_.emplace(small_.begin(), small_.end());
  big_->insert(one_);
  big_->insert(k);
  has_one_ = false;
  small_.clear();
  small_.shrink_to_fit();
}

void LinkSet::erase(const CellKey& k) {
  if (big_) {
    big_->erase(k);
    return;
  }
  if (has_one_ && one_ == k) {
    if (small_.empty()) {
      has_one_ = false;
    } else {
      one_ = small_.back();
      small_.pop_back();
    }
    return;
  }
  auto it = std::find(small_.begin(), small_.end(), k);
  if (it != small_.end()) small_.erase(it);
}

GraphEntries Graph::entries(const std::vector<Area>& areas) {
  GraphEntries out;
  collect_entries(areas, out);
  return out;
}

void Graph::collect_entries(const std::vector<Area>& areas, GraphEntries& out) {
  out.cells.clear();
  out.lines.clear();
  out.wides.clear();
  for (const Area& a : areas) {
    if (a.first_row == a.last_row && a.first_col == a.last_col) {
      out.cells.push_back(CellKey{a.sheet, CellRef{a.first_row, a.first_col}});
    } else if (a.last_col - a.first_col >= widest_column_span) {
      out.wides.push_back(GraphEntries::Wide{a.sheet, a.first_row, a.last_row, a.first_col, a.last_col});
    } else {
      for (std::uint32_t c = a.first_col; c <= a.last_col; ++c)
        out.lines.push_back(GraphEntries::Line{a.sheet, c, a.first_row, a.last_row});
    }
  }
  sort_unique(out.cells);
  sort_unique(out.lines);
  sort_unique(out.wides);
}

void Graph::insert(const CellKey& key, Node node) {
  remove(key);
  thread_local GraphEntries es;
  collect_entries(node.areas, es);
  for (const CellKey& c : es.cells) cell_links[c].insert(key);
  for (const auto& l : es.lines) {
    const SheetCol sc{l.sheet, l.col};
    column_index[sc].add(IntervalEntry<CellKey>{l.first, l.last, key});
    dirty_columns.insert(sc);
  }
  for (const auto& w : es.wides) {
    wide_index[w.sheet].add(IntervalEntry<WideRef>{w.first_row, w.last_row, WideRef{w.first_col, w.last_col, key}});
    dirty_sheets.insert(w.sheet);
  }
  if (node.volatile_) volatile_cells.insert(key);
  nodes.insert_or_assign(key, std::move(node));
}

void Graph::remove(const CellKey& key) {
  if (auto it = nodes.find(key); it != nodes.end()) {
    thread_local GraphEntries es;
    collect_entries(it->second.areas, es);
    nodes.erase(it);
    for (const CellKey& c : es.cells) {
      auto link = cell_links.find(c);
      if (link == cell_links.end()) continue;
      link->second.erase(key);
      if (link->second.empty()) cell_links.erase(link);
    }
    for (const auto& l : es.lines) {
      const SheetCol sc{l.sheet, l.col};
      auto list = column_index.find(sc);
      if (list == column_index.end()) continue;
      list->second.remove(IntervalEntry<CellKey>{l.first, l.last, key});
      dirty_columns.insert(sc);
    }
    for (const auto& w : es.wides) {
      auto list = wide_index.find(w.sheet);
      if (list == wide_index.end()) continue;
      list->second.remove(IntervalEntry<WideRef>{w.first_row, w.last_row, WideRef{w.first_col, w.last_col, key}});
      dirty_sheets.insert(w.sheet);
    }
  }
  volatile_cells.erase(key);
}

void Graph::settle() {
  auto columns = std::move(dirty_columns);
  dirty_columns.clear();
  for (const SheetCol& sc : columns) {
    auto it = column_index.find(sc);
    if (it != column_index.end() && it->second.settle_if_needed()) column_index.erase(it);
  }
  auto sheets = std::move(dirty_sheets);
  dirty_sheets.clear();
  for (std::size_t s : sheets) {
    auto it = wide_index.find(s);
    if (it != wide_index.end() && it->second.settle_if_needed()) wide_index.erase(it);
  }
}

void Graph::dependents(std::size_t sheet, CellRef cell, std::vector<CellKey>& out) const {
  if (auto it = cell_links.find(CellKey{sheet, cell}); it != cell_links.end()) it->second.append_to(out);
  if (auto it = column_index.find(SheetCol{sheet, cell.col}); it != column_index.end())
    it->second.query(cell.row, cell.row, [&](const CellKey& k) { out.push_back(k); });
  if (auto it = wide_index.find(sheet); it != wide_index.end())
    it->second.query(cell.row, cell.row, [&](const WideRef& w) {
      if (w.first_col <= cell.col && cell.col <= w.last_col) out.push_back(w.key);
    });
}

void Graph::dependents_of_range(std::size_t sheet, const RangeRef& range, std::vector<CellKey>& out) const {
  const std::uint32_t r0 = range.start.row, r1 = range.end.row, c0 = range.start.col, c1 = range.end.col;
  // Probing every cell of a large range would visit millions of empty cells; scanning the
  // links is bounded by the graph instead.
  if (range.cell_count() > 4096) {
    for (const auto& [cell, set] : cell_links)
      if (cell.sheet == sheet && range.contains(cell.cell)) set.append_to(out);
  } else {
    for (std::uint32_t r = r0; r <= r1; ++r)
      for (std::uint32_t c = c0; c <= c1; ++c)
        if (auto it = cell_links.find(CellKey{sheet, CellRef{r, c}}); it != cell_links.end()) it->second.append_to(out);
  }
  auto report = [&](const CellKey& k) { out.push_back(k); };
  if (column_index.size() < range.col_count()) {
    for (const auto& [sc, list] : column_index)
      if (sc.sheet == sheet && sc.col >= c0 && sc.col <= c1) list.query(r0, r1, report);
  } else {
    for (std::uint32_t c = c0; c <= c1; ++c)
      if (auto it = column_index.find(SheetCol{sheet, c}); it != column_index.end()) it->second.query(r0, r1, report);
  }
  if (auto it = wide_index.find(sheet); it != wide_index.end())
    it->second.query(r0, r1, [&](const WideRef& w) {
      if (w.first_col <= c1 && c0 <= w.last_col) out.push_back(w.key);
    });
}

std::vector<Area> Graph::precedents_of(const CellKey& key) const {
  auto it = nodes.find(key);
  return it == nodes.end() ? std::vector<Area>{} : it->second.areas;
}

}  // namespace quorvane::calc

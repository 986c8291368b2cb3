// Graph: inserting and removing nodes, settling the interval lists, and the reverse queries.
#include "calc/graph.h"

#include <algorithm>

#include "core/platform/memory.h"
#include "calc/sizes.h"

namespace quorvane::calc {
namespace {

// Short lists are sorted by insertion, longer ones with an unstable sort; either way only the
// de-duplication needs the order.
template <class T>
void sort_unique(std::vector<T>& v) {
  // Insertion sort is quadratic, but at 20 entries it makes at most 19 + 18 + ... + 1 = 190 swaps;
  // longer lists go to std::sort.
  if (v.size() > 20) {
    std::sort(v.begin(), v.end());
  } else {
    for (std::size_t i = 1; i < v.size(); ++i)
      for (std::size_t j = i; j > 0 && v[j] < v[j - 1]; --j) std::swap(v[j], v[j - 1]);
  }
  v.erase(std::unique(v.begin(), v.end()), v.end());
}

}  // namespace

// An inline set is complete once its words are copied. A spilled one gets a More of its own, list
// and hash set both, so that changing or releasing either copy leaves the other whole.
LinkSet::LinkSet(const LinkSet& o) : w_(o.w_) {
  if (!o.spilled()) return;
  const More* from = o.more();
  auto* m = new More{from->list, nullptr};
  if (from->big) m->big = std::make_unique<std::unordered_set<std::uint32_t>>(*from->big);
  spill(m);
}

// Grows the set in stages: three inline words, then a list in order of addition, then a hash set
// once the list has reached small_limit. Inline words hold the id plus one, so that 0 can mean an
// empty place; the list and the hash set hold plain ids, hence the subtraction when the words are
// moved out.
void LinkSet::insert_more(std::uint32_t id) {
  if (!spilled()) {
    // Full inline, `id` not among the three (the caller has looked).
    spill(new More{{w_[0] - 1, w_[1] - 1, w_[2] - 1, id}, nullptr});
    return;
  }
  More& m = *more();
  if (m.big) {
    m.big->insert(id);
    return;
  }
  // Unlike the inline case, the caller has not ruled out a duplicate here, so the list is searched
  // before it grows.
  if (std::find(m.list.begin(), m.list.end(), id) != m.list.end()) return;
  if (m.list.size() < small_limit) {
    m.list.push_back(id);
    return;
  }
  // The set is filled in the order that gives the readers' order it has always had.
  m.big = std::make_unique<std::unordered_set<std::uint32_t>>(m.list.begin() + 4, m.list.end());
  m.big->insert(m.list.begin(), m.list.begin() + 4);
  m.big->insert(id);
  // Assigning a fresh vector gives the list's storage back, which clear() would not; from here on
  // only the hash set is consulted.
  m.list = std::vector<std::uint32_t>();
}

// Removes one reader if it is there and does nothing otherwise. A list that shrinks to
// inline_limit goes back inline, but a hash set stays a hash set however few ids it keeps.
void LinkSet::erase(std::uint32_t id) {
  if (!spilled()) {
    const std::uint32_t v = id + 1;
    for (std::size_t i = 0; i < w_.size(); ++i) {
      // Used words are packed at the front, so the first 0 ends the search. Ids 4, 7, 9 are stored
      // as 5, 8, 10; erasing 7 leaves 5, 10, 0.
      if (w_[i] == 0) return;
      if (w_[i] != v) continue;
      // The later readers move up: the order of addition stands.
      for (; i + 1 < w_.size(); ++i) w_[i] = w_[i + 1];
      w_[i] = 0;
      return;
    }
    return;
  }
  More& m = *more();
  if (m.big) {
    m.big->erase(id);
    return;
  }
  auto it = std::find(m.list.begin(), m.list.end(), id);
  if (it == m.list.end()) return;
  m.list.erase(it);
  if (m.list.size() > inline_limit) return;
  // Few enough to sit inline again, in the same order.
  const std::vector<std::uint32_t> kept = std::move(m.list);
  // The ids were moved out first because the list lives in the More that is let go here; `m` must
  // not be used after this.
  release();
  for (std::size_t i = 0; i < kept.size(); ++i) w_[i] = kept[i] + 1;
}

void NodeTable::reserve(std::size_t count, std::size_t words) {
  index_.reserve(count);
  keys_.reserve(count);
  meta_.reserve(count);
  pool_.reserve(words);
}

// Ids start again from 0 after this, so anything that still holds node ids, such as the cell links
// and interval lists, has to be cleared along with it.
void NodeTable::clear() {
  index_.clear();
  keys_.clear();
  meta_.clear();
  free_.clear();
  pool_.clear();
  side_areas_.clear();
  pool_garbage_ = 0;
}

// Needs a freed id to exist, which put checks. The id freed last is taken first. The new areas go
// at the end of the pool, not into the old node's words: with 100 words in the pool, one single
// cell and one larger area take 2 + 3 words, giving offset 100 and length 5.
std::uint32_t NodeTable::reuse(const CellKey& key, std::span<const Area> areas, bool volatile_) {
  const std::uint32_t id = free_.back();
  free_.pop_back();
  keys_.set(id, key);
  const std::size_t offset = pool_.size();
  pool_areas(areas);
  meta_[id] = Meta::of(offset, pool_.size() - offset, volatile_);
  index_.insert(key, id);
  return id;
}

void NodeTable::pool_many(std::span<const Area> areas) {
  for (const Area& a : areas) {
    std::array<std::uint32_t, 3> words;
    // A side entry records the side list's size before the area is pushed, which is the position
    // the area is about to take; the push must therefore come after.
    const std::size_t n = PackedArea::fits(a) ? PackedArea::put(a, words.data())
                                              : PackedArea::put_side(static_cast<std::uint32_t>(side_areas_.size()), words.data());
    if (!PackedArea::fits(a)) side_areas_.push_back(a);
    pool_.append(words.data(), n);
  }
}

bool NodeTable::erase(const CellKey& key) {
  const std::uint32_t id = index_.erase(key);
  if (id == none) return false;
  // The length has to be read before the Meta is reset on the next line, or the garbage count
  // would miss these words.
  pool_garbage_ += meta_[id].words;
  meta_[id] = Meta{};
  free_.push_back(id);
  // Compacting waits until garbage is past a fixed floor and fills more than half the pool, so
  // each pass copies less than half of it. Past the floor, a pool of 10000 words compacts at 5001
  // garbage words and keeps 4999. Any NodeAreas taken earlier points into the old pool and must
  // not outlive this call.
  if (pool_garbage_ > pool_compact_garbage && pool_garbage_ * 2 > pool_.size()) compact();
  return true;
}

// Copies the live nodes' words in id order and moves only their offsets; ids do not change. Side
// entries can be copied as they are because the side list is left untouched, so the positions they
// hold stay right.
void NodeTable::compact() {
  WordPool next;
  next.reserve(pool_.size() - pool_garbage_);
  for (Meta& m : meta_) {
    if (!m.live) continue;
    const std::uint32_t offset = static_cast<std::uint32_t>(next.size());
    next.append(pool_.data() + m.offset, m.words);
    m.offset = offset;
  }
  pool_ = std::move(next);
  pool_garbage_ = 0;
}

void LinkTable::erase(const CellKey& cell, std::uint32_t reader) {
  const std::uint32_t block = table_.block_of(cell);
  if (block == none) return;
  LinkSet& set = table_.slot_in(block, cell);
  // Only a set that goes from filled to empty may report `emptied`, mirroring `add`, which reports
  // `filled` only when the set was empty before. Returning here keeps the block from being told
  // twice about one cell.
  if (set.empty()) return;
  set.erase(reader);
  if (!set.empty()) return;
  // A set that grew into a hash set can be empty and still own it; assigning a new set lets that
  // storage go.
  set = LinkSet();
  table_.emptied(block);
}

GraphEntries Graph::entries(const std::vector<Area>& areas) {
  GraphEntries out;
  collect_entries(areas, out);
  return out;
}

void Graph::collect_entries(std::span<const Area> areas, GraphEntries& out) { collect_entries_of(areas, out); }

void Graph::collect_entries(const NodeAreas& areas, GraphEntries& out) { collect_entries_of(areas, out); }

template <class Areas>
void Graph::collect_entries_of(const Areas& areas, GraphEntries& out) {
  out.cells.clear();
  out.lines.clear();
  out.wides.clear();
  // Taken by value because NodeAreas unpacks each Area as it is read and has no stored one to
  // refer to.
  for (const Area a : areas) {
    if (a.first_row == a.last_row && a.first_col == a.last_col) {
      out.cells.push_back(CellKey{a.sheet, CellRef{a.first_row, a.first_col}});
    } else if (a.last_col - a.first_col >= widest_column_span) {
      out.wides.push_back(GraphEntries::Wide{a.sheet, a.first_row, a.last_row, a.first_col, a.last_col});
    } else {
      // Reached by areas up to 64 columns wide, one line per column: columns 0 to 63 make 64
      // lines, while columns 0 to 64 make a single wide entry.
      for (std::uint32_t c = a.first_col; c <= a.last_col; ++c)
        out.lines.push_back(GraphEntries::Line{a.sheet, c, a.first_row, a.last_row});
    }
  }
  // An area named twice makes one entry, while A1:A5 and A1:A9 stay two lines. `remove` derives
  // its entries through the same steps as the insertion did, so the two must keep agreeing on
  // them.
  sort_unique(out.cells);
  sort_unique(out.lines);
  sort_unique(out.wides);
}

void Graph::reserve_fill_lines(std::size_t count) {
  staged_lines_.reserve(count);
}

void Graph::clear() {
  filled_.current = false;
  column_cache_.reset();
  staged_lines_.forget();
  staged_columns_.clear();
  staged_numbers_.clear();
  staged_sheets_.clear();
  nodes.clear();
  cell_links.clear();
  column_index.clear();
  wide_index.clear();
  volatile_cells.clear();
  dirty_columns.clear();
  dirty_sheets.clear();
}

// Removing first takes out the old index entries while the old areas are still known. The freed id
// is the next one dealt, so a cell whose formula is replaced keeps its id.
void Graph::insert(const CellKey& key, Node node) {
  remove(key);
  insert_new(key, node.areas, node.volatile_);
}

void Graph::insert_new(const CellKey& key, std::span<const Area> areas, bool volatile_) {
  filled_.current = false;
  GraphEntries& es = entries_room_.entries;
  collect_entries(areas, es);
  const std::uint32_t id = nodes.put(key, areas, volatile_);
  for (const CellKey& c : es.cells) cell_links.add(c, id);
  for (const auto& l : es.lines) {
    const SheetCol sc{l.sheet, l.col};
    column_index[sc].add(IntervalEntry<std::uint32_t>{l.first, l.last, id});
    // Marking the column dirty is what makes the next `settle` visit this list.
    dirty_columns.insert(sc);
  }
  for (const auto& w : es.wides) {
    wide_index[w.sheet].add(IntervalEntry<WideRef>{w.first_row, w.last_row, WideRef{w.first_col, w.last_col, id}});
    dirty_sheets.insert(w.sheet);
  }
  if (volatile_) volatile_cells.insert(key);
}

std::uint32_t Graph::staged_column(SheetCol sc) {
  // The mask works because the slot count, 64, is a power of two. Sheet 2, column 5 gives 5 ^ 16 =
  // slot 21. On sheet 0, columns 5 and 69 share slot 5; the later one replaces the earlier, which
  // is then found through the map again.
  ColumnCache::Slot& slot = column_cache_.slots[(sc.col ^ (sc.sheet << 3)) & (column_cache_.slots.size() - 1)];
  // The test against `none` is needed because an unused slot's default key could equal a real
  // column.
  if (slot.column != KeyIndex::none && slot.key == sc) return slot.column;
  // A new column's number is its position in staged_columns_, which is how `settle` gets from a
  // staged line back to its column; the two containers must grow together.
  const auto [it, fresh] = staged_numbers_.try_emplace(sc, static_cast<std::uint32_t>(staged_columns_.size()));
  if (fresh) staged_columns_.push_back(sc);
  slot = ColumnCache::Slot{sc, it->second};
  return it->second;
}

void Graph::fill(const CellKey& key, std::span<const Area> areas, bool volatile_) {
  filled_.current = false;
  // Most formulas name single cells only: each is linked as found, a cell named twice being
  // kept once by its link set, so the entries need no sorting.
  if (std::all_of(areas.begin(), areas.end(), [](const Area& a) { return a.is_cell(); })) {
    // A formula with no areas comes this way too, since all_of holds for an empty span: it gets a
    // node and no links.
    const std::uint32_t id = nodes.put(key, areas, volatile_);
    for (const Area& a : areas) cell_links.add(CellKey{a.sheet, CellRef{a.first_row, a.first_col}}, id);
    if (volatile_) volatile_cells.insert(key);
    return;
  }
  GraphEntries& es = entries_room_.entries;
  collect_entries(areas, es);
  const std::uint32_t id = nodes.put(key, areas, volatile_);
  for (const CellKey& c : es.cells) cell_links.add(c, id);
  for (const auto& l : es.lines)
    staged_lines_.push_back(StagedLine{staged_column(SheetCol{l.sheet, l.col}), IntervalEntry<std::uint32_t>{l.first, l.last, id}});
  for (const auto& w : es.wides) {
    Intervals<WideRef>& list = wide_index[w.sheet];
    // Asked before staging, so a sheet is noted only when its list receives its first staged entry
    // and is settled once.
    if (!list.has_staged()) staged_sheets_.push_back(w.sheet);
    list.stage(IntervalEntry<WideRef>{w.first_row, w.last_row, WideRef{w.first_col, w.last_col, id}});
  }
  if (volatile_) volatile_cells.insert(key);
}

void Graph::remove(const CellKey& key) {
  filled_.current = false;
  if (const std::uint32_t id = nodes.id_of(key); id != NodeTable::none) {
    GraphEntries& es = entries_room_.entries;
    // The areas must be unpacked before the node is erased: erasing resets the node's place in the
    // pool and may compact the pool itself.
    collect_entries(nodes.areas(id), es);
    nodes.erase(key);
    // The formula this node was filled from goes with it, rather than living on to the next fill.
    if (id < filled_.formulas.size()) filled_.formulas[id].reset();
    for (const CellKey& c : es.cells) cell_links.erase(c, id);
    for (const auto& l : es.lines) {
      const SheetCol sc{l.sheet, l.col};
      // Looked up with find, as operator[] would create an empty list for a column that has none.
      auto list = column_index.find(sc);
      if (list == column_index.end()) continue;
      list->second.remove(IntervalEntry<std::uint32_t>{l.first, l.last, id});
      dirty_columns.insert(sc);
    }
    for (const auto& w : es.wides) {
      auto list = wide_index.find(w.sheet);
      if (list == wide_index.end()) continue;
      list->second.remove(IntervalEntry<WideRef>{w.first_row, w.last_row, WideRef{w.first_col, w.last_col, id}});
      dirty_sheets.insert(w.sheet);
    }
  }
  // Outside the test above, so the key leaves the volatile set even when it has no node.
  volatile_cells.erase(key);
}

void Graph::settle() {
  // Cached column numbers mean nothing once the staged columns are cleared below, as numbering
  // restarts at 0 with the next fill.
  column_cache_.reset();
  if (!staged_columns_.empty()) {
    // Each column's list gets room for exactly its entries, then its entries in staged order.
    // Columns settle a batch at a time, each batch about a quarter of the entries: a settled
    // list is smaller than its staged entries (equal intervals fold into groups), so the lists
    // never all stand staged at once, at the price of a few more passes over the staged lines.
    const std::size_t columns = staged_columns_.size();
    std::vector<std::uint32_t> counts(columns, 0);
    for (const StagedLine& l : staged_lines_) ++counts[l.column];
    std::vector<Intervals<std::uint32_t>*> lists(columns);
    // The pointers stay good while later columns are added, because an unordered_map does not move
    // its elements when it rehashes.
    for (std::size_t c = 0; c < columns; ++c) lists[c] = &column_index[staged_columns_[c]];
    const std::size_t batch_entries = std::max<std::size_t>(staged_lines_.size() / 4, 1);
    std::vector<bool> in_batch(columns, false);
    for (std::size_t first = 0; first < columns;) {
      std::size_t last = first, entries = 0;
      // The first column of a batch is taken whatever its size, so the loop always advances. With
      // counts 50, 10, 10, 30 the limit is 100 / 4 = 25, and the batches are {50}, {10, 10} and
      // {30}: three passes over the staged lines.
      while (last < columns && (last == first || entries + counts[last] <= batch_entries)) {
        entries += counts[last];
        lists[last]->reserve_staged(counts[last]);
        in_batch[last++] = true;
      }
      if (first == 0 && last == columns) {
        for (const StagedLine& l : staged_lines_) lists[l.column]->stage(l.entry);
      } else {
        for (const StagedLine& l : staged_lines_)
          if (in_batch[l.column]) lists[l.column]->stage(l.entry);
      }
      // A staged list is never empty once settled.
      for (std::size_t c = first; c < last; ++c) {
        lists[c]->settle();
        in_batch[c] = false;
      }
      first = last;
    }
  }
  for (std::size_t s : staged_sheets_)
    if (auto it = wide_index.find(s); it != wide_index.end()) it->second.settle();
  staged_lines_.forget();  // held only while a fill runs
  staged_columns_.clear();
  staged_numbers_.clear();
  staged_sheets_.clear();
  auto columns = std::move(dirty_columns);
  // A moved-from set is only promised to be valid, not empty, hence the explicit clear.
  dirty_columns.clear();
  for (const SheetCol& sc : columns) {
    auto it = column_index.find(sc);
    // A true answer drops the list from the index, so columns whose readers have all gone leave no
    // entry behind. Erasing is fine here because the loop walks the moved-out set, not the index.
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
  cell_links.for_each_reader(CellKey{sheet, cell}, [&](std::uint32_t id) { out.push_back(nodes.key(id)); });
  if (auto it = column_index.find(SheetCol{sheet, cell.col}); it != column_index.end())
    it->second.query(cell.row, cell.row, [&](std::uint32_t id) { out.push_back(nodes.key(id)); });
  if (auto it = wide_index.find(sheet); it != wide_index.end())
    it->second.query(cell.row, cell.row, [&](const WideRef& w) {
      // Wide lists are searched by row alone, so the column span is checked for each entry found.
      if (w.first_col <= cell.col && cell.col <= w.last_col) out.push_back(nodes.key(w.id));
    });
}

void Graph::dependents(std::size_t sheet, CellRef cell, std::vector<std::uint32_t>& ids, Lookup& lookup) const {
  cell_links.for_each_reader(CellKey{sheet, cell}, lookup.links_, [&](std::uint32_t id) { ids.push_back(id); });
  const SheetCol sc{sheet, cell.col};
  // One of 16 slots, by column and sheet: sheet 1, column 3 gives 3 ^ 4 = slot 7. Columns that
  // share a slot replace each other, so the key is compared before the slot is believed.
  Lookup::Column& column = lookup.columns_[(sc.col ^ (sc.sheet << 2)) & (lookup.columns_.size() - 1)];
  if (!column.known || !(column.key == sc)) {
    const auto it = column_index.find(sc);
    // A column without a list is remembered as a null pointer with `known` set, so its absence is
    // not looked up again for the next cell.
    column = Lookup::Column{sc, it == column_index.end() ? nullptr : &it->second, true};
  }
  if (column.list) column.list->query(cell.row, cell.row, [&](std::uint32_t id) { ids.push_back(id); });
  if (!lookup.wide_known_ || lookup.wide_sheet_ != sheet) {
    const auto it = wide_index.find(sheet);
    lookup.wide_sheet_ = sheet;
    lookup.wide_ = it == wide_index.end() ? nullptr : &it->second;
    lookup.wide_known_ = true;
  }
  if (lookup.wide_)
    lookup.wide_->query(cell.row, cell.row, [&](const WideRef& w) {
      if (w.first_col <= cell.col && cell.col <= w.last_col) ids.push_back(w.id);
    });
}

// Nothing is de-duplicated here. Areas up to 64 columns wide are held as one line per column, so a
// formula reading A1:C5 is appended three times when A1:C5 is asked about.
void Graph::dependents_of_range(std::size_t sheet, const RangeRef& range, std::vector<CellKey>& out,
                                Readers readers) const {
  const std::uint32_t r0 = range.start.row, r1 = range.end.row, c0 = range.start.col, c1 = range.end.col;
  // Probing every cell of a large range would visit millions of empty cells; scanning the
  // links is bounded by the graph instead.
  if (readers == Readers::areas) {
  } else if (range.cell_count() > probed_range_cells) {
    cell_links.for_each([&](const CellKey& cell, const LinkSet& set) {
      if (cell.sheet == sheet && range.contains(cell.cell)) set.for_each([&](std::uint32_t id) { out.push_back(nodes.key(id)); });
    });
  } else {
    for (std::uint32_t r = r0; r <= r1; ++r)
      for (std::uint32_t c = c0; c <= c1; ++c)
        cell_links.for_each_reader(CellKey{sheet, CellRef{r, c}}, [&](std::uint32_t id) { out.push_back(nodes.key(id)); });
  }
  if (readers == Readers::cells) return;
  auto report = [&](std::uint32_t id) { out.push_back(nodes.key(id)); };
  // Walks whichever is smaller, the indexed columns of all sheets or the columns of the range: for
  // a range 16384 columns wide and 40 indexed columns, that is 40 visits instead of 16384 lookups.
  if (column_index.size() < range.col_count()) {
    for (const auto& [sc, list] : column_index)
      if (sc.sheet == sheet && sc.col >= c0 && sc.col <= c1) list.query(r0, r1, report);
  } else {
    for (std::uint32_t c = c0; c <= c1; ++c)
      if (auto it = column_index.find(SheetCol{sheet, c}); it != column_index.end()) it->second.query(r0, r1, report);
  }
  if (auto it = wide_index.find(sheet); it != wide_index.end())
    it->second.query(r0, r1, [&](const WideRef& w) {
      if (w.first_col <= c1 && c0 <= w.last_col) out.push_back(nodes.key(w.id));
    });
}

std::vector<Area> Graph::precedents_of(const CellKey& key) const {
  const std::uint32_t id = nodes.id_of(key);
  if (id == NodeTable::none) return {};
  std::vector<Area> out;
  // Entries take two or three words, so size() has to step through them; this costs one extra pass
  // and spares the vector from regrowing.
  out.reserve(nodes.areas(id).size());
  for (const Area a : nodes.areas(id)) out.push_back(a);
  return out;
}

}  // namespace quorvane::calc

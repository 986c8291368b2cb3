// WaveSlots: listing a wave's cells by its own index or by node id, reading their formulas
// when first reached, and the rows of the wave's cells by column, so that long column reads
// skip the lookups of the many formulas the wave does not compute.
#include "calc/wave_slots.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <utility>

#include "calc/sizes.h"
#include "calc/wave_scratch.h"

namespace quorvane::calc {

WaveSlots::~WaveSlots() {
  if (!stores_.empty()) finish_cells();
  if (!scratch_ || !ids_) return;
  // The slots lie scattered: both lines of each are asked for some slots ahead of clearing it.
  constexpr std::size_t clear_ahead = 16;
  const DueOrder order = this->order();
  const std::size_t n = order.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i + clear_ahead < n) {
      const std::uint32_t ahead = order[i + clear_ahead];
      __builtin_prefetch(&slots_[ahead], 1);
      __builtin_prefetch(slot_end(ahead), 1);
    }
    slots_[order[i]] = WaveSlot{};
  }
  if (!values_.empty())
    for (std::size_t i = 0; i < n; ++i)
      if (order[i] < values_.size()) values_[order[i]] = Value();
  if (!formulas_.empty())
    for (std::size_t i = 0; i < n; ++i)
      if (order[i] < formulas_.size()) formulas_[order[i]] = nullptr;
  order_.clear();
  order_count_ = 0;
  scratch_->slots = std::move(slots_);
  scratch_->values = std::move(values_);
  scratch_->formulas = std::move(formulas_);
  scratch_->order = std::move(order_);
  scratch_->ordering = std::move(ordering_);
}

void WaveSlots::values_in_cells(std::span<CellStore* const> stores) {
  stores_.assign(stores.begin(), stores.end());
  writers_.clear();
  writers_.resize(stores_.size());
  for (std::size_t i = 0; i < stores_.size(); ++i)
    if (stores_[i]) writers_[i] = std::make_unique<CellStore::ValueWriter>(*stores_[i]);
}

void WaveSlots::finish_cells() {
  for (auto& w : writers_)
    if (w) (void)w->finish();
  writers_.clear();
  stores_.clear();
  value_cursor_.reset();
  if (!ids_) return;
  const DueOrder order = this->order();
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::uint32_t id = order[i];
    slots_[id] = WaveSlot{};
    if (id < formulas_.size()) formulas_[id] = nullptr;
  }
  order_.clear();
  order_count_ = 0;
}

void WaveSlots::reserve(std::size_t count) {
  index_.reserve(count);
  keys_.reserve(count);
  slots_.reserve(count);
  values_.reserve(count);
  formulas_.reserve(count);
}

void WaveSlots::list(WaveCells cells) {
  reserve(cells.size());
  for (const CellKey k : cells) add_cell(k);
}

void WaveSlots::list(const NodeTable& g, WaveCells cells, std::span<const std::uint32_t> cell_ids) {
  // A wave over a good part of the graph keeps its state by node id: no index of its own to
  // build, and seeds in key order mostly follow the ids of a graph built in key order.
  auto own_index = [&] {
    ids_ = nullptr;
    wave_cells_ = {};
    slots_.clear();
    values_.clear();
    formulas_.clear();
    order_.clear();
    order_count_ = 0;
    order_counts_up_ = false;
    parsed_now_.clear();
    list(cells);
  };
  // A wave over a small part of a large graph still keeps its state by node id once the
  // scratch room holds a slot per node (an edit after a full recalculation): hashing each
  // cell into an index of its own would cost more than the slots, which are there already.
  const bool room_made = scratch_ && scratch_->slots.size() >= g.id_bound();
  if (cells.size() < large_wave_cells || (cells.size() * 4 < g.id_bound() && !room_made)) {
    own_index();
    return;
  }
  ids_ = &g;
  wave_cells_ = cells;
  if (scratch_) {
    // Slots come back as new: only room the graph has grown by is made here.
    slots_ = std::move(scratch_->slots);
    values_ = std::move(scratch_->values);
    formulas_ = std::move(scratch_->formulas);
    order_ = std::move(scratch_->order);
    order_.clear();
    ordering_ = std::move(scratch_->ordering);
  }
  if (slots_.size() < g.id_bound()) slots_.resize(g.id_bound());
  // While the ids listed count up from 0 (a full recalculation lists every node in turn), no
  // list is written; the first id out of turn writes those before it, then the list goes on in
  // place and is cut to the cells listed: a wave lists up to its cells' count.
  order_counts_up_ = true;
  std::size_t listed = 0;
  std::uint32_t hint = 0;
  // Cells of an edit's wave walk down a few columns: their nodes' blocks are found once.
  BlockIndex::Hint blocks;
  if (cell_ids.size() != cells.size()) cell_ids = {};
  if (cells.nodes() == &g.keys() && g.dense()) {
    // Every node in id order (a full recalculation): cell i is node i, no key read.
    for (std::size_t id = 0; id < cells.size(); ++id) slots_[id].set_unresolved(true);
    order_count_ = cells.size();
    return;
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // The slots of an edit's wave lie scattered over the graph's ids: each is asked for a
    // little before it is marked. The mark rides in a slot's last word, which lies on the next
    // cache line from its first for many slots: its own line is the one asked for.
    constexpr std::size_t slots_ahead = 32;
    if (!cell_ids.empty() && i + slots_ahead < cell_ids.size() && cell_ids[i + slots_ahead] < slots_.size())
      __builtin_prefetch(slot_end(cell_ids[i + slots_ahead]), 1);
    const CellKey k = cells[i];
    std::uint32_t id = !cell_ids.empty() ? cell_ids[i]
                       : hint < ids_->id_bound() && ids_->live(hint) && ids_->key(hint) == k ? hint
                                                                                              : ids_->id_of(k, blocks);
    if (id == NodeTable::none) {
      // A formula the graph does not know (none should come up) cannot be indexed by id.
      const Sheet* s = k.sheet < wb_.sheets.size() ? wb_.sheets[k.sheet].get() : nullptr;
      const Cell* c = s ? cursor_.get(s->cells, k.cell.row, k.cell.col) : nullptr;
      if (c && c->formula && c->formula->expr_arc()) {
        own_index();
        return;
      }
      continue;
    }
    hint = id + 1;
    if (slots_[id].unresolved()) continue;  // listed twice
    slots_[id].set_unresolved(true);
    if (order_counts_up_) {
      if (id == listed) {
        ++listed;
        continue;
      }
      order_counts_up_ = false;
      order_.resize(cells.size());
      for (std::size_t j = 0; j < listed; ++j) order_[j] = static_cast<std::uint32_t>(j);
    }
    order_[listed++] = id;
  }
  if (!order_counts_up_) order_.resize(listed);
  order_count_ = listed;
}

const Expr* WaveSlots::tree_of(const Formula& f) {
  if (const Expr* tree = f.shape_tree.get()) return tree;  // read with the formula's offset
  auto parsed = f.expr_arc();
  if (!parsed) return nullptr;
  parsed_now_.push_back(std::move(parsed));
  return parsed_now_.back().get();
}

void WaveSlots::resolve(std::uint32_t id, const Cell* c) {
  WaveSlot& st = slots_[id];
  st.set_unresolved(false);
  const Formula* f = c ? c->formula.get() : nullptr;
  if (!c) {
    if (const Formula* known = formula(id)) {
      f = known;  // found ahead of the computation, or the node's
    } else {
      const CellKey& k = ids_->key(id);
      const Sheet* s = k.sheet < wb_.sheets.size() ? wb_.sheets[k.sheet].get() : nullptr;
      c = s ? cursor_.get(s->cells, k.cell.row, k.cell.col) : nullptr;
      f = c ? c->formula.get() : nullptr;
    }
  }
  if (!f) return;
  // The formula a cached form was made from: its tree is known without reading the formula.
  if (const QuickForms::NodeForm* form = scratch_ ? scratch_->quick_forms.cached(id, f) : nullptr) {
    st.set_tree(form->tree);
    set_formula(id, f);
    return;
  }
  const Expr* tree = tree_of(*f);
  if (!tree) return;
  st.set_tree(tree);
  set_formula(id, f);
}

void WaveSlots::add_cell(const CellKey& k) {
  const Sheet* s = k.sheet < wb_.sheets.size() ? wb_.sheets[k.sheet].get() : nullptr;
  const Cell* c = s ? s->cell(k.cell.row, k.cell.col) : nullptr;
  if (!c || !c->formula) return;
  const Expr* tree = tree_of(*c->formula);
  if (!tree) return;
  const auto slot = static_cast<std::uint32_t>(slots_.size());
  if (index_.insert(k, slot) != slot) return;  // listed twice
  keys_.push_back(k);
  slots_.push_back(WaveSlot::of(tree));
  values_.emplace_back();
  formulas_.push_back(c->formula.get());
}

const std::vector<std::uint32_t>* WaveSlots::due_rows_in(std::size_t sheet, std::uint32_t col) {
  // Only a wave over part of a graph gains: a full one computes nearly every formula read.
  if (!ids_ || order_count_ * 2 > ids_->id_bound()) return nullptr;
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
  const WaveCells cells = wave_cells_;
  auto each_key = [&](auto&& f) {
    for (const CellKey k : cells) f(k);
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

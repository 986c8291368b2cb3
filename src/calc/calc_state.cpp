// Calc: building the graph, the full recalculation, putting nodes back in step, and the dirty
// closure (an edit's steps are in cell_changes.cpp).
#include "calc/calc_state.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "core/platform/memory.h"
#include "calc/sizes.h"
#include "calc/precedents.h"
#include "calc/wave_scratch.h"

namespace quorvane::calc {
namespace {

std::shared_ptr<const Expr> formula_tree(const Cell* c) {
  if (!c || !c->formula) return nullptr;
  return c->formula->expr_arc();
}

// Stamps handed out so far, across every state: two graphs with the same stamp are copies of
// one graph neither has changed since.
std::atomic<std::uint64_t> stamps_given{0};

}  // namespace

void Calc::graph_changed() { graph_stamp_ = stamps_given.fetch_add(1, std::memory_order_relaxed) + 1; }

std::uint64_t Calc::graph_shape() const {
  graph.index_now();
  FxHasher h;
  h.feed(graph.nodes.size());
  h.feed(graph.nodes.id_bound());
  h.feed(graph.cell_links.size());
  h.feed(graph.volatile_cells.size());
  h.feed(graph.column_index.size());
  h.feed(graph.wide_index.size());
  return h.state;
}

void Calc::rebuild(const Workbook& wb, std::size_t added, bool defer_index) {
  rebuild_graph(wb, nullptr, false, added, defer_index);
}

void Calc::rebuild_listing(const Workbook& wb, std::vector<FormulaPtr>* node_formulas) {
  rebuild_graph(wb, node_formulas, false);
}

void Calc::rebuild_afresh(const Workbook& wb) {
  graph = Graph{};
  wave_scratch.reset();
  closure_memo_.reset();
  spills_before = {};
  graph_changed();
  std::size_t formulas = 0;
  for (const auto& sheet : wb.sheets)
    sheet->cells.for_each([&](CellRef, const Cell& c) { formulas += c.formula ? 1 : 0; });
  graph.fill_from(wb, formulas, nullptr, true);
}

bool Calc::rebuild_graph(const Workbook& wb, std::vector<FormulaPtr>* node_formulas, bool slots_first,
                         std::size_t added, bool defer_index) {
  if (node_formulas) node_formulas->clear();
  graph_changed();
  // Node ids are dealt anew: the worked-out forms cached by id (and the trees they hold) go.
  if (wave_scratch) wave_scratch->quick_forms = QuickForms{};
  // A full recalculation of a workbook whose formulas are the ones the graph was made from (only
  // values changed since, or nothing) keeps the graph: a fill would make it again.
  if (graph.fills_the_same(wb, node_formulas)) return false;
  // The size of the graph being replaced stands for the formulas to come (a workbook mostly
  // keeps its formulas from one full recalculation to the next), so only a first build walks
  // the cells to count them; a count of none spares the fill its walk.
  const std::size_t before = graph.nodes.size();
  std::size_t formulas = before == 0 ? 0 : before + added;
  if (before == 0) {
    for (const auto& sheet : wb.sheets)
      sheet->cells.for_each([&](CellRef, const Cell& c) { formulas += c.formula ? 1 : 0; });
  }
  graph.clear();
  // A full recalculation takes a slot per node next, and computes from the nodes alone: the
  // graph's reverse index waits until something asks who reads a cell (an edit, a spill moved),
  // which a workbook opened to be saved never does. The slots take their room at once.
  WaveVector<WaveSlot>* slot_room = nullptr;
  std::size_t slot_count = 0;
  if (slots_first && formulas >= large_wave_cells) {
    if (!wave_scratch) wave_scratch = std::make_shared<WaveScratch>();
    slot_room = &wave_scratch->slots;
    slot_count = std::max(slot_room->size(), formulas);
    slot_room->clear();
    slot_room->reserve(slot_count);
  }
  graph.fill_from(wb, formulas, node_formulas, slots_first || defer_index);
  if (slot_room) slot_room->resize(slot_count);
  // The tables keep their room for a refill of about the same size; a much smaller workbook
  // starts afresh instead of holding on to it.
  if (before > 4 * graph.nodes.size() + rebuild_slack_nodes) {
    graph = Graph{};
    wave_scratch.reset();
    return rebuild_graph(wb, node_formulas, slots_first, 0, defer_index);
  }
  // A graph filled from empty numbers its nodes in the order they were made.
  if (node_formulas && node_formulas->size() != graph.nodes.id_bound()) node_formulas->clear();
  return before == 0;
}

void Calc::recalc_all(Workbook& wb) {
  const bool first_build = rebuild_graph(wb, nullptr, true);
  // The graph holds each node's formula: the first wave reads them there.
  const NodeFormulas node_formulas = graph.filled_formulas();
  spills_before.clear();
  for (std::size_t si = 0; si < wb.sheets.size(); ++si) {
    if (wb.sheets[si]->spill_ranges.empty() && wb.sheets[si]->spilled_values.empty()) continue;
    Sheet* s = wb.sheet_mut(si);
    spills_before.resize(wb.sheets.size());
    spills_before[si].ranges = std::move(s->spill_ranges);
    spills_before[si].values = std::move(s->spilled_values);
    s->spill_ranges.clear();
    s->spilled_values.clear();
  }
  run_every_node(wb, node_formulas);
  spills_before.clear();
  // What follows the first full recalculation of a workbook (one just opened) is mostly no edit
  // at all (a file opened to be saved or read): the slots' pages go back to the system while
  // their room stays. Every slot left is as new, and a page given back reads as zeros, which is
  // a slot as new, so a later wave faults in only the pages it uses. Later full recalculations
  // (a session recalculating again) keep theirs. The heap's free pages go back too: what reading
  // the file and filling the graph made and dropped (a tenth of the open's peak for a million
  // formulas) would otherwise stand beside an edit's new cells, which the heap does not hold.
  if (first_build && wave_scratch) {
    const WaveVector<WaveSlot>& slots = wave_scratch->slots;
    platform::release_interior(slots.data(), slots.capacity() * sizeof(WaveSlot));
    // Empty when the values went into the cells; a value of zero bytes is an empty one.
    const WaveVector<Value>& values = wave_scratch->values;
    platform::release_interior(values.data(), values.capacity() * sizeof(Value));
    platform::release_free_heap();
  }
}

void Calc::run_every_node(Workbook& wb, NodeFormulas node_formulas) {
  // A graph just filled has every id live, its keys in key order: the first wave reads them
  // where they lie instead of a copy as large as the graph.
  if (graph.nodes.dense()) {
    run_waves(wb, {}, WaveCells::every_node(graph.nodes.keys()), node_formulas, {}, node_formulas.empty());
  } else {
    std::vector<CellKey> seeds;
    seeds.reserve(graph.nodes.size());
    platform::advise_huge_room(seeds);
    graph.nodes.for_each_key([&](const CellKey& key) { seeds.push_back(key); });
    run(wb, std::move(seeds), node_formulas);
  }
}

void Calc::resync(const Workbook& wb, std::span<const CellKey> cells) {
  bool changed = false;
  for (const CellKey& k : cells) {
    const Cell* c = k.sheet < wb.sheets.size() ? wb.sheet(k.sheet).cell(k.cell.row, k.cell.col) : nullptr;
    if (auto tree = formula_tree(c)) {
      Precedents p = precedents(wb, k.sheet, *tree);
      graph.insert(k, Node{std::move(p.areas), p.volatile_});
      changed = true;
    } else if (graph.nodes.contains(k) || graph.volatile_cells.contains(k)) {
      graph.remove(k);
      changed = true;
    }
  }
  if (!changed) return;
  graph_changed();
  graph.settle();
}

void Calc::closure_ids(std::span<const CellKey> seeds, DirtyIds& out) const {
  // Visited marks: a small closure keeps them in a flat set; a large one moves them to one
  // bit per node id, so that neither a small edit pays for the whole graph nor a large one
  // for hashing. Dependents come as node ids, with no lookup of their own.
  out.ids.clear();
  out.keys.clear();
  out.unknown.clear();
  out.seen.clear();
  KeyIndex seen_small;
  KeySet seen_unknown;  // keys the graph does not know (none should come up)
  std::vector<std::uint32_t> dep_ids;
  Graph::Lookup lookup;
  BlockIndex::Hint node_hint;
  std::vector<std::uint64_t>& seen = out.seen;
  // A large edit's closure holds at least its seeds: the lists take that room at once, as a
  // list doubling through a million keys leaves its smaller copies in the heap.
  if (seeds.size() >= large_wave_cells) {
    out.ids.reserve(seeds.size());
    out.keys.reserve(seeds.size());
  }
  const std::size_t dense_from = std::max<std::size_t>(1024, graph.nodes.id_bound() / 64);
  auto visit_id = [&](std::uint32_t id) {
    bool fresh;
    if (!seen.empty()) {
      std::uint64_t& word = seen[id >> 6];
      const std::uint64_t bit = std::uint64_t{1} << (id & 63);
      fresh = (word & bit) == 0;
      word |= bit;
    } else {
      const std::size_t before = seen_small.size();
      seen_small.insert(graph.nodes.key(id), id);
      fresh = seen_small.size() > before;
      if (fresh && seen_small.size() >= dense_from) {
        seen.assign((std::size_t{graph.nodes.id_bound()} + 63) / 64, 0);
        for (std::uint32_t o : out.ids) seen[o >> 6] |= std::uint64_t{1} << (o & 63);
        seen[id >> 6] |= std::uint64_t{1} << (id & 63);
      }
    }
    if (fresh) {
      out.ids.push_back(id);
      out.keys.push_back(graph.nodes.key(id));
    }
  };
  auto visit = [&](const CellKey& k) {
    const std::uint32_t id = graph.nodes.id_of(k, node_hint);
    if (id != NodeTable::none) {
      visit_id(id);
    } else if (seen_unknown.insert(k).second) {
      out.unknown.push_back(k);
    }
  };
  auto visit_dependents = [&](const CellKey k) {  // a copy: the lists may grow meanwhile
    dep_ids.clear();
    graph.dependents(k.sheet, k.cell, dep_ids, lookup);
    for (std::uint32_t id : dep_ids) visit_id(id);
  };
  for (const CellKey& s : seeds) {
    if (!graph.nodes.empty() && graph.nodes.contains(s)) visit(s);
    visit_dependents(s);
  }
  for (const CellKey& v : graph.volatile_cells) visit(v);
  // The lists are their own queues: breadth first, each cell once.
  for (std::size_t next = 0; next < out.unknown.size(); ++next) visit_dependents(out.unknown[next]);
  for (std::size_t next = 0; next < out.keys.size(); ++next) visit_dependents(out.keys[next]);
}

std::vector<CellKey> Calc::dirty_closure(std::span<const CellKey> seeds) const {
  DirtyIds found;
  closure_ids(seeds, found);
  std::vector<CellKey> out = std::move(found.keys);
  out.insert(out.end(), found.unknown.begin(), found.unknown.end());
  return out;
}

std::shared_ptr<const Calc::ClosureMemo> Calc::cached_sorted_closure(std::span<const CellKey> seeds,
                                                                   std::vector<CellKey>& keys,
                                                                   std::vector<std::uint32_t>& ids) const {
  const std::uint64_t shape = graph_shape();
  if (const ClosureMemo* m = closure_memo_.get(); m && m->graph_stamp == graph_stamp_ && m->graph_shape == shape &&
                                                  std::equal(seeds.begin(), seeds.end(), m->seeds.begin(), m->seeds.end()))
    return closure_memo_;
  keys = sorted_closure_of(seeds, ids);
  // Only a closure worth caching is cached, for few seeds and not made mostly of them: an edit
  // of a large block is rarely repeated cell for cell, and the memo would hold a second copy of
  // its seeds to compare for less work saved.
  if (keys.size() < large_wave_cells || seeds.size() >= large_wave_cells || seeds.size() > keys.size() / 4)
    return nullptr;
  // A memo another state still reads (a copy of this one, or a run borrowing its lists) is
  // left to it. The count is exact: a calculation state and its copies are used by the one
  // thread editing their workbook, and every reader of a memo holds it by shared_ptr (the run
  // borrows it as one), never by a raw pointer kept past this call.
  if (!closure_memo_ || closure_memo_.use_count() > 1) closure_memo_ = std::make_shared<ClosureMemo>();
  ClosureMemo& m = *closure_memo_;
  m.graph_stamp = graph_stamp_;
  m.graph_shape = shape;
  m.seeds.assign(seeds.begin(), seeds.end());
  m.keys = std::move(keys);
  m.ids = std::move(ids);
  keys.clear();
  ids.clear();
  return closure_memo_;
}

std::vector<CellKey> Calc::sorted_closure_of(std::span<const CellKey> seeds, std::vector<std::uint32_t>& ids) const {
  DirtyIds found;
  closure_ids(seeds, found);
  ids = std::move(found.ids);
  if (!found.seen.empty()) {
    // The marks hold the closure already: read in id order, they sort it.
    ids.clear();
    for (std::size_t w = 0; w < found.seen.size(); ++w)
      for (std::uint64_t bits = found.seen[w]; bits != 0; bits &= bits - 1)
        ids.push_back(static_cast<std::uint32_t>(w * 64 + static_cast<unsigned>(__builtin_ctzll(bits))));
  } else {
    std::sort(ids.begin(), ids.end());
  }
  // The walk's own list of keys is done with: its room takes the sorted keys, so a large
  // closure holds one list of keys at a time.
  std::vector<CellKey> keys = std::move(found.keys);
  keys.clear();
  keys.reserve(ids.size() + found.unknown.size());
  // A graph built in key order numbers its nodes in key order: sorted ids are then sorted
  // keys. Nodes made later may break that, and so may a cell the graph does not know: the
  // keys are then sorted by themselves and the ids dropped.
  bool in_order = found.unknown.empty();
  for (std::uint32_t id : ids) {
    const CellKey& k = graph.nodes.key(id);
    if (in_order && !keys.empty() && !(keys.back() < k)) in_order = false;
    keys.push_back(k);
  }
  if (!in_order) {
    ids.clear();
    keys.insert(keys.end(), found.unknown.begin(), found.unknown.end());
  }
  return keys;
}

}  // namespace quorvane::calc

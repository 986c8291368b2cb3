// Calc::run: the recalculation run in waves, with the iteration phase, the write-back of
// values and spills, the retries and the profile lines.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "calc/calc_state.h"
#include "calc/evaluate.h"
#include "calc/wave_host.h"
#include "calc/profile.h"
#include "calc/sizes.h"
#include "calc/spilled_walk.h"
#include "core/clock.h"

namespace quorvane::calc {
namespace {

// The wave's current time as a 1900-system serial in UTC.
double clock_serial() { return now_serial(); }

// The host's values in key order (the order of the sorted seeds): each sheet's cells are
// reached in turn and take their values as they come. An unchanged value is left alone, so
// that a band shared with a snapshot is copied only when one of its values really changes.
void write_values(Workbook& wb, WaveHost& host) {
  std::optional<CellStore::ValueWriter> writer;
  std::size_t writer_sheet = 0;
  host.drain_values([&](const CellKey& key, Value&& v) {
    if (key.sheet >= wb.sheets.size()) return;
    if (!writer || writer_sheet != key.sheet) {
      if (writer) (void)writer->finish();
      writer.emplace(wb.sheet_mut(key.sheet)->cells);
      writer_sheet = key.sheet;
    }
    writer->put(key.cell.row, key.cell.col, std::move(v));
  });
  if (writer) (void)writer->finish();
}

bool spilled_inside(const Sheet& s, const RangeRef& r, CellRef except) {
  bool found = false;
  detail::spilled_in(s, r, [&](CellRef at, const Value&) { return !(found = at != except); });
  return found;
}

// Writes one seed's spill (or clears it) and queues the cells its change affects.
void write_spill(Workbook& wb, const Graph& graph, const CellKey& seed, const KeyMap<std::shared_ptr<const Array>>& spills,
                 std::vector<CellKey>& next, std::vector<Area>& freed) {
  auto found = spills.find(seed);
  const Array* arr = found == spills.end() ? nullptr : found->second.get();
  Sheet* s = wb.sheet_mut(seed.sheet);
  std::optional<RangeRef> old;
  if (auto it = s->spill_ranges.find(seed.cell); it != s->spill_ranges.end()) {
    old = it->second;
    detail::erase_spilled_in(*s, *old);
    s->spill_ranges.erase(it);
  }
  std::optional<RangeRef> written;
  if (arr) {
    bool blocked = spill_off_grid(seed.cell, *arr);
    const RangeRef area = spill_area(seed.cell, *arr);
    if (!blocked) {
      s->cells.for_each_in(area, [&](CellRef at, const Cell& c) {
        if (at != seed.cell && (!c.value.is_empty() || c.formula)) blocked = true;
        return !blocked;
      });
    }
    if (!blocked) blocked = spilled_inside(*s, area, seed.cell);
    if (!blocked)
      blocked = std::any_of(s->merges.begin(), s->merges.end(),
                            [&](const RangeRef& m) { return m.intersection(area).has_value(); });
    if (!blocked) blocked = s->table_at(seed.cell.row, seed.cell.col) != nullptr;
    if (blocked) {
      if (Cell* c = s->cells.get_mut(seed.cell.row, seed.cell.col)) c->value = Value::error(CellError::Spill);
    } else {
      const std::size_t cols = arr->cols();
      for (std::uint32_t r = area.start.row; r <= area.end.row; ++r)
        for (std::uint32_t c = area.start.col; c <= area.end.col; ++c) {
          if (CellRef{r, c} == seed.cell) continue;
          const std::size_t i = std::size_t(r - area.start.row) * cols + (c - area.start.col);
          s->spilled_values.insert_or_assign(CellRef{r, c}, i < arr->data().size() ? arr->data()[i] : Value());
        }
      s->spill_ranges.insert_or_assign(seed.cell, area);
      written = area;
    }
  }
  std::optional<RangeRef> affected;
  if (old && written) {
    affected = old->union_(*written);
  } else if (old) {
    affected = old;
  } else if (written) {
    affected = written;
  }
  if (affected) {
    std::vector<CellKey> deps;
    graph.dependents_of_range(seed.sheet, *affected, deps);
    for (const CellKey& d : deps)
      if (d != seed) next.push_back(d);
  }
  if (old) {
    auto now = s->spill_ranges.find(seed.cell);
    if (now == s->spill_ranges.end() || !now->second.contains(*old)) freed.push_back(Area::of(seed.sheet, *old));
  }
}

// A key packed into one integer that orders as the key does: sheet, row, column.
constexpr unsigned packed_col_bits = 14, packed_row_bits = 20, packed_sheet_bits = 14;
static_assert(CellRef::max_col < (1u << packed_col_bits) && CellRef::max_row < (1u << packed_row_bits));

// Sorts a long list by the digits of its packed keys, a few passes over it without comparing;
// false (nothing done) when a key does not pack.
bool radix_sort_keys(std::vector<CellKey>& keys) {
  constexpr unsigned digit_bits = 12, digits = (packed_col_bits + packed_row_bits + packed_sheet_bits) / digit_bits;
  static_assert(digits * digit_bits == packed_col_bits + packed_row_bits + packed_sheet_bits);
  std::vector<std::uint64_t> packed(keys.size()), spare(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const CellKey& k = keys[i];
    if (k.sheet >= (std::size_t{1} << packed_sheet_bits) || k.cell.row > CellRef::max_row || k.cell.col > CellRef::max_col)
      return false;
    packed[i] = std::uint64_t(k.sheet) << (packed_row_bits + packed_col_bits) | std::uint64_t(k.cell.row) << packed_col_bits |
                k.cell.col;
  }
  std::vector<std::uint32_t> count(std::size_t{1} << digit_bits);
  for (unsigned d = 0; d < digits; ++d) {
    const unsigned shift = d * digit_bits;
    std::fill(count.begin(), count.end(), 0);
    for (std::uint64_t p : packed) ++count[(p >> shift) & (count.size() - 1)];
    if (count[(packed.front() >> shift) & (count.size() - 1)] == packed.size()) continue;  // one digit for all
    std::uint32_t at = 0;
    for (std::uint32_t& c : count) at += std::exchange(c, at);
    for (std::uint64_t p : packed) spare[count[(p >> shift) & (count.size() - 1)]++] = p;
    packed.swap(spare);
  }
  constexpr std::uint64_t col_mask = (std::uint64_t{1} << packed_col_bits) - 1;
  constexpr std::uint64_t row_mask = (std::uint64_t{1} << packed_row_bits) - 1;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::uint64_t p = packed[i];
    keys[i] = CellKey{static_cast<std::size_t>(p >> (packed_row_bits + packed_col_bits)),
                      CellRef{static_cast<std::uint32_t>((p >> packed_col_bits) & row_mask),
                              static_cast<std::uint32_t>(p & col_mask)}};
  }
  return true;
}

void sort_keys(std::vector<CellKey>& keys) {
  // Seeds of a full recalculation come in key order already. Equal keys cannot be told apart,
  // so how a sort orders them does not matter.
  if (keys.size() < 2 || std::is_sorted(keys.begin(), keys.end())) return;
  if (keys.size() >= large_wave_cells && radix_sort_keys(keys)) return;
  std::stable_sort(keys.begin(), keys.end());
}

}  // namespace

void Calc::run(Workbook& wb, std::vector<CellKey> seeds, NodeFormulas node_formulas,
               std::span<const std::uint32_t> seed_ids) {
  run_waves(wb, std::move(seeds), {}, node_formulas, seed_ids, node_formulas.empty());
}

void Calc::run_waves(Workbook& wb, std::vector<CellKey> seeds, WaveCells first_seeds,
                     NodeFormulas node_formulas, std::span<const std::uint32_t> seed_ids,
                     bool first_wave_forms) {
  // Whether the wave's cells are `seeds`, rather than the borrowed first seeds.
  bool in_seeds = first_seeds.empty();
  WaveCells wave = in_seeds ? WaveCells(seeds) : first_seeds;
  if (seed_ids.size() != wave.size()) seed_ids = {};
  bool requeue_volatile = !graph.volatile_cells.empty();
  int waves = 0;
  iteration_note.reset();
  saved_value_cells.clear();
  while (!wave.empty() && waves < max_waves) {
    // Borrowed first seeds in key order are read in place; any others are copied to be sorted.
    if ((waves > 0 || seed_ids.empty()) && !(waves == 0 && !in_seeds && wave.is_sorted())) {
      if (!in_seeds) seeds.assign(wave.begin(), wave.end());
      in_seeds = true;
      sort_keys(seeds);
      wave = seeds;
    }
    ++waves;
    const double now = fixed_now ? *fixed_now : clock_serial();
    std::uint64_t rng = random_state;
    const double eval_start = wall_ms();
    KeyMap<std::shared_ptr<const Array>> spills;
    double write_start = 0;
    {
      if (!wave_scratch) wave_scratch = std::make_shared<WaveScratch>();
      // Formulas stay as they are through the run, but the first wave's list is all that is
      // known to match the graph's ids.
      WaveHost host(wb, graph, wave, rng, now, wave_scratch.get(), waves == 1 ? node_formulas : NodeFormulas{},
                    waves == 1 ? seed_ids : std::span<const std::uint32_t>{});
      host.iterating = wb.calc.iterative;
      // The values go into the cells as they are computed where the wave allows it: a full
      // recalculation then holds no value per formula beside the cells.
      const bool in_cells = host.values_in_cells(wb);
      if (profile_enabled() && waves == 1 && !in_cells && wave.size() >= large_wave_cells)
        profile_line("  values held for the write-back");
      host.spills_before = spills_before;
      // A wave after an edit mostly recomputes what the last one did.
      host.cache_quick_forms = first_wave_forms || waves > 1;
      if (host.cache_quick_forms && wave.size() >= large_wave_cells)
        wave_scratch->quick_forms.reserve(graph.nodes.id_bound());
      host.compute_due();
      if (host.iterating && !host.circular.empty()) {
        const std::uint64_t passes = host.iterate_loops(wave, wb.calc);
        if (host.iteration_capped) {
          iteration_note = "iterative calculation stopped after " + std::to_string(passes) + " passes over " +
                           std::to_string(host.loop_dependent.size()) + " formulas, short of the " +
                           std::to_string(wb.calc.max_iterations) +
                           " iterations set, before the values settled (a circle this large gets at most "
                           "10,000,000 formula computations)";
        }
        if (profile_enabled())
          profile_line("  iterative calculation: " + std::to_string(passes) + " passes over " +
                       std::to_string(host.loop_dependent.size()) + " formulas");
      }
      random_state = rng;
      const double eval_ms = wall_ms() - eval_start;
      last_computed = host.computed_count();
      if (profile_enabled())
        profile_line("  eval " + std::to_string(last_computed) + " formulas " + ms_text(eval_ms) + " ms");
      last_circular = std::move(host.circle_list);
      saved_value_cells.insert(saved_value_cells.end(), host.saved_value_cells.begin(), host.saved_value_cells.end());
      spills = std::move(host.spills);
      // The host reads the workbook no more: its values go straight into the cells.
      write_start = wall_ms();
      write_values(wb, host);
    }
    // The wave's own arrays are gone with its host: so go the indexes built on them.
    wave_scratch->fn_caches.indexes.sweep();

    std::vector<CellKey> next;
    std::vector<Area> freed;
    // Without new spills a seed has something to write only where it anchored a spill.
    bool any_spill = !spills.empty();
    for (std::size_t si = 0; si < wb.sheets.size() && !any_spill; ++si) any_spill = !wb.sheets[si]->spill_ranges.empty();
    if (any_spill) {
      for (const CellKey seed : wave)
        if (seed.sheet < wb.sheets.size()) write_spill(wb, graph, seed, spills, next, freed);
    }

    if (!spills.empty() && requeue_volatile) {
      next.insert(next.end(), graph.volatile_cells.begin(), graph.volatile_cells.end());
      requeue_volatile = false;
    }
    for (const Area& a : freed) {
      if (a.sheet >= wb.sheets.size()) continue;
      const Sheet& s = wb.sheet(a.sheet);
      graph.nodes.for_each_key([&](const CellKey& key) {
        if (key.sheet != a.sheet || key.cell.row > a.last_row || key.cell.col > a.last_col) return;
        const Value v = s.value(key.cell.row, key.cell.col);
        if (v.is_error() && v.as_error() == CellError::Spill) next.push_back(key);
      });
    }
    if (profile_enabled()) profile_line("  write-back " + ms_text(wall_ms() - write_start) + " ms");

    sort_keys(next);
    next.erase(std::unique(next.begin(), next.end()), next.end());
    if (next.empty()) break;
    seeds = dirty_closure(next);
    in_seeds = true;
    wave = seeds;
  }
}

}  // namespace quorvane::calc

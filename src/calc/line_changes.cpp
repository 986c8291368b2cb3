// Calc: the recalculation after lines of one sheet were inserted or deleted, started from what
// moving lines can change rather than from every formula.
#include <algorithm>
#include <optional>

#include "calc/calc_state.h"
#include "calc/fn_binding.h"
#include "calc/profile.h"
#include "calc/sizes.h"
#include "calc/spilled_walk.h"
#include "calc/tree_answers.h"
#include "calc/wave_slot.h"
#include "core/work_budget.h"

namespace quorvane::calc {
namespace {

using detail::is_spill_error;

// What a run takes for each cell it computes beyond what stays: its slot's page touched again,
// the value held for the write-back, its place in the order, and its key and id in the closure.
constexpr std::uint64_t run_cell_bytes = sizeof(WaveSlot) + sizeof(Value) + 2 * sizeof(std::uint32_t) + sizeof(CellKey);

// Before a run of about `cells` cells: asks the memory budget for its room. False (the work
// stopped, as the calculation's) when it would not fit.
bool room_for_run(std::size_t cells) { return memory_budget::allow(std::uint64_t(cells) * run_cell_bytes); }

// What the graph's reverse index takes a node when it is made (its links, column entries and
// their staging; about 50 bytes measured on a sheet of nine formulas a row).
constexpr std::uint64_t index_node_bytes = 56;

// What moving lines may change in a formula's result although every cell it reads moved with
// its contents: it reads positions, or it reads cells the move did not carry along with it.
struct LineReading {
  // Calls FORMULATEXT (a text the move respells), holds a #REF! a deletion may have left, or
  // names a 3-D span (whose sheets are not all moved alike).
  bool positions = false;
  // Calls ROW, or COLUMN: positions across one axis only. A move of columns takes every cell and
  // every reference along its row (a reference it cuts keeps its rows, one it takes whole is the
  // #REF! above), so a row number read stays what it was; a move of rows, the same for columns.
  bool rows = false, columns = false;
  // Names an area of more than one cell of the edited sheet: a formula of another sheet that
  // intersects such an area with its own row or column meets another cell once the area moved.
  bool edited_area = false;
  // Takes one cell of an area by its own row or column (the @ operator): moved, it meets
  // another cell of an area that stayed.
  bool intersects = false;
  // Names an area (a reference with two corners, or whole lines), on any sheet.
  bool areas = false;
};

LineReading reading_of(const Workbook& wb, std::size_t edited, const Expr& tree) {
  LineReading out;
  tree.any_node([&](const Expr& node) {
    const Expr* e = &node;
    switch (e->kind()) {
      case Expr::Kind::Func: {
        const Form form = bound(*e->as<Expr::Func>()).form;
        if (form == Form::Row) out.rows = true;
        if (form == Form::Column) out.columns = true;
        if (form == Form::FormulaText) out.positions = true;
        break;
      }
      case Expr::Kind::Error:
        if (e->as<Expr::Error>()->value == CellError::Ref) out.positions = true;
        break;
      case Expr::Kind::Unary:
        if (e->as<Expr::Unary>()->op == UnaryOp::Implicit) out.intersects = true;
        break;
      case Expr::Kind::Ref: {
        const Reference& r = e->as<Expr::Ref>()->ref;
        // A shape tree's range may be one cell at the shape's own place and more at a copy's
        // (A$1:A1): any reference with two corners counts as an area.
        const bool area = !std::holds_alternative<RefKind::Cell>(r.kind.v);
        out.areas = out.areas || area;
        if (r.sheet.as_span()) {
          out.positions = true;
        } else if (const auto* named = r.sheet.as_sheet()) {
          if (area && wb.sheet_index(named->name) == edited) out.edited_area = true;
        }
        break;
      }
      default:
        break;
    }
    return out.positions && out.rows && out.columns && out.edited_area && out.intersects && out.areas;
  });
  return out;
}

// Where a line shift moved cells, after the edit: the strip's lines across, and from which line
// along the moved cells now lie.
struct Strip {
  std::size_t sheet = 0;
  bool cols = false;      // lines along are columns (a shift right)
  bool whole = true;      // every line across moved
  std::uint32_t first = 0, last = 0;  // the lines across that moved
  std::uint32_t moved_from = 0;       // the first line along holding a moved cell

  explicit Strip(const LineShift& shift) : sheet(shift.sheet), cols(shift.cols) {
    const std::uint32_t across_last = cols ? CellRef::max_row : CellRef::max_col;
    first = std::min(shift.strip_first, across_last);
    last = std::min(shift.strip_last, across_last);
    whole = first == 0 && last == across_last;
    const std::uint64_t from = shift.inserted ? std::uint64_t(shift.at) + shift.count : shift.at;
    moved_from = static_cast<std::uint32_t>(std::min<std::uint64_t>(from, cols ? CellRef::max_col : CellRef::max_row));
  }
  // The rectangle of lines `a` to `b` along, within the strip across.
  RangeRef lines(std::uint32_t a, std::uint32_t b) const {
    return cols ? RangeRef(first, a, last, b) : RangeRef(a, first, b, last);
  }
  bool moved(const CellKey& k) const {
    if (k.sheet != sheet) return false;
    const std::uint32_t along = cols ? k.cell.col : k.cell.row, across = cols ? k.cell.row : k.cell.col;
    return along >= moved_from && across >= first && across <= last;
  }
  // Whether the area's lines across all lie within the strip (so its cells along the strip moved
  // together or not at all).
  bool within(const Area& a) const {
    return cols ? first <= a.first_row && a.last_row <= last : first <= a.first_col && a.last_col <= last;
  }
  // Whether the area meets the part of the sheet the strip runs through, from `from` on.
  bool meets(const Area& a, std::uint32_t from) const {
    if (a.sheet != sheet) return false;
    return cols ? a.last_col >= from && a.first_row <= last && a.last_row >= first
                : a.last_row >= from && a.first_col <= last && a.last_col >= first;
  }
};

// The formulas reading an area of the edited sheet that a block's strip runs through without
// holding it whole across: part of its cells moved, part stayed.
void areas_cut_by_strip(const Graph& graph, const Strip& strip, std::uint32_t seam, std::vector<CellKey>& seeds) {
  const NodeTable& nodes = graph.nodes;
  for (std::uint32_t id = 0; id < nodes.id_bound(); ++id) {
    if (!nodes.live(id)) continue;
    for (const Area a : nodes.areas(id)) {
      if (!a.is_cell() && strip.meets(a, seam) && !strip.within(a)) {
        seeds.push_back(nodes.key(id));
        break;
      }
    }
  }
}

// Whether a moved formula reads an area of more than one cell that stayed where it was: taking
// one cell of it by its own row or column, it meets another cell now.
bool reads_area_left_behind(const Graph& graph, const Strip& strip, const CellKey& key) {
  const std::uint32_t id = graph.nodes.id_of(key);
  if (id == NodeTable::none) return false;
  for (const Area a : graph.nodes.areas(id))
    if (!a.is_cell() && (a.sheet != strip.sheet || !strip.within(a))) return true;
  return false;
}

}  // namespace

void Calc::run_closure(Workbook& wb, std::span<const CellKey> seeds) {
  std::vector<std::uint32_t> closure_ids;
  std::vector<CellKey> closure;
  last_computed = 0;
  // A graph rebuilt without its reverse index answers the closure of a few seeds by passes over
  // its nodes; the index is made when a later edit asks, as after opening a file.
  if (!graph.index_made() && scanned_closure(seeds, closure, closure_ids)) {
    if (work::stopped() || !room_for_run(closure.size())) return;
    const bool forms = closure.size() < large_wave_cells;
    run_waves(wb, std::move(closure), {}, {}, closure_ids, forms);
    return;
  }
  // The closure of many seeds goes through the reverse index, which a rebuilt graph makes now:
  // weighed before it is made.
  if (!graph.index_made() && !memory_budget::allow(std::uint64_t(graph.nodes.size()) * index_node_bytes)) return;
  const std::shared_ptr<const ClosureMemo> cached = cached_sorted_closure(seeds, closure, closure_ids);
  // A small closure keeps the quick forms of what it computes, as an edit does; a large one would
  // hold as much room in forms as it computes cells, for cells seldom computed again.
  const bool forms = (cached ? cached->keys.size() : closure.size()) < large_wave_cells;
  if (!room_for_run(cached ? cached->keys.size() : closure.size())) return;
  if (cached) {
    run_waves(wb, {}, cached->keys, {}, cached->ids, forms);
  } else {
    run_waves(wb, std::move(closure), {}, {}, closure_ids, forms);
  }
}

void Calc::lines_changed(Workbook& wb, const LineShift& shift) {
  // A full recalculation stays where the shortcut could answer differently: Manual mode (which
  // recomputes every formula after a structural edit), iterative calculation (every run moves
  // a circle's values on), circles found by the last run (a full run lists them all at their new
  // places), and spills on the edited sheet, which a full run lays out afresh.
  const bool spills = shift.sheet < wb.sheets.size() &&
                      (!wb.sheet(shift.sheet).spill_ranges.empty() || !wb.sheet(shift.sheet).spilled_values.empty());
  if (wb.calc.mode != CalcMode::Automatic || wb.calc.iterative || !last_circular.empty() || spills ||
      shift.sheet >= wb.sheets.size() || shift.count == 0) {
    recalc_all(wb);
    return;
  }
  const double t0 = wall_ms();
  // The graph's reverse index waits until the seam's readers are asked for: a shift seeding most
  // formulas (a column every formula reads deleted) computes them all from the nodes alone and
  // never asks, as a full recalculation does not.
  rebuild(wb, 0, true);
  const double t1 = wall_ms();
  // Each phase below looks at the budgets as it goes and the next one starts only when they
  // allow it: a stop leaves the graph as rebuilt, which the stopped edit's caller builds again
  // for the document as it was.
  if (work::check_all()) return;

  TreeAnswers<LineReading> readings;
  // Formulas reading positions, formulas of other sheets naming areas of the edited sheet, array
  // formulas and blocked spills of the edited sheet.
  // Once the seeds are most of the formulas (a column of ROW() moved), every formula is computed
  // as a full recalculation would, its cells read from the graph in place: the rest of the walk,
  // the seam's readers, the seed list and the closure's lists would cost more than the few
  // formulas they spare.
  const Strip strip(shift);
  const std::size_t most = std::max<std::size_t>(large_wave_cells, graph.nodes.size() / 2);
  // The seeds are counted, and listed only up to a bound: a shift seeding most formulas would
  // otherwise list half a million keys (and leave as many again behind in the heap as the list
  // grew) only to drop them. Past the bound, a second walk lists them when they fall short of
  // most after all.
  const std::size_t listed_bound = std::min(most, 16 * large_wave_cells);
  std::vector<CellKey> seeds;
  std::size_t count = 0;
  bool every = false;
  auto walk = [&](bool list_all) {
    auto seed = [&](const CellKey& key) {
      ++count;
      if (list_all || seeds.size() < listed_bound) seeds.push_back(key);
    };
    for (std::size_t si = 0; si < wb.sheets.size() && !every; ++si) {
      const bool own_sheet = si == shift.sheet;
      wb.sheet(si).cells.for_each([&](CellRef at, const Cell& c) {
        if (!c.formula) return true;
        if (work::step()) return false;
        const FormulaView f = *c.formula;
        // A formula object met before (one held by a whole column) needs no tree again.
        const LineReading* known = readings.known(c.formula, at.col);
        std::shared_ptr<const Expr> own;
        const Expr* tree = known ? nullptr : tree_of(f, own);
        if (!known && !tree) return true;  // text that does not parse is no node
        const CellKey key{si, at};
        if (own_sheet && (f.array || is_spill_error(c.value))) {
          seed(key);
        } else {
          const LineReading reading =
              known ? *known : readings.of(c.formula, at.col, *tree, [&](const Expr& t) { return reading_of(wb, shift.sheet, t); });
          if (reading.positions || (shift.cols ? reading.columns : reading.rows) || (reading.edited_area && !own_sheet)) {
            seed(key);
          } else if (reading.areas && (f.legacy || reading.intersects) && strip.moved(key) &&
                     reads_area_left_behind(graph, strip, key)) {
            seed(key);
          }
        }
        every = !list_all && count >= most;
        return !every;
      });
    }
  };
  walk(false);
  if (!every && count > seeds.size() && !work::stopped()) {
    seeds.clear();
    count = 0;
    walk(true);
  }
  if (work::stopped()) return;

  // The readers of the lines where the move shows: the new empty lines of an insertion (every
  // area reaching into them grew), or the two lines meeting where a deletion closed the gap
  // (every area that lost lines reaches one of them); within the strip when a block moved.
  if (!every) {
    const std::size_t walked = seeds.size();
    const std::uint32_t last_line = shift.cols ? CellRef::max_col : CellRef::max_row;
    std::uint32_t first = shift.at, last = shift.at;
    if (shift.inserted) {
      last = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t(shift.at) + shift.count - 1, last_line));
    } else {
      first = shift.at > 0 ? shift.at - 1 : 0;
      last = std::min(shift.at, last_line);
    }
    const SheetArea area{shift.sheet, strip.lines(first, last)};
    // A single cell read on the lines a deletion joins is the cell read before (the reference
    // moved with it, or stayed with it; one into the deleted lines is a #REF!, seeded by the
    // walk), unless an area that lost lines shrank to it: only readers naming areas are seeds
    // there. So `=B1+$A$1` down a column beside rows deleted under row 1 computes nothing again.
    // What a formula reads that moving lines may change; none for a text that does not parse.
    const auto reading_at = [&](CellRef at, const FormulaHandle& f) -> std::optional<LineReading> {
      // A formula object met before (one held by a whole column) needs no tree again.
      if (const LineReading* known = readings.known(f, at.col)) return *known;
      std::shared_ptr<const Expr> own;
      const Expr* tree = tree_of(*f, own);
      if (!tree) return std::nullopt;
      return readings.of(f, at.col, *tree, [&](const Expr& t) { return reading_of(wb, shift.sheet, t); });
    };
    const auto cell_reader = [&](const CellKey& k) {
      if (shift.inserted) {
        seeds.push_back(k);
        return;
      }
      const Cell* c = k.sheet < wb.sheets.size() ? wb.sheet(k.sheet).cells.get(k.cell.row, k.cell.col) : nullptr;
      const std::optional<LineReading> reading = c && c->formula ? reading_at(k.cell, c->formula) : std::nullopt;
      if (!reading || reading->areas) seeds.push_back(k);
    };
    if (!graph.index_made()) {
      // The graph just rebuilt has not made its reverse index: one pass over the nodes answers
      // the seam's readers (and the closure of a few seeds takes a few passes more,
      // `run_closure`), where the index would take as long to make and then stand at tens of
      // bytes a formula.
      graph.readers_scanned(
          shift.sheet, area.range, [&](std::uint32_t id) { cell_reader(graph.nodes.key(id)); },
          [&](std::uint32_t id) { seeds.push_back(graph.nodes.key(id)); });
      spill_seeds(wb, area, seeds);
    } else {
      area_seeds(wb, std::span<const SheetArea>(&area, 1), seeds,
                 shift.inserted ? Graph::Readers::all : Graph::Readers::areas);
      if (!shift.inserted) {
        std::vector<CellKey> cell_readers;
        graph.dependents_of_range(shift.sheet, area.range, cell_readers, Graph::Readers::cells);
        for (const CellKey& k : cell_readers) cell_reader(k);
      }
    }
    if (!strip.whole) areas_cut_by_strip(graph, strip, std::min(shift.at, last_line), seeds);
    count += seeds.size() - walked;
    every = count >= most;
  }
  const double t2 = wall_ms();
  if (work::stopped()) return;
  if (every) {
    std::vector<CellKey>().swap(seeds);
    if (!room_for_run(graph.nodes.size())) return;
    run_every_node(wb, graph.filled_formulas());
  } else {
    run_closure(wb, seeds);
  }
  if (profile_enabled())
    profile_line("recalc after lines: graph " + ms_text(t1 - t0) + " ms, " + std::to_string(count) + " seeds " +
                 ms_text(t2 - t1) + " ms, run of " + std::to_string(last_computed) + " cells " + ms_text(wall_ms() - t2) +
                 " ms");
}

}  // namespace quorvane::calc

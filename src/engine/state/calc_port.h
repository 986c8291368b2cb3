// CalcPort: what the session needs of a document's calculation state.
//
// The edit wrapper and the command bus call recalculation only through this interface: new
// documents get the recalculation engine (make_calc), tests may hand a document another one.
#pragma once

#include <cstddef>
#include <memory>
#include <span>

#include "calc/cell_key.h"
#include "calc/edit_shapes.h"
#include "core/cell_ref.h"
#include "model/workbook.h"

namespace quorvane {

namespace calc {
struct Calc;
}

// A cell that an edit changed: the sheet's index and the cell.
// The calculation's own key, so that a large edit's list reaches it as it is, with no copy.
using ChangedCell = calc::CellKey;

// A rectangle of cells that an edit changed as a whole, and lines an edit inserted or deleted
// with nothing else changed: the calculation's own, handed over as they are.
using ChangedArea = calc::SheetArea;
using ChangedLines = calc::LineShift;
using SheetsMoved = calc::SheetsMoved;

class CalcPort {
 public:
  virtual ~CalcPort() = default;
  // Rebuilds the dependency graph, drops spilled results and recalculates every formula.
  virtual void recalc_all(Workbook& wb) = 0;
  // Recalculates the changed cells and the formulas that depend on them.
  virtual void cells_changed(Workbook& wb, std::span<const ChangedCell> cells) = 0;
  // The same for cells and whole rectangles changed by one edit. A port without a finer way
  // hands every cell of the rectangles to cells_changed.
  virtual void areas_changed(Workbook& wb, std::span<const ChangedCell> cells, std::span<const ChangedArea> areas);
  // Rebuilds the dependency graph after the lines moved and recalculates what moving them can
  // change. A port without a finer way recalculates everything.
  virtual void lines_changed(Workbook& wb, const ChangedLines& lines) {
    (void)lines;
    recalc_all(wb);
  }
  // Rebuilds the dependency graph after whole sheets moved, came or went and recalculates
  // what the order of the sheets can change. A port without a finer way recalculates everything.
  virtual void sheets_changed(Workbook& wb, const SheetsMoved& moved) {
    (void)moved;
    recalc_all(wb);
  }
  // Rebuilds the dependency graph from the workbook without computing any value.
  virtual void rebuild(const Workbook& wb) = 0;
  // The same after work that stopped at a budget: the state is made as an open leaves it, and
  // the room the stopped work made is let go. A port without a finer way rebuilds.
  virtual void rebuild_afresh(const Workbook& wb) { rebuild(wb); }
  // An independent copy of this state (graph, random stream, fixed time), for a trial that
  // recalculates a copy of the workbook without touching the document's own state; null for a
  // port that cannot copy itself.
  virtual std::unique_ptr<CalcPort> copy() const { return nullptr; }
  // Puts the graph's nodes of the cells back in step with the workbook (a formula cell gets its
  // node, any other cell none), computing nothing. A port without a finer way rebuilds.
  virtual void resync(const Workbook& wb, std::span<const ChangedCell> cells) {
    (void)cells;
    rebuild(wb);
  }
  // The recalculation engine's state for read-only questions (precedents, dependents, the
  // circular cells of the last recalculation); null for a port without one.
  virtual const calc::Calc* engine_state() const { return nullptr; }
};

// The calculation state a new document starts with.
std::unique_ptr<CalcPort> make_calc();

}  // namespace quorvane

// The edit and commit wrappers: handlers change a private copy of the workbook, which is checked,
// recalculated, re-fitted and stored as the document's new snapshot in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/work_budget.h"
#include "engine/state/calc_port.h"
#include "engine/engine_error.h"
#include "engine/state/selection.h"
#include "model/workbook.h"

namespace quorvane {
class DocState;
class SessionState;
}  // namespace quorvane

namespace quorvane::edit {

// Past this many changed cells an edit re-fits only the rows its handler names.
inline constexpr std::uint64_t refit_limit = 200'000;

// The edit context: lives for one wrapper call.
class Ctx {
 public:
  Ctx(const Workbook& wb, Selection sel) : wb(wb), sel(std::move(sel)) {}

  Workbook wb;                     // sheets still shared with the snapshot until sheet_mut
  std::vector<ChangedCell> changed;  // in the order recorded; duplicates allowed
  // Rectangles changed as a whole, beside `changed`: recalculation works on each at once.
  std::vector<ChangedArea> changed_areas;
  std::vector<std::pair<std::size_t, std::uint32_t>> rows;  // rows whose height to re-fit
  // Runs of columns (sheet, (first, last)) whose widths to fit to what they show once the edit is
  // recalculated, before the rows are re-fitted.
  std::vector<std::pair<std::size_t, std::pair<std::uint32_t, std::uint32_t>>> fit_cols;
  Selection sel;
  bool full_recalc = false;      // recalculate everything (and skip the array check)
  // Set by a handler whose whole edit is one insertion or deletion of lines (with full_recalc):
  // recalculation then starts from what moving lines can change. Any cell the edit changes
  // besides (touched, or a table header rewritten) sends it back to a full recalculation.
  std::optional<ChangedLines> lines_only;
  // Set by a handler whose whole edit moves, inserts or deletes whole sheets (with full_recalc):
  // recalculation then starts from what the order of the sheets can change. Any cell the edit
  // changes besides sends it back to a full recalculation.
  std::optional<SheetsMoved> sheets_only;
  // Warnings for the caller once the edit lands (what an edit had to drop); a dropped edit tells
  // nothing.
  std::vector<std::string> told;
  bool skip_protection = false;  // do not run the protection check
  bool array_check = false;      // run the array check even when everything is recalculated
  // Re-fit the rows of the changed cells; off for an edit whose changed cells are only to be
  // recalculated (their formulas respelled, their contents as they were).
  bool refit_changed_rows = true;
  // Formulas the edit respelled to follow what they name elsewhere (a table column renamed or
  // deleted): their cells say what they said, so the protection check passes a cell while it holds
  // the respelled formula. A cell written afresh after the respelling is checked as any other.
  std::vector<FormulaHandle> respelled;
  // The password-protected edit ranges unlocked in this session, as (sheet, title) pairs; the
  // wrapper points it at its document's list.
  const std::vector<std::pair<std::string, std::string>>* unlocked = nullptr;

  // The sheet for writing, copied the first time; "no such sheet" past the last one. The copy is
  // weighed first (sheet_copy_bytes): one the memory budget cannot hold is not made, the work
  // stops, and the budget's message is the error.
  Result<Sheet*, EngineError> sheet_mut(std::size_t index);
  // Puts `sheet` in at `pos` as this context's own: written through sheet_mut without a copy.
  void insert_sheet(std::size_t pos, Sheet sheet);
  void touch(std::size_t sheet, std::uint32_t row, std::uint32_t col) { changed.push_back({sheet, CellRef{row, col}}); }
  void touch_area(std::size_t sheet, const RangeRef& range) { changed_areas.push_back({sheet, range}); }
  // The wrapper's checks of locked cells (and, with `arrays`, of array formulas) over what the
  // edit changed since `base`, for an edit that skips them as a whole: a paste after inserting
  // lines is checked against the sheet as the insertion left it.
  Result<void, EngineError> check_since(const Workbook& base, bool arrays) const;

 private:
  // Sheets this context created: only these may be written, whatever else shares them.
  std::vector<const Sheet*> owned_;
};

using EditFn = std::function<Result<void, EngineError>(Ctx&)>;

// Loops that write many cells (fills, values, pastes, imports) look at every budget of the work
// (time, a cancel, memory) once per this many cells: a look costs microseconds.
inline constexpr std::uint64_t cells_per_look = 65'536;
// What a stop met while cells are written says stopped.
inline constexpr const char* writing_cells = "writing cells";

// The failure of an edit its budget stopped: the budget's own message. The edit is dropped whole.
EngineError budget_stopped();
// Builds the document's graph again from its snapshot after a recalculation of a copy stopped,
// outside the stopped budget.
void rebuild_after_stop(DocState& d);

// The counter of such a loop: `wrote` after each cell (or block of cells) written; true once the
// work must stop, when the handler returns budget_stopped().
class CellBudget {
 public:
  bool wrote(std::uint64_t cells = 1) { return steps_.due(cells) && look(); }

 private:
  static bool look();
  work::Steps steps_{cells_per_look, cells_per_look};
};

// The commit wrapper without the header upkeep; the untyped core of commit. The edit wrapper,
// which runs the table header upkeep after the handler, carries renamed columns through the
// register of what names cells and so stands above it (structure/edit_wrapper.h).
Result<void, EngineError> commit_with(DocState& d, const EditFn& f);

// No edit leaves a cell a text longer than a cell holds (a replace or a join that grew one past
// it): such a text is cut to it, and the caller is told which cells. The edit wrapper runs it
// after the handler and the header upkeep.
void cut_long_texts(Ctx& c);

namespace detail {
template <class R>
struct ResultValue;
template <class T>
struct ResultValue<Result<T, EngineError>> {
  using type = T;
};

template <class F, class Core, class Target>
auto wrap(Target& target, F&& f, Core core) {
  using R = std::invoke_result_t<F&, Ctx&>;
  using T = typename ResultValue<R>::type;
  if constexpr (std::is_void_v<T>) {
    return core(target, EditFn([&](Ctx& c) { return f(c); }));
  } else {
    std::optional<T> out;
    auto r = core(target, EditFn([&](Ctx& c) -> Result<void, EngineError> {
      auto v = f(c);
      if (!v) return Err{std::move(v).error()};
      out.emplace(std::move(*v));
      return {};
    }));
    if (!r) return Result<T, EngineError>(Err{std::move(r).error()});
    return Result<T, EngineError>(std::move(*out));
  }
}
}  // namespace detail

// Runs f(Ctx&) -> Result<T, EngineError> on the given document.
template <class F>
auto commit(DocState& d, F&& f) {
  return detail::wrap(d, std::forward<F>(f), commit_with);
}

// Whether two optional cells hold the same content (formula or value; styles never count).
bool same_content(const Cell* a, const Cell* b);
// None when the cell of a protected sheet may change, else the refusal text.
std::optional<std::string> locked_cell_error(const Sheet& old_sheet, std::uint32_t row, std::uint32_t col,
                                             const std::vector<std::pair<std::string, std::string>>& unlocked);
// `respelled`: formulas an edit respelled (Ctx::respelled), whose cells pass while they hold them.
std::optional<std::string> check_protection(const Workbook& old_wb, const Workbook& new_wb,
                                            const std::vector<std::pair<std::string, std::string>>& unlocked,
                                            std::span<const FormulaHandle> respelled = {});
// "You can't change part of an array." when a cell inside an array formula's block changed.
std::optional<std::string> check_arrays(const Workbook& old_wb, const Workbook& new_wb);

// A duration as "1.5ms": the largest unit in which it is at least 1, fraction down to the ns.
std::string format_duration(std::uint64_t nanoseconds);

}  // namespace quorvane::edit

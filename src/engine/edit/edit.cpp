// The edit and commit wrappers with their protection and array checks.
#include "engine/edit/edit.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <unordered_set>

#include "calc/profile.h"
#include "core/text.h"
#include "core/work_budget.h"
#include "engine/display/col_width.h"
#include "engine/display/row_height.h"
#include "engine/refusals.h"
#include "engine/state/session_state.h"
#include "model/cell_texts.h"
#include "model/sheet_weight.h"

namespace quorvane::edit {
namespace {

const Sheet* sheet_named(const Workbook& wb, std::string_view name) {
  const std::string want = ascii_lower(name);
  for (const auto& s : wb.sheets)
    if (ascii_lower(s->name) == want) return s.get();
  return nullptr;
}

bool has_content(const Cell* c) { return c && (c->formula || !c->value.is_empty()); }

void err_line(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fputc('\n', stderr);
}

// The profile switch is read anew at every edit, so it can change between commands.
bool profiling() { return std::getenv("QUORVANE_PROFILE") != nullptr; }

}  // namespace

Result<Sheet*, EngineError> Ctx::sheet_mut(std::size_t index) {
  if (index >= wb.sheets.size()) return Err{EngineError::message("no such sheet")};
  const Sheet* current = wb.sheets[index].get();
  if (std::find(owned_.begin(), owned_.end(), current) != owned_.end()) {
    // Created below as a non-const Sheet, so writing through it is sound.
    return const_cast<Sheet*>(current);
  }
  // Its cells are shared by band, but its lists of rules, validations and the like are copied
  // whole: a sheet of many is asked of the budget before it is copied.
  if (!work::room_for(sheet_copy_bytes(*current))) return Err{budget_stopped()};
  auto copy = std::make_shared<Sheet>(*current);
  Sheet* out = copy.get();
  owned_.push_back(out);
  wb.sheets[index] = std::move(copy);
  return out;
}

void Ctx::insert_sheet(std::size_t pos, Sheet sheet) {
  auto held = std::make_shared<Sheet>(std::move(sheet));
  owned_.push_back(held.get());
  wb.insert_sheet(pos, std::move(held));
}

bool same_content(const Cell* a, const Cell* b) {
  if (!a && !b) return true;
  if (!a || !b) {
    const Cell* c = a ? a : b;
    return !c->formula && c->value.is_empty();
  }
  if (a->formula && b->formula)
    return a->formula->text() == b->formula->text() && a->formula->array == b->formula->array;
  if (a->formula || b->formula) return false;
  return a->value == b->value;
}

std::optional<std::string> locked_cell_error(const Sheet& old_sheet, std::uint32_t row, std::uint32_t col,
                                             const std::vector<std::pair<std::string, std::string>>& unlocked) {
  std::optional<std::string> passworded;
  for (const EditRange& r : old_sheet.edit_ranges) {
    if (!r.contains(row, col)) continue;
    if (!r.password) return std::nullopt;
    for (const auto& [sheet, title] : unlocked)
      if (sheet == old_sheet.name && title == r.title) return std::nullopt;
    if (!passworded) passworded = r.title;
  }
  if (passworded)
    return "The range \"" + *passworded + "\" needs its password before it can be changed (Review \xE2\x80\xBA Allow Edit Ranges).";
  return std::string(refusal::protected_sheet);
}

std::optional<std::string> check_protection(const Workbook& old_wb, const Workbook& new_wb,
                                            const std::vector<std::pair<std::string, std::string>>& unlocked,
                                            std::span<const FormulaHandle> respelled) {
  std::unordered_set<FormulaPtr> followed;
  for (const FormulaHandle& f : respelled) followed.insert(f.ptr());
  // A formula respelled to follow a rename or a deletion elsewhere says what it said.
  const auto only_respelled = [&](const Cell* was, const Cell* now) {
    return was && now && was->formula && now->formula && followed.contains(now->formula.ptr()) &&
           was->formula->array == now->formula->array;
  };
  for (const auto& old_ptr : old_wb.sheets) {
    const Sheet& old_sheet = *old_ptr;
    if (!old_sheet.protection) continue;
    const Sheet* new_sheet = sheet_named(new_wb, old_sheet.name);
    if (!new_sheet || new_sheet == &old_sheet || !new_sheet->protection) continue;
    for (const CellRef& at : old_sheet.cells.diff(new_sheet->cells)) {
      const Cell* was = old_sheet.cells.get(at.row, at.col);
      const Cell* now = new_sheet->cells.get(at.row, at.col);
      if (same_content(was, now) || only_respelled(was, now)) continue;
      const Style& style = old_wb.styles.get(old_sheet.style_id(at.row, at.col));
      if (!style.protection.locked) continue;
      if (auto refusal = locked_cell_error(old_sheet, at.row, at.col, unlocked)) return refusal;
    }
  }
  return std::nullopt;
}

std::optional<std::string> check_arrays(const Workbook& old_wb, const Workbook& new_wb) {
  for (const auto& old_ptr : old_wb.sheets) {
    const Sheet& old_sheet = *old_ptr;
    if (old_sheet.spilled_values.empty()) continue;
    const Sheet* new_sheet = sheet_named(new_wb, old_sheet.name);
    if (!new_sheet || new_sheet == &old_sheet) continue;
    for (const CellRef& at : old_sheet.cells.diff(new_sheet->cells)) {
      const Cell* now = new_sheet->cells.get(at.row, at.col);
      if (!has_content(now)) continue;
      if (!old_sheet.spilled_values.contains(at)) continue;
      if (same_content(old_sheet.cells.get(at.row, at.col), now)) continue;
      for (const auto& [anchor, range] : old_sheet.spill_ranges) {
        if (anchor == at) continue;
        const Cell* a = new_sheet->cells.get(anchor.row, anchor.col);
        if (a && a->formula && a->formula->array && a->formula->array->start == anchor &&
            a->formula->array->contains(at))
          return std::string("You can't change part of an array.");
      }
    }
  }
  return std::nullopt;
}

std::string format_duration(std::uint64_t ns) { return calc::duration_text(ns); }

Result<void, EngineError> Ctx::check_since(const Workbook& base, bool arrays) const {
  static const std::vector<std::pair<std::string, std::string>> none;
  const bool any_protected =
      std::any_of(base.sheets.begin(), base.sheets.end(), [](const auto& sh) { return sh->protection.has_value(); });
  if (any_protected)
    if (auto refusal = check_protection(base, wb, unlocked ? *unlocked : none, respelled))
      return Err{EngineError::message(*refusal)};
  if (arrays)
    if (auto refusal = check_arrays(base, wb)) return Err{EngineError::message(*refusal)};
  return {};
}

EngineError budget_stopped() {
  if (work::current && work::current->stopped() != StopReason::None)
    return EngineError::message(work::current->stop_message());
  return EngineError::message(memory_budget::exceeded_text() + " (--max-memory)");
}

bool CellBudget::look() {
  const work::Doing doing(writing_cells);
  return work::check_all();
}

namespace {

// About what a written cell costs with its share of the graph (a formula's node and links take
// about as much as its cell): what an edit notes per cell, before and after its recalculation.
constexpr std::uint64_t cell_bytes = 128;

// Notes `cells` written against the memory budget; false when the work is past it.
bool note_cells(std::uint64_t cells, const char* what) {
  const work::Doing doing(what);
  const std::uint64_t bytes = cells > UINT64_MAX / cell_bytes ? UINT64_MAX : cells * cell_bytes;
  if (!memory_budget::allow(bytes)) return false;
  return !(work::current && work::current->stopped() == StopReason::Memory);
}

// Lets go of a stopped edit's copy of the workbook, giving what it alone held back to the system.
void drop(Workbook&& copy) {
  { const Workbook gone = std::move(copy); }
  memory_budget::release_unused();
}

// A look at every budget (the clock, a stop request, the heap) for the phase `what` of an edit;
// true when the edit must stop.
bool look(const char* what) {
  const work::Doing doing(what);
  return work::check_all();
}

}  // namespace

void rebuild_after_stop(DocState& d) {
  // The stopped budget would stop the rebuild too (a formula parsed again, a step counted): it
  // runs under no budget of time, so that the graph is whole again for the next request.
  WorkBudget unlimited(0);
  WorkScope scope(unlimited);
  // The stopped run left the graph's tables, the waves' slots and their cached areas sized and
  // touched for the edit: built afresh, the state holds what the open left it, and what the run
  // made goes back with the edit, so that the next request is measured by the document alone.
  d.calc->rebuild_afresh(*d.wb);
}

namespace {

Result<void, EngineError> commit_inner(DocState& d, const EditFn& f) {
  const bool profile = profiling();
  const auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return format_duration(static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count()));
  };

  // The edit works on a copy of the workbook: its sheets are shared until written, but its list of
  // names is copied whole, weighed first (a workbook may hold hundreds of thousands).
  if (!work::room_for(d.wb->names.size() * sizeof(DefinedName))) return Err{budget_stopped()};
  Ctx ctx(*d.wb, d.selection);
  ctx.unlocked = &d.unlocked_ranges;
  if (auto r = f(ctx); !r) return r;
  std::uint64_t changed_count = ctx.changed.size();
  for (const ChangedArea& a : ctx.changed_areas) changed_count += a.range.cell_count();
  // What the handler wrote is noted against the memory budget as a whole (the heap is measured
  // once a megabyte has been noted, so small edits cost nothing): an edit that took the work past
  // a budget, or was stopped while it was made, is dropped before anything is recalculated.
  if (!note_cells(changed_count, writing_cells) || work::stopped()) return Err{budget_stopped()};
  if (!ctx.skip_protection) {
    if (auto refusal = check_protection(*d.wb, ctx.wb, d.unlocked_ranges, ctx.respelled))
      return Err{EngineError::message(*refusal)};
  }
  if (!ctx.full_recalc || ctx.array_check) {
    if (auto refusal = check_arrays(*d.wb, ctx.wb)) return Err{EngineError::message(*refusal)};
  }
  if (ctx.refit_changed_rows && changed_count <= refit_limit) {
    for (const ChangedCell& c : ctx.changed) ctx.rows.emplace_back(c.sheet, c.cell.row);
    for (const ChangedArea& a : ctx.changed_areas)
      for (std::uint32_t r = a.range.start.row; r <= a.range.end.row; ++r) ctx.rows.emplace_back(a.sheet, r);
  }
  if (profile) err_line("commit: edit " + elapsed() + ", " + std::to_string(changed_count) + " changed");
  // An edit recalculated in full or by its lines or sheets (an insertion or deletion, a move, a
  // sheet copied) makes much that no cell count notes: the formulas it rewrote, the sheets it
  // copied, then the graph built again and the slots of its run. The heap is measured before the
  // recalculation and after it (a few microseconds beside the rebuild), so such an edit stops at
  // the memory budget like a fill does.
  const bool rebuilt = ctx.full_recalc;
  if (rebuilt && look(work::the_edit)) return Err{budget_stopped()};

  if (ctx.full_recalc && ctx.lines_only && ctx.changed.empty() && ctx.changed_areas.empty()) {
    d.calc->lines_changed(ctx.wb, *ctx.lines_only);
  } else if (ctx.full_recalc && ctx.sheets_only && ctx.changed.empty() && ctx.changed_areas.empty()) {
    d.calc->sheets_changed(ctx.wb, *ctx.sheets_only);
  } else if (ctx.full_recalc) {
    d.calc->recalc_all(ctx.wb);
  } else if (!ctx.changed_areas.empty()) {
    d.calc->areas_changed(ctx.wb, ctx.changed, ctx.changed_areas);
  } else if (!ctx.changed.empty()) {
    d.calc->cells_changed(ctx.wb, ctx.changed);
  }
  if (profile) err_line("commit: + recalc " + elapsed());
  // A recalculation that stopped (its time, a cancel, or the memory budget) left cells it never
  // computed: the edit is dropped whole, as a stopped write is, so that nothing saved, exported
  // or read later shows a value the program did not compute. The graph, changed in step with the
  // copy, is built again for the document as it was.
  if (!note_cells(changed_count, "calculation") || (rebuilt && look("calculation")) || work::stopped()) {
    // The edit's copy goes before the graph is built again, and the heap gives its pages back,
    // so that the rebuild does not stand beside it past the budget.
    drop(std::move(ctx.wb));
    rebuild_after_stop(d);
    return Err{budget_stopped()};
  }

  if (!ctx.fit_cols.empty()) {
    std::sort(ctx.fit_cols.begin(), ctx.fit_cols.end());
    std::vector<ColumnSpan> runs;
    for (std::size_t i = 0; i < ctx.fit_cols.size();) {
      const std::size_t sheet = ctx.fit_cols[i].first;
      runs.clear();
      for (; i < ctx.fit_cols.size() && ctx.fit_cols[i].first == sheet; ++i) runs.push_back(ctx.fit_cols[i].second);
      auto_col_widths(ctx.wb, sheet, runs);
    }
  }

  std::sort(ctx.rows.begin(), ctx.rows.end());
  ctx.rows.erase(std::unique(ctx.rows.begin(), ctx.rows.end()), ctx.rows.end());
  for (const auto& [sheet, row] : ctx.rows) {
    if (work::piece()) break;
    auto_row_height(ctx.wb, sheet, row);
  }
  if (profile) err_line("commit: + rows " + elapsed());
  if (work::stopped()) {
    drop(std::move(ctx.wb));
    rebuild_after_stop(d);
    return Err{budget_stopped()};
  }

  d.wb = std::make_shared<const Workbook>(std::move(ctx.wb));
  d.selection = std::move(ctx.sel);
  return {};
}

}  // namespace

Result<void, EngineError> commit_with(DocState& d, const EditFn& f) {
  auto r = commit_inner(d, f);
  // An edit dropped at a budget made and let go of much (its copy of the sheets, the formulas it
  // rewrote, the room of its recalculation): that goes back to the system, so that what comes
  // next is measured by what is alive.
  if (!r && work::stopped()) memory_budget::release_unused();
  return r;
}

// Sheet by sheet.
void cut_long_texts(Ctx& c) {
  std::map<std::size_t, CutTexts> cut;
  const auto look = [&](std::size_t sheet, CellRef at) {
    if (sheet >= c.wb.sheets.size()) return;
    const Cell* cell = c.wb.sheet(sheet).cell(at.row, at.col);
    if (!cell || !cell->value.is_text() || !cut_cell_text(cell->value.as_text())) return;
    if (auto target = c.sheet_mut(sheet)) cut_cell_text_at(**target, at, cut[sheet]);
  };
  for (const ChangedCell& ch : c.changed) look(ch.sheet, ch.cell);
  for (const ChangedArea& a : c.changed_areas) {
    if (a.sheet >= c.wb.sheets.size()) continue;
    std::vector<CellRef> found;
    c.wb.sheet(a.sheet).cells.for_each_in(a.range, [&](CellRef at, const Cell& cell) {
      if (cell.value.is_text() && cut_cell_text(cell.value.as_text())) found.push_back(at);
    });
    for (const CellRef at : found) look(a.sheet, at);
  }
  for (const auto& [sheet, texts] : cut) c.told.push_back(texts.warning(c.wb.sheet(sheet).name));
}

}  // namespace quorvane::edit

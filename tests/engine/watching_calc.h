// A calculation for tests that passes everything to the real one and notes what each edit asked
// of it: full recalculations, cell changes (and which cells), line edits, sheet moves.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/state/calc_port.h"

namespace quorvane::engine_testing {

class WatchingCalc final : public CalcPort {
 public:
  explicit WatchingCalc(std::unique_ptr<CalcPort> inner = make_calc()) : inner_(std::move(inner)) {}
  void recalc_all(Workbook& wb) override {
    ++full;
    inner_->recalc_all(wb);
  }
  void cells_changed(Workbook& wb, std::span<const ChangedCell> cells) override {
    ++partial;
    for (const ChangedCell& c : cells) changed.push_back(c.cell.a1());
    inner_->cells_changed(wb, cells);
  }
  void areas_changed(Workbook& wb, std::span<const ChangedCell> cells, std::span<const ChangedArea> areas) override {
    ++partial;
    for (const ChangedCell& c : cells) changed.push_back(c.cell.a1());
    for (const ChangedArea& a : areas) changed.push_back(a.range.a1());
    inner_->areas_changed(wb, cells, areas);
  }
  void lines_changed(Workbook& wb, const ChangedLines& lines) override {
    ++by_lines;
    inner_->lines_changed(wb, lines);
  }
  void sheets_changed(Workbook& wb, const SheetsMoved& moved) override {
    ++by_sheets;
    inner_->sheets_changed(wb, moved);
  }
  void rebuild(const Workbook& wb) override { inner_->rebuild(wb); }
  void resync(const Workbook& wb, std::span<const ChangedCell> cells) override { inner_->resync(wb, cells); }
  const calc::Calc* engine_state() const override { return inner_->engine_state(); }

  int full = 0;
  int partial = 0;
  int by_lines = 0;
  int by_sheets = 0;
  // A1 texts of the changed cells, and of the changed rectangles, in the order asked.
  std::vector<std::string> changed;

 private:
  std::unique_ptr<CalcPort> inner_;
};

}  // namespace quorvane::engine_testing

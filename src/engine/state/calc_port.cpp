// The calculation state new documents get: the recalculation engine behind the port.
#include "engine/state/calc_port.h"

#include <vector>

#include "calc/calc_state.h"

namespace quorvane {
namespace {

class EngineCalc final : public CalcPort {
 public:
  void recalc_all(Workbook& wb) override { calc_.recalc_all(wb); }
  void cells_changed(Workbook& wb, std::span<const ChangedCell> cells) override { calc_.cells_changed(wb, cells); }
  void areas_changed(Workbook& wb, std::span<const ChangedCell> cells, std::span<const ChangedArea> areas) override {
    calc_.cells_changed(wb, cells, areas);
  }
  void lines_changed(Workbook& wb, const ChangedLines& l) override { calc_.lines_changed(wb, l); }
  void sheets_changed(Workbook& wb, const SheetsMoved& m) override { calc_.sheets_changed(wb, m); }
  void rebuild(const Workbook& wb) override { calc_.rebuild(wb); }
  void rebuild_afresh(const Workbook& wb) override { calc_.rebuild_afresh(wb); }
  // The graph and its indexes are copied whole; the pass room and a kept closure stay shared
  // until either copy changes its graph.
  std::unique_ptr<CalcPort> copy() const override {
    auto out = std::make_unique<EngineCalc>();
    out->calc_ = calc_;
    return out;
  }
  void resync(const Workbook& wb, std::span<const ChangedCell> cells) override {
    calc_.resync(wb, cells);
  }
  const calc::Calc* engine_state() const override { return &calc_; }

 private:
  calc::Calc calc_;
};

}  // namespace

void CalcPort::areas_changed(Workbook& wb, std::span<const ChangedCell> cells, std::span<const ChangedArea> areas) {
  std::vector<ChangedCell> all(cells.begin(), cells.end());
  for (const ChangedArea& a : areas)
    for (CellRef at : a.range.iter()) all.push_back(ChangedCell{a.sheet, at});
  cells_changed(wb, all);
}

std::unique_ptr<CalcPort> make_calc() { return std::make_unique<EngineCalc>(); }

}  // namespace quorvane

// The calculation state new documents get until the recalculation engine is plugged in.
#include "engine/calc_port.h"

namespace quorvane {
namespace {

class KeepValues final : public CalcPort {
 public:
  void recalc_all(Workbook&) override {}
  void cells_changed(Workbook&, std::span<const ChangedCell>) override {}
  void rebuild(const Workbook&) override {}
};

}  // namespace

std::unique_ptr<CalcPort> make_calc() { return std::make_unique<KeepValues>(); }

}  // namespace quorvane

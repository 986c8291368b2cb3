// ShownHost: a Host that reads the values a workbook shows and computes nothing.
#pragma once

#include <cstdint>
#include <map>

#include "calc/host.h"

namespace quorvane::calc {

// The next number of an xorshift64* stream in [0, 1), advancing `state`.
double xorshift_next(std::uint64_t& state);

class ShownHost : public Host {
 public:
  ShownHost(const Workbook& wb, std::uint64_t rng_state, double now) : wb_(wb), rng_(rng_state), now_(now) {}

  const Workbook& workbook() const override { return wb_; }
  Value cell_value(std::size_t sheet, std::uint32_t row, std::uint32_t col) override;
  double now_serial() override { return now_; }
  double random() override { return xorshift_next(rng_); }
  std::optional<RangeRef> spill_range(std::size_t sheet, std::uint32_t row, std::uint32_t col) override;
  // The stored cells with the sheet's spilled values laid over them, in place or materialised;
  // no plain arrays are kept.
  AreaView area(std::size_t sheet, const RangeRef& range, AreaNeed need) override;
  std::optional<RangeRef> used_range(std::size_t sheet) override;

 private:
  const Workbook& wb_;
  std::uint64_t rng_;
  double now_;
  std::map<std::size_t, std::optional<RangeRef>> used_;
};

}  // namespace quorvane::calc

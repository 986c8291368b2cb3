// What the engine benchmarks share: a command run through the bus on a document put back to the
// same workbook before every timed step, and the pseudo-random numbers their workbooks are made of.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane::bench {

// Whether putting the workbook back also rebuilds the calculation state from it: needed when the
// timed command reads calculated values, or when a recalculation after it must start clean.
enum class Calc : std::uint8_t { Kept, Rebuilt };

// One step of a xorshift generator: the same numbers on every machine and every run.
inline std::uint64_t next_random(std::uint64_t& x) {
  x ^= x << 13;
  x ^= x >> 7;
  x ^= x << 17;
  return x;
}

// A million stored cells: 250,000 rows of four numbers on Sheet1, row + column each. With
// `error_every`, one cell in that many (by its place, row * 4 + column) holds #DIV/0! instead.
inline Workbook million_cells(std::uint32_t error_every = 0) {
  Workbook wb;
  Sheet sheet("Sheet1");
  for (std::uint32_t r = 0; r < 250'000; ++r)
    for (std::uint32_t c = 0; c < 4; ++c)
      sheet.set_value(r, c, error_every && (r * 4 + c) % error_every == 7 ? Value::error(CellError::Div0)
                                                                          : Value::number(r + c));
  wb.sheets[0] = Workbook::share(std::move(sheet));
  return wb;
}

// Puts the active document back at `start` with an empty undo list, with the clock stopped.
inline void restore(benchmark::State& state, Session& s, const WorkbookSnapshot& start, Calc calc = Calc::Kept) {
  state.PauseTiming();
  DocState& d = **s.doc();
  d.wb = start;
  d.undo.clear();
  if (calc == Calc::Rebuilt) d.calc->rebuild(*start);
  state.ResumeTiming();
}

// The reply of one command, or none once the run is marked skipped with the command's error.
inline std::optional<Json> run_or_skip(benchmark::State& state, Session& s, std::string_view id, const Json& params) {
  auto r = s.execute(id, params);
  if (!r) {
    state.SkipWithError(r.error().text().c_str());
    return std::nullopt;
  }
  return std::move(*r);
}

}  // namespace quorvane::bench

// What the engine benchmarks share: a command run through the bus on a document put back to the
// same workbook before every timed step, and the pseudo-random numbers their workbooks are made of.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "engine/session.h"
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

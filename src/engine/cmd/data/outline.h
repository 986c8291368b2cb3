// The lines the outline commands act on.
#pragma once

#include <cstdint>

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::data {

// Which lines of the selection `by` asks for.
enum class OutlineBy : std::uint8_t { Rows, Columns };

// The span a grouping command acts on.
struct OutlineLines {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  bool rows = true;  // false: columns
};

// `rows` (A1 text), else `cols`, else the selection's last range: its rows, or its columns with
// `by` "cols"/"columns" or when it is made of whole columns (but not the whole sheet).
Result<OutlineLines, EngineError> outline_lines(const Session& s, const Params& params);

}  // namespace quorvane::cmd::data

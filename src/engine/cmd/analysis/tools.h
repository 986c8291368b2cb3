// The thirteen analysis tools: each reads its own parameters and inputs and fills a report grid.
#pragma once

#include "core/result.h"
#include "engine/cmd/analysis/grid.h"
#include "engine/engine_error.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::analysis {

using Tool = Result<Grid, EngineError> (*)(const Session& s, const Params& p);

Result<Grid, EngineError> descriptive(const Session& s, const Params& p);

}  // namespace quorvane::cmd::analysis

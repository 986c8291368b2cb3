// The thirteen analysis tools: each reads its own parameters and inputs and fills a report grid.
#pragma once

#include <span>

#include "core/result.h"
#include "core/value.h"
#include "engine/cmd/analysis/grid.h"
#include "engine/engine_error.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::analysis {

using Tool = Result<Grid, EngineError> (*)(const Session& s, const Params& p);

Result<Grid, EngineError> descriptive(const Session& s, const Params& p);
Result<Grid, EngineError> regression(const Session& s, const Params& p);
Result<Grid, EngineError> correlation_tool(const Session& s, const Params& p);
Result<Grid, EngineError> covariance_tool(const Session& s, const Params& p);
Result<Grid, EngineError> t_test_paired(const Session& s, const Params& p);
Result<Grid, EngineError> t_test_equal(const Session& s, const Params& p);
Result<Grid, EngineError> t_test_unequal(const Session& s, const Params& p);
Result<Grid, EngineError> f_test(const Session& s, const Params& p);
Result<Grid, EngineError> anova_single(const Session& s, const Params& p);
Result<Grid, EngineError> rank_percentile(const Session& s, const Params& p);
Result<Grid, EngineError> histogram(const Session& s, const Params& p);
Result<Grid, EngineError> moving_average(const Session& s, const Params& p);
Result<Grid, EngineError> exponential_smoothing(const Session& s, const Params& p);

// Pearson's r over the positions both lists have (each mean over its own list): #DIV/0! for an
// empty first list or a list without spread, #NUM! when not finite.
Value correlation(std::span<const double> a, std::span<const double> b);
// The population covariance over the positions both lists have, divided by the first list's
// length: #DIV/0! for an empty first list, #NUM! when not finite.
Value covariance(std::span<const double> a, std::span<const double> b);

}  // namespace quorvane::cmd::analysis

// Row lists of the statistical files still being written.
#include "functions/stat_specs.h"
namespace quorvane::stat {
std::span<const NumberedRow> regression_rows() { return {}; }
std::span<const NumberedRow> continuous_rows() { return {}; }
std::span<const NumberedRow> discrete_rows() { return {}; }
std::span<const NumberedRow> test_rows() { return {}; }
std::span<const NumberedRow> gamma_rows() { return {}; }
}  // namespace quorvane::stat

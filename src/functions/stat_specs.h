// The statistical family's row builder and the numbered row lists its files contribute.
#pragma once

#include <span>

#include "functions/fn_spec.h"

namespace quorvane::stat {

// The 137 rows of the statistical family, in their fixed order.
std::span<const FnSpec> specs();

// A row with its position in the family; each file lists its rows with their positions and
// specs() merges the lists by position.
struct NumberedRow {
  int row;
  FnSpec spec;
};

std::span<const NumberedRow> descriptive_rows();  // averages, spreads, counts, extremes, shape
std::span<const NumberedRow> order_rows();        // LARGE … FREQUENCY
std::span<const NumberedRow> paired_rows();       // CORREL … COVAR
std::span<const NumberedRow> regression_rows();   // TREND, GROWTH, LINEST, LOGEST
std::span<const NumberedRow> continuous_rows();   // normal, lognormal, t, chi-squared, F
std::span<const NumberedRow> discrete_rows();     // binomial, Poisson, hypergeometric, PROB
std::span<const NumberedRow> test_rows();         // T.TEST … Z.TEST, confidence intervals
std::span<const NumberedRow> gamma_rows();        // gamma, beta, exponential, Weibull, Fisher

}  // namespace quorvane::stat

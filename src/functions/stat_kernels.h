// Statistics over plain lists of numbers: sorting, means, spreads, modes, order statistics.
#pragma once

#include <span>
#include <vector>

#include "core/result.h"
#include "core/value.h"

namespace quorvane::stat {

using NumResult = Result<double, CellError>;

// Ascending by the total order of doubles (−0 before +0), stable.
std::vector<double> sorted(std::vector<double> xs);
void sort_in_place(std::vector<double>& xs);

// Σx in list order, starting from −0 so that an empty sum normalises to 0.
double sum(std::span<const double> xs);
// (Σx) / n; NaN for an empty list.
double mean(std::span<const double> xs);
// Σ(x − mean)², the mean taken in a first pass.
double devsq(std::span<const double> xs);

// The middle value; #NUM! for an empty list.
NumResult median(std::span<const double> xs);
// The most frequent values in order of first occurrence; empty when none occurs twice.
std::vector<double> modes(std::span<const double> xs);
// Sample variance; #DIV/0! below two numbers.
NumResult var_s(std::span<const double> xs);

// The k-th largest or smallest after rounding k up; #NUM! for k below 1 (before rounding) or past
// the count. Sorts the list.
enum class From { Smallest, Largest };
NumResult kth(std::vector<double>& xs, double k, From from);
// Inclusive and exclusive percentiles; #NUM! outside their ranges. Both sort the list.
NumResult percentile_inc(std::vector<double>& xs, double p);
NumResult percentile_exc(std::vector<double>& xs, double p);

}  // namespace quorvane::stat

// Ordering numbers for the order statistics of the tools: the total order of 64-bit floats, in
// which equal bit patterns stand together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace quorvane::cmd::analysis {

// A key whose integer order is the total order of the floats: -0 before +0, NaNs at the ends.
std::int64_t total_key(double x);
bool same_bits(double a, double b);

// Sorts ascending by the total order of floats.
void sort_total(std::vector<double>& xs);

// A number with its position in the input.
struct Ranked {
  double x;
  std::size_t at;
};
// The numbers in the total order, equal ones by position.
std::vector<Ranked> ranked_order(std::span<const double> xs);

}  // namespace quorvane::cmd::analysis

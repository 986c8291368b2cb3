// Indexes of criteria ranges: many SUMIFS/COUNTIFS/AVERAGEIFS calls of a recalculation test
// the same range against different keys. An array value never changes, so an index built from
// one serves every later call that receives that same array; the host keeps it with the array
// (Ctx::index_for), and a host that keeps nothing has every call search directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/value.h"
#include "functions/criteria.h"
#include "functions/fn_spec.h"

namespace quorvane::math {

// The positions, ascending, of the cells of `range` that the criterion can match: a superset
// of the matching cells, which the caller still tests with the criterion. None when the
// criterion is no plain equality on a text or a number, or the range is not worth an index
// (yet): the first sight of an array only notes it, the second builds its index.
class EqualityCandidates {
 public:
  static std::optional<EqualityCandidates> find(const std::shared_ptr<const Array>& range, const Criterion& crit,
                                                Ctx& ctx);
  std::span<const std::uint32_t> positions() const {
    return use_merged_ ? std::span<const std::uint32_t>(merged_) : bucket_;
  }
  // Every position listed matches the criterion (no cell is offered to every key), so the
  // caller need not test it again.
  bool exact() const { return !use_merged_; }

 private:
  static std::optional<EqualityCandidates> find_number(const std::shared_ptr<const Array>& range, double n, Ctx& ctx);

  std::shared_ptr<const void> keep_;  // the index `bucket_` points into
  std::span<const std::uint32_t> bucket_;
  std::vector<std::uint32_t> merged_;  // the bucket and the cells offered to every key
  bool use_merged_ = false;
};

// How many cells of `range` a comparison with a number ("<5", ">="&x) selects, counted through
// the index's sorted numbers: only the numbers near the operand and the items offered to every
// key are tested. None when no index serves (another criterion, an array seen for the first
// time).
std::optional<std::uint64_t> indexed_comparison_count(const std::shared_ptr<const Array>& range, const Criterion& crit,
                                                      Ctx& ctx);

// Exact lookups (VLOOKUP, HLOOKUP, MATCH with an exact match) through the same cache: the
// first position (the last with `last` set) of the line of `array` (`count` items from `start`,
// `stride` apart) that equals `x` as exact lookups compare (`sharp_s` as `lookup_equal` takes it). None inside when no item equals
// it; none outside when no index serves (wildcards, a kind not indexed, an array seen for the
// first time): the caller then searches the line itself.
std::optional<std::optional<std::size_t>> indexed_exact_find(const std::shared_ptr<const Array>& array,
                                                             std::size_t start, std::size_t count,
                                                             std::size_t stride, const Value& x, Ctx& ctx,
                                                             bool last = false,
                                                             criteria::SharpS sharp_s = criteria::SharpS::Distinct);

}  // namespace quorvane::math

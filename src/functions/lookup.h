// The lookup family: VLOOKUP, HLOOKUP, LOOKUP, MATCH, XLOOKUP, XMATCH, INDEX, ROWS, COLUMNS,
// TRANSPOSE and ADDRESS, with the search routines they share.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "core/value.h"
#include "functions/fn_spec.h"

namespace quorvane::lookup {

enum class Order : std::uint8_t { Ascending, Descending };

// Outcome of xsearch: a zero-based position, not found, or match/search modes out of range.
struct XFound {
  enum class Kind : std::uint8_t { Found, NotFound, InvalidModes };
  Kind kind = Kind::NotFound;
  std::size_t pos = 0;
};

// First item equal to x (wildcards when x is a text holding any).
std::optional<std::size_t> find_exact(const Value& x, std::span<const Value> items);
// Approximate search of the classic functions: the last item not past x among items of x's
// kind, moving forward over equal items.
std::optional<std::size_t> bsearch_last(const Value& x, std::span<const Value> items, Order order);
// Ordering of an item against x for the binary modes; Empty items order after everything.
std::weak_ordering binary_order(const Value& item, const Value& x, Order order);
// Partition points: first item ordering greater than x / not less than x.
std::size_t bsearch_upto(std::span<const Value> items, const Value& x, Order order);
std::size_t bsearch_first(std::span<const Value> items, const Value& x, Order order);
// The match and search modes of XMATCH and XLOOKUP.
XFound xsearch(const Value& x, std::span<const Value> items, std::int64_t match_mode, std::int64_t search_mode);
// VLOOKUP (vertical) and HLOOKUP.
enum class Direction : std::uint8_t { Vertical, Horizontal };
Result<Value, CellError> vh_lookup(Args args, Ctx& ctx, Direction dir);
// A column of the array from the top row down; cells outside read as Empty.
std::vector<Value> column(const Array& a, std::size_t col);

// The eleven rows, in registry order.
std::span<const FnSpec> specs();

}  // namespace quorvane::lookup

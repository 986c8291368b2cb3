// AutoFilter evaluation: which data rows of a sheet's AutoFilter are hidden, and the test of one
// custom condition against one cell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/bus/services.h"
#include "engine/typed/param.h"

namespace quorvane::cmd::data {

// The operators of a custom condition; Unlisted, which callers cannot name, stands for any other
// text, which passes every cell.
enum class CustomOp : std::uint8_t {
  Equal, NotEqual, Greater, Less, GreaterOrEqual, LessOrEqual, BeginsWith, EndsWith, Contains, NotContains, Unlisted,
};
inline constexpr auto custom_operators = choices<CustomOp>({
    {CustomOp::Equal, "="},
    {CustomOp::NotEqual, "<>"},
    {CustomOp::Greater, ">"},
    {CustomOp::Less, "<"},
    {CustomOp::GreaterOrEqual, ">="},
    {CustomOp::LessOrEqual, "<="},
    {CustomOp::BeginsWith, "beginsWith"},
    {CustomOp::EndsWith, "endsWith"},
    {CustomOp::Contains, "contains"},
    {CustomOp::NotContains, "notContains"},
});

// Whether a cell passes one custom condition (operator, operand text): numbers compare as
// numbers when the trimmed operand reads as one, texts compare lower-cased; "=" and "<>" with
// "*" or "?" in the operand match the Find wildcard; any other operator passes every cell.
bool custom_ok(bool is_number, double number, std::string_view text, std::string_view op, std::string_view operand);

// Recomputes the hidden flags of the data rows of the sheet's AutoFilter from its criteria and
// the cells as they are now; the header row and rows outside the range keep their state.
// Nothing happens for an index past the last sheet or a sheet without an AutoFilter.
void apply_filter(Ctx& c, std::size_t sheet);

// The same for a filter given apart from the sheet's own, such as a table's: its range (header
// row first) and its criteria.
void apply_filter(Ctx& c, std::size_t sheet, const AutoFilter& filter);

}  // namespace quorvane::cmd::data

// Paste arithmetic: a pasted value combined with the value or formula already in the target.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/value.h"
#include "engine/typed/param.h"
#include "model/cell.h"

namespace quorvane::clipboard {

enum class Operation : std::uint8_t { None, Add, Subtract, Multiply, Divide, Other };

// "other" is what any other text means: no arithmetic, the paste's rules for texts, errors and
// pictures still applying.
inline constexpr auto operations = choices<Operation>({
    {Operation::None, "none"},
    {Operation::Add, "add"},
    {Operation::Subtract, "subtract"},
    {Operation::Multiply, "multiply"},
    {Operation::Divide, "divide"},
    {Operation::Other, "other"},
});

// The operation named exactly (letter case included); any other text is Other.
Operation operation_from(std::string_view text);

// The number a value counts as in paste arithmetic; none for errors and non-numeric text.
std::optional<double> paste_number(const Value& v);

// Combines `cell` (holding the pasted value and no formula) with the target cell as it was before
// the paste. `picture` says whether the source or the target holds an in-cell picture; the caller
// drops the pasted picture when it does. Op must not be None.
void apply_operation(Cell& cell, const Cell* target, bool picture, Operation op);

}  // namespace quorvane::clipboard

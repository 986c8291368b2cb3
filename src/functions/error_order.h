// Which error wins when several arguments of a call hold one: the registry's `errors` column.
#pragma once

#include <optional>
#include <string_view>

#include "core/value.h"
#include "functions/fn_spec.h"

namespace quorvane::errors {

// The `errors` text of a row, one letter per argument position, the last one repeating (as the
// lift flags are written); an empty text means the function meets errors in its own reading
// order, left to right, and nothing is checked ahead of it.
//   '.'  read by the function in its turn
//   'f'  read first: an error there (the value, or an array's first error element) is the result
//        before any other argument is looked at
//   'r'  a range: an error given in place of the range is the result; errors among its cells
//        are data the function handles itself
//   'v'  an error there, in the value or among an array's elements, makes the result #VALUE!
// The 'f' positions are checked first, in position order, then the 'r' and 'v' positions.
inline constexpr char in_turn = '.';
inline constexpr char first = 'f';
inline constexpr char range = 'r';
inline constexpr char as_value = 'v';

// The error the rule makes the result of this call, when there is one. Positions beyond the
// arguments given are not checked.
std::optional<CellError> ahead(std::string_view rule, Args args);

// The `errors` text of a registry row, by name (the registry copies it into its rows once).
std::string_view rule_of(std::string_view name);

}  // namespace quorvane::errors

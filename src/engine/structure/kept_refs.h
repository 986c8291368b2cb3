// Formula texts inside markup kept as read that are not yet held as slots (a control's properties
// part): found by the one finder of kept slots, carried through a map, and written back escaped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/structure/sheet_refs.h"

namespace quorvane::structure {

// Every unprefixed attribute `name` of the markup's start tags, its formula through `f`; none when
// nothing changed.
std::optional<std::string> formula_attrs_through(std::string_view markup, std::string_view name, const ExprMap& f);

}  // namespace quorvane::structure

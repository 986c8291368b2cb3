// Formula texts inside markup kept as read: attribute values and element texts read as text,
// carried through a map, and written back escaped.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/structure/sheet_refs.h"

namespace quorvane::structure {

// An attribute value or an element's text as plain text: the five named references and
// character references resolved.
std::string markup_text(std::string_view s);

// Every unprefixed attribute `name` of the markup's start tags, its formula through `f`; none when
// nothing changed.
std::optional<std::string> formula_attrs_through(std::string_view markup, std::string_view name, const ExprMap& f);

}  // namespace quorvane::structure

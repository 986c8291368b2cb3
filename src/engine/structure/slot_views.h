// A sheet's custom views kept as read (`customSheetViews`), held as slots (model/kept/slots.h):
// what a list of views needs beyond one slot through an edit of its sheet's cells.
#pragma once

#include <optional>
#include <string_view>

#include "engine/structure/register.h"
#include "model/kept/slots.h"

namespace quorvane::structure {

// Whether the item is a sheet's list of custom views.
bool is_view_list(const KeptText& item);

// The views through the edit, taken together: a view follows the edited sheet's cells as the
// sheet's own view does, what it names of deleted cells staying on the nearest surviving ones,
// and a cut pasted leaves it where it was. A page break goes quietly with the line it stands after,
// its list's counts kept true and a list left without a break gone. None when a cell the view
// shows has no place left, which takes the list (the edit names it).
std::optional<KeptText> views_carried(const KeptText& item, std::string_view host, const Carry& carry);

}  // namespace quorvane::structure

// The handlers of the view family's rows, one topic per source file; only the family's table
// and its tests name them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::view {

using Outcome = Result<Json, EngineError>;

// sheet_view.cpp
Outcome freeze_panes(Session& s, const Json& p);
// Stores the active sheet's frozen rows and columns (none unfreezes): {"freeze": [rows, cols]}.
Outcome set_freeze(Session& s, std::optional<std::pair<std::uint32_t, std::uint32_t>> freeze);
Outcome freeze_top_row(Session& s, const Json& p);
Outcome freeze_first_column(Session& s, const Json& p);
Outcome unfreeze_panes(Session& s, const Json& p);
// Sets (`on` as a JSON boolean) or toggles one flag of the active sheet: "gridlines", "headings",
// "zeros", "rtl", "printGridlines" or "printHeadings". {"on": value}.
Outcome sheet_flag(Session& s, const Json& p, std::string_view flag);
Outcome gridlines(Session& s, const Json& p);
Outcome headings(Session& s, const Json& p);
Outcome show_zeros(Session& s, const Json& p);
Outcome right_to_left(Session& s, const Json& p);
Outcome print_gridlines(Session& s, const Json& p);
Outcome print_headings(Session& s, const Json& p);
Outcome zoom(Session& s, const Json& p);
Outcome zoom100(Session& s, const Json& p);
Outcome zoom_selection(Session& s, const Json& p);
Outcome formula_bar(Session& s, const Json& p);

// page_layout.cpp
Outcome orientation(Session& s, const Json& p);
Outcome paper(Session& s, const Json& p);
Outcome margins(Session& s, const Json& p);
Outcome print_area(Session& s, const Json& p);
Outcome print_titles(Session& s, const Json& p);
Outcome scale_fit(Session& s, const Json& p);
Outcome breaks(Session& s, const Json& p);

// header_footer.cpp
Outcome header_footer(Session& s, const Json& p);

// theme.cpp
Outcome theme(Session& s, const Json& p);

}  // namespace quorvane::cmd::view

// The handlers of the pivot family's rows, by topic. Each reads the JSON parameters as the
// caller sent them, since one command runs another's handler with parameters it made itself.
#pragma once

#include "engine/command.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::pivot {

using JsonHandler = Reply (*)(Session&, const Json&);

// The id of the first row whose handler is `h`: parameter faults a handler finds are named after
// the command whose handler it is, whichever command ran it.
std::string_view own_id(JsonHandler h);

// Creating (create.cpp, recommend.cpp).
Reply insert_pivot(Session& s, const Json& p);
Reply summarize_table(Session& s, const Json& p);
Reply recommended(Session& s, const Json& p);

// Describing (describe.cpp).
Reply fields(Session& s, const Json& p);
Reply list(Session& s, const Json& p);

// Placing fields and value settings (fields.cpp, values.cpp).
Reply add_field(Session& s, const Json& p);
Reply remove_field(Session& s, const Json& p);
Reply move_field(Session& s, const Json& p);
Reply value_settings(Session& s, const Json& p);
Reply calculated_field(Session& s, const Json& p);

// Layout, totals and style (layout.cpp).
Reply layout(Session& s, const Json& p);
Reply grand_totals(Session& s, const Json& p);
Reply subtotals_adapter(Session& s, const Json& p);

// Items: filtering, sorting, grouping, collapsing (items.cpp).
Reply filter(Session& s, const Json& p);
Reply sort(Session& s, const Json& p);
Reply group(Session& s, const Json& p);
Reply collapse(Session& s, const Json& p);

// Whole pivot tables: refresh, change of source, deletion, charts (lifecycle.cpp, chart.cpp).
Reply refresh(Session& s, const Json& p);
Reply refresh_all(Session& s, const Json& p);
Reply change_source(Session& s, const Json& p);
Reply delete_pivot(Session& s, const Json& p);
Reply insert_pivot_chart(Session& s, const Json& p);

}  // namespace quorvane::cmd::pivot

// The handlers of the data family's rows, by topic: sorting, AutoFilter, duplicates, text to
// columns, validation, outline groups and subtotals. Each works on the active sheet. (Advanced
// filter and consolidation, in advanced_filter.h and consolidate.h, have their rows in the
// what-if family's table.)
#pragma once

#include <cstdint>

#include "core/cell_ref.h"
#include "engine/bus/command.h"

namespace quorvane {
class Params;
class Session;
}  // namespace quorvane

namespace quorvane::cmd::data {

// sort.cpp: {"sorted": block}; "data.sort" without keys asks for the Sort dialog. The block's
// rows are sorted, or its columns.
enum class SortLines : std::uint8_t { Rows, Columns };
Reply sort(Session& s, const Params& p);
Reply sort_ascending(Session& s, const Params& p);
Reply sort_descending(Session& s, const Params& p);

// filter.cpp: turning AutoFilter on and off (or a table's buttons), filtering a column, clearing
// and reapplying. A custom condition's operator (filter_eval.h) is stored as the caller wrote it.
Reply toggle_filter(Session& s, const Params& p);
Reply filter_by(Session& s, const Params& p);
Reply clear_filter(Session& s, const Params& p);
Reply reapply(Session& s, const Params& p);

// duplicates.cpp: {"removed", "remaining"}.
Reply remove_duplicates(Session& s, const Params& p);
// The same on a block the caller found (a table's data rows), with the command's other parameters.
Reply remove_duplicates_in(Session& s, const Params& p, RangeRef block);

// text_columns.cpp
Reply text_to_columns(Session& s, const Params& p);

// validation.cpp and validation_check.cpp
Reply validation(Session& s, const Params& p);
Reply validate_cmd(Session& s, const Params& p);
Reply circle_invalid(Session& s, const Params& p);

// outline.cpp
Reply group(Session& s, const Params& p);
Reply ungroup(Session& s, const Params& p);
Reply hide_detail(Session& s, const Params& p);
Reply show_detail(Session& s, const Params& p);
Reply show_levels(Session& s, const Params& p);

// subtotal.cpp: {"groups"}; one edit however many groups, each summed up by one function.
enum class SubtotalFn : std::uint8_t { Sum, Count, Average, Max, Min, Product };
Reply subtotal(Session& s, const Params& p);

}  // namespace quorvane::cmd::data

// The handlers of the pivot family's rows, by topic, and the typed requests that one command
// hands the work of another: a creation, and a change of the report's form.
#pragma once

#include <array>
#include <span>
#include <optional>
#include <string>
#include <vector>

#include "engine/bus/command.h"
#include "engine/typed/params.h"
#include "json/json.h"
#include "model/features/pivot_table.h"

namespace quorvane {
class Params;
class Session;
}

namespace quorvane::cmd::pivot {

// One entry of an area's field list: a name, or {field, func?, name?, group?}; `shape` says
// which, so that an entry of another kind is refused in the creation's words.
struct FieldEntry {
  enum class Shape : std::uint8_t { Name, Object, Other };
  Shape shape = Shape::Name;
  std::optional<std::string> field;
  std::optional<PivotFunc> func;
  std::optional<std::string> caption;
  std::optional<PivotDateGroup> group;
};

// What a new pivot table is made of: its source text (none: the table or block at the active
// cell), its destination ("new" or none: a new sheet), its name and the fields of the four areas.
struct CreateSpec {
  std::optional<std::string> source;
  std::optional<std::string> destination;
  std::optional<std::string> name;
  std::array<std::vector<FieldEntry>, 4> areas;  // rows, columns, values, filters
  bool replace = false;
};
Reply create(Session& s, const CreateSpec& spec);
// The entries of one area's list: names, objects, or another value (refused when placed). At most
// the first 512 count.
std::vector<FieldEntry> field_entries(std::span<const Params> items);

// A change of the report's form; what is none stays as it is.
struct LayoutChange {
  std::optional<PivotLayout> form;
  std::optional<bool> subtotals_on;
  std::optional<bool> on_top;
  std::optional<std::string> style;
  std::optional<bool> rows_total;
  std::optional<bool> cols_total;
  std::optional<bool> headers;
};

// The id of the row whose handler is `handler`: a creation reports for the creating command,
// whichever command asked for it.
std::string_view own_id(Call handler);

// Needs: a new sheet needs the workbook's structure, a report written on a sheet needs that sheet
// unprotected (so does any change of an existing report, found as the command finds it).
std::vector<NeedsOn> create_needs(const Session& s, const Params& p);
std::vector<NeedsOn> recommend_needs(const Session& s, const Params& p);
std::vector<NeedsOn> pivot_needs(const Session& s, const Params& p);

// Creating (create.cpp, recommend.cpp).
Reply insert_pivot(Session& s, const Params& p);
Reply summarize_table(Session& s, const Params& p);
Reply recommended(Session& s, const Params& p);

// Describing (describe.cpp).
Reply fields(Session& s, const Params& p);
Reply list(Session& s, const Params& p);

// Placing fields and value settings (fields.cpp, values.cpp).
Reply add_field(Session& s, const Params& p);
Reply remove_field(Session& s, const Params& p);
Reply move_field(Session& s, const Params& p);
Reply value_settings(Session& s, const Params& p);
Reply calculated_field(Session& s, const Params& p);

// Layout, totals and style (layout.cpp).
Reply layout(Session& s, const Params& p);
Reply grand_totals(Session& s, const Params& p);
Reply subtotals_adapter(Session& s, const Params& p);

// Items: filtering, sorting, grouping, collapsing (items.cpp).
Reply filter(Session& s, const Params& p);
Reply sort(Session& s, const Params& p);
Reply group(Session& s, const Params& p);
Reply collapse(Session& s, const Params& p);

// Whole pivot tables: refresh, change of source, deletion, charts (lifecycle.cpp, chart.cpp).
Reply refresh(Session& s, const Params& p);
Reply refresh_all(Session& s, const Params& p);
Reply change_source(Session& s, const Params& p);
Reply delete_pivot(Session& s, const Params& p);

}  // namespace quorvane::cmd::pivot

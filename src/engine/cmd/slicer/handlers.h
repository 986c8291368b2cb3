// The slicer family's handlers and the steps they share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/bus/command.h"
#include "model/workbook.h"

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::cmd::slicer {

Reply insert_slicer(Session& s, const Params& p);
Reply slicer_toggle(Session& s, const Params& p);
Reply slicer_select_all(Session& s, const Params& p);
Reply slicer_delete(Session& s, const Params& p);

// A slicer of the active sheet: its place in the sheet's list and its id.
struct SlicerAt {
  std::size_t sheet = 0;
  std::size_t index = 0;
  std::uint32_t id = 0;
};
// The slicer `slicer` names on the active sheet, else the sheet's most recently added one.
Result<SlicerAt, EngineError> find_slicer(const Session& s, const Params& p);

// The sheet's first table of that name, ASCII letter case ignored.
const Table* table_named(const Sheet& sheet, std::string_view name);

// The distinct texts the column's data cells show, in the order first met; texts equal but for
// letter case (full Unicode lower-casing) count once, as first spelled. Empty texts are left out,
// and so is everything when the table or the column is not found.
std::vector<std::string> column_values(const Workbook& wb, std::size_t sheet, std::string_view table,
                                       std::string_view column);

// The sheet column a slicer filters: its table's first column plus the column's place in the
// table; none when the table or the column no longer resolves on the sheet.
std::optional<std::uint32_t> slicer_column(const Sheet& sheet, const Slicer& slicer);

// Writes the slicer's selection as its column's criterion into its table's own AutoFilter (the
// rule the AutoFilter commands follow for a table), which filters the data rows but never the
// total row, and re-filters them. A table without a header row has no filter of its own: then
// the sheet's AutoFilter takes the criterion (made over the table when the sheet has none), and
// the change fails, changing nothing, when that filter does not span the slicer's column.
Result<void, EngineError> reapply_slicer(edit::Ctx& c, std::size_t sheet, std::uint32_t id);
// Removes the criterion a slicer wrote, where reapply_slicer put it, and re-filters; nothing when
// its table or column no longer resolves, or when the sheet's filter does not span its column.
void drop_slicer_criterion(edit::Ctx& c, std::size_t sheet, const Slicer& slicer);

// The refusal when the sheet's AutoFilter lies beside the slicer's column.
inline constexpr std::string_view uncovered_column =
    "The sheet's filter range doesn't include this slicer's column. Clear the filter or widen it to the table first.";

}  // namespace quorvane::cmd::slicer

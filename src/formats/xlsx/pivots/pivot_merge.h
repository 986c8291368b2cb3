// A changed PivotTable's parts made from the model, with what its parts as read held that the
// model does not; and the renumbering of the styles' ids that parts kept as read refer to.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "formats/xlsx/pivots/pivot_cache.h"
#include "model/features/pivot_table.h"

namespace quorvane::pivot_merge {

// A format code to this save's number-format id.
using NumFmtLookup = std::function<std::optional<std::uint32_t>(std::string_view code)>;

// Every value of the attribute `name` (matched by its local name) that reads as a number and
// that `map` gives another for, replaced by it.
std::string renumber(std::string text, std::string_view name,
                     const std::function<std::optional<std::uint32_t>(std::uint32_t)>& map);

// A part's number-format ids that the file's styles define (a built-in id they redefine too)
// given this save's ids for the same codes, and its differential-format indices this save's.
std::string with_save_ids(std::string text, const PivotParts& origin, const NumFmtLookup& lookup,
                          const std::map<std::uint32_t, std::uint32_t>& dxfs);

// The pivotTableDefinition `written` from the model, with the attributes, namespace declarations
// and extension list of the one read that the model does not hold; fields are matched by their
// cache field names, and number formats keep their codes.
std::string table(const std::string& written, const PivotParts& origin, const pivot::Cache& cache,
                  const NumFmtLookup& lookup, const std::map<std::uint32_t, std::uint32_t>& dxfs);

// The same for a pivotCacheDefinition.
std::string cache(const std::string& written, const PivotParts& origin, const NumFmtLookup& lookup);

}  // namespace quorvane::pivot_merge

// AutoFilters between the model and the autoFilter element of worksheets and table parts.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/package/xml.h"
#include "model/features/autofilter.h"
#include "model/style.h"

namespace quorvane {
namespace read {
struct Import;
}

namespace autofilter_file {

// None when the element has no readable ref.
std::optional<AutoFilter> read_autofilter(read::Import& imp, const El& el);
// The autoFilter element, `tail` written after the filter columns; `dxfs` receives the
// differential formats of colour criteria.
std::string autofilter_xml(const RangeRef& range, std::span<const FilterEntry> criteria, std::vector<Style>& dxfs,
                           std::string_view tail = {});

}  // namespace autofilter_file
}  // namespace quorvane

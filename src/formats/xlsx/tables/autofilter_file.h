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
// Per filter column, the attributes of its criterion the model does not hold, as written.
std::vector<std::pair<std::uint32_t, std::string>> criterion_attrs(const El& el);
// The autoFilter element, `tail` written after the filter columns; `dxfs` receives the
// differential formats of colour criteria. With the markup as read of a filter still as read, its
// criteria keep the attributes the file wrote beyond the model. Each of `buttons` inside the range
// hides its column's button, with or without a criterion.
std::string autofilter_xml(const RangeRef& range, std::span<const FilterEntry> criteria, std::vector<Style>& dxfs,
                           std::string_view tail = {}, const AutoFilterMarkup* read = nullptr,
                           std::span<const FilterButton> buttons = {});

}  // namespace autofilter_file
}  // namespace quorvane

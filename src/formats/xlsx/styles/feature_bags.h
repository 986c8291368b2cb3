// Checkbox cell formats: the feature property bag chain that marks them, read and written.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "formats/package/xml.h"

namespace quorvane::feature_bags {

inline constexpr std::string_view ct_bags = "application/vnd.ms-excel.featurepropertybag+xml";

// One flag per complement of the XFComplements bag: whether it leads to a checkbox.
std::vector<bool> checkbox_complements(const El& root);
bool xf_is_checkbox(const El& xf, const std::vector<bool>& flags);
std::string checkbox_part();
std::string checkbox_xf_ext();

}  // namespace quorvane::feature_bags

// Number-format codes of the number commands: menu names, and moving a code by one decimal.
#pragma once

#include <string>
#include <string_view>

#include "core/value.h"

namespace quorvane::cmd::format {

inline constexpr std::string_view accounting_code = R"(_("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_))";
inline constexpr std::string_view comma_code = R"(_(* #,##0.00_);_(* \(#,##0.00\);_(* "-"??_);_(@_))";

// The code of a number-format menu name ("Percentage" gives "0.00%"); any other text, in any
// letter case, is itself the code.
std::string format_code_for(std::string_view name);

// The code with one decimal place more (step +1) or fewer (-1) in every section. A General code
// becomes a fixed code with one more or fewer digits than the value shows.
std::string adjust_decimals(std::string_view code, const Value& value, int step);

}  // namespace quorvane::cmd::format

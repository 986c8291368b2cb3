// Conditional formats between the model and the worksheet's conditionalFormatting elements.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/package/xml.h"
#include "model/features/cond_format.h"
#include "model/style.h"

namespace quorvane {
namespace read {
struct Import;
}

namespace cf_kept {
class ExtensionRules;
}

namespace cf_file {

// One conditionalFormatting element: one record per usable cfRule, appended in document order;
// `rule_of`, when given, receives for each record the place of its cfRule among the element's.
// A read its budget stopped appends nothing more.
void read_cf(read::Import& imp, const El& el, std::vector<CondFormat>& conds,
             std::vector<std::size_t>* rule_of = nullptr);
// The thresholds of a colorScale, dataBar or iconSet element, in document order.
std::vector<CfValueKind> cfvos(const El& parent);
CfValueKind cfvo(const El& el);
// An operator attribute (or none) to the operator; unknown texts give Between.
CfOperator cf_op(std::optional<std::string_view> text);
std::string_view op_name(CfOperator op);

// The cfRule element of one format written with the given priority; `dxfs` receives its style.
std::string cf_rule_xml(const CondFormat& cond, std::uint32_t priority, std::vector<Style>& dxfs);
std::string cfvo_xml(const CfValueKind& kind);
// Every format as its own conditionalFormatting element, priorities renumbered 1, 2, 3, ...
std::string cond_formats_xml(std::span<const CondFormat> conds, std::vector<Style>& dxfs);

}  // namespace cf_file
}  // namespace quorvane

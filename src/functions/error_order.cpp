// The error-order column of the registry, written once per family, and the check it drives.
#include "functions/error_order.h"

#include <array>

namespace quorvane::errors {
namespace {

struct Rule {
  std::string_view name;
  std::string_view errors;
};

// Rules that repeat a cycle after a head for every position a call can have (criteria pairs),
// built as the lift flags of such rows are.
constexpr auto ifs_pairs = lift_pattern("r", "r.");  // SUMIFS(sum_range, range1, criteria1, ...)
constexpr auto count_pairs = lift_pattern("", "r.");  // COUNTIFS(range1, criteria1, ...)
constexpr std::string_view ifs_rule(ifs_pairs.data(), ifs_pairs.size());
constexpr std::string_view count_rule(count_pairs.data(), count_pairs.size());

// One line per family; the rows of a family share its rule.
constexpr Rule rules[] = {
    // Order statistics read the single values they are given (k, quart, x, significance) before
    // the data they scan: LARGE(r, k) with #VALUE! in r and #N/A in k is #N/A.
    {"LARGE", ".f"},
    {"SMALL", ".f"},
    {"PERCENTILE", ".f"},
    {"PERCENTILE.INC", ".f"},
    {"PERCENTILE.EXC", ".f"},
    {"QUARTILE", ".f"},
    {"QUARTILE.INC", ".f"},
    {"QUARTILE.EXC", ".f"},
    {"PERCENTRANK", ".f"},
    {"PERCENTRANK.INC", ".f"},
    {"PERCENTRANK.EXC", ".f"},
    // Least-squares models: an error among the x values, known or new, or in the constant and
    // statistics flags is a bad argument, #VALUE!, whatever its kind; one among the known y
    // values is the result.
    {"TREND", ".v"},
    {"GROWTH", ".v"},
    {"LINEST", ".v"},
    {"LOGEST", ".v"},
    // The z-test reads its x and sigma before the data, as the order statistics do.
    {"Z.TEST", ".f"},
    {"ZTEST", ".f"},
    // Cash flows: any error among the flows of IRR is a bad flow; dated flows read their dates
    // before their amounts, XNPV its rate before both and XIRR its guess before both.
    {"IRR", "v."},
    {"XIRR", "..f"},
    {"XNPV", "f.f"},
    // Conditional aggregation: an error given in place of a range is the result, while errors in
    // the range's cells only fail to match.
    {"SUMIF", "r.r"},
    {"AVERAGEIF", "r.r"},
    {"COUNTIF", "r."},
    {"SUMIFS", ifs_rule},
    {"AVERAGEIFS", ifs_rule},
    {"MAXIFS", ifs_rule},
    {"MINIFS", ifs_rule},
    {"COUNTIFS", count_rule},
};

char letter(std::string_view rule, std::size_t pos) { return rule[pos < rule.size() ? pos : rule.size() - 1]; }

// The error a value holds: its own, or an array's first error element.
std::optional<CellError> held(const Value& v) {
  if (v.is_error()) return v.as_error();
  if (!v.is_array()) return std::nullopt;
  for (const Value& e : v.as_array().data())
    if (e.is_error()) return e.as_error();
  return std::nullopt;
}

}  // namespace

std::optional<CellError> ahead(std::string_view rule, Args args) {
  if (rule.empty()) return std::nullopt;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (letter(rule, i) != first) continue;
    if (auto e = held(args[i].value)) return e;
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    const char c = letter(rule, i);
    const Value& v = args[i].value;
    if (c == range && v.is_error()) return v.as_error();
    if (c == as_value && held(v)) return CellError::Value;
  }
  return std::nullopt;
}

std::string_view rule_of(std::string_view name) {
  for (const Rule& r : rules)
    if (r.name == name) return r.errors;
  return {};
}

}  // namespace quorvane::errors

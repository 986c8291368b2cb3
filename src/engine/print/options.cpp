// Reading print options from command parameters, and the paper table.
#include "engine/print/options.h"

#include <string>

#include "core/text.h"
#include "engine/typed/readers.h"

namespace quorvane::print {
namespace {

struct Paper {
  std::string_view name;  // folded: lower case, no blanks, "-" or "_"
  PaperSize size;
};

constexpr Paper papers[] = {
    {"letter", {612.0f, 792.0f}},       {"usletter", {612.0f, 792.0f}},   {"legal", {612.0f, 1008.0f}},
    {"uslegal", {612.0f, 1008.0f}},     {"tabloid", {792.0f, 1224.0f}},   {"11x17", {792.0f, 1224.0f}},
    {"ledger", {1224.0f, 792.0f}},      {"executive", {522.0f, 756.0f}},  {"a3", {841.89f, 1190.55f}},
    {"a4", {595.28f, 841.89f}},         {"a5", {419.53f, 595.28f}},       {"b4", {708.66f, 1000.63f}},
    {"b5", {498.9f, 708.66f}},
};

}  // namespace

std::optional<PaperSize> known_paper(std::string_view name) {
  std::string folded;
  for (char c : trim(name)) {
    if (c == ' ' || c == '-' || c == '_') continue;
    folded.push_back(ascii_lower(c));
  }
  for (const Paper& p : papers)
    if (p.name == folded) return p.size;
  return std::nullopt;
}

Result<PrintOptions, EngineError> PrintOptions::from_params(const Json& params, std::string_view command) {
  PrintOptions o;
  if (auto sheets = cmd::str_param(params, "sheets")) {
    if (*sheets == "all" || *sheets == "workbook") {
      o.all_sheets = true;
    } else if (*sheets != "active") {
      return Err{cmd::bad(command, "`sheets` must be active or all, not `" + std::string(*sheets) + "`")};
    }
  }
  if (auto range = cmd::str_param(params, "range")) {
    const std::string_view text = trim(*range);
    if (!text.empty()) {
      auto parsed = RangeRef::parse(cmd::split_sheet(text).rest);
      if (!parsed) return Err{cmd::bad(command, "not a range: `" + std::string(text) + "`")};
      o.range = *parsed;
    }
  }
  o.fit_to_page = cmd::bool_param(params, "fitToPage");
  return o;
}

}  // namespace quorvane::print

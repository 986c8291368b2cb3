// The recently used functions: the calls in the formulas the session entered through the cell
// entry command, newest first. The journal is the record of what was entered, so this is the one
// place that reads a command's id from it as data.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/formulas/handlers.h"
#include "engine/bus/session.h"
#include "formula/parser.h"

namespace quorvane::cmd::formulas {
namespace {

// The journal's id of typed cell entry; other commands' entries (ranges, fills, pastes, files)
// do not count.
constexpr std::string_view cell_entry = "cell.set";

// The list stops growing after the entry that brings it to this many names.
constexpr std::size_t enough_names = 10;

}  // namespace

Reply recently_used(Session& s, const Params&) {
  std::vector<std::string> names;
  for (auto it = s.journal.rbegin(); it != s.journal.rend() && names.size() < enough_names; ++it) {
    if (it->id != cell_entry) continue;
    const Json* input = it->params.get("input");
    std::string_view text = input && input->is_string() ? std::string_view(*input->as_string()) : std::string_view();
    while (text.starts_with('=')) text.remove_prefix(1);
    auto tree = parse(text);
    if (!tree) continue;
    for (std::string& name : tree->functions())
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  JsonArray out;
  for (std::string& name : names) out.emplace_back(std::move(name));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::formulas

// The scenario store: a workbook's scenarios (named sets of values for up to 32 cells of one
// sheet) kept as JSON text inside one hidden, workbook-scoped defined name, so that they travel
// with the workbook through files, undo and redo. The stored text is a persistent format.
//
// The name's formula is the list's compact JSON cut into runs of at most 250 characters
// (Unicode scalar values), each run written as a string literal with its double quotes doubled
// (after cutting), the literals joined by "&".
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "json/json.h"
#include "model/workbook.h"

namespace quorvane::whatif {

inline constexpr std::string_view scenario_name = "_zq_scenarios";
inline constexpr std::string_view scenario_comment = "Quorvane Scenario Manager data";
// The stored list may hold at most this many scenarios.
inline constexpr std::size_t scenario_limit = 1'000;
// A stored value nests inside the list, its record and the record's values: three levels of
// the reader's depth limit are taken before the value starts.
inline constexpr std::size_t scenario_value_depth = json_max_depth - 3;

struct Scenario {
  std::string name;
  std::string sheet;     // the sheet's name when the scenario was added
  std::string changing;  // "B2,B3,B4": A1 cells without "$" or sheet
  JsonArray values;      // one per changing cell, any JSON value
  std::string comment;

  bool operator==(const Scenario&) const = default;
};

// The list's compact JSON: records with their keys in field order, strings escaped as the store
// writes them (only the quote, the backslash and control characters), non-ASCII as itself.
std::string scenarios_json(std::span<const Scenario> list);
// The JSON text as the name's formula: quoted runs of 250 characters joined by "&".
std::string quoted_runs(std::string_view json);
// The text inside the literals of a formula; anything between literals is passed over.
std::string unquoted(std::string_view formula);
// A JSON array of records (objects, or arrays of 4 or 5 fields); none when the text is not one.
std::optional<std::vector<Scenario>> read_scenarios(std::string_view json);

// Whether a value nests no deeper than `depth` arrays and objects (a scalar is depth 0);
// walked without recursion.
bool nests_within(const Json& value, std::size_t depth);

// Replaces the stored list: every workbook-scoped name matching the store's name (ASCII case
// ignored) goes, and a fresh hidden one is appended unless the list is empty.
void store_scenarios(Workbook& wb, std::span<const Scenario> list);
// The stored list of the first matching name; empty when there is none or it does not read.
std::vector<Scenario> load_scenarios(const std::vector<DefinedName>& names);

}  // namespace quorvane::whatif

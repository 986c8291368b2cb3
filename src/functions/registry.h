// The function registry: every row of every family, in registration order, found by name.
#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "functions/fn_spec.h"

namespace quorvane {

struct Registry {
  std::vector<FnSpec> rows;                                // registration order
  std::unordered_map<std::string_view, std::size_t> index;  // name -> position of its first row
};

namespace registry {

// The registry, built on the first call (thread-safe) and never changed afterwards.
const Registry& all();

// The row for a function name, or null when there is none. The name is trimmed of Unicode
// white space, its ASCII letters upper-cased and any "_xlfn." / "_xlws." prefixes dropped.
const FnSpec* lookup(std::string_view name);

// The name as lookup normalises it.
std::string normalize_name(std::string_view name);

}  // namespace registry
}  // namespace quorvane

// The command ids nearest to one that names none, offered with the refusal.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane {

// At most three of `ids`, best first: those holding every dotted part of `wanted` (such as
// "sheet" and "insert" in "home.insertSheet"), then those a few edits away, letter case aside.
std::vector<std::string> nearest_ids(std::string_view wanted, std::span<const std::string_view> ids);

}  // namespace quorvane

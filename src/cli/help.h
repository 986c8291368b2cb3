// The help of each subcommand: its usage line, its options and an example.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvane::cli {

// The help text of `subcommand`, ending in a line feed; none for a word that names no subcommand.
std::optional<std::string> subcommand_help(std::string_view subcommand);

// True when the arguments after the subcommand ask for its help ("--help" or "-h" anywhere).
bool asks_for_help(std::span<const std::string> args);

}  // namespace quorvane::cli

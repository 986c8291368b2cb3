// The limits every subcommand accepts: --max-seconds (each step's time budget for calculation)
// and --max-memory (the process's memory budget).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"
#include "core/work_budget.h"

namespace quorvane::cli {

struct Limits {
  double max_seconds = WorkBudget::default_seconds;  // 0: none
};

// The process's limits, as the options set them.
Limits& limits();

// True for the names of the two options.
bool is_limit_option(std::string_view name);

// Applies one of them: "--max-seconds" takes a number of seconds (0 for none), "--max-memory" a
// size in bytes with an optional K, M or G (powers of 1024).
Result<void, std::string> apply_limit_option(std::string_view name, std::string_view value);

// A size such as "512M", "2G" or "1048576"; none when it is not one.
std::optional<std::uint64_t> parse_size(std::string_view text);

}  // namespace quorvane::cli

// The process-wide cache of parsed number formats, keyed by code text.
#pragma once

#include <cstddef>
#include <string_view>

#include "numfmt/number_format.h"

namespace quorvane {

// Holding more than this many codes, the cache is emptied before the next one is added, so it
// never holds more than one past it.
inline constexpr std::size_t format_cache_limit = 4096;

// The parsed form of a code, parsed once and then shared. Safe to call from any thread.
NumberFormat cached_number_format(std::string_view code);

// How many codes the cache holds now.
std::size_t format_cache_size();

}  // namespace quorvane

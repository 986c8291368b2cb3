// "data.textToColumns": splitting one column of texts into pieces entered as typed input.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "engine/engine_error.h"
#include "json/json.h"

namespace quorvane {
class Session;
}

namespace quorvane::cmd::data {

// The pieces of a text cut at the delimiters outside quoted parts: a doubled qualifier inside
// quotes stands for one, other qualifiers are dropped; with `merge`, a delimiter right after
// another one (nothing added since) is skipped. The last piece is always produced, untrimmed.
std::vector<std::string> split_delimited(std::string_view text, std::span<const char32_t> delimiters, bool merge,
                                         char32_t qualifier);
// The pieces between the character positions (absolute, in the order given; those at or past
// the end dropped), each trimmed; a pair of positions out of order gives an empty piece.
std::vector<std::string> split_fixed(std::string_view text, std::span<const std::uint64_t> positions);

}  // namespace quorvane::cmd::data

// Rendering a non-negative number through a number section: placeholders, grouping, exponents, fractions.
#pragma once

#include <cstddef>
#include <memory_resource>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numfmt/number_format.h"
#include "numfmt/render/out.h"

namespace quorvane {

// Which fraction a code without a fixed denominator shows: the last convergent of the value's
// continued fraction whose denominator fits (a cell's display), or the fraction among those that
// fit that lies closest to the value (the TEXT function).
enum class FractionChoice : bool { LastConvergent, Closest };

// Renders |x| (after percent and scaling) through a section of kind Number.
Out render_number(const Section& section, double x, FractionChoice choice = FractionChoice::LastConvergent);

// Positions in [begin, end) that hold digit placeholders, in order.
std::pmr::vector<std::size_t> digit_indices(std::span<const FmtTok> tokens, std::size_t begin, std::size_t end,
                                            std::pmr::memory_resource* mem = std::pmr::get_default_resource());

enum class Grouping : bool { None, Thousands };
enum class ShowZero : bool { No, Yes };

// Fills integer placeholders right-aligned with `digits`; the leftmost takes every digit left over.
void fill_int(std::span<const FmtTok> tokens, std::span<const std::size_t> positions, std::string_view digits,
              Grouping grouping, ShowZero show_zero, std::span<std::string> outputs);

enum class Blank : bool { Remove, Spaces };

// Blanks [begin, end): literals, placeholders, the bar and a fixed denominator turn into
// spaces (one per character) or vanish.
void blank_range(std::span<const FmtTok> tokens, std::size_t begin, std::size_t end, Blank how,
                 std::span<std::string> outputs, std::span<std::optional<std::string>> replacements);

}  // namespace quorvane

// Header and footer texts in their code language: splitting a text into its left, centre and
// right sections, joining them again, and turning typed field names into codes.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvane::print {

// Texts longer than this many characters (code points) are read only up to it.
inline constexpr std::size_t max_header_footer_read = 10'000;

// The first `count` code points of a UTF-8 text (an ill-formed sequence counts as one).
std::string_view first_chars(std::string_view text, std::size_t count);

// The left, centre and right sections of a header or footer text, still in the code language
// but without the section markers &L, &C and &R. Text before any marker is the centre's; a
// marker naming a section already used appends to it; font specifications (&"...") stay whole;
// a lone "&" at the end is dropped. Never fails.
std::array<std::string, 3> split_header_footer(std::string_view text);

// "&L" + left, "&C" + centre, "&R" + right, each only when that section is not empty.
std::string join_header_footer(const std::array<std::string, 3>& sections);

// The typed text with field names ("&[Page]", "&[Pages]", "&[Date]", "&[Time]", "&[Path]",
// "&[File]", "&[Tab]", "&[Picture]"; letter case counts) turned into their codes; "&&" stays,
// a lone "&" at the very end becomes "&&", and any other "&" passes through. Never fails.
std::string fields_to_codes(std::string_view text);

}  // namespace quorvane::print

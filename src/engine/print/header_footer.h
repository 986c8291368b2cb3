// Header and footer texts in their code language: splitting a text into its left, centre and
// right sections, joining them again, and turning typed field names into codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/text.h"

namespace quorvane {
struct Workbook;
}

namespace quorvane::print {

// Texts longer than this many characters (code points) are read only up to it.
inline constexpr std::size_t max_header_footer_read = 10'000;

// Header and footer texts are cut with the shared cutter.
using quorvane::first_chars;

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

// One expanded section. Its style is the one in force when the section's text ends, wherever
// the codes stood in it.
struct HfSection {
  std::string text;
  std::optional<float> size;  // points, 1 to 409; none without a size code
  bool bold = false;
  bool italic = false;
};

// What the field codes show on one printed page.
struct HfContext {
  std::string sheet_name;  // &A
  std::string file_name;   // &F: the document's display title
  std::string path_text;   // &Z: empty without a path
  std::string date_text;   // &D
  std::string time_text;   // &T
  std::int64_t page_number = 1;  // &P
  std::uint64_t page_count = 1;  // &N
};

// The left, centre and right sections of a header or footer text on one page: fields filled
// in, font changes collected (&B, &I, &"font,style", &nn), colours (&K) and other codes dropped.
// Never fails.
std::array<HfSection, 3> expand_header_footer(std::string_view text, const HfContext& context);

// The texts &D and &T show: the clock's date ("m/d/yyyy") and time ("h:mm AM/PM"), read once,
// as UTC, and formatted in the workbook's date system.
std::pair<std::string, std::string> hf_date_time(const Workbook& wb);

}  // namespace quorvane::print

// The options of one print, export or preview run, and the paper sizes the printer knows.
#pragma once

#include <optional>
#include <string_view>
#include <utility>

#include "core/cell_ref.h"
#include "engine/typed/param.h"
#include "model/features/print_settings.h"

namespace quorvane::print {

// What the print commands read into these is theirs to say; the printer takes the options as
// given.
struct PrintOptions {
  std::optional<RangeRef> range;      // replaces the print area of the sheet it applies to
  bool all_sheets = false;            // every visible sheet instead of the active one
  std::optional<bool> fit_to_page;    // none: the sheet's own fit setting applies
};

// The words a page orientation is written with: every command that sets one takes these.
inline constexpr auto page_orientations =
    choices<Orientation>({{Orientation::Portrait, "portrait"}, {Orientation::Landscape, "landscape"}});

// A paper size in points, width by height, as the table stores it (portrait, but for Ledger).
struct PaperSize {
  float width = 0;
  float height = 0;
};

// The size of a paper name, compared trimmed, in ASCII lower case and without spaces, "-" and
// "_" ("US Letter", "a4", "11 x 17"); none for a name the table does not hold.
std::optional<PaperSize> known_paper(std::string_view name);

// The paper names of that table as a page setup takes them; compared the same way, so that a
// name it accepts always has a size.
inline constexpr std::string_view paper_names[] = {"Letter",    "US Letter", "Legal", "US Legal", "Tabloid",
                                                   "11x17",     "Ledger",    "Executive", "A3",   "A4",
                                                   "A5",        "B4",        "B5"};

}  // namespace quorvane::print

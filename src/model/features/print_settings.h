// PrintSettings: a sheet's page setup, with Orientation.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "json/json.h"
#include "model/kept/kept.h"

namespace quorvane {

enum class Orientation : std::uint8_t { Portrait, Landscape };

std::span<const std::string_view> json_variant_names(Orientation);

// What a file's page setup held beside the record: when the file named a paper by a code the
// record has no name for, that code; and the page-setup attributes the record does not hold (black
// and white, draft, first page number, page order, a paper's own dimensions, ...), as written.
struct PageSetupMarkup {
  std::optional<std::uint32_t> paper_code;
  std::string attrs;  // attribute text, escaped, each with a leading space
};

// What a page setup element says of the page: the fields a sheet read without one is compared by.
struct PageFields {
  Orientation orientation = Orientation::Portrait;
  std::string paper = "Letter";
  std::uint16_t scale = 100;
  std::optional<std::pair<std::uint16_t, std::uint16_t>> fit_to;
  bool operator==(const PageFields&) const = default;
};

// Default-constructed, the page setup of a new sheet. The record keeps any numbers it is given;
// the commands and the printer clamp and order what they use.
struct PrintSettings {
  Orientation orientation = Orientation::Portrait;
  std::string paper = "Letter";
  // Left, right, top, bottom, header and footer, in inches.
  std::array<float, 6> margins = {0.7f, 0.7f, 0.75f, 0.75f, 0.3f, 0.3f};
  // The blocks to be printed, each starting a new page, in order; empty when no print area is set.
  std::vector<RangeRef> print_areas;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> title_rows;  // first and last row
  std::optional<std::pair<std::uint32_t, std::uint32_t>> title_cols;  // first and last column
  std::uint16_t scale = 100;                                          // percent, when fit_to is none
  std::optional<std::pair<std::uint16_t, std::uint16_t>> fit_to;      // pages wide, pages tall; 0 is free
  bool gridlines = false;
  bool headings = false;
  bool center_h = false;
  bool center_v = false;
  std::string header;  // page header codes ("&L&A&RPage &P of &N")
  std::string footer;
  std::vector<std::uint32_t> row_breaks;  // first row of each new page
  std::vector<std::uint32_t> col_breaks;
  bool different_first = false;
  bool different_odd_even = false;
  std::string first_header;
  std::string first_footer;
  std::string even_header;
  std::string even_footer;
  bool hf_scale_with_doc = true;
  bool hf_align_with_margins = true;

  // What the file wrote beside the record, each a kept item (model/kept/kept.h). The page setup as
  // read, beside the paper it was read as: the paper code and the dimensions go with that paper,
  // the other attributes stay whatever the paper.
  Kept<std::string, PageSetupMarkup> kept_page_setup;
  // The file gave the sheet no page setup element, so readers print it on their own default paper:
  // left out again while orientation, paper and scaling are as read and no command set them.
  Kept<PageFields, Absent> absent_page_setup;
  // Likewise no margins: readers lay the pages out with their own while the margins are as read.
  Kept<std::array<float, 6>, Absent> absent_margins;
  // A print area, or print titles, whose text named no cells ("#N/A", "'S'!#REF!"), as read beside
  // the sheet then having none (true): written back while it still has none and no command set any.
  Kept<bool, std::string> kept_print_area;
  Kept<bool, std::string> kept_print_titles;

  static PrintSettings defaults() { return PrintSettings{}; }

  PageFields page_fields() const { return PageFields{orientation, paper, scale, fit_to}; }
  // The setters of the page and the margins, which the commands write through: each ends what the
  // file's missing element said, so the sheet is saved with the element the command set.
  void set_orientation(Orientation o) {
    orientation = o;
    absent_page_setup.end();
  }
  void set_paper(std::string name) {
    paper = std::move(name);
    absent_page_setup.end();
  }
  // A scale in percent; it replaces any fitting to pages.
  void set_scale(std::uint16_t percent) {
    scale = percent;
    fit_to.reset();
    absent_page_setup.end();
  }
  void set_fit_to(std::optional<std::pair<std::uint16_t, std::uint16_t>> pages) {
    fit_to = pages;
    absent_page_setup.end();
  }
  void set_margin(std::size_t i, float inches) {
    margins[i] = inches;
    absent_margins.end();
  }
  void set_margins(const std::array<float, 6>& m) {
    margins = m;
    absent_margins.end();
  }
  // The print areas (none clears them) and the print titles (rows and columns, each none to clear):
  // each ends what the file's text naming no cells said of them.
  void set_print_areas(std::vector<RangeRef> areas) {
    print_areas = std::move(areas);
    kept_print_area.end();
  }
  void set_print_titles(std::optional<std::pair<std::uint32_t, std::uint32_t>> rows,
                        std::optional<std::pair<std::uint32_t, std::uint32_t>> cols) {
    title_rows = rows;
    title_cols = cols;
    kept_print_titles.end();
  }
  // Whether any of the six header and footer texts is set; the two flags do not count.
  bool has_header_footer() const;
  // Whether a header or footer text shows a picture (the code "&G").
  bool has_picture_code() const;

  bool operator==(const PrintSettings&) const = default;
};

// The value form carries each margin as the 64-bit number of its 32-bit value (0.7 shows as
// 0.699999988079071); the file form writes the shortest 32-bit text (0.7).
// The value form holds the first print area as "print_area" (null when none), as it always did,
// and the others, when there are more, as "more_print_areas".
JsonStatus read_json(JsonReader& r, PrintSettings& out);
void write_json(JsonWriter& w, const PrintSettings& p);
Json to_json(const PrintSettings& p);

}  // namespace quorvane

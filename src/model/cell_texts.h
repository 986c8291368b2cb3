// Cell texts held to the most a cell holds: what every road into the model cuts, and the warning
// that names the cells it cut.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "model/sheet.h"

namespace quorvane {

// The most characters a cell's text holds, counted as the desktop application counts them: in
// UTF-16 code units, so a character outside the Basic Multilingual Plane counts twice. Readers of
// every workbook format, and entries, hold texts to it.
inline constexpr std::size_t max_cell_units = 32'767;

// The text cut to max_cell_units units, never within a character; none when it holds no more. A
// text of at most 32,767 bytes is never counted (no character takes more units than bytes).
std::optional<std::string_view> cut_cell_text(std::string_view text);

// The cells whose texts were cut, for one warning: how many, the first few and the longest.
struct CutTexts {
  static constexpr std::size_t named = 3;

  std::uint64_t count = 0;
  std::vector<CellRef> first;   // at most `named`, in the order cut
  std::uint64_t longest = 0;    // units of the longest text cut

  void add(CellRef at, std::uint64_t chars);
  bool empty() const { return count == 0; }
  // Lengths in units, which the desktop application calls characters: "the text of A1 (40000
  // characters) was cut to the 32,767 characters a cell holds", or for
  // several "the texts of 5 cells (A1, B2, C3, ...; the longest 40000 characters) were cut ...",
  // after "sheet "S": " when a sheet is named.
  std::string warning(std::optional<std::string_view> sheet) const;
};

// Cuts the text of the cell at (row, col) when it is too long, noting it in `cut`.
void cut_cell_text_at(Sheet& sheet, CellRef at, CutTexts& cut);

// The texts cut so far, by the text object each cut: the original (held, so that its address
// stays its own) and its cut text, which every cell that held the original shares.
using CutShared =
    std::unordered_map<const std::string*, std::pair<std::shared_ptr<const std::string>, std::shared_ptr<const std::string>>>;

// Cuts every text of the sheet's cells that is too long (a formula's cached result too). Cells
// holding one text object hold one cut text after it, recorded in `shared` (which may come with
// the cuts of other sheets), so a long text many cells share costs one copy, and a reader that
// keeps something beside a text object (its formatted runs) finds the object's cut.
CutTexts cut_sheet_texts(Sheet& sheet, CutShared& shared);
CutTexts cut_sheet_texts(Sheet& sheet);

}  // namespace quorvane

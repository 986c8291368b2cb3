// The paste of the internal clipboard's block: composing every pasted cell by kind, with
// arithmetic, skipped blanks, transposing, links, tiling, and the move of cut cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/cell_ref.h"
#include "core/result.h"
#include "engine/clipboard/arith.h"
#include "engine/engine_error.h"
#include "engine/typed/param.h"

namespace quorvane {
struct Clipboard;
namespace edit {
class Ctx;
}
}  // namespace quorvane

namespace quorvane::clipboard {

enum class What : std::uint8_t {
  All,
  Formulas,
  Values,
  Formats,
  Comments,
  Validation,
  AllExceptBorders,
  ColumnWidths,
  FormulasAndNumberFormats,
  ValuesAndNumberFormats,
};

// What each word of Paste Special pastes; "notes" is "comments".
inline constexpr auto paste_kinds = choices<What>({
    {What::All, "all"},
    {What::Formulas, "formulas"},
    {What::Values, "values"},
    {What::Formats, "formats"},
    {What::Comments, "comments"},
    {What::Comments, "notes"},
    {What::Validation, "validation"},
    {What::AllExceptBorders, "allExceptBorders"},
    {What::ColumnWidths, "columnWidths"},
    {What::FormulasAndNumberFormats, "formulasAndNumberFormats"},
    {What::ValuesAndNumberFormats, "valuesAndNumberFormats"},
});

// The kind named exactly (letter case included). None for other texts.
std::optional<What> what_from(std::string_view text);

// An area that every position of which gets written (links, arithmetic) is refused above this.
inline constexpr std::uint64_t max_written_area = 4'000'000;

struct PastePlan {
  What what = What::All;
  Operation op = Operation::None;
  bool skip_blanks = false;
  bool transpose = false;
  bool link = false;
  std::size_t target_sheet = 0;
  CellRef anchor;
  std::uint32_t row_tiles = 1;
  std::uint32_t col_tiles = 1;
  bool same_doc = true;  // the clipboard came from the document being edited
  bool move = false;     // cut cells are taken from the live source and every formula follows them
  // Visits every position of the block instead of only those where something is stored; the
  // outcome is the same, so only tests that check the bounded walk set it.
  bool visit_all = false;
};

// The block's height and width at the target (swapped when transposing).
std::pair<std::uint32_t, std::uint32_t> block_size(const Clipboard& clip, bool transpose);

// The edit body of a paste: writes the target sheet of the context, records the changed cells and
// stores the selection of the pasted area. Fails with invalid parameters "range too large" when
// every position must be written and the area passes max_written_area, before anything changes.
Result<void, EngineError> paste_block(edit::Ctx& ctx, const Clipboard& clip, const PastePlan& plan);

// The refusal of a move whose target block would pass the last row or column; none when it fits.
std::optional<std::string> move_refusal(const Clipboard& clip, const PastePlan& plan);

}  // namespace quorvane::clipboard

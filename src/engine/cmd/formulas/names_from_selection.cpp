// Create from Selection: the labels at the edges of a block become workbook names of the row or
// column of data beside them.
#include "engine/cmd/formulas/handlers.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "engine/cmd/formulas/formulas.h"
#include "engine/bus/services.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"
#include "formula/printer.h"

namespace quorvane::cmd::formulas {
namespace {


// Turns the labels along a block's edges into workbook names for the data beside them. The handler
// cuts the label edges off the block, then collects a name and a range text for each usable label.
// Pairs whose name is taken are set aside unless replacing was asked for, and the rest go in with
// one edit. Cells are only read, before that edit; the reply gives the number written and the
// names skipped.
struct Pair {
  std::string name;
  std::string formula;
};

// The text the cell shows (an error as its text), trimmed, every character but letters, digits
// and "." made "_", and "_" put in front when that alone is not yet a name; none when no name
// comes of it.
std::optional<std::string> label_name(const Sheet& sheet, std::uint32_t row, std::uint32_t col) {
  const Value v = sheet.value(row, col);
  std::string text;
  if (v.is_error()) {
    text = std::string(cell_error_text(v.as_error()));
  } else if (auto t = v.to_text()) {
    text = std::move(*t);
  }
  std::string name;
  // Goes by code point, not byte, so a multi-byte symbol becomes a single "_". Runs are not
  // merged: "Net sales (EUR)" gives "Net_sales__EUR_".
  for (const char32_t c : CodePoints(trim(text))) {
    if (is_alphabetic(c) || is_numeric(c) || c == U'.')
      utf8_append(name, c);
    else
      name += '_';
  }
  // The empty check keeps a blank label from becoming "_". The test after it drops a name that the
  // prefix could not mend.
  if (!name.empty() && !valid_name(name)) name.insert(name.begin(), '_');
  if (!valid_name(name)) return std::nullopt;
  return name;
}

std::string absolute_cell(std::uint32_t row, std::uint32_t col) {
  return "$" + col_to_letters(col) + "$" + std::to_string(row + 1);
}

}  // namespace

Reply create_from_selection(Session& s, const Params& p) {
  auto block = active_block(s, p, Pick::First);
  if (!block) return Err{block.error()};
  auto d = s.doc();
  if (!d) return Err{d.error()};
  const Workbook& wb = *(*d)->wb;
  if (wb.active_sheet >= wb.sheets.size()) return Err{EngineError::no_workbook()};
  const Sheet& sheet = wb.sheet(wb.active_sheet);
  const bool top = p.flag("top").value_or(true);
  const bool left = p.flag("left").value_or(false);
  const bool bottom = p.flag("bottom").value_or(false);
  const bool right = p.flag("right").value_or(false);
  const bool replace = p.flag("replace").value_or(false);

  // Signed 64-bit, so taking an edge off row or column 0 gives -1 instead of wrapping round.
  const std::int64_t r0 = block->start.row, r1 = block->end.row, c0 = block->start.col, c1 = block->end.col;
  const std::int64_t first_row = r0 + (top ? 1 : 0), last_row = std::max<std::int64_t>(0, r1 - (bottom ? 1 : 0));
  const std::int64_t first_col = c0 + (left ? 1 : 0), last_col = std::max<std::int64_t>(0, c1 - (right ? 1 : 0));
  const std::string prefix = quote_sheet(sheet.name) + "!";

  std::vector<Pair> pairs;
  // Rows 0 to 4 with top and bottom labels leave rows 1 to 3 as data. A first index past the last
  // means no data is left, and no pair is made.
  if (first_row <= last_row && first_col <= last_col) {
    const auto fr = static_cast<std::uint32_t>(first_row), lr = static_cast<std::uint32_t>(last_row);
    const auto fc = static_cast<std::uint32_t>(first_col), lc = static_cast<std::uint32_t>(last_col);
    auto add = [&](std::uint32_t label_row, std::uint32_t label_col, std::string range) {
      if (auto name = label_name(sheet, label_row, label_col)) pairs.push_back(Pair{std::move(*name), prefix + range});
    };
    auto column_data = [&](std::uint32_t col) { return absolute_cell(fr, col) + ":" + absolute_cell(lr, col); };
    auto row_data = [&](std::uint32_t row) { return absolute_cell(row, fc) + ":" + absolute_cell(row, lc); };
    // The loops cover the data area only, so corners between two label edges name nothing: for
    // A1:C4 with top and left, B1 names $B$2:$B$4, A2 names $B$2:$C$2, and A1 is passed over.
    if (top)
      for (std::uint32_t col = fc; col <= lc; ++col) add(block->start.row, col, column_data(col));
    if (bottom)
      for (std::uint32_t col = fc; col <= lc; ++col) add(block->end.row, col, column_data(col));
    if (left)
      for (std::uint32_t row = fr; row <= lr; ++row) add(row, block->start.col, row_data(row));
    if (right)
      for (std::uint32_t row = fr; row <= lr; ++row) add(row, block->end.col, row_data(row));
  }

  JsonArray skipped;
  std::vector<Pair> written;
  for (Pair& pair : pairs) {
    // A sheet's own name of the same text is no clash; only workbook names are compared, ignoring
    // ASCII case.
    const bool exists = std::any_of(wb.names.begin(), wb.names.end(), [&](const DefinedName& n) {
      return !n.scope && iequals_ascii(n.name, pair.name);
    });
    if (exists && !replace)
      skipped.push_back(Json(pair.name));
    else
      written.push_back(std::move(pair));
  }

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    for (const Pair& pair : written) {
      // Removing before adding keeps one workbook name per text. When two labels give the same
      // name the later pair wins, in the order top, bottom, left, right.
      std::erase_if(c.wb.names, [&](const DefinedName& n) { return !n.scope && iequals_ascii(n.name, pair.name); });
      c.wb.names.push_back(DefinedName{pair.name, std::nullopt, pair.formula, std::string(), false});
    }
    // Formulas anywhere may use these names, and no cell is marked as changed here.
    c.full_recalc = true;
    return {};
  });
  if (!done) return Err{done.error()};
  JsonObject out;
  out.set("created", Json(static_cast<std::uint64_t>(written.size())));
  out.set("skipped", Json(std::move(skipped)));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::formulas

// Import: the value of a finished cell, and rows written with their repeats and spans.
#include "formats/ods/ods_import.h"

#include <algorithm>
#include <utility>

#include "core/text.h"
#include "formats/ods/ods_values.h"

namespace quorvane::ods {
namespace {

// Turns each finished cell into a value and each finished row into sheet cells and merges.
// end_cell takes the value from cell_value, cuts long text and queues the cell in row_; end_row
// passes the queue to write_row, which multiplies it by the repeats, and end_table moves the sheet
// into the workbook. The running totals span all sheets of the file, and next_row_ stays on the
// row's first line until write_row is done, since both the cut records and the writing read it.
constexpr std::string_view limit_text =
    "ODS expands beyond the import limit (1 million cells, 100000 merges or 64 MiB of text)";
// Indexed by Format, so the order must follow that enum: Format::Date is 1 and picks "yyyy-mm-dd".
constexpr std::string_view format_codes[] = {"0.00%", "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss.000", "[h]:mm:ss.000"};

}  // namespace

// Derives a style from style 0 on first use and keeps its id in formats_, so a thousand date cells
// share one style.
StyleId Import::format_style(Format f) {
  auto& slot = formats_[static_cast<std::size_t>(f)];
  if (!slot) {
    const std::string_view code = format_codes[static_cast<std::size_t>(f)];
    slot = workbook_.styles.derive(0, [&](Style& s) { s.num_fmt = NumFmt(code); });
  }
  return *slot;
}

// Prefers the displayed text, then the raw value, then a marker. A float cell with value "abc" and
// the paragraph "n/a" becomes the text "n/a"; without the paragraph it becomes "abc".
Cell Import::fallback() {
  report_.warn(fallback_warning);
  const CellDraft& c = cell_;
  if (!c.text.empty()) return Cell(Value::text(c.text));
  if (!c.has_value)
    return Cell(Value::text(c.has_formula ? "[Unavailable ODS formula result]" : "[Unsupported ODS value]"));
  return Cell(Value::text(c.value));
}

// A branch returns only when it has a usable value; otherwise control drops out of the chain to
// the fallback at the end. An unknown type takes the same way, as does a float such as "1,5",
// which parse_number refuses.
Cell Import::cell_value() {
  const CellDraft& c = cell_;
  if (!c.has_value_type) {
    if (c.has_formula) return fallback();
    return c.text.empty() ? Cell() : Cell(Value::text(c.text));
  }
  const std::string_view type = c.value_type;
  if (type == "void") {
    if (!c.has_formula) return Cell();
  } else if (type == "float" || type == "currency" || type == "percentage") {
    if (c.has_value) {
      if (const auto x = parse_number(c.value)) {
        if (type == "percentage") return Cell(Value::number(*x), format_style(Format::Percent));
        return Cell(Value::number(*x));
      }
    }
  } else if (type == "date") {
    if (c.has_value) {
      // "2024-03-01T12:00:00" gives that day's serial plus 0.5 and the DateTime format; without
      // the "T" part the serial is whole and gets Date.
      if (const auto d = parse_date(c.value))
        return Cell(Value::number(d->serial), format_style(d->has_time ? Format::DateTime : Format::Date));
    }
  } else if (type == "time") {
    if (c.has_value) {
      if (const auto days = parse_duration(c.value)) return Cell(Value::number(*days), format_style(Format::Duration));
    }
  } else if (type == "string") {
    // The value attribute wins over the paragraphs, even when they differ.
    if (c.has_value) return Cell(Value::text(c.value));
    // A formula cell that kept no paragraph has no saved result at all.
    if (c.paragraphs > 0 || !c.has_formula) return Cell(Value::text(c.text));
  } else if (type == "boolean") {
    if (c.has_value && (c.value == "true" || c.value == "1")) return Cell(Value::boolean(true));
    if (c.has_value && (c.value == "false" || c.value == "0")) return Cell(Value::boolean(false));
  }
  return fallback();
}

Result<void, IoError> Import::end_cell() {
  CellDraft& c = cell_;
  c.in_para = false;
  Cell cell = cell_value();
  // A blank cell with a span must still be queued, or its merge would be lost.
  const bool spans = !c.covered && (c.cols_spanned > 1 || c.rows_spanned > 1);
  // Summed in 64 bits so that a large repeat count cannot wrap round and pass the width check.
  const std::uint64_t end_col = std::uint64_t{row_.next_col} + c.cols_repeated;
  if (cell.is_blank() && !spans) {
    // Runs of empty cells cost nothing, and may run off the sheet's right edge.
    row_.next_col = static_cast<std::uint32_t>(std::min<std::uint64_t>(end_col, Sheet::col_limit));
    return {};
  }
  if (end_col > Sheet::col_limit) return Err{IoError::too_large("ODS row exceeds worksheet width")};
  std::uint64_t text_bytes = 0;
  if (cell.value.is_text()) {
    // A row is held until it ends, so its text counts against the file's limit already: each
    // cell will be written at least once. The text counts as collected, before its cut.
    text_bytes = cell.value.as_text().size();
    // Counted once here whatever the repeats; write_row adds the multiplied amount to text_total_,
    // so this sum must not be added there as well.
    row_.text_bytes += text_bytes;
    if (text_total_ + row_.text_bytes > max_text_total) return Err{IoError::too_large(std::string(limit_text))};
    // Cut here, not after the read, so that the warning names the whole length of a text longer
    // than what is collected of a cell.
    const std::string& text = cell.value.as_text();
    // units_past belongs to the collected paragraphs, so it counts only if the value is that text
    // and not, say, the value attribute.
    const std::uint64_t past = c.units_past > 0 && text == c.text ? c.units_past : 0;
    // UTF-8 never takes fewer bytes than UTF-16 takes units, so a text within the limit in bytes
    // needs no counting.
    if (past > 0 || text.size() > max_cell_units) {
      if (const std::uint64_t units = utf16_length(text) + past; units > max_cell_units) {
        cut_.add(CellRef{next_row_, row_.next_col}, units);
        // `text` refers into cell.value: the shortened value is built from it first, and it must
        // not be used after this assignment.
        cell.value = Value::text(first_utf16_units(text, max_cell_units));
      }
    }
  }
  row_.cells.push_back(RepeatedCell{std::move(cell), row_.next_col, c.cols_repeated,
                                    c.covered ? 1u : c.cols_spanned, c.covered ? 1u : c.rows_spanned, text_bytes});
  row_.next_col = static_cast<std::uint32_t>(end_col);
  return {};
}

Result<void, IoError> Import::end_row() {
  const std::uint64_t end_row = std::uint64_t{next_row_} + row_.rows_repeated;
  // Rows holding nothing but blank, unspanned cells queue nothing, so a long empty tail is clamped
  // to the sheet's height instead of refused.
  if (row_.cells.empty()) {
    next_row_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(end_row, Sheet::row_limit));
    return {};
  }
  if (end_row > Sheet::row_limit) return Err{IoError::too_large("ODS exceeds worksheet height")};
  if (auto r = write_row(); !r) return r;
  next_row_ = static_cast<std::uint32_t>(end_row);
  return {};
}

Result<void, IoError> Import::write_row() {
  // Both counts are bounded by now: the row fits the sheet's height and each run its width.
  const std::uint64_t rows = row_.rows_repeated;
  const std::uint32_t first_row = next_row_;
  for (RepeatedCell& rc : row_.cells) {
    const std::uint64_t cols = rc.cols_repeated;
    // A cell repeated 3 times across in a row repeated 4 times makes 12 copies, and its text
    // counts 12 times. The totals are tested before the loops below, so a huge repeat fails
    // without being written out.
    const std::uint64_t copies = cols * rows;
    const bool merged = rc.cols_spanned > 1 || rc.rows_spanned > 1;
    const Value& v = rc.cell.value;
    if (!v.is_empty()) {
      cells_total_ += copies;
      if (v.is_text()) text_total_ += copies * rc.text_bytes;
    }
    if (merged) merges_total_ += copies;
    if (cells_total_ > max_cells || merges_total_ > max_merges || text_total_ > max_text_total)
      return Err{IoError::too_large(std::string(limit_text))};
    // Inclusive: column 2, unrepeated and spanning 3, ends at 2 + 1 - 1 + 3 - 1 = 4.
    const std::uint64_t last_col = rc.col + cols - 1 + rc.cols_spanned - 1;
    const std::uint64_t last_row = first_row + rows - 1 + rc.rows_spanned - 1;
    if (last_col > CellRef::max_col || last_row > CellRef::max_row)
      return Err{IoError::too_large("ODS merged cell exceeds worksheet bounds")};
    // Repeating along the direction of the span would overlap: from column 0, span 2 repeated 3
    // times gives 0-1, 1-2 and 2-3. A span across with repeats down is fine, one merge per row.
    if ((rc.cols_spanned > 1 && cols > 1) || (rc.rows_spanned > 1 && rows > 1))
      return Err{IoError::invalid("repeated ODS cells have overlapping merges")};
    const bool blank = rc.cell.is_blank();
    const auto row_end = static_cast<std::uint32_t>(first_row + rows);
    const auto col_end = static_cast<std::uint32_t>(rc.col + cols);
    // A single plain cell can be moved; the loops below have to copy, as the same cell is written
    // again.
    if (copies == 1 && !merged) {
      if (!blank) sheet_->cells.set(first_row, rc.col, std::move(rc.cell));
      continue;
    }
    for (std::uint32_t r = first_row; r < row_end; ++r) {
      for (std::uint32_t col = rc.col; col < col_end; ++col) {
        if (!blank) sheet_->cells.set(r, col, rc.cell);
        if (merged) sheet_->merges.emplace_back(r, col, r + rc.rows_spanned - 1, col + rc.cols_spanned - 1);
      }
    }
  }
  return {};
}

// The warning needs the sheet's name, so it comes before the move. The cut records start afresh
// for the next table, and sheet_ is reset because a moved-from optional still holds a value.
void Import::end_table() {
  if (!cut_.empty()) report_.warn(cut_.warning(sheet_->name));
  cut_ = CutTexts();
  workbook_.sheets.push_back(Workbook::share(std::move(*sheet_)));
  sheet_.reset();
}

}  // namespace quorvane::ods

// Reading a pivot table's source block: resolving its text, the unique header names, the
// per-column formats and flags, and the records.
#include "engine/pivot/source.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "core/sheet_name.h"
#include "core/text.h"
#include "engine/display/display.h"

namespace quorvane::pivot {

namespace {

// Turns a source text into a block on a sheet and then into named columns and records. read_source
// calls read_header, which resolves the text through resolve_inner, checks the size, and sets up
// names, formats and flag lists of the block's width; read_records then fills the rows and the
// numeric flags in place. The date flags come last, since they rest on both the numeric flags and
// the formats. The workbook is only read, and each failure travels back as a sentence in the
// result.
constexpr std::string_view bad_reference = "The reference isn't valid.";
constexpr std::string_view no_header_row = "The table needs a header row to be used as a PivotTable source.";
constexpr std::string_view too_large = "The source range is too large for a PivotTable.";
constexpr std::string_view bad_field_name =
    "The PivotTable field name is not valid. To create a PivotTable, you must use data that is organized as a "
    "list with labeled columns.";

Err<std::string> fail(std::string_view message) { return Err{std::string(message)}; }

// The text with white space trimmed, every leading "=" dropped, and trimmed again.
std::string_view bare(std::string_view text) {
  text = trim(text);
  while (!text.empty() && text.front() == '=') text.remove_prefix(1);
  return trim(text);
}

std::optional<std::size_t> sheet_named(const Workbook& wb, std::string_view name) {
  for (std::size_t i = 0; i < wb.sheets.size(); ++i)
    if (iequals_ascii(wb.sheets[i]->name, name)) return i;
  return std::nullopt;
}

SourceBlock table_block(const Workbook& wb, const TableAt& at) {
  const Table& t = wb.sheet(at.sheet).tables[at.table];
  // The corners are put in order first, as the range may be stored with either one first.
  const std::uint32_t first = std::min(t.range.start.row, t.range.end.row);
  std::uint32_t last = std::max(t.range.start.row, t.range.end.row);
  // The totals row is left out of the records, but a table of a single row keeps it, so the block
  // never ends above its first row.
  if (t.totals_row && last > first) --last;
  const std::uint32_t c1 = std::min(t.range.start.col, t.range.end.col);
  const std::uint32_t c2 = std::max(t.range.start.col, t.range.end.col);
  return SourceBlock{at.sheet, RangeRef(first, c1, last, c2)};
}

// Names made unique without regard to ASCII case: a repeated name takes the lowest free
// number after it, counting on from where the same name stopped last time.
std::vector<std::string> unique_names(std::vector<std::string> headers) {
  std::unordered_set<std::string> given;
  std::unordered_map<std::string, std::uint64_t> next_suffix;
  given.reserve(headers.size() * 2);
  for (std::string& base : headers) {
    const std::string lower_base = ascii_lower(base);
    // Counting starts at 2 for each name. Headers A, A, A2 become A, A2, A22: the second A takes
    // A2, so the real A2 finds its name given and takes a suffix of its own. Keeping the counter
    // per name spares many equal headers from trying the same numbers again.
    auto [it, fresh] = next_suffix.try_emplace(lower_base, 2);
    std::string candidate = base;
    std::string lower = lower_base;
    while (given.contains(lower)) {
      candidate = base + std::to_string(it->second++);
      lower = ascii_lower(candidate);
    }
    given.insert(std::move(lower));
    base = std::move(candidate);
  }
  return headers;
}

// The values of the data rows, skipping rows with nothing in them, and the per-column flags.
void read_records(const Sheet& sheet, const RangeRef& block, Source& src, bool counted_only) {
  const std::size_t width = block.col_count();
  src.rows = Records(width, counted_only);
  // A record needs a stored or spilled value, so the sheet's cells bound the records as well.
  if (block.row_count() >= 2 && !counted_only)
    src.rows.reserve(
        std::min<std::uint64_t>(block.row_count() - 1, sheet.cells.len() + sheet.spilled_values.size()));
  std::vector<Value> row(width);
  std::vector<bool> seen(width, false);
  std::vector<bool> numeric(width, true);
  for_each_record(sheet, block, [&](std::size_t, std::span<const Value* const> values) {
    for (std::size_t c = 0; c < width; ++c) {
      if (!values[c]) {
        // push moves the values out of this reused row, so each column has to be set again for
        // every record, the empty ones included.
        if (!counted_only) row[c] = Value();
        continue;
      }
      seen[c] = true;
      if (!values[c]->is_number()) numeric[c] = false;
      if (!counted_only) row[c] = *values[c];
    }
    src.rows.push(row);
    return true;
  });
  // A column without a single value is not numeric, though nothing in it spoke against it.
  // src.numeric must already have the block's width, which read_header gives it.
  for (std::size_t c = 0; c < width; ++c) src.numeric[c] = seen[c] && numeric[c];
}

}  // namespace

void Records::reserve(std::size_t records) { cells_.reserve(records * width_); }

void Records::push(std::span<Value> values) {
  // Without columns cells_ stays empty and size() could not tell the records from it, so they are
  // counted instead.
  if (width_ == 0) {
    ++count_;
    return;
  }
  for (Value& v : values) cells_.push_back(std::move(v));
}

std::optional<std::size_t> Source::col(std::string_view name) const {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (iequals_ascii(names[i], name)) return i;
  return std::nullopt;
}

Result<SourceBlock, std::string> resolve_inner(const Workbook& wb, std::string_view text, std::size_t sheet,
                                               int depth) {
  text = bare(text);
  // Depths 0 to 4 are accepted, so a chain of four names ending in a range resolves and a fifth
  // name fails. This also ends names that refer to each other in a circle.
  if (depth > max_name_depth || text.empty()) return fail(bad_reference);
  // Tables are looked up before the text is tried as a range or a defined name, so a table wins
  // over a defined name spelled the same.
  if (auto at = wb.table(text)) {
    if (!wb.sheet(at->sheet).tables[at->table].header_row) return fail(no_header_row);
    return table_block(wb, *at);
  }
  std::optional<std::string> sheet_name;
  std::string_view range_text = text;
  if (const SheetPrefix p = split_sheet_prefix(text); p.sheet) {
    sheet_name = unquote_sheet(*p.sheet);
    range_text = p.rest;
  }
  const std::optional<RangeRef> range = RangeRef::parse(range_text);
  if (!range) {
    // Behind a sheet name only a range is accepted; a table or defined name written there is
    // refused.
    if (sheet_name) return fail(bad_reference);
    const DefinedName* name = wb.name(text, sheet);
    if (!name) return fail(bad_reference);
    // The starting sheet is passed on, so a range without a sheet name inside the formula is read
    // on that sheet.
    return resolve_inner(wb, name->formula, sheet, depth + 1);
  }
  std::size_t index = sheet;
  if (sheet_name) {
    const auto found = sheet_named(wb, *sheet_name);
    if (!found) return fail(bad_reference);
    index = *found;
  } else if (index >= wb.sheets.size()) {
    return fail(bad_reference);
  }
  RangeRef block = *range;
  if (block.spans_all_rows() || block.spans_all_cols()) {
    const std::optional<RangeRef> used = wb.sheet(index).used_range();
    if (!used) return fail(bad_reference);
    // With a used range of B2:F40, A:C becomes B2:C40, so the header is taken from row 2 and not
    // from row 1. An empty sheet, or no overlap, is refused.
    const std::optional<RangeRef> cut = block.intersection(*used);
    if (!cut) return fail(bad_reference);
    block = *cut;
  }
  return SourceBlock{index, block};
}

Result<Source, std::string> read_header(const Workbook& wb, std::string_view text, std::size_t sheet) {
  auto at = resolve_inner(wb, text, sheet, 0);
  if (!at) return Err{std::move(at.error())};
  if (at->sheet >= wb.sheets.size()) return fail(bad_reference);
  const RangeRef block = at->range;
  // Checked before a single cell is read, so a huge block costs nothing.
  if (block.cell_count() > max_source_cells) return fail(too_large);
  const Sheet& sh = wb.sheet(at->sheet);
  const std::size_t width = block.col_count();

  std::vector<std::string> headers;
  headers.reserve(width);
  for (std::uint32_t c = block.start.col; c <= block.end.col; ++c) {
    std::string text = std::string(trim(display::cell_text(wb, sh, block.start.row, c)));
    // One blank header refuses the whole source, as fields are found by name.
    if (text.empty()) return fail(bad_field_name);
    headers.push_back(std::move(text));
  }

  Source src;
  src.sheet = at->sheet;
  src.range = block;
  src.names = unique_names(std::move(headers));
  src.formats.assign(width, "General");
  // The format comes from the row right below the header, even if that row is empty. A block of
  // the header alone keeps "General", as the row below it is not part of the source.
  if (block.row_count() >= 2)
    for (std::uint32_t c = block.start.col; c <= block.end.col; ++c)
      src.formats[c - block.start.col] = wb.styles.get(sh.style_id(block.start.row + 1, c)).num_fmt.text();
  src.numeric.assign(width, false);
  src.dates.assign(width, false);
  src.rows = Records(width);
  return src;
}

Result<Source, std::string> read_source(const Workbook& wb, std::string_view text, std::size_t sheet,
                                        bool records_counted_only) {
  auto src = read_header(wb, text, sheet);
  if (!src) return src;
  read_records(wb.sheet(src->sheet), src->range, *src, records_counted_only);
  // A stopped walk leaves only part of the records and flags built from that part, so the source
  // is given up before they are used.
  if (work::stopped()) return Err{work::current->stop_message()};
  // A date format on a column that also holds text does not make it a date column.
  for (std::size_t c = 0; c < src->names.size(); ++c)
    src->dates[c] = src->numeric[c] && display::parsed(src->formats[c]).is_date();
  return src;
}

}  // namespace quorvane::pivot

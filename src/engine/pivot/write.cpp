// refresh and its neighbours: a computed report checked for its place, written with the styles
// of its pivot style, columns widened, and the bound charts given fresh series.
#include "engine/pivot/write.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <unordered_map>

#include "core/text.h"
#include "core/work_budget.h"
#include "engine/display/display.h"
#include "engine/edit/edit.h"
#include "engine/pivot/source.h"
#include "engine/refusals.h"
#include "engine/display/text_measure.h"
#include "engine/pivot/chart_links.h"
#include "core/sheet_name.h"

namespace quorvane::pivot {
namespace {

// Places a computed pivot report on its sheet and keeps the charts bound to it in step. refresh
// computes the report first, works out its range, runs the refusals, and only then asks for a
// writable sheet, clears the old and new ranges, and writes cells through a per-refresh style
// cache. It then widens columns, records the range in last_range, and has rebind_charts point
// linked charts at the new rows. last_range ties the runs together: the next refresh and
// clear_output use it to know which cells belong to the report.
constexpr std::string_view no_such_pivot = "There's no such PivotTable.";
constexpr std::string_view wont_fit = "The PivotTable report will not fit on the sheet. Choose a different location.";
constexpr std::string_view overlaps_pivot = "A PivotTable report cannot overlap another PivotTable report.";
constexpr std::string_view protected_sheet = refusal::protected_sheet;
constexpr std::string_view overlaps_source = "The PivotTable report can't overlap its source data. Choose a different location.";
constexpr std::string_view overlaps_table = "A PivotTable report cannot overlap a table.";

// Columns are never widened past this many pixels.
constexpr float max_width = 320.0f;

bool meets(const RangeRef& a, const RangeRef& b) { return a.intersection(b).has_value(); }

// The style every report cell starts from; the workbook's default style plays no part.
Style base_style() {
  Style s;
  s.font = Font{};
  s.font.name = "Calibri";
  s.font.size = 11.0f;
  s.fill = Fill{};
  s.borders = Borders{};
  s.align = Alignment{};
  s.align.h = HAlign::General;
  s.align.v = VAlign::Bottom;
  s.align.indent = 0;
  s.num_fmt = NumFmt("General");
  s.protection.locked = true;
  return s;
}

Fill solid(const Color& c) { return Fill(PatternType::Solid, c, Color()); }

BorderLine thin(const Color& c) { return BorderLine{BorderStyle::Thin, c}; }

// The styles of one refresh, each made and interned once: a cell's style depends only on its
// row's kind, whether that row is the last header row, whether the cell is in the first column
// (filter rows), its alignment, its indent and its number format.
class Styles {
 public:
  // Keeps what measuring a cell's text needs beside the style id, so the format is parsed once per
  // style and not once per cell.
  struct Entry {
    StyleId id = 0;
    NumberFormat format;
    render::Font face = render::Font::Helvetica;  // the face the cell prints with
    float size = 11.0f;
    std::uint8_t indent = 0;
  };

  Styles(Workbook& wb, const Grid& grid, std::string_view style) : wb_(wb), grid_(grid), look_(look(style)) {}

  // The reference points into entries_, which may move when a later call adds an entry, so it must
  // be used up before the next call.
  const Entry& get(RowKind kind, bool last_header, bool first_col, const OutCell& cell) {
    // Subtotal and grand total cells that hold no number are treated as captions and aligned like
    // labels; the numbers of those rows keep general alignment.
    const bool left = cell.role == CellRole::RowLabel || cell.role == CellRole::ColLabel ||
                      ((cell.role == CellRole::Subtotal || cell.role == CellRole::GrandTotal) && !cell.value.is_number());
    const std::uint8_t indent = std::min<std::uint8_t>(cell.indent, 15);
    // Kind takes bits 0 to 3, so it must stay below 16; then come the last header flag, the first
    // column flag, the left flag, the indent from bit 8 and the format from bit 16. The first
    // column counts for filter rows only, so other rows don't get two equal entries. Left
    // alignment with indent 2 adds 64 + 512 = 576 to the kind. Anything new that changes the style
    // below must be part of this key, or cells would be given a style made for another.
    const std::uint64_t key = static_cast<std::uint64_t>(kind) | (std::uint64_t(last_header) << 4) |
                              (std::uint64_t(first_col && kind == RowKind::Filter) << 5) | (std::uint64_t(left) << 6) |
                              (std::uint64_t(indent) << 8) | (std::uint64_t(cell.format) << 16);
    if (auto it = index_.find(key); it != index_.end()) return entries_[it->second];
    Style s = base_style();
    switch (kind) {
      case RowKind::Item:
      case RowKind::Blank: break;
      case RowKind::Group:
      case RowKind::Subtotal: s.font.bold = true; break;
      case RowKind::Filter:
        s.fill = solid(look_.filter_fill);
        s.font.bold = first_col;
        break;
      case RowKind::Header:
        s.font.bold = true;
        s.fill = solid(look_.header_fill);
        s.font.color = look_.header_font;
        // Only the last header row carries the rule, so several header rows read as one band.
        if (last_header) s.borders.bottom = thin(look_.rule);
        break;
      case RowKind::GrandTotal:
        s.font.bold = true;
        s.borders.top = thin(look_.rule);
        break;
      case RowKind::Placeholder:
        s.font.italic = true;
        s.font.color = Color::theme(1, 500);
        break;
    }
    if (left) s.align.h = HAlign::Left;
    s.align.indent = indent;
    if (auto code = grid_.number_format(cell)) s.num_fmt = NumFmt(*code);
    Entry e;
    // The entry's face, size and format are taken from s before it is moved into the style table.
    e.face = printed_face(s.font);
    e.size = s.font.size;
    e.indent = indent;
    e.format = display::parsed(s.num_fmt.text());
    e.id = wb_.styles.intern(std::move(s));
    index_.emplace(key, entries_.size());
    entries_.push_back(std::move(e));
    return entries_.back();
  }

 private:
  Workbook& wb_;
  const Grid& grid_;
  PivotLook look_;
  std::unordered_map<std::uint64_t, std::size_t> index_;
  std::vector<Entry> entries_;
};

// The first cell of the report range outside the previous report that holds data: a stored
// value or formula first, else a spilled value.
std::optional<CellRef> first_data(const Sheet& sheet, const RangeRef& range, const std::optional<RangeRef>& old) {
  std::optional<CellRef> found;
  sheet.cells.for_each_in(range, [&](CellRef at, const Cell& cell) {
    if (old && old->contains(at)) return true;
    // A cell with only a style is no data, but a formula counts even when its value is empty.
    if (cell.value.is_empty() && !cell.formula) return true;
    found = at;
    return false;
  });
  if (found) return found;
  // The walk relies on the spilled values being ordered by row and then column: it starts at the
  // range's first cell and can stop at the first row below the range. Cells of the same rows to
  // the left or right of the range are passed over.
  for (auto it = sheet.spilled_values.lower_bound(range.start); it != sheet.spilled_values.end(); ++it) {
    const CellRef at = it->first;
    if (at.row > range.end.row) break;
    if (!range.contains(at) || (old && old->contains(at))) continue;
    return at;
  }
  return std::nullopt;
}

}  // namespace

PivotLook look(std::string_view style) {
  std::string_view rest = style;
  // The prefix is ten characters long and may be missing, so "Medium9" and "PivotStyleMedium9"
  // give the same look.
  if (rest.size() > 9 && rest.starts_with("PivotStyle")) rest.remove_prefix(10);
  enum class Family { Light, Medium, Dark } family = Family::Light;
  // An unknown family keeps these starting values: the light look with theme color 4.
  std::uint32_t c = 4;
  bool known = true;
  if (rest.starts_with("Light")) {
    rest.remove_prefix(5);
  } else if (rest.starts_with("Medium")) {
    family = Family::Medium;
    rest.remove_prefix(6);
  } else if (rest.starts_with("Dark")) {
    family = Family::Dark;
    rest.remove_prefix(4);
  } else {
    known = false;
  }
  if (known) {
    std::string_view digits = rest;
    // from_chars takes no leading plus sign, so one is dropped here.
    if (digits.starts_with('+')) digits.remove_prefix(1);
    std::uint32_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    const bool number = !digits.empty() && ec == std::errc() && end == digits.data() + digits.size();
    // Numbers repeat in groups of seven: Medium9 gives e = 8 % 7 = 1 and theme color 4, Medium7
    // gives e = 6 and color 9, and Medium8 gives e = 0 and color 1. Zero is caught first, as n - 1
    // would wrap around. A missing, overflowing or otherwise unreadable number counts as e = 1.
    const std::uint32_t e = !number ? 1 : n == 0 ? 0 : (n - 1) % 7;
    c = e == 0 ? 1 : e + 3;
  }
  const auto idx = static_cast<std::uint8_t>(c);
  switch (family) {
    case Family::Light: return {Color::theme(idx, 800), Color::auto_(), Color::theme(idx, 400), Color::theme(idx, 800)};
    case Family::Medium: return {Color::theme(idx, 0), Color::theme(0, 0), Color::theme(idx, 0), Color::theme(idx, 800)};
    case Family::Dark: return {Color::theme(1, 0), Color::theme(0, 0), Color::theme(idx, 0), Color::theme(idx, 600)};
  }
  return {};
}

// Returns the range the report now covers, or a sentence saying why it was refused. `replace`
// lifts only the check for existing data; overlaps with a table, another report or the source, and
// a protected sheet, are refused either way.
Result<RangeRef, std::string> refresh(edit::Ctx& c, std::size_t sheet_index, std::size_t pivot_index, bool replace) {
  auto fail = [](std::string_view m) { return Result<RangeRef, std::string>(Err{std::string(m)}); };
  if (sheet_index >= c.wb.sheets.size() || pivot_index >= c.wb.sheet(sheet_index).pivots.size()) return fail(no_such_pivot);
  const Sheet& shown = c.wb.sheet(sheet_index);
  // Held by value, so the definition, with the previous last_range in it, stays as it was read
  // while the sheet's own entry is updated below.
  const PivotTable def = shown.pivots[pivot_index];
  auto computed = compute(c.wb, def, sheet_index);
  if (!computed) return Err{std::move(computed).error()};
  const Output& out = *computed;
  const Grid& grid = out.grid;

  // Placement: the page filters and the blank row below them stand above the anchor.
  const std::uint64_t w = std::max<std::uint64_t>(grid.width(), 1);
  const std::uint64_t h = std::max<std::uint64_t>(grid.row_count(), 1);
  // The anchor marks the header row: an anchor in row 4 with two rows above the header puts the
  // top at row 2. If there is too little room above, the report starts at the anchor itself and
  // its header moves down instead.
  const std::uint32_t top = def.anchor.row >= out.header_row ? def.anchor.row - out.header_row : def.anchor.row;
  const std::uint32_t left = def.anchor.col;
  if (left + w > std::uint64_t(CellRef::max_col) + 1 || top + h > std::uint64_t(CellRef::max_row) + 1) return fail(wont_fit);
  const RangeRef range(top, left, static_cast<std::uint32_t>(top + h - 1), static_cast<std::uint32_t>(left + w - 1));

  // Other reports are known by the range of their last refresh; one that has none can't be in the
  // way.
  for (std::size_t i = 0; i < shown.pivots.size(); ++i)
    if (i != pivot_index && shown.pivots[i].last_range && meets(*shown.pivots[i].last_range, range))
      return fail(overlaps_pivot);
  if (shown.protection) return fail(protected_sheet);
  if (auto block = resolve_inner(c.wb, def.source, sheet_index, 0); block && block->sheet == sheet_index &&
                                                                   meets(block->range, range))
    return fail(overlaps_source);
  for (const Table& t : shown.tables)
    if (meets(t.range, range)) return fail(overlaps_table);
  if (!replace) {
    // Cells of the previous report don't count as data, as they are about to be cleared. The check
    // has to come before the clearing below, which would remove the very cells it looks for.
    if (auto at = first_data(shown, range, def.last_range))
      return fail("There's already data in " + quote_sheet(shown.name, SheetQuoting::Link) + "!" + at->a1() +
                  ". Do you want to replace it? (Run again with replace: true to overwrite.)");
  }

  auto writable = c.sheet_mut(sheet_index);
  if (!writable) return fail(writable.error().text());
  Sheet& sheet = **writable;
  // A report written over part of an array formula must be refused like any other such change,
  // although pivot writes recalculate the whole workbook.
  c.array_check = true;
  // The old range is cleared too, since a report that shrinks from 20 rows to 12 would otherwise
  // leave its last 8 behind. Clearing the new range matters because the loop below skips blank
  // rows and some empty cells, where old content would show through.
  if (def.last_range) sheet.take_cells(*def.last_range);
  sheet.take_cells(range);

  Styles styles(c.wb, grid, def.style);
  std::optional<std::size_t> last_header;
  for (std::size_t i = 0; i < grid.row_count(); ++i)
    if (grid.kind(i) == RowKind::Header) last_header = i;
  std::vector<float> widths(grid.width(), 0.0f);
  std::string text;
  work::Steps steps;
  for (std::size_t i = 0; i < grid.row_count(); ++i) {
    // A stop here leaves the report half written in the edit's copy, which the failed command
    // drops.
    if (steps.step()) return fail(work::current->stop_message());
    const RowKind kind = grid.kind(i);
    if (kind == RowKind::Blank) continue;
    // Empty cells in these rows are not written at all. In the other rows they are written with
    // their style, so that fills and rules run across the full width of the report.
    const bool sparse = kind == RowKind::Filter || kind == RowKind::Placeholder;
    const auto row = grid.row(i);
    for (std::size_t j = 0; j < row.size(); ++j) {
      const OutCell& cell = row[j];
      if (sparse && cell.value.is_empty()) continue;
      const Styles::Entry& st = styles.get(kind, last_header == i, j == 0, cell);
      if (!cell.value.is_empty()) {
        text.clear();
        display::append_value_text(text, c.wb, cell.value, st.format);
        // Each indent step adds 9 pixels and every cell 14 more: a text of 60 pixels at indent 2
        // asks for 60 + 18 + 14 = 92.
        const float width = std::min(text_width_px(text, st.face, st.size) + 9.0f * st.indent + 14.0f, max_width);
        widths[j] = std::max(widths[j], width);
      }
      sheet.set_cell(static_cast<std::uint32_t>(top + i), static_cast<std::uint32_t>(left + j), Cell(cell.value, st.id));
    }
  }
  // Columns only ever widen, and hidden ones keep their width.
  for (std::size_t j = 0; j < widths.size(); ++j) {
    // Still zero means that no cell with a value was written in this column, so there is nothing
    // to fit.
    if (widths[j] <= 0) continue;
    const auto col = static_cast<std::uint32_t>(left + j);
    auto it = sheet.cols.find(col);
    const bool hidden = it != sheet.cols.end() && it->second.hidden;
    if (hidden) continue;
    // A column without a width of its own is compared with the sheet's default width. The cap
    // holds only for what the report asks for, so a column already at 400 pixels stays there.
    const float current = it != sheet.cols.end() && it->second.size ? *it->second.size : sheet.default_col_width;
    if (widths[j] > current) sheet.cols[col].size = widths[j];
  }
  sheet.pivots[pivot_index].last_range = range;
  // The cache the file held no longer stands for what the report now shows unless the source
  // still gives the same; the save decides.
  sheet.pivots[pivot_index].refreshed();
  // Copied, because rebind_charts holds it as a view while asking for writable sheets, this one
  // possibly among them.
  const std::string sheet_name = sheet.name;
  rebind_charts(c, sheet_name, def.name, top, left, out);
  return range;
}

// Does nothing when an index is out of range, the sheet can't be written or the report has no
// range. Resetting last_range makes a second call harmless, so cells entered there later aren't
// taken. Column widths and linked charts are left as they are.
void clear_output(edit::Ctx& c, std::size_t sheet_index, std::size_t pivot_index) {
  if (sheet_index >= c.wb.sheets.size()) return;
  auto writable = c.sheet_mut(sheet_index);
  if (!writable) return;
  Sheet& sheet = **writable;
  if (pivot_index >= sheet.pivots.size() || !sheet.pivots[pivot_index].last_range) return;
  sheet.take_cells(*sheet.pivots[pivot_index].last_range);
  sheet.pivots[pivot_index].last_range.reset();
}

// A link that can't be parsed matches no pivot. Sheet and pivot names are both compared without
// regard to ASCII case.
bool links_to(std::string_view link, std::string_view sheet, std::string_view pivot) {
  const auto parsed = parse_chart_link(link);
  return parsed && iequals_ascii(parsed->first, sheet) && iequals_ascii(parsed->second, pivot);
}

// Rows are offsets from top, and neighbours in the list are joined into runs: with top 4, the rows
// 2, 3, 5 give sheet rows 7 to 8 and 10, the extra 1 making them count from one. Only rising
// neighbours join, so the list should be in ascending order. An empty list, or a row or column
// past 32 bits, gives nothing.
std::optional<std::string> rows_ref(std::string_view sheet, std::uint32_t top, std::uint32_t left,
                                    std::uint32_t offset, std::span<const std::uint32_t> rows) {
  constexpr std::uint64_t limit = std::numeric_limits<std::uint32_t>::max();
  if (std::uint64_t(left) + offset > limit || rows.empty()) return std::nullopt;
  const std::string letters = col_to_letters(left + offset);
  const std::string prefix = quote_sheet(sheet, SheetQuoting::Link) + "!$" + letters + "$";
  std::vector<std::string> runs;
  std::size_t i = 0;
  while (i < rows.size()) {
    std::size_t j = i;
    while (j + 1 < rows.size() && std::uint64_t(rows[j]) + 1 == rows[j + 1]) ++j;
    const std::uint64_t a = std::uint64_t(top) + rows[i], b = std::uint64_t(top) + rows[j];
    if (a > limit || b > limit) return std::nullopt;
    std::string run = prefix + std::to_string(a + 1);
    if (j > i) run += ":$" + letters + "$" + std::to_string(b + 1);
    runs.push_back(std::move(run));
    i = j + 1;
  }
  // A single run stands bare; several are joined with commas inside parentheses.
  if (runs.size() == 1) return runs.front();
  std::string joined = "(";
  for (std::size_t k = 0; k < runs.size(); ++k) {
    if (k > 0) joined += ',';
    joined += runs[k];
  }
  return joined + ")";
}

std::vector<Series> chart_series(std::string_view sheet, std::uint32_t top, std::uint32_t left, const Output& out) {
  // Values and categories are built from the same shortened list of rows, so their points stay
  // matched when the report has more than max_chart_rows.
  const std::span<const std::uint32_t> rows(out.data_rows.data(), std::min(out.data_rows.size(), max_chart_rows));
  std::optional<std::string> categories;
  if (out.label_col) categories = rows_ref(sheet, top, left, *out.label_col, rows);
  std::vector<Series> series;
  series.reserve(out.captions.size());
  for (const auto& [col, caption] : out.captions) {
    auto values = rows_ref(sheet, top, left, col, rows);
    // A column that gives no reference is left out, so there may be fewer series than captions;
    // without data rows there are none.
    if (!values) continue;
    Series s;
    // The name is written as a quoted text with inner quotes doubled: the caption 5" pipe becomes
    // "5"" pipe".
    std::string name = "\"";
    for (char ch : caption) {
      if (ch == '"') name += '"';
      name += ch;
    }
    s.name = name + "\"";
    s.values = std::move(*values);
    s.categories = categories;
    series.push_back(std::move(s));
  }
  return series;
}

// The links are looked for on every sheet, since a chart may stand on another sheet than its
// pivot. A sheet is asked for writing only once a matching chart is found on it, and one that
// can't be written keeps its old series without an error.
void rebind_charts(edit::Ctx& c, std::string_view sheet, std::string_view pivot, std::uint32_t top,
                   std::uint32_t left, const Output& out) {
  std::optional<std::vector<Series>> series;
  for (std::size_t i = 0; i < c.wb.sheets.size(); ++i) {
    const auto& charts = c.wb.sheet(i).charts;
    const bool any = std::any_of(charts.begin(), charts.end(),
                                 [&](const Chart& ch) { return ch.pivot && links_to(*ch.pivot, sheet, pivot); });
    if (!any) continue;
    // Built at the first match and shared by all later ones; the optional tells "not built yet"
    // from a report that gives no series.
    if (!series) series = chart_series(sheet, top, left, out);
    auto writable = c.sheet_mut(i);
    if (!writable) continue;
    for (Chart& ch : (*writable)->charts)
      if (ch.pivot && links_to(*ch.pivot, sheet, pivot)) ch.series = *series;
  }
}

}  // namespace quorvane::pivot

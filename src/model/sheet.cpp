// Sheet: cell operations and the texts of the sheet's enumerations.
#include "model/sheet.h"

#include <algorithm>
#include <array>

namespace quorvane {
namespace {

// Answers what a cell shows, how it is styled and which merge, table or used area covers it, and
// carries out the writes to cells. Reads try the cell store first and then fall back, values to
// `spilled_values` and styles to the row and column entries. Pictures sit in a map beside the
// store under the same cell key, so a write has to keep the two in step. The setters for panes,
// default sizes and background also end the matching kept item, so a save no longer restores what
// the file held.
constexpr std::array<std::string_view, 3> visibility_names = {"Visible", "Hidden", "VeryHidden"};
// The enumerator's number is the index into these arrays, so their order must follow the enums in
// sheet.h: `VeryHidden` is 2 and picks the third text.
constexpr std::array<std::string_view, 3> view_mode_names = {"normal", "pageLayout", "pageBreakPreview"};

// Both corners are inclusive, so a range whose start equals its end holds one cell; a reversed
// range holds none.
bool contains(const RangeRef& r, std::uint32_t row, std::uint32_t col) {
  return r.start.row <= row && row <= r.end.row && r.start.col <= col && col <= r.end.col;
}

}  // namespace

std::string_view visibility_text(Visibility v) { return visibility_names[static_cast<std::size_t>(v)]; }
std::string_view view_mode_text(SheetViewMode v) { return view_mode_names[static_cast<std::size_t>(v)]; }
std::span<const std::string_view> json_variant_names(Visibility) { return visibility_names; }
std::span<const std::string_view> json_variant_names(SheetViewMode) { return view_mode_names; }

void Sheet::set_panes(std::optional<std::pair<std::uint32_t, std::uint32_t>> freeze) {
  view.freeze = freeze;
  // The panes are the command's now: a split the file showed goes with the view as read.
  kept_view.end();
}

void Sheet::set_default_col_width(float width) {
  default_col_width = width;
  absent_format_defaults.end();
}

void Sheet::set_default_row_height(float height) {
  default_row_height = height;
  absent_format_defaults.end();
}

std::size_t Sheet::background_pictures() const {
  return static_cast<std::size_t>(std::count_if(images.begin(), images.end(), [](const Image& i) { return i.is_background(); }));
}

void Sheet::clear_background() {
  std::erase_if(images, [](const Image& i) { return i.is_background(); });
  kept_background.end();
}

// Background pictures already in the list stay there; a caller that means to replace them calls
// `clear_background` first.
void Sheet::add_background(Image picture) {
  picture.alt = std::string(Image::background_alt);
  images.push_back(std::move(picture));
  kept_background.end();
}

const Cell* Sheet::cell(std::uint32_t row, std::uint32_t col) const { return cells.get(row, col); }

const Value* Sheet::value_ref(std::uint32_t row, std::uint32_t col) const {
  // A cell that holds only a style is passed over, so a spilled value shows through it. A cell
  // with a formula answers even when its value is empty.
  if (const Cell* c = cells.get(row, col); c && (!c->value.is_empty() || c->formula)) return &c->value;
  if (auto it = spilled_values.find(CellRef{row, col}); it != spilled_values.end()) return &it->second;
  return nullptr;
}

Value Sheet::value(std::uint32_t row, std::uint32_t col) const {
  const Value* v = value_ref(row, col);
  return v ? *v : Value();
}

StyleId Sheet::style_id(std::uint32_t row, std::uint32_t col) const {
  // A stored cell decides even with style 0, so a row style of 7 does not reach it; a row entry
  // without a style passes on to the column.
  if (const Cell* c = cells.get(row, col)) return c->style;
  if (auto it = rows.find(row); it != rows.end() && it->second.style) return *it->second.style;
  if (auto it = cols.find(col); it != cols.end()) return it->second.style.value_or(0);
  return 0;
}

std::string Sheet::input_text(std::uint32_t row, std::uint32_t col) const {
  if (cell_pictures.contains(CellRef{row, col})) return {};
  if (const Cell* c = cells.get(row, col)) return c->input_text();
  return {};
}

std::optional<RangeRef> Sheet::used_range() const {
  std::optional<RangeRef> used = cells.used_range();
  for (const auto& [anchor, area] : spill_ranges) {
    if (!used) {
      used = area;
      continue;
    }
    used->start.row = std::min(used->start.row, area.start.row);
    used->start.col = std::min(used->start.col, area.start.col);
    used->end.row = std::max(used->end.row, area.end.row);
    used->end.col = std::max(used->end.col, area.end.col);
  }
  return used;
}

const RangeRef* Sheet::merge_at(std::uint32_t row, std::uint32_t col) const {
  for (const RangeRef& m : merges)
    if (contains(m, row, col)) return &m;
  return nullptr;
}

const Table* Sheet::table_at(std::uint32_t row, std::uint32_t col) const {
  for (const Table& t : tables)
    if (contains(t.range, row, col)) return &t;
  return nullptr;
}

void Sheet::set_cell(std::uint32_t row, std::uint32_t col, Cell cell) {
  cell_pictures.erase(CellRef{row, col});
  cells.set(row, col, std::move(cell));
}

void Sheet::set_value(std::uint32_t row, std::uint32_t col, Value value) {
  // Read before the write, because afterwards `style_id` would find the new cell and its own
  // style.
  const StyleId style = style_id(row, col);
  set_cell(row, col, Cell(std::move(value), style));
}

void Sheet::set_style(std::uint32_t row, std::uint32_t col, StyleId style) {
  Cell c;
  // The old cell is copied so that its value and formula survive, and the store is written
  // directly because `set_cell` would drop the picture.
  if (const Cell* old = cells.get(row, col)) c = *old;
  c.style = style;
  cells.set(row, col, std::move(c));
}

std::optional<Cell> Sheet::remove_cell(std::uint32_t row, std::uint32_t col) {
  cell_pictures.erase(CellRef{row, col});
  return cells.remove(row, col);
}

std::vector<std::pair<CellRef, Cell>> Sheet::take_cells(const RangeRef& range) {
  drop_pictures(range);
  return cells.take_range(range);
}

void Sheet::remove_cells(const RangeRef& range) {
  drop_pictures(range);
  (void)cells.remove_range(range);
}

void Sheet::drop_pictures(const RangeRef& range) {
  auto first = cell_pictures.lower_bound(range.start);
  while (first != cell_pictures.end() && first->first <= range.end) {
    // Keys between the two corners in map order can still lie beside the rectangle, hence the
    // test. `erase` returns the next iterator, so the walk survives a removal.
    first = contains(range, first->first.row, first->first.col) ? cell_pictures.erase(first) : std::next(first);
  }
}

void Sheet::set_picture(std::uint32_t row, std::uint32_t col, std::shared_ptr<const CellPicture> picture) {
  const StyleId style = style_id(row, col);
  cells.set(row, col, Cell(Value::error(CellError::Value), style));
  cell_pictures.insert_or_assign(CellRef{row, col}, std::move(picture));
}

}  // namespace quorvane

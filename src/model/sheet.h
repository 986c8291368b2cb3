// Sheet: one worksheet's cells, row and column entries, view settings and feature objects.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "core/value.h"
#include "model/cell.h"
#include "model/cell_json.h"
#include "model/cell_store.h"
#include "model/color.h"
#include "model/features/autofilter.h"
#include "model/features/chart.h"
#include "model/features/comment.h"
#include "model/features/cond_format.h"
#include "model/features/picture.h"
#include "model/features/pivot_table.h"
#include "model/features/print_settings.h"
#include "model/features/protection.h"
#include "model/features/slicer.h"
#include "model/features/sparkline.h"
#include "model/features/table.h"
#include "model/kept/kept.h"
#include "model/features/validation.h"
#include "model/geometry.h"
#include "model/style.h"

namespace quorvane {

// What an XLSX package held that the model does not: defined by the file-format layer, only
// carried here so that a round trip through the model loses nothing. Never edited.
struct KeptContent;

namespace detail {

// Set only on a sheet that the workbook itself created as a writable object. A copy or a moved-to
// sheet starts unset, and assignment leaves it as it is, so the mark always describes the
// object it sits in.
struct WritableMark {
  bool set = false;
  WritableMark() = default;
  WritableMark(const WritableMark&) noexcept {}
  WritableMark& operator=(const WritableMark&) noexcept { return *this; }
};

}  // namespace detail

enum class Visibility : std::uint8_t { Visible, Hidden, VeryHidden };
enum class SheetViewMode : std::uint8_t { Normal, PageLayout, PageBreakPreview };

// "Visible", "Hidden", "VeryHidden"; "normal", "pageLayout", "pageBreakPreview".
std::string_view visibility_text(Visibility v);
std::string_view view_mode_text(SheetViewMode v);
std::span<const std::string_view> json_variant_names(Visibility);
std::span<const std::string_view> json_variant_names(SheetViewMode);

// What the model holds of a sheet's view, compared as one: what the window shows (gridlines,
// headings, formulas or values, zeros, direction, zoom, mode), where it stands and the frozen panes.
struct SheetView {
  bool show_gridlines = true;
  bool show_headings = true;
  bool show_formulas = false;
  bool show_zeros = true;
  bool right_to_left = false;
  std::uint16_t zoom = 100;  // percent
  SheetViewMode mode = SheetViewMode::Normal;
  CellRef top_left;  // the top-left cell of the window
  CellRef active;    // the active cell
  std::optional<std::pair<std::uint32_t, std::uint32_t>> freeze;  // frozen rows, frozen columns
  bool operator==(const SheetView&) const = default;
};

// What a file's format defaults element gave a sheet: its default sizes.
struct FormatDefaults {
  float col_width = 64.0f;
  float row_height = 20.0f;
  bool operator==(const FormatDefaults&) const = default;
};

// A sheet's first view as its file wrote it: the element, made self-contained, and the plain split
// pane in it that the model cannot hold ("" when there is none).
struct SheetViewMarkup {
  std::string view;
  std::string split_pane;
};

struct Sheet {
  // The number of rows and columns of every sheet.
  static constexpr std::uint32_t row_limit = CellRef::max_row + 1;
  static constexpr std::uint32_t col_limit = CellRef::max_col + 1;

  std::string name;
  CellStore cells;
  CellPictures cell_pictures;
  LineMap cols;
  LineMap rows;
  float default_col_width = 64.0f;
  float default_row_height = 20.0f;
  std::vector<RangeRef> merges;
  std::optional<Color> tab_color;
  Visibility visibility = Visibility::Visible;
  SheetView view;
  std::vector<CondFormat> cond_formats;
  std::vector<Validation> validations;
  std::vector<Table> tables;
  std::optional<AutoFilter> autofilter;
  std::map<CellRef, Comment> comments;
  std::map<CellRef, Hyperlink> hyperlinks;
  std::vector<Chart> charts;
  std::vector<Image> images;
  std::vector<Shape> shapes;
  std::vector<Sparkline> sparklines;
  std::vector<Slicer> slicers;
  std::vector<PivotTable> pivots;
  std::optional<SheetProtection> protection;
  std::vector<EditRange> edit_ranges;
  PrintSettings print;

  // Run-time state of the calculation engine and the XLSX round trip; never saved.
  std::map<CellRef, RangeRef> spill_ranges;  // anchor cell -> whole spilled area
  std::map<CellRef, Value> spilled_values;   // shown where a cell holds nothing of its own
  std::shared_ptr<const KeptContent> kept;
  // What the file wrote of the sheet beside the model, each a kept item (model/kept/kept.h). The first
  // view as read (the parts of it the model does not hold: where a frozen sheet's top rows are
  // scrolled to, the zoom of the other view modes, several selected ranges, a split); changing the
  // panes (`set_panes`) ends it.
  Kept<SheetView, SheetViewMarkup> kept_view;
  // Read from a file that stated no format defaults: readers size its rows and columns by their
  // own rules, so a save states none either while the defaults are as read and no command set them.
  Kept<FormatDefaults, Absent> absent_format_defaults;
  // The background picture the file gave the sheet (its `picture` element, relationship ids as
  // read; the picture is among the kept parts), beside the number of background pictures the
  // sheet had then (none): it goes back while the sheet has no background of its own and no command
  // cleared it.
  Kept<std::size_t, std::string> kept_background;
  // PivotTables the model cannot hold (over an OLAP cube or a data connection, say), written back
  // as they were read.
  std::vector<std::shared_ptr<const PivotParts>> kept_pivots;
  // Drawing objects the model cannot hold, written back into the sheet's drawing as read.
  std::vector<KeptDrawingObject> kept_drawing;

  // A sheet with no name, as the JSON reader starts from.
  Sheet() = default;
  // A new, empty sheet.
  explicit Sheet(std::string name) : name(std::move(name)) {}
  explicit Sheet(std::string_view name) : name(name) {}
  explicit Sheet(const char* name) : name(name) {}

  // The JSON object form (sheet_json.h has the same as write_json / read_json).
  void serialize(JsonWriter& w) const;
  static Result<Sheet, JsonError> deserialize(JsonReader& r);

  // The setters of kept topics, which the commands write through: each ends the file's copy of
  // what it sets (model/kept/kept.h).
  void set_panes(std::optional<std::pair<std::uint32_t, std::uint32_t>> freeze);
  void set_default_col_width(float width);
  void set_default_row_height(float height);
  FormatDefaults format_defaults() const { return FormatDefaults{default_col_width, default_row_height}; }
  // The background: pictures marked as one (`Image::is_background`), and the one the file gave.
  std::size_t background_pictures() const;
  void clear_background();
  void add_background(Image picture);

  // Cells: reading.
  const Cell* cell(std::uint32_t row, std::uint32_t col) const;
  Value value(std::uint32_t row, std::uint32_t col) const;
  const Value* value_ref(std::uint32_t row, std::uint32_t col) const;
  // The stored cell's style, else the row entry's, else the column entry's, else 0.
  StyleId style_id(std::uint32_t row, std::uint32_t col) const;
  std::string input_text(std::uint32_t row, std::uint32_t col) const;
  // Stored cells and spill areas together; none when the sheet has neither.
  std::optional<RangeRef> used_range() const;
  const RangeRef* merge_at(std::uint32_t row, std::uint32_t col) const;
  const Table* table_at(std::uint32_t row, std::uint32_t col) const;

  // Cells: writing. A picture goes with its cell: every write but set_style drops it.
  void set_cell(std::uint32_t row, std::uint32_t col, Cell cell);
  // No formula; the effective style is kept on the cell.
  void set_value(std::uint32_t row, std::uint32_t col, Value value);
  void set_style(std::uint32_t row, std::uint32_t col, StyleId style);
  std::optional<Cell> remove_cell(std::uint32_t row, std::uint32_t col);
  std::vector<std::pair<CellRef, Cell>> take_cells(const RangeRef& range);
  // take_cells for a caller that drops what it takes (lines deleted): nothing is handed back.
  void remove_cells(const RangeRef& range);
  // Drops the pictures of the range's cells, for a writer that puts cells in the store itself.
  void drop_pictures(const RangeRef& range);
  // The cell shows #VALUE! with its effective style, and holds the picture.
  void set_picture(std::uint32_t row, std::uint32_t col, std::shared_ptr<const CellPicture> picture);

  // Geometry in pixels: sizes are 32-bit, offsets and positions 64-bit, from row 1 / column A.
  float row_height(std::uint32_t row) const;
  float col_width(std::uint32_t col) const;
  double row_top(std::uint32_t row) const;
  double col_left(std::uint32_t col) const;
  std::uint32_t row_at(double y) const;
  std::uint32_t col_at(double x) const;
  bool is_row_hidden(std::uint32_t row) const;
  bool is_col_hidden(std::uint32_t col) const;
  // Hidden, and inside the body of an AutoFilter or table that filters something.
  bool is_row_filtered(std::uint32_t row) const;
  // Room a filter button takes in the cell at the sheet's zoom; 0 without a button.
  float filter_button_space(std::uint32_t row, std::uint32_t col) const;

 private:
  friend struct Workbook;
  detail::WritableMark writable_;
  // Cached layouts for many lookups in a row; they answer exactly as the functions above and
  // go stale when the entries or default sizes change.
};

}  // namespace quorvane

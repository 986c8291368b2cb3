// Drawing parts: a sheet's pictures, shapes and chart frames read from and written to SpreadsheetML drawings.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/result.h"
#include "model/features/chart.h"
#include "model/features/picture.h"
#include "model/sheet.h"
#include "model/theme.h"
#include "formats/io_error.h"
#include "formats/xml.h"

namespace quorvane {

namespace read {
struct Import;
}
namespace write {
struct SheetOut;
}

namespace drawing {

// English Metric Units per pixel and per point.
inline constexpr double emu_per_px = 9525.0;
inline constexpr double emu_per_pt = 12700.0;

// One corner of an anchor: zero-based cell and offsets into it in pixels.
struct Marker {
  std::uint32_t row = 0;
  std::uint32_t col = 0;
  float dx = 0;
  float dy = 0;
};

// An xdr:from or xdr:to element; missing or unreadable children read as 0.
Marker marker(const El& el);

// Appends the drawing part's pictures, shapes and charts to the sheet, each with the import's
// next object id. Fails only when a part exists but cannot be read (malformed, over its cap);
// what the model cannot hold is skipped with a warning.
Result<void, IoError> read_drawing(read::Import& imp, std::string_view part, Sheet& sheet);

// One entry of a drawing's object list, in drawing order; the ids are relationship ids of the
// drawing part.
struct Obj {
  struct Picture {
    const Image* image;
    std::string rid;
  };
  struct ChartFrame {
    const Chart* chart;
    std::string rid;
  };
  struct ShapeItem {
    const Shape* shape;
  };
  std::variant<Picture, ChartFrame, ShapeItem> v;
};

// The whole drawing part; the sheet gives the grid geometry, the theme resolves theme colours.
std::string write_drawing(const Sheet& sheet, const Theme& theme, std::span<const Obj> objects);
// The opening xdr:twoCellAnchor with both markers, and its closing tag.
std::pair<std::string, std::string_view> anchor_open(const Sheet& sheet, const Anchor& anchor);
// The part-name extension of a picture: from its MIME type, else from its first bytes.
std::string image_ext(std::string_view mime, std::span<const std::uint8_t> bytes);
// The content type registered for a picture extension.
std::string_view image_content_type(std::string_view ext);
// <a:srgbClr val="RRGGBB"/> of a model colour resolved through the theme; none for Auto.
std::optional<std::string> srgb(const Color& color, const Theme& theme);

// True for the chart kinds stored as extended chart parts.
bool is_extended(ChartKind kind);

// When the sheet has a picture, chart or shape: its media, chart and drawing parts with their
// relationships, the worksheet's "drawing" relationship, and the drawing element into `s`.
void write_sheet_drawing(write::SheetOut& so, std::string& s);

}  // namespace drawing
}  // namespace quorvane

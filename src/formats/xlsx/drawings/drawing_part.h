// Drawing parts: a sheet's pictures, shapes and chart frames read from and written to SpreadsheetML drawings.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "core/result.h"
#include "formats/package/io_error.h"
#include "formats/package/xml.h"
#include "formats/package/xml_splice.h"
#include "model/features/chart.h"
#include "model/features/picture.h"
#include "model/features/stacking.h"
#include "model/sheet.h"
#include "model/theme.h"

namespace quorvane {

namespace read {
struct Import;
}
struct BookOut;
namespace write {
struct SheetOut;
class Rels;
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
    // The picture's element as read, its relationships renumbered, the bytes named by `rid`.
    std::optional<std::string> element;
  };
  struct ChartFrame {
    const Chart* chart;
    std::string rid;
  };
  struct ShapeItem {
    const Shape* shape;
    std::optional<std::string> element;  // the shape's element as read, its relationships renumbered
  };
  struct KeptItem {
    std::string xml;  // a whole anchor (or alternative content) kept as read, ready to write
  };
  std::variant<Picture, ChartFrame, ShapeItem, KeptItem> v;
};

// The whole drawing part; the sheet gives the grid geometry, the theme resolves theme colours.
// `namespaces` are declared on its root beside its own, for elements kept as read.
std::string write_drawing(const Sheet& sheet, const Theme& theme, std::span<const Obj> objects,
                          std::span<const std::pair<std::string, std::string>> namespaces = {});
// One marker of an anchor as written: its column, the offset in it, its row and the offset in it.
struct MarkerText {
  std::string col, col_off, row, row_off;
};
// The markers of the cell an anchor starts in and of the one it ends in.
std::pair<MarkerText, MarkerText> anchor_markers(const Sheet& sheet, const Anchor& anchor);
// The opening xdr:twoCellAnchor with both markers, and its closing tag.
std::pair<std::string, std::string_view> anchor_open(const Sheet& sheet, const Anchor& anchor);
// The part-name extension of a picture: from its MIME type, else from its first bytes.
std::string image_ext(std::string_view mime, std::span<const std::uint8_t> bytes);
// The content type registered for a picture extension.
std::string_view image_content_type(std::string_view ext);
// <a:srgbClr val="RRGGBB"/> of a model colour resolved through the theme; none for Auto.
std::optional<std::string> srgb(const Color& color, const Theme& theme);

// ---- Elements kept as written (drawing_kept.cpp) ----

// A drawing part as written, for keeping the elements the model cannot hold.
struct Source {
  std::string part;
  std::shared_ptr<const std::string> text;
  std::optional<xml::Spans> spans;                   // over *text
  std::unordered_map<const El*, xml::Spans::Id> ids;  // each element of the tree read, to its span
  std::vector<std::pair<std::string, std::string>> namespaces;
  std::vector<KeptRel> rels;
};
// None when the part cannot be taken apart as its tree was.
std::optional<Source> source_of(read::Import& imp, std::string_view part, const El& root);
// An element as written, with the relationships it names and the parts those reach; none when
// one of them cannot be kept. The relationships `supplied` names (a picture's bytes, which the
// model holds) are left out, and so are their parts.
std::optional<DrawnAsRead> drawn(read::Import& imp, const Source& src, const El& el,
                                 std::span<const std::string_view> supplied = {});
// `text` (an element kept as written) with its relationships added to the drawing's under this
// save's ids and their parts written; none when one of them cannot be. `given` maps the ids of
// relationships the save made itself (a picture's bytes) to theirs.
std::optional<std::string> place_drawn(BookOut& out, write::Rels& rels, const DrawnAsRead& d, std::string_view text,
                                       const std::map<std::string, std::string>& given = {});
// A picture's element as read under the drawing id `id`, with what the model holds of the picture
// set where it is no longer as read; none when the element cannot be taken apart.
std::optional<std::string> picture_as_read(std::string_view element, std::uint32_t id, const Image& now,
                                           const Image& read);
// The name a picture is written under: its own, else "Picture {id}".
std::string picture_name(const Image& image);
// <prefix:srcRect …/> of a crop, edges of 0 left out.
std::string src_rect(const std::string& prefix, const Crop& crop);
// The drawing id an element as written gives itself, if any.
std::optional<std::uint32_t> element_id(std::string_view element);

// The namespaces the root of a drawing written declares: its own prefixes, then those of
// `namespaces` (elements kept as read) that it has not declared yet, the first of a prefix winning.
std::vector<std::pair<std::string, std::string>> root_bindings(std::span<const std::pair<std::string, std::string>> namespaces);
// An element kept as read (`text`, read under `d`'s root declarations) with the declarations added
// to its start tag that the written root (`root`) does not make as the one read did: a prefix it
// binds to another namespace or not at all, and the default namespace the element's unprefixed
// names were read in.
std::string declared_for_root(std::string text, const DrawnAsRead& d, std::span<const std::pair<std::string, std::string>> root);

// A kept object's element with its anchor's corners where the object stands now.
std::string reanchored(const Sheet& sheet, const KeptDrawingObject& kept);

// True for the chart kinds stored as extended chart parts.
bool is_extended(ChartKind kind);

// When the sheet has a picture, chart or shape: its media, chart and drawing parts with their
// relationships, the worksheet's "drawing" relationship, and the drawing element into `s`.
void write_sheet_drawing(write::SheetOut& so, std::string& s);

}  // namespace drawing
}  // namespace quorvane

// "insert.picture": a picture floating over the cells, or placed in one cell after it has been
// proved a whole PNG or JPEG within fixed limits.
#include "engine/cmd/insert/objects.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/bus/services.h"
#include "engine/file/file_bytes.h"
#include "engine/file/fs.h"
#include "engine/image/decode.h"
#include "engine/refusals.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::insert {
namespace {

constexpr std::uint64_t floating_bytes = std::uint64_t{64} << 20;
constexpr std::uint64_t cell_bytes = std::uint64_t{16} << 20;
constexpr std::uint32_t cell_side = 8192;
constexpr std::uint64_t cell_pixels = 16'000'000;
constexpr image::Limits size_limits{.memory = std::uint64_t{512} << 20, .max_side = 0};
constexpr image::Limits decode_limits{.memory = std::uint64_t{64} << 20, .max_side = cell_side};
constexpr float floating_max_width = 640.0f;

const std::string_view too_large_file = "files larger than 2 GB aren't supported";

std::string_view placement_text(Placement p) { return placements[p]; }

Json dialog(Session& s, Placement placement) {
  JsonObject params;
  params.set("placement", Json(placement_text(placement)));
  s.requests.push_back(UiRequest{UiRequest::Dialog{"insertPicture", Json(std::move(params))}});
  return Json();
}

std::string_view too_large(Placement p) {
  return p == Placement::Cell ? "cell pictures must be at most 16 MiB" : "image larger than 64 MB";
}

// The file is refused by its size before a byte of it is read.
Result<std::string, EngineError> read_picture_file(const Params& p, std::string_view path, Placement placement) {
  const std::uint64_t cap = placement == Placement::Cell ? cell_bytes : floating_bytes;
  auto read = io::read_file(path, cap);
  if (!read) {
    // Under a cap this small the reader's size refusal can only mean the placement's limit.
    if (read.error().text() == too_large_file) return Err{p.bad(too_large(placement))};
    return Err{std::move(read).error()};
  }
  return read;
}

Result<image::Format, EngineError> validate_cell_picture(const Params& p, std::string_view bytes) {
  const auto format = image::sniff(bytes);
  if (!format) return Err{p.bad("choose a valid PNG or JPEG picture")};
  if (*format != image::Format::Png && *format != image::Format::Jpeg)
    return Err{p.bad("cell pictures support PNG and JPEG")};
  const auto size = image::read_size(bytes, size_limits);
  if (!size) return Err{p.bad("invalid image dimensions")};
  const std::uint64_t pixels = std::uint64_t{size->width} * size->height;
  if (size->width < 1 || size->width > cell_side || size->height < 1 || size->height > cell_side ||
      pixels > cell_pixels)
    return Err{p.bad("cell pictures are limited to 8192 pixels per side and 16 million pixels")};
  if (!image::decodes(bytes, decode_limits))
    return Err{p.bad("picture cannot be decoded within the 64 MiB limit")};
  return *format;
}

std::vector<std::uint8_t> byte_vector(const std::string& bytes) { return {bytes.begin(), bytes.end()}; }

Result<Json, EngineError> place_floating(Session& s, const Params& p, const std::string& bytes) {
  if (bytes.size() > floating_bytes) return Err{p.bad(too_large(Placement::OverCells))};
  // Only bytes that open as a picture may ride along in a workbook: a script must not be able to
  // pull any readable file (a key, a configuration) into one.
  if (!image::sniff(bytes)) return Err{p.bad("the data is not a picture in a known format")};
  std::string mime;
  if (auto given = p.text("mime"))
    mime = std::string(*given);
  else
    mime = bytes.starts_with("\x89PNG") ? "image/png" : "image/jpeg";
  const auto [w, h] = io::image_size(bytes).value_or(std::pair<std::uint32_t, std::uint32_t>{320, 240});
  auto width = anchor_number(p, "width");
  if (!width) return Err{std::move(width).error()};
  auto height = anchor_number(p, "height");
  if (!height) return Err{std::move(height).error()};

  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& before = *(*d)->wb;
  const std::size_t sheet = before.active_sheet;
  const auto id = before.next_object_id();
  if (!id) return Err{EngineError::message("The workbook holds too many objects to add a picture.")};
  // Over cells `at` is a cell of the active sheet, read as every cell parameter is.
  auto at = cell_text_on(s, p.text("at"), "at", sheet);
  if (!at) return Err{std::move(at).error()};

  Image image;
  image.id = *id;
  image.anchor.cell = at->value_or((*d)->selection.active);
  const float scale = std::min(1.0f, floating_max_width / static_cast<float>(w == 0 ? 1 : w));
  image.anchor.width = width->value_or(static_cast<float>(w) * scale);
  image.anchor.height = height->value_or(static_cast<float>(h) * scale);
  image.anchor.mode = p.choice<AnchorMode>("mode").value_or(AnchorMode::MoveOnly);
  image.data = make_image_bytes(byte_vector(bytes));
  image.mime = std::move(mime);
  image.alt = std::string(p.text("alt").value_or(""));

  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    (*sh)->images.push_back(std::move(image));
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("image", Json(*id));
  return Json(std::move(out));
}

// The cell a picture placed in a cell goes to: `at` (else the active cell), the first cell of the
// merged range it lies in; none for an `at` that is no cell.
std::optional<CellRef> cell_place(const Workbook& wb, CellRef active, const Params& p) {
  CellRef at = active;
  if (auto text = p.text("at")) {
    auto parsed = CellRef::parse(*text);
    if (!parsed) return std::nullopt;
    at = *parsed;
  }
  if (wb.active_sheet < wb.sheets.size())
    if (const RangeRef* merge = wb.sheet(wb.active_sheet).merge_at(at.row, at.col)) at = merge->start;
  return at;
}

Result<Json, EngineError> place_in_cell(Session& s, const Params& p, const std::string& bytes) {
  if (bytes.size() > cell_bytes) return Err{p.bad(too_large(Placement::Cell))};
  auto format = validate_cell_picture(p, bytes);
  if (!format) return Err{std::move(format).error()};

  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Workbook& before = *(*d)->wb;
  const std::size_t sheet = before.active_sheet;
  auto place = cell_place(before, (*d)->selection.active, p);
  if (!place) return Err{p.bad("invalid cell address")};
  const CellRef at = *place;
  if (sheet >= before.sheets.size()) return Err{EngineError::no_workbook()};

  auto picture = std::make_shared<CellPicture>();
  picture->data = byte_vector(bytes);
  picture->mime = *format == image::Format::Png ? "image/png" : "image/jpeg";
  picture->alt = std::string(p.text("alt").value_or(""));
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    auto sh = c.sheet_mut(sheet);
    if (!sh) return Err{std::move(sh).error()};
    (*sh)->set_picture(at.row, at.col, std::move(picture));
    c.touch(sheet, at.row, at.col);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("cell", Json(at.a1()));
  out.set("placement", Json("cell"));
  return Json(std::move(out));
}

}  // namespace

// A picture placed in a locked cell needs the cell unlocked, as typing into it would.
std::vector<NeedsOn> picture_needs(const Session& s, const Params& p) {
  if (p.choice<Placement>("placement") != Placement::Cell || !s.has_document()) return {};
  const DocState& d = s.documents[s.active];
  auto at = cell_place(*d.wb, d.selection.active, p);
  if (!at) return {};
  return {NeedsOn{d.wb->active_sheet, Need::UnlockedCells, *at, {}, refusal::protected_cell}};
}

Reply insert_picture(Session& s, const Params& p) {
  const Placement placement = *p.choice<Placement>("placement");
  if (p.nothing_written()) return dialog(s, Placement::OverCells);

  std::string bytes;
  if (auto text = p.text("base64")) {
    auto decoded = io::base64_decode(*text);
    if (!decoded) return Err{p.bad("invalid base64")};
    bytes = std::move(*decoded);
  } else if (auto path = p.text("path")) {
    auto read = read_picture_file(p, *path, placement);
    if (!read) return Err{std::move(read).error()};
    bytes = std::move(*read);
  } else {
    return dialog(s, placement);
  }
  return placement == Placement::Cell ? place_in_cell(s, p, bytes) : place_floating(s, p, bytes);
}

}  // namespace quorvane::cmd::insert

// Theme colours and fonts, and the sheet background. Each is one user action and one edit: the
// colours and fonts are read the way the Themes command reads them, and a background is an
// ordinary floating picture at A1 whose alternative text marks it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "core/text.h"
#include "engine/cmd/page_layout/page_layout.h"
#include "engine/bus/services.h"
#include "engine/image/floating.h"
#include "engine/bus/session.h"
#include "engine/typed/params.h"

namespace quorvane::cmd::page_layout {
namespace {

using Colours = std::array<std::uint32_t, 12>;

std::optional<Colours> named_colours(std::string_view name) {
  for (const NamedTheme& t : themes())
    if (iequals_ascii(t.name, name)) return t.colors;
  return std::nullopt;
}

std::optional<std::string> text_of(std::optional<std::string_view> v) {
  if (v) return std::string(*v);
  return std::nullopt;
}

Reply set_theme(Session& s, std::string name, Colours colours, std::optional<std::string> major,
                std::optional<std::string> minor) {
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    c.wb.theme.name = std::move(name);
    c.wb.theme.colors = colours;
    if (major) c.wb.theme.major_font = std::move(*major);
    if (minor) c.wb.theme.minor_font = std::move(*minor);
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  return Json();
}

}  // namespace

// Twelve usable colours replace the theme's and keep the name; otherwise the name picks a
// built-in theme's colours, so no parameters restores the stock colours of the current theme.
Reply theme_colors(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  std::string name = (*d)->wb->theme.name;
  if (const auto given = p.text("name")) name = std::string(*given);
  auto colours = twelve_colours(p.json("colors"));
  if (!colours) colours = named_colours(name);
  if (!colours) return Err{p.bad("unknown theme `" + name + "`")};
  return set_theme(s, std::move(name), *colours, text_of(p.text("majorFont")), text_of(p.text("minorFont")));
}

// The name and colours stay; each font changes only when given as a text.
Reply theme_fonts(Session& s, const Params& p) {
  auto d = s.doc();
  if (!d) return Err{std::move(d).error()};
  const Theme& theme = (*d)->wb->theme;
  return set_theme(s, theme.name, theme.colors, text_of(p.text("major")), text_of(p.text("minor")));
}

// Each call adds one more background picture; `clear` removes them all and keeps other pictures.
// Either way the background the file gave the sheet goes.
Reply background(Session& s, const Params& p) {
  if (p.flag("clear").value_or(false)) {
    auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
      auto sh = c.sheet_mut(c.wb.active_sheet);
      if (!sh) return Err{std::move(sh).error()};
      (*sh)->clear_background();
      return {};
    });
    if (!done) return Err{std::move(done).error()};
    return Json();
  }
  const auto base64 = p.text("base64");
  const auto path = p.text("path");
  if (!base64 && !path) {
    JsonObject dialog;
    dialog.set("placement", "overCells");
    s.requests.push_back(UiRequest{UiRequest::Dialog{"insertPicture", Json(std::move(dialog))}});
    return Json();
  }
  auto bytes = image::floating_bytes(base64, path);
  if (!bytes) return Err{std::move(bytes).error()};

  image::FloatingPlace place;
  if (auto w = p.number("width")) place.width = static_cast<float>(*w);
  if (auto h = p.number("height")) place.height = static_cast<float>(*h);
  if (auto mode = p.choice<AnchorMode>("anchorMode")) place.mode = *mode;
  if (auto mime = p.text("mime")) place.mime = std::string(*mime);
  place.alt = std::string(Image::background_alt);
  Image picture = image::floating_image(std::move(*bytes), std::move(place));

  std::uint32_t id = 0;
  auto done = edit(s, [&](Ctx& c) -> Result<void, EngineError> {
    const auto next = c.wb.next_object_id();
    if (!next) return Err{EngineError::message("The workbook holds too many objects to add a picture.")};
    id = picture.id = *next;
    auto sh = c.sheet_mut(c.wb.active_sheet);
    if (!sh) return Err{std::move(sh).error()};
    (*sh)->add_background(std::move(picture));
    return {};
  });
  if (!done) return Err{std::move(done).error()};
  JsonObject out;
  out.set("image", Json(id));
  return Json(std::move(out));
}

}  // namespace quorvane::cmd::page_layout

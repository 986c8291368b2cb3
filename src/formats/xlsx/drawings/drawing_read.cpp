// Reading a SpreadsheetML drawing part into a sheet's pictures, shapes and charts.
#include "formats/xlsx/drawings/drawing_part.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/work_budget.h"
#include "formats/package/read_budget.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/charts/chart_part.h"
#include "formats/xlsx/drawings/drawing_elements.h"
#include "formats/xlsx/sheets/book_io.h"

namespace quorvane::drawing {
namespace {

// Pixels from an EMU count; nothing negative survives.
float px_of_emu(double emu) {
  if (std::isnan(emu)) return 0;
  const double px = std::clamp(emu / emu_per_px, -10'000'000.0, 10'000'000.0);
  return px > 0 ? static_cast<float>(px) : 0.0f;
}

std::int64_t whole_number(const El* el) {
  if (!el) return 0;
  return xml::parse_i64(el->text).value_or(0);
}

float emu_attr(const El* el, std::string_view name) {
  if (!el) return 0;
  const auto v = el->attr(name);
  if (!v) return 0;
  return px_of_emu(static_cast<double>(xml::parse_i64(*v).value_or(0)));
}

// The next object id of the import; the count stops at the largest id rather than wrapping.
std::uint32_t take_id(read::Import& imp) {
  const std::uint32_t id = imp.next_object_id;
  if (imp.next_object_id != std::numeric_limits<std::uint32_t>::max()) ++imp.next_object_id;
  return id;
}

std::optional<Anchor> read_anchor(const El& a, const Sheet& sheet) {
  Anchor out;
  if (a.name == "twoCellAnchor") {
    const El* from = a.child("from");
    if (!from) return std::nullopt;
    const Marker s = marker(*from);
    const El* to = a.child("to");
    const Marker e = to ? marker(*to) : s;
    const auto mode = a.attr("editAs");
    out.mode = mode == "oneCell"    ? AnchorMode::MoveOnly
               : mode == "absolute" ? AnchorMode::Absolute
                                    : AnchorMode::MoveAndSize;
    out.cell = CellRef{s.row, s.col};
    out.dx = s.dx;
    out.dy = s.dy;
    const double w = (sheet.col_left(e.col) + e.dx) - (sheet.col_left(s.col) + s.dx);
    const double h = (sheet.row_top(e.row) + e.dy) - (sheet.row_top(s.row) + s.dy);
    out.width = w > 0 ? static_cast<float>(w) : 0.0f;
    out.height = h > 0 ? static_cast<float>(h) : 0.0f;
    return out;
  }
  if (a.name == "oneCellAnchor") {
    const El* from = a.child("from");
    if (!from) return std::nullopt;
    const Marker s = marker(*from);
    out.cell = CellRef{s.row, s.col};
    out.dx = s.dx;
    out.dy = s.dy;
    const El* ext = a.child("ext");
    out.width = emu_attr(ext, "cx");
    out.height = emu_attr(ext, "cy");
    out.mode = AnchorMode::MoveOnly;
    return out;
  }
  if (a.name == "absoluteAnchor") {
    const El* pos = a.child("pos");
    const double x = emu_attr(pos, "x");
    const double y = emu_attr(pos, "y");
    const std::uint32_t col = sheet.col_at(x);
    const std::uint32_t row = sheet.row_at(y);
    out.cell = CellRef{row, col};
    out.dx = static_cast<float>(std::max(0.0, x - sheet.col_left(col)));
    out.dy = static_cast<float>(std::max(0.0, y - sheet.row_top(row)));
    const El* ext = a.child("ext");
    out.width = emu_attr(ext, "cx");
    out.height = emu_attr(ext, "cy");
    out.mode = AnchorMode::Absolute;
    return out;
  }
  return std::nullopt;
}

std::string_view mime_of(std::string_view target) {
  const auto dot = target.rfind('.');
  std::string ext;
  if (dot != std::string_view::npos) {
    for (char ch : target.substr(dot + 1)) ext += (ch >= 'A' && ch <= 'Z') ? char(ch - 'A' + 'a') : ch;
  }
  if (ext == "png") return "image/png";
  if (ext == "jpg" || ext == "jpe" || ext == "jpeg") return "image/jpeg";
  if (ext == "gif") return "image/gif";
  if (ext == "bmp") return "image/bmp";
  if (ext == "tif" || ext == "tiff") return "image/tiff";
  if (ext == "webp") return "image/webp";
  if (ext == "svg") return "image/svg+xml";
  if (ext == "emf") return "image/x-emf";
  if (ext == "wmf") return "image/x-wmf";
  return "application/octet-stream";
}

struct DrawingIn {
  read::Import& imp;
  Sheet& sheet;
  const std::vector<Rel>& rels;
  const Source* src;  // the part as written, when it could be taken apart
  std::string_view part;     // the drawing part's name
  std::uint32_t placed = 0;  // objects taken so far, in drawing order

  std::uint32_t next_place() { return placed == std::numeric_limits<std::uint32_t>::max() ? placed : ++placed; }
};

Result<void, IoError> read_picture(DrawingIn& in, const El& pic, const Anchor& anchor) {
  const El* blip = pic.path({"blipFill", "blip"});
  const auto rid = blip ? blip->attr("embed") : std::nullopt;
  if (!rid) return {};
  const auto rel = std::find_if(in.rels.begin(), in.rels.end(),
                                [&](const Rel& r) { return !r.external && r.id == *rid; });
  if (rel == in.rels.end()) {
    in.imp.ctx.warn("a linked (not embedded) picture was skipped");
    return {};
  }
  auto bytes = in.imp.ctx.pkg.read_limited(rel->target, Package::max_part);
  // A picture that cannot be read costs the drawing nothing else: its anchor is kept as written
  // (read_drawing), and only a read the budgets ended ends the sheet's.
  if (!bytes && bytes.error().ends_import()) return Err{std::move(bytes).error()};
  if (!bytes) {
    in.imp.ctx.warn("picture " + rel->target + " could not be read: " + bytes.error().text());
    return {};
  }
  if (!*bytes) {
    in.imp.ctx.warn("missing picture " + rel->target);
    return {};
  }
  Image img;
  const std::string& b = **bytes;
  img.data = make_image_bytes(std::vector<std::uint8_t>(b.begin(), b.end()));
  img.mime = std::string(mime_of(rel->target));
  read_picture_fields(pic, img);
  img.anchor = anchor;
  img.stack = in.next_place();
  img.id = take_id(in.imp);
  // The element goes back as written (its name, title, crop, effects), naming the bytes the
  // model holds.
  if (in.src) {
    const std::string_view embed[] = {*rid};
    if (auto element = drawn(in.imp, *in.src, pic, embed)) {
      img.kept = Kept<Image, PictureMarkup>(img, PictureMarkup{std::move(*element), std::string(*rid)});
    }
  }
  in.sheet.images.push_back(std::move(img));
  return {};
}

void read_shape(DrawingIn& in, const El& sp, const Anchor& anchor) {
  Shape s = shape_of(sp);
  s.anchor = anchor;
  s.stack = in.next_place();
  // The element goes back as written (its runs, effects and alternative text) while the shape
  // stays as read.
  if (in.src)
    if (auto element = drawn(in.imp, *in.src, sp)) {
      s.kept = Kept<ShapeInElement, DrawnAsRead>(ShapeInElement{s}, std::move(*element));
    }
  s.id = take_id(in.imp);
  in.sheet.shapes.push_back(std::move(s));
}

std::size_t objects_of(const Sheet& sheet) { return sheet.images.size() + sheet.charts.size() + sheet.shapes.size(); }

// Slicers and timelines are kept with their parts, shapes and all, and go with what they filter:
// an anchor showing one (as a frame, or a frame among alternative content) is theirs.
bool shows_slicer(const El& anchor) {
  const auto frame_shows = [](const El& frame) {
    const El* data = frame.path({"graphic", "graphicData"});
    const std::string_view uri = data ? data->attr("uri").value_or("") : std::string_view{};
    return uri.ends_with("/slicer") || uri.ends_with("/timeslicer");
  };
  for (const El& k : anchor.children) {
    if (k.name == "graphicFrame" && frame_shows(k)) return true;
    if (k.name == "AlternateContent")
      for (const El& branch : k.children)
        for (const El& b : branch.children)
          if (b.name == "graphicFrame" && frame_shows(b)) return true;
  }
  return false;
}

// An anchor that gave the model nothing (a group, a linked picture, a diagram), or alternative
// content holding one (the shape of a control): kept as written where it stood.
void keep_object(DrawingIn& in, const El& a) {
  if (!in.src) return;
  const El* at = &a;
  if (a.name == "AlternateContent") {
    at = nullptr;
    for (const El& branch : a.children)
      for (const El& k : branch.children)
        if (!at && k.name.ends_with("Anchor")) at = &k;
  }
  if (!at) return;
  if (shows_slicer(*at)) return;
  const auto anchor = read_anchor(*at, in.sheet);
  if (!anchor) return;
  const bool holds = std::any_of(at->children.begin(), at->children.end(), [](const El& k) {
    return k.name != "from" && k.name != "to" && k.name != "pos" && k.name != "ext" && k.name != "clientData";
  });
  if (!holds) return;
  if (auto element = drawn(in.imp, *in.src, a))
    in.sheet.kept_drawing.push_back(KeptDrawingObject{*anchor, *anchor, std::move(*element), in.next_place()});
}

// Whether a choice draws with elements of the namespaces it requires (an equation's `a14:m`): what
// its fallback, written for the readers without them, cannot say.
bool uses_required(const El& choice) {
  const std::string_view required = choice.attr("Requires").value_or("");
  const auto is_required = [&](std::string_view prefix) {
    if (prefix.empty()) return false;
    for (std::size_t at = 0; at < required.size();) {
      const std::size_t end = std::min(required.find(' ', at), required.size());
      if (required.substr(at, end - at) == prefix) return true;
      at = end + 1;
    }
    return false;
  };
  std::vector<const El*> todo;
  for (const El& k : choice.children) todo.push_back(&k);
  while (!todo.empty()) {
    const El* e = todo.back();
    todo.pop_back();
    if (is_required(e->prefix.view())) return true;
    for (const El& k : e->children) todo.push_back(&k);
  }
  return false;
}

// Alternative content whose fallback stands in for what its choice draws (an equation, which the
// model cannot hold, shown to other readers as a picture of it, or as its text in a plain text box
// beside math the choice writes in the namespace it requires): the model would take the fallback
// for the object, and a reader able to show the choice would lose it.
bool offers_unread_choice(const El& anchor) {
  for (const El& k : anchor.children) {
    if (k.name != "AlternateContent") continue;
    const El* choice = k.child("Choice");
    const El* fallback = k.child("Fallback");
    if (choice && fallback && !choice->children.empty() && !choice->child("graphicFrame") && !choice->child("pic") &&
        (fallback->child("pic") || (fallback->child("sp") && uses_required(*choice))))
      return true;
  }
  return false;
}

Result<void, IoError> read_frame(DrawingIn& in, const El& frame, const Anchor& anchor) {
  const El* data = frame.path({"graphic", "graphicData"});
  if (!data) return {};
  const std::string_view uri = data->attr("uri").value_or("");
  const bool ex = uri.find("chartex") != std::string_view::npos || uri.find("chartEx") != std::string_view::npos;
  // Slicers and timelines are kept with their parts, shapes and all.
  if (uri.ends_with("/slicer") || uri.ends_with("/timeslicer")) return {};
  const El* chart_el = data->child("chart");
  const auto rid = chart_el ? chart_el->attr("id") : std::nullopt;
  if (!rid) {
    // Another kind of object (a diagram, an embedded object) is kept whole as written where it can
    // be, and told by the caller where it cannot.
    if (ex) in.imp.ctx.warn("a histogram, waterfall, treemap… chart without its chart part was skipped");
    return {};
  }
  const auto rel = std::find_if(in.rels.begin(), in.rels.end(), [&](const Rel& r) { return r.id == *rid; });
  if (rel == in.rels.end()) {
    in.imp.ctx.warn("a chart was skipped: its frame names the relationship \"" + std::string(*rid) + "\", which " +
                    std::string(in.part) + " does not have");
    return {};
  }
  auto root = in.imp.ctx.optional_xml(rel->target);
  if (!root) return Err{std::move(root).error()};
  if (!*root) return {};
  const bool extended = uri.find("chartex") != std::string_view::npos;
  std::optional<Chart> chart = extended ? read_chartex(**root) : read_chart(**root);
  // A classic chart's part goes back into the file as it came, changed only where a command
  // changes the chart; so a plot of surfaces, which the model holds as lines, is kept too.
  auto kept = chart::keep_part(in.imp, rel->target);
  if (!chart && kept && !extended) chart = read_kept_chart(**root);
  if (!chart) {
    in.imp.ctx.warn("chart " + rel->target + " has no supported plot and was skipped");
    return {};
  }
  auto read = std::make_shared<ChartAsRead>();
  read->chart = *chart;
  if (!extended) read->look = read_chart_look(**root);
  if (const El* props = frame.path({"nvGraphicFramePr", "cNvPr"})) {
    // The frame's own attributes go back by their names; one of another namespace (none is known
    // there) is left out rather than written where no prefix declares it.
    for (const auto& [name, value] : props->attrs)
      if (name != "id" && name.find(':') == std::string::npos && !xml::is_declaration(name))
        read->frame.emplace_back(name, value);
    chart->name = std::string(props->attr("name").value_or(""));
    chart->hidden = props->flag("hidden", false);
  }
  if (kept) {
    read->part = std::move(kept->first);
    read->reached = std::move(kept->second);
  } else if (!extended) {
    chart::keep_looks(in.imp, rel->target, *read);
  }
  chart->stack = in.next_place();
  read->chart.name = chart->name;
  read->chart.hidden = chart->hidden;
  read->chart.stack = chart->stack;
  ChartInPart snapshot{read->chart};
  chart->kept = Kept<ChartInPart, std::shared_ptr<const ChartAsRead>>(std::move(snapshot), std::move(read));
  chart->anchor = anchor;
  chart->id = take_id(in.imp);
  in.sheet.charts.push_back(std::move(*chart));
  return {};
}

}  // namespace

Marker marker(const El& el) {
  Marker m;
  m.col = static_cast<std::uint32_t>(std::clamp<std::int64_t>(whole_number(el.child("col")), 0, 16'383));
  m.row = static_cast<std::uint32_t>(std::clamp<std::int64_t>(whole_number(el.child("row")), 0, 1'048'575));
  m.dx = px_of_emu(static_cast<double>(whole_number(el.child("colOff"))));
  m.dy = px_of_emu(static_cast<double>(whole_number(el.child("rowOff"))));
  return m;
}

Result<void, IoError> read_drawing(read::Import& imp, std::string_view part, Sheet& sheet) {
  auto root = imp.ctx.optional_xml(part);
  if (!root) return Err{std::move(root).error()};
  if (!*root) return {};
  auto rels = imp.ctx.rels(part);
  if (!rels) return Err{std::move(rels).error()};
  const std::optional<Source> src = source_of(imp, part, **root);
  DrawingIn in{imp, sheet, *rels, src ? &*src : nullptr, part};
  // Groups give the model nothing: an anchor holding one is kept as written when it can be (and
  // printed from that markup).
  std::uint64_t groups_kept = 0, groups_dropped = 0;
  for (const El& a : (*root)->children) {
    if (work::piece()) return Err{budget_stop()};
    const std::size_t before = objects_of(sheet);
    const auto anchor = read_anchor(a, sheet);
    if (!anchor) {
      keep_object(in, a);
      continue;
    }
    // Kept whole, the group goes back as read and prints by its fallback; where it cannot be kept,
    // the model takes the fallback.
    if (offers_unread_choice(a)) {
      const std::size_t kept = sheet.kept_drawing.size();
      keep_object(in, a);
      if (sheet.kept_drawing.size() > kept) continue;
      imp.ctx.report.drop("drawing:AlternateContent",
                          "a drawing object offered in two forms (an equation, say) is kept as the form every reader "
                          "shows; the other was dropped");
    }
    std::uint64_t groups = 0;
    bool embedded = false;  // a frame showing neither a chart nor a slicer (a diagram, an embedded object)
    for (const El* obj : anchor_objects(a)) {
      const std::string_view name = obj->name;
      if (name == "pic") {
        if (auto r = read_picture(in, *obj, *anchor); !r) return r;
      } else if (name == "sp" || name == "cxnSp") {
        read_shape(in, *obj, *anchor);
      } else if (name == "graphicFrame") {
        const El* data = obj->path({"graphic", "graphicData"});
        const std::string_view uri = data ? data->attr("uri").value_or("") : std::string_view{};
        embedded = embedded || (data && !data->child("chart") && uri.find("chartex") == std::string_view::npos &&
                                uri.find("chartEx") == std::string_view::npos && !uri.ends_with("/slicer") &&
                                !uri.ends_with("/timeslicer"));
        if (auto r = read_frame(in, *obj, *anchor); !r) return r;
      } else if (name == "grpSp") {
        ++groups;
      }
    }
    if (objects_of(sheet) == before) {
      const std::size_t kept = sheet.kept_drawing.size();
      keep_object(in, a);
      (sheet.kept_drawing.size() > kept ? groups_kept : groups_dropped) += groups;
      if (embedded && sheet.kept_drawing.size() == kept) imp.ctx.warn("an embedded object (SmartArt, OLE…) was skipped");
    } else {
      groups_dropped += groups;
    }
  }
  if (groups_kept + groups_dropped != 0) {
    std::string what;
    if (groups_kept != 0) what = std::to_string(groups_kept) + " kept as written for saving and printing";
    if (groups_dropped != 0) what += (what.empty() ? "" : ", ") + std::to_string(groups_dropped) + " dropped";
    imp.ctx.warn("grouped shapes cannot be edited: " + what);
  }
  return {};
}

}  // namespace quorvane::drawing

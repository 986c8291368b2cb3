// Drawing object elements read into model records, shared by the drawing reader and the printing
// of objects kept as read.
#include "formats/xlsx/drawings/drawing_elements.h"

#include <algorithm>
#include <cmath>

#include "formats/xlsx/drawings/drawing_part.h"
#include "formats/xlsx/styles/dml_color.h"

namespace quorvane::drawing {
namespace {

// Resolves the kind in a fixed order: the text box flag wins over the geometry, then the preset
// decides. A shape without a preset geometry counts as "rect", and a preset not listed here also
// ends as a Rectangle.
ShapeKind kind_of(const El& sp) {
  const El* nv = sp.path({"nvSpPr", "cNvSpPr"});
  if (nv && nv->flag("txBox", false)) return ShapeKind::TextBox;
  const El* geom = sp.path({"spPr", "prstGeom"});
  const std::string_view prst = geom ? geom->attr("prst").value_or("rect") : "rect";
  if (prst == "line" || prst == "straightConnector1") {
    const El* ln = sp.path({"spPr", "ln"});
    const El* end = ln ? ln->child("tailEnd") : nullptr;
    if (ln && !end) end = ln->child("headEnd");
    const auto type = end ? end->attr("type") : std::nullopt;
    // A line counts as an arrow only when the end element read has a type other than "none"; with
    // no outline, no end or no type it stays a plain Line.
    return type && *type != "none" ? ShapeKind::Arrow : ShapeKind::Line;
  }
  if (prst == "rightArrow") return ShapeKind::Arrow;
  if (prst == "ellipse") return ShapeKind::Ellipse;
  if (prst == "triangle") return ShapeKind::Triangle;
  if (prst == "roundRect") return ShapeKind::RoundedRectangle;
  return ShapeKind::Rectangle;
}

// Accepts null so callers can pass a looked-up child unchecked. Only a solid fill yields a colour;
// other fills give none, which `shape_of` turns into the automatic colour.
std::optional<Color> fill_of(const El* parent) {
  const El* fill = parent ? parent->child("solidFill") : nullptr;
  return fill ? dml_color(*fill) : std::nullopt;
}

void read_run_format(const El& rpr, ShapeFormat& f) {
  if (const auto sz = rpr.attr("sz")) {
    const auto v = xml::parse_f64(*sz);
    // The size is in hundredths of a point, so "1800" gives 18. An unreadable or non-finite value
    // leaves the size already in `f`.
    if (v && std::isfinite(*v)) f.font_size = static_cast<float>(std::clamp(*v / 100.0, 1.0, 4000.0));
  }
  f.bold = rpr.flag("b", false);
  f.italic = rpr.flag("i", false);
  if (const El* latin = rpr.child("latin")) {
    const auto face = latin->attr("typeface");
    // A typeface starting with "+" refers to a theme font and is no real face name, so it is not
    // stored.
    if (face && !face->empty() && !face->starts_with('+')) f.font = std::string(*face);
  }
  f.text_color = fill_of(&rpr);
  if (const El* ln = rpr.child("ln")) {
    if (const auto c = fill_of(ln)) {
      // The width used when the outline states none. A stated one is converted from EMU, 12700 to
      // the point, so 25400 gives 2.
      float width = 0.75f;
      if (const auto w = ln->attr_f64("w"); w && std::isfinite(*w))
        width = static_cast<float>(std::clamp(*w / emu_per_pt, 0.0, 100.0));
      f.text_outline = std::pair{*c, width};
    }
  }
}

}  // namespace

// The anchor's object elements, with each markup-compatibility alternative resolved.
std::vector<const El*> anchor_objects(const El& a) {
  // The pointers lead into the tree of `a`, so they hold only as long as it lives and its children
  // are not changed.
  std::vector<const El*> out;
  for (const El& c : a.children) {
    if (c.name != "AlternateContent") {
      out.push_back(&c);
      continue;
    }
    const El* choice = c.child("Choice");
    // The Choice branch is taken only when it holds a graphicFrame; otherwise the Fallback's
    // children stand for the object, and without a Fallback nothing is added.
    const El* pick = choice && choice->child("graphicFrame") ? choice : c.child("Fallback");
    if (!pick) continue;
    for (const El& k : pick->children) out.push_back(&k);
  }
  return out;
}

Crop crop_of(const El& src_rect) {
  const auto edge = [&](std::string_view name) {
    const auto v = src_rect.attr(name);
    const auto n = v ? xml::parse_i64(*v) : std::nullopt;
    // Clamping in 64 bits first makes the narrowing to 32 bits lossless. A missing or unreadable
    // edge is 0, and negative edges are kept.
    return n ? static_cast<std::int32_t>(std::clamp<std::int64_t>(*n, -10'000'000, 10'000'000)) : 0;
  };
  return Crop{edge("l"), edge("t"), edge("r"), edge("b")};
}

void read_picture_fields(const El& pic, Image& img) {
  if (const El* c_nv = pic.path({"nvPicPr", "cNvPr"})) {
    img.alt = std::string(c_nv->attr("descr").value_or(""));
    img.name = std::string(c_nv->attr("name").value_or(""));
    img.title = std::string(c_nv->attr("title").value_or(""));
    img.hidden = c_nv->flag("hidden", false);
  }
  // Without a srcRect the crop already in `img` stays.
  if (const El* src_rect = pic.path({"blipFill", "srcRect"})) img.crop = crop_of(*src_rect);
}

Shape shape_of(const El& sp) {
  Shape s;
  s.kind = kind_of(sp);
  // A connector keeps its name under nvCxnSpPr and other shapes under nvSpPr, so both are tried.
  for (std::string_view nv : {"nvSpPr", "nvCxnSpPr"})
    if (const El* c_nv = sp.path({nv, "cNvPr"})) {
      s.name = std::string(c_nv->attr("name").value_or(""));
      s.hidden = c_nv->flag("hidden", false);
    }
  const El* pr = sp.child("spPr");
  s.fill = fill_of(pr).value_or(Color::auto_());
  if (const El* ln = pr ? pr->child("ln") : nullptr) {
    s.line = fill_of(ln).value_or(Color::auto_());
    // Kept apart from the colour because an outline with noFill and one with no stated fill both
    // read as automatic above.
    s.format.no_line = ln->child("noFill") != nullptr;
  }
  if (const El* body = sp.child("txBody")) {
    bool first_p = true;
    bool have_format = false;
    for (const El& p : body->kids("p")) {
      // Paragraphs are joined by line breaks, empty ones included: "a", "" and "b" give "a\n\nb".
      if (!first_p) s.text += '\n';
      if (first_p) {
        const El* ppr = p.child("pPr");
        if (const auto algn = ppr ? ppr->attr("algn") : std::nullopt) {
          s.format.align = *algn == "r"     ? ShapeTextAlign::Right
                           : *algn == "ctr" ? ShapeTextAlign::Center
                                            : ShapeTextAlign::Left;
        }
      }
      first_p = false;
      for (const El& r : p.kids("r")) {
        if (const El* t = r.child("t")) s.text += t->text;
        // One format serves the whole text: the first run with properties supplies it, even from a
        // later paragraph, while the alignment comes from the first paragraph alone.
        if (!have_format) {
          if (const El* rpr = r.child("rPr")) {
            read_run_format(*rpr, s.format);
            have_format = true;
          }
        }
      }
    }
    const El* body_pr = body->child("bodyPr");
    if (const auto a = body_pr ? body_pr->attr("anchor") : std::nullopt) {
      // Any other stated anchor reads as Top; an absent one leaves the format's default.
      s.format.anchor = *a == "b"     ? ShapeTextAnchor::Bottom
                        : *a == "ctr" ? ShapeTextAnchor::Middle
                                      : ShapeTextAnchor::Top;
    }
  }
  return s;
}

}  // namespace quorvane::drawing

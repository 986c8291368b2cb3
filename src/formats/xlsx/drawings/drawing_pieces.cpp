// Taking a kept drawing object apart for printing: its anchor's objects, each group's children
// placed through the group's child space, pictures with the bytes the kept parts hold.
#include "formats/xlsx/drawings/drawing_pieces.h"

#include <cmath>

#include "formats/package/package.h"
#include "formats/package/xml.h"
#include "formats/xlsx/drawings/drawing_elements.h"

namespace quorvane::drawing {
namespace {

// Groups nested deeper than this are not drawn: no file of sense nests so deep, and the walk must
// not take the stack with it.
constexpr int max_group_depth = 32;

// A rectangle as shares of the object's box.
struct Box {
  double x = 0, y = 0, w = 1, h = 1;
};

// A group's child space: the rectangle its children's positions are given in, and the box it
// fills.
struct Space {
  double x = 0, y = 0, w = 0, h = 0;
  Box box;

  Box place(double cx, double cy, double cw, double ch) const {
    return Box{box.x + (cx - x) / w * box.w, box.y + (cy - y) / h * box.h, cw / w * box.w, ch / h * box.h};
  }
};

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

// An a:xfrm's offset and size (or child offset and size), in EMU; missing parts read as 0.
Rect rect_of(const El* xfrm, std::string_view off_name, std::string_view ext_name) {
  Rect r;
  if (!xfrm) return r;
  const auto num = [](const El* el, std::string_view name) {
    const auto v = el ? el->attr_i64(name) : std::nullopt;
    return v ? static_cast<double>(*v) : 0.0;
  };
  const El* off = xfrm->child(off_name);
  const El* ext = xfrm->child(ext_name);
  r.x = num(off, "x");
  r.y = num(off, "y");
  r.w = num(ext, "cx");
  r.h = num(ext, "cy");
  return r;
}

const El* xfrm_of(const El& obj) {
  for (std::string_view pr : {"spPr", "grpSpPr"})
    if (const El* x = obj.path({pr, "xfrm"})) return x;
  return nullptr;
}

bool hidden(const El& obj) {
  for (std::string_view nv : {"nvPicPr", "nvSpPr", "nvCxnSpPr", "nvGrpSpPr"})
    if (const El* c_nv = obj.path({nv, "cNvPr"})) return c_nv->flag("hidden", false);
  return false;
}

class Walk {
 public:
  explicit Walk(const DrawnAsRead& d) : d_(d) {}

  void object(const El& obj, const Box& box, int depth) {
    if (hidden(obj)) return;
    if (obj.name == "pic") {
      picture(obj, box);
    } else if (obj.name == "sp" || obj.name == "cxnSp") {
      DrawnPiece piece = at(box);
      piece.shape = shape_of(obj);
      out.push_back(std::move(piece));
    } else if (obj.name == "grpSp" && depth < max_group_depth) {
      group(obj, box, depth);
    }
  }

  std::vector<DrawnPiece> out;

 private:
  static DrawnPiece at(const Box& b) {
    DrawnPiece p;
    p.x = b.x;
    p.y = b.y;
    p.w = b.w;
    p.h = b.h;
    return p;
  }

  // The children's positions are in the group's child space, which the group's own rectangle
  // shows at its box; a group that gives no child space uses its own rectangle for it.
  void group(const El& grp, const Box& box, int depth) {
    const El* xfrm = grp.path({"grpSpPr", "xfrm"});
    Rect child = rect_of(xfrm, "chOff", "chExt");
    if (!(child.w > 0) || !(child.h > 0)) child = rect_of(xfrm, "off", "ext");
    if (!(child.w > 0) || !(child.h > 0)) return;
    const Space space{child.x, child.y, child.w, child.h, box};
    for (const El* kid : anchor_objects(grp)) {
      const Rect r = rect_of(xfrm_of(*kid), "off", "ext");
      const Box b = space.place(r.x, r.y, r.w, r.h);
      if (std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.w) && std::isfinite(b.h))
        object(*kid, b, depth + 1);
    }
  }

  void picture(const El& pic, const Box& box) {
    const El* blip = pic.path({"blipFill", "blip"});
    const auto rid = blip ? blip->attr("embed") : std::nullopt;
    if (!rid) return;
    for (const KeptRel& rel : d_.rels) {
      if (rel.external || rel.id != *rid) continue;
      const std::string key = package::normalize(rel.target);
      for (const KeptPart& part : d_.parts) {
        if (!part.bytes || package::normalize(part.name) != key) continue;
        Image fields;
        read_picture_fields(pic, fields);
        DrawnPiece piece = at(box);
        piece.picture = part.bytes;
        piece.crop = fields.crop;
        out.push_back(std::move(piece));
        return;
      }
    }
  }

  const DrawnAsRead& d_;
};

}  // namespace

std::vector<DrawnPiece> drawn_pieces(const KeptDrawingObject& kept) {
  const DrawnAsRead& d = kept.element;
  if (d.xml.empty()) return {};
  // The element names its prefixes by the declarations of the drawing's root.
  std::string wrapped = "<w";
  for (const auto& [prefix, uri] : d.namespaces) {
    wrapped += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
    wrapped += xml::esc_attr(uri) + "\"";
  }
  wrapped += ">";
  wrapped += d.xml.markup();
  wrapped += "</w>";
  auto root = xml::parse(wrapped);
  if (!root || root->children.empty()) return {};
  const El* anchor = &root->children.front();
  if (anchor->name == "AlternateContent") {
    // As the reader kept it: the first anchor among the alternatives.
    const El* found = nullptr;
    for (const El& branch : anchor->children)
      for (const El& k : branch.children)
        if (!found && k.name.ends_with("Anchor")) found = &k;
    if (!found) return {};
    anchor = found;
  }
  Walk walk(d);
  for (const El* obj : anchor_objects(*anchor)) walk.object(*obj, Box{}, 0);
  return std::move(walk.out);
}

}  // namespace quorvane::drawing

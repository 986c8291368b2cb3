// Finding the slots of form controls, embedded objects and their VML drawing, once when read.
#include "formats/xlsx/kept/kept_anchors.h"

#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "core/text.h"
#include "formats/package/xml_splice.h"
#include "formats/xlsx/kept/kept_slots.h"

namespace quorvane::kept {
namespace {

constexpr std::string_view ct_control_properties = "application/vnd.ms-excel.controlproperties+xml";

// Reads one anchor's two flags. `sizeWithCells` is tested first, so an anchor with both flags on
// gives MoveAndSize. Only the exact texts "1" and "true" count as on; an absent flag or any other
// text is off, and with both off the result is Stay.
AnchorFollows follows_of(const xml::Spans& s, xml::Spans::Id anchor) {
  const auto on = [&](std::string_view attr) {
    const auto v = s.attr(anchor, attr);
    return v && (*v == "1" || *v == "true");
  };
  if (on("sizeWithCells")) return AnchorFollows::MoveAndSize;
  return on("moveWithCells") ? AnchorFollows::Move : AnchorFollows::Stay;
}

}  // namespace

// Slot positions come from `with_slots_of`; this function only adds `follows` to the AnchorLine
// ones and leaves the other kinds as found. When there are no slots it returns early, before any
// shape id is recorded in `shapes`.
KeptText with_anchor_slots(std::string markup, std::string_view field, ShapeFollows* shapes) {
  const KeptText found = with_slots_of(std::move(markup), field);
  if (found.slots().empty()) return found;
  std::vector<KeptSlot> slots(found.slots().begin(), found.slots().end());
  // Each anchor's inside, with how it follows.
  struct Inside {
    std::size_t from, to;
    AnchorFollows how;
  };
  std::vector<Inside> anchors;
  const auto spans = xml::Spans::parse(found.markup());
  if (spans) {
    // The shape each anchor stands for: the nearest element above it naming one.
    std::vector<std::optional<std::uint64_t>> shape_of(spans->size());
    // Hands each shape id down one level at a time, so it relies on a parent having a lower id
    // than its kids. An element's own `shapeId` replaces the inherited one when its turn comes.
    for (xml::Spans::Id id = 0; id < spans->size(); ++id) {
      if (const auto n = spans->number(id, "shapeId")) shape_of[id] = n;
      for (const xml::Spans::Id k : spans->at(id).kids)
        if (!shape_of[k]) shape_of[k] = shape_of[id];
    }
    for (xml::Spans::Id id = 0; id < spans->size(); ++id) {
      if (spans->at(id).local() != "anchor") continue;
      const AnchorFollows how = follows_of(*spans, id);
      // When two anchors name the same shape, the later one wins.
      if (shapes && shape_of[id]) (*shapes)[*shape_of[id]] = how;
      anchors.push_back({spans->at(id).tag_end, spans->at(id).close, how});
    }
  }
  for (KeptSlot& slot : slots) {
    if (slot.kind != SlotKind::AnchorLine) continue;
    // Markup that cannot be taken apart, or a number outside any anchor, stays where it is.
    slot.follows = AnchorFollows::Stay;
    // Picks the innermost anchor around the slot. With anchors spanning 100 to 500 and 200 to 300,
    // a slot at 250 lies in both; the lengths are 400 and 100, so the second decides.
    std::size_t best = SIZE_MAX;
    for (const Inside& a : anchors)
      if (slot.at >= a.from && slot.at < a.to && a.to - a.from < best) {
        best = a.to - a.from;
        slot.follows = a.how;
      }
  }
  return KeptText(std::string(found.markup()), std::move(slots));
}

std::optional<std::uint64_t> vml_shape_before(std::string_view vml, std::size_t at) {
  const std::size_t open = vml.rfind(":shape ", at);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = vml.find('>', open);
  constexpr std::string_view key = "id=\"_x0000_s";
  const std::size_t id = vml.find(key, open);
  // The id has to begin before the first '>' after the shape's name, or it belongs to some later
  // element.
  if (id == std::string_view::npos || id > close) return std::nullopt;
  const std::size_t from = id + key.size();
  const std::size_t to = vml.find('"', from);
  if (to == std::string_view::npos) return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(vml.data() + from, vml.data() + to, n);
  // The whole value must be digits that fit 64 bits: `_x0000_s1025` gives 1025, while
  // `_x0000_s1025a` or an empty number gives nothing.
  if (ec != std::errc() || end != vml.data() + to) return std::nullopt;
  return n;
}

KeptText vml_with_slots(std::string markup, const ShapeFollows& shapes) {
  const KeptText found = with_slots_of(std::move(markup), "KeptContent::vml");
  bool paired = false;
  std::vector<KeptSlot> slots(found.slots().begin(), found.slots().end());
  for (KeptSlot& slot : slots) {
    if (slot.kind != SlotKind::VmlAnchor) continue;
    if (const auto shape = vml_shape_before(found.markup(), slot.at))
      if (const auto f = shapes.find(*shape); f != shapes.end()) {
        slot.follows = f->second;
        paired = true;
      }
  }
  // With no pair found, every slot keeps the `follows` that `with_slots_of` gave it.
  if (!paired) return found;
  return KeptText(std::string(found.markup()), std::move(slots));
}

void hold_control_slots(KeptContent& k) {
  ShapeFollows shapes;
  // Controls and objects must go first: they fill `shapes`, which the VML drawing then looks up by
  // shape id.
  for (KeptText& e : k.controls) e = with_anchor_slots(std::string(e.markup()), "KeptContent::controls", &shapes);
  for (KeptText& e : k.ole_objects) e = with_anchor_slots(std::string(e.markup()), "KeptContent::ole_objects", &shapes);
  if (k.vml && k.vml->bytes) k.vml->hold(vml_with_slots(*k.vml->bytes, shapes));
  for (KeptPart& p : k.parts)
    if (p.bytes && iequals_ascii(p.content_type, ct_control_properties))
      p.hold(with_slots_of(*p.bytes, "KeptContent::parts"));
}

}  // namespace quorvane::kept

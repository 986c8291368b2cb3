// The register's row for form controls and embedded objects kept as read. Their anchors (in the
// `controls` and `oleObjects` elements) are slots the row for slots carries; this row carries the
// slots of the parts they stand on: the VML drawing's anchors (paired when read with the control
// or object of the same shape) and links to cells (`x:FmlaLink`, `x:FmlaRange`, `x:FmlaTxbx`), and
// each control's properties part (`fmlaLink`, `fmlaRange`, `fmlaTxbx`). A copied sheet takes its
// controls and objects along, under shape numbers of their own.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/text.h"
#include "core/work_budget.h"
#include "engine/edit/edit.h"
#include "engine/structure/entries.h"
#include "engine/structure/kept_ids.h"
#include "engine/structure/kept_slots.h"
#include "engine/structure/sheet_copy.h"
#include "formats/package/package.h"
#include "formats/xlsx/kept/kept_slots.h"
#include "model/kept_content/content.h"
#include "model/sheet_weight.h"

namespace quorvane::structure {
namespace {

constexpr std::string_view ct_control_properties = "application/vnd.ms-excel.controlproperties+xml";

std::optional<std::int64_t> control_number(std::string_view text) {
  text = trim(text);
  std::int64_t v = 0;
  const auto [at, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || at != text.data() + text.size()) return std::nullopt;
  return v;
}

bool holds_controls(const KeptContent& p) { return !p.controls.empty() || !p.ole_objects.empty() || p.vml; }

// A part held with slots through the edit, standing on the sheet `host`; whether it changed. Its
// slots never drop it: anchors stay on the nearest lines, links read as reference errors.
bool part_carried(KeptPart& part, std::string_view host, const Carry& c) {
  if (part.text.slots().empty() || work::piece(part.text.markup().size())) return false;
  const auto moved = slots_carried(part.text, host, c);
  if (!moved || moved->markup().data() == part.text.markup().data()) return false;
  part.hold(*moved);
  return true;
}

// The shape numbers a VML drawing gives its shapes ("_x0000_s1025"), each with where its digits lie.
std::vector<std::pair<std::size_t, std::uint64_t>> shape_numbers(std::string_view vml) {
  std::vector<std::pair<std::size_t, std::uint64_t>> out;
  constexpr std::string_view key = "_x0000_s";
  for (std::size_t at = vml.find(key); at != std::string_view::npos; at = vml.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    std::size_t to = from;
    while (to < vml.size() && to - from < 10 && vml[to] >= '0' && vml[to] <= '9') ++to;
    if (to == from) continue;
    std::uint64_t n = 0;
    std::from_chars(vml.data() + from, vml.data() + to, n);
    out.emplace_back(from, n);
  }
  return out;
}

constexpr std::uint64_t shapes_per_block = 1024;

// A copy's controls under shape numbers of their own: the blocks of numbers its drawing used move
// past every block the workbook's kept drawings use, in the drawing (its shapes and its idmap), in
// the `shapeId` of each control and object, and in the stand-ins the copy's drawing keeps for them
// (`compatExt spid`), which name the legacy shape they stand for.
void renumber_shapes(KeptContent& p, std::uint64_t first_free_block, Sheet& sheet) {
  if (!p.vml || !p.vml->bytes) return;
  const KeptText vml = p.vml->text.empty() ? KeptText(*p.vml->bytes) : p.vml->text;
  const auto numbers = shape_numbers(vml.markup());
  std::vector<std::uint64_t> blocks;
  for (const auto& [at, n] : numbers) blocks.push_back(n / shapes_per_block);
  std::sort(blocks.begin(), blocks.end());
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  if (blocks.empty()) return;
  const auto renumbered = [&](std::uint64_t n) {
    const auto b = static_cast<std::uint64_t>(std::lower_bound(blocks.begin(), blocks.end(), n / shapes_per_block) - blocks.begin());
    return (first_free_block + b) * shapes_per_block + n % shapes_per_block;
  };
  std::vector<Respell> changes;
  for (const auto& [at, n] : numbers) changes.push_back({at, std::to_string(n).size(), std::to_string(renumbered(n))});
  // The blocks the drawing says it uses.
  const std::string_view text = vml.markup();
  if (const std::size_t idmap = text.find("idmap"); idmap != std::string::npos)
    if (const std::size_t data = text.find("data=\"", idmap); data != std::string::npos && data < text.find('>', idmap)) {
      const std::size_t from = data + 6;
      const std::size_t to = text.find('"', from);
      std::string list;
      for (std::size_t i = 0; i < blocks.size(); ++i) list += (i ? "," : "") + std::to_string(first_free_block + i);
      if (to != std::string::npos) changes.push_back({from, to - from, std::move(list)});
    }
  std::sort(changes.begin(), changes.end(), [](const Respell& x, const Respell& y) { return x.at < y.at; });
  p.vml->hold(respelled(vml, changes));
  for (std::vector<KeptText>* list : {&p.controls, &p.ole_objects})
    for (KeptText& element : *list) {
      const std::string_view x = element.markup();
      std::vector<Respell> ids;
      constexpr std::string_view key = "shapeId=\"";
      for (std::size_t at = x.find(key); at != std::string::npos; at = x.find(key, at + 1)) {
        const std::size_t from = at + key.size();
        const std::size_t to = x.find('"', from);
        if (to == std::string::npos) break;
        const auto n = control_number(x.substr(from, to - from));
        if (!n || *n < 0) continue;
        ids.push_back({from, to - from, std::to_string(renumbered(static_cast<std::uint64_t>(*n)))});
      }
      element = respelled(element, ids);
    }
  // Only numbers of the moved blocks: the drawing's own shapes number themselves apart.
  const auto stand_ins = [&](DrawnAsRead& element) {
    if (element.xml.empty()) return true;
    std::string xml(element.xml.markup());
    bool changed = false;
    const auto found = shape_numbers(xml);
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
      if (!std::binary_search(blocks.begin(), blocks.end(), it->second / shapes_per_block)) continue;
      xml.replace(it->first, std::to_string(it->second).size(), std::to_string(renumbered(it->second)));
      changed = true;
    }
    // Shape numbers are no slots: the element's slots are found again in the renumbered markup.
    if (changed) element.xml = kept::with_slots_of(std::move(xml), "DrawnAsRead::xml");
    return true;
  };
  for (KeptDrawingObject& object : sheet.kept_drawing) stand_ins(object.element);
  for (Shape& shape : sheet.shapes)
    if (shape.kept) shape.kept = shape.kept.rewritten([&](ShapeInElement&, DrawnAsRead& element) { return stand_ins(element); });
}

// The relationship ids a fragment names (r:id and its kin).
std::vector<std::string> rel_ids_in(std::string_view xml) {
  std::vector<std::string> out;
  constexpr std::string_view key = ":id=\"";
  for (std::size_t at = xml.find(key); at != std::string_view::npos; at = xml.find(key, at + 1)) {
    const std::size_t from = at + key.size();
    const std::size_t to = xml.find('"', from);
    if (to == std::string_view::npos) break;
    out.emplace_back(xml.substr(from, to - from));
  }
  return out;
}

}  // namespace

bool copies_controls(const KeptContent& p) { return (!p.controls.empty() || !p.ole_objects.empty()) && p.vml; }

namespace entry {

void follow_kept_controls(Carry& c) {
  for (std::size_t i = 0; i < c.c.wb.sheets.size(); ++i) {
    const Sheet& now = c.c.wb.sheet(i);
    if (!now.kept || !holds_controls(*now.kept)) continue;
    KeptContent next = *now.kept;
    bool changed = false;
    for (KeptPart& part : next.parts) {
      if (work::piece()) return;
      if (iequals_ascii(part.content_type, ct_control_properties)) changed |= part_carried(part, now.name, c);
    }
    if (next.vml) changed |= part_carried(*next.vml, now.name, c);
    if (!changed) continue;
    if (auto sh = c.c.sheet_mut(i)) (*sh)->kept = std::make_shared<const KeptContent>(std::move(next));
  }
}

void copy_kept_controls(Copying& c) {
  const Sheet& source = c.c.wb.sheet(c.source);
  if (!source.kept || !copies_controls(*source.kept)) return;
  const KeptContent& from = *source.kept;
  auto copy = c.c.sheet_mut(c.copy);
  if (!copy) return;
  // What the copy keeps is copied again to change: weighed first.
  if ((*copy)->kept && !work::room_for(kept_content_bytes(*(*copy)->kept))) return;
  KeptContent next = (*copy)->kept ? *(*copy)->kept : KeptContent{};
  next.controls = from.controls;
  next.ole_objects = from.ole_objects;
  next.vml = from.vml;
  // The relationships the controls and objects name (an object's embedding and its picture), and
  // the parts those and the drawing reach.
  std::vector<std::string> wanted;
  for (const std::vector<KeptText>* list : {&from.controls, &from.ole_objects})
    for (const KeptText& element : *list)
      for (const std::string& id : rel_ids_in(element.markup()))
        for (const KeptRel& r : from.rels)
          if (r.id == id && std::none_of(next.rels.begin(), next.rels.end(), [&](const KeptRel& q) { return q.id == id; })) {
            next.rels.push_back(r);
            if (!r.external) wanted.push_back(package::normalize(r.target));
          }
  for (const KeptRel& r : from.vml->rels)
    if (!r.external) wanted.push_back(package::normalize(r.target));
  for (std::size_t k = 0; k < wanted.size(); ++k) {
    if (work::piece()) return;
    for (const KeptPart& part : from.parts) {
      if (package::normalize(part.name) != wanted[k]) continue;
      if (std::none_of(next.parts.begin(), next.parts.end(), [&](const KeptPart& q) { return package::normalize(q.name) == wanted[k]; })) {
        next.parts.push_back(part);
        for (const KeptRel& r : part.rels)
          if (!r.external) wanted.push_back(package::normalize(r.target));
      }
    }
  }
  // The copy's shapes take numbers past every kept drawing's.
  std::uint64_t last = 0;
  for (std::size_t i = 0; i < c.c.wb.sheets.size(); ++i) {
    const Sheet& sh = c.c.wb.sheet(i);
    if (sh.kept && sh.kept->vml && sh.kept->vml->bytes)
      for (const auto& [at, n] : shape_numbers(*sh.kept->vml->bytes)) last = std::max(last, n);
  }
  renumber_shapes(next, last / shapes_per_block + 1, **copy);
  (*copy)->kept = std::make_shared<const KeptContent>(std::move(next));
}

}  // namespace entry
}  // namespace quorvane::structure

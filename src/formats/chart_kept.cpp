// Chart parts kept as read: which plots the model cannot express, and the copy of such a part with
// the parts it reaches (its style and colours, shapes drawn over it, pictures).
#include <algorithm>
#include <deque>
#include <set>

#include "formats/chart_detail.h"
#include "formats/chart_part.h"
#include "formats/kept_read.h"
#include "formats/kept_write.h"
#include "formats/xlsx_read.h"
#include "formats/xlsx_write.h"

namespace quorvane {
namespace chart {
namespace {

constexpr std::size_t max_reached_parts = 256;
constexpr std::uint64_t max_reached_bytes = 67'108'864;
constexpr std::size_t max_depth = 16;

// Kinds a combo is written with, each group in its own plot group on its own axes.
bool combo_kind(ChartKind k) {
  switch (k) {
    case ChartKind::ColumnClustered:
    case ChartKind::ColumnStacked:
    case ChartKind::ColumnStacked100:
    case ChartKind::Line:
    case ChartKind::LineMarkers:
    case ChartKind::LineStacked:
    case ChartKind::Area:
    case ChartKind::AreaStacked: return true;
    default: return false;
  }
}

const ContentTypes& content_types(read::Import& imp) {
  if (!imp.content_types) {
    auto root = imp.ctx.pkg.read_xml("[Content_Types].xml");
    imp.content_types = root && *root ? ContentTypes::from_xml(**root) : ContentTypes();
  }
  return *imp.content_types;
}

}  // namespace

bool plot_expressible(const El& root) {
  const El* plot = root.path({"chart", "plotArea"});
  if (!plot) return true;
  std::vector<ChartKind> kinds;
  for (const El& e : plot->children) {
    const std::string_view n = e.name;
    if (n.size() <= 5 || !n.ends_with("Chart")) continue;
    // 3-D plots and pie-of-pie read as their flat kinds, which other readers draw otherwise.
    if (n.find("3D") != std::string_view::npos || n == "ofPieChart") return false;
    const auto k = classify_group(e);
    if (!k) return false;  // a surface, say, beside groups the model knows: it would be lost
    kinds.push_back(*k);
  }
  return kinds.size() <= 1 || std::all_of(kinds.begin(), kinds.end(), combo_kind);
}

std::optional<std::pair<PreservedPart, std::vector<PreservedPart>>> keep_part(read::Import& imp,
                                                                             std::string_view name) {
  Package& pkg = imp.ctx.pkg;
  auto bytes = pkg.read_limited(name, max_reached_bytes);
  if (!bytes || !*bytes) return std::nullopt;
  // A copy as read would carry its declarations into the saved file: the chart is saved as the
  // model holds it instead.
  const auto refused = [&](std::string_view part) {
    imp.ctx.warn("chart " + std::string(name) + " is saved as read into the model, not as it came: " +
                 kept::unsafe_doctype_reason(part));
    return std::nullopt;
  };
  if (kept::unsafe_doctype(**bytes)) return refused(name);
  auto rels = kept::raw_rels(pkg, name);
  if (!rels) return std::nullopt;
  PreservedPart part{std::string(name), "", std::move(*rels),
                     std::make_shared<const std::string>(std::move(**bytes))};
  std::uint64_t total = part.bytes->size();
  std::vector<PreservedPart> reached;
  std::set<std::string> seen{package::normalize(name)};
  std::deque<std::pair<std::string, std::size_t>> queue;
  // What the part reaches is copied, except parts a save makes itself from the model: a copy of
  // those would stand beside them, related to nothing that uses it.
  const auto follow = [&](const std::vector<PreservedRel>& list, std::size_t depth) {
    for (const PreservedRel& r : list) {
      if (r.external) continue;
      if (kept::rewritten(r) && !kept::is_kind(r, {"chartStyle", "chartColorStyle", "chartUserShapes"})) return false;
      if (seen.insert(package::normalize(r.target)).second) queue.emplace_back(r.target, depth + 1);
    }
    return true;
  };
  if (!follow(part.rels, 0)) return std::nullopt;
  while (!queue.empty()) {
    auto [target, depth] = std::move(queue.front());
    queue.pop_front();
    if (depth > max_depth || reached.size() >= max_reached_parts) return std::nullopt;
    const auto type = content_types(imp).of(target);
    if (!type) return std::nullopt;
    auto got = pkg.read_limited(target, max_reached_bytes);
    if (!got || !*got) return std::nullopt;
    if (kept::unsafe_doctype(**got)) return refused(target);
    total += (*got)->size();
    if (total > max_reached_bytes) return std::nullopt;
    auto own = kept::raw_rels(pkg, target);
    if (!own || !follow(*own, depth)) return std::nullopt;
    reached.push_back(PreservedPart{std::move(target), *type, std::move(*own),
                                    std::make_shared<const std::string>(std::move(**got))});
  }
  return std::pair{std::move(part), std::move(reached)};
}

void write_kept(BookOut& out, const ChartAsRead& read, const std::string& name, std::string_view content_type) {
  out.part(name, content_type, *read.part->bytes);
  if (read.part->rels.empty()) return;
  // The part names what it reaches by the relationship ids it was read with.
  const write::Renames renames = write::write_parts(out, read.reached);
  out.part(package::rels_part_name(name), std::nullopt, write::part_rels_xml(read.part->rels, renames));
}

}  // namespace chart
}  // namespace quorvane

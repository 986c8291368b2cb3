// Chart parts kept as read: the copy of a part with the parts it reaches (its style and colours,
// shapes drawn over it, pictures), what is written for it, and its formulas following edits.
#include <algorithm>
#include <deque>
#include <set>
#include <tuple>

#include "core/text.h"
#include "formats/package/xml_splice.h"
#include "formats/xlsx/cells/fmla.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/charts/chart_part.h"
#include "formats/xlsx/sheets/book_io.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "formats/xlsx/sheets/kept_write.h"

namespace quorvane {
namespace chart {
namespace {

constexpr std::size_t max_reached_parts = 256;
constexpr std::uint64_t max_reached_bytes = 67'108'864;
constexpr std::size_t max_depth = 16;

const ContentTypes& content_types(read::Import& imp) {
  if (!imp.content_types) {
    auto root = imp.ctx.pkg.read_xml("[Content_Types].xml");
    imp.content_types = root && *root ? ContentTypes::from_xml(**root) : ContentTypes();
  }
  return *imp.content_types;
}

// A chart part's text with every formula that names a table renamed as the file was read naming
// its new name; none when no formula does.
std::optional<std::string> renamed_tables(std::string_view text) {
  if (!ReadTableRenames::active()) return std::nullopt;
  const auto t = xml::Spans::parse(text);
  if (!t) return std::nullopt;
  xml::Splice splice(*t);
  for (xml::Spans::Id id = 0; id < t->size(); ++id) {
    if (t->at(id).local() != "f" || !t->at(id).kids.empty()) continue;
    if (auto renamed = fmla::from_file_renamed(trim(t->text_of(id))))
      splice.replace_inner(id, xml::esc(fmla::text_to_file(*renamed)));
  }
  if (!splice.changed()) return std::nullopt;
  return splice.result();
}

}  // namespace

std::optional<std::vector<KeptPart>> keep_reached(read::Import& imp, std::string_view from,
                                                       const std::vector<KeptRel>& rels,
                                                       std::span<const std::string_view> regenerated) {
  Package& pkg = imp.ctx.pkg;
  std::uint64_t total = 0;
  std::vector<KeptPart> reached;
  const std::string self = package::normalize(from);
  std::set<std::string> seen{self};
  // Each part beside the content type the kind of the relationship that reached it gives it, for a
  // package that left it untyped.
  std::deque<std::tuple<std::string, std::size_t, std::optional<std::string>>> queue;
  bool circular = false;
  // What the part reaches is copied, except parts a save makes itself from the model (but those
  // named, which belong to the part alone): a copy of those would stand beside them, related to
  // nothing that uses it.
  const auto follow = [&](const std::vector<KeptRel>& list, std::size_t depth) {
    for (const KeptRel& r : list) {
      if (kept::no_part(r)) continue;
      const auto own = [&](std::string_view k) { return kept::is_kind(r, {k}); };
      if (kept::rewritten(r) && std::none_of(regenerated.begin(), regenerated.end(), own)) return false;
      const std::string key = package::normalize(r.target);
      // A relationship leading back to the part itself is not copied: a save gives the part a new
      // name, so the relationship would lead nowhere.
      if (key == self) circular = true;
      if (seen.insert(key).second) queue.emplace_back(r.target, depth + 1, kept::fixed_content_type(r));
    }
    return true;
  };
  // The part is then saved as the model holds it, and the import says why.
  const auto not_kept = [&](const std::string& why) {
    imp.ctx.warn(std::string(from) + " is saved as read into the model, not as it came: " + why);
    return std::nullopt;
  };
  if (!follow(rels, 0)) return std::nullopt;
  while (!queue.empty()) {
    auto [target, depth, fixed] = std::move(queue.front());
    queue.pop_front();
    if (depth > max_depth || reached.size() >= max_reached_parts) return std::nullopt;
    auto type = content_types(imp).of(target);
    if (!type) type = std::move(fixed);
    if (!type) return std::nullopt;
    auto got = pkg.read_limited(target, max_reached_bytes);
    if (!got && got.error().kind == IoError::Stopped) return std::nullopt;
    if (got && !*got) return not_kept("it refers to " + target + ", which is missing");
    if (!got) return not_kept(target + " could not be read (" + got.error().text() + ")");
    // A copy as read would carry its declarations into the saved file: what reaches it is saved
    // as the model holds it instead.
    if (auto why = kept::entity_fault(target, **got)) {
      imp.ctx.warn(std::string(from) + " is saved as read into the model, not as it came: " + *why);
      return std::nullopt;
    }
    total += (*got)->size();
    if (total > max_reached_bytes) return std::nullopt;
    auto own = kept::raw_rels(pkg, target);
    if (!own || !follow(*own, depth)) return std::nullopt;
    reached.push_back(KeptPart{std::move(target), *type, std::move(*own),
                                    std::make_shared<const std::string>(std::move(**got))});
  }
  if (circular)
    imp.ctx.warn(std::string(from) + ": a relationship leading back to the part itself was dropped");
  return reached;
}

std::optional<std::pair<KeptPart, std::vector<KeptPart>>> keep_part(
    read::Import& imp, std::string_view name, std::span<const std::string_view> regenerated) {
  Package& pkg = imp.ctx.pkg;
  auto bytes = pkg.read_limited(name, max_reached_bytes);
  if (!bytes || !*bytes) return std::nullopt;
  if (auto why = kept::entity_fault(name, **bytes)) {
    imp.ctx.warn("chart " + std::string(name) + " is saved as read into the model, not as it came: " + *why);
    return std::nullopt;
  }
  auto rels = kept::raw_rels(pkg, name);
  if (!rels) return std::nullopt;
  // The copy names a table renamed as the file was read by its new name, as the model does.
  if (auto renamed = renamed_tables(**bytes)) **bytes = std::move(*renamed);
  KeptPart part{std::string(name), "", std::move(*rels),
                     std::make_shared<const std::string>(std::move(**bytes))};
  auto reached = keep_reached(imp, name, part.rels, regenerated);
  if (!reached || part.bytes->size() > max_reached_bytes) return std::nullopt;
  return std::pair{std::move(part), std::move(*reached)};
}

std::shared_ptr<const std::string> kept_text(const Workbook& book, std::size_t sheet, const Chart& chart,
                                             const ChartAsRead& read, bool as_read) {
  if (!read.part || !read.part->bytes) return nullptr;
  std::optional<std::string> made =
      as_read ? refreshed_caches(book, sheet, *read.part->bytes) : merged_chart(book, sheet, chart, read);
  if (made) return std::make_shared<const std::string>(std::move(*made));
  return as_read ? read.part->bytes : nullptr;
}

std::shared_ptr<const std::string> kept_chartex(const ChartAsRead& read, std::vector<std::string>& names) {
  if (!read.part || !read.part->bytes) return nullptr;
  const auto t = xml::Spans::parse(*read.part->bytes);
  if (!t) return nullptr;
  xml::Splice splice(*t);
  for (xml::Spans::Id id = 0; id < t->size(); ++id) {
    if (t->at(id).local() != "f" || !t->at(id).kids.empty()) continue;
    const std::string name = ascii_lower(trim(t->text_of(id)));
    const auto it = std::find_if(read.names.begin(), read.names.end(), [&](const auto& n) { return n.first == name; });
    if (it == read.names.end()) return nullptr;  // data the save could not name again
    splice.replace_inner(id, "_xlchart.v1." + std::to_string(names.size()));
    names.push_back(it->second);
  }
  auto text = splice.result();
  if (!text) return nullptr;
  return std::make_shared<const std::string>(std::move(*text));
}

std::optional<std::string> remapped_formulas(std::string_view text, const FormulaMap& map) {
  const auto t = xml::Spans::parse(text);
  if (!t) return std::nullopt;
  xml::Splice splice(*t);
  for (xml::Spans::Id id = 0; id < t->size(); ++id) {
    if (t->at(id).local() != "f" || !t->at(id).kids.empty()) continue;
    if (auto moved = map(fmla::from_file(trim(t->text_of(id)))))
      splice.replace_inner(id, xml::esc(fmla::text_to_file(*moved)));
  }
  if (!splice.changed()) return std::nullopt;
  return splice.result();
}

void keep_looks(read::Import& imp, std::string_view chart, ChartAsRead& read) {
  auto rels = kept::raw_rels(imp.ctx.pkg, chart);
  if (!rels) return;
  for (const KeptRel& r : *rels) {
    if (kept::no_part(r) || !kept::is_kind(r, {"chartStyle", "chartColorStyle"})) continue;
    auto bytes = imp.ctx.pkg.read_limited(r.target, max_reached_bytes);
    if (!bytes || !*bytes || kept::entity_fault(r.target, **bytes)) continue;
    auto type = content_types(imp).of(r.target);
    if (!type) type = kept::fixed_content_type(r);
    if (!type) continue;
    read.look_rels.push_back(r);
    read.looks.push_back(KeptPart{r.target, *type, {}, std::make_shared<const std::string>(std::move(**bytes))});
  }
}

void write_looks(BookOut& out, const ChartAsRead& read, const std::string& name) {
  if (read.look_rels.empty()) return;
  const write::Renames renames = write::write_parts(out, read.looks);
  out.part(package::rels_part_name(name), std::nullopt, write::part_rels_xml(read.look_rels, renames));
}

void write_kept(BookOut& out, const ChartAsRead& read, const std::string& name, std::string_view content_type,
                std::shared_ptr<const std::string> text) {
  out.part(name, content_type, std::move(text));
  if (read.part->rels.empty()) return;
  // The part names what it reaches by the relationship ids it was read with.
  const write::Renames renames = write::write_parts(out, read.reached);
  out.part(package::rels_part_name(name), std::nullopt, write::part_rels_xml(read.part->rels, renames));
}

}  // namespace chart

std::shared_ptr<const ChartAsRead> remap_kept(const ChartAsRead& read, const FormulaMap& map) {
  auto out = std::make_shared<ChartAsRead>(read);
  bool changed = false;
  const auto follow = [&](std::optional<std::string>& text) {
    if (!text) return;
    if (auto moved = map(*text)) {
      text = std::move(moved);
      changed = true;
    }
  };
  for (Series& s : out->chart.series) {
    std::optional<std::string> values = s.values;
    follow(values);
    s.values = std::move(*values);
    follow(s.categories);
    follow(s.name);
    follow(s.bubble_sizes);
  }
  follow(out->chart.title_link);
  follow(out->chart.x_title_link);
  follow(out->chart.y_title_link);
  for (auto& [name, formula] : out->names)
    if (auto moved = map(formula)) {
      formula = std::move(*moved);
      changed = true;
    }
  if (out->part && out->part->bytes && out->names.empty())
    if (auto moved = chart::remapped_formulas(*out->part->bytes, map)) {
      out->part->bytes = std::make_shared<const std::string>(std::move(*moved));
      changed = true;
    }
  if (!changed) return nullptr;
  return out;
}

}  // namespace quorvane

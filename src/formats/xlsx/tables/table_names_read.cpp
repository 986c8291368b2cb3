// Tables named like a cell, found before the sheets are read so that the reading renames them.
#include <algorithm>
#include <set>

#include "core/cell_ref.h"
#include "core/text.h"
#include "formats/package/xml_reader.h"
#include "formats/xlsx/tables/table_part.h"

namespace quorvane::table_part {
namespace {

// A table part's name: its root's displayName, else its name; none when the part does not begin
// as a table's.
std::optional<std::string> part_table_name(Package& pkg, std::string_view part) {
  // A table part's start tag comes first; no more than this is read of a part that is not one.
  constexpr std::uint64_t cap = 16 * 1024 * 1024;
  auto bytes = pkg.read_limited(part, cap);
  if (!bytes || !*bytes) return std::nullopt;
  std::string storage;
  const std::string_view text = xml::to_utf8(**bytes, storage);
  xml::Reader reader(text);
  for (;;) {
    const xml::Event e = reader.next();
    if (e.kind == xml::Tok::Start || e.kind == xml::Tok::Empty) {
      if (xml::local_name(e.name) != "table") return std::nullopt;
      const El root = xml::start_el(e);
      if (const auto name = root.attr("displayName")) return std::string(*name);
      if (const auto name = root.attr("name")) return std::string(*name);
      return std::nullopt;
    }
    if (e.kind == xml::Tok::Error || e.kind == xml::Tok::Eof) return std::nullopt;
  }
}

bool reads_as_cell(std::string_view name) {
  const auto cell = parse_a1_prefix(name);
  return cell && cell->rest.empty();
}

}  // namespace

std::map<std::string, std::string, std::less<>> cell_named_tables(Package& pkg, const El& workbook,
                                                                  std::span<const Rel> rels) {
  std::vector<std::string> names;  // every table's, in reading order
  const El* sheets = workbook.child("sheets");
  if (!sheets) return {};
  std::set<std::string> seen_parts;
  for (const El& s : sheets->kids("sheet")) {
    const auto id = s.attr("id");
    if (!id) continue;
    const auto rel = std::find_if(rels.begin(), rels.end(), [&](const Rel& r) { return r.id == *id; });
    if (rel == rels.end() || rel->external || rel->kind != "worksheet") continue;
    // Read apart from the sheet's own reading, which tells what is wrong with them.
    ReadReport quiet;
    auto sheet_rels = pkg.rels(rel->target, quiet);
    if (!sheet_rels) continue;
    for (const Rel& r : *sheet_rels)
      if (r.kind == "table" && !r.external && seen_parts.insert(r.target).second)
        if (auto name = part_table_name(pkg, r.target)) names.push_back(std::move(*name));
  }
  if (std::none_of(names.begin(), names.end(), reads_as_cell)) return {};
  std::set<std::string> taken;
  for (const std::string& n : names) taken.insert(ascii_lower(n));
  if (const El* defined = workbook.child("definedNames"))
    for (const El& d : defined->kids("definedName"))
      if (const auto n = d.attr("name")) taken.insert(ascii_lower(*n));
  std::map<std::string, std::string, std::less<>> out;
  std::uint64_t n = 0;
  for (const std::string& name : names) {
    if (!reads_as_cell(name)) continue;
    // One name read twice (a file's mistake) is renamed once.
    auto [it, fresh] = out.try_emplace(ascii_lower(name));
    if (!fresh) continue;
    do it->second = "Table" + std::to_string(++n);
    while (!taken.insert(ascii_lower(it->second)).second);
  }
  return out;
}

void tell_renamed_table(read::Import& imp, std::string_view old_name, std::string_view new_name) {
  constexpr std::size_t told_by_name = 5;
  const std::size_t k = ++imp.tables_renamed;
  if (k <= told_by_name) {
    imp.ctx.warn("table \"" + std::string(old_name) + "\" was renamed \"" + std::string(new_name) +
                 "\": its name reads as a cell reference");
  } else if (k == told_by_name + 1 && imp.table_renames.size() > told_by_name) {
    const std::size_t more = imp.table_renames.size() - told_by_name;
    imp.ctx.warn(std::to_string(more) + (more == 1 ? " more table whose name reads" : " more tables whose names read") +
                 " as a cell reference " + (more == 1 ? "was" : "were") + " renamed (\"" + std::string(old_name) +
                 "\" to \"" + std::string(new_name) + "\" the first)");
  }
}

}  // namespace quorvane::table_part

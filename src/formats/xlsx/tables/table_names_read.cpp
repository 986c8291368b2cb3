// Tables whose names formulas cannot use as theirs (named like a cell, unwritable before a bracket,
// borne by a defined name, borne twice), found before the sheets are read so that the reading
// renames them.
#include <algorithm>
#include <set>

#include "core/cell_ref.h"
#include "formula/table_name.h"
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

}  // namespace

TableRenaming unusable_tables(Package& pkg, const El& workbook, std::span<const Rel> rels) {
  struct Read {
    std::string part;
    std::string name;
  };
  std::vector<Read> tables;  // every table's, in reading order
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
        if (auto name = part_table_name(pkg, r.target)) tables.push_back({r.target, std::move(*name)});
  }
  if (tables.empty()) return {};
  // The workbook's defined names, of every scope, hidden ones too: a table bearing one of them
  // leaves other readers unable to choose between the two.
  std::set<std::string> defined_names;
  if (const El* defined = workbook.child("definedNames"))
    for (const El& d : defined->kids("definedName"))
      if (const auto n = d.attr("name")) defined_names.insert(ascii_lower(*n));
  // Which tables give up their names: those no formula can write, those a defined name bears,
  // and a name's second bearer.
  std::vector<std::pair<std::size_t, TableRenaming::Why>> going;
  std::set<std::string> taken;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const TableNameFault fault = table_name_fault(tables[i].name);
    const std::string key = ascii_lower(tables[i].name);
    const bool first = taken.insert(key).second;
    if (fault == TableNameFault::Cell) going.emplace_back(i, TableRenaming::Why::Cell);
    else if (fault == TableNameFault::Invalid) going.emplace_back(i, TableRenaming::Why::Invalid);
    else if (!first) going.emplace_back(i, TableRenaming::Why::Taken);
    else if (defined_names.count(key)) going.emplace_back(i, TableRenaming::Why::Defined);
  }
  if (going.empty()) return {};
  taken.insert(defined_names.begin(), defined_names.end());
  TableRenaming out;
  std::uint64_t n = 0;
  for (const auto& [i, why] : going) {
    std::string fresh;
    do fresh = "Table" + std::to_string(++n);
    while (!taken.insert(ascii_lower(fresh)).second);
    // Formulas name the first table of a name; a second bearer of a name no formula can write
    // is a second bearer all the same. A table that a defined name's bearing renames is followed
    // where a formula names a table, before a bracket; the bare name stays the defined name's,
    // as this program has always read it.
    if (why != TableRenaming::Why::Taken) out.formulas.try_emplace(ascii_lower(tables[i].name), fresh);
    out.parts.try_emplace(tables[i].part, TableRenaming::Part{std::move(fresh), why});
  }
  return out;
}

void tell_renamed_table(read::Import& imp, std::string_view old_name, const TableRenaming::Part& to) {
  constexpr std::size_t told_by_name = 5;
  const std::size_t k = ++imp.tables_renamed;
  if (k <= told_by_name) {
    const char* why = to.why == TableRenaming::Why::Cell      ? "its name reads as a cell reference"
                      : to.why == TableRenaming::Why::Invalid ? "no formula can name it by its name"
                      : to.why == TableRenaming::Why::Defined ? "a defined name bears its name"
                                                              : "another table bears its name";
    imp.ctx.warn("table \"" + std::string(old_name) + "\" was renamed \"" + to.name + "\": " + why);
  } else if (k == told_by_name + 1 && imp.table_renames.parts.size() > told_by_name) {
    const std::size_t more = imp.table_renames.parts.size() - told_by_name;
    imp.ctx.warn(std::to_string(more) + (more == 1 ? " more table was" : " more tables were") +
                 " renamed as read (\"" + std::string(old_name) + "\" to \"" + to.name +
                 "\" the first)");
  }
}

}  // namespace quorvane::table_part

// Table parts: a worksheet's tables between the model and their parts in the package.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/package/package.h"
#include "formats/package/xml.h"
#include "formats/xlsx/sheets/book_io.h"
#include "model/features/table.h"
#include "model/style.h"

namespace quorvane::table_part {

// Names made unique by a number suffix: a name, or it followed by 2, 3, ... until its key is free.
// Keys only ever join the set, so a suffix once found taken stays taken and the search for a
// repeated name resumes where the last one stopped: many equal names cost linear time.
class UniqueNames {
 public:
  using Key = std::string (*)(std::string_view);
  explicit UniqueNames(Key key) : key_(key) {}
  std::string take(const std::string& name);

 private:
  Key key_;
  std::set<std::string> taken_;
  std::map<std::string, std::uint64_t> next_;  // by key: the last suffix tried, 0 for none
};

// The table names of one sheet, compared with ASCII letters lower-cased.
UniqueNames table_names();

// Whether the table can be written as a table part: it needs a data row, unless it is a lone
// header row.
bool is_written(const Table& table);
// Every character the file does not allow in a table name becomes "_".
std::string table_name(std::string_view name);
// The name written for a table with the given id, made unique among `names`, which it joins.
std::string written_name(std::string_view name, std::uint32_t id, UniqueNames& names);
// The column names to write, one per column of the table's range.
std::vector<std::string> table_columns(const Table& table);
// The query a table goes back with, when it still has the columns it was read with.
const TableQuery* written_query(const Table& table);
// The text of one table part.
std::string table_xml(const Table& table, std::uint32_t id, UniqueNames& names, std::vector<Style>& dxfs);
// The part a save writes for the table: the part as read while the table is as read, with this
// save's id, name and differential formats; else table_xml.
std::string written_xml(const Table& table, std::uint32_t id, UniqueNames& names, std::vector<Style>& dxfs);
// The differential-format indices a table part names (dxfId and the ...DxfId attributes): the
// offset of each value and the index.
std::vector<std::pair<std::size_t, std::uint32_t>> dxf_ids(std::string_view text);

// A table part without its sort states, the table's own and its filter's.
std::string without_sort_states(const std::string& xml);

// The tables of a package whose names formulas cannot use as theirs: one that reads as a cell or a range
// ("T1", "A1:B2", "R1C1"), one that no formula can write before a bracket ("Has Space", "1abc",
// "TRUE"), one that a defined name of any scope bears (the bare name stays the defined name's),
// and the second bearer of a name (ASCII letter case ignored). Each is renamed
// "Table{n}", with the smallest n that no table or defined name of the workbook bears. Found before
// any sheet is read, in the table parts the worksheets relate (`workbook` is the workbook part's
// root, `rels` its relationships), so that every formula of the file is read naming the new name;
// formulas naming a name twice borne keep naming its first bearer.
TableRenaming unusable_tables(Package& pkg, const El& workbook, std::span<const Rel> rels);
// Tells of a table renamed as it was read: the first few by name, then how many more.
void tell_renamed_table(read::Import& imp, std::string_view old_name, const TableRenaming::Part& to);

}  // namespace quorvane::table_part

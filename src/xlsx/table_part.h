// Table parts: a worksheet's tables between the model and their parts in the package.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/features/table.h"
#include "model/style.h"
#include "xlsx/xml.h"

namespace quorvane::table_part {

// Whether the table can be written as a table part: it needs a data row, unless it is a lone
// header row.
bool is_written(const Table& table);
// Every character the file does not allow in a table name becomes "_".
std::string table_name(std::string_view name);
// The name written for a table with the given id, made unique among `names` (ASCII lower-cased),
// which it joins.
std::string written_name(std::string_view name, std::uint32_t id, std::set<std::string>& names);
// The column names to write, one per column of the table's range.
std::vector<std::string> table_columns(const Table& table);
// The text of one table part.
std::string table_xml(const Table& table, std::uint32_t id, std::set<std::string>& names, std::vector<Style>& dxfs);

}  // namespace quorvane::table_part

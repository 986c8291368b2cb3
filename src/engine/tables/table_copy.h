// Tables of a copied sheet: each takes a name of its own, and what on the copy named a table
// names the copy's.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/table_adjust.h"
#include "model/workbook.h"

namespace quorvane::tables {

// The name a copy of a table takes: its name followed by 2, 3, …, the first that is a valid table
// name and that no table or defined name of the workbook, nor any of `taken`, bears (ASCII letter
// case ignored). Sales gives Sales2, then Sales3; a name whose numbered form would read as a cell
// (AB2) is numbered after an underscore (AB_2).
std::string copied_table_name(const Workbook& wb, std::string_view name, std::span<const std::string> taken);

// The names the tables of `copy`, a copy of a sheet of the workbook, take (copied_table_name), as
// (the source's name, the copy's), in the order of the source's names (sort_table_renames). The
// names are counted once, so a copy of thousands of tables costs what it copies.
std::vector<TableRename> copied_table_names(const Workbook& wb, const Sheet& copy);

// The copy's tables take their new names, and their own formulas (calculated columns, custom
// totals) name the copy's tables. A copied table is written from what the model holds of it (the
// part read from the file names the source table); the query a table's rows came from stays with
// the source's table, which `told` names.
void rename_copied_tables(Sheet& copy, std::span<const TableRename> renames, std::vector<std::string>& told);

// The sheet's cell formulas that name a renamed table name its new name.
void rename_in_cells(Sheet& sheet, std::span<const TableRename> renames);

}  // namespace quorvane::tables

// Tables through a renaming of tables: a table renamed, and the tables of a copied sheet, which
// take names of their own.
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

// The tables of `copy`, a sheet about to be added to the workbook as a copy of one of its sheets,
// take copied_table_name names; the copy's cell formulas, table formulas and slicers that named
// them name the copy's own tables. A copied table is written from what the model holds of it (the
// part read from the file names the source table); the query a table's rows came from stays with
// the source's table, which `told` names. Gives the renames, for the copy's other texts.
std::vector<TableRename> copy_tables(const Workbook& wb, Sheet& copy, std::vector<std::string>& told);

// The table formulas (calculated columns, custom totals) and the slicers of the sheet follow the
// renames; true when any changed.
bool rename_in_tables(Sheet& sheet, std::span<const TableRename> renames);

// Whether rename_in_tables would change anything on the sheet.
bool tables_name(const Sheet& sheet, std::span<const TableRename> renames);

}  // namespace quorvane::tables

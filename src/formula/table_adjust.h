// Reference adjustment for tables: formula trees through columns an edit deleted and tables renamed.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formula/ast.h"

namespace quorvane {

// The columns of one table that an edit deleted: the table's name, its columns as they stood
// before the edit, in order, and which of them went. When every column went the table is gone.
struct TableColumnLoss {
  std::string table;
  std::vector<std::string> columns;
  std::vector<bool> lost;  // beside `columns`
  // A bare name equal to the table's stands for the gone table (no defined name takes it).
  bool bare_name = false;

  bool whole() const;
};

// A list of losses is in the order of their tables' names, ASCII letter case ignored, so that a
// table is looked up at once among the thousands a deleted sheet takes: sort_table_losses puts it
// so (a list of one is).
void sort_table_losses(std::vector<TableColumnLoss>& losses);
// The loss of the table of that name (ASCII letter case ignored), or null.
const TableColumnLoss* find_table_loss(std::span<const TableColumnLoss> losses, std::string_view table);

// Every structured reference to a deleted column becomes "#REF!", and so does every reference to
// a table that is gone (a bare name too, where `bare_name`). A reference to a span of columns that
// lost one of its ends keeps the columns left between them, as a range reference keeps its cells;
// one that lost them all becomes "#REF!". A reference without a table name belongs to
// `own_table` (the table holding the formula's cell; empty: none). Column names compare without
// regard to ASCII letter case, as tables look them up.
Expr drop_lost_columns(Expr tree, std::span<const TableColumnLoss> losses, std::string_view own_table);
// Whether drop_lost_columns would change anything in the tree.
bool names_lost_columns(const Expr& tree, std::span<const TableColumnLoss> losses, std::string_view own_table);

// Whether the tree holds a structured reference without a table name ("[@Qty]"), which belongs to
// the table holding the formula's cell.
bool has_unnamed_table_ref(const Expr& tree);
// Which references without a table name take one: every one (a formula taken out of its table),
// or those no file wrote so (`StructRef::short_as_read`), for a save that writes the file's own as
// it wrote them.
enum class Unnamed { All, NotAsRead };

// Structured references without a table name take `table`'s ("[@Qty]" standing in a cell of
// Table1 is "Table1[@Qty]"). A LAMBDA's optional parameter, which reads as a column of no table
// ("LAMBDA(a,[b],...)"), is no reference and stays.
Expr name_unnamed_table_refs(Expr tree, std::string_view table, Unnamed which = Unnamed::All);

// Structured references without a table name marked as written so by the file the formula came
// from (`StructRef::short_as_read`): a save writes them so again while they stay in their table.
Expr short_as_read(Expr tree);

// A table column given a new name (its header cell typed over): the table, the column's name
// before and after.
struct TableColumnRename {
  std::string table;
  std::string old_name;
  std::string new_name;
};

// Structured references to a renamed column take its new name: a reference's columns are
// matched on their names before the edit (ASCII letter case ignored, as tables look them up), so
// columns that traded names trade references too. A reference without a table name belongs to
// `own_table` (the table holding the formula's cell; empty: none).
Expr rename_columns(Expr tree, std::span<const TableColumnRename> renames, std::string_view own_table);
// Whether rename_columns would change anything in the tree.
bool names_renamed_column(const Expr& tree, std::span<const TableColumnRename> renames, std::string_view own_table);

// A table's old and new name.
using TableRename = std::pair<std::string, std::string>;

// A list of renames is in the order of their old names, ASCII letter case ignored, so that a name
// is looked up at once among the thousands of tables a sheet copy renames: sort_table_renames
// puts it so (a list of one is).
void sort_table_renames(std::vector<TableRename>& renames);
// The rename of the table of that name (ASCII letter case ignored), or null.
const TableRename* find_table_rename(std::span<const TableRename> renames, std::string_view table);

// Structured references naming a renamed table, and bare names equal to its old name, take the
// new name (ASCII letter case ignored); the items and columns of a reference stay. `renames` are
// sorted (sort_table_renames).
Expr rename_tables(Expr tree, std::span<const TableRename> renames);
// Whether rename_tables would change anything in the tree.
bool names_renamed_table(const Expr& tree, std::span<const TableRename> renames);

}  // namespace quorvane

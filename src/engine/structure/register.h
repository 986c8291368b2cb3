// The register of what names cells: every feature of a sheet or a workbook that holds cells,
// ranges, anchors or formula texts, listed once with how each kind of edit carries it. Every
// structural edit runs through it (carry.h), and a field added to the model without an entry fails
// the register's guard test, so no edit can forget a feature and no feature can be forgotten.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/cell_ref.h"
#include "core/text.h"
#include "engine/engine_error.h"
#include "engine/structure/sheet_refs.h"
#include "engine/structure/shift_features.h"
#include "formula/adjust.h"
#include "formula/table_adjust.h"
#include "model/geometry.h"
#include "model/workbook.h"

namespace quorvane::edit {
class Ctx;
}

namespace quorvane::structure {

// The kinds of edit the register says how each feature follows.
enum class EditKind : std::uint8_t {
  InsertLines,        // whole rows or columns inserted (and Insert Copied Cells of whole lines)
  DeleteLines,        // whole rows or columns deleted
  InsertCells,        // a block inserted, the band below or to its right pushed on (and Insert Copied Cells of a block)
  DeleteCells,        // a block deleted, the band below or to its right pulled back
  MoveCells,          // a block moved on its sheet: columns moved, a cut pasted
  MoveToSheet,        // a cut block pasted on another sheet
  RenameSheet,
  DeleteSheet,
  CopySheet,
  RenameTable,
  DeleteTableColumn,  // table columns deleted by a table resized smaller or with their sheet (a cells edit
                      // that deletes some is of its own kind, the columns in `Carry::losses`)
  RenameTableColumn,  // a table column renamed by typing over its header cell
  ConvertTable,       // a table turned into a plain range: what named it names its cells
  InsertSheet,        // a sheet added: the sheets after it stand one place on
  MoveSheet,          // a sheet moved to another place in the list
};

// "insert lines", "delete lines", ...: how the register's test and messages name the kinds.
std::string_view edit_kind_name(EditKind kind);
// The kind of a cells edit.
EditKind kind_of(const Edit& edit);

// The lines of a sheet as they stand, measured once for many floating objects.
struct Layouts {
  LineLayout rows;
  LineLayout cols;
  explicit Layouts(const Sheet& s);
};

// A cells edit (lines or cells inserted or deleted, a block moved) as a feature on the edited
// sheet sees it, after the cells moved.
class Moving {
 public:
  Moving(Sheet& sheet, const Edit& edit);

  Sheet& sheet;
  const Edit& edit;
  std::optional<LineEdit> lines;  // whole lines inserted or deleted
  // Kept elements that could not follow, named for the caller.
  std::vector<std::string> dropped;

  // Where a floating object's bottom-right corner stood, over the lines as they were.
  Corner corner_before(const Anchor& a) const;
  // The lines as they stand now; only once the line entries moved.
  const Layouts& after();

 private:
  std::optional<Layouts> before_;
  std::optional<Layouts> after_;
};

// What a formula text becomes through an edit, given the cell it stands on; and whether the edit
// may change it there.
using CellMap = std::function<Expr(Expr, std::string_view host, CellRef at)>;
using CellTest = std::function<bool(const Expr&, std::string_view host, CellRef at)>;
// What a defined name's formula becomes.
using NameMap = std::function<Expr(Expr, const DefinedName& name)>;
// What a formula text becomes given the table its structured references without a table name
// belong to (the table holding its cell; empty: none).
using OwnTableMap = std::function<Expr(Expr, std::string_view own_table)>;

// The host a defined name's formula stands on: no sheet, so only references that name a sheet
// follow an edit of that sheet.
inline constexpr std::string_view no_host = ":";

// A PivotTable a cells edit deleted with its cells (no `to`), or took to another sheet.
struct PivotMove {
  std::string sheet;
  std::string name;
  std::optional<std::string> to;
  std::optional<std::string> renamed;  // the name it took there, when another bore its own
};

// An edit as the features on every sheet see it: what their formula texts become, and the names
// of sheets and tables some features hold as names.
struct Carry {
  edit::Ctx& c;
  EditKind kind;
  // Every formula text through the edit, given the sheet it stands on (`no_host` for a name).
  HostedMap map;
  // The trees the map may change; empty: any (then the map may depend on where a formula sits).
  ExprTest touches;
  // A cells edit: the edited sheet's name and the edit, and whether the sheet's own features moved
  // already (their formulas with them); a paste that moved a cut block moves none.
  std::string edited;
  std::optional<Edit> edit;
  bool own_moved = false;
  // A sheet or table renamed: the names before and after; a sheet deleted: its name.
  std::string old_name;
  std::string new_name;
  // Table columns deleted, by a table edit or with a cells edit (told apart from the columns the
  // edit moved before any row runs): the columns each table lost (every column of a table that went).
  std::vector<TableColumnLoss> losses;
  // Table columns renamed.
  std::vector<TableColumnRename> column_renames;
  // Table columns deleted or renamed: a formula text through the edit given its own table, for
  // the features written for a cell (cells, a table's own formulas, rules and validations); set
  // with `cell_map`, `cell_touches`, `map` and `name_map` made from it. A cells edit that deleted
  // table columns has both: `cells_map` is the edit's own map, `map` that map and then the lost
  // columns, `own_map`, `cell_map` and `name_map` the lost columns alone (cell formulas and names
  // follow the edit by their own fast road first).
  OwnTableMap own_map;
  HostedMap cells_map;
  // A table converted to a range: a cell's formula and a defined name's through maps of their own,
  // since what a name of the table gives depends on where it stands.
  CellMap cell_map;
  CellTest cell_touches;
  NameMap name_map;
  // PivotTables the edit deleted whole or took to another sheet, whose charts follow.
  std::vector<PivotMove> pivot_moves;
  // Kept elements that could not follow, named for the caller.
  std::vector<std::string> dropped;
  // A sheet inserted, moved or deleted: where each sheet of the list before the edit stands after
  // it (none: deleted), for what names a sheet by its place; empty: every sheet stays where it was.
  std::vector<std::optional<std::size_t>> places;

  bool cells_edit() const { return edit.has_value(); }
  // Where the sheet that stood at `before` stands after the edit; none once it is deleted.
  std::optional<std::size_t> place_of(std::size_t before) const {
    if (places.empty()) return before;
    return before < places.size() ? places[before] : std::nullopt;
  }
  // The sheet is the edited one, whose own features moved with their formulas.
  bool moved_own(std::string_view sheet) const { return own_moved && iequals_ascii(sheet, edited); }
  // Whether the features of the sheet that move with its cells have formula texts left to follow:
  // those of the edited sheet moved with their cells, but lose the table columns the edit deleted.
  bool texts_follow_on(std::string_view sheet) const { return !moved_own(sheet) || own_map; }
  // A formula text of a feature on `host` written for a cell of the table `own` (empty: none; its
  // references without a table name belong to it): the edit's map, unless the feature moved with
  // the edited sheet's cells already, then the table columns deleted or renamed.
  Expr for_table(Expr e, std::string_view host, std::string_view own) const {
    if (!own_map) return map ? map(std::move(e), host) : e;
    if (cells_map && !moved_own(host)) e = cells_map(std::move(e), host);
    return own_map(std::move(e), own);
  }
};

// A sheet copied: the copy stands at `copy`, its source at `source` (indexes after the copy went in).
struct Copying {
  edit::Ctx& c;
  std::size_t source = 0;
  std::size_t copy = 0;
  std::string source_name;
  std::string copy_name;
  // The copy's tables, each under a name of its own (the source's name, the copy's): what on the
  // copy named a table names the copy's.
  std::vector<TableRename> tables;
};

// One row of the register: a feature, the model fields it covers, and how each edit carries it.
// A handler left out means the edit leaves the feature as it is.
struct Entry {
  std::string_view feature;
  // The model's fields the row covers, "Type::field" separated by spaces.
  std::string_view fields;
  // A cells edit the feature cannot follow, refused before anything moves; the workbook as it
  // stands and the edited sheet's index.
  std::optional<EngineError> (*refuse)(const Workbook&, std::size_t, const Edit&) = nullptr;
  // A cells edit: the feature's own places on the edited sheet.
  void (*move)(Moving&) = nullptr;
  // Every edit: the feature's formula texts, and what it names by name, on every sheet.
  void (*follow)(Carry&) = nullptr;
  // A sheet copied: what the copy holds of the feature.
  void (*copy)(Copying&) = nullptr;
  // The stores inside text whose references the row carries (held_refs.h): the keys of the hidden
  // names that hold them, separated by spaces. The guard finds every such key in the sources.
  std::string_view texts = {};
};

// The register, in the order an edit runs it: line entries before the floating objects measured
// over them, cell formulas before what reads them.
std::span<const Entry> entries();

// Model fields that name no cells, or that an edit leaves where they are on purpose, with why.
struct Unconcerned {
  std::string_view type;
  std::string_view fields;  // separated by spaces
  std::string_view why;
};
std::span<const Unconcerned> unconcerned();
// Stores inside text whose references no edit rewrites, with why (`type` "hidden name", `fields`
// the keys).
std::span<const Unconcerned> unconcerned_texts();

// Types the guard does not open: a value carried whole by the row covering the field that holds
// it (a place, a range), or one that names no cell, with why. Every other type the workbook holds,
// directly or inside another, is guarded field by field.
struct Whole {
  std::string_view type;
  std::string_view why;
};
std::span<const Whole> whole_types();

// The model's types whose fields the guard reads from their headers (path from src/), so that a
// new field of one of them needs an entry or a place among the unconcerned.
struct Guarded {
  std::string_view type;
  std::string_view header;
};
std::span<const Guarded> guarded_types();

}  // namespace quorvane::structure

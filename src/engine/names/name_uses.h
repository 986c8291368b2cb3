// Which formula cells mention each name: what a change of a defined name reads to rewrite and
// recalculate only the formulas that mention it.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/cell_ref.h"
#include "engine/state/calc_port.h"
#include "formula/ast.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace quorvane::names {

// The key a mention is filed under: the name's text after any sheet prefix ("Sheet1!Rate" is a
// mention of Rate), in ASCII lower case.
std::string name_key(std::string_view name);

// The key a mention of a sheet is filed under: a quote (which starts no name) and the sheet's name
// in ASCII lower case.
std::string sheet_key(std::string_view sheet);

// Adds to `out` the key of every name the tree mentions: each name (Expr::Name), each call of a
// function the registry does not know (a defined name holding a LAMBDA), and each call of INDIRECT
// or FORMULATEXT, which may read a name from a text or a formula's text. Duplicates are kept.
void mentioned_names(const Expr& tree, std::vector<std::string>& out);

// mentioned_names, and beside them what a rename of a sheet or table looks up: the sheet of a
// sheet-qualified name and of each reference (a 3-D span's two ends), by sheet_key; each table a
// structured reference names, by name_key (tables and defined names share their names); each call
// of SHEET or CELL, which read a sheet from a text or show a sheet's name. The index files these.
void mentioned_keys(const Expr& tree, std::vector<std::string>& out);

// One sheet's formula cells by the names they mention. A tree shared by the copies of a formula
// shape is walked once for all of them; a formula that does not parse mentions nothing.
class SheetNameUses {
 public:
  explicit SheetNameUses(const Sheet& sheet);
  // The cells mentioning the name (by its key), in the order the store lists cells.
  std::span<const CellRef> cells(std::string_view key) const;

 private:
  std::unordered_map<std::string, std::vector<CellRef>> cells_;
};

// The uses of a document's sheets, each worked out the first time a sheet object is asked for and
// kept while that object lives. A sheet seen by a snapshot is never changed in place (an edit
// writes a copy of it), so a kept entry is right for as long as its sheet object is alive: an
// edit of a sheet makes a new object, whose uses are worked out anew when next asked for.
class NameUses {
 public:
  // Ask only for sheets of a document's snapshot (or a copy of it not yet written).
  const SheetNameUses& of(const std::shared_ptr<const Sheet>& sheet);
  // Drops the uses of sheets the workbook no longer holds (older snapshots kept for undoing).
  void keep_only(const Workbook& wb);

 private:
  struct Entry {
    std::weak_ptr<const Sheet> sheet;
    const Sheet* at = nullptr;
    std::shared_ptr<const SheetNameUses> uses;
  };
  std::vector<Entry> entries_;
};

// The cells of the sheets (a snapshot's, by index) mentioning the keys or a defined name reaching
// one of them, each key's cells in the order the store lists them.
std::vector<ChangedCell> cells_mentioning(const Workbook& wb, NameUses& uses,
                                          std::span<const std::shared_ptr<const Sheet>> sheets, std::vector<std::string> keys);

// The keys of every name whose meaning may change when the names of `keys` change theirs: those
// keys, and the defined names whose formulas mention one of them, transitively.
std::vector<std::string> names_reaching(const Workbook& wb, std::vector<std::string> keys);

}  // namespace quorvane::names

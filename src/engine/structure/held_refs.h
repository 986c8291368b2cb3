// References the workbook holds outside its formulas: inside the JSON of a hidden name (a
// scenario's changing cells, a watched cell, a custom view's selection), in the attributes of kept
// markup (a custom view read from a file), in a field of their own (a chart title's link). Each is
// read from its stored form into a `HeldRef`, carried by the register's row that owns it through
// the edit, and written back in its stored form only when it changed: the stored texts stay as
// their formats lay them down.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/cell_ref.h"
#include "engine/structure/register.h"
#include "formula/ast.h"

namespace quorvane::structure {

// How a held reference follows an edit that deletes its cells.
enum class OnDeleted : std::uint8_t {
  Error,    // as a formula's reference does: it becomes a reference error (a scenario, a watch)
  Nearest,  // as the sheet's active cell does: it stays, on the nearest surviving cells (a view)
};

// One reference held as a value.
struct HeldRef {
  // The sheet a reference without a sheet of its own stands on; empty: none, so that such a
  // reference follows no edit of a sheet (a watched "C3" is read on whichever sheet is active).
  std::string host;
  // The sheet as written in the text; none: the host.
  SheetSel sheet = SheetSel::none();
  // The cells, with their "$" marks as written; none once an edit deleted them or their sheet.
  std::optional<RefKind> cells;
  // A text as a user gives one wrote its sheet in apostrophes.
  bool quoted = false;

  // A lone reference ("B3", "'My Sheet'!$B$3:C4", "5:5", "S1!#REF!"); none for any other text
  // (a name, a formula, a 3-D span).
  static std::optional<HeldRef> read(std::string_view text, std::string host = {});
  // A reference text as a user gives one ("S1!B3", "'My Sheet'!$B$3", "C3"): cut at its sheet
  // prefix as the commands cut such texts, so a sheet a formula would quote may stand bare.
  static std::optional<HeldRef> read_given(std::string_view text);
  // A reference to the cells on the host (no sheet written).
  static HeldRef at(std::string host, const RangeRef& cells);

  // The text as a formula writes it ("S1!B5", "B5", "S1!#REF!", "#REF!").
  std::string text() const;
  // Written back as a user's text: the sheet in apostrophes when the text had them or a link
  // needs them ("T1!B5", "'My Sheet'!B5"); a deleted reference as its sheet and "#REF!".
  std::string given_text() const;
  // The sheet it names: its own, else its host ("" for none).
  std::string sheet_name() const;
  // The rectangle it covers; none once deleted.
  std::optional<RangeRef> range() const;
  bool lost() const { return !cells.has_value(); }

  bool operator==(const HeldRef&) const = default;
};

// The reference through the edit (any kind): a cells edit of its sheet moves it, or deletes it as
// `mode` says; a renamed sheet renames it and its host; a deleted sheet deletes it; a cut pasted
// takes it along, onto another sheet too. Table edits leave it (it names cells, not tables).
HeldRef carried(const HeldRef& ref, const Carry& carry, OnDeleted mode);

// The reference on a copied sheet: naming the source sheet (by its own sheet or its host), it
// names the copy.
HeldRef copied(const HeldRef& ref, const Copying& copy);

// What names a sheet by its place: where the sheet at `place` stands after the edit (none once
// deleted), or after the copy went in.
std::optional<std::size_t> carried_place(std::size_t place, const Carry& carry);
std::size_t copied_place(std::size_t place, const Copying& copy);

// The cells through a deletion as the sheet's active cell and a view's selection follow it: what
// survives of them, else the nearest surviving cells (those that moved into their place). Other
// edits: as a reference follows them; none only when the edit moves nothing it can follow.
std::optional<RangeRef> nearest_through(const RangeRef& cells, const Edit& edit);

}  // namespace quorvane::structure

// JSON form of cells, formulas, cell stores, cell pictures and per-cell maps.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/value_json.h"
#include "json/json.h"
#include "model/cell.h"
#include "model/cell_store.h"
#include "model/features/cellmap.h"  // per-cell maps keyed by A1 text

namespace quorvane {

// Cell pictures of a sheet, in row-major order of their cells.
using CellPictures = std::map<CellRef, std::shared_ptr<const CellPicture>>;

// {"text", "array"}; the tree is never written, and a formula read back has none.
void write_json(JsonWriter& w, const FormulaView& f);
JsonStatus read_json(JsonReader& r, Formula& f);
// {"value", "formula", "style"}.
void write_json(JsonWriter& w, const Cell& c);
JsonStatus read_json(JsonReader& r, Cell& c);
// {"bands": {band: {"rows": {row: {col: cell}}}}, "len"}. The reader refuses rows outside
// their band or the sheet, columns outside the sheet, a cell listed twice and a malformed
// formula range; it counts the cells itself and drops blank ones, so the store it builds keeps
// every invariant whatever the file says.
void write_json(JsonWriter& w, const CellStore& s);
JsonStatus read_json(JsonReader& r, CellStore& s);
// {"data" (base64), "mime", "alt"}.
void write_json(JsonWriter& w, const CellPicture& p);
JsonStatus read_json(JsonReader& r, CellPicture& p);

// A JSON array of [cell, picture] pairs; when a cell is named twice the last pair wins.
void write_cell_pictures(JsonWriter& w, const CellPictures& pictures);
JsonStatus read_cell_pictures(JsonReader& r, CellPictures& out);

}  // namespace quorvane

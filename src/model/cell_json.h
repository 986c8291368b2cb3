// JSON form of cells, formulas, cell stores, cell pictures and per-cell maps.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/value_json.h"
#include "json/json.h"
#include "model/cell.h"
#include "model/cell_store.h"

namespace quorvane {

// Cell pictures of a sheet, in row-major order of their cells.
using CellPictures = std::map<CellRef, std::shared_ptr<const CellPicture>>;

// {"text", "array"}; the tree is never written, and a formula read back has none.
void write_json(JsonWriter& w, const Formula& f);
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

namespace cellmap {

// An object keyed by A1 text ("B3"), members in row-major order.
template <class T>
void serialize(JsonWriter& w, const std::map<CellRef, T>& m) {
  w.begin_object();
  for (const auto& [at, v] : m) w.field(at.a1(), v);
  w.end_object();
}

// Keys must each be one whole A1 cell ("$" and any letter case allowed), else the load fails
// with "invalid cell reference `key`". Keys naming the same cell: the later in byte order wins.
template <class T>
JsonStatus deserialize(JsonReader& r, std::map<CellRef, T>& out) {
  std::map<std::string, T, std::less<>> by_key;
  if (auto st = read_json(r, by_key); !st) return st;
  out.clear();
  for (auto& [key, v] : by_key) {
    auto at = CellRef::parse(key);
    if (!at) return Err{r.error("invalid cell reference `" + key + "`")};
    out.insert_or_assign(*at, std::move(v));
  }
  return {};
}

}  // namespace cellmap
}  // namespace quorvane

// cellmap: per-cell maps of records (notes and comments, hyperlinks) as JSON objects keyed by A1 text.
#pragma once

#include <map>
#include <string>

#include "core/cell_ref.h"
#include "json/json.h"

namespace quorvane::cellmap {

// One entry per cell, keyed by CellRef::a1, in the map's order (by row, then by column).
template <class T>
void serialize(JsonWriter& w, const std::map<CellRef, T>& map) {
  w.begin_object();
  for (const auto& [cell, record] : map) {
    w.key(cell.a1());
    w.write(record);
  }
  w.end_object();
}

template <class T>
Json to_json(const std::map<CellRef, T>& map) {
  JsonObject o;
  for (const auto& [cell, record] : map) o.set(cell.a1(), to_json(record));
  return Json(std::move(o));
}

// The cell named by a whole key ("$B$2", "b2" and "B02" name B2); the key-error message otherwise.
Result<CellRef, JsonError> key_cell(const JsonReader& r, const std::string& key);

// Reads every value first (a later equal key replaces an earlier one), then takes the keys in
// ascending byte order: the first that is not a single cell fails with "invalid cell reference
// `key`", and of keys naming one cell the last in byte order wins.
template <class T>
JsonStatus deserialize(JsonReader& r, std::map<CellRef, T>& out) {
  std::map<std::string, T, std::less<>> by_key;
  if (auto st = read_json(r, by_key); !st) return st;
  std::map<CellRef, T> cells;
  for (auto& [key, record] : by_key) {
    auto cell = key_cell(r, key);
    if (!cell) return Err{cell.error()};
    cells.insert_or_assign(*cell, std::move(record));
  }
  out = std::move(cells);
  return {};
}

}  // namespace quorvane::cellmap

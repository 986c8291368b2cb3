// Writing and validating reading of cells, formulas, cell stores and cell pictures.
#include "model/cell_json.h"

#include <algorithm>
#include <charconv>
#include <tuple>
#include <vector>

#include "model/base64.h"

namespace quorvane {
namespace {

// Writes formulas, cells, cell stores and cell pictures as JSON and reads them back, refusing
// misplaced or malformed parts. A store is nested as bands, rows and columns; on reading,
// ReadBands, read_rows and read_columns flatten it into one list of pending cells, each with its
// row and column. The store's reader then sorts that list, refuses duplicates and builds the store
// from it. A failure at any level is returned at once through the levels above.
struct PendingCell {
  std::uint32_t row;
  std::uint32_t col;
  Cell cell;
};

// A map key that is the decimal text of a 32-bit unsigned number.
Result<std::uint32_t, JsonError> number_key(const JsonReader& r, std::string_view key) {
  std::uint32_t v = 0;
  auto res = std::from_chars(key.data(), key.data() + key.size(), v, 10);
  // Parsing has to use up the whole key: "12a" stops at the "a" and is refused, and 4294967296
  // overflows. Leading zeros pass, so "7" and "07" are the same number, which is why duplicates
  // are looked for by number and not by key text.
  if (key.empty() || res.ec != std::errc() || res.ptr != key.data() + key.size())
    return Err{r.error("invalid number key `" + std::string(key) + "`")};
  return v;
}

bool inside_sheet(const RangeRef& range) {
  return range.end.row <= CellRef::max_row && range.end.col <= CellRef::max_col;
}

// {col: cell} of one row.
JsonStatus read_columns(JsonReader& r, std::uint32_t row, std::vector<PendingCell>& out) {
  if (auto st = r.begin_object("a map"); !st) return st;
  std::string_view key;
  for (;;) {
    auto more = r.next_key(key);
    // Two different ends: no result is a read error, while a result of false is the end of the
    // map.
    if (!more) return Err{std::move(more).error()};
    if (!*more) return {};
    auto col = number_key(r, key);
    if (!col) return Err{std::move(col).error()};
    if (*col > CellRef::max_col) return Err{r.error("column " + std::to_string(*col) + " is outside the sheet")};
    Cell cell;
    if (auto st = read_json(r, cell); !st) return st;
    // A column given twice is not noticed here; both cells go into the list and the store's reader
    // finds them side by side after sorting.
    out.push_back(PendingCell{row, *col, std::move(cell)});
  }
}

// {row: {col: cell}} of one band; every row must belong to the band.
JsonStatus read_rows(JsonReader& r, std::uint32_t band, std::vector<PendingCell>& out) {
  if (auto st = r.begin_object("a map"); !st) return st;
  std::string_view key;
  std::uint64_t seen = 0;  // rows of this band already read, by row % 64
  for (;;) {
    auto more = r.next_key(key);
    if (!more) return Err{std::move(more).error()};
    if (!*more) return {};
    auto row = number_key(r, key);
    if (!row) return Err{std::move(row).error()};
    if (*row > CellRef::max_row) return Err{r.error("row " + std::to_string(*row) + " is outside the sheet")};
    // Row keys are numbers in the sheet, not within the band. With bands of 64 rows, row 130
    // belongs to band 2 (130 / 64).
    if (*row >> CellStore::band_shift != band)
      return Err{r.error("row " + std::to_string(*row) + " does not belong to band " + std::to_string(band))};
    // The mask keeps the row's place in its band: row 130 gives 130 & 63 = 2, so bit 2. Rows 2 and
    // 66 share that bit too, so the band check has to come first.
    const std::uint64_t bit = std::uint64_t{1} << (*row & (CellStore::band_height - 1));
    if (seen & bit) return Err{r.error("duplicate row `" + std::to_string(*row) + "`")};
    seen |= bit;
    if (auto st = read_columns(r, *row, out); !st) return st;
  }
}

// Passed to json::required as the reader of "bands", so that the nested maps end up in a flat
// vector instead of a field of their own shape.
struct ReadBands {
  JsonStatus operator()(JsonReader& r, std::vector<PendingCell>& out) const {
    if (auto st = r.begin_object("a map"); !st) return st;
    std::string_view key;
    std::vector<bool> seen(CellStore::band_count);
    for (;;) {
      auto more = r.next_key(key);
      if (!more) return Err{std::move(more).error()};
      if (!*more) return {};
      auto band = number_key(r, key);
      if (!band) return Err{std::move(band).error()};
      // Must come before the lookup in `seen`, which has one flag for each valid band.
      if (*band >= CellStore::band_count)
        return Err{r.error("band " + std::to_string(*band) + " is outside the sheet")};
      if (seen[*band]) return Err{r.error("duplicate band `" + std::to_string(*band) + "`")};
      seen[*band] = true;
      const std::uint32_t b = *band;
      // The rows are read straight into `out`; a Band record holds nothing else.
      bool rows_seen = false;
      // The bool only gives read_record a field to bind "rows" to; the cells reach `out` through
      // the capture.
      auto read_band_rows = [&](JsonReader& rr, bool& got) -> JsonStatus {
        got = true;
        return read_rows(rr, b, out);
      };
      if (auto st = read_record(r, "struct Band", json::required("rows", rows_seen, read_band_rows)); !st) return st;
    }
  }
};

}  // namespace

// Taking a view lets a whole formula and a copy moved from its record be written alike, each with
// its own text. The tree and the file marks are not written, and "legacy" appears only when true.
void write_json(JsonWriter& w, const FormulaView& f) {
  w.begin_object();
  w.field("text", f.text());
  w.field("array", f.array.get());
  if (f.legacy) w.field("legacy", true);
  w.end_object();
}

JsonStatus read_json(JsonReader& r, Formula& f) {
  // Starting afresh drops the tree and marks of an earlier formula and makes false the value that
  // "legacy" has when its key is absent.
  f = Formula();
  std::string text;
  std::optional<RangeRef> array;
  if (auto st = read_record(r, "struct Formula", json::required("text", text), json::optional("array", array),
                             json::defaulted("legacy", f.legacy));
      !st)
    return st;
  // The text is stored as given, without parsing or dropping a "=", so the formula has no tree;
  // expr() parses the text when asked.
  f.set_text(std::move(text));
  if (array) {
    if (!inside_sheet(*array)) return Err{r.error("array range " + array->a1() + " is outside the sheet")};
    f.array = RangeRef(array->start, array->end);  // corners may be given in any order
  }
  return {};
}

void write_json(JsonWriter& w, const Cell& c) {
  w.begin_object();
  w.field("value", c.value);
  w.key("formula");
  if (c.formula)
    write_json(w, *c.formula);
  else
    w.null();
  w.field("style", c.style);
  w.end_object();
}

JsonStatus read_json(JsonReader& r, Cell& c) {
  std::optional<Formula> formula;
  c = Cell();
  auto st = read_record(r, "struct Cell", json::required("value", c.value), json::optional("formula", formula),
                        json::required("style", c.style));
  if (!st) return st;
  // The formula is read into a local because the cell holds only a handle. Each one gets a block
  // of its own here, so cells that shared a formula when written no longer share it.
  if (formula) c.formula = FormulaHandle::make(std::move(*formula));
  return {};
}

void write_json(JsonWriter& w, const CellStore& s) {
  w.begin_object();
  w.key("bands");
  w.begin_object();
  // A cell at row 130, column 3 comes out under "bands", "2", "rows", "130", "3", given bands of
  // 64 rows.
  for (const auto& slot : s.bands()) {
    w.key(std::to_string(slot.index));
    w.begin_object();
    w.key("rows");
    w.begin_object();
    for (const BandRow& row : slot.band->rows) {
      w.key(std::to_string(row.row));
      w.begin_object();
      for (const CellEntry& e : row.cells) {
        w.key(std::to_string(e.col));
        write_json(w, e.cell);
      }
      w.end_object();
    }
    w.end_object();
    w.end_object();
  }
  w.end_object();
  w.field("len", s.len());
  w.end_object();
}

JsonStatus read_json(JsonReader& r, CellStore& s) {
  std::vector<PendingCell> cells;
  std::uint64_t len = 0;  // checked for its type only: the count comes from the cells read
  auto st = read_record(r, "struct CellStore", json::required("bands", cells, ReadBands{}), json::required("len", len));
  if (!st) return st;
  // Map keys may come in any order, such as "10" before "9". Sorting by row and then column brings
  // equal positions together for the check below and lets the store be filled by appending.
  std::stable_sort(cells.begin(), cells.end(), [](const PendingCell& a, const PendingCell& b) {
    return std::tie(a.row, a.col) < std::tie(b.row, b.col);
  });
  // Starting at 1 compares each cell with the one before it, and an empty list or a single cell
  // needs no comparison.
  for (std::size_t i = 1; i < cells.size(); ++i)
    if (cells[i].row == cells[i - 1].row && cells[i].col == cells[i - 1].col)
      return Err{r.error("duplicate cell `" + CellRef{cells[i].row, cells[i].col}.a1() + "`")};
  // Filled apart and moved in last, so a failed read leaves `s` as it was.
  CellStore built;
  for (auto& c : cells) built.set(c.row, c.col, std::move(c.cell));  // in order: appends
  s = std::move(built);
  return {};
}

void write_json(JsonWriter& w, const CellPicture& p) {
  w.begin_object();
  w.field("data", b64::encode(p.data));
  w.field("mime", p.mime);
  w.field("alt", p.alt);
  w.end_object();
}

JsonStatus read_json(JsonReader& r, CellPicture& p) {
  // The bytes are held as one base64 string, so this field needs a reader that decodes the string
  // and reports bad input as a JSON error.
  struct ReadBase64 {
    JsonStatus operator()(JsonReader& rr, std::vector<std::uint8_t>& out) const {
      auto s = rr.read_string("a string");
      if (!s) return Err{std::move(s).error()};
      auto bytes = b64::decode(*s);
      if (!bytes) return Err{rr.error("invalid base64")};
      out = std::move(*bytes);
      return {};
    }
  };
  p = CellPicture();
  return read_record(r, "struct CellPicture", json::required("data", p.data, ReadBase64{}),
                     json::required("mime", p.mime), json::required("alt", p.alt));
}

// Pictures are written as an array of [cell, picture] pairs, since a JSON object could have only
// strings as keys. Every entry must hold a picture, as the pointer is followed without a check.
void write_cell_pictures(JsonWriter& w, const CellPictures& pictures) {
  w.begin_array();
  for (const auto& [at, pic] : pictures) {
    w.begin_array();
    write_json(w, at);
    write_json(w, *pic);
    w.end_array();
  }
  w.end_array();
}

JsonStatus read_cell_pictures(JsonReader& r, CellPictures& out) {
  std::vector<std::pair<CellRef, CellPicture>> pairs;
  if (auto st = read_json(r, pairs); !st) return st;
  // Emptied only after the whole list has parsed, so malformed JSON leaves the old pictures in
  // place.
  out.clear();
  for (auto& [at, pic] : pairs) {
    if (at.row > CellRef::max_row || at.col > CellRef::max_col)
      return Err{r.error("cell picture outside the sheet")};
    // When two pairs name the same cell the later picture wins, whereas a duplicate cell in a
    // store is an error.
    out.insert_or_assign(at, std::make_shared<const CellPicture>(std::move(pic)));
  }
  return {};
}

}  // namespace quorvane

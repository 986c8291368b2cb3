// worksheet: one worksheet substream into a sheet: cells and their saved values, row and
// column sizes, merges; embedded substreams are passed over and unmodelled content reported.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "formula/printer.h"

#include "formats/xls/autofilter.h"
#include "formats/xls/formula.h"
#include "formats/xls/reader.h"

namespace quorvane::xls {
namespace {

// Walks one substream from its start to the matching EOF and builds a sheet from the records at
// the outer level. worksheet() checks the start and passes records to SheetState::record, which
// decodes their fields and stores them. Formulas take two phases: a cell's record brings its saved
// result, shared and array bodies follow and are filed under the latest formula cell, and
// resolve_pending() joins them after the loop. Record order matters, because string_target and
// last_formula carry state from one record to later ones.
constexpr std::uint16_t bof = 0x0809;
constexpr std::uint16_t eof = 0x000A;
constexpr std::size_t max_merges = 100'000;
constexpr std::uint32_t last_col = 255;

}  // namespace

Value number(double x) {
  std::uint64_t bits;
  std::memcpy(&bits, &x, 8);
  // All exponent bits set marks an infinity or a NaN, whatever the other bits hold.
  if ((bits & 0x7FF0000000000000ULL) == 0x7FF0000000000000ULL) return Value::error(CellError::Num);
  if (x == 0) return Value::number(0);
  return Value::number(x);
}

// Bit 1 tells a 30-bit integer from the top 30 bits of a double, and bit 0 asks for a division by
// 100. 0xC0E7 is the integer 12345 with both bits set and gives 123.45; 0x3FF00001 is 1.0 divided
// by 100, so 0.01.
Value rk_value(std::uint32_t rk) {
  double x;
  if (rk & 2) {
    // The cast to a signed type comes before the shift so that negative numbers keep their sign:
    // 0xFFFFFFFE gives -1.
    x = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
  } else {
    const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
    std::memcpy(&x, &bits, 8);
  }
  if (rk & 1) x /= 100;
  return number(x);
}

namespace {

// Takes twentieths of a point, caps the height at 409.5 points and converts at 4/3 pixels a point:
// 300 is 15 points, or 20 pixels.
float points_to_pixels(double twips) { return static_cast<float>(std::min(twips / 20.0, 409.5) * 4.0 / 3.0); }

// A formula as stored: its token bytes, and the bytes that followed them in the record, which
// formula::decode takes alongside.
struct Parsed {
  std::string rgce;
  std::string extra;
};

// Lives for one worksheet() call. The globals, styles, budget and report are references, so they
// must outlive it.
struct SheetState {
  Sheet sheet;
  const Globals& globals;
  const std::vector<StyleId>& xf_styles;
  Budget& budget;
  ReadReport& report;
  // The formula cell whose text result follows in a STRING record, with its style.
  std::optional<CellRef> string_target;
  StyleId string_style = 0;
  // Cells beyond last_col, counted here so that one warning can give the total.
  std::uint64_t skipped = 0;
  // Shared and array formulas by anchor cell, and the cells that only point at one.
  std::map<CellRef, Parsed> shared;
  std::map<CellRef, std::pair<RangeRef, Parsed>> arrays;
  // The pointing cell comes first, then the anchor it names; for the anchor's own entry the two
  // are equal.
  std::vector<std::pair<CellRef, CellRef>> pending;
  // Shared and array records are filed under this cell, the one of the latest stored FORMULA
  // record.
  std::optional<CellRef> last_formula;
  std::vector<std::string> reasons;
  FilterRecords filter;

  void reason(std::string why) {
    // Each distinct cause is kept once, so thousands of cells with the same problem lead to one
    // warning.
    if (std::find(reasons.begin(), reasons.end(), why) == reasons.end()) reasons.push_back(std::move(why));
  }

  // Decodes the formula at the cell and gives it to the cell; on failure the cell keeps its
  // saved result, the reason is noted and the answer is false.
  bool attach(CellRef at, const Parsed& p, bool is_shared, std::optional<RangeRef> array) {
    // The cell's position goes in with the tokens, since a shared body holds relative references
    // as offsets and so reads differently from cell to cell.
    auto tree = formula::decode(p.rgce, p.extra, at.row, at.col,
                                is_shared ? formula::Mode::Shared : formula::Mode::Cell, globals.links);
    if (!tree) {
      reason(std::move(tree).error());
      return false;
    }
    std::string text;
    // The decoded tree is printed and the Formula is built from that text, so a formula counts as
    // read only if its printed form parses again.
    write_expr(text, *tree, PrintCtx{});
    Formula f(text);
    if (!f.has_tree()) {
      reason("syntax Quorvane can't parse yet");
      return false;
    }
    // The format predates dynamic arrays: every formula not entered as an array computes with
    // implicit intersection. An array formula, even of one cell, keeps array evaluation within
    // its block and never spills: a one-cell block shows the top-left value of its result, as
    // the same formula read from an XLSX file does.
    f.array = array;
    f.legacy = !array;
    auto shared_f = FormulaHandle::make(std::move(f));
    // An existing cell gains the formula and keeps its value and style. A cell with neither may
    // not have been stored, which is why one may have to be made here.
    if (Cell* cell = sheet.cells.get_mut(at.row, at.col)) {
      cell->formula = std::move(shared_f);
    } else {
      sheet.cells.set(at.row, at.col, Cell::with_formula(std::move(shared_f)));
    }
    return true;
  }

  // The token length and the bytes after it, split into tokens and trailing data.
  static IoResult<Parsed> parsed(Cursor& c) {
    QV_XLS_TRY(length, c.u16());
    // Must come before the substr below, which throws when it starts past the end.
    if (c.remaining() < *length) return Err{invalid("formula runs past the end of its record")};
    std::string rest = c.rest();
    Parsed p;
    // The tail is copied out before resize cuts it off. With length 5 and 12 bytes left, rgce gets
    // 5 bytes and extra 7.
    p.extra = rest.substr(*length);
    rest.resize(*length);
    p.rgce = std::move(rest);
    return p;
  }

  IoResult<void> shared_formula(Cursor& c) {
    // These bytes are passed over because the cells that use the body name its anchor themselves.
    QV_XLS_TRY(skipped8, c.skip(8));
    QV_XLS_TRY(p, parsed(c));
    // Without a formula cell before it, the body has no anchor to be found by and is dropped.
    if (last_formula) shared[*last_formula] = std::move(*p);
    return {};
  }

  IoResult<void> array_formula(Cursor& c) {
    QV_XLS_TRY(r1, c.u16());
    QV_XLS_TRY(r2, c.u16());
    QV_XLS_TRY(c1, c.u8());
    QV_XLS_TRY(c2, c.u8());
    QV_XLS_TRY(skipped6, c.skip(6));
    QV_XLS_TRY(p, parsed(c));
    if (!last_formula) return {};
    // Taking the larger end keeps the range from running backwards: rows 5 to 3 become 5 to 5.
    const RangeRef range{CellRef{*r1, *c1}, CellRef{std::max(*r1, *r2), std::max<std::uint32_t>(*c1, *c2)}};
    arrays[*last_formula] = {range, std::move(*p)};
    return {};
  }

  // Cells that pointed at a shared or array formula, once every such formula has been read.
  void resolve_pending() {
    // Holds the blocks of more than one cell whose anchor formula was attached. If decoding
    // failed, the block stays out and its cells remain plain values.
    std::vector<RangeRef> filled;
    for (const auto& [cell, anchor] : pending) {
      if (auto a = arrays.find(anchor); a != arrays.end()) {
        const RangeRef& range = a->second.first;
        // Only the anchor receives the formula. The other cells that point at it are left with
        // their saved values, which the second half moves.
        if (cell == anchor && attach(cell, a->second.second, false, range) && !(range.start == range.end)) {
          filled.push_back(range);
        }
        continue;
      }
      if (auto sh = shared.find(anchor); sh != shared.end()) {
        attach(cell, sh->second, true, std::nullopt);
        continue;
      }
      // The pointer leads to no body, so the cell keeps the saved result that formula() stored.
      reason("a shared formula that is missing from the file");
    }
    // The other cells of an array formula show its results: their saved values become the
    // block's spilled values, as a calculation leaves them (styles stay in the cells), so that a
    // block formula the engine cannot compute keeps them.
    std::vector<std::pair<CellRef, StyleId>> clear;
    // Cells are listed here and emptied after the walk, so the store does not change while it is
    // iterated. If three cells saved 1, 2 and 3, the anchor keeps its formula and 1, while 2 and 3
    // move to spilled_values.
    for (const RangeRef& range : filled) {
      sheet.spill_ranges.insert_or_assign(range.start, range);
      for (const auto& [at, c] : sheet.cells.iter_range(range))
        if (!(at == range.start) && !c->formula) {
          clear.emplace_back(at, c->style);
          if (!c->value.is_empty()) sheet.spilled_values.insert_or_assign(at, c->value);
        }
    }
    // Runs last because the values must already have been copied.
    for (const auto& [at, style] : clear) sheet.cells.set(at.row, at.col, Cell(Value(), style));
  }

  std::optional<StyleId> style_of(std::uint16_t xf) const {
    // Style 0 and an index outside the table both count as no style, so callers can tell a styled
    // blank from one not worth storing.
    if (xf < xf_styles.size() && xf_styles[xf] != 0) return xf_styles[xf];
    return std::nullopt;
  }

  IoResult<void> put(std::uint32_t row, std::uint32_t col, std::uint16_t xf, Value v) {
    // MULRK and MULBLANK runs can reach past the grid. Such cells are counted and skipped, not
    // treated as an error.
    if (col > last_col) {
      ++skipped;
      return {};
    }
    const std::optional<StyleId> style = style_of(xf);
    // An unstyled blank is dropped before it is charged to the budget.
    if (!style && v.is_empty()) return {};
    QV_XLS_TRY(counted, budget.cell());
    sheet.cells.set(row, col, Cell(std::move(v), style.value_or(0)));
    return {};
  }

  IoResult<void> formula(Cursor& c) {
    QV_XLS_TRY(row, c.u16());
    QV_XLS_TRY(col, c.u16());
    QV_XLS_TRY(xf, c.u16());
    // Kept as raw bytes because the same eight hold either a double or a tag with a small value.
    unsigned char cached[8];
    for (unsigned char& b : cached) {
      QV_XLS_TRY(v, c.u8());
      b = *v;
    }
    QV_XLS_TRY(options, c.u16());
    QV_XLS_TRY(skipped4, c.skip(4));
    QV_XLS_TRY(p, parsed(c));
    Value v;
    bool text_follows = false;
    // FF in both top bytes would make the double a NaN, so no ordinary number is mistaken for a
    // tagged result.
    if (cached[6] != 0xFF || cached[7] != 0xFF) {
      double x;
      std::memcpy(&x, cached, 8);
      v = number(x);
    } else {
      switch (cached[0]) {
        // Tag 0 promises text in a later STRING record, while tag 3 is an empty text that is
        // complete here. An unknown tag leaves the value empty.
        case 0: text_follows = true; break;
        case 1: v = Value::boolean(cached[2] != 0); break;
        case 2: v = Value::error(formula::cell_error(cached[2])); break;
        case 3: v = Value::text(""); break;
        default: break;
      }
    }
    if (*col > last_col) {
      ++skipped;
      return {};
    }
    QV_XLS_TRY(counted, budget.cell());
    const StyleId style = *xf < xf_styles.size() ? xf_styles[*xf] : 0;
    // The saved result goes in before the formula is decoded; attach() then adds to this cell, and
    // a failure leaves the result standing. Unlike put(), this stores the cell even without a
    // style or value.
    sheet.cells.set(*row, *col, Cell(std::move(v), style));
    const CellRef at{*row, *col};
    if (text_follows) {
      string_target = at;
      string_style = style;
    }
    // Set before the pointer test, so that a shared or array body that follows is filed under this
    // cell.
    last_formula = at;
    // Five bytes starting with 0x01 are a pointer to an anchor, as row then column, counted from
    // 0: 01 04 00 02 00 names row 4, column 2. It has to wait, because the body comes in a later
    // record.
    if (p->rgce.size() == 5 && static_cast<unsigned char>(p->rgce[0]) == 0x01) {
      const auto b = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(p->rgce[k])); };
      pending.emplace_back(at, CellRef{b(1) | b(2) << 8, b(3) | b(4) << 8});
      return {};
    }
    // The answer can be ignored: on failure the reason is already noted and the cell already holds
    // its saved result.
    attach(at, *p, false, std::nullopt);
    return {};
  }

  IoResult<void> string_result(Cursor& c) {
    // The caller must have checked that string_target is set. It is cleared before any read, so a
    // second STRING record cannot overwrite the cell.
    const CellRef at = *string_target;
    string_target.reset();
    QV_XLS_TRY(text, c.string());
    // Charges the text alone, as formula() has already counted the cell.
    QV_XLS_TRY(counted, budget.text(text->size()));
    if (Cell* cell = sheet.cells.get_mut(at.row, at.col)) {
      cell->value = Value::text(std::move(*text));
    } else {
      // The formula cell held nothing storable until its text arrived.
      sheet.cells.set(at.row, at.col, Cell(Value::text(std::move(*text)), string_style));
    }
    return {};
  }

  IoResult<void> row_info(Cursor& c) {
    QV_XLS_TRY(row, c.u16());
    QV_XLS_TRY(skip4, c.skip(4));
    QV_XLS_TRY(height, c.u16());
    QV_XLS_TRY(skip4b, c.skip(4));
    QV_XLS_TRY(options, c.u32());
    // The top bit is not part of the height and is masked off.
    const std::uint16_t h = *height & 0x7FFF;
    const float px = h == 0 ? 0.0f : points_to_pixels(h);
    LineInfo info;
    info.outline = static_cast<std::uint8_t>(*options & 7);
    info.collapsed = (*options & 0x10) != 0;
    info.hidden = (*options & 0x20) != 0;
    info.custom = (*options & 0x40) != 0;
    // The style index counts only when bit 0x80 is set, and sits in the low 12 bits of the upper
    // half: options 0x00150080 give index 21.
    if (*options & 0x80) info.style = style_of(static_cast<std::uint16_t>((*options >> 16) & 0x0FFF));
    // The half-pixel tolerance keeps rounding from turning a default height into a stored size.
    // The comparison uses the default read so far, so DEFAULTROWHEIGHT has to come before the
    // rows.
    if (info.custom || std::fabs(px - sheet.default_row_height) > 0.5f) info.size = px;
    // A row that says nothing beyond the defaults gets no entry, which keeps the map sparse.
    if (info == LineInfo{}) return {};
    sheet.rows[*row] = info;
    return {};
  }

  IoResult<void> col_info(Cursor& c) {
    QV_XLS_TRY(first, c.u16());
    QV_XLS_TRY(last, c.u16());
    QV_XLS_TRY(width, c.u16());
    QV_XLS_TRY(xf, c.u16());
    QV_XLS_TRY(options, c.u16());
    // The stated last column may lie past the grid, so the fill stops at 255; a range that starts
    // beyond it is ignored.
    const std::uint32_t to = std::min<std::uint32_t>(*last, last_col);
    if (*first > to) return {};
    const double w = *width / 256.0;
    // Widths are in 1/256 of a character, at 7 pixels a character and capped at 255 characters. A
    // width of 2340 gives (2340 + 18) / 256 * 7 = 64.47, cut to 64.
    const float px =
        *width == 0 ? 0.0f : static_cast<float>(std::trunc(((std::min(w, 255.0) * 256 + 18) / 256) * 7));
    LineInfo info;
    info.hidden = (*options & 1) != 0;
    info.outline = static_cast<std::uint8_t>((*options >> 8) & 7);
    info.collapsed = (*options & 0x1000) != 0;
    info.style = style_of(*xf);
    if ((*options & 2) != 0 || px != sheet.default_col_width) info.size = px;
    if (info == LineInfo{}) return {};
    for (std::uint32_t col = *first; col <= to; ++col) sheet.cols[col] = info;
    return {};
  }

  IoResult<void> merges(Cursor& c) {
    QV_XLS_TRY(count, c.u16());
    // An entry takes 8 bytes, so the count is held to the whole entries present: a count of 5 with
    // 20 bytes left reads 2.
    const std::size_t n = std::min<std::size_t>(*count, c.remaining() / 8);
    for (std::size_t i = 0; i < n; ++i) {
      QV_XLS_TRY(r1, c.u16());
      QV_XLS_TRY(r2, c.u16());
      QV_XLS_TRY(c1, c.u16());
      QV_XLS_TRY(c2, c.u16());
      // A reversed or off-grid range is dropped alone, and the entries after it are still read.
      if (*r2 < *r1 || *c2 < *c1 || *c2 > last_col) continue;
      // The limit applies to the sheet's total, since several records may add to the same list.
      if (sheet.merges.size() >= max_merges) return Err{IoError::too_large("XLS: too many merged ranges")};
      if (*r1 == *r2 && *c1 == *c2) continue;
      sheet.merges.push_back(RangeRef{CellRef{*r1, *c1}, CellRef{*r2, *c2}});
    }
    return {};
  }

  IoResult<void> record(const Record& r) {
    Cursor c(r);
    switch (r.type) {
      case 0x00FD: {  // LABELSST
        QV_XLS_TRY(row, c.u16());
        QV_XLS_TRY(col, c.u16());
        QV_XLS_TRY(xf, c.u16());
        QV_XLS_TRY(index, c.u32());
        // A bad index costs one cell and a warning; the rest of the sheet is still read.
        if (*index >= globals.sst.size()) {
          report.warn("Some cells refer to missing shared strings and were left empty.");
          return {};
        }
        return put(*row, *col, *xf, Value::text(globals.sst[*index]));
      }
      case 0x0204: {  // LABEL
        QV_XLS_TRY(row, c.u16());
        QV_XLS_TRY(col, c.u16());
        QV_XLS_TRY(xf, c.u16());
        QV_XLS_TRY(text, c.string());
        QV_XLS_TRY(counted, budget.text(text->size()));
        return put(*row, *col, *xf, Value::text(std::move(*text)));
      }
      case 0x0203: {  // NUMBER
        QV_XLS_TRY(row, c.u16());
        QV_XLS_TRY(col, c.u16());
        QV_XLS_TRY(xf, c.u16());
        QV_XLS_TRY(x, c.f64());
        return put(*row, *col, *xf, number(*x));
      }
      case 0x027E: {  // RK
        QV_XLS_TRY(row, c.u16());
        QV_XLS_TRY(col, c.u16());
        QV_XLS_TRY(xf, c.u16());
        QV_XLS_TRY(rk, c.u32());
        return put(*row, *col, *xf, rk_value(*rk));
      }
      case 0x00BD: {  // MULRK
        QV_XLS_TRY(row, c.u16());
        QV_XLS_TRY(first, c.u16());
        const std::size_t left = c.remaining();
        // Two bytes after the groups hold the last column and are left unread; the byte count
        // decides instead. With 20 bytes left there are (20 - 2) / 6 = 3 groups.
        const std::size_t groups = left >= 8 ? (left - 2) / 6 : 0;
        for (std::size_t i = 0; i < groups; ++i) {
          QV_XLS_TRY(xf, c.u16());
          QV_XLS_TRY(rk, c.u32());
          // The column is added up in 32 bits, so a long run cannot wrap back to column 0, and
          // put() skips what lies past the grid.
          QV_XLS_TRY(stored, put(*row, *first + static_cast<std::uint32_t>(i), *xf, rk_value(*rk)));
        }
        return {};
      }
      case 0x0201: {  // BLANK
        QV_XLS_TRY(row, c.u16());
        QV_XLS_TRY(col, c.u16());
        QV_XLS_TRY(xf, c.u16());
        return put(*row, *col, *xf, Value());
      }
      case 0x00BE: {  // MULBLANK
        QV_XLS_TRY(row, c.u16());
        QV_XLS_TRY(first, c.u16());
        const std::size_t left = c.remaining();
        // The guard keeps the unsigned subtraction from wrapping. With 8 bytes left there are (8 -
        // 2) / 2 = 3 cells.
        const std::size_t count = left >= 2 ? (left - 2) / 2 : 0;
        for (std::size_t i = 0; i < count; ++i) {
          QV_XLS_TRY(xf, c.u16());
          QV_XLS_TRY(stored, put(*row, *first + static_cast<std::uint32_t>(i), *xf, Value()));
        }
        return {};
      }
      case 0x0205: {  // BOOLERR
        QV_XLS_TRY(row, c.u16());
        QV_XLS_TRY(col, c.u16());
        QV_XLS_TRY(xf, c.u16());
        QV_XLS_TRY(value, c.u8());
        QV_XLS_TRY(is_error, c.u8());
        // The second byte decides how the first is read: as an error code when it is not zero,
        // otherwise as a boolean.
        return put(*row, *col, *xf, *is_error ? Value::error(formula::cell_error(*value)) : Value::boolean(*value != 0));
      }
      case 0x0006: return formula(c);
      case 0x0207:  // STRING
        if (string_target) return string_result(c);
        return {};
      case 0x04BC: return shared_formula(c);
      case 0x0221: return array_formula(c);
      case 0x0208: return row_info(c);
      case 0x007D: return col_info(c);
      case 0x0225: {  // DEFAULTROWHEIGHT
        QV_XLS_TRY(options, c.u16());
        QV_XLS_TRY(height, c.u16());
        // With bit 1 set or a height of 0, the default the sheet already has stays in place.
        if ((*options & 2) == 0 && *height != 0) sheet.default_row_height = points_to_pixels(*height);
        return {};
      }
      case 0x00E5: return merges(c);
      case 0x009D: filter.buttons(); return {};  // AUTOFILTERINFO
      case 0x009E: filter.column(r); return {};  // AUTOFILTER
      case 0x001C: report.warn("Cell comments in .xls files are not imported yet."); return {};
      case 0x00EC: report.warn("Pictures, charts and shapes in .xls files are not imported yet."); return {};
      case 0x01B0:
      case 0x0879: report.warn("Conditional formatting in .xls files is not imported yet."); return {};
      case 0x01B2: report.warn("Data validation in .xls files is not imported yet."); return {};
      case 0x01B8: report.warn("Hyperlinks in .xls files are not imported yet."); return {};
      case 0x00B0: report.warn("PivotTables in .xls files are not imported yet; their values were kept."); return {};
      case 0x0236: report.warn("What-if data tables are not supported; their values were kept."); return {};
      default: return {};
    }
  }
};

// Records that only a worksheet's substream holds, at its start: dimensions and index, rows and
// cells, and the calculation, print and view settings that come before them.
bool starts_worksheet(std::uint16_t type) {
  switch (type) {
    case 0x0006: case 0x000C: case 0x000D: case 0x000F: case 0x0010: case 0x0011: case 0x0014:
    case 0x0015: case 0x002A: case 0x002B: case 0x0055: case 0x005F: case 0x007D: case 0x0080:
    case 0x0081: case 0x0082: case 0x00BD: case 0x00BE: case 0x00FD: case 0x0200: case 0x0201:
    case 0x0203: case 0x0204: case 0x0205: case 0x0208: case 0x020B: case 0x0225: case 0x023E:
    case 0x027E:
      return true;
    default:
      return false;
  }
}

}  // namespace

IoResult<std::optional<Sheet>> worksheet(std::string_view stream, const BoundSheet& entry, Budget& budget,
                                         const Globals& globals, const std::vector<StyleId>& xf_styles,
                                         ReadReport& report) {
  // Checked first, so that a bad position is reported by sheet name and not as an empty substream.
  if (entry.position >= stream.size()) {
    return Err{invalid("sheet '" + entry.name + "' points outside the Workbook stream")};
  }
  Records recs(stream, entry.position);
  Record r;
  QV_XLS_TRY(any, recs.next_record(r));
  if (!*any) return Err{invalid("missing sheet substream")};
  if (r.type != bof) {
    // Some writers leave out a sheet's BOF: when the substream goes on as a worksheet does, it is
    // read as one, from its first record.
    if (!starts_worksheet(r.type)) return Err{invalid("a substream does not start with a BOF record")};
    report.warn("Sheet '" + entry.name + "' does not start with a BOF record; it was read as a worksheet.");
    // Starts over at the same position so that the loop below handles the record already read,
    // which may be the sheet's first row or cell.
    recs = Records(stream, entry.position);
  } else {
    QV_XLS_TRY(counted, budget.record());
    Cursor c(r);
    QV_XLS_TRY(version, c.u16());
    QV_XLS_TRY(type, c.u16());
    // Another version or kind of substream is answered with no sheet, not with an error.
    if (*version != 0x0600 || *type != 0x0010) return std::optional<Sheet>();
  }
  SheetState st{Sheet(entry.name), globals, xf_styles, budget, report};
  // Counts the open BOF records; the outer one is taken as read even when the file left it out. An
  // embedded substream raises the depth to 2, and its EOF brings it back to 1.
  std::size_t depth = 1;
  for (;;) {
    QV_XLS_TRY(more, recs.next_record(r));
    // A stream that ends without the closing EOF still yields the sheet read so far.
    if (!*more) break;
    QV_XLS_TRY(record_counted, budget.record());
    if (r.type == bof) {
      ++depth;
      continue;
    }
    if (r.type == eof) {
      if (--depth == 0) break;
      continue;
    }
    // Stands after the BOF and EOF handling, which has to see embedded records to keep the depth
    // right.
    if (depth != 1) continue;
    // Only STRING, array, data table and shared formula records may pass while a text result is
    // awaited. Any other record at this level ends the wait, so a stray STRING later cannot reach
    // an old cell.
    if (r.type != 0x0207 && r.type != 0x0221 && r.type != 0x0236 && r.type != 0x04BC) st.string_target.reset();
    auto done = st.record(r);
    // The stream's last record, cut short, gives what it holds or nothing; the cells before stay.
    if (!done && !recs.cut_short()) return Err{std::move(done).error()};
  }
  if (recs.cut_short())
    report.warn("Sheet '" + entry.name + "' ends inside a record (the file is cut short); the cells before it were read.");
  // Has to follow the loop, when all bodies are filed, and precede the warnings below, since
  // attaching formulas can add reasons.
  st.resolve_pending();
  st.sheet.autofilter = st.filter.take();
  if (st.skipped != 0) report.warn(std::to_string(st.skipped) + " cells outside the grid were skipped.");
  for (const std::string& why : st.reasons) {
    report.warn("Some formulas use " + why + "; their saved results were kept as values.");
  }
  return std::optional<Sheet>(std::move(st.sheet));
}

}  // namespace quorvane::xls

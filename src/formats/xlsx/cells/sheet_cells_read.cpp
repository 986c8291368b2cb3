// Worksheet reading: rows streamed one at a time into cells, values and formulas.
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "core/block_pool.h"
#include "core/cell_ref.h"
#include "core/num.h"
#include "core/work_budget.h"
#include "formats/package/xml_entities.h"
#include "formats/xlsx/cells/array_cover.h"
#include "formats/xlsx/cells/fmla.h"
#include "formats/xlsx/cells/formula_copies.h"
#include "formats/xlsx/cells/inline_text_pool.h"
#include "formats/xlsx/cells/iso_datetime.h"
#include "formats/xlsx/cells/row_markup.h"
#include "formats/xlsx/cells/sheet_row_scan.h"
#include "formats/xlsx/sheets/sheet_io.h"
#include "formula/adjust.h"
#include "formula/parser.h"

namespace quorvane::read {
namespace {

// Row heights read past this many points are capped (a million pixels and more).
constexpr double max_kept_row_height = 1.0e6;

struct Shared {
  std::string text;
  std::shared_ptr<const Expr> expr;
  std::uint32_t row = 0, col = 0;
  // The master's formula when its copies can be made without printing each tree.
  FormulaHandle formula;
  SharedCopier copier;
  bool relative = false;
};


struct RowState {
  ArrayCover array_ranges;
  // The saved values of the cells inside array blocks, which the model holds as the blocks'
  // spilled values rather than as cells of their own.
  std::vector<std::pair<CellRef, Value>> block_values;
  std::unordered_map<std::uint32_t, Shared> shared;
  FormulaCopies copies;
  TextPool texts;
  std::uint64_t dropped = 0;
  std::uint64_t rows_seen = 0;
  // Cells given a second time, where the last one read stands.
  std::uint64_t repeated = 0;
  CellRef first_repeated;
  // Cells inside an element the reader does not know, which it cannot place.
  std::uint64_t unknown_cells = 0;
  std::string unknown_element;
  std::uint32_t next_row = 0;
  bool over_limit = false;
  // Rows of no custom height at the default size the rows are read against (SheetIn).
  std::vector<RowsAtSize> rows_at_default;
  // In a sheet whose rows are hidden by default, the height a row the file lists shows at when it
  // states none: every such row keeps a size of its own, since the others take no room.
  std::optional<float> listed_row_height;
};


class SheetReader {
 public:
  SheetReader(Import& imp, Sheet& sheet) : imp_(imp), sheet_(sheet) {}

  RowState st;

  void row(const xml::Node& row) {
    const auto r = begin_row(row);
    if (!r) return;
    std::uint32_t implied = 0;
    for (xml::Node c = row.first_child(); c; c = c.next_sibling()) {
      if (c.name() != "c") {
        st.unknown_cells += cells_within(c);
        if (st.unknown_cells != 0 && st.unknown_element.empty()) st.unknown_element = std::string(c.name());
        continue;
      }
      if (st.over_limit) break;
      cell(cell_in(c), *r, implied);
    }
    flush();
  }

  void row(const RowScan& row) {
    const auto r = begin_row(row);
    if (!r) return;
    // Each short inline string is hashed once, here: its hash starts the fetches and the lookup.
    const std::span<const CellIn> cells = row.cells();
    hashes_.resize(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
      const CellIn& c = cells[i];
      const bool pooled = c.is && c.t && is(*c.t, "inlineStr") && c.is_raw.size() <= TextPool::max_length;
      hashes_[i] = pooled ? std::optional(TextPool::hash_of(c.is_raw)) : std::nullopt;
      if (pooled) st.texts.prefetch(*hashes_[i], false);
    }
    for (const auto& h : hashes_)
      if (h) st.texts.prefetch(*h, true);
    std::uint32_t implied = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (st.over_limit) break;
      cell(cells[i], *r, implied, hashes_[i]);
    }
    flush();
  }

  // Cells are gathered by row and stored a row at a time, in the order they were read.
  void flush() { sheet_.cells.set_row(pending_row_, pending_); }

 private:
  // The row's index and line settings; none when the row lies outside the grid.
  template <class Row>
  std::optional<std::uint32_t> begin_row(const Row& row) {
    ++st.rows_seen;
    std::uint32_t r;
    if (const auto attr = row_u32(row, "r")) {
      if (*attr < 1 || *attr > Sheet::row_limit) {
        ++st.dropped;
        return std::nullopt;
      }
      r = *attr - 1;
    } else {
      if (st.next_row >= Sheet::row_limit) {
        ++st.dropped;
        return std::nullopt;
      }
      r = st.next_row;
    }
    st.next_row = r + 1;
    line_info(row, r);
    return r;
  }

  template <class Row>
  void line_info(const Row& row, std::uint32_t r) {
    LineInfo info;
    bool any = false;
    if (const auto ht_text = row.attr("ht")) {
      if (const auto ht = xml::parse_f64(*ht_text); ht && std::isfinite(*ht)) {
        // A height past what the editing commands allow (409.5 pt) is kept as the file stated it;
        // only a height no sheet could show is capped, so that it stays a finite size.
        const float h = *ht <= 0 ? 0.0f : static_cast<float>(std::min(*ht, max_kept_row_height) * 4.0 / 3.0);
        if (row_flag(row, "customHeight", false)) {
          info.size = h;
          info.custom = true;
          any = true;
        } else if (std::fabs(h - sheet_.default_row_height) > 0.5 || st.listed_row_height) {
          info.size = h;
          any = true;
        } else if (auto& runs = st.rows_at_default; !runs.empty() && runs.back().last + 1 == r && runs.back().size == h) {
          runs.back().last = r;
        } else {
          runs.push_back({r, r, h});
        }
      }
    }
    info.hidden = row_flag(row, "hidden", false);
    if (!info.size && !info.hidden && st.listed_row_height) {
      info.size = *st.listed_row_height;
      any = true;
    }
    info.outline = static_cast<std::uint8_t>(std::min<std::uint32_t>(row_u32(row, "outlineLevel").value_or(0), 7));
    info.collapsed = row_flag(row, "collapsed", false);
    if (row_flag(row, "customFormat", false))
      if (const auto s = row.attr("s")) info.style = style_of(*s);
    any = any || info.hidden || info.outline > 0 || info.collapsed || info.style;
    if (any) sheet_.rows[r] = info;
  }

  // The style of an "s" attribute; an index of no cell format falls back to the default style,
  // which the import report says.
  StyleId style_of(std::string_view s) {
    const auto i = parse_index(trim(s));
    if (i && *i < imp_.xf_styles.size()) return imp_.xf_styles[static_cast<std::size_t>(*i)];
    if (!i || *i != 0) imp_.ctx.warn("some cells or rows refer to a cell format that does not exist; they have the default style");
    return 0;
  }

  // `raw_hash` is the hash of a scanned inline string's raw text, when the row took it.
  Value value_of(const CellIn& c, std::string_view t, std::uint32_t col, std::optional<std::size_t> raw_hash) {
    if (is(t, "inlineStr")) {
      // A text without "_x" reads as written, so the raw text and its hash are the text's own.
      if (c.is && raw_hash && c.is_raw.find("_x") == std::string_view::npos)
        return Value::text(st.texts.get(c.is_raw, *raw_hash, col));
      if (c.is && c.is_node) {
        std::string text = xml::take_rich_text(c.is_node);
        if (auto runs = runs_xml(c.is_node, imp_.palette)) {
          // A text of its own, which no plain cell of the same text shares.
          auto own = std::make_shared<const std::string>(std::move(text));
          imp_.runs.emplace_back(own, std::move(*runs));
          return Value::text(std::move(own));
        }
        return Value::text(st.texts.get(std::move(text), col));
      }
      if (c.is) return Value::text(st.texts.get(xml::decode_xstring(c.is_raw), col));
      if (c.v) return Value::text(st.texts.get(xml::decode_xstring(*c.v), col));
      return Value();
    }
    if (!c.v) return Value();
    if (is(t, "str")) return Value::text(st.texts.get(xml::decode_xstring(*c.v), col));
    const std::string_view text = trim(*c.v);
    if (is(t, "b")) {
      const bool yes = text == "true" || text == "TRUE" || text == "1";
      if (!yes && text != "0" && text != "false" && text != "FALSE")
        imp_.ctx.warn("some boolean cells hold another value than 0 or 1; read them as FALSE");
      return Value::boolean(yes);
    }
    if (is(t, "d")) {
      const DateSystem sys = imp_.date1904 ? DateSystem::D1904 : DateSystem::D1900;
      if (const auto serial = parse_iso_datetime(text, sys, imp_.iso_days)) return Value::number(*serial);
      // Nothing is lost: the text stays the cell's value, and no date is moved into the range.
      if (iso_date_outside_system(text, sys, imp_.iso_days))
        imp_.ctx.warn(std::string("some date cells hold dates before ") + (imp_.date1904 ? "1904" : "1900") +
                      " or after 9999, which the workbook's dates cannot hold; kept them as text");
      else
        imp_.ctx.warn("some date cells hold text that is not an ISO 8601 date or time; kept it as text");
      return Value::text(st.texts.get(xml::decode_xstring(*c.v), col));
    }
    if (is(t, "e")) return Value::error(cell_error_parse(text).value_or(CellError::Value));
    if (is(t, "s")) {
      const auto i = parse_index(text);
      if (!i) return Value();
      if (*i >= imp_.shared_strings.size()) {
        imp_.ctx.warn("some cells refer to missing shared strings");
        return Value();
      }
      return Value::text(imp_.shared_strings[static_cast<std::size_t>(*i)]);
    }
    if (text.empty()) return Value();
    const auto x = xml::parse_f64(text);
    if (!x || !std::isfinite(*x)) {
      imp_.ctx.warn("some numeric cells could not be read");
      return Value();
    }
    return Value::number(unsigned_zero(*x));
  }

  FormulaHandle formula_of(const CellIn::Fn& f, std::uint32_t r, std::uint32_t col, bool has_cm) {
    // The text as written; the conversion drops one leading "=", so no formula is the text "=".
    const std::string_view file_text = trim(f.text);
    const bool empty = file_text.empty() || file_text == "=";
    // A formula of a megabyte or more makes its tree and its text, each about as long as itself,
    // while the element's text is still held: asked of the memory budget before either is made.
    if (file_text.size() >= work::large_piece && !memory_budget::allow(2 * file_text.size())) return nullptr;
    const std::string_view kind = f.t.value_or("normal");
    // The flags go back as the file set them while the formula stays as read; an ordinary formula
    // without the dynamic-array mark computes as its author saw it.
    FormulaMode mode{!has_cm, {}};
    mode.marks.read = true;
    mode.marks.aca = f.aca && xml::parse_bool(trim(*f.aca)).value_or(false);
    mode.marks.ca = f.ca && xml::parse_bool(trim(*f.ca)).value_or(false);
    if (is(kind, "array")) {
      if (empty) return nullptr;
      // A dynamic-array formula keeps its form whatever it calls.
      mode.legacy = false;
      mode.marks.dynamic = has_cm;
      // The block is this cell's own; the text and tree may be a copy's.
      Formula fm = st.copies.read(file_text, CellRef{r, col}, mode)->formula();
      RangeRef range = RangeRef::cell(CellRef{r, col});
      if (const auto ref = f.ref)
        if (const auto parsed = RangeRef::parse(*ref)) range = *parsed;
      if (!range.is_single()) st.array_ranges.add(range);
      if (!has_cm) fm.array = range;
      // Array formulas keep a tree of their own.
      if (fm.is_moved()) {
        fm.shape_tree = fm.tree();
        fm.row_offset = fm.col_offset = 0;
      }
      if (!fm.has_tree()) warn_if_past_limits(r, col);
      return pooled_formula(std::move(fm));
    }
    if (is(kind, "shared")) {
      const auto si = f.si ? xml::parse_u32(*f.si) : std::nullopt;
      if (!si) return nullptr;
      if (!empty) {
        auto fm = st.copies.read(file_text, CellRef{r, col}, mode);
        // A text the parser refused is kept as it was written, one leading "=" dropped, and never
        // parsed again: not here, nor for each cell that copies it.
        const std::optional<ParseError>& refused = st.copies.refusal();
        Shared rec{fm->has_tree() ? fm->text()
                   : refused      ? std::string(file_text.starts_with('=') ? file_text.substr(1) : file_text)
                                  : fmla::from_file(file_text),
                   fm->tree(), r, col, nullptr, SharedCopier()};
        if (rec.expr) {
          if (auto made = FormulaCopier::make(fm->text(), *rec.expr))
            rec.copier = SharedCopier::make(std::move(*made));
          rec.relative = has_relative_refs(*rec.expr);
          if (rec.copier) rec.formula = fm;
        } else if (refused) {
          warn_if_past_limits(r, col);
        } else if (auto parsed = parse_syntax(rec.text, false)) {
          rec.expr = std::make_shared<const Expr>(std::move(*parsed));
        }
        st.shared[*si] = std::move(rec);
        return fm;
      }
      const auto it = st.shared.find(*si);
      if (it == st.shared.end()) {
        imp_.ctx.warn("a shared formula refers to a missing master cell; kept the cached value");
        return nullptr;
      }
      const Shared& m = it->second;
      if (m.formula)
        if (auto fm = st.copies.moved(m.formula, m.copier, m.relative, CellRef{m.row, m.col}, CellRef{r, col},
                                      mode))
          return fm;
      // A master without a tree is text the parser refused: its copies keep that text as Formula
      // would, without parsing it once per copy.
      Formula fm = m.expr ? Formula::from_expr(shift_relative(*m.expr, std::int64_t(r) - m.row, std::int64_t(col) - m.col))
                          : Formula::unparsed(m.text.starts_with('=') ? m.text.substr(1) : m.text);
      mode.give(fm);
      return pooled_formula(std::move(fm));
    }
    if (is(kind, "dataTable")) {
      imp_.ctx.report.drop("cell:dataTable", "what-if data tables are not supported; kept their values");
      return nullptr;
    }
    if (empty) return nullptr;
    // Texts of one shape down a column are parsed once.
    auto fm = st.copies.read(file_text, CellRef{r, col}, mode);
    if (!fm->has_tree()) warn_if_past_limits(r, col);
    return fm;
  }
  // A formula the parser refused for its size (nesting, tree depth, argument count), as the last
  // read of a formula text found, keeps its text and the value the file gave it, and the report
  // names the cell.
  void warn_if_past_limits(std::uint32_t r, std::uint32_t col) {
    const std::optional<ParseError>& refused = st.copies.refusal();
    if (!refused) return;
    const std::string& why = refused->message;
    if (why != "formula is nested too deeply" && why != "too many arguments") return;
    imp_.ctx.warn("sheet \"" + sheet_.name + "\", cell " + CellRef{r, col}.a1() +
                  ": the formula is too long or nested too deeply to be read; kept its text and last value");
  }

  void cell(const CellIn& c, std::uint32_t r, std::uint32_t& implied, std::optional<std::size_t> raw_hash = {}) {
    CellRef at{r, implied};
    if (const auto& ref = c.r) {
      if (const auto plain = plain_address(*ref)) {
        at = *plain;
      } else {
        const auto p = parse_a1_prefix(trim(*ref));
        if (!p || !p->rest.empty()) {
          ++st.dropped;
          return;
        }
        at = CellRef{p->row, p->col};
      }
    }
    if (at.col >= Sheet::col_limit || at.row >= Sheet::row_limit) {
      ++st.dropped;
      return;
    }
    StyleId style = 0;
    if (c.s) style = style_of(*c.s);
    Value value = value_of(c, c.t.value_or("n"), at.col, raw_hash);
    const CellIn::Fn& f = c.f;
    const richdata::RichError* rich = nullptr;  // the rich value naming the cell's error, when it has one
    if (const auto& vm = c.vm; vm && trim(*vm) != "0") {
      const auto idx = parse_index(trim(*vm)).value_or(0);
      if (idx >= 1 && idx - 1 < imp_.pictures.size() && imp_.pictures[idx - 1]) {
        if (f)
          imp_.ctx.warn(
              "formula-generated cell pictures were imported as static pictures; their formulas were not retained");
        flush();
        sheet_.set_picture(at.row, at.col, imp_.pictures[idx - 1]);
        sheet_.set_style(at.row, at.col, style);
        implied = at.col + 1;
        return;
      }
      // An error the cell format cannot hold (#SPILL!, #CALC!) stands as #VALUE! beside the rich
      // value that names it.
      if (idx >= 1 && idx - 1 < imp_.rich_errors.size() && imp_.rich_errors[idx - 1]) {
        const auto named = imp_.rich_errors[idx - 1]->error;
        if (named && value == Value::error(CellError::Value)) {
          value = Value::error(*named);
          rich = &*imp_.rich_errors[idx - 1];
        }
        // An error the engine does not have keeps its stand-in, and the rich value naming it,
        // with the metadata that leads to it, is not written again.
        if (!named)
          for (const std::string& kind : imp_.rich_kinds)
            imp_.ctx.report.drop(kind, "some cells hold errors this program does not have (#FIELD!, say): they "
                                       "stand as #VALUE!, and the rich values naming them are not kept");
      } else {
        // Rich values of other kinds (linked data types, web pictures) go with their parts: every
        // rich-value part the workbook holds is named, so what the save leaves out is told.
        constexpr std::string_view text =
            "some cells have unsupported or missing value metadata; kept their scalar fallback (cell pictures may be "
            "missing)";
        if (imp_.rich_kinds.empty()) imp_.ctx.warn(std::string(text));
        for (const std::string& kind : imp_.rich_kinds) imp_.ctx.report.drop(kind, std::string(text));
      }
    }
    Cell cell(std::move(value), style);
    if (f) cell.formula = formula_of(f, at.row, at.col, c.cm);
    // What the rich value said of the error beyond its kind goes back with the cell while it holds
    // the same formula and the same error.
    if (rich && rich->value)
      imp_.sheet_rich_errors.push_back(KeptRichError{at.row, at.col, rich->type,
                                                     cell.formula ? cell.formula->text() : std::string(), rich->value});
    if (!cell.formula && !st.array_ranges.empty()) {
      st.array_ranges.at_row(at.row);
      if (st.array_ranges.blanks(at) && !cell.value.is_empty()) {
        if (++imp_.cells_stored > imp_.cell_limit) {
          st.over_limit = true;
          return;
        }
        st.block_values.emplace_back(at, std::move(cell.value));
        cell.value = Value();
      }
    }
    implied = at.col + 1;
    if (cell.is_blank()) {
      // A blank cell stored in the default format shows it where the row or column around it
      // shows another; the model stores no blank cell in style 0, so it takes style 0's twin. One
      // that names no format keeps naming none: some readers show the row's format there.
      if (!styled_line(at)) return;
      std::optional<StyleId>& twin = c.s ? imp_.blank_default : imp_.blank_unformatted;
      if (!twin) twin = imp_.styles.append_apart(imp_.styles.get(0));
      cell.style = *twin;
    }
    if (++imp_.cells_stored > imp_.cell_limit) {
      st.over_limit = true;
      return;
    }
    // Cells come in order but for the rare file; only then can one stand where another was read.
    const bool behind = stored_any_ && (at.row < last_.row || (at.row == last_.row && at.col <= last_.col));
    if (!pending_.empty() && (pending_row_ != at.row || pending_.back().col >= at.col)) flush();
    if (behind && sheet_.cell(at.row, at.col) && st.repeated++ == 0) st.first_repeated = at;
    if (!behind) last_ = at;
    stored_any_ = true;
    pending_row_ = at.row;
    pending_.push_back(CellEntry{at.col, std::move(cell)});
  }

  // Whether a cell the row leaves out shows a format other than the default: its row's, or
  // when the row has none its column's.
  bool styled_line(CellRef at) const {
    if (auto it = sheet_.rows.find(at.row); it != sheet_.rows.end() && it->second.style) return *it->second.style != 0;
    const auto after = std::upper_bound(styled_cols_.begin(), styled_cols_.end(), at.col,
                                        [](std::uint32_t c, const auto& span) { return c < span.first; });
    return after != styled_cols_.begin() && at.col <= std::prev(after)->second;
  }

 public:
  // The columns of a format other than the default, from the sheet's column element as written
  // (it comes before the rows).
  void styled_cols(std::string_view cols) {
    styled_cols_.clear();
    auto root = xml::parse(cols);
    if (!root) return;
    for (const El& c : root->kids("col")) {
      const auto min = c.attr_u32("min"), max = c.attr_u32("max"), s = c.attr_u32("style");
      if (!min || !max || !s || *min < 1 || *max < *min || *s >= imp_.xf_styles.size() || imp_.xf_styles[*s] == 0)
        continue;
      styled_cols_.emplace_back(*min - 1, std::min<std::uint32_t>(*max - 1, Sheet::col_limit - 1));
    }
    std::sort(styled_cols_.begin(), styled_cols_.end());
  }

 private:
  Import& imp_;
  Sheet& sheet_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> styled_cols_;  // first and last column, by first
  std::vector<CellEntry> pending_;
  std::uint32_t pending_row_ = 0;
  CellRef last_;  // the furthest cell stored, in reading order
  bool stored_any_ = false;
  std::vector<std::optional<std::size_t>> hashes_;  // a scanned row's inline strings, by cell
};

// The sheet's default row height, from its format defaults' start tag, as read_sheet_format_pr
// reads it once the part is read; and whether the rows it lists are the only ones shown.
void set_row_default(Sheet& sheet, RowState& st, std::string_view tag) {
  const auto h = xml::parse_f64(trim(raw::attr(tag, "defaultRowHeight").value_or("")));
  if (h && std::isfinite(*h) && *h > 0) {
    sheet.default_row_height = static_cast<float>(std::min(*h, 409.5) * 4.0 / 3.0);
    const auto zero = xml::parse_bool(trim(raw::attr(tag, "zeroHeight").value_or("")));
    if (zero && *zero) st.listed_row_height = sheet.default_row_height;
  }
}

// The saved values inside array blocks become the blocks' spilled values, as a calculation
// leaves them: shown, written back, and kept by a block formula the engine cannot compute.
void keep_block_values(RowState& st, Sheet& sheet) {
  for (const RangeRef& block : st.array_ranges.blocks()) {
    const Cell* anchor = sheet.cell(block.start.row, block.start.col);
    if (anchor && anchor->formula) sheet.spill_ranges.insert_or_assign(block.start, block);
  }
  for (auto& [at, v] : st.block_values) sheet.spilled_values.insert_or_assign(at, std::move(v));
  st.block_values.clear();
}

}  // namespace

Result<Sheet, IoError> read_sheet(Import& imp, std::string_view path, std::string_view name) {
  SheetText text;
  return read_sheet(imp, path, name, text);
}

Result<Sheet, IoError> read_sheet(Import& imp, std::string_view path, std::string_view name, SheetText& text) {
  auto opened = imp.ctx.pkg.stream_items(path);
  if (!opened) return Err{std::move(opened).error()};
  if (!*opened) return Err{IoError::invalid("missing part " + std::string(path))};
  PartStream& part = **opened;
  // What the rows change outside this sheet, undone when the part itself turns out bad: then the
  // sheet fails as it would have had the part been checked whole before any row was read.
  const std::size_t warnings_before = imp.ctx.report.warnings().size();
  const std::uint64_t cells_before = imp.cells_stored;
  auto rels = imp.ctx.rels(path);
  if (!rels) return Err{std::move(rels).error()};
  Sheet sheet(name);
  SheetReader reader(imp, sheet);
  static constexpr std::string_view row_names[] = {"row"};
  const xml::Refill refill = [&](std::string& out, std::size_t want) { return part.more(out, want); };
  const xml::OnNode on_row = [&](const xml::Node& row) -> Result<void, IoError> {
    reader.row(row);
    if (reader.st.over_limit)
      return Err{IoError::too_large(over_limit_text(imp.cell_limit, "cells"))};
    return {};
  };
  // Rows in the common forms are read straight from the text; the rest go through nodes.
  RowScan scan;
  const xml::OnRaw on_raw = [&](std::string_view rest) -> Result<xml::Taken, IoError> {
    switch (scan.scan(rest)) {
      case RowScan::Outcome::Declined:
        return xml::Taken{xml::Take::Declined, 0};
      case RowScan::Outcome::Short:
        return xml::Taken{xml::Take::Short, 0};
      case RowScan::Outcome::Row:
        break;
    }
    reader.row(scan);
    if (reader.st.over_limit)
      return Err{IoError::too_large(over_limit_text(imp.cell_limit, "cells"))};
    return xml::Taken{xml::Take::Read, scan.used()};
  };
  // What the model holds of these only in part is kept as written beside it.
  static constexpr std::string_view kept_names[] = {
      "cellWatches",      "cols",          "conditionalFormatting", "customProperties", "customSheetViews",
      "dataConsolidate",  "extLst",        "ignoredErrors",         "legacyDrawingHF",  "phoneticPr",
      "scenarios",        "sheetCalcPr",   "sheetFormatPr",         "sheetViews",       "smartTags",
      "sortState",        "webPublishItems"};
  text = SheetText{};
  // A reference to an entity the part declares (or to one it does not) would reach the save
  // without a declaration: kept markup holds it as the text readers here take it for.
  std::optional<std::string> entity;
  const auto as_kept = [&](std::string_view raw) {
    if (raw.find('&') == std::string_view::npos) return std::string(raw);
    if (!entity) entity = xml::foreign_entity(raw);
    return xml::plain_entities(raw);
  };
  const xml::KeepText keep{kept_names, [&](std::string_view el, std::string_view raw) {
                             if (el.empty()) return text.root_tag.assign(as_kept(raw)), void();
                             // The format defaults come before the rows: rows are measured against
                             // the sheet's own default height, as readers show them.
                             if (el == "sheetFormatPr") return set_row_default(sheet, reader.st, raw);
                             // The column formats come before the rows too, for their blank cells.
                             if (el == "cols") return reader.styled_cols(raw);
                             text.elements.emplace_back(std::string(el), as_kept(raw));
                           }};
  auto tree = xml::parse_streaming_nodes(refill, row_names, on_row, on_raw, keep);
  // A read its budget stopped ends the import; the rows read so far are no sheet to keep.
  if (!tree && tree.error().kind == IoError::Stopped) return Err{std::move(tree).error()};
  if (auto whole = part.finish(); !whole) {
    imp.ctx.report.truncate(warnings_before);
    imp.cells_stored = cells_before;
    return Err{std::move(whole).error()};
  }
  if (reader.st.over_limit) return Err{IoError::too_large(over_limit_text(imp.cell_limit, "cells"))};
  if (!tree)
    imp.ctx.warn("sheet \"" + std::string(name) + "\" is damaged (" + tree.error().text() + "); kept " +
                 std::to_string(reader.st.rows_seen) + " rows");
  if (reader.st.dropped != 0)
    imp.ctx.warn("sheet \"" + std::string(name) + "\": " + std::to_string(reader.st.dropped) +
                 " cells or rows outside the 1,048,576 \u00d7 16,384 grid were dropped");
  if (tree)
    if (const El* data = tree->child("sheetData"))
      for (const El& el : data->children)
        if (const std::uint64_t n = cells_within(el); n != 0) {
          if (reader.st.unknown_element.empty()) reader.st.unknown_element = el.name;
          reader.st.unknown_cells += n;
        }
  if (reader.st.unknown_cells != 0)
    imp.ctx.warn("sheet \"" + std::string(name) + "\": " + std::to_string(reader.st.unknown_cells) +
                 (reader.st.unknown_cells == 1 ? " cell" : " cells") + " inside an element this program does not know (" +
                 reader.st.unknown_element + ") " + (reader.st.unknown_cells == 1 ? "was" : "were") + " dropped");
  if (reader.st.repeated != 0)
    imp.ctx.warn("sheet \"" + std::string(name) + "\": " + std::to_string(reader.st.repeated) +
                 (reader.st.repeated == 1 ? " cell is" : " cells are") + " given more than once (the first at " +
                 reader.st.first_repeated.a1() + "); the last of each was kept");
  if (entity)
    imp.ctx.warn("sheet \"" + std::string(name) + "\": markup kept as written refers to the XML entity " +
                 xml::entity_ref(*entity) + ", which a saved part cannot declare; it is kept as that text");
  keep_block_values(reader.st, sheet);
  SheetIn in{imp, sheet, path, *rels, false, std::nullopt, &text, reader.st.rows_at_default};
  // Both arms name an element: a temporary in one would copy the other's whole tree (the rules,
  // validations and kept markup after the rows) for the choice.
  const El none;
  apply_sheet_elements(in, tree ? *tree : none);
  if (in.fatal) return Err{std::move(*in.fatal)};
  return sheet;
}

}  // namespace quorvane::read

// Worksheet writing: rows and cells in order, formulas in full, texts through the shared strings.
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/work_budget.h"
#include "formats/package/ooxml_names.h"
#include "formats/package/read_budget.h"
#include "formats/package/xml.h"
#include "formats/xlsx/cells/array_formula.h"
#include "formats/xlsx/cells/fmla.h"
#include "formats/xlsx/sheets/sheet_io.h"
#include "formula/table_adjust.h"

namespace quorvane {
namespace {

constexpr std::uint64_t max_spill_walk = 1'000'000;

void append_uint(std::string& s, std::uint64_t v) {
  char buf[20];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  s.append(buf, r.ptr);
}

struct Extra {
  std::optional<Value> spilled;
  std::shared_ptr<const CellPicture> picture;
  const std::string* header = nullptr;  // a table column name shown in this cell
};

class SheetWriter {
 public:
  SheetWriter(const Workbook& book, std::size_t index, BookOut& out)
      : book_(book),
        index_(index),
        sheet_(book.sheet(index)),
        out_(out),
        style_count_(book.styles.size()),
        unformatted_(book.unformatted_blank.value_or(0)) {}

  Result<void, IoError> run(const std::map<CellRef, std::string>& header_names, std::string& s, ZipDeflate* stream) {
    prepare(header_names);
    stream_ = stream;
    s += "<sheetData>";
    sheet_data(s);
    s += "</sheetData>";
    if (fault_) return Err{std::move(*fault_)};
    return {};
  }

 private:
  void prepare(const std::map<CellRef, std::string>& header_names) {
    for (const auto& [at, name] : header_names) extras_[at.row][at.col].header = &name;
    // Every cell of a spilled area carries its value, the legacy array blocks' included: readers
    // that do not evaluate show the cached values and would otherwise see blanks there.
    std::vector<std::pair<CellRef, RangeRef>> areas;
    for (const auto& [anchor, range] : sheet_.spill_ranges) {
      if (range.is_single()) continue;
      const Cell* c = sheet_.cells.get(anchor.row, anchor.col);
      if (!c || !c->formula) continue;
      areas.emplace_back(anchor, range);
      if (!c->formula->array) anchors_[anchor] = range;
    }
    for (const auto& [anchor, range] : areas) {
      std::uint64_t visited = 0;
      for (std::uint32_t r = range.start.row; r <= range.end.row && visited < max_spill_walk; ++r)
        for (std::uint32_t c = range.start.col; c <= range.end.col && visited < max_spill_walk; ++c) {
          ++visited;
          if (CellRef{r, c} == anchor) continue;
          const auto v = sheet_.spilled_values.find(CellRef{r, c});
          if (v == sheet_.spilled_values.end()) continue;
          const Cell* stored = sheet_.cells.get(r, c);
          if (stored && (!stored->value.is_empty() || stored->formula)) continue;
          extras_[r][c].spilled = v->second;
        }
    }
    for (const auto& [at, pic] : sheet_.cell_pictures) extras_[at.row][at.col].picture = pic;
  }

  static bool row_worth_writing(const LineInfo& i) {
    return i.hidden || i.outline != 0 || i.collapsed || i.custom || i.size || i.style;
  }

  void sheet_data(std::string& s) {
    // Three sorted sources merged by row: the stored cells, the row entries and the extra positions.
    std::vector<const BandRow*> stored;
    for (const auto& slot : sheet_.cells.bands())
      for (const BandRow& r : slot.band->rows) stored.push_back(&r);
    auto si = stored.begin();
    auto li = sheet_.rows.begin();
    auto ei = extras_.begin();
    std::uint64_t written = 0;  // bytes of the row written last
    while (si != stored.end() || li != sheet_.rows.end() || ei != extras_.end()) {
      // The rows look at the budgets as they go, weighed by what they write: a stop ends the part.
      if (work::piece(written)) {
        fault_ = budget_stop();
        return;
      }
      written = 0;
      std::uint32_t row = UINT32_MAX;
      if (si != stored.end()) row = std::min(row, (*si)->row);
      if (li != sheet_.rows.end()) row = std::min(row, li->first);
      if (ei != extras_.end()) row = std::min(row, ei->first);
      const BandRow* cells = (si != stored.end() && (*si)->row == row) ? *si++ : nullptr;
      if (cells && si != stored.end()) {
        prefetch_texts(**si);
        if (si + 1 != stored.end()) prefetch_texts_early(**(si + 1));
      }
      const LineInfo* info = (li != sheet_.rows.end() && li->first == row) ? &(li++)->second : nullptr;
      const std::map<std::uint32_t, Extra>* extra = (ei != extras_.end() && ei->first == row) ? &(ei++)->second : nullptr;
      if (row >= Sheet::row_limit) continue;
      const bool has_cells = cells || extra;
      if (!has_cells && !(info && row_worth_writing(*info))) continue;
      const std::size_t row_start = s.size();
      s += "<row r=\"";
      // The row number is made once for the row and each cell's reference.
      row_digits_ = static_cast<std::size_t>(std::to_chars(row_text_, row_text_ + sizeof row_text_, std::uint64_t(row) + 1).ptr - row_text_);
      s.append(row_text_, row_digits_);
      s += '"';
      if (info) {
        if (info->style) s += " s=\"" + std::to_string(*info->style < style_count_ ? *info->style : 0) + "\" customFormat=\"1\"";
        if (info->size) {
          const double pt = std::round(std::max(static_cast<double>(*info->size), 0.0) * 0.75 * 100.0) / 100.0;
          s += " ht=\"" + xml::num(pt) + "\"";
          if (info->custom) s += " customHeight=\"1\"";
        }
        if (info->hidden) s += " hidden=\"1\"";
        if (info->outline != 0) s += " outlineLevel=\"" + std::to_string(std::min<int>(info->outline, 7)) + "\"";
        if (info->collapsed) s += " collapsed=\"1\"";
      }
      if (!has_cells) {
        s += "/>";
        continue;
      }
      s += ">";
      // Stored cells and extra positions merged by column.
      std::size_t ci = 0;
      auto xi = extra ? extra->begin() : std::map<std::uint32_t, Extra>::const_iterator{};
      const std::size_t n = cells ? cells->cells.size() : 0;
      while (ci < n || (extra && xi != extra->end())) {
        std::uint32_t col = UINT32_MAX;
        if (ci < n) col = cells->cells[ci].col;
        if (extra && xi != extra->end()) col = std::min(col, xi->first);
        const Cell* c = (ci < n && cells->cells[ci].col == col) ? &cells->cells[ci++].cell : nullptr;
        const Extra* x = (extra && xi != extra->end() && xi->first == col) ? &(xi++)->second : nullptr;
        if (col < Sheet::col_limit) cell(s, CellRef{row, col}, c, x);
      }
      s += "</row>";
      written = s.size() - row_start;
      if (stream_ && !fault_ && s.size() >= ZipDeflate::chunk) {
        if (auto r = stream_->drain(s); !r) fault_ = std::move(r).error();
      }
    }
  }

  // The next row's places in the shared-string table, and the texts of the row after it, start
  // loading while this row is written: on a large table each lookup is otherwise a wait for memory.
  void prefetch_texts(const BandRow& next) const {
    for (const auto& c : next.cells)
      if (c.cell.value.is_text()) out_.sst.prefetch(c.cell.value.text_ptr().get());
  }
  static void prefetch_texts_early(const BandRow& later) {
    for (const auto& c : later.cells)
      if (c.cell.value.is_text()) Sst::prefetch_text(c.cell.value.text_ptr().get());
  }

  void cell(std::string& s, CellRef at, const Cell* stored, const Extra* extra) {
    std::optional<RangeRef> array_ref;
    bool dynamic = false;
    // Only a formula's cell anchors a spilled area (see prepare).
    if (stored && stored->formula) {
      if (const auto a = anchors_.find(at); a != anchors_.end()) {
        array_ref = a->second;
        dynamic = true;
      } else if (!stored->formula->array && !stored->formula->legacy &&
                 (stored->formula->marks.dynamic || needs_array(book_, index_, at.row, at.col, *stored->formula))) {
        // A file's dynamic-array formula keeps its form whatever it calls (a function nothing here
        // computes, CELL): written plain, readers would intersect it and show it with "@".
        array_ref = RangeRef::cell(at);
        dynamic = true;
      }
    }
    StyleId style = stored ? stored->style : 0;
    // A spilled cell nothing stores shows its row's format, else its column's: written with that
    // format, since readers take a written cell without one as the default format.
    if (!stored && extra && extra->spilled) {
      if (const auto row = sheet_.rows.find(at.row); row != sheet_.rows.end() && row->second.style)
        style = *row->second.style;
      else if (const auto col = sheet_.cols.find(at.col); col != sheet_.cols.end() && col->second.style)
        style = *col->second.style;
    }
    // Cells the file stored without a format of their own go back without one.
    if (style >= style_count_ || style == unformatted_) style = 0;
    // The start of the element made in place; a plain number or shared text completes it there,
    // so that the cell is appended at once: this runs once per cell.
    char head[64 + xml::num_room];
    std::size_t n = 6;
    std::memcpy(head, "<c r=\"", 6);
    {
      char letters[4];
      std::size_t k = 0;
      for (std::uint32_t c = at.col + 1; c > 0 && k < sizeof letters; c = (c - 1) / 26)
        letters[k++] = static_cast<char>('A' + (c - 1) % 26);
      while (k > 0) head[n++] = letters[--k];
      std::memcpy(head + n, row_text_, row_digits_);
      n += row_digits_;
      head[n++] = '"';
      if (style != 0) {
        std::memcpy(head + n, " s=\"", 4);
        n += 4;
        n = static_cast<std::size_t>(std::to_chars(head + n, head + sizeof head, style).ptr - head);
        head[n++] = '"';
      }
    }
    const auto put = [&](std::string_view part) {
      std::memcpy(head + n, part.data(), part.size());
      n += part.size();
    };
    if (stored && !extra && !stored->formula) {
      const Value& v = stored->value;
      if (v.is_number()) {
        put("><v>");
        n += xml::put_num(head + n, v.as_number());
        put("</v></c>");
        s.append(head, n);
        return;
      }
      if (v.is_text()) {
        put(" t=\"s\"><v>");
        n = static_cast<std::size_t>(std::to_chars(head + n, head + sizeof head, out_.sst.index(v.text_ptr())).ptr - head);
        put("</v></c>");
        s.append(head, n);
        return;
      }
    }
    if (extra && extra->picture) {
      s.append(head, n);
      // The picture travels through the rich-data parts; the error is what readers without them show.
      s += " t=\"e\" vm=\"" + std::to_string(out_.pictures.index(extra->picture)) + "\"><v>#VALUE!</v></c>";
      return;
    }
    const bool header = extra && extra->header;
    FormulaPtr f = !header && stored && stored->formula ? stored->formula.ptr() : nullptr;
    // The stored value is read where it is; only a value this writer changes is made here.
    Value made;
    const Value* shown = header ? &(made = Value::text(*extra->header))
                         : extra && extra->spilled ? &*extra->spilled
                         : stored                  ? &stored->value
                                                   : &made;
    if (shown->is_array()) {
      const auto& data = shown->as_array().data();
      Value first = data.empty() ? Value() : Value(data.front());
      made = std::move(first);
      shown = &made;
    }
    // An error the cell format cannot hold is written as #VALUE! beside the rich value naming it
    // (its value-metadata index), which readers show it by.
    std::uint32_t rich = 0;
    if (shown->is_error()) {
      const CellError e = shown->as_error();
      if (e == CellError::Spill || e == CellError::Calc) {
        rich = out_.pictures.error_index(rich_error(at, e, f));
        shown = &(made = Value::error(CellError::Value));
      } else if (e == CellError::Circ) {
        shown = &(made = Value::number(0));
      }
    }
    const Value& v = *shown;
    if (!f) {
      s.append(head, n);
      if (rich) {
        s += " t=\"e\" vm=\"" + std::to_string(rich) + "\"><v>#VALUE!</v></c>";
        return;
      }
      switch (v.kind()) {
        case Value::Kind::Number:
          s += "><v>";
          xml::append_num(s, v.as_number());
          s += "</v></c>";
          return;
        case Value::Kind::Text:
          s += " t=\"s\"><v>";
          append_uint(s, out_.sst.index(v.text_ptr()));
          s += "</v></c>";
          return;
        case Value::Kind::Bool: s += std::string(" t=\"b\"><v>") + (v.as_bool() ? "1" : "0") + "</v></c>"; return;
        case Value::Kind::Error: s += " t=\"e\"><v>" + std::string(cell_error_text(v.as_error())) + "</v></c>"; return;
        default: s += "/>"; return;
      }
    }
    // The formula's element start and the value after it are each made in the buffer and
    // appended at once.
    if (dynamic && !f->array) {
      put(" cm=\"1\"");
      out_.dynamic_array = true;
    }
    if (v.is_text()) put(" t=\"str\"");
    else if (v.is_bool()) put(" t=\"b\"");
    else if (v.is_error()) put(" t=\"e\"");
    if (rich) {
      s.append(head, n);
      n = 0;
      s += " vm=\"" + std::to_string(rich) + "\"";
    }
    put("><f");
    if (!f->array && !dynamic && !f->marks.aca && append_copy_cell(s, std::string_view(head, n), *f, v)) return;
    s.append(head, n);
    if (f->array || dynamic) {
      s += " t=\"array\"";
      if (f->marks.aca) s += " aca=\"1\"";
      s += " ref=\"";
      s += f->array ? f->array->a1() : array_ref->a1();
      s += '"';
    } else if (f->marks.aca) {
      s += " aca=\"1\"";
    }
    append_formula(s, *f, at);
    n = 0;
    put("</f>");
    switch (v.kind()) {
      case Value::Kind::Number:
        put("<v>");
        n += xml::put_num(head + n, v.as_number());
        put("</v>");
        break;
      case Value::Kind::Text:
        put("<v>");
        s.append(head, n);
        n = 0;
        xml::append_esc_xstring(s, v.as_text());
        put("</v>");
        break;
      case Value::Kind::Bool: put(v.as_bool() ? "<v>1</v>" : "<v>0</v>"); break;
      case Value::Kind::Error:
        s.append(head, n);
        n = 0;
        s += "<v>" + std::string(cell_error_text(v.as_error())) + "</v>";
        break;
      default: out_.full_calc = true; break;
    }
    put("</c>");
    s.append(head, n);
  }

  // Cells of one shape share a tree. When the file form of that tree is its own text (no
  // prefixed function, no "@", spill or trim, nothing renamed), the file form of every cell of
  // the shape is that cell's text, since moving a tree changes only its addresses: the shape is
  // converted once instead of once per cell. Appends the rest of the element's start tag, then
  // the text.
  void append_formula(std::string& s, const FormulaView& f, CellRef at) {
    if (f.shares_shape()) {
      const auto it = shapes_.find(f.shape_tree.get());
      if (it != shapes_.end() && it->second.plain) {
        s += calculated(f, it->second.calc) ? " ca=\"1\">" : ">";
        if (!append_copy_text(s, f, it->second)) xml::append_esc(s, f.text_in(text_));
        return;
      }
      if (it == shapes_.end() && !f.is_moved()) {
        const std::string file = fmla::to_file(f, own_table(f, at));
        const Shape shape{file == f.text_in(text_), fmla::always_calculated(*f.shape_tree)};
        shapes_.emplace(f.shape_tree.get(), shape);
        s += calculated(f, shape.calc) ? " ca=\"1\">" : ">";
        xml::append_esc(s, file);
        return;
      }
      if (it != shapes_.end()) {
        s += calculated(f, it->second.calc) ? " ca=\"1\">" : ">";
        xml::append_esc(s, fmla::to_file(f, own_table(f, at)));
        return;
      }
    }
    const bool calc = f.marks.read ? f.marks.ca : f.has_tree() && fmla::always_calculated(*f.shape_tree);
    s += calc ? " ca=\"1\">" : ">";
    xml::append_esc(s, fmla::to_file(f, own_table(f, at)));
  }

  // A formula read from a file is marked to be calculated every time as the file marked it; any
  // other as what it calls asks (`shape_calc`).
  static bool calculated(const FormulaView& f, bool shape_calc) { return f.marks.read ? f.marks.ca : shape_calc; }

  // The table a formula's structured references without a table name belong to: the one holding
  // its cell, which files name in every cell but those of the total row, whose functions they hold
  // as written ("SUBTOTAL(109,[Amount])"). Empty when it holds none, or the sheet no table.
  std::string_view own_table(const FormulaView& f, CellRef at) {
    if (sheet_.tables.empty()) return {};
    const bool unnamed = f.has_tree() ? has_unnamed_table_ref(*f.shape_tree)
                                      : f.text_in(text_).find('[') != std::string_view::npos;
    if (!unnamed) return {};
    const Table* t = sheet_.table_at(at.row, at.col);
    if (!t || (t->totals_row && at.row == t->range.end.row)) return {};
    return t->name;
  }

  // What a shared tree's cells have in common when written.
  struct Shape {
    bool plain = false;  // the file form of a cell is its own text
    bool calc = false;   // the cells are marked to be calculated on every recalculation
    // The copier of the cell written last and its escaped form (null when it has none).
    const FormulaCopier* copier = nullptr;
    const FormulaCopier* escaped = nullptr;
    // The escaped text written last from `escaped` (null when none is kept) at its offset, and
    // where its row numbers end: the next cell down the column adds one to them.
    struct Last {
      const FormulaCopier* escaped = nullptr;
      std::int64_t dr = 0, dc = 0;
      std::string text;
      std::vector<std::uint32_t> row_ends;
      std::size_t rows = 0;
    } last;
  };

  // A copy's escaped text written at `out` (room for escaped.max_text_bytes()); its length, or
  // npos when the copy would leave the grid. The cell below the one written last of the shape
  // takes that text with its row numbers one higher.
  static std::size_t copy_text(Shape& shape, const FormulaCopier& escaped, std::int64_t dr, std::int64_t dc, char* out) {
    Shape::Last& last = shape.last;
    if (last.escaped == &escaped && dc == last.dc && dr == last.dr + 1 &&
        escaped.next_row_text(last.dr, last.text.data(), last.row_ends.data(), last.rows)) {
      last.dr = dr;
      std::memcpy(out, last.text.data(), last.text.size());
      return last.text.size();
    }
    last.escaped = nullptr;
    last.row_ends.resize(escaped.addresses());
    const std::size_t n = escaped.put_text_at(dr, dc, out, last.row_ends.data(), last.rows);
    if (n == std::string::npos) return n;
    last.text.assign(out, n);
    last.escaped = &escaped;
    last.dr = dr;
    last.dc = dc;
    return n;
  }

  // A cell holding a copy of a plain shape (see append_formula) and an ordinary value, made
  // whole in one buffer and appended at once: the start of its element as made (`head`), then
  // what append_formula and the value's writing would add to it. False (nothing written) for
  // any other.
  bool append_copy_cell(std::string& s, std::string_view head, const FormulaView& f, const Value& v) {
    if (!f.shares_shape()) return false;
    const auto it = shapes_.find(f.shape_tree.get());
    if (it == shapes_.end() || !it->second.plain) return false;
    if (v.is_error() || (v.is_text() && !xml::is_plain_text(v.as_text()))) return false;
    std::int64_t dr = 0, dc = 0;
    const FormulaCopier* escaped = escaped_copier(f, it->second, dr, dc);
    if (!escaped) return false;
    const std::string_view text = v.is_text() ? std::string_view(v.as_text()) : std::string_view();
    const std::size_t room = head.size() + escaped->max_text_bytes() + text.size() + xml::num_room + 32;
    if (made_.size() < room) made_.resize(room);
    char* out = made_.data();
    std::size_t n = 0;
    const auto put = [&](std::string_view part) {
      std::memcpy(out + n, part.data(), part.size());
      n += part.size();
    };
    put(head);
    put(calculated(f, it->second.calc) ? " ca=\"1\">" : ">");
    const std::size_t written = copy_text(it->second, *escaped, dr, dc, out + n);
    if (written == std::string::npos) return false;
    n += written;
    put("</f>");
    switch (v.kind()) {
      case Value::Kind::Number:
        put("<v>");
        n += xml::put_num(out + n, v.as_number());
        put("</v>");
        break;
      case Value::Kind::Text:
        put("<v>");
        put(text);
        put("</v>");
        break;
      case Value::Kind::Bool: put(v.as_bool() ? "<v>1</v>" : "<v>0</v>"); break;
      default: out_.full_calc = true; break;
    }
    put("</c>");
    s.append(out, n);
    return true;
  }

  // The escaped copier of a copy's text and the offset to make it at; null when the text is not
  // a copier's, or too long to escape in pieces.
  const FormulaCopier* escaped_copier(const FormulaView& f, Shape& shape, std::int64_t& dr, std::int64_t& dc) {
    const FormulaCopier* copier = f.text_copier(dr, dc);
    if (!copier) return nullptr;
    if (copier != shape.copier) {
      auto [it, fresh] = escaped_.try_emplace(copier);
      // Pieces under large_piece are escaped as a whole text of that size would be.
      if (fresh && copier->max_text_bytes() < work::large_piece) it->second = copier->mapped(xml::append_esc);
      shape.copier = copier;
      shape.escaped = it->second ? &*it->second : nullptr;
    }
    return shape.escaped;
  }

  // The text of a copy written escaped from its copier escaped once (`FormulaCopier::mapped`),
  // neither made nor scanned for escapes cell by cell: escaping leaves an address as it is, so
  // the copier's pieces escaped once and the moved addresses between them are the escaped text.
  // False when the text is not a copier's, or the copy's would leave the grid (its text then
  // comes from its tree).
  bool append_copy_text(std::string& s, const FormulaView& f, Shape& shape) {
    std::int64_t dr = 0, dc = 0;
    const FormulaCopier* escaped = escaped_copier(f, shape, dr, dc);
    if (!escaped) return false;
    if (const std::size_t room = escaped->max_text_bytes(); made_.size() < room) made_.resize(room);
    const std::size_t n = escaped->put_text_at(dr, dc, made_.data());
    if (n == std::string::npos) return false;
    s.append(made_.data(), n);
    return true;
  }

  // The rich value of a cell's error the cell format cannot hold: the one the cell was read with
  // while it holds the same formula and the same error, else the error's type alone.
  std::shared_ptr<const RichValueAsRead> rich_error(CellRef at, CellError e, const FormulaPtr& f) {
    if (sheet_.kept) {
      const std::vector<KeptRichError>& read = sheet_.kept->rich_errors;
      const auto it = std::lower_bound(read.begin(), read.end(), at, [](const KeptRichError& k, CellRef c) {
        return std::pair(k.row, k.col) < std::pair(c.row, c.col);
      });
      if (it != read.end() && it->row == at.row && it->col == at.col && it->value &&
          richdata::rich_error_type(e) == it->error_type && (f ? f->text_in(text_) : std::string_view()) == it->formula)
        return it->value;
    }
    return richdata::bare_rich_error(e);
  }

  const Workbook& book_;
  std::size_t index_;
  const Sheet& sheet_;
  BookOut& out_;
  std::size_t style_count_;
  StyleId unformatted_;  // 0 when the workbook has no such twin
  ZipDeflate* stream_ = nullptr;
  char row_text_[12] = {};  // the current row's number as written
  std::size_t row_digits_ = 0;
  std::optional<IoError> fault_;
  std::map<CellRef, RangeRef> anchors_;
  std::map<std::uint32_t, std::map<std::uint32_t, Extra>> extras_;
  std::unordered_map<const Expr*, Shape> shapes_;
  std::string text_;  // a copied formula's text, made for the cell being written
  // Escaped copiers by their copier, for the copiers' cells; none where the text is too long.
  std::unordered_map<const FormulaCopier*, std::optional<FormulaCopier>> escaped_;
  std::vector<char> made_;  // a copy's escaped text, made for the cell being written
};

}  // namespace

Result<void, IoError> write::sheet_data_xml(SheetOut& so, const std::map<CellRef, std::string>& header_names,
                                            std::string& s, ZipDeflate* stream) {
  return SheetWriter(so.book, so.index, so.out).run(header_names, s, stream);
}

}  // namespace quorvane

// The check tool's round trip: write the workbook as XLSX in memory, validate the package, read
// it back and compare the two workbooks category by category.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "cli/check.h"
#include "cli/check_diffs.h"
#include "cli/check_package.h"
#include "core/decimal_text.h"
#include "core/text.h"
#include "engine/file/file_io.h"
#include "formats/package/utf8.h"
#include "formats/sniff.h"
#include "formula/printer.h"

namespace quorvane::check {

// Brings a value to the form both sides of a comparison share, so a difference the file format
// forces is not reported. An array becomes its first element, or blank when it has none; only then
// are errors folded, so an array led by a spill error also ends as #VALUE!. A circular error
// becomes the number 0. The argument is a copy: the caller's value stays as it was.
Value comparable(Value v) {
  if (v.is_array()) {
    const Array& a = v.as_array();
    v = a.data().empty() ? Value() : a.data().front();
  }
  if (v.is_error()) {
    const CellError e = v.as_error();
    if (e == CellError::Spill || e == CellError::Calc) return Value::error(CellError::Value);
    if (e == CellError::Circ) return Value::number(0);
  }
  return v;
}

// Exact equality with no tolerance and no conversion between kinds: blank differs from 0 and from
// empty text, and 0.30000000000000004 differs from 0.3. Callers pass values through comparable
// first where the format's limits should not count.
bool same_value(const Value& a, const Value& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case Value::Kind::Empty: return true;
    case Value::Kind::Number: return a.as_number() == b.as_number();
    case Value::Kind::Text: return a.as_text() == b.as_text();
    case Value::Kind::Bool: return a.as_bool() == b.as_bool();
    case Value::Kind::Error: return a.as_error() == b.as_error();
    case Value::Kind::Array: {
      const Array& x = a.as_array();
      const Array& y = b.as_array();
      // The shapes must agree before the loop, which indexes y's data by the size of x's.
      if (x.rows() != y.rows() || x.cols() != y.cols()) return false;
      for (std::size_t i = 0; i < x.data().size(); ++i)
        if (!same_value(x.data()[i], y.data()[i])) return false;
      return true;
    }
  }
  return false;
}

// A missing cell counts as blank, so a cell that holds only formatting on one side and is absent
// on the other gives no value difference.
Value comparable(const Cell* cell) { return cell ? comparable(cell->value) : Value(); }

namespace {

// The text shown in a report, with an array formula in braces; whether two formulas differ is
// decided by same_formula.
std::string formula_text(const Cell* cell) {
  if (!cell || !cell->formula) return {};
  if (cell->formula->array) return "{=" + cell->formula->text() + "}";
  return cell->input_text();
}

std::string hex(std::uint32_t x) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The body runs once before the test, so 0 gives "0" and not an empty string. The lowest digit
  // comes out first and each later one goes in front: 0x9f yields "f", then "9f".
  do {
    out.insert(out.begin(), digits[x & 15]);
    x >>= 4;
  } while (x);
  return out;
}

// Quotes and escapes each item, so a name holding a comma, a quote or an invisible character can't
// be mistaken for the list's own punctuation.
std::string list_form(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += '"';
    const std::string& s = items[i];
    for (std::size_t k = 0; k < s.size();) {
      const std::size_t start = k;
      const char32_t cp = xlsx_detail::next_cp(s, k);
      // If the decoder did not advance, step one byte on; otherwise the loop would never end.
      if (k == start) ++k;
      if (cp == '"' || cp == '\\') {
        out += '\\';
        out += static_cast<char>(cp);
      } else if (cp == '\t') {
        out += "\\t";
      } else if (cp == '\r') {
        out += "\\r";
      } else if (cp == '\n') {
        out += "\\n";
      } else if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
        out += "\\u{" + hex(cp) + "}";
      } else {
        // Copies the item's own bytes for this character instead of encoding the code point again.
        out.append(s, start, k - start);
      }
    }
    out += '"';
  }
  return out + "]";
}

// The text by which diff_workbooks matches tables. A changed name, range or column name makes a
// different text, so one edited table is reported as both lost and gained.
std::string table_text(const Table& t) {
  std::string cols;
  for (std::size_t i = 0; i < t.columns.size(); ++i) {
    if (i) cols += ", ";
    cols += t.columns[i].name;
  }
  return t.name + " " + t.range.a1() + " [" + cols + "]";
}

// Charts are compared by this text alone: two of the same kind with the same number of series
// count as equal.
std::string chart_text(const Chart& c) {
  return std::string(label(c.kind)) + " (" + std::to_string(c.series.size()) + " series)";
}

std::set<std::string> name_texts(const Workbook& wb) {
  std::set<std::string> out;
  for (const DefinedName& n : wb.names) {
    std::string prefix;
    // A name scoped to a sheet carries the sheet as prefix, so the same name defined on two sheets
    // stays two entries. A scope past the last sheet is shown with "?" instead of being looked up.
    if (n.scope) prefix = quote_sheet(*n.scope < wb.sheets.size() ? wb.sheet(*n.scope).name : "?") + "!";
    out.insert(prefix + n.name + "=" + n.formula);
  }
  return out;
}

// Reports what only one side holds. Being sets, the inputs ignore order and repeats, and the
// reports come out in sorted order, all losses before the gains.
void diff_sets(Diffs& d, const std::string& label, const std::set<std::string>& a, const std::set<std::string>& b) {
  for (const std::string& s : a)
    if (!b.count(s)) d.push_with([&] { return label + ": lost " + s; });
  for (const std::string& s : b)
    if (!a.count(s)) d.push_with([&] { return label + ": gained " + s; });
}

// Compares totals only: an item replaced by another leaves the count, and so the report,
// unchanged.
void diff_count(Diffs& d, const std::string& label, std::size_t a, std::size_t b) {
  if (a != b) d.push_with([&] { return label + ": " + std::to_string(a) + " → " + std::to_string(b); });
}

// One instance serves all sheets of a diff_workbooks call. The references point at that function's
// own lists, so it must not outlive them.
struct CellDiffs {
  Diffs& values;
  Diffs& formulas;
  Diffs& num_fmts;
  // Where the texts of formula copies are written to be compared: a copy's text is made for the
  // comparison and not kept, so comparing two workbooks of millions of copies leaves no second
  // copy of every formula's text behind.
  std::string scratch_a, scratch_b;
};

// Whether two cells hold the same formula, as formula_text shows them.
bool same_formula(CellDiffs& d, const Cell* a, const Cell* b) {
  FormulaPtr fa = a && a->formula ? a->formula.ptr() : nullptr;
  FormulaPtr fb = b && b->formula ? b->formula.ptr() : nullptr;
  if (!fa || !fb) return !fa && !fb;
  // An array formula and a plain one differ even when their texts are the same.
  if (fa->array.has_value() != fb->array.has_value()) return false;
  // Each side needs its own buffer: with a shared one, writing the second text could overwrite the
  // first before they are compared.
  return fa->text_in(d.scratch_a) == fb->text_in(d.scratch_b);
}

// Either cell may be null and then stands for a blank with no formula and style 0. The three
// checks are independent, so one cell can add to all three categories.
void compare_cell(CellDiffs& d, const std::string& label, CellRef at, const Workbook& wa, const Cell* a,
                  const Workbook& wb, const Cell* b) {
  const Value va = comparable(a), vb = comparable(b);
  if (!same_value(va, vb))
    d.values.push_with([&] { return label + "!" + at.a1() + ": " + value_show(va) + " → " + value_show(vb); });
  if (!same_formula(d, a, b))
    d.formulas.push_with([&] { return label + "!" + at.a1() + ": " + formula_text(a) + " → " + formula_text(b); });
  // Each style number is looked up in its own workbook and the format texts are compared, since
  // the same format may have another number after the round trip.
  const std::string& na = wa.styles.get(a ? a->style : 0).num_fmt.text();
  const std::string& nb = wb.styles.get(b ? b->style : 0).num_fmt.text();
  if (na != nb) d.num_fmts.push_with([&] { return label + "!" + at.a1() + ": " + na + " → " + nb; });
}

}  // namespace

std::vector<std::string> RoundTrip::differing() const {
  std::vector<std::string> out;
  for (const Category& c : categories)
    if (c.diffs != 0) out.push_back(c.name);
  return out;
}

std::string value_show(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Empty: return "(blank)";
    case Value::Kind::Number: {
      const double x = v.as_number();
      // NaN and the infinities have no decimal digits, so they are named before the number is
      // formatted.
      if (std::isnan(x)) return "NaN";
      if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
      return plain_decimal_text(x);
    }
    case Value::Kind::Text: {
      std::string out = "\"";
      for (char c : v.as_text()) {
        // Unsigned, because where char is signed the bytes of non-ASCII text are negative and
        // would pass the test for control characters below.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
          case '"': out += "\\\""; break;
          case '\\': out += "\\\\"; break;
          case '\b': out += "\\b"; break;
          case '\f': out += "\\f"; break;
          case '\n': out += "\\n"; break;
          case '\r': out += "\\r"; break;
          case '\t': out += "\\t"; break;
          default:
            if (u < 0x20) {
              out += "\\u00";
              out += "0123456789abcdef"[u >> 4];
              out += "0123456789abcdef"[u & 15];
            } else {
              out += c;
            }
        }
      }
      return out + "\"";
    }
    case Value::Kind::Bool: return v.as_bool() ? "TRUE" : "FALSE";
    case Value::Kind::Error: return std::string(cell_error_text(v.as_error()));
    case Value::Kind::Array: {
      const Array& a = v.as_array();
      // An array is shown by its first element, without the quotes a plain text gets; an empty one
      // shows as nothing.
      if (a.data().empty()) return {};
      const Value& first = a.data().front();
      if (first.is_error()) return std::string(cell_error_text(first.as_error()));
      auto text = first.to_text();
      return text ? *text : std::string(cell_error_text(text.error()));
    }
  }
  return {};
}

// Compares a, the workbook saved, with b, the one read back. Every category is returned in a fixed
// order, also those without differences.
std::vector<Category> diff_workbooks(const Workbook& a, const Workbook& b, u64 max_report) {
  auto make = [&](const char* name) { return Diffs{name, 0, {}, max_report}; };
  Diffs sheets = make("sheets"), values = make("values"), formulas = make("formulas"), num_fmts = make("numFmts"),
        merges = make("merges"), names = make("names"), tables = make("tables"), cond = make("condFormats"),
        validations = make("validations"), charts = make("charts"), comments = make("comments"),
        links = make("hyperlinks"), pivots = make("pivots");
  std::vector<std::string> sa, sb;
  for (const auto& s : a.sheets) sa.push_back(s->name);
  for (const auto& s : b.sheets) sb.push_back(s->name);
  if (sa != sb) sheets.push_with([&] { return list_form(sa) + " → " + list_form(sb); });
  CellDiffs cd{values, formulas, num_fmts, {}, {}};
  // Sheets are paired by position, so a renamed sheet still has its cells compared, under a's
  // name. Sheets beyond the shorter list show up only in the "sheets" category.
  const std::size_t n = std::min(a.sheets.size(), b.sheets.size());
  for (std::size_t i = 0; i < n; ++i) {
    const Sheet& x = a.sheet(i);
    const Sheet& y = b.sheet(i);
    const std::string label = quote_sheet(x.name);
    x.cells.for_each([&](CellRef at, const Cell& c) { compare_cell(cd, label, at, a, &c, b, y.cells.get(at.row, at.col)); });
    // The first pass visited each cell of x, with or without a partner in y; this one adds those
    // only y holds, so no position is compared twice.
    y.cells.for_each([&](CellRef at, const Cell& c) {
      if (!x.cells.get(at.row, at.col)) compare_cell(cd, label, at, a, nullptr, b, &c);
    });
    std::set<std::string> ma, mb, ta, tb;
    for (const RangeRef& r : x.merges) ma.insert(r.a1());
    for (const RangeRef& r : y.merges) mb.insert(r.a1());
    diff_sets(merges, label, ma, mb);
    for (const Table& t : x.tables) ta.insert(table_text(t));
    for (const Table& t : y.tables) tb.insert(table_text(t));
    diff_sets(tables, label, ta, tb);
    diff_count(cond, label, x.cond_formats.size(), y.cond_formats.size());
    diff_count(validations, label, x.validations.size(), y.validations.size());
    // Kept as lists, unlike merges and tables: the order of charts and repeated texts count.
    std::vector<std::string> ca, cb;
    for (const Chart& c : x.charts) ca.push_back(chart_text(c));
    for (const Chart& c : y.charts) cb.push_back(chart_text(c));
    if (ca != cb) charts.push_with([&] { return label + ": " + list_form(ca) + " → " + list_form(cb); });
    diff_count(comments, label, x.comments.size(), y.comments.size());
    diff_count(links, label, x.hyperlinks.size(), y.hyperlinks.size());
    diff_count(pivots, label, x.pivots.size(), y.pivots.size());
  }
  diff_sets(names, "workbook", name_texts(a), name_texts(b));
  std::vector<Category> out;
  for (Diffs* d : {&sheets, &values, &formulas, &num_fmts, &merges, &names, &tables, &cond, &validations, &charts,
                   &comments, &links, &pivots})
    out.push_back(std::move(*d).done());
  return out;
}

// For callers holding only the package bytes. round_trip uses the overload below, as it needs the
// raw sheets again for diff_source.
Category diff_cached(const Workbook& wb, std::string_view bytes, u64 max_report) {
  return diff_cached(wb, raw_sheets(bytes), max_report);
}

// Checks the values cached in the written package against those the model shows, in three passes:
// the model's cells, spilled values with no shown cell, then cached cells where the model shows
// nothing. If the raw sheets could not be read, that error is the only entry.
Category diff_cached(const Workbook& wb, const Result<std::vector<RawSheet>, std::string>& raw, u64 max_report) {
  Diffs d{"cachedValues", 0, {}, max_report};
  if (!raw) {
    d.push(raw.error());
    return std::move(d).done();
  }
  for (const auto& owned : wb.sheets) {
    const Sheet& sheet = *owned;
    const std::string label = quote_sheet(sheet.name);
    const auto part = std::find_if(raw->begin(), raw->end(), [&](const RawSheet& r) { return r.name == sheet.name; });
    if (part == raw->end()) {
      d.push(label + ": no worksheet part");
      continue;
    }
    // Sorted lists rather than trees: a sheet of millions of cells costs a few bytes a cell here.
    const auto before = [](CellRef a, CellRef b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
    // The pointers lead into raw, which must stay unchanged while this list is in use.
    std::vector<std::pair<CellRef, const Value*>> cached;
    cached.reserve(part->cells.size());
    for (const RawCell& c : part->cells) cached.emplace_back(c.at, &c.value);
    // The last of a cell written twice counts, as it did in a map.
    std::stable_sort(cached.begin(), cached.end(), [&](const auto& a, const auto& b) { return before(a.first, b.first); });
    const auto find_cached = [&](CellRef at) -> const Value* {
      // Lands just past the run of entries for this position, so the one before it is the last
      // written: with A1 cached as 1 and then 2, it finds 2. Landing at the start means nothing is
      // cached at or before the position.
      auto it = std::upper_bound(cached.begin(), cached.end(), at,
                                 [&](CellRef x, const auto& e) { return before(x, e.first); });
      if (it == cached.begin() || std::prev(it)->first != at) return nullptr;
      return std::prev(it)->second;
    };
    // A cell picture's cached error is what readers without the rich-data parts show.
    const auto compare = [&](CellRef at, const Value& shown) {
      if (sheet.cell_pictures.count(at)) return;
      const Value* it = find_cached(at);
      const Value seen = it ? comparable(*it) : Value();
      if (!same_value(shown, seen))
        d.push_with([&] { return label + "!" + at.a1() + ": " + value_show(shown) + " → " + value_show(seen); });
    };
    std::vector<CellRef> shown;
    shown.reserve(sheet.cells.len());
    sheet.cells.for_each([&](CellRef at, const Cell& c) {
      // Left out of the shown cells so that the next pass compares the spilled value here, not a
      // blank.
      if (c.value.is_empty() && !c.formula && sheet.spilled_values.count(at)) return;  // formatting under a spill
      shown.push_back(at);
      compare(at, comparable(&c));
    });
    std::sort(shown.begin(), shown.end(), before);
    const auto is_shown = [&](CellRef at) { return std::binary_search(shown.begin(), shown.end(), at, before); };
    // Collected apart and merged after the loop, because is_shown searches the sorted list while
    // the loop runs.
    std::vector<CellRef> spilled;
    for (const auto& [at, v] : sheet.spilled_values) {
      if (is_shown(at)) continue;
      spilled.push_back(at);
      compare(at, comparable(v));
    }
    if (!spilled.empty()) {
      shown.insert(shown.end(), spilled.begin(), spilled.end());
      std::sort(shown.begin(), shown.end(), before);
    }
    for (std::size_t i = 0; i < cached.size(); ++i) {
      const CellRef at = cached[i].first;
      if (i + 1 < cached.size() && cached[i + 1].first == at) continue;  // compared once, as the last
      // The model shows nothing here, so any cached value other than a blank is a difference.
      if (!is_shown(at)) compare(at, Value());
    }
  }
  return std::move(d).done();
}

std::string round_trip_name(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.find_last_of("/\\");
  // The dot must follow the last slash, or it belongs to a folder: "old.xltm/book" has no
  // extension and gives roundtrip.xlsx.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    const std::string ext = ascii_lower(path.substr(dot + 1));
    if (ext == "xlsm" || ext == "xltx" || ext == "xltm") return "roundtrip." + ext;
  }
  return "roundtrip.xlsx";
}

// Runs the steps in order and stops early on two failures: a failed write returns only the error,
// a failed read-back returns the error with the package category. Otherwise the package category
// comes last.
RoundTrip round_trip(const Workbook& wb, u64 max_report, std::string_view source, const std::set<std::string>& told,
                     std::string_view save_name) {
  RoundTrip rt;
  auto bytes = io::save_bytes(wb, save_name);
  if (!bytes) {
    rt.error = "write failed: " + bytes.error().text();
    return rt;
  }
  Diffs package{"package", 0, {}, max_report};
  // Validated before the read-back, so the package's problems are still reported when reading
  // fails.
  auto problems = validate_package(*bytes);
  if (!problems) {
    package.push(problems.error());
  } else {
    for (std::string& p : *problems) package.push(std::move(p));
  }
  {
    // The workbook read back goes once it is compared: what follows reads the packages' cells.
    auto back = io::open_bytes(save_name, *bytes);
    if (!back) {
      rt.categories.push_back(std::move(package).done());
      rt.error = "reading the written file failed: " + back.error().text();
      return rt;
    }
    rt.categories = diff_workbooks(wb, back->wb, max_report);
  }
  // Stands after the block, since the workbook read back holds its memory until the block closes.
  memory_budget::release_unused();
  const auto written = raw_sheets(*bytes);
  rt.categories.push_back(diff_cached(wb, written, max_report));
  for (Category& c : diff_source(wb, source, *bytes, written ? &*written : nullptr, max_report))
    rt.categories.push_back(std::move(c));
  rt.categories.push_back(diff_dropped(source, *bytes, max_report));
  // A save as a type that holds no macros leaves the macro project out, and the save says so
  // itself (its warning, which convert, run and the MCP server pass on).
  std::set<std::string> told_here = told;
  // Added to a copy of the caller's set, and only when the workbook has a macro project and the
  // target type can't hold one.
  if (wb.vba_project && !XlsxKind::from_path(save_name).macro_enabled())
    for (const char* kind : {"rel:vbaProject", "rel:vbaProjectSignature", "rel:vbaProjectSignatureAgile",
                             "rel:vbaProjectSignatureV3"})
      told_here.insert(kind);
  rt.dropped = dropped_kinds(source, *bytes, told_here);
  // Column entries saying only what the sheet's defaults say (the default width to the pixel, a
  // format equal to the default one) are read into nothing, and a save writes none for them: the
  // columns the model holds are all written.
  const auto holding_cols = static_cast<u64>(
      std::count_if(wb.sheets.begin(), wb.sheets.end(), [](const auto& sh) { return !sh->cols.empty(); }));
  // With two sheets holding columns, a record of two or more written is removed from the list,
  // while one written stays and is reported. This must come before untold_category, which works
  // from what is left.
  std::erase_if(rt.dropped, [&](const DroppedKind& k) { return k.kind == "sheet:cols" && k.written >= holding_cols; });
  rt.categories.push_back(untold_category(rt.dropped, max_report));
  rt.categories.push_back(std::move(package).done());
  return rt;
}

}  // namespace quorvane::check

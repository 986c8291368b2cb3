// Defined names of the workbook part: ordinary names, print areas and titles, chart data names.
#include "formats/xlsx/workbook/workbook_names.h"

#include <string>

#include "core/sheet_name.h"
#include "core/text.h"
#include "core/work_budget.h"
#include "formats/xlsx/cells/fmla.h"
#include "formula/parser.h"

namespace quorvane {
namespace {

std::string_view trim_xml_space(std::string_view s) {
  while (!s.empty() && xml::is_xml_space(s.front())) s.remove_prefix(1);
  while (!s.empty() && xml::is_xml_space(s.back())) s.remove_suffix(1);
  return s;
}

// Trimmed, the text after its sheet prefix, every "$" removed.
std::string bare_ref(std::string_view piece) {
  piece = split_sheet_prefix(trim_xml_space(piece)).rest;
  std::string out;
  for (const char c : piece)
    if (c != '$') out += c;
  return out;
}

std::optional<std::uint32_t> digits(std::string_view s) {
  if (s.empty() || s.find_first_not_of("+0123456789") != std::string_view::npos) return std::nullopt;
  return xml::parse_u32(s);
}

std::optional<std::uint32_t> letters(std::string_view s) {
  if (s.empty() || s.size() > 3) return std::nullopt;
  std::uint32_t v = 0;
  for (const char c : s) {
    const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (u < 'A' || u > 'Z') return std::nullopt;
    v = v * 26 + static_cast<std::uint32_t>(u - 'A' + 1);
  }
  if (v > Sheet::col_limit) return std::nullopt;
  return v;
}

// The area a reference text stands for: one range, its sheet prefix (which may name one sheet
// only) unread.
std::optional<RangeRef> one_area(std::string_view piece) {
  const auto tree = parse(trim_xml_space(piece));
  if (!tree) return std::nullopt;
  const auto* r = tree->as<Expr::Ref>();
  if (!r || r->ref.sheet.as_span()) return std::nullopt;
  return r->ref.range();
}

// The areas of a list of references joined by commas, each read on its own, so that no count of
// areas nests a tree too deeply to read; none when a piece is not one reference or the text holds
// parentheses other than one pair around it all (as a union is written).
std::optional<std::vector<RangeRef>> listed_areas(std::string_view text) {
  if (text.size() >= 2 && text.front() == '(' && text.back() == ')') text = text.substr(1, text.size() - 2);
  std::vector<RangeRef> areas;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ',';
    if (c == '\'') quoted = !quoted;  // a doubled apostrophe inside a name turns it off and on again
    if (quoted) continue;
    if (c == '(' || c == ')') return std::nullopt;
    if (c != ',') continue;
    const auto area = one_area(text.substr(start, i - start));
    if (!area) return std::nullopt;
    areas.push_back(*area);
    start = i + 1;
  }
  return areas;
}

}  // namespace

std::vector<RangeRef> parse_print_areas(std::string_view text) {
  if (auto listed = listed_areas(trim_xml_space(text))) return std::move(*listed);
  // Read as the union the areas make, so a quoted sheet name may hold "," or "''".
  std::vector<RangeRef> areas;
  if (auto tree = parse("(" + std::string(trim_xml_space(text)) + ")")) {
    std::vector<const Expr*> todo{&*tree};
    bool refs_only = true;
    while (!todo.empty() && refs_only) {
      const Expr* e = todo.back();
      todo.pop_back();
      if (const auto* p = e->as<Expr::Paren>(); p && e == &*tree) {
        todo.push_back(p->inner.get());
      } else if (const auto* b = e->as<Expr::Binary>(); b && b->op == BinaryOp::Union) {
        todo.push_back(b->rhs.get());
        todo.push_back(b->lhs.get());
      } else if (const auto* r = e->as<Expr::Ref>(); r && !r->ref.sheet.as_span()) {
        areas.push_back(r->ref.range());
      } else {
        refs_only = false;
      }
    }
    if (refs_only) return areas;
  }
  // Anything else: the first area, its sheet prefix unread.
  areas.clear();
  if (const auto comma = text.find(','); comma != std::string_view::npos) text = text.substr(0, comma);
  if (const auto r = RangeRef::parse(bare_ref(text))) areas.push_back(*r);
  return areas;
}

std::optional<RangeRef> parse_print_area(std::string_view text) {
  const std::vector<RangeRef> areas = parse_print_areas(text);
  if (areas.empty()) return std::nullopt;
  return areas.front();
}

std::pair<std::optional<std::pair<std::uint32_t, std::uint32_t>>, std::optional<std::pair<std::uint32_t, std::uint32_t>>>
parse_print_titles(std::string_view text) {
  std::optional<std::pair<std::uint32_t, std::uint32_t>> rows, cols;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const std::string piece = bare_ref(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start));
    start = comma == std::string_view::npos ? text.size() + 1 : comma + 1;
    const auto colon = piece.find(':');
    if (colon == std::string::npos) continue;
    const std::string_view a = std::string_view(piece).substr(0, colon), b = std::string_view(piece).substr(colon + 1);
    const auto ra = digits(a), rb = digits(b);
    if (ra && rb) {
      if (*ra >= 1 && *ra <= *rb && *rb <= Sheet::row_limit) rows = std::pair{*ra - 1, *rb - 1};
      continue;
    }
    const auto ca = letters(a), cb = letters(b);
    if (ca && cb && *ca <= *cb) cols = std::pair{*ca - 1, *cb - 1};
  }
  return {rows, cols};
}

void read_defined_names(const El& root, std::span<const std::optional<std::size_t>> positions, Workbook& book) {
  const El* names = root.child("definedNames");
  if (!names) return;
  std::vector<std::pair<std::string, std::string>> chart_names;
  for (const El& el : names->kids("definedName")) {
    // The reader fails once the work is stopped: the names left are passed over.
    if (work::piece(el.text.size())) return;
    const auto name = el.attr("name");
    if (!name) continue;
    std::optional<std::size_t> scope;
    if (const auto pos = el.attr_u32("localSheetId")) {
      if (*pos >= positions.size() || !positions[*pos]) continue;
      scope = positions[*pos];
    }
    const std::string_view text = trim_xml_space(el.text);
    const std::string key = ascii_lower(*name);
    if (key == "_xlnm._filterdatabase") continue;
    if (key.size() >= 9 && key.starts_with("_xlchart.")) {
      chart_names.emplace_back(key, fmla::from_file(text));
      continue;
    }
    if (key == "_xlnm.print_area" || key == "_xlnm.print_titles") {
      if (!scope) continue;
      Sheet* sheet = book.sheet_mut(*scope);
      if (!sheet) continue;
      // A text that names no cells ("#N/A", a sheet's "#REF!") is kept as read: readers list it
      // among the names, and a save writes it again while the sheet has none of its own.
      if (key == "_xlnm.print_area") {
        sheet->print.print_areas = parse_print_areas(text);
        if (sheet->print.print_areas.empty() && !text.empty())
          sheet->print.kept_print_area = Kept<bool, std::string>(true, std::string(text));
      } else {
        auto [rows, cols] = parse_print_titles(text);
        sheet->print.title_rows = rows;
        sheet->print.title_cols = cols;
        if (!rows && !cols && !text.empty())
          sheet->print.kept_print_titles = Kept<bool, std::string>(true, std::string(text));
      }
      continue;
    }
    DefinedName dn;
    // A damaged legacy file's name may hold control characters, which only the escaped form carries.
    dn.name = xml::decode_unwritable(*name);
    dn.scope = scope;
    dn.formula = fmla::name_from_file(text);
    dn.comment = xml::decode_unwritable(el.attr("comment").value_or(""));
    dn.hidden = el.flag("hidden", false);
    book.names.push_back(std::move(dn));
  }
  if (chart_names.empty()) return;
  auto resolve = [&](std::string& s) {
    for (const auto& [n, f] : chart_names)
      if (iequals_ascii(s, n)) {
        s = f;
        return;
      }
  };
  const auto resolve_series = [&](Chart& chart) {
    for (Series& s : chart.series) {
      resolve(s.values);
      if (s.name) resolve(*s.name);
      if (s.categories) resolve(*s.categories);
    }
  };
  for (std::size_t i = 0; i < book.sheets.size(); ++i) {
    if (book.sheet(i).charts.empty()) continue;
    Sheet* sheet = book.sheet_mut(i);
    for (Chart& chart : sheet->charts) {
      resolve_series(chart);
      // An extended chart kept as read: its copy as read resolved alike, and the names its part
      // uses kept with their formulas, to be given again under this save's names.
      chart.kept = chart.kept.rewritten([&](ChartInPart& snapshot, std::shared_ptr<const ChartAsRead>& read) {
        if (!read->part || !read->part->bytes) return true;
        const std::string text = ascii_lower(*read->part->bytes);
        if (text.find("_xlchart.") == std::string::npos) return true;
        auto resolved = std::make_shared<ChartAsRead>(*read);
        resolve_series(resolved->chart);
        for (const auto& [n, f] : chart_names)
          if (text.find(n) != std::string::npos) resolved->names.emplace_back(n, f);
        snapshot.chart = resolved->chart;
        read = std::move(resolved);
        return true;
      });
    }
  }
}

}  // namespace quorvane

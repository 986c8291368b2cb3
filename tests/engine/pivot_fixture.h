// Pivot tests: small workbooks and pivot definitions written as JSON, and a dump of a report
// grid (value, role, row kind, number format, indent) to compare with a golden text.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <string_view>

#include "core/text.h"
#include "engine/pivot/compute.h"
#include "json/json.h"
#include "model/features/pivot_table.h"
#include "model/workbook.h"

namespace quorvane::pivot_test {

inline Json parsed(std::string_view text) {
  auto j = parse_json(text);
  if (!j) ADD_FAILURE() << "bad JSON in a test: " << j.error().text();
  return j ? *j : Json();
}

// A cell written as JSON: a number, a text (an error literal such as "#N/A" is the error), a
// boolean, null for nothing, or {"v": value, "f": formula, "fmt": number format}.
inline void put(Workbook& wb, Sheet& sh, std::uint32_t row, std::uint32_t col, const Json& j) {
  Value v;
  if (const Json* inner = j.get("v"); inner || j.is_object()) {
    if (inner) put(wb, sh, row, col, *inner);
    const Cell* had = sh.cell(row, col);
    Cell cell = had ? *had : Cell();
    if (const Json* f = j.get("f")) cell.formula = FormulaHandle::make(Formula(*f->as_string()));
    if (const Json* fmt = j.get("fmt")) {
      Style st;
      st.num_fmt = NumFmt(*fmt->as_string());
      cell.style = wb.styles.intern(st);
    }
    sh.set_cell(row, col, std::move(cell));
    return;
  }
  if (j.is_null()) return;
  if (auto b = j.as_bool()) v = Value::boolean(*b);
  else if (auto x = j.as_f64()) v = Value::number(*x);
  else if (const std::string* s = j.as_string()) {
    const auto e = s->starts_with("#") ? cell_error_parse(*s) : std::nullopt;
    v = e ? Value::error(*e) : Value::text(*s);
  }
  sh.set_value(row, col, std::move(v));
}

// {"Sheet1": [[...], ...], "Data": [...]}: sheets in the order written, rows from row 1 down.
inline Workbook book(std::string_view json) {
  Workbook wb = Workbook::without_sheets();
  JsonReader r(json);
  std::string_view name;
  bool ok = r.begin_object("sheets").has_value();
  while (ok) {
    auto more = r.next_key(name);
    if (!more || !*more) break;
    Sheet sh{std::string(name)};
    auto rows = r.read_value();
    ok = rows.has_value();
    if (!ok) break;
    std::uint32_t row = 0;
    for (const Json& cells : *rows->as_array()) {
      std::uint32_t c = 0;
      for (const Json& cell : *cells.as_array()) put(wb, sh, row, c++, cell);
      ++row;
    }
    wb.sheets.push_back(Workbook::share(std::move(sh)));
  }
  if (!ok || !r.finish()) ADD_FAILURE() << "bad workbook JSON in a test";
  return wb;
}

// A definition in the workbook's JSON form, where a field may also be written as its column's
// name alone ("Region"); a value field so written is a Sum captioned "Sum of Region".
inline PivotTable def(std::string_view json) {
  Json j = parsed(json);
  JsonObject& o = *j.as_object();
  for (const char* area : {"rows", "columns", "values", "filters"}) {
    Json* list = o.find(area);
    if (!list) continue;
    for (Json& f : *list->as_array()) {
      const std::string* name = f.as_string();
      if (!name) continue;
      JsonObject field{{"source_col", Json(*name)}};
      if (std::string_view(area) == "values") field.set("name", Json("Sum of " + *name));
      f = Json(std::move(field));
    }
  }
  const std::string text = j.dump();
  JsonReader r(text);
  PivotTable p;
  if (auto st = read_json(r, p); !st) ADD_FAILURE() << "bad pivot definition: " << st.error().text();
  return p;
}

inline std::string number_text(double x) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, res.ptr);
}

inline std::string value_text(const Value& v) {
  switch (v.kind()) {
    case Value::Kind::Empty: return "~";
    case Value::Kind::Number: return number_text(v.as_number());
    case Value::Kind::Text: return "\"" + v.as_text() + "\"";
    case Value::Kind::Bool: return v.as_bool() ? "TRUE" : "FALSE";
    case Value::Kind::Error: return std::string(cell_error_text(v.as_error()));
    case Value::Kind::Array: return "{array}";
  }
  return "?";
}

inline std::string_view kind_text(pivot::RowKind k) {
  constexpr std::string_view names[] = {"Item", "Group", "Filter", "Blank", "Header", "Subtotal", "GrandTotal",
                                        "Placeholder"};
  return names[static_cast<int>(k)];
}

// One line per row: its kind, then each cell as value/role, "." for a cell never written. Roles:
// H header, R row label, C column label, D data, S subtotal, G grand total, F filter,
// P placeholder. A format follows in brackets, an indent after ">".
inline std::string dump(const pivot::Output& out) {
  constexpr char roles[] = {'.', 'H', 'R', 'C', 'D', 'S', 'G', 'F', 'P'};
  std::string s;
  for (std::size_t r = 0; r < out.grid.row_count(); ++r) {
    s += kind_text(out.grid.kind(r));
    for (const pivot::OutCell& c : out.grid.row(r)) {
      s += " | ";
      if (c.role == pivot::CellRole::Plain && c.value.is_empty()) {
        s += '.';
        continue;
      }
      s += value_text(c.value);
      s += '/';
      s += roles[static_cast<int>(c.role)];
      if (auto f = out.grid.number_format(c)) s += "[" + std::string(*f) + "]";
      if (c.indent) s += ">" + std::to_string(c.indent);
    }
    s += '\n';
  }
  return s;
}

// The report of a definition over a workbook, held by its first sheet unless told otherwise.
inline pivot::Output report(const Workbook& wb, const PivotTable& p, std::size_t sheet = 0) {
  auto out = pivot::compute(wb, p, sheet);
  if (!out) {
    ADD_FAILURE() << "compute failed: " << out.error();
    return pivot::Output{};
  }
  return std::move(*out);
}

inline std::string refusal(const Workbook& wb, const PivotTable& p, std::size_t sheet = 0) {
  auto out = pivot::compute(wb, p, sheet);
  return out ? std::string("(computed)") : out.error();
}

// The setup most tests start from: regions and years with their sales.
inline constexpr std::string_view sales_book = R"({"Sheet1": [
  ["Region", "Year", "Sales"],
  ["East", 2023, 10], ["West", 2023, 20], ["East", 2024, 5], ["West", 2024, 7]]})";

}  // namespace quorvane::pivot_test

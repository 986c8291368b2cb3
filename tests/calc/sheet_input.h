// Test support: cells of a workbook's first sheet written from short texts, and read back as one.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/workbook.h"

namespace quorvane::calc::testing {

inline CellRef at(const std::string& a1) { return *CellRef::parse(a1); }

// "=..." a formula (a stored value may follow "|"), "" nothing, "style" a style-only cell, a
// number, else a text.
inline void put(Workbook& wb, const std::string& a1, const std::string& input) {
  Sheet* s = wb.sheet_mut(0);
  const CellRef c = at(a1);
  if (input.empty()) {
    s->remove_cell(c.row, c.col);
  } else if (input == "style") {
    s->set_cell(c.row, c.col, Cell(Value(), 1));
  } else if (input[0] == '=') {
    const auto bar = input.find('|');
    s->set_cell(c.row, c.col, Cell::with_formula(Formula(input.substr(0, bar))));
    if (bar != std::string::npos) s->cells.get_mut(c.row, c.col)->value = Value::number(std::stod(input.substr(bar + 1)));
  } else {
    char* end = nullptr;
    const double x = std::strtod(input.c_str(), &end);
    s->set_value(c.row, c.col, *end == '\0' ? Value::number(x) : Value::text(input));
  }
}

// The first sheet's cells and values as one text ("A1=3;B1=text;"), numbers to the last bit.
inline std::string first_sheet_values(const Workbook& wb) {
  std::string out;
  wb.sheet(0).cells.for_each([&](CellRef c, const Cell& cell) {
    char buf[40] = "";
    if (cell.value.is_number()) std::snprintf(buf, sizeof buf, "%.17g", cell.value.as_number());
    out += c.a1() + "=" + (cell.value.is_number() ? std::string(buf) : cell.value.display()) + ";";
  });
  return out;
}

}  // namespace quorvane::calc::testing

// Test support: a host that computes formula cells on demand, and helpers to build workbooks.
#pragma once

#include <map>
#include <ostream>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "calc/evaluator.h"
#include "calc/shown_host.h"
#include "core/typed_input.h"
#include "formula/parser.h"
#include "model/workbook.h"

namespace quorvane {

// Readable values in test failure messages.
inline void PrintTo(const Value& v, std::ostream* os) {
  if (v.is_text()) *os << '"' << v.as_text() << '"';
  else if (v.is_empty()) *os << "(empty)";
  else if (v.is_array()) *os << "{array " << v.as_array().rows() << "x" << v.as_array().cols() << "}";
  else *os << v.display();
}

}  // namespace quorvane

namespace quorvane::calc::testing {

// Computes each formula cell once, the first time it is read; a cell read while it is being
// computed gives #CIRC!. Values of cells without a formula are read as stored.
class LiveHost : public Host {
 public:
  explicit LiveHost(const Workbook& wb) : wb_(wb), shown_(wb, 0x123456789ABCDEF0ull, 46000.5) {}

  const Workbook& workbook() const override { return wb_; }
  Value cell_value(std::size_t sheet, std::uint32_t row, std::uint32_t col) override {
    if (sheet >= wb_.sheets.size()) return Value();
    const Cell* cell = wb_.sheet(sheet).cell(row, col);
    if (!cell || !cell->formula) return wb_.sheet(sheet).value(row, col);
    const Key key{sheet, CellRef{row, col}};
    if (auto it = done_.find(key); it != done_.end()) return it->second;
    if (!busy_.insert(key).second) return Value::error(CellError::Circ);
    Value v = Value::error(CellError::Name);
    if (auto tree = cell->formula->expr_arc()) {
      Evaluator ev(*this, sheet, row, col);
      v = ev.deref(ev.eval_inner(*tree));
      if (v.is_array()) v = v.scalar();  // no spilling here: a cell shows its first element
    }
    busy_.erase(key);
    ++computed;
    done_.emplace(key, v);
    return v;
  }
  double now_serial() override { return 46000.5; }
  double random() override { return shown_.random(); }
  std::optional<RangeRef> spill_range(std::size_t s, std::uint32_t r, std::uint32_t c) override {
    return shown_.spill_range(s, r, c);
  }
  std::optional<RangeRef> used_range(std::size_t sheet) override { return shown_.used_range(sheet); }
  // The shown values with formula cells computed as they are walked: an area is walked in
  // place even under spilled values, and materialised only when an array is asked for.
  AreaView area(std::size_t sheet, const RangeRef& range, AreaNeed need) override {
    const Area a = Area::of(sheet, range);
    if (need == AreaNeed::Plain || sheet >= wb_.sheets.size()) return shown_.area(sheet, range, need);
    const Sheet& sh = wb_.sheet(sheet);
    AreaView view(a, sh.cells, &sh.spilled_values, *this);
    if (need != AreaNeed::Walk) return AreaView(a, view.to_array());
    ++visits;
    return view;
  }
  std::size_t computed = 0;
  std::size_t visits = 0;

 private:
  using Key = std::pair<std::size_t, CellRef>;
  const Workbook& wb_;
  ShownHost shown_;
  std::map<Key, Value> done_;
  std::set<Key> busy_;
};

// A workbook with the named sheets (the first one replaces "Sheet1").
inline Workbook book(std::initializer_list<std::string_view> names = {"Sheet1"}) {
  Workbook wb = Workbook::without_sheets();
  for (auto n : names) wb.sheets.push_back(std::make_shared<const Sheet>(n));
  return wb;
}

// "=..." stores a formula, anything else is typed input (numbers, TRUE, error literals, text).
inline void put(Workbook& wb, std::size_t sheet, std::string_view a1, std::string_view input) {
  auto at = CellRef::parse(a1);
  Sheet* sh = wb.sheet_mut(sheet);
  if (!input.empty() && input.front() == '=') {
    Cell cell;
    cell.formula = FormulaHandle::make(Formula(input));
    sh->set_cell(at->row, at->col, std::move(cell));
    return;
  }
  sh->set_value(at->row, at->col, parse_input(input, DateSystem::D1900).value);
}

// Evaluates formula text at a cell of the workbook through a LiveHost.
inline Value eval_at(const Workbook& wb, std::size_t sheet, std::string_view a1, std::string_view text) {
  auto at = CellRef::parse(a1);
  auto tree = parse(text);
  if (!tree) return Value::error(CellError::Name);
  LiveHost host(wb);
  Evaluator ev(host, sheet, at->row, at->col);
  return ev.deref(ev.eval_inner(*tree));
}

}  // namespace quorvane::calc::testing

// The collector the round trip's comparisons fill, and the value rules they share.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "cli/check.h"
#include "cli/check_package.h"

namespace quorvane::check {

// One category while the comparison runs; texts are built only while there is room.
struct Diffs {
  std::string name;
  u64 diffs = 0;
  std::vector<std::string> examples;
  u64 limit = 0;

  template <class F>
  void push_with(F&& make) {
    diffs = sat_add(diffs, 1);
    if (examples.size() < limit) examples.push_back(make());
  }
  void push(std::string text) {
    push_with([&] { return std::move(text); });
  }
  Category done() && { return Category{std::move(name), diffs, std::move(examples)}; }
};

// A value as the round trip compares it: an array by its top-left element, #SPILL! and #CALC!
// as the #VALUE! that files hold for them, #CIRC! as the 0 saved for it.
Value comparable(Value v);
// Same kind and same value; numbers by floating-point equality (0 equals -0, NaN nothing).
bool same_value(const Value& a, const Value& b);
// The comparable value of a cell, or Empty for none.
Value comparable(const Cell* cell);

// diff_cached and diff_source given the written package's worksheets already read (an error
// text, or none for diff_source, when they could not be).
Category diff_cached(const Workbook& wb, const Result<std::vector<RawSheet>, std::string>& raw, u64 max_report);
std::vector<Category> diff_source(const Workbook& wb, std::string_view source, std::string_view written,
                                  const std::vector<RawSheet>* written_sheets, u64 max_report);

// Per sheet, the tables, drawings, slicers and timelines and the shapes showing those that the
// package read holds and the package written holds ("sheetParts"): what opening dropped shows
// here, since no save writes it.
Category diff_dropped(std::string_view source, std::string_view written, u64 max_report);

}  // namespace quorvane::check

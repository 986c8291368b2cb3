// A session with one new workbook, and helpers that set up the active sheet outside the bus.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/state/calc_port.h"
#include "engine/bus/command.h"
#include "engine/bus/session.h"
#include "json/json.h"
#include "model/sheet.h"
#include "model/workbook.h"

namespace quorvane::format_testing {

inline RangeRef rng(std::string_view a1) { return *RangeRef::parse(a1); }
inline CellRef at(std::string_view a1) { return rng(a1).start; }

// A calculation state that only notes what the edit wrapper asked of it.
class RecordingCalc : public CalcPort {
 public:
  struct Log {
    int full = 0;
    std::vector<ChangedCell> changed;
  };
  explicit RecordingCalc(Log& log) : log_(log) {}
  void recalc_all(Workbook&) override { ++log_.full; }
  void cells_changed(Workbook&, std::span<const ChangedCell> cells) override {
    log_.changed.insert(log_.changed.end(), cells.begin(), cells.end());
  }
  void rebuild(const Workbook&) override {}

 private:
  Log& log_;
};

class FormatCommands : public ::quorvane::engine_testing::TextFixture {
 protected:
  // Changes the workbook outside the bus; f(Workbook&).
  template <class F>
  void on_book(F f) {
    auto copy = std::make_shared<Workbook>(*doc().wb);
    f(*copy);
    doc().wb = std::move(copy);
  }
  template <class F>
  void on_sheet(F f, std::size_t i = 0) {
    on_book([&](Workbook& w) { f(*w.sheet_mut(i)); });
  }
  StyleId add_style(const Style& st) {
    StyleId id = 0;
    on_book([&](Workbook& w) { id = w.styles.intern(st); });
    return id;
  }
  void put(std::string_view a1, Value v, StyleId style = 0) {
    on_sheet([&](Sheet& sh) { sh.set_cell(at(a1).row, at(a1).col, Cell(std::move(v), style)); });
  }
  void select(std::string_view a1) { ASSERT_EQ(run("selection.set", R"({"range":")" + std::string(a1) + R"("})").substr(0, 6), "{\"acti"); }

  // The effective style of a cell of the first sheet.
  const Style& style_at(std::string_view a1, std::size_t i = 0) {
    const CellRef c = at(a1);
    return wb().styles.get(sheet(i).style_id(c.row, c.col));
  }
  // From now on the document's recalculations are noted in `calc`, not made.
  void record_calc() { doc().calc = std::make_unique<RecordingCalc>(calc); }

  bool stored(std::string_view a1, std::size_t i = 0) { return sheet(i).cells.get(at(a1).row, at(a1).col) != nullptr; }

  RecordingCalc::Log calc;
};

}  // namespace quorvane::format_testing

// The edit and commit wrappers: copy on write, protection and array checks, recalculation, profile.
#include "engine/edit/edit.h"
#include "engine/structure/edit_wrapper.h"

#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/bus/session.h"

namespace quorvane::edit {
namespace {

// The edit wrapper the commands run.
using structure::edit;

// Records what the wrapper asks of the calculation state.
class SpyCalc final : public CalcPort {
 public:
  // The log belongs to the caller and must outlive this object.
  explicit SpyCalc(std::vector<std::string>* log) : log_(log) {}
  void recalc_all(Workbook&) override { log_->push_back("all"); }
  // Logs how many cells were passed, not which, so one edited cell reads "changed 1".
  void cells_changed(Workbook&, std::span<const ChangedCell> cells) override {
    log_->push_back("changed " + std::to_string(cells.size()));
  }
  void rebuild(const Workbook&) override { log_->push_back("rebuild"); }

 private:
  std::vector<std::string>* log_;
};

// Writes one number the way a command handler does: get a writable sheet, pass on its error if
// there is none, then report the cell with touch. The wrapper works from the reported cells, so
// the write and the touch belong together.
Result<void, EngineError> set_number(Ctx& c, std::uint32_t row, std::uint32_t col, double x) {
  auto sheet = c.sheet_mut(0);
  if (!sheet) return Err{sheet.error()};
  (*sheet)->set_value(row, col, Value::number(x));
  c.touch(0, row, col);
  return {};
}

class EditWrapper : public testing::Test {
 protected:
  void SetUp() override {
    Workbook wb;
    Sheet& sheet = *std::const_pointer_cast<Sheet>(wb.sheets[0]);
    // A1 starts as 1; later tests rely on this to tell a real change from writing the same number
    // again.
    sheet.set_value(0, 0, Value::number(1));
    s.add_document(DocState(std::move(wb), std::nullopt, "Book1", std::make_unique<SpyCalc>(&log)));
    // Adding the document may already call the calculation port, so the log is cleared and each
    // test sees just its own edits.
    log.clear();
  }
  DocState& doc() { return s.documents[0]; }
  // Swaps in a protected copy directly, past the edit wrapper, so no check runs and nothing is
  // logged. Workbook and sheet are both copied, which leaves snapshots taken earlier unprotected.
  void protect(std::vector<EditRange> ranges = {}) {
    auto wb = std::make_shared<Workbook>(*doc().wb);
    auto sheet = std::make_shared<Sheet>(wb->sheet(0));
    sheet->protection = SheetProtection{};
    sheet->edit_ranges = std::move(ranges);
    wb->sheets[0] = sheet;
    doc().wb = wb;
  }
  // Declared before the session, so it is destroyed after it: the document's SpyCalc points here.
  std::vector<std::string> log;
  Session s;
};

TEST_F(EditWrapper, StoresANewSnapshotAndRecalculatesTheChangedCells) {
  // Keeps the old snapshot alive, so the test can show that the edit wrote to a copy: B2 is 5 in
  // the new one and still empty in this one.
  const auto before = doc().wb;
  auto r = edit(s, [](Ctx& c) -> Result<int, EngineError> {
    if (auto e = set_number(c, 1, 1, 5); !e) return Err{e.error()};
    return 7;
  });
  ASSERT_TRUE(r);
  EXPECT_EQ(*r, 7);
  EXPECT_NE(doc().wb, before);
  EXPECT_EQ(doc().wb->sheet(0).value(1, 1), Value::number(5));
  EXPECT_EQ(before->sheet(0).value(1, 1), Value());
  EXPECT_EQ(log, (std::vector<std::string>{"changed 1"}));

  // Nothing changed: still a new snapshot, and no recalculation.
  log.clear();
  const auto again = doc().wb;
  ASSERT_TRUE(edit(s, [](Ctx&) -> Result<void, EngineError> { return {}; }));
  EXPECT_NE(doc().wb, again);
  EXPECT_TRUE(log.empty());
}

TEST_F(EditWrapper, FailingHandlerLeavesTheDocument) {
  const auto before = doc().wb;
  auto r = edit(s, [](Ctx& c) -> Result<void, EngineError> {
    // This write succeeds before the handler fails on a sheet that does not exist. Storing it
    // would leave half an edit, so the snapshot pointer must be the same one afterwards.
    if (auto e = set_number(c, 0, 0, 9); !e) return e;
    auto bad = c.sheet_mut(3);
    return Err{bad.error()};
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "no such sheet");
  EXPECT_EQ(doc().wb, before);
  // A session without documents gives an error of its own instead of running into a missing one.
  Session empty;
  auto none = edit(empty, [](Ctx&) -> Result<void, EngineError> { return {}; });
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text(), "no workbook open");
}

TEST_F(EditWrapper, LockedCellOfAProtectedSheetRefuses) {
  protect();
  const auto before = doc().wb;
  const auto sel = doc().selection;
  // A1 has the default style, so cells count as locked unless told otherwise, and protecting the
  // sheet is enough to refuse the write.
  auto r = edit(s, [](Ctx& c) { return set_number(c, 0, 0, 2); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_EQ(doc().wb, before);
  EXPECT_EQ(doc().selection, sel);
  // The refusal comes before any recalculation, so the calculation state hears nothing of the
  // dropped edit.
  EXPECT_TRUE(log.empty());
  // The same number again is no change, and the style alone is not content.
  EXPECT_TRUE(edit(s, [](Ctx& c) { return set_number(c, 0, 0, 1); }));
  EXPECT_TRUE(edit(s, [](Ctx& c) -> Result<void, EngineError> {
    (*c.sheet_mut(0))->set_style(0, 0, 3);
    return {};
  }));
  // Unprotecting in the same edit skips the check.
  EXPECT_TRUE(edit(s, [](Ctx& c) -> Result<void, EngineError> {
    (*c.sheet_mut(0))->protection.reset();
    return set_number(c, 0, 0, 4);
  }));
}

TEST_F(EditWrapper, AllowEditRanges) {
  const RangeRef a1 = RangeRef::cell(CellRef{});
  // F6 lies in a range without a password and can be edited at once. A1 lies in "Budget", which
  // has one, so it stays refused until that range is unlocked.
  protect({EditRange{"Open", {RangeRef::cell(CellRef{5, 5})}, std::nullopt, std::nullopt},
           EditRange{"Budget", {a1}, PasswordHash{}, std::nullopt}});
  auto r = edit(s, [](Ctx& c) { return set_number(c, 0, 0, 2); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(),
            "The range \"Budget\" needs its password before it can be changed (Review \xE2\x80\xBA Allow Edit Ranges).");
  // An unlocked range is recorded on the document by sheet name and range name, not in the
  // workbook.
  doc().unlocked_ranges.emplace_back("Sheet1", "Budget");
  EXPECT_TRUE(edit(s, [](Ctx& c) { return set_number(c, 0, 0, 2); }));
  EXPECT_TRUE(edit(s, [](Ctx& c) { return set_number(c, 5, 5, 2); }));
}

TEST_F(EditWrapper, PartOfAnArrayRefusesASpillDoesNot) {
  auto wb = std::make_shared<Workbook>(*doc().wb);
  auto sheet = std::make_shared<Sheet>(wb->sheet(0));
  Formula array("=B1:B2*2");
  // The array field is what makes this an array formula over a fixed block. D1 below has a spill
  // range but no such field, and that difference decides which edits are refused.
  array.array = RangeRef(CellRef{0, 2}, CellRef{1, 2});  // C1:C2
  sheet->set_cell(0, 2, Cell::with_formula(array));
  sheet->spill_ranges[CellRef{0, 2}] = *array.array;
  sheet->spilled_values[CellRef{1, 2}] = Value::number(0);
  sheet->set_cell(0, 3, Cell::with_formula(Formula("=SEQUENCE(2)")));  // D1, a dynamic spill
  sheet->spill_ranges[CellRef{0, 3}] = RangeRef(CellRef{0, 3}, CellRef{1, 3});
  sheet->spilled_values[CellRef{1, 3}] = Value::number(2);
  wb->sheets[0] = sheet;
  doc().wb = wb;

  // Row 1, column 2 is C2, inside the array but not its first cell.
  auto r = edit(s, [](Ctx& c) { return set_number(c, 1, 2, 5); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "You can't change part of an array.");
  EXPECT_EQ(doc().wb, wb);
  // D2 is covered by the spill from D1, yet a value may be typed there.
  EXPECT_TRUE(edit(s, [](Ctx& c) { return set_number(c, 1, 3, 5); }));
  // Full recalculation skips the array check.
  EXPECT_TRUE(edit(s, [](Ctx& c) {
    c.full_recalc = true;
    return set_number(c, 1, 2, 5);
  }));
  // A full recalculation goes through recalc_all, not through the list of changed cells.
  EXPECT_EQ(log.back(), "all");
}

TEST_F(EditWrapper, ProfileWritesThreeLinesOnlyForAStoredEdit) {
  // The variable holds for the whole process, so it is unset again once both edits have run.
  setenv("QUORVANE_PROFILE", "1", 1);
  testing::internal::CaptureStderr();
  ASSERT_TRUE(edit(s, [](Ctx& c) { return set_number(c, 3, 0, 1); }));
  const std::string ok = testing::internal::GetCapturedStderr();
  protect();
  testing::internal::CaptureStderr();
  ASSERT_FALSE(edit(s, [](Ctx& c) { return set_number(c, 0, 0, 2); }));
  const std::string refused = testing::internal::GetCapturedStderr();
  unsetenv("QUORVANE_PROFILE");

  // The profile is written for a stored edit; a refused one leaves standard error empty.
  EXPECT_EQ(refused, "");
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t nl; (nl = ok.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(ok.substr(start, nl - start));
  ASSERT_EQ(lines.size(), 3u) << ok;
  // Timings differ from run to run, so just the fixed start of each line is compared; rfind with
  // position 0 tests for a prefix.
  EXPECT_EQ(lines[0].rfind("commit: edit ", 0), 0u);
  EXPECT_NE(lines[0].find(", 1 changed"), std::string::npos);
  EXPECT_EQ(lines[1].rfind("commit: + recalc ", 0), 0u);
  EXPECT_EQ(lines[2].rfind("commit: + rows ", 0), 0u);
}

TEST(FormatDuration, LargestUnitWithTheWholeFraction) {
  struct Case { std::uint64_t ns; std::string_view text; };
  // The fraction is kept to the last nanosecond without trailing zeros: 1,500,000 ns is 1.5ms, and
  // one nanosecond over a second still shows. Seconds are the largest unit here, so 61.25s does
  // not turn into minutes.
  const Case cases[] = {{1'500'000, "1.5ms"}, {250, "250ns"}, {0, "0ns"}, {1'000'000'001, "1.000000001s"},
                        {2'000, "2\xC2\xB5s"}, {61'250'000'000, "61.25s"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_duration(c.ns), c.text);
  }
}

TEST(SameContent, FormulasValuesAndAbsence) {
  // Zero and negative zero compare equal, so replacing one with the other is no change.
  const Cell num(Value::number(0.0));
  const Cell neg(Value::number(-0.0));
  // An empty cell that has just a style holds the same content as no cell at all.
  const Cell styled(Value(), 4);
  const Cell text(Value::text("a"));
  const Cell f1 = Cell::with_formula(Formula("=A1"));
  Cell f2 = Cell::with_formula(Formula("=A1"));
  // The calculated value differs but the formula is the same, and for formula cells the formula
  // decides.
  f2.value = Value::number(3);
  EXPECT_TRUE(same_content(&num, &neg));
  EXPECT_TRUE(same_content(nullptr, &styled));
  EXPECT_FALSE(same_content(nullptr, &text));
  EXPECT_TRUE(same_content(&f1, &f2));
  EXPECT_FALSE(same_content(&f1, &num));
  const Cell nan(Value::number(std::nan("")));
  // NaN is unequal even to itself, so a cell holding it counts as changed against the very same
  // cell.
  EXPECT_FALSE(same_content(&nan, &nan));
}

}  // namespace
}  // namespace quorvane::edit

namespace quorvane {
namespace {

TEST(EditRecalc, DependentsFollowAnEdit) {
  Workbook wb;
  auto sheet = std::make_shared<Sheet>(wb.sheet(0));
  sheet->set_value(0, 0, Value::number(2));
  sheet->set_cell(0, 1, Cell::with_formula(Formula("=A1*10")));
  wb.sheets[0] = sheet;
  Session s;
  // No calculation port is passed here, unlike in the fixture above, so real results are
  // calculated. Adding the document already fills in B1, whose formula was stored without a value:
  // 2 * 10 = 20.
  s.add_document(DocState(std::move(wb), std::nullopt, "Book1"));
  EXPECT_EQ(s.documents[0].wb->sheet(0).value(0, 1), Value::number(20));
  ASSERT_TRUE(structure::edit(s, [](edit::Ctx& c) -> Result<void, EngineError> {
    (*c.sheet_mut(0))->set_value(0, 0, Value::number(5));
    // Reports A1 alone; B1 is found through its formula and becomes 5 * 10 = 50.
    c.touch(0, 0, 0);
    return {};
  }));
  EXPECT_EQ(s.documents[0].wb->sheet(0).value(0, 1), Value::number(50));
}

}  // namespace
}  // namespace quorvane

namespace quorvane {
namespace {

TEST(EditRowFit, ManyChangedCellsReFitOnlyTheNamedRows) {
  // The two counts sit on either side of the limit: up to 200,000 reported cells, their rows are
  // fitted again; with one more, just the rows named in c.rows are.
  for (std::size_t touches : {std::size_t{200'000}, std::size_t{200'001}}) {
    SCOPED_TRACE(touches);
    Session s;
    s.new_workbook();
    ASSERT_TRUE(structure::edit(s, [&](edit::Ctx& c) -> Result<void, EngineError> {
      Style big;
      big.font.size = 16;
      (*c.sheet_mut(0))->set_cell(0, 0, Cell(Value::text("x"), c.wb.styles.intern(big)));
      (*c.sheet_mut(0))->set_cell(1, 0, Cell(Value::text("y"), c.wb.styles.intern(big)));
      // The same cell is reported over and over, so the limit goes by the number of reports, not
      // by distinct cells.
      for (std::size_t i = 0; i < touches; ++i) c.touch(0, 0, 0);
      // Names sheet 0, row 1. Nothing reports a cell in that row, so it is fitted through this
      // entry in both cases.
      c.rows.emplace_back(0, 1);
      return {};
    }));
    const Sheet& sheet = s.documents[0].wb->sheet(0);
    // Both rows hold 16-point text, which needs more than the default height, so an entry for the
    // row shows that it was fitted.
    EXPECT_EQ(sheet.rows.contains(0), touches == 200'000);
    EXPECT_TRUE(sheet.rows.contains(1));
  }
}

}  // namespace
}  // namespace quorvane

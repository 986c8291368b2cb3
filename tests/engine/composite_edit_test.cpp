// A command built from several steps makes them in one edit with the Ctx-level helpers (insert
// lines, enter an input, restyle): one recalculation, one undo step, one journal entry, and on a
// failing step nothing changed at all.
#include <gtest/gtest.h>

#include "engine/bus/command.h"
#include "engine/bus/services.h"
#include "engine/edit/entry.h"
#include "engine/bus/session.h"
#include "engine/structure/lines.h"
#include "engine/style/restyle.h"
#include "engine/typed/params.h"
#include "format_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {

using format_testing::RecordingCalc;

// Below the values of B1:B3: a total row labelled in A, summed in B and set in bold.
constexpr Param total_args[] = {param::text("formula").or_("=SUM(B1:B3)")};
Reply add_total(Session& s, const Params& p) {
  return cmd::edit(s, [&](cmd::Ctx& c) -> Result<Json, EngineError> {
    if (auto r = structure::insert_lines_at(c, 0, Axis::Row, 3, 1); !r) return Err{r.error()};
    if (auto r = edit::set_input(c, 0, CellRef{3, 0}, "Total"); !r) return Err{r.error()};
    if (auto r = edit::set_input(c, 0, CellRef{3, 1}, *p.text("formula")); !r) return Err{r.error()};
    const std::vector<RangeRef> row{RangeRef(3, 0, 3, 1)};
    if (auto r = style::restyle(c, 0, row, [](Style& st) { st.font.bold = true; }); !r) return Err{r.error()};
    return Json();
  });
}

constexpr CommandSpec rows[] = {
    row("test.total", "Total Row", has_doc, Need::InsertRows, total_args, add_total, Record::JournalUndo, {}, "", ""),
};
std::span<const CommandSpec> test_specs() { return rows; }
constexpr CommandFamily families[] = {{"test", test_specs}};

class CompositeEdit : public testing::Test {
 protected:
  void SetUp() override {
    s.new_workbook();
    auto wb = std::make_shared<Workbook>(*doc().wb);
    Sheet& sh = *wb->sheet_mut(0);
    for (std::uint32_t r = 0; r < 3; ++r) sh.set_cell(r, 1, Cell(Value::number(r + 1.0)));
    sh.set_cell(3, 0, Cell(Value::text("after")));
    doc().wb = wb;
    doc().calc->recalc_all(*wb);
    doc().wb = std::make_shared<Workbook>(*wb);
  }
  DocState& doc() { return s.documents[s.active]; }
  const Sheet& sheet() { return doc().wb->sheet(0); }

  CommandRegistry registry = CommandRegistry::build(families);
  Session s{registry};
};

TEST_F(CompositeEdit, AllStepsAreOneEditOneUndoStepAndOneJournalEntry) {
  auto r = s.execute("test.total", Json::object());
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(sheet().value(3, 1), Value::number(6));
  EXPECT_EQ(sheet().cell(3, 1)->formula->text(), "SUM(B1:B3)");
  EXPECT_EQ(sheet().value(3, 0), Value::text("Total"));
  EXPECT_EQ(sheet().value(4, 0), Value::text("after"));  // moved down by the inserted row
  EXPECT_TRUE(doc().wb->styles.get(sheet().style_id(3, 1)).font.bold);
  ASSERT_EQ(doc().undo.size(), 1u);
  EXPECT_EQ(doc().undo.back().label, "Total Row");
  ASSERT_EQ(s.journal.size(), 1u);
  EXPECT_EQ(s.journal.back().id, "test.total");
  // The one step holds the state from before every part of the command.
  EXPECT_EQ(doc().undo.back().wb->sheet(0).value(3, 0), Value::text("after"));
  EXPECT_EQ(doc().undo.back().wb->sheet(0).cell(3, 1), nullptr);
}

TEST_F(CompositeEdit, TheWholeEditRecalculatesOnce) {
  RecordingCalc::Log log;
  doc().calc = std::make_unique<RecordingCalc>(log);
  ASSERT_TRUE(s.execute("test.total", Json::object()));
  EXPECT_EQ(log.full, 1);  // inserting a row asks for one full recalculation, made once at the end
  EXPECT_TRUE(log.changed.empty());
}

TEST_F(CompositeEdit, AFailingStepLeavesNothingToRestore) {
  RecordingCalc::Log log;
  doc().calc = std::make_unique<RecordingCalc>(log);
  const WorkbookSnapshot before = doc().wb;
  auto r = s.execute("test.total", Json(JsonObject{{"formula", "=1+"}}));
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().text().starts_with("There's a problem with this formula")) << r.error().text();
  EXPECT_EQ(doc().wb, before);
  EXPECT_TRUE(doc().undo.empty());
  EXPECT_TRUE(s.journal.empty());
  EXPECT_EQ(log.full, 0);
}

TEST_F(CompositeEdit, InsertingLinesRefusesToPushCellsOffTheSheet) {
  auto wb = std::make_shared<Workbook>(*doc().wb);
  wb->sheet_mut(0)->set_cell(CellRef::max_row, 0, Cell(Value::number(1)));
  doc().wb = wb;
  auto r = s.execute("test.total", Json::object());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "To prevent possible loss of data, Rediz cannot shift nonblank cells off of the worksheet.");
  EXPECT_EQ(doc().wb, wb);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane

// References held as text (structure/held_refs.h): read from a user's text or a store's, carried
// through an edit as a formula's reference is (or onto the nearest surviving cells, for a view),
// and written back in the form they were read in.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/edit/edit.h"
#include "engine/structure/held_refs.h"
#include "formula/adjust.h"

namespace quorvane::test {
namespace QV_UNITY_ID {

using structure::Carry;
using structure::EditKind;
using structure::HeldRef;
using structure::OnDeleted;

RangeRef range_of(std::string_view a1) { return *RangeRef::parse(a1); }

Workbook two_sheets() {
  Workbook wb = Workbook::without_sheets();
  for (const char* name : {"S1", "Other"}) wb.sheets.push_back(Workbook::share(Sheet(name)));
  return wb;
}

// The text through a cells edit of S1, as a user's text (`given`) or a lone reference on S1.
std::string through(std::string_view text, const Edit& edit, OnDeleted mode, bool given = true) {
  const Workbook wb = two_sheets();
  edit::Ctx c(wb, Selection::default_());
  Carry carry{.c = c, .kind = structure::kind_of(edit)};
  carry.edited = "S1";
  carry.edit = edit;
  carry.map = [&](Expr e, std::string_view host) { return adjust(std::move(e), host, "S1", edit); };
  const auto ref = given ? HeldRef::read_given(text) : HeldRef::read(text, "S1");
  if (!ref) return "unread";
  const HeldRef moved = structure::carried(*ref, carry, mode);
  return given ? moved.given_text() : moved.text();
}

TEST(HeldRefs, ReferencesFollowAsFormulasDo) {
  const Edit rows_above{Edit::InsertLines{0, 2, Axis::Row}};
  const Edit row_deleted{Edit::DeleteLines{2, 1, Axis::Row}};
  const Edit col_deleted{Edit::DeleteLines{1, 1, Axis::Column}};
  const Edit cut_away{Edit::MoveToSheet{"Other", range_of("B2:B4"), CellRef{0, 4}}};
  struct Case {
    const char* text;
    const Edit* edit;
    OnDeleted mode;
    const char* want;
  } cases[] = {
      {"S1!B3", &rows_above, OnDeleted::Error, "S1!B5"},
      {"'S1'!$B$3", &rows_above, OnDeleted::Error, "'S1'!$B$5"},
      {"s1!B3:C4", &rows_above, OnDeleted::Error, "s1!B5:C6"},
      // A reference without a sheet is read on whichever sheet is active: it follows none.
      {"B3", &rows_above, OnDeleted::Error, "B3"},
      {"Other!B3", &rows_above, OnDeleted::Error, "Other!B3"},
      {"S1!B3", &row_deleted, OnDeleted::Error, "S1!#REF!"},
      {"S1!B2:B5", &row_deleted, OnDeleted::Error, "S1!B2:B4"},
      {"S1!B3", &col_deleted, OnDeleted::Error, "S1!#REF!"},
      // A view stays, on the cells that took the deleted ones' place.
      {"S1!B3", &row_deleted, OnDeleted::Nearest, "S1!B3"},
      {"S1!B3:C3", &col_deleted, OnDeleted::Nearest, "S1!B3:B3"},
      {"S1!B3", &cut_away, OnDeleted::Error, "Other!E2"},
      {"Total", &rows_above, OnDeleted::Error, "unread"},
  };
  for (const Case& c : cases) EXPECT_EQ(through(c.text, *c.edit, c.mode), c.want) << c.text;
  // A store's text on its host sheet: no sheet written.
  EXPECT_EQ(through("B3", rows_above, OnDeleted::Error, false), "B5");
  EXPECT_EQ(through("B3", row_deleted, OnDeleted::Error, false), "#REF!");
}

TEST(HeldRefs, SheetsRenamedDeletedAndCopied) {
  const Workbook wb = two_sheets();
  edit::Ctx c(wb, Selection::default_());
  Carry renamed{.c = c, .kind = EditKind::RenameSheet};
  renamed.old_name = "S1";
  renamed.new_name = "T1";
  renamed.map = [](Expr e, std::string_view) { return rename_sheet(std::move(e), "S1", "T1"); };
  EXPECT_EQ(structure::carried(*HeldRef::read_given("S1!B3"), renamed, OnDeleted::Error).given_text(), "T1!B3");
  const HeldRef hosted = structure::carried(*HeldRef::read("B3", "S1"), renamed, OnDeleted::Error);
  EXPECT_EQ(hosted.host, "T1");
  EXPECT_EQ(hosted.text(), "B3");

  const std::vector<std::string> order{"S1", "Other"};
  Carry deleted{.c = c, .kind = EditKind::DeleteSheet};
  deleted.old_name = "S1";
  deleted.map = [&](Expr e, std::string_view) { return delete_sheet(std::move(e), "S1", order); };
  EXPECT_TRUE(structure::carried(*HeldRef::read_given("S1!B3"), deleted, OnDeleted::Error).lost());
  EXPECT_TRUE(structure::carried(*HeldRef::read("B3", "S1"), deleted, OnDeleted::Error).lost());
  EXPECT_FALSE(structure::carried(*HeldRef::read_given("Other!B3"), deleted, OnDeleted::Error).lost());

  structure::Copying copying{.c = c, .source = 0, .copy = 2, .source_name = "S1", .copy_name = "S1 (2)"};
  EXPECT_EQ(structure::copied(*HeldRef::read_given("S1!B3"), copying).given_text(), "'S1 (2)'!B3");
  EXPECT_EQ(structure::copied(*HeldRef::read("B3", "S1"), copying).host, "S1 (2)");
  EXPECT_EQ(structure::copied_place(1, copying), 1u);
  EXPECT_EQ(structure::copied_place(2, copying), 3u);
}

TEST(HeldRefs, TheViewRuleThroughEachEdit) {
  struct Case {
    const char* cells;
    Edit edit;
    const char* want;
  } cases[] = {
      {"B5:B6", Edit{Edit::DeleteLines{4, 1, Axis::Row}}, "B5"},        // what survives
      {"B5:B6", Edit{Edit::DeleteLines{3, 4, Axis::Row}}, "B4"},        // the line that took their place
      {"B5", Edit{Edit::DeleteLines{1, 1, Axis::Column}}, "B5"},
      {"B5:C5", Edit{Edit::DeleteCells{range_of("B5:C5"), Axis::Row}}, "B5:C5"},
      {"B5", Edit{Edit::DeleteCells{range_of("A5:A5"), Axis::Column}}, "A5"},
      {"B5", Edit{Edit::DeleteCells{range_of("B1:B9"), Axis::Column}}, "B5"},
      {"B5", Edit{Edit::InsertLines{0, 2, Axis::Row}}, "B7"},
      {"B5", Edit{Edit::MoveToSheet{"Other", range_of("B5"), CellRef{0, 0}}}, "B5"},
  };
  for (const Case& c : cases) {
    const auto got = structure::nearest_through(range_of(c.cells), c.edit);
    ASSERT_TRUE(got) << c.cells;
    EXPECT_EQ(got->a1(), c.want) << c.cells;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::test

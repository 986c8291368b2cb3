// Sorting and AutoFilter on a protected sheet: each is refused unless the sheet's protection
// allows it (the sort and autofilter flags), and a refused command changes nothing.
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/bus/session.h"
#include "json/json.h"
#include "session_fixture.h"

namespace quorvane {
namespace {

class ProtectedData : public ::quorvane::engine_testing::TextFixture {
 protected:
  // A header and three rows in A1:B4, every cell unlocked, so that only the flags decide.
  void SetUp() override {
    SessionFixture::SetUp();
    ASSERT_TRUE(s.execute("range.setValues", *parse_json(R"({"range":"A1","values":[["Name","Qty"],["b",3],["a",1],["c",2]]})")));
    auto wb = std::make_shared<Workbook>(*doc().wb);
    Style open;
    open.protection.locked = false;
    const StyleId unlocked = wb->styles.intern(open);
    Sheet& sh = *wb->sheet_mut(0);
    for (std::uint32_t r = 0; r < 4; ++r)
      for (std::uint32_t c = 0; c < 2; ++c) sh.set_style(r, c, unlocked);
    doc().wb = std::move(wb);
  }

  void protect(bool sort, bool autofilter) {
    auto wb = std::make_shared<Workbook>(*doc().wb);
    SheetProtection p;
    p.sort = sort;
    p.autofilter = autofilter;
    wb->sheet_mut(0)->protection = p;
    doc().wb = std::move(wb);
  }
};

TEST_F(ProtectedData, SortAndAutoFilterFollowTheirFlags) {
  struct Case {
    std::string_view id, params;
    bool sorting;  // needs the sort flag, else the autofilter flag
  };
  const Case cases[] = {
      {"data.sortAscending", R"({"range":"A1:B4","column":"B"})", true},
      {"data.sortDescending", R"({"range":"A1:B4"})", true},
      {"data.sort", R"({"range":"A1:B4","keys":[{"column":"A"}]})", true},
      {"data.filter", R"({"range":"A1:B4"})", false},
      {"data.filterBy", R"({"column":"A","values":["a"]})", false},
      {"data.clearFilter", "{}", false},
      {"data.reapply", "{}", false},
  };
  const std::string refused = "error: The cell or chart you're trying to change is on a protected sheet.";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // The other flag allowed changes nothing.
    protect(!c.sorting, c.sorting);
    const WorkbookSnapshot before = doc().wb;
    const std::size_t undo = doc().undo.size(), journal = s.journal.size();
    EXPECT_EQ(run(c.id, c.params), refused);
    EXPECT_EQ(doc().wb, before);
    EXPECT_EQ(doc().undo.size(), undo);
    EXPECT_EQ(s.journal.size(), journal);

    protect(c.sorting, !c.sorting);
    EXPECT_FALSE(run(c.id, c.params).starts_with("error")) << run(c.id, c.params);
  }
}

// Allowed to sort, a sort that would move locked cells is still refused by the cells' own check.
TEST_F(ProtectedData, SortingLockedCellsIsRefusedEvenWhereSortingIsAllowed) {
  ASSERT_TRUE(s.execute("range.setValues", *parse_json(R"({"range":"C1","values":[["x"],[3],[1],[2]]})")));
  protect(true, false);
  const WorkbookSnapshot before = doc().wb;
  EXPECT_EQ(run("data.sort", R"({"range":"A1:C4","keys":[{"column":"C"}]})"),
            "error: The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_EQ(doc().wb, before);
}

}  // namespace
}  // namespace quorvane

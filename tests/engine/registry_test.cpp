// Rules every row of the process-wide command registry keeps.
#include "engine/bus/command.h"

#include <set>

#include <gtest/gtest.h>

#include "engine/display/row_height.h"
#include "engine/bus/session.h"

namespace quorvane {
namespace {

TEST(Registry, EveryRowIsComplete) {
  std::set<std::string_view> ids;
  for (const CommandSpec& row : command_specs()) {
    SCOPED_TRACE(row.id);
    // insert() gives false in .second when the id is already in the set, so a repeated id fails at
    // its second row.
    EXPECT_TRUE(ids.insert(row.id).second) << "duplicate id";
    EXPECT_FALSE(row.label.empty());
    EXPECT_NE(row.enabled, nullptr);
    EXPECT_NE(row.call, nullptr) << "no handler";
    EXPECT_NE(row.id.find('.'), std::string_view::npos);
  }
  // The family count and the two end names are pinned, so adding a family or moving the first or
  // last one means changing these lines too.
  EXPECT_EQ(command_families().size(), 36u);
  EXPECT_EQ(command_families().front().name, "file");
  EXPECT_EQ(command_families().back().name, "page_layout");
  EXPECT_EQ(&command_registry(), &command_registry());
}

TEST(Registry, UnknownOnAnEmptySession) {
  Session s;
  // No document was added, yet the error names the unknown id and not the lack of a document.
  auto r = s.execute("no.suchCommand", Json());
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "unknown command `no.suchCommand`");
  EXPECT_EQ(find_command(""), nullptr);
}

TEST(Checkbox, EffectiveNumberFormatIsExactlyCheckbox) {
  Workbook wb;
  Style box;
  box.num_fmt = NumFmt("checkbox");
  Style capital;
  capital.num_fmt = NumFmt("Checkbox");
  Sheet sheet("S");
  sheet.rows[0].style = wb.styles.intern(box);
  sheet.rows[1].style = wb.styles.intern(capital);
  // Indexes start at 0. Column 3 has no cell, so the format comes from the row's style, and
  // "Checkbox" fails because case counts.
  EXPECT_TRUE(is_checkbox_cell(wb.styles, sheet, 0, 3));
  EXPECT_FALSE(is_checkbox_cell(wb.styles, sheet, 1, 3));
  EXPECT_FALSE(is_checkbox_cell(wb.styles, sheet, 2, 3));
}

}  // namespace
}  // namespace quorvane

// Themes: the built-in table, given colours and fonts.
#include <array>
#include <string>

#include <gtest/gtest.h>

#include "engine/cmd/page_layout/page_layout.h"
#include "engine/cmd/view/view.h"
#include "view_fixture.h"

namespace quorvane {
namespace {

using view_testing::json;
using view_testing::ViewFixture;

using Colours = std::array<std::uint32_t, 12>;

// Runs the pageLayout.theme command on a fixture workbook and reads the outcome back from
// wb().theme, comparing its twelve colours with a row of the built-in table. Each test keeps one
// workbook through all its calls, so a call starts from the theme the earlier ones left and their
// order matters. A colour list is taken when all twelve entries can be read; otherwise the name
// decides, and an unknown name is an error.
class ThemeCmd : public ViewFixture {
 protected:
  Colours named(std::string_view name) {
    for (const auto& t : cmd::page_layout::themes())
      if (t.name == name) return t.colors;
    // The match above is exact, case included. A name that is not in the table fails the running
    // test, which then goes on with twelve zeros.
    ADD_FAILURE() << name;
    return {};
  }
};

TEST(ThemeTable, CraftIsTheNewWorkbookTheme) {
  const auto table = cmd::page_layout::themes();
  ASSERT_EQ(table.size(), 7u);
  EXPECT_EQ(table[0].name, "Craft");
  EXPECT_EQ(table[0].colors, Theme::default_colors);
  EXPECT_EQ(table[6].name, "Graphite");
  EXPECT_EQ(table[6].colors[7], table[6].colors[10]);
}

TEST_F(ThemeCmd, NamesAreLookedUpWithoutCaseAndStoredAsWritten) {
  struct Case {
    const char* params;
    const char* name;
    const char* colours;
  } cases[] = {
      {R"({"name":"Ocean"})", "Ocean", "Ocean"},
      {R"({"name":"OCEAN"})", "OCEAN", "Ocean"},
      {R"({"name":"slate","majorFont":"Georgia"})", "slate", "Slate"},
      {"{}", "Craft", "Craft"},
      {R"({"name":3})", "Craft", "Craft"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.params);
    EXPECT_TRUE(run("pageLayout.theme", json(c.params)).is_null());
    EXPECT_EQ(wb().theme.name, c.name);
    EXPECT_EQ(wb().theme.colors, named(c.colours));
  }
  // The slate case set Georgia. The two later cases give no font, so it outlives the change back
  // to Craft.
  EXPECT_EQ(wb().theme.major_font, "Georgia");
  EXPECT_EQ(wb().theme.minor_font, "Calibri");
  // A font that is not a string is passed over without an error: the 7 leaves Georgia in place
  // while Verdana is stored.
  run("pageLayout.theme", json(R"({"name":"Slate","minorFont":"Verdana","majorFont":7})"));
  EXPECT_EQ(wb().theme.major_font, "Georgia");
  EXPECT_EQ(wb().theme.minor_font, "Verdana");
}

TEST_F(ThemeCmd, GivenColours) {
  const std::string eleven =
      R"("#010203","1f77b4","##1F77B4","+ABCDEF","FFFFFFFF","0","00000000000A","a","b","c","d")";
  run("pageLayout.theme", json(R"({"name":"Mine","colors":[)" + eleven + R"(,"e"]})"));
  EXPECT_EQ(wb().theme.name, "Mine");
  EXPECT_EQ(wb().theme.colors,
            (Colours{0x010203, 0x1F77B4, 0x1F77B4, 0xABCDEF, 0xFFFFFFFF, 0, 0xA, 0xA, 0xB, 0xC, 0xD, 0xE}));
  // Dropped elements leave eleven colours, so the name is looked up and fails.
  for (const char* bad : {R"(255)", R"("#12 34 56")", R"("100000000")", R"("+")", R"("#")", R"("0x12")", R"("-1")"}) {
    // `100000000` needs 33 bits and is dropped, not cut down to 0, whereas the longer
    // `00000000000A` above is only 10 and is kept.
    SCOPED_TRACE(bad);
    EXPECT_EQ(fail("pageLayout.theme", R"({"name":"Mine","colors":[)" + eleven + "," + bad + "]}"),
              "invalid parameters for `pageLayout.theme`: unknown theme `Mine`");
  }
  EXPECT_EQ(wb().theme.name, "Mine");
  // Eleven usable colours without a name fall back to Craft.
  run("pageLayout.theme", json(R"({"colors":[)" + eleven + R"(,255]})"));
  EXPECT_EQ(wb().theme.name, "Craft");
  EXPECT_EQ(wb().theme.colors, Theme::default_colors);
  // Twelve colours without a name are stored under Craft.
  run("pageLayout.theme", json(R"({"colors":[)" + eleven + R"(,"f"]})"));
  EXPECT_EQ(wb().theme.name, "Craft");
  EXPECT_EQ(wb().theme.colors[11], 0xFu);
  // One undo takes back only the last call, which returns to the Craft colours stored by the call
  // before it, not to Mine.
  run("edit.undo");
  EXPECT_EQ(wb().theme.colors, Theme::default_colors);
}

}  // namespace
}  // namespace quorvane

// Hyperlinks on cells: the text rules, the link look, removal, protection and the targets that
// are refused because they would run as script in an exported page.
#include <string>

#include <gtest/gtest.h>

#include "engine/cmd/insert/annotations.h"
#include "view_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using view_testing::json;
using view_testing::ViewFixture;

// Drives the `insert.link` command through the view fixture and checks what it leaves in the
// workbook: cell value, font, hyperlink table and undo list. Tests send JSON parameters through
// `run`, or through `fail` when they expect an error message, then read the result back with the
// helpers here. Commands are addressed in A1 style while the helpers take zero-based row and
// column, so B2 is read as (1, 1). The scheme table near the end calls the target check directly
// and needs no workbook.
class Link : public ViewFixture {
 protected:
  // Null when the sheet holds no cell there, which the refused-target test relies on.
  const Cell* cell(std::uint32_t r, std::uint32_t c) { return sheet().cell(r, c); }
  const Font& font(std::uint32_t r, std::uint32_t c) { return wb().styles.get(sheet().style_id(r, c)).font; }
  // Goes through `cell.set`, so the input is parsed as if typed: "42" becomes a number and "=A1*2"
  // a formula.
  void set(std::string_view a1, std::string_view input) {
    JsonObject p;
    p.set("cell", Json(a1));
    p.set("input", Json(input));
    run("cell.set", Json(std::move(p)));
  }
};

TEST_F(Link, EmptyCellTakesTheTargetInTheLinkLook) {
  EXPECT_TRUE(run("insert.link", json(R"({"cell":"B2","target":"https://x.test","tooltip":"go"})")).is_null());
  // An assert rather than an expect, because the next line dereferences the pointer.
  ASSERT_NE(cell(1, 1), nullptr);
  EXPECT_EQ(cell(1, 1)->value, Value::text("https://x.test"));
  EXPECT_EQ(font(1, 1).color, Color::theme(10, 0));
  EXPECT_EQ(font(1, 1).underline, Underline::Single);
  const Hyperlink want{"https://x.test", std::string("go")};
  EXPECT_EQ(sheet().hyperlinks.at(CellRef{1, 1}), want);
  // A second link replaces the first; no tooltip given leaves none.
  run("insert.link", json(R"({"cell":"B2","target":"Sheet1!A1"})"));
  EXPECT_EQ(sheet().hyperlinks.at(CellRef{1, 1}), (Hyperlink{"Sheet1!A1", std::nullopt}));
  EXPECT_EQ(cell(1, 1)->value, Value::text("https://x.test"));  // the cell shows a value: kept
  // Equal looks share one style.
  run("insert.link", json(R"({"cell":"C3","target":"https://y.test"})"));
  // Compares style ids, not fonts. B2 has been linked twice and C3 once, so applying the look
  // again must not make a further style.
  EXPECT_EQ(sheet().style_id(2, 2), sheet().style_id(1, 1));
}

TEST_F(Link, TextRules) {
  set("A1", "42");
  set("A2", "=A1*2");
  run("insert.link", json(R"({"cell":"A1","target":"https://x.test"})"));
  run("insert.link", json(R"({"cell":"A2","target":"https://x.test"})"));
  EXPECT_EQ(cell(0, 0)->value, Value::number(42));
  // The formula's text carries no leading equals sign.
  EXPECT_EQ(cell(1, 0)->formula->text(), "A1*2");
  EXPECT_EQ(cell(1, 0)->value, Value::number(84));
  EXPECT_EQ(font(0, 0).underline, Underline::Single);
  // Given text is stored as it is, never read as typed input.
  run("insert.link", json(R"({"cell":"A3","target":"https://x.test","text":"=1+1"})"));
  run("insert.link", json(R"({"cell":"A4","target":"https://x.test","text":"42"})"));
  // Empty text counts as given: the cell gets an empty string, not the target that would stand in
  // for missing text.
  run("insert.link", json(R"({"cell":"A5","target":"https://x.test","text":""})"));
  EXPECT_EQ(cell(2, 0)->value, Value::text("=1+1"));
  EXPECT_EQ(cell(2, 0)->formula, nullptr);
  EXPECT_EQ(cell(3, 0)->value, Value::text("42"));
  EXPECT_EQ(cell(4, 0)->value, Value::text(""));
}

TEST_F(Link, KeepsEveryFieldButColourAndUnderline) {
  set("B2", "x");
  run("home.bold", json(R"({"range":"B2"})"));
  run("home.fontColor", json(R"({"range":"B2","color":"#FF0000"})"));
  run("home.fontSize", json(R"({"range":"B2","size":14})"));
  // A copy, since `font` returns a reference into the workbook's styles and the next command
  // restyles the cell.
  const Font before = font(1, 1);
  ASSERT_TRUE(before.bold);
  run("insert.link", json(R"({"cell":"B2","target":"https://x.test"})"));
  // Starting from the whole earlier font makes a change to any other compared field fail, not just
  // bold and size.
  Font want = before;
  want.color = Color::theme(10, 0);
  want.underline = Underline::Single;
  EXPECT_EQ(font(1, 1), want);
}

TEST_F(Link, RemovalAndProtection) {
  run("insert.link", json(R"({"cell":"A1","target":"https://x.test"})"));
  // Protection comes after the first link, as inserting on the locked cell would be refused from
  // here on.
  run("review.protectSheet");
  // Removal changes no cell and is allowed; a new link on a locked cell is refused, even where
  // only the look would change.
  EXPECT_TRUE(run("insert.link", json(R"({"cell":"A1","remove":true})")).is_null());
  EXPECT_TRUE(sheet().hyperlinks.empty());
  EXPECT_EQ(cell(0, 0)->value, Value::text("https://x.test"));
  EXPECT_EQ(font(0, 0).underline, Underline::Single);
  EXPECT_EQ(fail("insert.link", R"({"cell":"A1","target":"https://x.test"})"),
            "The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_EQ(fail("insert.link", R"({"cell":"C1","target":"https://x.test"})"),
            "The cell or chart you're trying to change is on a protected sheet.");
  EXPECT_TRUE(sheet().hyperlinks.empty());
  EXPECT_TRUE(run("insert.link", json(R"({"cell":"C1","remove":true})")).is_null());  // none there
}

TEST_F(Link, WithoutTargetNothingChanges) {
  const auto before = doc().wb;
  // A target that is not a string is treated as absent: the command returns null instead of an
  // error and adds no undo step.
  EXPECT_TRUE(run("insert.link", json(R"({"cell":"A1","target":5})")).is_null());
  EXPECT_EQ(doc().wb, before);
  EXPECT_TRUE(doc().undo.empty());
}

TEST_F(Link, ActiveCellAndOtherSheet) {
  add_sheet("Sheet2");
  select("D4");
  // With no `cell` parameter the active cell's position is used on the named sheet, so D4 becomes
  // (3, 3) on Sheet2.
  run("insert.link", json(R"({"sheet":"Sheet2","target":"#top"})"));
  EXPECT_TRUE(sheet(1).hyperlinks.contains(CellRef{3, 3}));
  EXPECT_NE(fail("insert.link", R"({"cell":"nope","target":"https://x.test"})"), "");
}

TEST(LinkTarget, SchemesAllowedAndRefused) {
  struct Case {
    const char* target;
    bool allowed;
  };
  // A colon alone does not make a scheme: ranges and drive letters pass. Schemes match in any
  // case, and leading blanks, control characters or a tab inside the word do not hide one. The
  // unknown `xyz1a` is refused too, so the rule is a list of allowed schemes, not of banned ones.
  const Case cases[] = {
      {"https://x.test", true},        {"HTTP://x.test", true},         {"ftp://f.test/a", true},
      {"mailto:a@b.test", true},       {"File:///tmp/a.xlsx", true},    {"Sheet2!A1", true},
      {"'My Sheet'!A1:B2", true},      {"A1:B2", true},                 {"$A$1:$B$2", true},
      {"docs/report.xlsx", true},      {"C:\\data\\a.xlsx", true},      {"#anchor", true},
      {"", true},                      {"javascript:alert(1)", false},  {"  JavaScript:alert(1)", false},
      {"\x01\tjavascript:x", false},   {"java\tscript:alert(1)", false}, {"data:text/html,<b>", false},
      {"vbscript:msgbox", false},      {"xyz1a:b", false},
  };
  for (const Case& c : cases) EXPECT_EQ(cmd::insert::link_target_allowed(c.target), c.allowed) << c.target;
}

TEST_F(Link, ScriptTargetRefused) {
  // The raw string needs its `x` delimiter because the JSON contains `)"`, which would end a plain
  // one early.
  EXPECT_EQ(fail("insert.link", R"x({"cell":"A1","target":"javascript:alert(1)"})x"),
            "invalid parameters for `insert.link`: `target` must be a place in the workbook, a path, or an http, "
            "https, ftp, mailto or file address");
  // The refusal must come before any write: no cell is left behind, not even one with only text or
  // a style.
  EXPECT_EQ(sheet().cell(0, 0), nullptr);
  EXPECT_TRUE(sheet().hyperlinks.empty());
}

}  // namespace
}  // namespace quorvane

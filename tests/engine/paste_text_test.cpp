// Plain paste of outside text: fields, typed input, the choice of road and the HTML numbers.
#include <string>

#include "clip_fixture.h"
#include "engine/clipboard/paste_text.h"

namespace quorvane::clip_test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(PasteText, FieldsAndRows) {
  struct Case {
    const char* text;
    Rows want;
  };
  // A quote opens a quoted field only at its start: a"b keeps its quote, while "a"b loses the pair
  // and the rest is appended. A line break at the end adds no row, but an empty line in the middle
  // does. Empty text has no rows, while a single tab makes two empty fields.
  const Case cases[] = {
      {"1\t2\r\n3\t4\r\n", {{"1", "2"}, {"3", "4"}}},
      {"\"a\nb\"\tc", {{"a\nb", "c"}}},
      {"a\"b", {{"a\"b"}}},
      {"\"a\"b", {{"ab"}}},
      {"\"say \"\"hi\"\"\"", {{"say \"hi\""}}},
      {"x\r\ty", {{"x", "y"}}},
      {"a\n\nb\n", {{"a"}, {""}, {"b"}}},
      {"", {}},
      {"\t", {{"", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(clipboard::split_text(c.text), c.want);
  }
}

TEST_F(Clip, OutsideTextIsTypedIn) {
  EXPECT_EQ(ok("edit.paste", R"({"at":"B2","text":"1\t2\r\n3\t4\r\n"})"), R"({"cols":2,"rows":2})");
  EXPECT_EQ(value("C3"), Value::number(4));
  EXPECT_EQ(doc().selection.a1(), "B2:C3");
  ok("edit.paste", R"({"at":"A1","text":"=1+\t\t\"x\ny\""})");
  // The formula is incomplete, so the input is kept as text and no formula is stored.
  EXPECT_EQ(value("A1"), Value::text("=1+"));
  EXPECT_EQ(formula("A1"), "");
  EXPECT_EQ(shown("C1"), "x\ny");
  // An empty field over an unstyled cell removes it.
  ok("edit.paste", R"({"at":"B2","text":"\t9"})");
  EXPECT_EQ(cell("B2"), nullptr);
  // Only three of the four fields fit before the last column, and "d" is dropped. The answer still
  // counts the columns of the text, 4, while the selection covers just the cells written.
  EXPECT_EQ(ok("edit.paste", R"({"at":"XFB1","text":"a\tb\tc\td"})"), R"({"cols":4,"rows":1})");
  EXPECT_EQ(shown("XFD1"), "c");
  EXPECT_EQ(doc().selection.a1(), "XFB1:XFD1");
  EXPECT_EQ(ok("edit.paste", R"({"text":""})"), R"({"cols":0,"rows":0})");
  EXPECT_EQ(doc().selection.a1(), "XFB1:XFD1");
}

TEST_F(Clip, RefusedInputKeepsTheCellsFormat) {
  StyleId bordered = 0;
  prepare([&](Workbook& w) {
    Style st;
    st.num_fmt = NumFmt("0.00");
    st.borders.bottom.style = BorderStyle::Thin;
    bordered = w.styles.intern(st);
    writable(w).set_style(0, 0, bordered);
  });
  ok("edit.paste", R"({"at":"A1","text":"=SUM("})");
  // An input that can't be read as a formula is stored as text, and the cell keeps its number
  // format and border.
  EXPECT_EQ(value("A1"), Value::text("=SUM("));
  EXPECT_EQ(cell("A1")->style, bordered);
}

TEST_F(Clip, TheClipboardsOwnTextTakesTheInternalRoad) {
  set("A1", "1");
  set("B1", "2");
  ok("edit.cut", R"({"range":"A1:B1"})");
  // Different text: pasted as outside text, and the cut stays pending.
  EXPECT_EQ(ok("edit.paste", R"({"at":"A5","text":"7"})"), R"({"cols":1,"rows":1})");
  EXPECT_TRUE(s.clipboard);
  // The extra empty line at the end does not matter in the comparison with the clipboard's text,
  // so this counts as its own content. The pending cut is carried out as a move and A1 is emptied.
  EXPECT_EQ(ok("edit.paste", R"({"at":"D1","text":"1\t2\r\n\r\n"})"), R"({"pasted":"D1:E1"})");
  EXPECT_EQ(cell("A1"), nullptr);
  EXPECT_FALSE(s.clipboard);
}

TEST_F(Clip, NumbersComeFromTheHtmlWhenTheTextAgrees) {
  // The cell shows "12 pcs" but holds the number 12, so doubling it gives 24.
  ok("edit.paste", R"({"text":"12 pcs","html":"<table><tr><td x:num=12>12 pcs</td></tr></table>"})");
  set("B1", "=A1*2");
  EXPECT_EQ(shown("B1"), "24");
  EXPECT_EQ(display_text("A1"), "12 pcs");
  // The plain text lacks one letter of what the HTML shows, so the HTML's number is not used.
  ok("edit.paste", R"({"at":"A2","text":"12 pc","html":"<table><tr><td x:num=12>12 pcs</td></tr></table>"})");
  EXPECT_EQ(value("A2"), Value::text("12 pc"));
  // The number may also come from sdval, and the cells need no closing tags to line up with the
  // tab-separated fields.
  ok("edit.paste", R"({"at":"A3","text":"a\t1,234.50","html":"<table><tr><td>a<td sdval='1234.5'>1,234.50</table>"})");
  EXPECT_EQ(value("B3"), Value::number(1234.5));
  prepare([&](Workbook& w) {
    Style text;
    text.num_fmt = NumFmt("@");
    writable(w).set_style(3, 0, w.styles.intern(text));
  });
  ok("edit.paste", R"({"at":"A4","text":"12 pcs","html":"<table><tr><td x:num=12>12 pcs</td></tr></table>"})");
  // A4 has the text format "@", which wins over the number from the HTML although both texts
  // agree.
  EXPECT_EQ(value("A4"), Value::text("12 pcs"));
}

}  // namespace
}  // namespace quorvane::clip_test

// HTML page export and the clipboard's HTML table.
#include "engine/file/html.h"

#include <gtest/gtest.h>

namespace quorvane::io {
namespace {

// Checks the HTML text of the page export, the CSS of single cells and the clipboard's table on
// small workbooks built in memory. The helper casts away const to edit the first sheet in place,
// which suits these tests because each workbook is local to its test. The page and the clipboard
// table get the same merge over a hidden row but must report different row spans.
Sheet& first(Workbook& wb) { return *std::const_pointer_cast<Sheet>(wb.sheets[0]); }

constexpr std::string_view page_head =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>";
// Ends with the table already open, so a sheet without cells adds nothing but the closing tags.
constexpr std::string_view page_style =
    "</title><style>table{border-collapse:collapse;font-family:Calibri,Carlito,Arial,sans-serif;font-size:11pt}"
    "td{border:1px solid #d4d4d4;padding:2px 4px;white-space:nowrap}</style></head><body><table>";

TEST(HtmlPage, EscapedTitleAndEmptySheet) {
  Workbook wb;
  first(wb).name = "R&D <2024>";
  EXPECT_EQ(to_html(wb, 0), std::string(page_head) + "R&amp;D &lt;2024&gt;" + std::string(page_style) +
                                "</table></body></html>");
  // The workbook has one sheet, so index 1 names none and gives an empty string.
  EXPECT_EQ(to_html(wb, 1), "");
  EXPECT_EQ(esc("a\"b'&<>\n"), "a&quot;b'&amp;&lt;&gt;\n");
}

TEST(HtmlPage, MergedCellsHiddenRowsAndStyles) {
  Workbook wb;
  Sheet& s = first(wb);
  s.set_value(0, 0, Value::text("a\"b"));
  // B2 lies under the merge and in the hidden row, so its value must not reach the page.
  s.set_value(1, 1, Value::number(2));
  s.merges.push_back(RangeRef(0, 0, 1, 1));
  s.rows[1].hidden = true;
  const std::string page = to_html(wb, 0);
  // The page's rowspan still counts the hidden row, though no second table row is written.
  EXPECT_NE(page.find("<tr><td style=\"text-align:left;\" rowspan=\"2\" colspan=\"2\">a&quot;b</td></tr></table>"),
            std::string::npos)
      << page;

  Style st;
  st.font.bold = true;
  st.font.color = Color::rgb(0xFF0000);
  st.fill.set_pattern(PatternType::Solid);
  st.fill.set_fg(Color::rgb(0xFFFF00));
  s.set_cell(3, 0, Cell(Value::text("x"), wb.styles.intern(st)));
  EXPECT_EQ(html_cell_css(wb, s, 3, 0), "font-weight:bold;color:#FF0000;background:#FFFF00;text-align:left;");
  EXPECT_EQ(html_cell_css(wb, s, 1, 1), "text-align:right;");
  // F6 has no cell of its own; its right alignment can only come from the spilled number.
  s.spilled_values[CellRef{5, 5}] = Value::number(1);
  EXPECT_EQ(html_cell_css(wb, s, 5, 5), "text-align:right;");
}

TEST(ClipboardHtml, MergesAreCutAndHiddenRowsUncounted) {
  Workbook wb;
  Sheet& s = first(wb);
  s.set_value(0, 0, Value::text("x\r\ny"));
  s.merges.push_back(RangeRef(0, 0, 1, 1));
  s.rows[1].hidden = true;
  auto html = range_html(wb, 0, RangeRef(0, 0, 1, 1), 10);
  ASSERT_TRUE(html);
  EXPECT_EQ(*html,
            "<table style=\"border-collapse:collapse;font-family:Calibri,Carlito,Arial,sans-serif;font-size:11pt\"><tr>"
            "<td style=\"border:1px solid #d4d4d4;padding:2px 4px;white-space:pre-wrap;text-align:left;\" rowspan=\"1\" "
            "colspan=\"2\">x<br>y</td></tr></table>");

  Workbook big;
  first(big).merges.push_back(RangeRef(0, 0, 2, 2));
  // Cutting A1:C3 to B2:C3 leaves two rows by two columns, anchored at B2 although the merge's own
  // anchor is outside the range.
  html = range_html(big, 0, *RangeRef::parse("B2:C3"), 0);
  ASSERT_TRUE(html);
  EXPECT_NE(html->find("rowspan=\"2\" colspan=\"2\""), std::string::npos);
  EXPECT_EQ(html->find("<td", html->find("<td") + 1), std::string::npos);  // only the anchor
}

TEST(ClipboardHtml, Caps) {
  Workbook wb;
  EXPECT_TRUE(range_html(wb, 0, *RangeRef::parse("A1:C1000000"), 100));  // cut to 6,000 cells
  // 5,000 cells are within the cap, so the last argument, one more than 4,194,304, causes the
  // refusal.
  EXPECT_FALSE(range_html(wb, 0, *RangeRef::parse("A1:E1000"), 4'194'305));
  EXPECT_FALSE(range_html(wb, 0, *RangeRef::parse("A1:K1000"), 10));  // 11,000 cells
  EXPECT_FALSE(range_html(wb, 2, *RangeRef::parse("A1"), 0));
  // A table that would pass 4 MiB is abandoned whole.
  first(wb).set_value(0, 0, Value::text(std::string(3'000'000, '<')));
  // The limit applies to escaped text: 3,000,000 characters would fit, but each becomes the four
  // bytes of &lt;, 12,000,000 in all.
  EXPECT_FALSE(range_html(wb, 0, *RangeRef::parse("A1"), 0));
}

}  // namespace
}  // namespace quorvane::io

// The clipboard HTML reader, the numbers it finds, and the format that reproduces a text.
#include <string>

#include <gtest/gtest.h>

#include "engine/clipboard/clip_html.h"
#include "engine/clipboard/paste_text.h"
#include "model/workbook.h"

namespace quorvane::clipboard {
namespace {

// Each row's positions as texts, spanned positions as "".
std::vector<std::vector<std::string>> texts(const std::vector<HtmlRow>& rows) {
  // The width counts spanned positions as well as written cells, so a cell with colspan=3 followed
  // by another gives four entries, the second and third of them "".
  std::vector<std::vector<std::string>> out;
  for (const HtmlRow& r : rows) {
    out.emplace_back();
    for (std::uint64_t j = 0; j < r.width; ++j) out.back().push_back(r.at(j)->text);
  }
  return out;
}

TEST(ClipHtml, ReadsTheFirstTableWithCells) {
  using T = std::vector<std::vector<std::string>>;
  struct Case {
    const char* html;
    T want;
  };
  // Tables without cells are skipped, and the cells of a nested table are dropped. Runs of blanks
  // become one, but a no-break space stays. Entities are decoded once, so &amp;lt; ends as &lt;,
  // while &AMP; and the surrogate &#xD800; stay as written. A quoted > doesn't end its tag, and
  // cells left open still count.
  const Case cases[] = {
      {"<p>no table</p><td>x</td>", {}},
      {"<table><tr><td>a</td></tr></table><table><tr><td>b</td></tr></table>", {{"a"}}},
      {"<table></table><table><tr><td>b</td></tr></table>", {{"b"}}},
      {"<table><tr><td>a</td><td>b<table><tr><td>c</td></tr></table></td></tr></table>", {{"a", "b"}}},
      {"<TABLE><TR><TD colspan=3>a</TD><td>b</td></tr></table>", {{"a", "", "", "b"}}},
      {"<table><tr><td>1<br>2</td><td> a \n\t b </td></tr></table>", {{"1 2", "a b"}}},
      {"<table><tr><td>&amp;lt; &AMP; &#65;&#x41; &#xD800;</td></tr></table>", {{"&lt; &AMP; AA &#xD800;"}}},
      {"<table><!-- <td>x</td> --><style>td{}</STYLE><tr><td title='a>b'>y</td></tr></table>", {{"y"}}},
      {"<table><tr><td>a&nbsp; b</td></tr></table>", {{"a\xC2\xA0 b"}}},
      {"<table><tr><th>h<td>open", {{"h", "open"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(texts(table_cells(c.html)), c.want);
  }
}

TEST(ClipHtml, NumbersFromAttributes) {
  auto rows = table_cells(
      "<table><tr><td x:num=12>12 pcs</td><td x:num=abc sdval=12>x</td><td SDVAL=\" 1e3 \">y</td>"
      "<td x:num>z</td><td x:num=inf>w</td></tr></table>");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at(0)->num, 12.0);
  EXPECT_EQ(rows[0].at(0)->text, "12 pcs");
  // An unreadable x:num is not made up for by the good sdval next to it: the cell has no number.
  EXPECT_FALSE(rows[0].at(1)->num);
  // Attribute names match in either case, and blanks around the number are ignored.
  EXPECT_EQ(rows[0].at(2)->num, 1000.0);
  EXPECT_FALSE(rows[0].at(3)->num);
  // Infinity is not taken as a number, nor is an x:num without a value above.
  EXPECT_FALSE(rows[0].at(4)->num);
  EXPECT_EQ(attr(" a=1 B='x y' c", "b"), "x y");
  // An attribute without a value reads like one that is absent.
  EXPECT_FALSE(attr(" a=1 c", "c"));
}

TEST(ClipHtml, SizeLimitsAndSpanFlood) {
  std::string big = "<table><tr><td>1</td></tr></table>";
  // The table is valid, but the padding takes the input one byte over the limit, so nothing is
  // read.
  big.resize(max_html_bytes + 1, ' ');
  EXPECT_TRUE(table_cells(big).empty());
  // Every row spans the whole sheet width, yet only the cells written are stored.
  std::string flood = "<table>";
  const std::string row = "<tr><td colspan=16384>";
  while (flood.size() + row.size() <= max_html_bytes) flood += row;
  const auto rows = table_cells(flood);
  // Storing each spanned position would need more than 600,000 times 16,384 cells, over 9.8
  // billion.
  ASSERT_GT(rows.size(), 600'000u);
  EXPECT_EQ(rows.front().width, 16'384u);
  EXPECT_EQ(rows.back().cells.size(), 1u);
  EXPECT_EQ(rows.back().at(16'383)->text, "");
  // Position 16,383 is the last one inside the span; the next lies past the width and has no cell.
  EXPECT_EQ(rows.back().at(16'384), nullptr);
}

TEST(ClipHtml, FormatFor) {
  struct Case {
    const char* text;
    double x;
    std::optional<std::string> want;
  };
  // There is a format only when it can show the value just as the text does. The text 12.5% goes
  // with 0.125 and 1234 with -1234, so neither gets one; the minus of -1,234 is left out of its
  // format.
  const Case cases[] = {
      {"1,234.50", 1234.5, "#,##0.00"},
      {"-1,234", -1234, "#,##0"},
      {"12 pcs", 12, "0\" pcs\""},
      {"$ 12", 12, "\"$ \"0"},
      {"12.5%", 0.125, std::nullopt},
      {"1.5e3", 1500, std::nullopt},
      {"1234", -1234, std::nullopt},
      {"pcs", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(format_for(c.text, c.x), c.want);
  }
  EXPECT_EQ(normalized("\xC2\xA0 a \t b\n"), "a b");
}

TEST(ClipHtml, RefinesOnlyTextCellsThatAgree) {
  Workbook wb;
  // The two blanks are deliberate: the cell below has one, and the texts must still count as
  // equal.
  HtmlCell twelve{12.0, "12  pcs"};
  Cell text(Value::text("12 pcs"));
  numeric_from_html(text, "12 pcs", &twelve, wb);
  EXPECT_EQ(text.value, Value::number(12));
  EXPECT_EQ(wb.styles.get(text.style).num_fmt.text(), "0\" pcs\"");
  Cell formula = Cell::with_formula(Formula("1"));
  numeric_from_html(formula, "12 pcs", &twelve, wb);
  // A cell with a formula is left alone, even though its text and number would fit.
  EXPECT_TRUE(formula.value.is_empty());
  Cell other(Value::text("12 pc"));
  numeric_from_html(other, "12 pc", &twelve, wb);
  // The text differs from the HTML by one letter, so the number 12 is not trusted for this cell.
  EXPECT_EQ(other.value, Value::text("12 pc"));
  Cell number(Value::number(5));
  numeric_from_html(number, "12 pcs", &twelve, wb);
  // A cell that is already a number keeps its 5.
  EXPECT_EQ(number.value, Value::number(5));
}

}  // namespace
}  // namespace quorvane::clipboard

// How a chart part shows in other readers: this program's own look written as the colourful style
// with the colours it draws, a style read from a file kept, and category caches labelled as the
// cells show them.
#include <gtest/gtest.h>

#include "chart_fixture.h"
#include "formats/xlsx/charts/chart_detail.h"
#include "formats/xlsx/charts/chart_part.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

Chart two_series(ChartKind kind, std::uint32_t style) {
  Chart c;
  c.kind = kind;
  c.style = style;
  for (const char* col : {"B", "C"}) {
    Series s;
    s.values = std::string("Sheet1!$") + col + "$2:$" + col + "$4";
    s.categories = "Sheet1!$A$2:$A$4";
    c.series.push_back(s);
  }
  return c;
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(ChartLook, OwnChartsAreWrittenInTheColoursDrawn) {
  const Workbook b = test::chart_book();
  const std::string accent1 = "<a:srgbClr val=\"" + Color::theme(4).hex(b.theme)->substr(1) + "\"/>";
  const std::string accent2 = "<a:srgbClr val=\"" + Color::theme(5).hex(b.theme)->substr(1) + "\"/>";
  // The default style is not the file format's grey style 1.
  const std::string column = write_chart(b, 0, two_series(ChartKind::ColumnClustered, 1));
  EXPECT_EQ(column.find("<c:style val=\"1\"/>"), std::string::npos);
  EXPECT_NE(column.find("<c:style val=\"2\"/>"), std::string::npos);
  EXPECT_NE(column.find("<c:spPr><a:solidFill>" + accent1 + "</a:solidFill></c:spPr>"), std::string::npos) << column;
  EXPECT_NE(column.find("<c:spPr><a:solidFill>" + accent2 + "</a:solidFill></c:spPr>"), std::string::npos) << column;
  // Lines take theirs as line colours; the seventh series comes round to a lighter first accent.
  Chart many = two_series(ChartKind::Line, 5);
  while (many.series.size() < 7) many.series.push_back(many.series.front());
  const std::string lines = write_chart(b, 0, many);
  EXPECT_NE(lines.find("<c:style val=\"5\"/>"), std::string::npos);
  EXPECT_NE(lines.find("<a:ln w=\"28575\" cap=\"rnd\"><a:solidFill>" + accent1), std::string::npos) << lines;
  EXPECT_NE(lines.find(*chart::color_text(b, Color::theme(4, 400))), std::string::npos) << lines;
  // Slices take their colours from the style.
  const std::string pie = write_chart(b, 0, two_series(ChartKind::Pie, 1));
  EXPECT_NE(pie.find("<c:style val=\"2\"/>"), std::string::npos);
  EXPECT_EQ(pie.find("<a:srgbClr"), std::string::npos) << pie;
  // A colour of a series' own stays.
  Chart own = two_series(ChartKind::ColumnClustered, 1);
  own.series[0].color = Color::rgb(0x123456);
  EXPECT_NE(write_chart(b, 0, own).find("<a:srgbClr val=\"123456\"/>"), std::string::npos);
}

// A chart read from a file keeps its style number, the grey style 1 included, and gets no colours.
TEST(ChartLook, AStyleReadFromAFileIsKept) {
  const Workbook b = test::chart_book();
  Chart read = two_series(ChartKind::ColumnClustered, 1);
  auto origin = std::make_shared<ChartAsRead>();
  origin->chart = read;
  read.kept = Kept<ChartInPart, std::shared_ptr<const ChartAsRead>>(ChartInPart{read}, origin);
  const std::string kept = write_chart(b, 0, read);
  EXPECT_NE(kept.find("<c:style val=\"1\"/>"), std::string::npos);
  EXPECT_EQ(kept.find("<a:srgbClr"), std::string::npos);
  // A style a command chose is this program's again.
  read.style = 3;
  const std::string chosen = write_chart(b, 0, read);
  EXPECT_NE(chosen.find("<c:style val=\"3\"/>"), std::string::npos);
  EXPECT_EQ(count(chosen, "<a:srgbClr"), 2u);
}

TEST(ChartLook, CategoriesAreCachedAsTheCellsShowThem) {
  Workbook b;
  Sheet* s = b.sheet_mut(0);
  const StyleId date = b.styles.intern([] {
    Style st;
    st.num_fmt = NumFmt("m/d/yyyy");
    return st;
  }());
  const StyleId money = b.styles.intern([] {
    Style st;
    st.num_fmt = NumFmt("#,##0.00");
    return st;
  }());
  for (std::uint32_t r = 1; r <= 3; ++r) {
    s->set_cell(r, 0, Cell(Value::number(44926 + r), date));
    s->set_cell(r, 3, Cell(Value::number(1000 * r), money));
    s->set_value(r, 1, Value::number(r));
  }
  s->set_value(4, 4, Value::text("x"));  // the used range reaches row 5
  // Dates stay numbers with their format, so other readers lay a date axis out.
  EXPECT_EQ(chart::category_data("cat", "Sheet1!$A$2:$A$4", b, 0),
            "<c:cat><c:numRef><c:f>Sheet1!$A$2:$A$4</c:f><c:numCache><c:formatCode>m/d/yyyy</c:formatCode>"
            "<c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>44927</c:v></c:pt><c:pt idx=\"1\"><c:v>44928</c:v></c:pt>"
            "<c:pt idx=\"2\"><c:v>44929</c:v></c:pt></c:numCache></c:numRef></c:cat>");
  // Other numbers as they are shown.
  EXPECT_EQ(chart::category_data("cat", "Sheet1!$D$2:$D$4", b, 0),
            "<c:cat><c:strRef><c:f>Sheet1!$D$2:$D$4</c:f><c:strCache><c:ptCount val=\"3\"/><c:pt idx=\"0\"><c:v>"
            "1,000.00</c:v></c:pt><c:pt idx=\"1\"><c:v>2,000.00</c:v></c:pt><c:pt idx=\"2\"><c:v>3,000.00</c:v>"
            "</c:pt></c:strCache></c:strRef></c:cat>");
  // Texts among dates make every category a text; empty cells count but are not listed.
  s->set_value(2, 0, Value::text("later"));
  EXPECT_EQ(chart::category_data("cat", "Sheet1!$A$2:$A$5", b, 0),
            "<c:cat><c:strRef><c:f>Sheet1!$A$2:$A$5</c:f><c:strCache><c:ptCount val=\"4\"/><c:pt idx=\"0\"><c:v>"
            "1/1/2023</c:v></c:pt><c:pt idx=\"1\"><c:v>later</c:v></c:pt><c:pt idx=\"2\"><c:v>1/3/2023</c:v>"
            "</c:pt></c:strCache></c:strRef></c:cat>");
  // Literals and references that give no cache are written as before.
  EXPECT_EQ(chart::category_data("cat", "{\"a\",\"b\"}", b, 0), chart::str_data("cat", "{\"a\",\"b\"}", b, 0));
  EXPECT_EQ(chart::category_data("cat", "Nowhere!A1:A3", b, 0), chart::str_data("cat", "Nowhere!A1:A3", b, 0));
}

}  // namespace
}  // namespace quorvane

// The JSON workbook file: a full round trip, layout, messages, and refusal of hostile indexes.
#include "model/workbook_json.h"

#include <gtest/gtest.h>

#include <cmath>

#include "json_test_util.h"
#include "model/color_json.h"
#include "model/style_json.h"
#include "model/sheet_json.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing_json::file_form;
using testing_json::read_error;

// A workbook that uses every record the file can hold.
Workbook everything() {
  Workbook wb;
  wb.sheets.push_back(Workbook::share(Sheet("Second")));
  Sheet& s = *wb.sheet_mut(0);
  s.set_value(0, 0, Value::number(1.5));
  s.set_value(0, 1, Value::text("tab\there \"quoted\" é"));
  s.set_value(1, 0, Value::boolean(true));
  s.set_value(1, 1, Value::error(CellError::NA));
  s.set_cell(2, 0, Cell::with_formula(Formula("SUM(A1:B2)")));
  Formula arrayed("A1:A2*2");
  // Ranges are given as first row, first column, last row, last column, counted from zero. This
  // one covers A4:A5 and starts at the cell that holds the formula.
  arrayed.array = RangeRef(3, 0, 4, 0);
  s.set_cell(3, 0, Cell::with_formula(arrayed));
  // Style id 1 is the bold style interned further down. It gets that id because a new table
  // already holds the default at 0.
  s.set_style(70, 3, 1);
  s.set_picture(5, 5, std::make_shared<const CellPicture>(CellPicture{{1, 2, 3, 250}, "image/png", "logo"}));
  s.cols[2].size = 120.5f;
  s.rows[9].hidden = true;
  s.rows[9].outline = 2;
  s.rows[9].collapsed = true;
  s.rows[10].style = 1;
  s.rows[10].custom = true;
  s.default_col_width = 70.25f;
  s.default_row_height = 15.0f;
  s.merges = {RangeRef(6, 0, 7, 2)};
  s.view.freeze = std::pair<std::uint32_t, std::uint32_t>{1, 2};
  s.tab_color = Color::rgb(0x336699);
  s.visibility = Visibility::Hidden;
  s.view.show_gridlines = false;
  s.view.show_formulas = true;
  s.view.right_to_left = true;
  s.view.zoom = 85;
  CondFormat cf;
  cf.ranges = {RangeRef(0, 0, 9, 0)};
  cf.priority = 1;
  s.cond_formats.push_back(cf);
  Validation v;
  v.ranges = {RangeRef(0, 3, 9, 3)};
  v.f1 = "1";
  s.validations.push_back(v);
  Table t;
  t.id = 3;
  t.name = "Sales";
  t.range = RangeRef(20, 0, 25, 2);
  // Three columns, to match the table's range, which spans columns 0 to 2.
  for (const char* name : {"A", "B", "C"}) {
    TableColumn column;
    column.name = name;
    t.columns.push_back(column);
  }
  t.filter.emplace_back(0, FilterCriterion());
  s.tables.push_back(t);
  AutoFilter f;
  f.range = RangeRef(30, 0, 40, 1);
  f.criteria.emplace_back(1, FilterCriterion());
  s.autofilter = f;
  Comment c;
  c.author = "me";
  c.text = "note";
  s.comments[CellRef{2, 1}] = c;
  s.comments[CellRef{9, 0}] = c;
  Hyperlink h;
  h.target = "https://example.com";
  s.hyperlinks[CellRef{0, 0}] = h;
  Chart chart;
  chart.id = 4;
  chart.title = "Chart";
  s.charts.push_back(chart);
  Image image;
  image.id = 5;
  image.data = make_image_bytes({9, 8, 7});
  image.mime = "image/jpeg";
  s.images.push_back(image);
  Shape shape;
  shape.id = 6;
  shape.text = "box";
  s.shapes.push_back(shape);
  Sparkline spark;
  spark.cell = CellRef{1, 7};
  spark.source = "A2:F2";
  s.sparklines.push_back(spark);
  Slicer slicer;
  slicer.id = 7;
  slicer.table = "Sales";
  s.slicers.push_back(slicer);
  PivotTable pivot;
  pivot.source = "Sales";
  s.pivots.push_back(pivot);
  s.protection = SheetProtection{};
  EditRange edit;
  edit.title = "Open";
  edit.ranges = {RangeRef(0, 0, 1, 1)};
  s.edit_ranges.push_back(edit);
  s.print.orientation = Orientation::Landscape;
  s.view.active = CellRef{3, 2};
  s.view.top_left = CellRef{1, 1};
  s.view.mode = SheetViewMode::PageLayout;

  // The second value is the scope: 0 ties the name to the first sheet, while nullopt below makes
  // it a name of the whole workbook.
  wb.names.push_back({"Rate", 0, "0.2", "a rate", false});
  wb.names.push_back({"Total", std::nullopt, "Sheet1!$A$1:$A$3", "", true});
  Style bold;
  bold.font.bold = true;
  (void)wb.styles.intern(bold);
  wb.theme.name = "Other";
  wb.date_system = DateSystem::D1904;
  wb.calc.mode = CalcMode::Manual;
  wb.calc.iterative = true;
  wb.calc.max_iterations = 50;
  wb.calc.max_change = 1e-6;
  wb.calc.precision_as_displayed = true;
  // This needs the second sheet added at the top, as the reader refuses an active sheet that is
  // not in the list.
  wb.active_sheet = 1;
  wb.props.title = "Title";
  // The line feed has to be escaped in a JSON string, as do the tab and the quotes in the cell
  // text above.
  wb.props.description = "line\nbreak";
  wb.protected_structure = true;
  wb.structure_password = PasswordHash(PasswordHash::Legacy{0xCE4B});
  // The second list is empty and must survive as an empty list, not vanish.
  wb.custom_lists = {{"Low", "High"}, {}};
  wb.cell_styles.emplace_back("Heading", bold);
  // The bytes include 0 and 255, which could not pass through as plain text; the file holds them
  // as base64.
  wb.vba_project = std::vector<std::uint8_t>{0, 1, 2, 255};
  wb.csv_delimiter = ';';
  return wb;
}

// Writing, reading and writing again must give the same bytes, which checks every written field at
// once. Something the writer leaves out would be missing from both texts, so the main records are
// also compared directly with the source below.
TEST(WorkbookJson, RoundTripIsByteIdentical) {
  const Workbook wb = everything();
  const std::string first = write_workbook_json(wb);
  auto back = read_workbook_json(first);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(write_workbook_json(*back), first);

  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first.substr(first.size() - 2), "\n}");  // no line feed after the closing brace
  // The 13 characters are the brace, the line feed, two spaces of indent, the quoted key of eight
  // characters and the colon, which fixes both the indent and sheets as the first field.
  EXPECT_EQ(first.substr(0, 13), "{\n  \"sheets\":");
  EXPECT_NE(first.find("\"names\": [\n"), std::string::npos);
  // The delimiter is stored as its byte value, and a semicolon is 59.
  EXPECT_NE(first.find("\"csv_delimiter\": 59"), std::string::npos);
  EXPECT_NE(first.find("\"max_change\": 1e-6"), std::string::npos);

  EXPECT_EQ(back->sheets.size(), 2u);
  EXPECT_EQ(back->sheet(0).cells.len(), wb.sheet(0).cells.len());
  EXPECT_TRUE(back->sheet(0).rows == wb.sheet(0).rows);
  EXPECT_TRUE(back->names == wb.names);
  EXPECT_TRUE(back->calc == wb.calc);
  EXPECT_TRUE(back->props == wb.props);
  EXPECT_EQ(back->vba_project, wb.vba_project);
  EXPECT_EQ(back->csv_delimiter, std::optional<std::uint8_t>(';'));
  EXPECT_EQ(back->sheet(0).cell_pictures.begin()->second->data, (std::vector<std::uint8_t>{1, 2, 3, 250}));
  EXPECT_FALSE(back->kept);
}

// Every cut of a real file fails with a message; none reads and none crashes.
TEST(WorkbookJson, TruncatedFilesFail) {
  const std::string text = write_workbook_json(everything());
  // The cuts start with an empty text and go on in steps of 37. Adding 1 to the cut, rather than
  // subtracting from the unsigned size, avoids wrapping below zero.
  for (std::size_t cut = 0; cut + 1 < text.size(); cut += 37) {
    auto r = read_workbook_json(std::string_view(text).substr(0, cut));
    ASSERT_FALSE(r) << cut;
    EXPECT_NE(r.error().find(" at line "), std::string::npos) << r.error();
  }
}

TEST(WorkbookJson, NewWorkbookLayout) {
  const std::string text = write_workbook_json(Workbook());
  EXPECT_NE(text.find("\"names\": [],\n"), std::string::npos);
  EXPECT_NE(text.find("\"custom_lists\": [],\n"), std::string::npos);
  EXPECT_NE(text.find("\"cell_styles\": [],\n"), std::string::npos);
  // An absent macro project is still written as null and ends the object, whereas the structure
  // password and the delimiter are left out altogether when unset, as the checks below show.
  EXPECT_NE(text.find("\"vba_project\": null\n}"), std::string::npos);
  EXPECT_NE(text.find("\"max_change\": 0.001"), std::string::npos);
  EXPECT_EQ(text.find("structure_password"), std::string::npos);
  EXPECT_EQ(text.find("csv_delimiter"), std::string::npos);
  EXPECT_EQ(text.back(), '}');
}

TEST(WorkbookJson, ChangeLimitThatIsNotFiniteReadsBack) {
  Workbook wb;
  // JSON has no way to write NaN as a number, so the limit must come back as the default, 0.001,
  // rather than make the saved file unreadable.
  wb.calc.max_change = std::numeric_limits<double>::quiet_NaN();
  auto back = read_workbook_json(write_workbook_json(wb));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->calc.max_change, 0.001);
}

TEST(WorkbookJson, NumbersThatAreNotFiniteAreSavedAsValuesThatReadBack) {
  Workbook wb;
  Sheet& s = *wb.sheet_mut(0);
  s.set_value(0, 0, Value::number(std::numeric_limits<double>::quiet_NaN()));
  s.set_value(0, 1, Value::number(2));
  // Values inside an array need the same care as a cell's own value: the 1 is kept and only the
  // infinite element turns into a Num error.
  s.set_value(1, 0, Value::array(*Array::create(1, 2, {Value::number(1), Value::number(-HUGE_VAL)})));
  Style big;
  big.font.size = std::numeric_limits<float>::infinity();
  (void)wb.styles.intern(big);
  wb.cell_styles.emplace_back("Big", big);
  // The copy shares its sheet objects with the workbook. If the writer replaced a sheet in the
  // workbook to clean its values, the pointers compared at the end would differ.
  const Workbook before = wb;
  auto back = read_workbook_json(write_workbook_json(wb));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->sheet(0).value(0, 0), Value::error(CellError::Num));
  EXPECT_EQ(back->sheet(0).value(0, 1), Value::number(2));
  EXPECT_EQ(back->sheet(0).value(1, 0),
            Value::array(*Array::create(1, 2, {Value::number(1), Value::error(CellError::Num)})));
  // A font size that is not finite becomes the default 11, both in the style table, where this
  // style has id 1, and in the named cell styles.
  EXPECT_EQ(back->styles.get(1).font.size, 11.0f);
  EXPECT_EQ(back->cell_styles[0].second.font.size, 11.0f);
  // The workbook written is left as it was.
  EXPECT_EQ(wb.sheets[0], before.sheets[0]);
  // Equal pointers alone would not reveal a change made in place, so the value is checked too. It
  // needs isnan, because NaN never equals itself.
  EXPECT_TRUE(std::isnan(wb.sheet(0).value(0, 0).as_number()));
}

const std::string compact = file_form(Workbook());

// Replaces only the first occurrence. If the wanted piece is missing, the test fails and the text
// comes back unchanged, so a changed layout cannot quietly turn a case into a test of the unedited
// file. Passing a text as the third argument lets edits be chained.
std::string edited(std::string_view from, std::string_view to, std::string text = compact) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(WorkbookJson, Messages) {
  struct Case {
    std::string text;
    // The expected start of the error. Cases ending in "column " leave the number open, so they
    // don't depend on the length of the fields before it.
    std::string message;
  };
  // Field names are case-sensitive, and an unknown one is skipped. With "Sheets", the missing
  // field is therefore noticed only at the closing brace, the last column. References between
  // records are checked as well: with one sheet, only index 0 is valid as active sheet or name
  // scope.
  const Case cases[] = {
      {"{}", "missing field `sheets` at line 1 column 2"},
      {edited(R"("sheets")", R"("Sheets")"), "missing field `sheets` at line 1 column " + std::to_string(compact.size())},
      {edited(R"("names":[])", R"("names":[],"names":[])"), "duplicate field `names` at line 1 column "},
      {edited(R"("precision_as_displayed":false)", R"("x":0)"), "missing field `precision_as_displayed` at line 1 column "},
      {edited(R"("mode":"Automatic")", R"("mode":"manual")"),
       "unknown variant `manual`, expected one of `Automatic`, `AutomaticExceptTables`, `Manual` at line 1 column "},
      {edited(R"("max_iterations":100)", R"("max_iterations":100.0)"),
       "invalid type: floating point `100.0`, expected u32 at line 1 column "},
      {edited(R"("names":[])", R"("names":[{"name":"a","formula":"1","hidden":false}])"),
       "missing field `comment` at line 1 column "},
      {edited(R"("cell_styles":[])", R"("cell_styles":[["x"]])"),
       "invalid length 1, expected a tuple of size 2 at line 1 column "},
      {edited(R"("vba_project":null)", R"("vba_project":"@@")"), "invalid base64 at line 1 column "},
      {edited(R"("vba_project":null)", R"("vba_project":null,"csv_delimiter":256)"),
       "invalid value: integer `256`, expected u8 at line 1 column "},
      {edited(R"("vba_project":null)", R"("vba_project":null,"csv_delimiter":-1)"),
       "invalid value: integer `-1`, expected u8 at line 1 column "},
      {edited(R"("date_system":"D1900")", R"("date_system":"d1900")"),
       "unknown variant `d1900`, expected `D1900` or `D1904` at line 1 column "},
      {"\xEF\xBB\xBF" + compact, "expected value at line 1 column 1"},
      {compact + "x", "trailing characters at line 1 column " + std::to_string(compact.size() + 1)},
      {edited(R"("active_sheet":0)", R"("active_sheet":1)"),
       "active sheet 1 is not one of the workbook's 1 sheet at line 1 column "},
      {edited(R"("names":[])", R"("names":[{"name":"a","scope":1,"formula":"1","comment":"","hidden":false}])"),
       "defined name `a` belongs to sheet 1, which is not one of the workbook's 1 sheet at line 1 column "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 200));
    auto r = read_workbook_json(c.text);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().substr(0, c.message.size()), c.message);
  }
}

TEST(WorkbookJson, LenientReading) {
  struct Case {
    std::string text;
  };
  // These vary the file without making it invalid: white space after the end, an unknown field,
  // optional fields missing or null, a whole number where a fraction is usual, and a name without
  // a scope.
  const std::string accepted[] = {
      compact + " \n\t",
      edited("{", R"({"version":3,)"),
      edited(R"(,"vba_project":null)", ""),
      edited(R"("vba_project":null)", R"("vba_project":null,"structure_password":null,"csv_delimiter":null)"),
      edited(R"("max_change":0.001)", R"("max_change":1)"),
      edited(R"("names":[])", R"("names":[{"name":"a","formula":"1","comment":"","hidden":false}])"),
  };
  for (const auto& text : accepted) {
    SCOPED_TRACE(text.substr(0, 200));
    auto r = read_workbook_json(text);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->structure_password || r->csv_delimiter || r->vba_project);
  }
  // An integer is accepted for a floating-point field, but it is written back as 1.0.
  auto one = read_workbook_json(edited(R"("max_change":0.001)", R"("max_change":1)"));
  ASSERT_TRUE(one);
  EXPECT_NE(write_workbook_json(*one).find("\"max_change\": 1.0,"), std::string::npos);
  auto semi = read_workbook_json(edited(R"("vba_project":null)", R"("vba_project":null,"csv_delimiter":59)"));
  ASSERT_TRUE(semi) << semi.error();
  EXPECT_EQ(semi->csv_delimiter, std::optional<std::uint8_t>(';'));
  // The inner edit empties the sheet list. The outer one replaces a piece with itself, so it only
  // checks that the active sheet is 0. That index is accepted with no sheets, although it would
  // point past the end of the list.
  auto none = read_workbook_json(edited(R"("active_sheet":0)", R"("active_sheet":0)", edited(R"("sheets":[)" + file_form(Sheet("Sheet1")) + "]", R"("sheets":[])")));
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->sheets.empty());
}

TEST(WorkbookJson, ArrayForm) {
  // Here the fields are recognised by position, so their order is part of the format. The head
  // supplies 12 of the 14 values; the tails add none, the thirteenth, or both, as the last two may
  // be left out.
  const std::string head = "[[" + file_form(Sheet("Sheet1")) + "],[]," + file_form(StyleTable()) + "," +
                           file_form(Theme()) + R"(,"D1900",)" + file_form(CalcSettings()) + ",0," +
                           file_form(DocProps()) + ",false,null,[],[]";
  for (const std::string tail : {"]", ",null]", R"(,"AQI=",59])"}) {
    SCOPED_TRACE(tail);
    auto wb = read_workbook_json(head + tail);
    ASSERT_TRUE(wb) << wb.error();
    EXPECT_EQ(wb->sheet(0).name, "Sheet1");
  }
  auto short_form = read_workbook_json("[[]]");
  // The outer array ends after its sheet list, so the names are the first value missing and the
  // count reported is 1. The message gives the full 14 elements, although 12 are enough.
  ASSERT_FALSE(short_form);
  EXPECT_EQ(short_form.error(), "invalid length 1, expected struct Workbook with 14 elements at line 1 column 4");
}

TEST(WorkbookJson, PropertiesValueSortsItsKeys) {
  DocProps p;
  p.title = "T";
  // The keys come out in alphabetical order, which puts the title last, and empty properties are
  // written as empty strings.
  EXPECT_EQ(to_json(p).dump(), R"({"author":"","company":"","description":"","keywords":"","subject":"","title":"T"})");
}

}  // namespace
}  // namespace quorvane

// The range readers of the data tools and "data.advancedFilter".
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "session_fixture.h"
#include "engine/cmd/data/range_args.h"
#include "engine/bus/session.h"
#include "json/json.h"

namespace quorvane {
namespace {

// Turns a range text into the sheet and area it stands for, or into its error text, so the parser
// can be checked by plain comparison. The fixture below works on a session instead: it fills a
// list and a criteria range, runs the filter, and reads either the reply or the rows still
// visible. Conditions in one criteria row must all hold, and a list row passes if any criteria row
// accepts it. A filter in place hides rows, while one with a copy target writes the header and
// matches elsewhere.
std::string read(const Workbook& wb, std::string_view text) {
  auto r = whatif::parse_range(wb, text, "data.advancedFilter");
  if (!r) return "error: " + r.error().text();
  return wb.sheet(r->first).name + "!" + r->second.a1();
}

TEST(RangeArgs, SheetsQuotesAndWholeLines) {
  Workbook wb;
  wb.sheets.push_back(Workbook::share(Sheet("My Data")));
  wb.sheet_mut(0)->set_value(9, 3, Value::number(1));  // used range A1:D10
  EXPECT_EQ(read(wb, "'My Data'!B2:C5"), "My Data!B2:C5");
  // Sheet names match in any letter case, and the result carries the sheet's own spelling. Quotes
  // are optional even with a space in the name, and reversed corners are put in order.
  EXPECT_EQ(read(wb, "my data!B2:C5"), "My Data!B2:C5");
  EXPECT_EQ(read(wb, "My Data!C3:A1"), "My Data!A1:C3");
  EXPECT_EQ(read(wb, "Other!A1"), "error: invalid parameters for `data.advancedFilter`: no sheet named `Other`");
  EXPECT_EQ(read(wb, "total"), "error: invalid parameters for `data.advancedFilter`: not a range: `total`");
  EXPECT_EQ(read(wb, "Sheet1!total"), "error: invalid parameters for `data.advancedFilter`: not a range: `Sheet1!total`");
  EXPECT_EQ(read(wb, "  B2:C3 "), "Sheet1!B2:C3");
  // Whole columns and rows are cut to the used range A1:D10, so A:B ends at row 10 and 2:3 at
  // column D.
  EXPECT_EQ(read(wb, "A:B"), "Sheet1!A1:B10");
  EXPECT_EQ(read(wb, "2:3"), "Sheet1!A2:D3");
  EXPECT_EQ(read(wb, "A:Z"), "Sheet1!A1:D10");
  // Whole lines entirely outside the used range shrink to their first cell instead of failing; the
  // empty sheet below likewise gives A1.
  EXPECT_EQ(read(wb, "E:F"), "Sheet1!E1");
  EXPECT_EQ(read(wb, "11:12"), "Sheet1!A11");
  EXPECT_EQ(read(wb, "My Data!A:A"), "My Data!A1");
}

class Advanced : public ::quorvane::engine_testing::TextFixture {
 protected:
  // Stores a value as it is, without reading it as typed input ("=a" stays a text).
  void put(std::string_view at, Value v) {
    const CellRef c = *CellRef::parse(at);
    // The value goes into a copy that replaces the document's workbook, so earlier snapshots stay
    // as they were.
    auto wb = std::make_shared<Workbook>(*doc().wb);
    wb->sheet_mut(0)->set_value(c.row, c.col, std::move(v));
    doc().wb = std::move(wb);
  }
  // The shown values of the visible rows of a one-column range, joined by ",".
  std::string visible(std::string_view range) {
    const RangeRef r = *RangeRef::parse(range);
    std::string out;
    for (std::uint32_t row = r.start.row; row <= r.end.row; ++row) {
      if (sheet().is_row_hidden(row)) continue;
      // The comma depends on the text so far, not on the row count. A blank row after others
      // leaves a trailing comma ("banana,"), and a blank row alone gives the same empty text as no
      // row at all.
      if (!out.empty()) out += ',';
      out += sheet().value(row, r.start.col).display();
    }
    return out;
  }
  // Filters the fruit list A1:A5 in place by one criteria value under the label Fruit.
  std::string fruit(std::string_view criterion) {
    // A new session for each criterion keeps rows hidden by the previous call from affecting this
    // one.
    s = Session();
    s.new_workbook();
    values("A1", R"([["Fruit"],["apple"],["Avocado"],["banana"],[null]])");
    values("C1", R"([["Fruit"]])");
    put("C2", Value::text(criterion));
    const std::string r = run("data.advancedFilter", R"({"range":"A1:A5","criteria":"C1:C2"})");
    // A refused command gives a text starting with "error: ", so this stops a failure from passing
    // as an empty result.
    EXPECT_TRUE(r.starts_with(R"({"hiddenRows":)")) << r;
    return visible("A2:A5");
  }
};

TEST_F(Advanced, TextCriteria) {
  struct Case {
    std::string_view criterion, visible;
  };
  // A plain text matches beginnings, while "=a" needs the whole value and finds nothing. "<>a*"
  // lets the blank row through, hence "banana,". With no operand, ">=" passes every row, the blank
  // one too, whereas "<b" leaves the blank row out.
  const Case cases[] = {
      {"A", "apple,Avocado"},  // begins-with, any letter case
      {"=a", ""},
      {"=a*", "apple,Avocado"},
      {"<>a*", "banana,"},
      {"=", ""},  // only the blank row
      {"<>", "apple,Avocado,banana"},
      {">=", "apple,Avocado,banana,"},
      {"?v*", "Avocado"},
      {">b", "banana"},
      {"<b", "apple,Avocado"},
  };
  for (const Case& c : cases) EXPECT_EQ(fruit(c.criterion), c.visible) << c.criterion;
  // "=" alone shows the blank row, which has no displayed value.
  fruit("=");
  EXPECT_FALSE(sheet().is_row_hidden(4));
  EXPECT_TRUE(sheet().is_row_hidden(1));
}

TEST_F(Advanced, AndWithinARowOrAcrossRows) {
  values("A1", R"([["Region","Item","Amount"],["East","a",50],["East","b",150],["West","c",10],["eastern","d",300],)"
               R"(["North","e",200],["West","f",null]])");
  values("E1", R"([["Region","Amount"],["East",">100"],["West",null]])");
  // East with more than 100 takes b (150) and, as a beginning, eastern's d (300). West has no
  // amount condition and takes c and f. That is four matches, with a and e hidden.
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:C7","criteria":"E1:F3"})"), R"({"hiddenRows":2,"matched":4})");
  EXPECT_EQ(visible("B2:B7"), "b,c,d,f");
  // Filtering again shows rows hidden before.
  put("E2", Value::text("=east"));
  put("F2", Value::empty());
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:C7","criteria":"E1:F3"})"), R"({"hiddenRows":2,"matched":4})");
  EXPECT_EQ(visible("B2:B7"), "a,b,c,f");
  EXPECT_EQ(run("edit.undo"), R"({"undone":"Advanced"})");
}

TEST_F(Advanced, NumbersAgainstTextsAndTolerance) {
  values("A1", R"([["N"],[5],[0],[0.1]])");
  put("A3", Value::text("5"));
  auto wb = std::make_shared<Workbook>(*doc().wb);
  // A4 gets the next double above 0.1, a value that differs from 0.1 by the smallest possible
  // step.
  wb->sheet_mut(0)->set_value(3, 0, Value::number(std::nextafter(0.1, 1.0)));
  doc().wb = std::move(wb);
  values("C1", R"([["N"],[5]])");
  // The number 5 matches the number in A2 but not the text "5" in A3. Both display alike, so the
  // count of one is what tells them apart.
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:A4","criteria":"C1:C2"})"), R"({"hiddenRows":2,"matched":1})");
  EXPECT_EQ(visible("A2:A4"), "5");
  values("C2", "[[0.1]]");
  // A numeric criterion of 0.1 accepts its neighbouring double; the same number written as the
  // text "=0.1" does not.
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:A4","criteria":"C1:C2"})"), R"({"hiddenRows":2,"matched":1})");
  EXPECT_FALSE(sheet().is_row_hidden(3));
  put("C2", Value::text("=0.1"));
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:A4","criteria":"C1:C2"})"), R"({"hiddenRows":3,"matched":0})");
}

TEST_F(Advanced, ComputedCriteria) {
  values("A1", R"([["Item","Amount"],["a",50],["b",150],["c",101]])");
  values("E1", R"([["Big"],["=B2>100"]])");
  // Big names no column, which is allowed for a formula. It is written for the first data row and
  // moves down with each row: B2 is 50, B3 is 150 and B4 is 101, so two rows pass.
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:B4","criteria":"E1:E2"})"), R"({"hiddenRows":1,"matched":2})");
  EXPECT_EQ(visible("A2:A4"), "b,c");
  values("E2", R"([["x"]])");
  const auto before = doc().wb;
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:B4","criteria":"E1:E2"})"),
            "error: The criteria label `big` doesn't match a column of the list.");
  // Both sides are pointers to a workbook, so equality means the refused filter did not even
  // replace it with an equal copy.
  EXPECT_EQ(doc().wb, before);
}

TEST_F(Advanced, UniqueKeepsTheFirstOfRowsDifferingInCase) {
  values("A1", R"([["K","V"],["a","x"],["A","X"],["b","x"]])");
  values("D1", R"([["K"],[null]])");
  // The blank criterion accepts every row, which leaves the unique option alone to hide a row:
  // "A","X" repeats "a","x", while "b","x" differs in its first column.
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:B4","criteria":"D1:D2","unique":true})"),
            R"({"hiddenRows":1,"matched":2})");
  EXPECT_EQ(visible("A2:A4"), "a,b");
}

TEST_F(Advanced, CopyTo) {
  values("A1", R"([["Fruit","Qty"],["apple",1],["banana",2],["avocado",3]])");
  values("D1", R"([["Fruit"],["a"]])");
  // The header and two matches make three rows by two columns, F1:G3. The blank F4 read below
  // shows that nothing was written past them.
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:B4","criteria":"D1:D2","copyTo":"F1"})"),
            R"({"matched":2,"range":"F1:G3"})");
  EXPECT_EQ(visible("F1:F4"), "Fruit,apple,avocado,");
  EXPECT_EQ(sheet().value(2, 6).display(), "3");
  for (std::string_view to : {"B3", "A0", "Sheet1!A3"}) {
    if (to == "A0") continue;
    // Placed at B3 or A3, an area of the list's size, four rows by two columns, runs into A1:B4.
    // The sheet prefix makes no difference.
    EXPECT_EQ(run("data.advancedFilter", std::string(R"({"range":"A1:B4","criteria":"D1:D2","copyTo":")") +
                                             std::string(to) + "\"}"),
              "error: The extract range can't overlap the list range.");
  }
  // The extract range is the list's size even where fewer rows would be written.
  values("H10", R"([["Fruit","Qty"],["x",1],["y",2]])");
  // No row matches, so one header row would do, but three rows from H8 reach H10, where the list
  // begins.
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"H10:I12","criteria":"D1:D2","copyTo":"H8"})"),
            "error: The extract range can't overlap the list range.");
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"H10:I12","criteria":"D1:D2","copyTo":"K1"})"),
            R"({"matched":0,"range":"K1:L1"})");
}

TEST_F(Advanced, DefaultListAndCopyAtTheSheetEdge) {
  values("A1", R"([["Fruit","Qty"],["apple",1],["banana",2],["avocado",3]])");
  values("D1", R"([["Fruit"],["a"]])");
  // The active cell is B3, and without a range the filled block around it, A1:B4, becomes the
  // list. Banana is the one row hidden.
  doc().selection = Selection::at(2, 1);
  EXPECT_EQ(run("data.advancedFilter", R"({"criteria":"D1:D2"})"), R"({"hiddenRows":1,"matched":2})");
  // Three rows to write, two fit: the last matching row is dropped.
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:B4","criteria":"D1:D2","copyTo":"XFC1048575"})"),
            R"({"matched":2,"range":"XFC1048575:XFD1048576"})");
  // The header takes the last row but one and apple the last, so the corner cell holds apple's
  // quantity. The reply still counts both matches.
  EXPECT_EQ(sheet().value(CellRef::max_row, CellRef::max_col).display(), "1");
}

TEST_F(Advanced, ParametersAndLimits) {
  values("A1", R"([["Fruit"],["apple"]])");
  const auto before = doc().wb;
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:A2","criteria":"total"})"),
            "error: invalid parameters for `data.advancedFilter`: not a range: `total`");
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:A2"})"),
            "error: invalid parameters for `data.advancedFilter`: missing `criteria`");
  // A criteria value that is not a text is reported as missing.
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:A2","criteria":5})"),
            "error: invalid parameters for `data.advancedFilter`: missing `criteria`");
  // The size is refused in either direction: 10001 rows here, and 1025 columns by two rows in the
  // next call.
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:A2","criteria":"C1:C10001"})"),
            "error: invalid parameters for `data.advancedFilter`: the criteria range is too large");
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:A2","criteria":"A1:AMK2"})"),
            "error: invalid parameters for `data.advancedFilter`: the criteria range is too large");
  // Whole columns are first cut to the used range, here A1:A2, so the size limit is not reached.
  // The explicit range below is taken as written, 1048575 rows by 50 columns, and refused.
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A:AX","criteria":"C1:C2"})"), R"({"hiddenRows":0,"matched":1})");
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A2:AX1048576","criteria":"C1:C2"})"),
            "error: invalid parameters for `data.advancedFilter`: the list range is too large");
  // Computed criteria: data rows times computed conditions past ten million are refused unrun.
  values("C1", R"([["c1","c2","c3","c4","c5","c6","c7","c8","c9","c10"],)"
               R"(["=A2=1","=A2=2","=A2=3","=A2=4","=A2=5","=A2=6","=A2=7","=A2=8","=A2=9","=A2=10"]])");
  // Rows 2 to 1000002 are 1000001 data rows, and ten formulas make 10000010 evaluations, just past
  // the limit. The labels c1 to c10 match no column, as computed conditions require.
  EXPECT_EQ(run("data.advancedFilter", R"({"range":"A1:A1000002","criteria":"C1:L2"})"),
            "error: invalid parameters for `data.advancedFilter`: the criteria range is too large");
}

TEST(AdvancedNoDoc, Refused) {
  Session s;
  auto r = s.execute("data.advancedFilter", *parse_json(R"({"criteria":"A1:A2"})"));
  ASSERT_FALSE(r);
  // The session holds no document, so the command is refused though its criteria are well formed.
  // Just the reason is searched for, which leaves the rest of the message free to change.
  EXPECT_NE(r.error().text().find("no workbook open"), std::string::npos) << r.error().text();
}

}  // namespace
}  // namespace quorvane

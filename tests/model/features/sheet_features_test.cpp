// The feature members of a sheet's JSON object: every kind together, and the keys that may be missing.
#include "model/features/sheet_features.h"

#include <gtest/gtest.h>

#include "feature_test_util.h"

namespace quorvane {
namespace {

using namespace testing_json;

// Fills a sheet's features and checks their JSON form in both directions. one_of_each puts one
// entry into each of many lists, maps and optionals, and the shared helpers take that value
// through both writers and the reader. The other tests compare two copies of it, pin the start of
// the text for a default SheetFeatures, and rename or break keys in a minimal text to see which
// may be absent and which error results.
SheetFeatures one_of_each() {
  SheetFeatures f;
  f.cond_formats.push_back({{RangeRef(0, 0, 4, 0)}, CfRule::Duplicate{}, 1, false});
  Validation v;
  v.ranges = {RangeRef(0, 1, 9, 1)};
  v.kind = ValidationKind::List;
  v.f1 = "Yes,No";
  f.validations.push_back(v);
  Table t;
  t.id = 1;
  t.name = "T";
  t.range = RangeRef(0, 3, 5, 4);
  // The range covers columns 3 and 4, so the table gets two columns to match its width.
  t.columns.resize(2);
  t.columns[0].name = "A";
  t.columns[1].name = "B";
  f.tables.push_back(t);
  f.autofilter = AutoFilter{RangeRef(0, 3, 5, 4), {{0, FilterCriterion::Values{{"x"}, false}}}};
  f.comments[CellRef{1, 1}] = Comment{"Ann", "Note", {}, false, false, true, {}};
  // Column 26, counted from zero, is AA, the first column whose name takes two letters.
  f.hyperlinks[CellRef{0, 26}] = Hyperlink{"https://example.com", "Site"};
  Chart c;
  c.id = 2;
  c.series = {Series{std::nullopt, std::nullopt, "Sheet1!$A$1:$A$3", std::nullopt, std::nullopt, false, std::nullopt,
                     false, {}}};
  f.charts.push_back(c);
  f.images.push_back(Image{3, Anchor{}, make_image_bytes({1, 2, 3}), "image/png", ""});
  f.shapes.push_back(Shape{4, ShapeKind::Ellipse, Anchor{}, Color::rgb(1), Color::auto_(), "", ShapeFormat{}});
  f.sparklines.push_back(Sparkline{CellRef{0, 9}, "A1:A3", SparklineKind::Line, Color::theme(4, 0), false});
  f.slicers.push_back(Slicer{5, "T", "A", "A", Anchor{}, std::nullopt, 1});
  f.pivots.push_back(PivotTable::defaults());
  f.protection = SheetProtection{};
  f.edit_ranges.push_back(EditRange{"Open", {RangeRef(2, 2, 3, 3)}, std::nullopt, std::nullopt});
  f.print.margins = {1, 1, 0.75f, 0.75f, 0.5f, 0.5f};  // exact in 32 bits, so both forms print alike
  return f;
}

TEST(SheetFeaturesJson, EveryKindRoundTripsAndWritersAgree) {
  const SheetFeatures f = one_of_each();
  expect_round_trip(f);
  expect_value_form_agrees(f);
  // A default value goes through as well, which covers the empty lists and the absent optionals
  // that one_of_each fills.
  expect_round_trip(SheetFeatures{});
}

TEST(SheetFeaturesJson, CopiesShareImageBytes) {
  const SheetFeatures a = one_of_each();
  const SheetFeatures b = a;
  // The addresses are compared, not the bytes: a copy that duplicated the image data would fail
  // here even with equal contents.
  EXPECT_EQ(a.images[0].data.get(), b.images[0].data.get());
  EXPECT_EQ(a, b);
}

TEST(SheetFeaturesJson, EmptySheetForm) {
  const std::string expected_start =
            R"({"cond_formats":[],"validations":[],"tables":[],"autofilter":null,"comments":{},"hyperlinks":{},)"
            R"("charts":[],"images":[],"shapes":[],"sparklines":[],"slicers":[],"pivots":[],"protection":null,)"
            R"("print":{"orientation")";
  // Only the start is compared, so the values inside print are not pinned here. The empty
  // edit_ranges has no key between protection and print.
  EXPECT_EQ(file_form(SheetFeatures{}).substr(0, expected_start.size()), expected_start);
}

TEST(SheetFeaturesJson, KeysThatMayBeMissing) {
  // The print settings come from the writer itself, so the minimal text holds a complete print
  // object without spelling out its keys.
  const std::string print = file_form(PrintSettings{});
  // Autofilter, slicers and edit_ranges are left out. The read must still succeed and equal a
  // default SheetFeatures.
  const std::string minimal = R"({"cond_formats": [], "validations": [], "tables": [], "comments": {}, "hyperlinks": {},
    "charts": [], "images": [], "shapes": [], "sparklines": [], "pivots": [], "protection": null, "print": )" +
                              print + "}";
  auto f = read_text<SheetFeatures>(minimal);
  ASSERT_TRUE(f) << f.error();
  EXPECT_EQ(*f, SheetFeatures{});

  std::string no_print = minimal;
  // Renaming the key leaves an unknown `prnt` and no `print`; the error names the missing key, not
  // the unknown one.
  no_print.replace(no_print.find(R"("print": )"), 9, R"("prnt": )");
  EXPECT_EQ(read_error<SheetFeatures>(no_print), "missing field `print`");
  std::string no_tables = minimal;
  no_tables.replace(no_tables.find(R"("tables")"), 8, R"("tablez")");
  EXPECT_EQ(read_error<SheetFeatures>(no_tables), "missing field `tables`");
  std::string bad_key = minimal;
  // The comment under the bad key has its own members filled in, and the error is about the key
  // R1C1.
  bad_key.replace(bad_key.find(R"("comments": {})"), 14, R"("comments": {"R1C1": {"author": "a", "text": "",
      "replies": [], "threaded": false, "resolved": false, "visible": false}})");
  EXPECT_EQ(read_error<SheetFeatures>(bad_key), "invalid cell reference `R1C1`");
}

}  // namespace
}  // namespace quorvane

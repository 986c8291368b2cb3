// The built-in samples: how "file.new" opens them, and what each finished workbook holds.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/bus/session.h"
#include "engine/cf/look.h"
#include "engine/cmd/file/sample/sample.h"
#include "engine/display/display.h"
#include "formats/package/package.h"
#include "formats/xlsx/xlsx_write.h"
#include "model/workbook_json.h"

namespace quorvane {
namespace QV_UNITY_ID {

Json sample_param(Json name) { return Json(JsonObject{{"sample", std::move(name)}}); }

// Builds a sample, naming every failed step in the test output.
Workbook built(std::string_view name) {
  // The build reports its failed steps through this list, so one broken step shows up by its own
  // message and not just as a wrong cell further on.
  std::vector<std::string> failures;
  auto wb = sample::build(name, &failures);
  for (const std::string& f : failures) ADD_FAILURE() << name << ": " << f;
  EXPECT_TRUE(wb.has_value()) << name;
  // EXPECT_TRUE records the failure without leaving the function, so something has to be returned:
  // a default-constructed Workbook when the build gave none.
  return wb ? std::move(*wb) : Workbook();
}

// Gives a cell of the first sheet as the user sees it, number format applied. The parse result is
// dereferenced unchecked, so `a1` must be a valid reference.
std::string shown(const Workbook& wb, std::string_view a1) {
  const auto at = CellRef::parse(a1);
  return display::value_text(wb, wb.sheet(0), at->row, at->col);
}
// Reads the stored value instead of the displayed text, for totals that must be exact. A cell that
// isn't a number gives NAN, which equals nothing, so the caller's comparison fails as well.
double number(const Workbook& wb, std::string_view a1) {
  const auto at = CellRef::parse(a1);
  const Value v = wb.sheet(0).value(at->row, at->col);
  EXPECT_TRUE(v.is_number()) << a1 << " holds " << v.display();
  return v.is_number() ? v.as_number() : NAN;
}
// Joins the displayed cells with commas and quotes nothing, so commas inside amounts look the same
// as separators: "$217,420,$164,650" is two cells.
std::string column_text(const Workbook& wb, std::string_view col, int first, int last) {
  std::string out;
  for (int r = first; r <= last; ++r) out += (r > first ? "," : "") + shown(wb, std::string(col) + std::to_string(r));
  return out;
}
// The cells of a column, first to last, that some rule gives a style.
std::string styled_rows(const Workbook& wb, std::string_view col, int first, int last) {
  cf::CfCache cache;
  std::string out;
  for (int r = first; r <= last; ++r) {
    const auto at = CellRef::parse(std::string(col) + std::to_string(r));
    const auto look = cache.look(wb, 0, at->row, at->col);
    // Rows are listed by their sheet number, counted from 1. A look that carries no style is
    // passed over.
    if (look && look->style) out += (out.empty() ? "" : ",") + std::to_string(r);
  }
  return out;
}

TEST(Samples, FileNewOpensEachAsACleanTitledDocumentAtA1) {
  struct Case {
    const char* name;
    const char* title;
    const char* sheet;
  };
  for (const Case c : {Case{"budget", "Household Budget", "Budget"}, Case{"sales", "Quarterly Sales Dashboard", "Sales"},
                       Case{"grades", "Gradebook", "Grades"}}) {
    SCOPED_TRACE(c.name);
    Session s;
    // The blank workbook takes index 0, so the sample must arrive as a second document at index 1
    // and become the active one.
    s.new_workbook();
    auto r = s.execute("file.new", sample_param(Json(c.name)));
    ASSERT_TRUE(r.has_value()) << r.error().text();
    EXPECT_EQ(r->dump(), std::string(R"({"index":1,"title":")") + c.title + "\"}");
    ASSERT_EQ(s.documents.size(), 2u);
    EXPECT_EQ(s.active, 1u);
    const DocState& d = s.documents[1];
    EXPECT_FALSE(d.dirty());
    EXPECT_FALSE(d.path);
    EXPECT_EQ(d.display_title(), c.title);
    ASSERT_EQ(d.wb->sheets.size(), 1u);
    EXPECT_EQ(d.wb->sheet(0).name, c.sheet);
    EXPECT_EQ(d.wb->active_sheet, 0u);
    EXPECT_EQ(d.selection.a1(), "A1");
    EXPECT_EQ(s.journal.size(), 1u) << "the script's commands stay in the private session";
    // The build's own steps must not be left in the new document's undo history, or the user could
    // undo a sample piece by piece.
    EXPECT_NE(s.execute("edit.undo", Json()).error().text().find("nothing to undo"), std::string::npos);
    EXPECT_EQ(sample::title(c.name), c.title);
  }
  EXPECT_EQ(sample::title("demo"), "Sample");
}

TEST(Samples, UnknownNamesAreRefusedAndOtherValuesOpenABlankWorkbook) {
  Session s;
  // Names match exactly: a capital letter or a leading space is enough to be refused.
  for (const char* name : {"Budget", "Sales", "GRADES", "", "demo", " budget"}) {
    auto r = s.execute("file.new", sample_param(Json(name)));
    ASSERT_FALSE(r.has_value()) << name;
    EXPECT_EQ(r.error().text(), std::string("invalid parameters for `file.new`: unknown sample `") + name + "` (budget, sales, grades)");
    EXPECT_FALSE(sample::build(name));
  }
  EXPECT_TRUE(s.documents.empty());
  // A `sample` that is a number or null is not taken as a name, so a blank workbook opens. No
  // document was open before, hence the titles Book1 and Book2, in step with the document count.
  for (Json other : {Json(5), Json()}) {
    auto r = s.execute("file.new", sample_param(other));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->get("title")->dump(), "\"Book" + std::to_string(s.documents.size()) + "\"");
  }
}

TEST(Samples, TwoBuildsAreEqual) {
  for (const char* name : {"budget", "sales", "grades"}) {
    SCOPED_TRACE(name);
    // Comparing the whole serialized workbook catches anything that differs from build to build,
    // such as a clock time or a random id.
    EXPECT_EQ(write_workbook_json(built(name)), write_workbook_json(built(name)));
  }
}

TEST(Samples, Budget) {
  const Workbook wb = built("budget");
  const Sheet& sh = wb.sheet(0);
  EXPECT_EQ(shown(wb, "B2"), "Monthly Budget \u2014 October 2026");
  // Column F is actual spending over budget. The last entry is the totals row: 4382.2 / 4265 =
  // 1.0275, shown as 103%.
  EXPECT_EQ(column_text(wb, "F", 5, 15), "100%,110%,89%,113%,100%,100%,133%,74%,100%,115%,103%");
  EXPECT_DOUBLE_EQ(number(wb, "C15"), 4265);
  // Sums of decimal fractions aren't exact in binary, hence the tolerance here and for the
  // difference, 4265 - 4382.2 = -117.2.
  EXPECT_NEAR(number(wb, "D15"), 4382.2, 1e-9);
  EXPECT_NEAR(number(wb, "E15"), -117.2, 1e-9);
  // The styled rows are those that overspent, the ones above 100% in column F: 110%, 113%, 133%
  // and 115%. Rows at exactly 100% stay plain.
  EXPECT_EQ(styled_rows(wb, "E", 5, 14), "6,8,11,14") << "Groceries, Transport, Dining out, Art supplies";
  ASSERT_EQ(sh.cond_formats.size(), 2u);
  ASSERT_EQ(sh.charts.size(), 1u);
  const Chart& chart = sh.charts[0];
  EXPECT_EQ(chart.title, "Budget vs Actual");
  ASSERT_EQ(chart.series.size(), 2u);
  EXPECT_EQ(chart.series[0].name, "Budget!$C$4");
  EXPECT_EQ(chart.series[1].name, "Budget!$D$4");
  EXPECT_EQ(chart.series[0].categories, "Budget!$B$5:$B$14");
  // Four rows and no columns are frozen, so the headers in row 4 stay in view above the data,
  // which starts in row 5.
  EXPECT_EQ(sh.view.freeze, (std::pair<std::uint32_t, std::uint32_t>{4, 0}));
  EXPECT_TRUE(sh.tables.empty());
}

TEST(Samples, Sales) {
  Session caller;
  // The caller's name differs from the one expected on the note below, which shows that the build
  // doesn't pick up the caller's preferences.
  caller.prefs.user_name = "Someone Else";
  ASSERT_TRUE(caller.execute("file.new", sample_param(Json("sales"))));
  const Workbook& wb = *caller.documents[caller.active].wb;
  const Sheet& sh = wb.sheet(0);
  EXPECT_EQ(column_text(wb, "G", 5, 10), "$217,420,$164,650,$234,920,$271,960,$130,490,$362,100");
  // H11 is the mean of the six regional growth rates, 166.4% / 6 = 27.7%. It is not the growth of
  // the totals, which C17 holds: 396210 / 304820 - 1 = 30.0%.
  EXPECT_EQ(column_text(wb, "H", 5, 11), "28.4%,15.2%,14.8%,25.2%,27.0%,55.8%,27.7%");
  for (const auto& [cell, want] : {std::pair{"C11", 304820}, {"D11", 325520}, {"E11", 354990}, {"F11", 396210},
                                   {"G11", 1381540}})
    EXPECT_DOUBLE_EQ(number(wb, cell), want) << cell;
  EXPECT_EQ(shown(wb, "I11"), "");
  // C14 to C17 are worked out from the table: the region with the largest total, the average per
  // region and quarter (1381540 / 24 = 57,564), that region's share (362100 / 1381540 = 26.2%) and
  // the growth from Q1 to Q4.
  EXPECT_EQ(shown(wb, "C14"), "Online");
  EXPECT_EQ(shown(wb, "C15"), "$57,564");
  EXPECT_EQ(shown(wb, "C16"), "26.2%");
  EXPECT_EQ(shown(wb, "C17"), "30.0%");
  ASSERT_EQ(sh.tables.size(), 1u);
  EXPECT_EQ(sh.tables[0].name, "Sales");
  EXPECT_EQ(sh.tables[0].range.a1(), "B4:I11");
  EXPECT_TRUE(sh.tables[0].totals_row);
  ASSERT_EQ(sh.charts.size(), 2u);
  EXPECT_EQ(sh.charts[0].series.size(), 4u);
  EXPECT_EQ(sh.charts[0].series[0].name, "Sales!$C$4");
  ASSERT_EQ(sh.charts[1].series.size(), 1u);
  const Series& pie = sh.charts[1].series[0];
  EXPECT_EQ(pie.name, "Sales!$G$4");
  EXPECT_EQ(pie.categories, "Sales!$B$5:$B$10");
  // The pie stops at row 10. Taking in the totals row would add a slice as large as all the
  // regions together.
  EXPECT_EQ(pie.values, "Sales!$G$5:$G$10");
  ASSERT_EQ(sh.sparklines.size(), 6u);
  for (std::uint32_t i = 0; i < 6; ++i) {
    // CellRef counts rows and columns from 0, so {4 + i, 8} runs from I5 to I10, one sparkline for
    // each region.
    EXPECT_EQ(sh.sparklines[i].cell, (CellRef{4 + i, 8}));
    EXPECT_TRUE(sh.sparklines[i].markers);
  }
  const auto note = sh.comments.find(CellRef{3, 7});
  ASSERT_NE(note, sh.comments.end());
  EXPECT_EQ(note->second.author, "Quorvane User");
  EXPECT_EQ(note->second.text, "Q4 vs Q1 growth for each region.");
}

TEST(Samples, Grades) {
  const Workbook wb = built("grades");
  const Sheet& sh = wb.sheet(0);
  EXPECT_EQ(column_text(wb, "F", 2, 9), "91.5,78.5,89.8,72.3,97.3,72.8,87.0,63.8");
  EXPECT_EQ(column_text(wb, "G", 2, 9), "A,C,B,C,A,C,B,D");
  // The styled rows are the two with an A, 91.5 and 97.3. Row 4, with 89.8, gets a B and no style.
  EXPECT_EQ(styled_rows(wb, "G", 2, 9), "2,6");
  EXPECT_EQ(shown(wb, "A6"), "Mert Sar\u0131dal");
  ASSERT_EQ(sh.tables.size(), 1u);
  EXPECT_EQ(sh.tables[0].name, "Grades");
  EXPECT_EQ(sh.tables[0].range.a1(), "A1:G9");
  EXPECT_FALSE(sh.tables[0].totals_row);
  EXPECT_TRUE(sh.charts.empty());
  EXPECT_FALSE(sh.view.freeze);
}

// Other readers show the samples' charts in the colours this program draws them in: never the
// file format's grey style 1, and each series of a chart other than a pie in its own colour.
TEST(Samples, ChartsAreSavedInColour) {
  std::size_t charts = 0;
  for (const char* name : {"budget", "sales", "grades"}) {
    const Workbook wb = built(name);
    auto bytes = write_xlsx(wb, XlsxKind::Workbook);
    ASSERT_TRUE(bytes) << name;
    auto pkg = Package::open(*bytes);
    ASSERT_TRUE(pkg) << name;
    for (const std::string& part : pkg->entry_names()) {
      // The prefix picks out the chart parts themselves and leaves out other entries under
      // xl/charts, such as the _rels folder.
      if (!part.starts_with("xl/charts/chart")) continue;
      ++charts;
      auto text = pkg->read(part);
      ASSERT_TRUE(text && *text) << part;
      const std::string& xml = **text;
      SCOPED_TRACE(std::string(name) + " " + part);
      EXPECT_EQ(xml.find("<c:style val=\"1\"/>"), std::string::npos);
      EXPECT_NE(xml.find("<c:style val=\"2\"/>"), std::string::npos);
      // A pie is coloured by slice, not by series, so the count below doesn't apply to it.
      if (xml.find("<c:pieChart>") != std::string::npos || xml.find("<c:doughnutChart>") != std::string::npos) continue;
      std::size_t series = 0, coloured = 0;
      for (std::size_t at = xml.find("<c:ser>"); at != std::string::npos; at = xml.find("<c:ser>", at + 1)) {
        ++series;
        // The search for a colour is cut off at the end of this series; otherwise a colour in a
        // later series would count for this one.
        const std::size_t end = xml.find("</c:ser>", at);
        if (xml.substr(at, end - at).find("<a:srgbClr val=\"") != std::string::npos) ++coloured;
      }
      EXPECT_GT(series, 0u);
      EXPECT_EQ(coloured, series);
    }
  }
  // Without this the test would pass if no part matched the prefix and the loop checked nothing.
  EXPECT_GT(charts, 0u);
}

TEST(Samples, AFailedStepFailsTheScriptButEveryLaterStepStillRuns) {
  // A table already named "Grades" makes the script's table step fail.
  Session s;
  s.new_workbook();
  // K1:K3 lies clear of the sample's own A1:G9, so it is the name that clashes and not the cells.
  ASSERT_TRUE(s.execute("insert.table", Json(JsonObject{{"range", "K1:K3"}, {"name", "Grades"}})));
  std::vector<std::string> failures;
  // The steps run straight in this session, not through sample::build, so the half-finished sheet
  // can be looked at afterwards.
  sample::Steps steps{s, &failures};
  EXPECT_FALSE(sample::grades(steps));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].rfind("insert.table failed: ", 0), 0u) << failures[0];
  const Sheet& sh = s.documents[s.active].wb->sheet(0);
  EXPECT_EQ(sh.cond_formats.size(), 2u) << "the steps after the failed one ran";
  EXPECT_TRUE(sh.cols.count(0)) << "column A was sized";
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane

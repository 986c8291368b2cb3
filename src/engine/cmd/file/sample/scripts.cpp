// The three sample scripts. Steps that differ only by a row are issued from a loop over the rows;
// every value, address, format and size is a constant of the script.
#include <initializer_list>
#include <string>

#include "engine/cmd/file/sample/sample.h"
#include "engine/bus/session.h"

namespace quorvane::sample {
namespace {

// Fills the three sample workbooks by sending commands one after another through Steps::run(). The
// small helpers wrap their arguments as JSON parameters and pass on whether the command succeeded,
// and All gathers those answers into the script's result. Order matters inside a script: cells are
// filled before the tables and charts that cover them, and a selection is set just before a chart
// that is given no range. The sales script also changes the model directly once, to give its pie
// chart other data.
Json obj(std::initializer_list<JsonObject::Member> members) { return Json(JsonObject(members)); }

Json row_of(std::initializer_list<Json> values) { return Json(JsonArray(values)); }

// `at` names the top left cell, and the block reaches as far as its rows do. Rows may be shorter
// than the heading row; the scripts use that to leave columns for formulas.
bool set_values(Steps& st, std::string_view at, JsonArray rows) {
  return st.run("range.setValues", obj({{"range", Json(at)}, {"values", Json(std::move(rows))}}));
}
bool set_cell(Steps& st, const std::string& at, const std::string& input) {
  return st.run("cell.set", obj({{"cell", Json(at)}, {"input", Json(input)}}));
}
bool cell_style(Steps& st, std::string_view range, std::string_view name) {
  return st.run("home.cellStyle", obj({{"range", Json(range)}, {"name", Json(name)}}));
}
bool number_code(Steps& st, std::string_view range, std::string_view code) {
  return st.run("home.numberFormat", obj({{"range", Json(range)}, {"code", Json(code)}}));
}
bool rule(Steps& st, std::string_view range, Json r) {
  return st.run("home.conditionalFormat", obj({{"range", Json(range)}, {"rule", std::move(r)}}));
}
bool width(Steps& st, std::string_view cols, int w) {
  return st.run("home.columnWidth", obj({{"cols", Json(cols)}, {"width", Json(w)}}));
}
// `key` becomes the parameter name itself, here either "range" or "cell".
bool select(Steps& st, std::string_view key, std::string_view where) {
  return st.run("selection.set", obj({{std::string(key), Json(where)}}));
}

// Every step runs whatever an earlier one gave; the script succeeds only when all of them did.
struct All {
  bool ok = true;
  // The step has already run by the time its result arrives as a bool, so the short circuit skips
  // no command. Writing `ok && run(...)` in a script instead would stop at the first failure and
  // hide later ones from `failures`.
  void operator+=(bool step) { ok = ok && step; }
};

}  // namespace

// Headings sit in row 4, the ten categories in rows 5 to 14 and the totals in row 15. These row
// numbers are written out in the loop, the formulas, the formats and the chart selection, so
// adding a category means moving all of them.
bool budget(Steps& st) {
  struct Category {
    const char* name;
    double budget;
    double actual;
  };
  constexpr Category categories[] = {
      {"Rent", 1850, 1850},       {"Groceries", 620, 684.35},   {"Utilities", 240, 212.8},
      {"Transport", 180, 203.5},  {"Internet & phone", 95, 95}, {"Insurance", 210, 210},
      {"Dining out", 200, 265.9}, {"Entertainment", 120, 88.25}, {"Savings", 600, 600},
      {"Art supplies", 150, 172.4},
  };
  All all;
  all += set_values(st, "B2", {row_of({"Monthly Budget \u2014 October 2026"})});
  all += cell_style(st, "B2", "Title");
  JsonArray block{row_of({"Category", "Budget", "Actual", "Difference", "% Used"})};
  // Three values under five headings: Difference and % Used stay empty until the loop below writes
  // their formulas.
  for (const Category& c : categories) block.push_back(row_of({c.name, c.budget, c.actual}));
  all += set_values(st, "B4", std::move(block));
  // Groceries in row 6 gives 620 - 684.35 = -64.35 in E and 684.35 / 620, shown as 110%, in F. A
  // negative difference therefore means overspending.
  for (int r = 5; r <= 14; ++r) {
    const std::string n = std::to_string(r);
    all += set_cell(st, "E" + n, "=C" + n + "-D" + n);
    all += set_cell(st, "F" + n, "=D" + n + "/C" + n);
  }
  all += set_values(st, "B15", {row_of({"Total"})});
  for (const char* col : {"C", "D", "E"})
    all += set_cell(st, std::string(col) + "15", std::string("=SUM(") + col + "5:" + col + "14)");
  // Divides the totals rather than adding or averaging the percentages above: 4382.20 / 4265 shows
  // as 103%.
  all += set_cell(st, "F15", "=D15/C15");
  all += cell_style(st, "B4:F4", "Heading 3");
  all += cell_style(st, "B15:F15", "Total");
  all += st.run("home.numberFormat", obj({{"range", "C5:E15"}, {"format", "Accounting"}}));
  all += number_code(st, "F5:F15", "0%");
  // Ends at row 14, so the total's own difference of -117.20 is not coloured. Rent, at exactly 0,
  // is not below 0 and stays plain.
  all += rule(st, "E5:E14",
              obj({{"type", "cellIs"}, {"operator", "less"}, {"value", 0}, {"preset", "lightRedFillDarkRedText"}}));
  all += rule(st, "F5:F14", obj({{"type", "colorScale"}, {"colors", row_of({"#63BE7B", "#FFEB84", "#F8696B"})}}));
  all += width(st, "B:B", 130);
  all += width(st, "C:E", 90);
  // The chart step that follows names no range, so this selection has to come first. It leaves out
  // the total row and the two formula columns.
  all += select(st, "range", "B4:D14");
  all += st.run("insert.chart",
                obj({{"type", "bar"}, {"title", "Budget vs Actual"}, {"at", "H3"}, {"width", 440}, {"height", 300}}));
  all += st.run("view.freezePanes", obj({{"cell", "A5"}}));
  all += select(st, "cell", "B2");
  return all.ok;
}

// Headings are in row 4, regions in rows 5 to 10, the table's total row in row 11 and a summary
// block in rows 14 to 17. As in the budget, a further region would shift addresses throughout the
// script.
bool sales(Steps& st) {
  struct Region {
    const char* name;
    int q[4];
  };
  constexpr Region regions[] = {
      {"North", {48200, 51340, 56010, 61870}},   {"South", {39150, 37980, 42400, 45120}},
      {"East", {55300, 58910, 57230, 63480}},    {"West", {61020, 64400, 70150, 76390}},
      {"Central", {28740, 31260, 33980, 36510}}, {"Online", {72410, 81630, 95220, 112840}},
  };
  // The inner quotes make the dollar sign literal text in the number format; 48200 shows as
  // $48,200.
  constexpr std::string_view dollars = "\"$\"#,##0";
  All all;
  JsonArray block{row_of({"Region", "Q1", "Q2", "Q3", "Q4", "Total", "Growth", "Trend"})};
  for (const Region& r : regions) block.push_back(row_of({r.name, r.q[0], r.q[1], r.q[2], r.q[3]}));
  all += set_values(st, "B4", std::move(block));
  all += set_values(st, "B2", {row_of({"Quarterly Sales Dashboard"})});
  all += cell_style(st, "B2", "Title");
  all += set_values(st, "B3", {row_of({"Fiscal year 2026 \u00b7 all figures in USD"})});
  all += cell_style(st, "B3", "Explanatory Text");
  // North in row 5 totals 217420, and its growth is 61870 / 48200 - 1, shown as 28.4%. The
  // sparkline draws the same four quarters, not the total.
  for (int r = 5; r <= 10; ++r) {
    const std::string n = std::to_string(r);
    all += set_cell(st, "G" + n, "=SUM(C" + n + ":F" + n + ")");
    all += set_cell(st, "H" + n, "=F" + n + "/C" + n + "-1");
    all += st.run("insert.sparkline", obj({{"range", Json("C" + n + ":F" + n)},
                                           {"location", Json("I" + n)},
                                           {"type", "line"},
                                           {"markers", true}}));
  }
  // The table's name is used by the total steps and by the formula in C14. The sheet is called
  // Sales too, and the chart references further down mean the sheet, so renaming one does not
  // rename the other.
  all += st.run("insert.table", obj({{"range", "B4:I10"}, {"style", "TableStyleMedium2"}, {"name", "Sales"}}));
  all += st.run("table.totalRow", obj({{"table", "Sales"}, {"on", true}}));
  for (const char* column : {"Q1", "Q2", "Q3", "Q4", "Total"})
    all += st.run("table.totalFunction", obj({{"table", "Sales"}, {"function", "sum"}, {"column", column}}));
  // Growth is a ratio, so it is averaged where the money columns are summed. Trend holds
  // sparklines and has no number to total.
  all += st.run("table.totalFunction", obj({{"table", "Sales"}, {"column", "Growth"}, {"function", "average"}}));
  all += st.run("table.totalFunction", obj({{"table", "Sales"}, {"column", "Trend"}, {"function", "none"}}));
  // Reaches row 11 to cover the total row, while the data bars and icons below stop at row 10 and
  // compare regions alone.
  all += number_code(st, "C5:G11", dollars);
  all += number_code(st, "H5:H11", "0.0%");
  all += rule(st, "G5:G10", obj({{"type", "dataBar"}, {"color", "#5B9BD5"}}));
  all += rule(st, "H5:H10", obj({{"type", "iconSet"}, {"set", "3Arrows"}}));
  all += width(st, "A:A", 20);
  all += width(st, "B:B", 132);
  all += width(st, "C:G", 84);
  all += width(st, "H:I", 76);
  // Leaves out the Total column, which would otherwise stand beside the quarters as a much taller
  // fifth series.
  all += select(st, "range", "B4:F10");
  all += st.run("insert.chart", obj({{"type", "column"},
                                     {"title", "Revenue by Region"},
                                     {"at", "K3"},
                                     {"width", 460},
                                     {"height", 270}}));
  all += select(st, "range", "B4:B10");
  all += st.run("insert.chart", obj({{"range", "B4:B10"},
                                     {"type", "pie"},
                                     {"title", "Share of Annual Total"},
                                     {"at", "K19"},
                                     {"width", 460},
                                     {"height", 260}}));
  // The chart command builds its series from the one text column; the pie shows the yearly
  // totals instead. A change of the model, not a step: no undo step, no journal entry.
  if (st.s.has_document()) {
    DocState& doc = st.s.documents[st.s.active];
    // The change is made on a copy that then replaces the document's pointer, so whoever still
    // holds the earlier workbook sees it unchanged.
    auto copy = std::make_shared<Workbook>(*doc.wb);
    // The pie must be the last chart inserted, since back() picks it. Had its step failed, back()
    // could be the column chart, but the script then answers false and build() returns no
    // workbook. With no sheet or no chart, the copy is dropped and the document stays as it was.
    if (Sheet* sheet = copy->sheets.empty() ? nullptr : copy->sheet_mut(0); sheet && !sheet->charts.empty()) {
      Series totals;
      totals.name = "Sales!$G$4";
      totals.categories = "Sales!$B$5:$B$10";
      // Stops at row 10: the grand total in row 11 equals all the regions together and would take
      // half the pie.
      totals.values = "Sales!$G$5:$G$10";
      sheet->charts.back().series = {std::move(totals)};
      doc.wb = std::move(copy);
    }
  }
  all += set_values(st, "B14", {row_of({"Best region"}), row_of({"Average quarter"}), row_of({"Online share"}),
                                row_of({"Year-over-year"})});
  // MATCH finds the position of the largest yearly total and INDEX reads the region at that
  // position; here it is Online, with 362100.
  all += set_cell(st, "C14", "=INDEX(Sales[Region],MATCH(MAX(Sales[Total]),Sales[Total],0))");
  all += set_cell(st, "C15", "=AVERAGE(C5:F10)");
  // Relies on Online being the last region, in row 10: 362100 / 1381540 shows as 26.2%. Reordering
  // the regions would silently give another region's share.
  all += set_cell(st, "C16", "=G10/SUM(G5:G10)");
  all += set_cell(st, "C17", "=SUM(F5:F10)/SUM(C5:C10)-1");
  all += number_code(st, "C15", dollars);
  all += number_code(st, "C16:C17", "0.0%");
  all += st.run("home.bold", obj({{"range", "B14:B17"}, {"on", true}}));
  all += st.run("home.borders", obj({{"range", "B14:C17"}, {"preset", "outside"}}));
  all += st.run("home.fillColor", obj({{"range", "B14:C17"}, {"color", "#F2F7FC"}}));
  all += st.run("review.newNote", obj({{"cell", "H4"}, {"text", "Q4 vs Q1 growth for each region."}}));
  all += select(st, "cell", "B2");
  return all.ok;
}

// The headings start at A1 with no title above them, and the eight students fill rows 2 to 9.
bool grades(Steps& st) {
  struct Student {
    const char* name;
    int scores[4];
  };
  constexpr Student students[] = {
      {"Ines Varrow", {92, 88, 95, 91}},        {"Jonah Pelcroft", {78, 82, 74, 80}},
      {"Kai Ormsby", {85, 91, 89, 94}},         {"Lena Ruthven", {67, 72, 80, 70}},
      {"Mert Sar\u0131dal", {98, 95, 97, 99}}, {"Nils Brevard", {74, 69, 71, 77}},
      {"Olive Dunmore", {88, 84, 90, 86}},      {"Pavel Greer", {59, 64, 70, 62}},
  };
  All all;
  JsonArray block{row_of({"Student", "Essay", "Midterm", "Project", "Final", "Average", "Grade"})};
  for (const Student& s : students)
    block.push_back(row_of({s.name, s.scores[0], s.scores[1], s.scores[2], s.scores[3]}));
  all += set_values(st, "A1", std::move(block));
  for (int r = 2; r <= 9; ++r) {
    const std::string f = "F" + std::to_string(r);
    all += set_cell(st, f, "=AVERAGE(B" + std::to_string(r) + ":E" + std::to_string(r) + ")");
    // IFS takes the first test that holds, so the limits must run from high to low, with TRUE last
    // to catch averages under 60. Jonah Pelcroft's 78.5 fails the first two tests and gets a C.
    all += set_cell(st, "G" + std::to_string(r),
                    "=IFS(" + f + ">=90,\"A\"," + f + ">=80,\"B\"," + f + ">=70,\"C\"," + f + ">=60,\"D\",TRUE,\"F\")");
  }
  // Changes the display, not the value that is graded: Kai Ormsby's 89.75 shows as 89.8 and is
  // still a B.
  all += number_code(st, "F2:F9", "0.0");
  all += st.run("insert.table", obj({{"range", "A1:G9"}, {"style", "TableStyleLight9"}, {"name", "Grades"}}));
  all += width(st, "A:A", 120);
  // Compares the letter that the formula gives, so it marks the averages of 91.5 and 97.25.
  all += rule(st, "G2:G9",
              obj({{"type", "cellIs"}, {"operator", "equal"}, {"value", "A"}, {"preset", "greenFillDarkGreenText"}}));
  all += rule(st, "F2:F9", obj({{"type", "dataBar"}, {"color", "#63BE7B"}}));
  return all.ok;
}

}  // namespace quorvane::sample

// References the workbook holds outside its formulas, through the built program: a scenario's
// changing cells, a watched cell, the custom views (made in the program and read from the file),
// chart titles linked to cells and a copied sheet's charts follow row, column and sheet edits,
// through a save read back by the program, by openpyxl and by LibreOffice where they are installed.
// The workbook is the shared edits-3 fixture: S1 with B1:B5 = 10..50 and a custom view (top-left
// B3, selection B5:B6), Data with the table Sales and a chart whose titles are linked to A1 and
// B1, List with an AutoFilter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../common/corpus.h"
#include "program.h"

namespace quorvane::cli {
namespace {

using testing::Outcome;
using testing::run_program;
using testing::slurp;
using testing::temp_path;

// A Python that has openpyxl, or none.
std::string python() {
  for (const char* p : {"python3", "/usr/bin/python3"})
    if (std::system((std::string(p) + " -c 'import openpyxl' >/dev/null 2>&1").c_str()) == 0) return p;
  return {};
}

std::string shell(const std::string& cmd) {
  std::string out;
  if (FILE* f = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.append(buf, n);
    ::pclose(f);
  }
  return out;
}

std::string part_of(const std::string& xlsx, const std::string& name) { return shell("unzip -p '" + xlsx + "' '" + name + "'"); }

class ProgramRefs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    py_ = new std::string(python());
    const std::string gen = std::string(QV_CORPUS_DIR) + "/../fixtures/edits-3/gen.py";
    book_ = new std::string(temp_path("e3.xlsx"));
    if (py_->empty() || !std::filesystem::exists(gen) ||
        std::system((*py_ + " " + gen + " " + *book_ + " >/dev/null 2>&1").c_str()) != 0)
      book_->clear();
  }
  static void TearDownTestSuite() {
    if (!book_->empty()) std::remove(book_->c_str());
    delete book_;
    delete py_;
  }
  void SetUp() override {
    if (book_->empty()) QV_CORPUS_MISSING("the edits-3 fixture could not be built (it needs openpyxl)");
  }

  // The program run on the fixture with the steps, saving to `out` when given.
  static Outcome run(const std::vector<std::string>& steps, const std::string& out = {}, const std::string& in = {}) {
    std::vector<std::string> args{"run", "--in", in.empty() ? *book_ : in};
    for (const std::string& s : steps) {
      args.push_back("--cmd");
      args.push_back(s);
    }
    if (!out.empty()) {
      args.push_back("--out");
      args.push_back(out);
    }
    return run_program(args);
  }

  static std::string* book_;
  static std::string* py_;
};

std::string* ProgramRefs::book_ = nullptr;
std::string* ProgramRefs::py_ = nullptr;

constexpr const char* add_scenario = R"(data.scenarioAdd={"name":"hi","changing":"B2,B3","values":[100,200]})";
constexpr const char* show_scenario = R"(data.scenarioShow={"name":"hi"})";
constexpr const char* list_scenarios = R"(data.scenarioManager={"sheet":"*"})";

// A scenario's changing cells follow edits before, inside and after them; showing it writes its
// values into the cells it names now, never into others: a scenario whose cell is gone says so.
TEST_F(ProgramRefs, AScenarioWritesWhereItsCellsWent) {
  struct Case {
    std::vector<std::string> edits;
    const char* listed;  // the scenario as the manager lists it after the edits
    const char* range;   // where its values land
    const char* shown;   // what the range shows once it is shown, or the refusal
  } cases[] = {
      {{R"(home.insertRows={"rows":"1:2"})"}, R"("changing":"B4,B5","comment":"","name":"hi","sheet":"S1")", "S1!B1:B7",
       "\n\n10\n100\n200\n40\n50\n"},
      {{R"(home.insertRows={"rows":"3:3"})"}, R"("changing":"B2,B4")", "S1!B1:B7", "10\n100\n\n200\n40\n50\n\n"},
      {{R"(home.insertRows={"rows":"9:9"})"}, R"("changing":"B2,B3")", "S1!B1:B7", "10\n100\n200\n40\n50\n\n\n"},
      {{R"(home.deleteRows={"rows":"1:1"})"}, R"("changing":"B1,B2")", "S1!B1:B7", "100\n200\n40\n50\n\n\n\n"},
      {{R"(home.insertColumns={"cols":"A:A"})"}, R"("changing":"C2,C3")", "S1!C1:C7", "10\n100\n200\n40\n50\n\n\n"},
      {{R"(home.deleteRows={"rows":"3:3"})"}, R"("changing":"B2,#REF!")", "",
       "invalid parameters for `data.scenarioShow`: the scenario `hi` names cells that were deleted: `B2,#REF!`"},
      {{R"(home.deleteColumns={"cols":"B:B"})"}, R"("changing":"#REF!,#REF!")", "",
       "the scenario `hi` names cells that were deleted: `#REF!,#REF!`"},
      {{R"(home.insertRows={"rows":"1:2"})", R"(sheet.rename={"sheet":"S1","name":"T1"})"},
       R"("changing":"B4,B5","comment":"","name":"hi","sheet":"T1")", "T1!B1:B7", "\n\n10\n100\n200\n40\n50\n"},
      {{R"(sheet.move={"sheet":"S1","to":3,"copy":true})"}, R"x("changing":"B2,B3","comment":"","name":"hi","sheet":"S1 (2)")x",
       "S1!B1:B7", "10\n100\n200\n40\n50\n\n\n"},
      {{R"(home.deleteSheet={"sheet":"S1"})"}, R"("changing":"#REF!,#REF!")", "", "the scenario's sheet `S1` no longer exists"},
  };
  const std::string out = temp_path("scenario.xlsx");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edits.back());
    std::vector<std::string> steps{add_scenario};
    steps.insert(steps.end(), c.edits.begin(), c.edits.end());
    steps.push_back(list_scenarios);
    const Outcome edited = run(steps, out);
    ASSERT_EQ(edited.status, 0) << edited.err;
    EXPECT_NE(edited.out.find(c.listed), std::string::npos) << edited.out;
    // Read back by the program: the stored scenario names the cells it names now, and showing it
    // writes there or says why it cannot.
    const Outcome back = run({list_scenarios}, {}, out);
    EXPECT_NE(back.out.find(c.listed), std::string::npos) << back.out;
    const Outcome shown = *c.range ? run_program({"run", "--quiet", "--csv", "--in", out, "--cmd", "sheet.activate={\"sheet\":0}",
                                                  "--cmd", show_scenario, "--print", c.range})
                                   : run({"sheet.activate={\"sheet\":0}", show_scenario}, {}, out);
    if (*c.range) {
      ASSERT_EQ(shown.status, 0) << shown.err;
      EXPECT_EQ(shown.out, c.shown);
    } else {
      EXPECT_EQ(shown.status, 1);
      EXPECT_NE(shown.err.find(c.shown), std::string::npos) << shown.err;
    }
  }
  // The summary refuses a scenario whose cells are gone as showing it does.
  const Outcome summary = run({add_scenario, R"(home.deleteRows={"rows":"3:3"})", R"(data.scenarioSummary={})"});
  EXPECT_EQ(summary.status, 1);
  EXPECT_NE(summary.err.find("the scenario `hi` names cells that were deleted: `B2,#REF!`"), std::string::npos) << summary.err;
  // Read back by openpyxl: the hidden name holds the carried text, in the store's own form.
  if (!py_->empty()) {
    ASSERT_EQ(run({add_scenario, R"(home.insertRows={"rows":"1:2"})"}, out).status, 0);
    const std::string text = shell(*py_ + " -c \"import openpyxl,sys; wb=openpyxl.load_workbook(sys.argv[1]); "
                                          "print(wb.defined_names['_zq_scenarios'].attr_text)\" " + out + " 2>&1");
    EXPECT_NE(text.find(R"(""changing"":""B4,B5"")"), std::string::npos) << text;
  }
  std::remove(out.c_str());
}

// A watched cell that names its sheet follows it: through rows inserted above it and the sheet's
// rename it answers the cell it watched; once its cell is deleted it answers #REF!, never another
// cell; undo takes it back with the edit.
TEST_F(ProgramRefs, AWatchFollowsItsCell) {
  const std::string out = temp_path("watch.xlsx");
  const Outcome o = run({R"(formulas.watchWindow={"add":"S1!B3"})", R"(home.insertRows={"rows":"1:2"})",
                         R"(sheet.rename={"sheet":"S1","name":"T1"})", "formulas.watchWindow={}"},
                        out);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"([{"cell":"T1!B5","formula":null,"value":"30"}])"), std::string::npos) << o.out;
  const Outcome back = run({"formulas.watchWindow={}", R"(home.insertRows={"rows":"5:5"})", "formulas.watchWindow={}",
                            R"(home.deleteRows={"rows":"6:6"})", "formulas.watchWindow={}", "edit.undo={}",
                            "formulas.watchWindow={}"},
                           {}, out);
  ASSERT_EQ(back.status, 0) << back.err;
  const std::string want = R"({"command":"formulas.watchWindow","result":[{"cell":"T1!B5","formula":null,"value":"30"}]}
{"command":"formulas.watchWindow","result":[{"cell":"T1!B6","formula":null,"value":"30"}]}
{"command":"formulas.watchWindow","result":[{"cell":"T1!#REF!","formula":null,"value":"#REF!"}]}
{"command":"edit.undo","result":{"undone":"Delete Sheet Rows"}}
{"command":"formulas.watchWindow","result":[{"cell":"T1!B6","formula":null,"value":"30"}]}
)";
  EXPECT_EQ(back.out, want);
  // Columns inserted and deleted before it, its sheet copied and deleted.
  const Outcome sheets = run({R"(formulas.watchWindow={"add":"S1!B3"})", R"(home.insertColumns={"cols":"A:B"})",
                              "formulas.watchWindow={}", R"(home.deleteColumns={"cols":"A:A"})", "formulas.watchWindow={}",
                              R"(sheet.move={"sheet":"S1","to":3,"copy":true})", "formulas.watchWindow={}",
                              R"(home.deleteSheet={"sheet":"S1"})", "formulas.watchWindow={}"});
  ASSERT_EQ(sheets.status, 0) << sheets.err;
  for (const char* now : {R"("cell":"S1!D3","formula":null,"value":"30")", R"("cell":"S1!C3","formula":null,"value":"30")",
                          R"([{"cell":"S1!C3","formula":null,"value":"30"}])", R"([{"cell":"#REF!","formula":null,"value":"#REF!"}])"})
    EXPECT_NE(sheets.out.find(now), std::string::npos) << now << "\n" << sheets.out;
  std::remove(out.c_str());
}

// The custom views follow as the sheet's own view: the one made in the program and the one the
// file holds take rows inserted above them; deleting the row of a view's active cell keeps the
// view, on the cell that moved into its place, and says nothing.
TEST_F(ProgramRefs, CustomViewsFollowTheirCells) {
  const std::string out = temp_path("views.xlsx");
  const Outcome o = run({R"(selection.set={"range":"B5:B6"})", R"(view.customViews={"save":"V2"})",
                         R"(home.insertRows={"rows":"2:3"})", "view.customViews={}"},
                        out);
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find(R"({"V2":{"freeze":null,"selection":"B7:B8","sheet":0,"zoom":100}})"), std::string::npos) << o.out;
  std::string sheet = part_of(out, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find(R"(topLeftCell="B5"><selection activeCell="B7" sqref="B7:B8"/>)"), std::string::npos) << sheet;

  const Outcome deleted = run({R"(home.deleteRows={"rows":"7:7"})", "view.customViews={}"}, out, out);
  ASSERT_EQ(deleted.status, 0) << deleted.err;
  EXPECT_EQ(deleted.err.find("Warning"), std::string::npos) << deleted.err;
  EXPECT_EQ(deleted.out.find("warnings"), std::string::npos) << deleted.out;
  EXPECT_NE(deleted.out.find(R"("selection":"B7")"), std::string::npos) << deleted.out;
  sheet = part_of(out, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find(R"(<selection activeCell="B7" sqref="B7"/>)"), std::string::npos) << sheet;
  EXPECT_NE(part_of(out, "xl/workbook.xml").find(R"(<customWorkbookView name="Boss")"), std::string::npos);
  std::remove(out.c_str());
}

// A chart title linked to a cell stays a link when the chart changes, and follows its cell.
TEST_F(ProgramRefs, ALinkedChartTitleStaysALink) {
  const std::string out = temp_path("title.xlsx");
  const Outcome o = run({R"(sheet.activate={"sheet":"Data"})", R"(chart.set={"style":5})",
                         R"(home.insertRows={"sheet":"Data","rows":"1:1"})"},
                        out);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string chart = part_of(out, "xl/charts/chart1.xml");
  EXPECT_NE(chart.find("<c:title><c:tx><c:strRef><c:f>Data!$A$2</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt "
                       "idx=\"0\"><c:v>Region</c:v>"),
            std::string::npos)
      << chart;
  EXPECT_NE(chart.find("<c:f>Data!$B$2</c:f><c:strCache><c:ptCount val=\"1\"/><c:pt idx=\"0\"><c:v>Qty</c:v>"),
            std::string::npos)
      << chart;
  EXPECT_EQ(chart.find("<a:t>"), std::string::npos) << "no title written as words: " << chart;
  if (!py_->empty()) {
    const std::string read = shell(*py_ + " -c \"import openpyxl,sys; ch=openpyxl.load_workbook(sys.argv[1])['Data']._charts[0]; "
                                          "print(ch.title.tx.strRef.f, ch.y_axis.title.tx.strRef.f)\" " + out + " 2>&1");
    EXPECT_EQ(read, "Data!$A$2 Data!$B$2\n");
  }
  std::remove(out.c_str());
}

// A copied sheet's chart reads the copy's cells, as the copy's formulas do; a PivotChart on a
// copied report sheet shows the copy's own report. LibreOffice, where installed, lays the copy's
// chart over the copy's cells.
TEST_F(ProgramRefs, ACopiedSheetsChartsReadTheCopy) {
  const std::string out = temp_path("copy.xlsx");
  const Outcome o = run({R"(insert.pivotTable={"source":"Data!A1:C6","rows":["Region"],"values":["Qty"],"destination":"List!E2"})",
                         R"(insert.pivotChart={"pivot":"List!E2","at":"H2"})",
                         R"(sheet.move={"sheet":"Data","to":3,"copy":true})", R"(sheet.move={"sheet":"List","to":4,"copy":true})"},
                        out);
  ASSERT_EQ(o.status, 0) << o.err;
  // The parts of the copies' charts, whatever their numbers.
  std::string copies;
  for (int n = 1; n <= 6; ++n) {
    const std::string part = part_of(out, "xl/charts/chart" + std::to_string(n) + ".xml");
    if (part.find(" (2)") != std::string::npos) copies += part;
  }
  // (The chart read from the file keeps its part, whose elements have no prefix.)
  EXPECT_NE(copies.find(">'Data (2)'!$E$2:$E$6<"), std::string::npos) << copies;
  EXPECT_NE(copies.find(">'Data (2)'!$A$1<"), std::string::npos) << copies;
  EXPECT_NE(copies.find(">'Data (2)'!$B$1<"), std::string::npos) << copies;
  EXPECT_NE(copies.find("<c:name>'List (2)'!PivotTable2</c:name>"), std::string::npos) << copies;
  EXPECT_NE(copies.find("<c:f>'List (2)'!$F$3:$F$6</c:f>"), std::string::npos) << copies;
  for (const char* original : {">Data!", ">'Data'!", ">List!"}) EXPECT_EQ(copies.find(original), std::string::npos) << copies;
  // Read back by the program: the copy's chart is still the copy's.
  const Outcome back = run({R"x(sheet.activate={"sheet":"Data (2)"})x", "document.inspect={}"}, {}, out);
  ASSERT_EQ(back.status, 0) << back.err;

  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "LibreOffice is not installed";
  const auto dir = std::filesystem::path(temp_path("lo"));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(out, dir / "copy.xlsx", std::filesystem::copy_options::overwrite_existing);
  // A profile of its own: another LibreOffice run of the suite beside it would take the shared one.
  const std::string cmd = "cd " + dir.string() + " && timeout 180 soffice -env:UserInstallation=file://" +
                          dir.string() + "/profile --headless --convert-to fods copy.xlsx >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const std::string fods = slurp((dir / "copy.fods").string());
  EXPECT_NE(fods.find("chart:values-cell-range-address=\"&apos;Data (2)&apos;.E2:&apos;Data (2)&apos;.E6\""),
            std::string::npos);
  EXPECT_NE(fods.find("chart:values-cell-range-address=\"Data.E2:Data.E6\""), std::string::npos);
  std::filesystem::remove_all(dir);
  std::remove(out.c_str());
}

}  // namespace
}  // namespace quorvane::cli

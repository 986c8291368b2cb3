// The built program on real workbooks: eval, run with steps and scripts, printing, convert with
// --sheet, info marks, and conversions of files other applications wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "common/corpus.h"
#include "cli/args.h"
#include "engine/bus/command.h"
#include "model/workbook.h"
#include "model/workbook_json.h"
#include "program.h"

namespace quorvane::cli {
namespace {

using testing::run_program;
using testing::slurp;
using testing::temp_path;

// Runs the built program on workbooks and compares its standard output, standard error and exit
// status, mostly byte for byte. The workbooks come from three_sheet_book, which writes a JSON
// file, from files an earlier run saved, from built-in samples or from a corpus directory. The
// eval tests and the catalogue test first ask find_command whether the engine has what they need,
// and skip themselves if not. Error texts are spelled out in full in most places, so a new wording
// in the program has to be carried over here.
void write_text(const std::string& path, std::string_view text) {
  std::ofstream f(path, std::ios::binary);
  f << text;
}

// Opening the file is the check, so a file that cannot be read counts as absent.
bool exists(const std::string& path) { return std::ifstream(path).good(); }

// With no slash, rfind gives npos, and adding 1 wraps it to 0, so the whole path is returned.
std::string file_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Three sheets: "Data" with a small block, "Notes" (hidden and active) with one cell, "Empty"
// with nothing; saved as a JSON workbook file.
std::string three_sheet_book(const std::string& name, bool name_one_2 = false) {
  Workbook wb;
  // Relies on a new Workbook already having a sheet at index 0, which is renamed here instead of a
  // third one being added.
  Sheet& data = *wb.sheet_mut(0);
  data.name = "Data";
  data.set_value(0, 0, Value::text("Qty"));
  data.set_value(1, 0, Value::number(3));
  data.set_value(2, 0, Value::number(12));
  // Under the name "2" this sheet has index 1, while index 2 is the sheet "Empty". Looking up "2"
  // by name or by index then gives different cells, which shows which of the two goes first.
  Sheet notes(name_one_2 ? "2" : "Notes");
  notes.set_value(0, 0, Value::text("note"));
  notes.visibility = Visibility::Hidden;
  wb.sheets.push_back(Workbook::share(std::move(notes)));
  Sheet empty("Empty");
  wb.sheets.push_back(Workbook::share(std::move(empty)));
  // The active sheet is the hidden one, so a command without --sheet reads "note" and not the
  // block on "Data".
  wb.active_sheet = 1;
  const std::string path = temp_path(name);
  write_text(path, write_workbook_json(wb));
  return path;
}

// Asks the engine linked into the test, which is taken to have the same commands as the one in the
// built program.
bool evaluates() { return find_command("formulas.evaluate") != nullptr; }

TEST(ProgramEval, ValuesOptionsAndTheLastInputWins) {
  if (!evaluates()) GTEST_SKIP() << "the engine has no formula evaluation";
  const std::string a = temp_path("eval_a.xlsx"), b = temp_path("eval_b.xlsx");
  // The program makes its own input files, with A1 as 10 in the first and 20 in the second. ASSERT
  // stops the test here because the cases below need both.
  ASSERT_EQ(run_program({"run", "--cmd", R"(cell.set={"cell":"A1","input":"10"})", "--out", a}).status, 0);
  ASSERT_EQ(run_program({"run", "--cmd", R"(cell.set={"cell":"A1","input":"20"})", "--out", b}).status, 0);
  struct Case {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"eval", "=A1*2", "--in", a, "--in", b}, "40\n"},
      {{"eval", "A1", "--in", a}, "10\n"},
      {{"eval", "ROW()*100+COLUMN()", "--cell", "C7"}, "703\n"},
      {{"eval", "\"a\"&\"b\""}, "ab\n"},
      {{"eval", "\"a\"&\"b\"", "--json"}, "\"ab\"\n"},
      {{"eval", "=1/0", "--json"}, "{\"error\":\"#DIV/0!\"}\n"},
      {{"eval", "SEQUENCE(2,2)"}, "1\t2\n3\t4\n"},
      {{"eval", "SEQUENCE(2,2)", "--json"}, "[[1.0,2.0],[3.0,4.0]]\n"},
      {{"eval", "1=1"}, "TRUE\n"},
      {{"eval", "A1"}, "\n"},
      // An empty formula does not parse: ProgramEval.TextThatDoesNotParseFails.
  };
  // With both files given, A1*2 is 20*2 = 40. C7 is row 7 and column 3, so its formula gives
  // 7*100+3 = 703. Array results put tabs between columns and line feeds between rows, and a blank
  // cell still prints its line end.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    auto o = run_program(c.args);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
  // The cell is checked even though the formula `1` does not use it.
  auto bad_cell = run_program({"eval", "1", "--cell", "nope"});
  EXPECT_EQ(bad_cell.err, "quorvane-cli: invalid parameters for `cell`: invalid cell reference `nope` for `cell`\n");
  EXPECT_EQ(bad_cell.status, 1);
  std::remove(a.c_str());
  std::remove(b.c_str());
}

TEST(ProgramEval, SheetByIndexOrByName) {
  if (!evaluates()) GTEST_SKIP() << "the engine has no formula evaluation";
  const std::string book = three_sheet_book("eval_sheets.json");
  const std::string named2 = three_sheet_book("eval_sheet2.json", true);
  struct Case {
    std::vector<std::string> args;
    const char* out;
  } cases[] = {
      {{"eval", "A2+A3", "--in", book, "--sheet", "0"}, "15\n"},
      {{"eval", "A1", "--in", book}, "note\n"},  // the stored active sheet
      {{"eval", "A2", "--in", book, "--sheet", "data"}, "3\n"},
      {{"eval", "SHEET()", "--in", book, "--sheet", "+2"}, "3\n"},
      // A sheet called "2" is taken by name, not as the third sheet.
      {{"eval", "A1", "--in", named2, "--sheet", "2"}, "note\n"},
  };
  // A2+A3 is 3+12 = 15. The name "data" finds "Data" whatever its case, and "+2" is read as an
  // index from zero, so SHEET(), which counts from one, answers 3.
  for (const Case& c : cases) {
    // Several cases share the formula A1, so the last argument is added to tell them apart.
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    auto o = run_program(c.args);
    EXPECT_EQ(o.out, c.out);
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.status, 0);
  }
  // An unknown sheet name is an error; the program does not fall back to the active sheet.
  auto missing = run_program({"eval", "1", "--in", book, "--sheet", "Nope"});
  EXPECT_EQ(missing.err, "quorvane-cli: invalid parameters for `sheet`: no sheet named `Nope`\n");
  EXPECT_EQ(missing.status, 1);
  std::remove(book.c_str());
  std::remove(named2.c_str());
}

TEST(ProgramRun, ThreeStepsThenPrintAsTableAndCsv) {
  const std::vector<std::string> steps = {
      "run",   "--cmd", R"(cell.set={"cell":"A1","input":"Qty"})", "--cmd", R"(cell.set={"cell":"A2","input":"3"})",
      "--cmd", R"(cell.set={"cell":"A3","input":"=A2*4"})",          "--print", "A1:A3"};
  auto table = run_program(steps);
  EXPECT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.err, "");
  // Each step answers, one JSON line per step, then the table: numbers right-aligned.
  const std::string lines = table.out.substr(0, table.out.find("Qty\n"));
  // Everything before the first "Qty" with a line feed right after it is step output: inside the
  // JSON answers a text is closed by a quote first.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 3) << table.out;
  EXPECT_EQ(lines.rfind("{\"command\":\"cell.set\",\"result\":", 0), 0u) << table.out;
  // The column is three wide because of "Qty", so 3 gets two spaces and 3*4 = 12 gets one.
  EXPECT_EQ(table.out.substr(lines.size()), "Qty\n  3\n 12\n");

  // The flags are added after --print and still apply to it. With --quiet the step answers go, and
  // only the range is left.
  std::vector<std::string> csv = steps;
  csv.push_back("--csv");
  csv.push_back("--quiet");
  auto c = run_program(csv);
  EXPECT_EQ(c.out, "Qty\n3\n12\n");
  EXPECT_EQ(c.status, 0);

  std::vector<std::string> formulas = steps;
  formulas.push_back("--formulas");
  formulas.push_back("--quiet");
  // Showing formulas prints "=A2*4" in place of 12 and aligns every cell left, so the 3 loses its
  // padding.
  EXPECT_EQ(run_program(formulas).out, "Qty\n3\n=A2*4\n");
}

TEST(ProgramRun, NullAnswersPrintNothingAndQuietPrintsNoStepLines) {
  const std::vector<std::string> args = {"run", "--cmd", "edit.beginEdit", "--cmd",
                                         R"(selection.set={"range":"B2"})"};
  auto o = run_program(args);
  // The answer of edit.beginEdit is null, so two steps give a single line.
  EXPECT_EQ(o.out, "{\"command\":\"selection.set\",\"result\":{\"active\":\"B2\",\"selection\":\"B2\"}}\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
  std::vector<std::string> quiet = args;
  quiet.push_back("--quiet");
  EXPECT_EQ(run_program(quiet).out, "");
}

// A word a step takes without knowing it is done as the command's rows say, and told on
// standard error; the step still succeeds.
TEST(ProgramRun, AWordTakenAsTheDefaultIsTold) {
  auto o = run_program({"run", "--cmd", R"(range.setValues={"range":"A1","values":[[3],[1],[2]]})", "--cmd",
                        R"(data.sort={"range":"A1:A3","keys":[{"column":"A","order":"descending"}]})", "--cmd",
                        R"(pageLayout.orientation={"orientation":"sideways"})", "--print", "A1:A3", "--quiet"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.out, "1\n2\n3\n");
  // Steps count from 1 over all --cmd options, so the sort is step 2. --quiet holds back the
  // answers but not the warnings.
  EXPECT_EQ(o.err, "Warning: step 2 (--cmd, data.sort): unknown order `descending`: sorted ascending (asc, desc)\n"
                   "Warning: step 3 (--cmd, pageLayout.orientation): unknown orientation `sideways`: used portrait "
                   "(portrait, landscape)\n");
}

TEST(ProgramRun, PrintUsedRangeTwiceAndSheetOfTheTables) {
  const std::string book = three_sheet_book("print_used.json");
  // An empty --print means the same as `used`, and each --print gives its own table. The one
  // --sheet at the end serves both.
  auto o = run_program({"run", "--in", book, "--print", "used", "--print", "", "--sheet", "Data"});
  EXPECT_EQ(o.out, "Qty\n  3\n 12\nQty\n  3\n 12\n");
  EXPECT_EQ(o.status, 0) << o.err;
  // Without --sheet the stored active sheet is printed, hidden or not.
  auto active = run_program({"run", "--in", book, "--print", "used"});
  EXPECT_EQ(active.out, "note\n");
  auto empty = run_program({"run", "--in", book, "--print", "used", "--sheet", "Empty"});
  // A sheet with no cells has no used range, which prints nothing and is not an error.
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.status, 0);
  std::remove(book.c_str());
}

TEST(ProgramRun, ScriptLineFormsRunInOrderAndSave) {
  const std::string script = temp_path("forms.jsonl"), out = temp_path("forms.csv");
  // The script mixes the accepted line forms: comments with # or //, a blank line, a CRLF ending,
  // an object with `command` or `id`, and a name followed by `=` or by blanks before its
  // parameters. An extra member such as `note` is passed over, and the last line needs no line
  // feed.
  write_text(script,
             "# a comment\n"
             "\n"
             "// another\r\n"
             "{\"command\":\"cell.set\",\"params\":{\"cell\":\"A1\",\"input\":\"1\"},\"note\":\"ignored\"}\n"
             "cell.set={\"cell\":\"A2\",\"input\":\"2\"}\n"
             "  cell.set   {\"cell\":\"A3\",\"input\":\"=A1+A2\"}  \n"
             "{\"id\":\"cell.set\",\"params\":{\"cell\":\"B1\",\"input\":\"x\"}}");
  auto o = run_program({"run", "--quiet", "--cmd", R"(cell.set={"cell":"A4","input":"4"})", "--script", script,
                        "--out", out, "--print", "A1:B4", "--csv"});
  EXPECT_EQ(o.status, 0) << o.err;
  // The range is two columns wide, so rows without a B cell still end in a comma. Printed lines
  // end with a line feed, while the saved CSV file below ends its lines with CRLF.
  EXPECT_EQ(o.out, "1,x\n2,\n3,\n4,\n");
  // Only the start is compared, so the test does not depend on what stands in the brackets.
  EXPECT_EQ(o.err.rfind("wrote " + out + " (", 0), 0u) << o.err;
  EXPECT_EQ(slurp(out), "1,x\r\n2,\r\n3,\r\n4,\r\n");
  std::remove(script.c_str());
  std::remove(out.c_str());
}

TEST(ProgramRun, AFailingScriptStepNamesItsLineAndSavesNothing) {
  const std::string script = temp_path("fails.jsonl"), out = temp_path("fails.xlsx");
  // Clears any leftover file, so that the check at the end proves this run saved nothing.
  std::remove(out.c_str());
  write_text(script,
             "# set two cells, then fail\n"
             "cell.set {\"cell\":\"A1\",\"input\":\"1\"}\n"
             "\n"
             "cell.set {\"cell\":\"A2\",\"input\":\"2\"}\n"
             "cell.set {\"cell\":\"not a cell\",\"input\":\"3\"}\n"
             "cell.set {\"cell\":\"A4\",\"input\":\"4\"}\n");
  auto o = run_program({"run", "--script", script, "--out", out, "--print", "used"});
  EXPECT_EQ(o.err, "quorvane-cli: step 3 (" + script +
                       ":5, cell.set): invalid parameters for `cell`: invalid cell reference `not a cell` for `cell`\n");
  EXPECT_EQ(o.status, 1);
  // The two steps before ran and printed their answers; nothing was saved or printed after.
  EXPECT_EQ(std::count(o.out.begin(), o.out.end(), '\n'), 2) << o.out;
  EXPECT_FALSE(exists(out));

  // A bad line is refused before any step of its script runs, after earlier options' steps.
  write_text(script, "cell.set {\"cell\":\"A1\",\"input\":\"1\"}\ncell.set ={}\n");
  auto refused = run_program({"run", "--cmd", R"(cell.set={"cell":"B1","input":"1"})", "--script", script});
  EXPECT_EQ(std::count(refused.out.begin(), refused.out.end(), '\n'), 1) << refused.out;
  EXPECT_EQ(refused.err.rfind("quorvane-cli: " + script + ":2: cell.set: bad JSON params: ", 0), 0u) << refused.err;
  EXPECT_EQ(refused.status, 1);
  std::remove(script.c_str());
}

TEST(ProgramRun, SampleWorkbooksOpenByTheirExactName) {
  struct Case {
    const char* name;
    const char* range;
    const char* printed;
  };
  // The printed texts carry the cells' number formats. "$217,420" is quoted because of its comma,
  // and 28.4% needs no quotes. A change to the sample data or its formats has to be repeated here.
  const Case cases[] = {
      {"budget", "F5:F15", "100%\n110%\n89%\n113%\n100%\n100%\n133%\n74%\n100%\n115%\n103%\n"},
      {"sales", "G5:H10",
       "\"$217,420\",28.4%\n\"$164,650\",15.2%\n\"$234,920\",14.8%\n\"$271,960\",25.2%\n\"$130,490\",27.0%\n"
       "\"$362,100\",55.8%\n"},
      {"grades", "F2:G9", "91.5,A\n78.5,C\n89.8,B\n72.3,C\n97.3,A\n72.8,C\n87.0,B\n63.8,D\n"},
  };
  for (const Case& c : cases) {
    auto o = run_program({"run", "--quiet", "--sample", c.name, "--print", c.range, "--csv"});
    EXPECT_EQ(o.out, c.printed) << c.name;
    EXPECT_EQ(o.status, 0) << o.err;
  }
  // Sample names are matched with their case, so "Budget" does not find "budget".
  auto refused = run_program({"run", "--sample", "Budget"});
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "quorvane-cli: invalid parameters for `file.new`: unknown sample `Budget` (budget, sales, grades)\n");
  EXPECT_EQ(refused.status, 1);
  // The mcp subcommand checks its sample as well and ends with status 1 and the same message.
  auto unknown = run_program({"mcp", "--sample", "nope"});
  EXPECT_EQ(unknown.err, "quorvane-cli: invalid parameters for `file.new`: unknown sample `nope` (budget, sales, grades)\n");
  EXPECT_EQ(unknown.status, 1);
}

TEST(ProgramCat, RangeOptionValues) {
  const std::string book = three_sheet_book("cat_ranges.json");
  // "--csv" is the value of --range here, not a flag; an empty --range= value is a range text
  // of its own, not the used range.
  auto swallowed = run_program({"cat", book, "--range", "--csv", "--sheet", "Data"});
  EXPECT_EQ(swallowed.out, "");
  EXPECT_EQ(swallowed.err, "quorvane-cli: invalid parameters for `range`: not a range: `--csv`\n");
  EXPECT_EQ(swallowed.status, 1);
  auto empty = run_program({"cat", book, "--range=", "--sheet", "Data"});
  EXPECT_EQ(empty.err, "quorvane-cli: invalid parameters for `range`: not a range: ``\n");
  EXPECT_EQ(empty.status, 1);
  // Only leaving out --range altogether selects the used range.
  auto used = run_program({"cat", book, "--sheet", "Data"});
  EXPECT_EQ(used.out, "Qty\n  3\n 12\n");
  EXPECT_EQ(used.status, 0);
  auto csv = run_program({"cat", book, "--sheet", "Data", "--range", "A2:A3", "--csv"});
  EXPECT_EQ(csv.out, "3\n12\n");
  // Here `2` is taken as a name only, though the book has a sheet at index 2; eval and convert
  // accept an index too.
  auto by_name = run_program({"cat", book, "--sheet", "2"});
  EXPECT_EQ(by_name.err, "quorvane-cli: invalid parameters for `sheet`: no sheet named `2`\n");
  EXPECT_EQ(by_name.status, 1);
  std::remove(book.c_str());
}

TEST(ProgramConvert, SheetOptionPicksTheSheetTheCsvWriterWrites) {
  const std::string book = three_sheet_book("convert_sheets.json");
  const std::string named2 = three_sheet_book("convert_named2.json", true);
  const std::string out = temp_path("convert_sheet.csv");
  struct Case {
    std::string in, sheet, csv;
  } cases[] = {
      {book, "0", "Qty\r\n3\r\n12\r\n"},
      {book, "1", "note\r\n"},
      {book, "DATA", "Qty\r\n3\r\n12\r\n"},
      {book, "2", ""},             // the third sheet, empty
      {named2, "2", "note\r\n"},  // the sheet named "2"
  };
  // All cases write to one output file. The empty result for sheet "2" therefore also shows that
  // the text of the case before it was replaced.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    auto o = run_program({"convert", c.in, out, "--sheet", c.sheet});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(slurp(out), c.csv);
  }
  // A number past the last sheet gets a message of its own, not the one for an unknown name.
  auto none = run_program({"convert", book, out, "--sheet", "9"});
  EXPECT_EQ(none.err, "quorvane-cli: invalid parameters for `sheet`: no such sheet\n");
  EXPECT_EQ(none.status, 1);
  for (const auto& p : {book, named2, out}) std::remove(p.c_str());
}

TEST(ProgramInfo, MarksTheActiveHiddenAndEmptySheets) {
  const std::string book = three_sheet_book("info_marks.json");
  auto o = run_program({"info", book});
  // The first line is the file's name without its directories. Hidden sheets are listed too, with
  // their state in brackets, and the count reads "1 cells" because the word has no singular form
  // here.
  EXPECT_EQ(o.out, file_name(book) +
                       "\n"
                       "  Data: used A1:A3, 3 cells\n"
                       "* Notes (Hidden): used A1, 1 cells\n"
                       "  Empty: used (empty), 0 cells\n");
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.status, 0);
  // Giving --json twice is allowed. Only the opening members are compared, so members further down
  // may change without breaking this test.
  auto json = run_program({"info", book, "--json", "--json"});
  EXPECT_EQ(json.out.rfind("{\n  \"activeCell\": \"A1\",\n  \"activeSheet\": 1,\n", 0), 0u) << json.out;
  EXPECT_EQ(json.out.find("Data: used"), std::string::npos);
  auto missing = run_program({"info", "/nonexistent/book.xlsx"});
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.status, 1);
  std::remove(book.c_str());
}

TEST(ProgramFunctions, ListsTheCatalogue) {
  if (!find_command("formulas.functions")) GTEST_SKIP() << "the engine has no function catalogue";
  // The stray word is dropped because --search is given as well.
  auto o = run_program({"functions", "ignored", "--search", "ISOWEEKNUM"});
  EXPECT_EQ(o.out.rfind("ISOWEEKNUM(", 0), 0u) << o.out;
  EXPECT_NE(o.out.find("\n    DateTime: "), std::string::npos) << o.out;
  // The count starts with an empty line only when something was listed; with no match it is the
  // bare "0 functions". One match takes the singular.
  EXPECT_EQ(o.err, "\n1 function\n");
  EXPECT_EQ(o.status, 0);

  // A category it does not know lists nothing, and says so.
  auto none = run_program({"functions", "--category", "Math"});
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "Warning: unknown category `Math`: listed no function (Financial, Logical, Text, DateTime, "
                      "Lookup, MathTrig, Statistical, Engineering, Information, Database, Compatibility, Web, Cube, "
                      "AddIn)\n0 functions\n");

  // With --json the list alone, and nothing on standard error; an empty category lists nothing
  // and tells nothing.
  auto quiet = run_program({"functions", "--json", "--category", "Math"});
  EXPECT_EQ(quiet.out, "[]\n");
  EXPECT_EQ(quiet.err, "");
  auto empty = run_program({"functions", "--category", ""});
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "0 functions\n");

  // The lower-case search finds the same upper-case name as before.
  auto json = run_program({"functions", "--json", "--search", "isoweeknum"});
  EXPECT_EQ(json.out.rfind("[\n  {\n    \"category\": \"DateTime\",\n", 0), 0u) << json.out;
  EXPECT_EQ(json.err, "");

  auto logical = run_program({"functions", "--category", "LOGICAL"});
  for (const char* line : {"\nLET(name1, value1, ..., calculation)\n    Logical: Names intermediate results.\n",
                           "\nLAMBDA([parameter1, ...], calculation)\n"}) {
    // A line feed is put in front of the output so that an entry on its very first line can match
    // a pattern that starts with one.
    EXPECT_NE(("\n" + logical.out).find(line), std::string::npos) << line;
  }
}

// Files other applications wrote: XLSX to JSON and back, then CSV; the cells survive.
TEST(ProgramConvert, CorpusFilesSurviveJsonAndXlsx) {
  const std::string corpus = QV_CORPUS_DIR;
  const std::string files[] = {corpus + "/IronCalc/xlsx/tests/basic_text.xlsx",
                               corpus + "/IronCalc/xlsx/tests/calc_tests/DATE_AND_TIME/DATE.xlsx",
                               corpus + "/IronCalc/xlsx/tests/calc_tests/LOGICAL/IFS.xlsx"};
  const std::string json = temp_path("corpus.json"), xlsx = temp_path("corpus.xlsx"),
                    direct = temp_path("corpus_direct.csv"), round = temp_path("corpus_round.csv");
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    if (!exists(file)) QV_CORPUS_MISSING("corpus not present");
    // The order matters, since the JSON and XLSX files written by one step are the input of the
    // next. ASSERT ends the test at the first failure, before a later step could read a file that
    // is missing or left from the previous round.
    for (auto [from, to] : {std::pair{file, direct}, {file, json}, {json, xlsx}, {xlsx, round}}) {
      auto o = run_program({"convert", from, to});
      ASSERT_EQ(o.status, 0) << from << " -> " << to << ": " << o.err;
    }
    const std::string text = slurp(direct);
    // Without this check two empty files would pass the comparison below.
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(slurp(round), text);
    // The cat of the round trip shows the same cells as the original.
    EXPECT_EQ(run_program({"cat", xlsx, "--csv"}).out, run_program({"cat", file, "--csv"}).out);
  }
  // And a CSV file from elsewhere, through XLSX and back.
  const std::string csv = corpus + "/PhpSpreadsheet/tests/data/Reader/CSV/line_break_in_enclosure_with_escaped_quotes.csv";
  // When this file is absent its part is left out and the test can still pass.
  if (exists(csv)) {
    ASSERT_EQ(run_program({"convert", csv, xlsx}).status, 0);
    ASSERT_EQ(run_program({"convert", csv, direct}).status, 0);
    ASSERT_EQ(run_program({"convert", xlsx, round}).status, 0);
    // Both sides come from the program's own CSV writer, so quoting and line ends of the source
    // file do not matter, only the cells.
    EXPECT_EQ(slurp(round), slurp(direct));
  }
  for (const auto& p : {json, xlsx, direct, round}) std::remove(p.c_str());
}

}  // namespace
}  // namespace quorvane::cli

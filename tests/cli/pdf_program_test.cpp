// PDF output from the command line: `run --out x.PDF` and `convert book.xlsx book.pdf`.
#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../common/pdf_tools.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {

using testing::run_program;
using testing::temp_path;

TEST(PdfProgram, RunOutAndConvertWritePdfFiles) {
  // The upper-case .PDF checks that the output format is chosen without regard to letter case.
  const std::string pdf = temp_path("out.PDF"), xlsx = temp_path("book.xlsx"), converted = temp_path("book.pdf");
  auto o = run_program({"run", "--cmd", R"(cell.set={"cell":"A1","input":"Hello"})", "--out", pdf, "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  // The "wrote" line is expected on standard error even with --quiet.
  EXPECT_TRUE(o.err.starts_with("wrote " + pdf + " (")) << o.err;
  pdf_testing::expect_valid_pdf(pdf);

  o = run_program({"run", "--cmd", R"(cell.set={"cell":"B2","input":"Converted"})", "--out", xlsx, "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  o = run_program({"convert", xlsx, converted});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_TRUE(o.err.starts_with("wrote " + converted + " (")) << o.err;
  pdf_testing::expect_valid_pdf(converted);
  // A valid PDF could still be a blank page, so the text put into B2 before the workbook was saved
  // must be found in it.
  EXPECT_NE(pdf_testing::pdf_text(converted).find("Converted"), std::string::npos);

  // Nothing creates this folder, so the file can't be opened for writing. The run must end with
  // status 1 and an error that names the path.
  o = run_program({"convert", xlsx, temp_path("no_such_dir") + "/x.pdf"});
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("/x.pdf: "), std::string::npos) << o.err;
  for (const std::string& p : {pdf, xlsx, converted}) std::remove(p.c_str());
}


// A PDF from the shell says on standard error what it left out, as the other formats do: the
// other sheets when it prints the active one, and the pages past the 2,000 a print holds.
TEST(PdfProgram, ConvertWarnsOfWhatItLeavesOut) {
  const std::string book = temp_path("sheets.json"), pdf = temp_path("sheets.pdf"), csv = temp_path("sheets.csv");
  // The order of commands matters. A new sheet becomes the active one, and range.setValues and
  // sheet.hide name no sheet, so each acts on the sheet inserted just before it. Sheet1 is made
  // active again at the end, since the saved active sheet is the one the conversions print.
  auto o = run_program({"run", "--cmd", R"(range.setValues={"range":"A1","values":[["one"]]})", "--cmd",
                        R"(home.insertSheet={"name":"Two"})", "--cmd", R"(range.setValues={"range":"A1","values":[["two"]]})",
                        "--cmd", R"(home.insertSheet={"name":"Three"})", "--cmd",
                        R"(range.setValues={"range":"A1","values":[["three"]]})", "--cmd", R"(home.insertSheet={"name":"Empty"})",
                        "--cmd", R"(home.insertSheet={"name":"Hidden"})", "--cmd",
                        R"(range.setValues={"range":"A1","values":[["hidden"]]})", "--cmd", "sheet.hide={}", "--cmd",
                        R"(sheet.activate={"sheet":"Sheet1"})", "--out", book, "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  struct Case {
    std::vector<std::string> options;
    std::string warning;  // empty: none
    std::string printed;
  } cases[] = {
      // Two other sheets print; the empty and the hidden one would not.
      {{}, "Warning: only the active sheet, `Sheet1`, was printed; 2 other sheets were left out (print them all with "
           "--sheets all, or choose one with --sheet)\n", "one"},
      {{"--sheets", "all"}, "", "one two three"},
      {{"--sheets", "active"}, "", "one"},
      {{"--sheet", "Two"}, "", "two"},  // a sheet chosen by hand is no surprise
  };
  for (const Case& c : cases) {
    // Options are either empty or one flag with its value, so the second element is read only when
    // there is one.
    SCOPED_TRACE(c.options.empty() ? "default" : c.options[0] + " " + c.options[1]);
    std::vector<std::string> args = {"convert", book, pdf};
    args.insert(args.end(), c.options.begin(), c.options.end());
    o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    // Compares all of standard error, so a case with no warning fails if one appears. The byte
    // count must equal the size of the file on disk.
    EXPECT_EQ(o.err, c.warning + "wrote " + pdf + " (" + std::to_string(testing::slurp(pdf).size()) + " bytes)\n");
    // Reading word by word drops the page breaks and spacing, leaving the sheets' texts in page
    // order: "one two three" shows which sheets printed and in what sequence.
    std::istringstream words(pdf_testing::pdf_text(pdf));  // pages apart by form feeds
    std::string word, printed;
    while (words >> word) printed += (printed.empty() ? "" : " ") + word;
    EXPECT_EQ(printed, c.printed);
  }
  // Saving to a PDF prints the active sheet too, and says so.
  o = run_program({"run", "--in", book, "--out", pdf});
  ASSERT_EQ(o.status, 0) << o.err;
  // A find from the end limited to position 0 succeeds only when the text begins there. The
  // expected line ends at "left out": the hint about --sheets and --sheet is part of the convert
  // warning above, not of this one.
  EXPECT_EQ(o.err.rfind("Warning: only the active sheet, `Sheet1`, was printed; 2 other sheets were left out\n", 0), 0u)
      << o.err;
  // --sheets is a print's choice, refused before the input is read.
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"convert", "/nonexistent.xlsx", csv, "--sheets", "all"}, "--sheets is for .pdf output"},
           {{"convert", "/nonexistent.xlsx", pdf, "--sheets", "every"}, "--sheets takes all or active, not `every`"}}) {
    // The input path does not exist, so an error about the option, and not about a file that can't
    // be opened, shows that options are checked first.
    o = run_program(args);
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err.rfind("quorvane-cli: " + message, 0), 0u) << o.err;
  }

  // 1,001 rows a page tall in two columns a page wide: 2,002 pages, of which 2,000 print.
  o = run_program({"run", "--cmd", R"(cell.set={"cell":"A1","input":"top"})", "--cmd",
                   R"(cell.set={"cell":"B1001","input":"end"})", "--cmd", R"(home.rowHeight={"rows":"1:1001","height":546})",
                   "--cmd", R"(home.columnWidth={"cols":"A:B","width":700})", "--out", book, "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  o = run_program({"convert", book, pdf});
  ASSERT_EQ(o.status, 0) << o.err;
  // Pages run down the first column before the second. Column A takes 1,001 of the 2,000 pages,
  // which leaves 999 for column B: B1 to B999 print, and B1000 is the first cell left out.
  EXPECT_EQ(o.err.rfind("Warning: sheet `Sheet1`: the pages from cell B1000 on are not printed: a print holds at most "
                        "2,000 pages\nwrote ",
                        0),
            0u)
      << o.err;
  for (const std::string& p : {book, pdf, csv}) std::remove(p.c_str());
}

// The PDF's content streams are plain text: what the cells drew can be read back from the file.
TEST(PdfProgram, CellsPrintWithGridlinesAndRunOverEmptyNeighbours) {
  const std::string pdf = temp_path("c.pdf");
  auto o = run_program({"run", "--cmd", R"(cell.set={"cell":"A1","input":"Long text here"})", "--cmd",
                        R"(cell.set={"cell":"C1","input":"x"})", "--cmd", R"(pageLayout.pageSetup={"gridlines":true})",
                        "--cmd", R"(file.exportPdf={"path":")" + pdf + R"("})", "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  pdf_testing::expect_valid_pdf(pdf);
  const std::string bytes = testing::slurp(pdf);
  // In PDF, RG sets the stroke colour, w the line width, and "re W n" clips to a rectangle given
  // as x, y, width and height. Both clips start at the same corner: with columns 48 points wide,
  // 144 spans A to C and 96 spans A and B. The narrower one lets the text of A1 run over the empty
  // B1 but stops it at the filled C1. The match is on exact bytes, so a change in how numbers are
  // written breaks it.
  for (const char* want : {"0.69 0.69 0.69 RG\n0.35 w [] 0 d", "50.4 723 144 15 re W n", "50.4 723 96 15 re W n",
                           "(Long text here) Tj"})
    EXPECT_NE(bytes.find(want), std::string::npos) << want;
  const std::string text = pdf_testing::pdf_text(pdf);
  EXPECT_NE(text.find("Long text here"), std::string::npos);
  EXPECT_NE(text.find("x"), std::string::npos);
  std::remove(pdf.c_str());
}

TEST(PdfProgram, NumbersTooWideForTheColumnPrintAsMarksUnlessShrunk) {
  const std::string json = temp_path("n.json"), pdf = temp_path("n.pdf");
  // The same number goes through both passes, so the shrink setting alone accounts for the
  // difference in output.
  for (const bool shrink : {false, true}) {
    SCOPED_TRACE(shrink);
    std::vector<std::string> args = {"run", "--cmd", R"(cell.set={"cell":"A1","input":"123456789012345"})", "--cmd",
                                     R"(home.numberFormat={"range":"A1","format":"0"})"};
    // Added before --out so that it joins the other commands. The setting must also survive being
    // saved as JSON, because the PDF is made from that file by a separate run.
    if (shrink) args.insert(args.end(), {"--cmd", R"(home.shrinkToFit={"range":"A1"})"});
    args.insert(args.end(), {"--out", json, "--quiet"});
    auto o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    o = run_program({"convert", json, pdf});
    ASSERT_EQ(o.status, 0) << o.err;
    pdf_testing::expect_valid_pdf(pdf);
    const std::string text = pdf_testing::pdf_text(pdf);
    if (shrink) {
      EXPECT_NE(text.find("123456789012345"), std::string::npos) << text;
    } else {
      // Finding seven marks but not eight pins the longest run at exactly seven. The check for
      // "1234" makes sure that no cut-off part of the number is printed, since that could be read
      // as a different value.
      EXPECT_NE(text.find("#######"), std::string::npos) << text;
      EXPECT_EQ(text.find("########"), std::string::npos) << text;
      EXPECT_EQ(text.find("1234"), std::string::npos) << text;
    }
  }
  for (const std::string& p : {json, pdf}) std::remove(p.c_str());
}


// Runs the commands and then the PDF export; the file's bytes, after checking the file.
std::string exported(const std::vector<std::string>& commands, const std::string& name) {
  // The export is added as the last command of the same run, so it prints the workbook as the
  // given commands left it, with no save and reload between. Callers get the bytes and have no
  // file to clean up.
  const std::string pdf = temp_path(name);
  std::vector<std::string> args = {"run"};
  // Every command needs a --cmd flag of its own, and they run in the order given.
  for (const std::string& c : commands) args.insert(args.end(), {"--cmd", c});
  args.insert(args.end(), {"--cmd", R"(file.exportPdf={"path":")" + pdf + R"("})", "--quiet"});
  const auto o = run_program(args);
  EXPECT_EQ(o.status, 0) << o.err;
  pdf_testing::expect_valid_pdf(pdf);
  std::string bytes = testing::slurp(pdf);
  std::remove(pdf.c_str());
  return bytes;
}

// Does for a corpus file, named relative to QV_CORPUS_DIR, what the helper above does for
// commands. It returns the raw file and not its text, so that callers can look for drawing
// operators and colours too.
std::string converted(const std::string& corpus_file, const std::string& name) {
  const std::string pdf = temp_path(name);
  const auto o = run_program({"convert", std::string(QV_CORPUS_DIR) + "/" + corpus_file, pdf});
  EXPECT_EQ(o.status, 0) << o.err;
  pdf_testing::expect_valid_pdf(pdf);
  std::string bytes = testing::slurp(pdf);
  std::remove(pdf.c_str());
  return bytes;
}

// Looks for each piece anywhere in the file, in no set order, and goes on after a miss so that one
// run names everything absent.
void expect_all(const std::string& bytes, std::initializer_list<const char*> wanted) {
  for (const char* want : wanted) EXPECT_NE(bytes.find(want), std::string::npos) << want;
}

// The null leaves the corner A1 empty, so the first row reads as series names and the first column
// as categories. The chart tests expect both: East and West as names, Q1 to Q3 as labels.
constexpr const char* quarters =
    R"(range.setValues={"range":"A1","values":[[null,"East","West"],["Q1",1,2],["Q2",3,4],["Q3",5,6]]})";

// Each range has exactly one negative value, -1 for the columns and -2 for the win/loss bars, and
// the fill colour searched for is the one negative bars use. The operator rg sets a fill, while RG
// would set a stroke.
TEST(PdfProgram, SparklinesPrintNegativeBarsInRed) {
  expect_all(exported({R"(range.setValues={"range":"A1:D1","values":[[3,-1,2,"Trend"]]})",
                       R"(insert.sparkline={"range":"A1:C1","location":"D1","type":"column"})"},
                      "s.pdf"),
             {"0.839 0.31 0.271 rg"});
  expect_all(exported({R"(range.setValues={"range":"A1:E1","values":[[5,-2,0,7,"WL"]]})",
                       R"(insert.sparkline={"range":"A1:D1","location":"E1","type":"winLoss"})"},
                      "w.pdf"),
             {"0.839 0.31 0.271 rg"});
}

TEST(PdfProgram, ChartsPrintWithTitlesLegendsAxesAndSeries) {
  // No chart type is given, so this covers the default one. Text is matched with its Tj operator,
  // which shows that it was drawn as a string on the page, and the colours cover lines (RG) and a
  // filled series (rg).
  expect_all(exported({quarters, R"(insert.chart={"range":"A1:C4"})"}, "c.pdf"),
             {"(Chart Title) Tj", "(East) Tj", "(West) Tj", "0.851 0.851 0.851 RG", "0.749 0.749 0.749 RG", "(Q1) Tj",
              "(Q2) Tj", "(Q3) Tj", "0.914 0.443 0.196 rg"});
  expect_all(exported({quarters, R"(insert.chart={"range":"A1:C4","type":"pie"})"}, "p.pdf"),
             {"0.098 0.42 0.141 rg", "1 1 1 RG"});
  // The sign of each amount decides its group: 5 counts as an increase and -3 as a decrease, drawn
  // in the same red as the negative sparkline bars. The legend must list Total as well, though the
  // command marks no point as one.
  expect_all(exported({R"(range.setValues={"range":"A1","values":[[null,"Amt"],["Start",10],["Up",5],["Down",-3]]})",
                       R"(insert.chart={"range":"A1:B4","type":"waterfall"})"},
                      "w.pdf"),
             {"(Increase) Tj", "(Decrease) Tj", "(Total) Tj", "0.243 0.608 0.373 rg", "0.839 0.31 0.271 rg"});
}

TEST(PdfProgram, CorpusChartsPicturesAndTextBoxesPrint) {
  const std::string templates = "PhpSpreadsheet/samples/templates/";
  // Charts read from a workbook file are tested here, unlike those above, which the program
  // inserts itself. The label shows that text held in the file reaches the page.
  expect_all(converted(templates + "32readwritePieChart4.xlsx", "pie.pdf"), {"(Qtr 1 - 2008) Tj"});
  expect_all(converted(templates + "32readwriteScatterChart4.xlsx", "sc.pdf"), {"0.749 0.749 0.749 RG"});
  expect_all(converted(templates + "32readwriteStockChart5.xlsx", "st.pdf"), {"0.749 0.749 0.749 RG"});
  // A chart polyline: the path of a line series ends "l  S" (no dash, two spaces).
  expect_all(converted(templates + "32readwriteLineChart5.xlsx", "ch.pdf"), {"l  S"});
  // The "/XObject" entry alone would only show that a resource is listed. "/Im1 Do" is the
  // operator that paints the picture.
  expect_all(converted("PhpSpreadsheet/tests/data/Writer/XLSX/saving_drawing_with_same_path.xlsx", "pic.pdf"),
             {"/XObject", "/Im1 Do"});
  const std::string pdf = temp_path("tb.pdf");
  // Runs the conversion directly because pdf_text reads a file from disk, and the converted helper
  // deletes its file before it returns.
  const auto o = run_program({"convert", std::string(QV_CORPUS_DIR) + "/poi/test-data/spreadsheet/WithTextBox.xlsx", pdf});
  ASSERT_EQ(o.status, 0) << o.err;
  const std::string text = pdf_testing::pdf_text(pdf);
  // Each line of the text box is looked for on its own, so the test does not depend on how the
  // extracted text separates them.
  for (const char* line : {"Line 1", "Line 2", "Line 3"}) EXPECT_NE(text.find(line), std::string::npos) << text;
  std::remove(pdf.c_str());
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli

// Printed forms of engine answers: range tables, CSV lines and the workbook summary.
#include <gtest/gtest.h>

#include "cli/steps.h"
#include "engine/bus/command.h"
#include "json/json_reader.h"

namespace quorvane::cli {
namespace {

// Feeds hand-written JSON answers to the text printers and compares the whole output, so padding,
// trimming and line ends all count. range_text takes two documents, the raw values and the shown
// ones, then a formulas flag and a CSV flag. info_text takes a workbook summary and a fallback
// name, commands_text takes CommandInfo rows, and functions_text takes a JSON list. No workbook is
// opened: the tests build their JSON with parse, which needs valid JSON because it takes the
// result without a check.
Json parse(std::string_view text) { return parse_json(text).value(); }

TEST(RangeText, NumbersAlignRightTextsLeft) {
  Json raw = parse(R"({"values":[["Qty","Name"],[3,"apple"],[12,"fig"],[45000,"007"]]})");
  // Raw values decide the alignment and shown texts the width. 45000 is a number, so its date text
  // "3/15/2023" sets a width of 9 and "3" gets eight spaces before it; "007" is a string and stays
  // left.
  Json shown = parse(R"({"values":[["Qty","Name"],["3","apple"],["12","fig"],["3/15/2023","007"]]})");
  EXPECT_EQ(range_text(raw, shown, false, false),
            "Qty        Name\n"
            "        3  apple\n"
            "       12  fig\n"
            "3/15/2023  007\n");
  // With formulas shown every cell aligns left.
  EXPECT_EQ(range_text(raw, shown, true, false),
            "Qty        Name\n"
            "3          apple\n"
            "12         fig\n"
            "3/15/2023  007\n");
}

TEST(RangeText, TrimsLinesAndFlattensTabsAndLineFeeds) {
  // A short row, an empty row and a row that is no array are all accepted; the last two each print
  // a bare line. The spaces in "a  " count towards the column width, but those after "end" go,
  // since they would end the line.
  Json raw = parse(R"({"values":[["a  ","b\tc","end  "],["x\ny"],[],7]})");
  EXPECT_EQ(range_text(raw, raw, false, false),
            "a    b c  end\n"
            "x y\n"
            "\n"
            "\n");
  // Widths count characters, not bytes.
  Json wide = parse(R"({"values":[["\u00e9t\u00e9",1],["abcd",2]]})");
  // "été" is three characters in five bytes. Against the width 4 of "abcd" it gets one space of
  // padding plus the two between columns.
  EXPECT_EQ(range_text(wide, wide, false, false), "\u00e9t\u00e9   1\nabcd  2\n");
  Json cr = parse(R"({"values":[["a\rb","c"]]})");
  // A carriage return passes through unchanged, unlike a tab or a line feed.
  EXPECT_EQ(range_text(cr, cr, false, false), "a\rb  c\n");
}

TEST(RangeText, EmptyOrMissingValuesPrintNothing) {
  EXPECT_EQ(range_text(parse(R"({"range":null,"values":[]})"), parse(R"({"range":null,"values":[]})"), false, false),
            "");
  // Documents with no `values` member at all, here null and a plain number, print nothing either.
  EXPECT_EQ(range_text(Json(), Json(5), false, true), "");
}

TEST(RangeText, CsvQuotesFieldsAndIgnoresAlignment) {
  // Null becomes an empty field, true becomes TRUE and an error object prints its code.
  Json shown = parse(R"({"values":[["a,b","a\"b","plain"],["line\nfeed","",true],[null,{"error":"#N/A"}]]})");
  EXPECT_EQ(range_text(shown, shown, false, true),
            "\"a,b\",\"a\"\"b\",plain\n"
            "\"line\nfeed\",,TRUE\n"
            ",#N/A\n");
}

TEST(InfoText, SheetMarksTablesChartsFiltersAndNames) {
  Json doc = parse(R"({
    "title": "book.xlsx", "activeSheet": 1,
    "sheets": [
      {"name": "Data", "visibility": "Visible", "usedRange": "A1:C9", "cells": 27,
       "tables": [{"name": "Sales", "range": "A1:C9", "style": "TableStyleMedium2"}, {}],
       "charts": [{"kind": "bar", "title": "Totals", "at": "E2", "series": 2}, {"kind": "line", "at": "E20"}],
       "autofilter": "A1:C9"},
      {"name": "Secret", "visibility": "Hidden", "usedRange": "B2", "cells": 1},
      {"name": "Blank"}
    ],
    "names": [{"name": "Rate", "refersTo": "=Data!$B$2"}, {}]})");
  // activeSheet counts from zero, so 1 puts the star on the second sheet. Missing names print as
  // "?", a missing series count as null, and the document's title wins over the typed name.
  EXPECT_EQ(info_text(doc, "typed.xlsx"),
            "book.xlsx\n"
            "  Data: used A1:C9, 27 cells\n"
            "    table Sales A1:C9 (TableStyleMedium2)\n"
            "    table ? ? ()\n"
            "    chart bar \"Totals\" at E2, 2 series\n"
            "    chart line at E20, null series\n"
            "    filter A1:C9\n"
            "* Secret (Hidden): used B2, 1 cells\n"
            "  Blank: used (empty), 0 cells\n"
            "names:\n"
            "  Rate =Data!$B$2\n"
            "  ? \n");
}

TEST(InfoText, DefaultsForMissingMembers) {
  // An index of -1 stars no sheet, a negative cell count prints as 0, and an empty names list
  // leaves out its heading.
  EXPECT_EQ(info_text(parse(R"({"activeSheet": -1, "sheets": [{"cells": -3}], "names": []})"), "as typed.json"),
            "as typed.json\n"
            "  ?: used (empty), 0 cells\n");
}

}  // namespace
}  // namespace quorvane::cli

namespace quorvane::cli {
namespace {

TEST(CommandsText, PadsIdsAndTrimsEllipses) {
  std::vector<CommandInfo> rows(3);
  rows[0].id = "file.open";
  rows[0].label = "Open\u2026\u2026";
  rows[0].menu = {"File", "Open"};
  rows[0].shortcut = "Ctrl+O";
  rows[0].params = "path: text";
  rows[1].id = "undo";
  rows[1].label = "Undo";
  rows[2].id = "sheet.activate";
  rows[2].label = "Activate\u2026 sheet";
  rows[2].menu = {"Home"};
  // The longest id, 14 characters, sets the column. Only ellipses at the end of a label are cut,
  // and the parameter line is printed even when empty.
  EXPECT_EQ(commands_text(rows),
            "file.open       Open (File > Open) [Ctrl+O]\n"
            "                  path: text\n"
            "undo            Undo\n"
            "                  \n"
            "sheet.activate  Activate\u2026 sheet (Home)\n"
            "                  \n");
  EXPECT_EQ(commands_text({}), "");
}

TEST(FunctionsText, SignatureElseNameElseQuestionMark) {
  Json list = parse(R"x([{"category":"MathTrig","description":"Adds.","name":"SUM","signature":"SUM(number1, ...)"},)x"
                    R"({"category":"Logical","name":"LET"},{"description":"x","signature":5}])");
  // A signature that is not a string, here 5, is passed over like a missing one.
  EXPECT_EQ(functions_text(list),
            "SUM(number1, ...)\n"
            "    MathTrig: Adds.\n"
            "LET\n"
            "    Logical: \n"
            "?\n"
            "    : x\n");
  // Only an array is listed; a lone object gives empty text.
  EXPECT_EQ(functions_text(parse(R"({"name":"SUM"})")), "");
}

}  // namespace
}  // namespace quorvane::cli

// No cell keeps a text longer than the 32,767 characters a cell holds, whichever road it came by:
// a delimited file whose quote never closes, a replace that grows a text, a script step, a binary
// workbook's shared string, a formatted shared string; the program cuts it, says which cell, keeps
// the rest of the workbook and a cut text's formatting, and never saves a longer one.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/ods_fixture.h"
#include "../formats/test_files.h"
#include "../formats/xlsb_fixture.h"
#include "../formats/xlsx_fixture.h"
#include "formats/xlsx/xlsx_read.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;

// The longest text of a saved workbook's cells, in characters.
std::size_t longest_text(const std::string& path) {
  auto read = read_xlsx(test::read_file(path));
  EXPECT_TRUE(read);
  if (!read) return 0;
  std::size_t longest = 0;
  for (const auto& sheet : read->first.sheets)
    sheet->cells.for_each([&](CellRef, const Cell& c) {
      if (c.value.is_text()) longest = std::max(longest, c.value.as_text().size());
    });
  return longest;
}

TEST(LongTextProgram, TextsPastTheCellLimitAreCutAndTold) {
  test::TempDir dir;
  // A quote on line 1 that never closes takes in every line after it as one field.
  std::string unclosed = "name,\"note\n";
  for (int i = 0; i < 4'000; ++i) unclosed += "row " + std::to_string(i) + ",some words\n";
  test::write_file(dir.file("open.csv"), unclosed);
  const std::string grown = std::string(20'000, 'a');
  struct Case {
    const char* label;
    std::vector<std::string> args;  // before --out
    std::string warning;            // on standard error
  };
  const Case cases[] = {
      {"a delimited file",
       {"run", "--quiet", "--in", dir.file("open.csv")},
       "Warning: the text of B1 (" + std::to_string(unclosed.size() - 6) +
           " characters) was cut to the 32,767 characters a cell holds\n"},
      {"a replace that grows a text",
       {"run", "--quiet", "--cmd", R"(range.setValues={"range":"B2","values":[[")" + grown + R"("]]})", "--cmd",
        R"(edit.replace={"what":"a","with":"aa"})"},
       "Warning: step 2 (--cmd, edit.replace): sheet \"Sheet1\": the text of B2 (40000 characters) was cut to the "
       "32,767 characters a cell holds\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--out", dir.file("out.xlsx")});
    const auto o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find(c.warning), std::string::npos) << o.err;
    EXPECT_EQ(longest_text(dir.file("out.xlsx")), 32'767u);
  }
  // Typed in whole, a text that long is refused rather than cut.
  const auto typed = run_program({"run", "--cmd", R"(cell.set={"cell":"A1","input":")" + std::string(32'768, 'x') + R"("})"});
  EXPECT_EQ(typed.status, 1);
  EXPECT_NE(typed.err.find("a cell holds at most 32,767 characters; this text has 32768"), std::string::npos) << typed.err;
}

TEST(LongTextProgram, BinaryWorkbookStringsPastTheLimitAreCutNotRefused) {
  using namespace xlsb_test;
  test::TempDir dir;
  const std::string long_text(40'000, 'w');
  // A shared string of 40,000 characters used by two cells, an in-cell text of 32,768 and one
  // of exactly 32,767, beside a number and a short shared string on another sheet.
  BookSpec b{.sheets = {{.name = "Data", .part = sheet_part(row(0) + shared(0, 0) + shared(1, 0) + rk(2, (7 << 2) | 2) +
                                                            text(3, std::string(32'768, 't')) +
                                                            text(4, std::string(32'767, 'k')))},
                        {.name = "More", .part = sheet_part(row(4) + shared(1, 1))}},
             .sst = sst_part(2, {long_text, "kept"})};
  const std::string in = dir.file("in.xlsb");
  test::write_file(in, book(b));
  const auto o = run_program({"run", "--quiet", "--in", in, "--print", "More!B5", "--out", dir.file("out.xlsx")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("Warning: sheet \"Data\": the texts of 3 cells (A1, B1, D1; the longest 40000 characters) were "
                       "cut to the 32,767 characters a cell holds\n"),
            std::string::npos)
      << o.err;
  EXPECT_NE(o.out.find("kept"), std::string::npos) << o.out;
  EXPECT_EQ(longest_text(dir.file("out.xlsx")), 32'767u);
  auto saved = read_xlsx(test::read_file(dir.file("out.xlsx")));
  ASSERT_TRUE(saved);
  const Sheet& data = *saved->first.sheets[0];
  EXPECT_EQ(data.cells.get(0, 0)->value.as_text(), std::string(32'767, 'w'));
  EXPECT_EQ(data.cells.get(0, 2)->value, Value::number(7));
  EXPECT_EQ(data.cells.get(0, 3)->value.as_text(), std::string(32'767, 't'));
}

// The shared-string table of a saved workbook: each item's characters, a formatted one run by run
// ("20000+12767b": a plain run then a bold one).
constexpr const char* items_script = R"(
import sys, re, zipfile
s = zipfile.ZipFile(sys.argv[1]).read('xl/sharedStrings.xml').decode()
def item(i):
    runs = re.findall(r'<r>(.*?)</r>', i)
    if not runs:
        return str(len(re.search(r'<t[^>]*>([^<]*)</t>', i).group(1)))
    return '+'.join(str(len(re.search(r'<t[^>]*>([^<]*)</t>', r).group(1))) + ('b' if '<b/>' in r else '') for r in runs)
print(' '.join(item(i) for i in re.findall(r'<si>(.*?)</si>', s)))
)";

TEST(LongTextProgram, CutFormattedTextKeepsItsRuns) {
  test::TempDir dir;
  const std::string script = dir.file("items.py");
  test::write_file(script, items_script);
  // 20,000 plain characters then 20,001 bold ones, and a short formatted text beside.
  const std::string sst = std::string("<sst xmlns=\"") + test::ns_main + "\" count=\"3\" uniqueCount=\"2\"><si><r><t>" +
                          std::string(20'000, 'a') + "</t></r><r><rPr><b/></rPr><t>" + std::string(20'001, 'B') +
                          "</t></r></si><si><r><t>x</t></r><r><rPr><b/></rPr><t>y</t></r></si></sst>";
  test::Parts parts = test::book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "sharedStrings", "sharedStrings.xml"}});
  parts.emplace_back("xl/sharedStrings.xml", sst);
  parts.emplace_back("xl/worksheets/sheet1.xml",
                     test::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>0</v></c>"
                                     "<c r=\"C1\" t=\"s\"><v>1</v></c></row>"));
  const std::string in = dir.file("in.xlsx");
  test::write_file(in, test::zip_parts(parts));
  struct Case {
    const char* label;
    std::vector<std::string> cmds;
    const char* items;  // each saved item (items_script)
  };
  const Case cases[] = {
      // One item for both cells, its bold run cut where the text is: 20,000 + 12,767.
      {"a plain save", {}, "20000+12767b 1+1b\n"},
      // An item no cell holds any longer is not written, long or short.
      {"its cells set to other texts", {R"(range.setValues={"range":"A1:C1","values":[["p","q","r"]]})"}, "1 1 1\n"},
      {"one cell set", {R"(cell.set={"cell":"A1","input":"p"})"}, "1 20000+12767b 1+1b\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> args = {"run", "--quiet", "--in", in};
    for (const std::string& cmd : c.cmds) args.insert(args.end(), {"--cmd", cmd});
    args.insert(args.end(), {"--out", dir.file("out.xlsx")});
    const auto o = run_program(args);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("the texts of 2 cells (A1, B1; the longest 40001 characters) were cut"), std::string::npos) << o.err;
    EXPECT_EQ(test::run("python3 " + script + " " + dir.file("out.xlsx")).out, c.items);
  }
}

// A cell holds 32,767 characters as the desktop application counts them, in UTF-16 units: a
// character outside the Basic Multilingual Plane counts twice. Every road cuts at that many units
// without splitting a character, and the warning names the text's whole length in units.
TEST(LongTextProgram, LimitCountsUtf16UnitsOnEveryRoad) {
  using namespace xlsb_test;
  test::TempDir dir;
  const std::string face = "\xF0\x9F\x98\x80";  // U+1F600: four bytes, two units
  std::string wide;  // 20,000 characters, 40,000 units
  for (int i = 0; i < 20'000; ++i) wide += face;
  std::string cut;  // 16,383 characters: 32,766 units, as the next one would split
  for (int i = 0; i < 16'383; ++i) cut += face;
  std::string odd = "a" + wide;  // 40,001 units, cut to "a" and 16,383 characters: 32,767 units

  test::Parts x = test::book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  x.emplace_back("xl/worksheets/sheet1.xml",
                 test::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>" + wide +
                                 "</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>" + odd + "</t></is></c></row>"));
  test::write_file(dir.file("in.xlsx"), test::zip_parts(x));
  test::write_file(dir.file("in.xlsb"),
                   book(BookSpec{.sheets = {{.name = "Sheet1", .part = sheet_part(row(0) + text(0, wide) + text(1, odd))}}}));
  test::write_file(dir.file("in.csv"), wide + "," + odd + "\n");
  test::write_file(dir.file("in.ods"),
                   test::ods_package(test::ods_content(test::ods_table(
                       "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>" + wide +
                           "</text:p></table:table-cell><table:table-cell office:value-type=\"string\"><text:p>" +
                           odd + "</text:p></table:table-cell></table:table-row>",
                       "Sheet1"))));
  const std::string told = "the texts of 2 cells (A1, B1; the longest 40001 characters) were cut to the 32,767 "
                           "characters a cell holds\n";
  for (const char* kind : {"xlsx", "xlsb", "csv", "ods"}) {
    SCOPED_TRACE(kind);
    const std::string out = dir.file(std::string("out_") + kind + ".xlsx");
    const auto o = run_program({"run", "--in", dir.file(std::string("in.") + kind), "--out", out});
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find(told), std::string::npos) << o.err;
    auto saved = read_xlsx(test::read_file(out));
    ASSERT_TRUE(saved);
    const Sheet& sheet = *saved->first.sheets[0];
    ASSERT_TRUE(sheet.cells.get(0, 0) && sheet.cells.get(0, 1));
    EXPECT_EQ(sheet.cells.get(0, 0)->value.as_text(), cut);
    EXPECT_EQ(sheet.cells.get(0, 1)->value.as_text(), "a" + cut);
  }
  // Commands: an entry that long is refused, naming its units; a replace that grows a text past
  // the limit cuts it.
  const auto typed = run_program({"run", "--cmd", R"(cell.set={"cell":"A1","input":")" + wide + R"("})"});
  EXPECT_EQ(typed.status, 1);
  EXPECT_NE(typed.err.find("a cell holds at most 32,767 characters; this text has 40000"), std::string::npos) << typed.err;
  std::string half;
  for (int i = 0; i < 10'000; ++i) half += face;
  const std::string out = dir.file("out_cmd.xlsx");
  const auto grown = run_program({"run", "--quiet", "--cmd", R"(cell.set={"cell":"A1","input":")" + half + R"("})",
                                  "--cmd", R"(edit.replace={"what":"\ud83d\ude00","with":"\ud83d\ude00\ud83d\ude00"})",
                                  "--out", out});
  ASSERT_EQ(grown.status, 0) << grown.err;
  EXPECT_NE(grown.err.find("the text of A1 (40000 characters) was cut"), std::string::npos) << grown.err;
  auto saved = read_xlsx(test::read_file(out));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->first.sheets[0]->cells.get(0, 0)->value.as_text(), cut);
}

// An ODS cell's text past what the reader collects of one cell (1 MiB) is told with its whole
// length, not the length collected.
TEST(LongTextProgram, OdsTextPastWhatIsCollectedToldWhole) {
  test::TempDir dir;
  std::string text;  // 300,000 characters outside the plane: 1.2 MB, 600,000 units
  for (int i = 0; i < 300'000; ++i) text += "\xF0\x9F\x98\x80";
  test::write_file(dir.file("in.ods"),
                   test::ods_package(test::ods_content(test::ods_table(
                       "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>" + text +
                           "<text:s text:c=\"100000\"/></text:p></table:table-cell></table:table-row>",
                       "Sheet1"))));
  const auto o = run_program({"run", "--in", dir.file("in.ods"), "--out", dir.file("out.xlsx")});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.err.find("sheet \"Sheet1\": the text of A1 (700000 characters) was cut to the 32,767 characters a cell "
                       "holds\n"),
            std::string::npos)
      << o.err;
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane

// Through `run`: kept markup travels with what it belongs to. Every road an edit takes through the
// register runs over a workbook whose file carries the markup of every kept topic; the saved file,
// read back by the program (and by openpyxl where it is installed), still holds each topic's
// markup, naming the cells it stands on after the edit.
#include <cstdlib>
#include <string_view>
#include <utility>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/kept_book.h"
#include "formats/package/package.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::run_program;
using cli::testing::slurp;
using cli::testing::temp_path;

// The kept book, its table's column N drawn in a cell style of the file's, a custom view of the
// sheet made by the desktop application.
test::Parts travel_parts() {
  // Starts from the shared kept book and edits its parts' XML in place, so each marker searched
  // for below has to be in that fixture's text.
  test::Parts p = test::kept_book_parts();
  // The binding is by reference because the edits must land in `p` itself; with a copy the
  // returned parts would lack the cell style, the custom view and the data bar.
  for (auto& [name, text] : p) {
    // The 10 is the length of `name="N"/>`. The match takes in the tag's end, so the replacement
    // writes the name again, adds the one attribute and closes the element.
    if (name == "xl/tables/table1.xml") text.replace(text.find("name=\"N\"/>"), 10, "name=\"N\" dataCellStyle=\"Normal\"/>");
    if (name == "xl/worksheets/sheet1.xml") {
      // The 13 is the length of `</autoFilter>`, which puts the views straight after the filter.
      // The worksheet schema fixes the order of these elements, so the place matters as much as
      // the content.
      text.insert(text.find("</autoFilter>") + 13,
                  "<customSheetViews><customSheetView guid=\"{11111111-2222-3333-4444-555555555555}\" scale=\"100\" "
                  "topLeftCell=\"J3\"><selection activeCell=\"J4\" sqref=\"J4:J5\"/></customSheetView></customSheetViews>");
      // A data bar from J1's value up, with the extension that draws its negative bars red.
      text.insert(text.find("<dataValidations"),
                  "<conditionalFormatting sqref=\"L1:L5\"><cfRule type=\"dataBar\" priority=\"3\"><dataBar><cfvo "
                  "type=\"formula\" val=\"$J$1\"/><cfvo type=\"max\"/><color rgb=\"FF638EC6\"/></dataBar><extLst><ext "
                  "uri=\"{B025F937-C7B1-47D3-B67F-A62EFF666E3E}\"><x14:id>{00000000-0000-0000-0000-000000000002}</x14:id>"
                  "</ext></extLst></cfRule></conditionalFormatting>");
      // Goes in before the closing tag, as the last rule of the extension list the fixture already
      // has. The id ending in 2 is the one in the `x14:id` of the plain rule above: it ties the
      // two halves of the data bar together, so change both or neither. Both halves also name
      // $J$1, which is why an edit has to move the reference in two places.
      text.insert(text.find("</x14:conditionalFormattings>"),
                  "<x14:conditionalFormatting><x14:cfRule type=\"dataBar\" id=\"{00000000-0000-0000-0000-000000000002}\">"
                  "<x14:dataBar minLength=\"0\" maxLength=\"100\" negativeBarColorSameAsPositive=\"0\"><x14:cfvo "
                  "type=\"formula\"><xm:f>$J$1</xm:f></x14:cfvo><x14:cfvo type=\"autoMax\"/><x14:negativeFillColor "
                  "rgb=\"FFFF0000\"/><x14:axisColor rgb=\"FF000000\"/></x14:dataBar></x14:cfRule><xm:sqref>L1:L5</xm:sqref>"
                  "</x14:conditionalFormatting>");
    }
  }
  return p;
}

// Gives the text of one part by its exact name. It raises no failure of its own: a package that
// does not open gives "(no package)" and a part that is absent or unreadable gives an empty
// string, so the caller's search for a piece fails and prints what was there.
std::string part_of(const std::string& bytes, const std::string& name) {
  auto pkg = Package::open(bytes);
  if (!pkg) return "(no package)";
  auto text = pkg->read(name);
  return text && *text ? **text : "";
}

// Every part whose name ends with `suffix`, one after another.
std::string parts_ending(const std::string& bytes, const std::string& suffix) {
  // Used where a part is known by its kind and not by its exact name, as with "*.vml". Since the
  // texts are joined, a piece is found whichever of the matching parts holds it.
  auto pkg = Package::open(bytes);
  if (!pkg) return "(no package)";
  std::string out;
  // Parts that cannot be read are passed over, so they show up only as pieces missing from the
  // joined text.
  for (const std::string& name : pkg->entry_names())
    if (name.ends_with(suffix))
      if (auto text = pkg->read(name); text && *text) out += **text;
  return out;
}

// A kept topic: where its markup goes in the package, and what it says as read.
struct Topic {
  // Also the key by which a road's `moved` entries find this topic; the two spellings must agree
  // exactly.
  const char* name;
  const char* part;  // a part, or a suffix after "*"
  // Each piece is searched for by itself, anywhere in the part, so the pieces may stand apart and
  // in any order. Within one piece the text must match to the character, attribute order included.
  std::vector<std::string> as_read;
};

const std::string sheet = "xl/worksheets/sheet1.xml";
// The expected text for the workbook before any road is taken. "AutoFilter" has to stay first,
// with its whole element as its first piece: the openpyxl check takes `topics()[0]` and cuts the
// ranges out of that string.
const std::vector<Topic>& topics() {
  static const std::vector<Topic> all = {
      {"AutoFilter", "xl/worksheets/sheet1.xml",
       {"<autoFilter ref=\"D10:E14\"><filterColumn colId=\"1\"><top10 val=\"2\" filterVal=\"8\"/></filterColumn>"
        "<sortState ref=\"D11:E14\"><sortCondition descending=\"1\" ref=\"D11:D14\"/></sortState></autoFilter>"}},
      {"table", "xl/tables/table1.xml",
       {"<sortState ref=\"A2:B4\"><sortCondition descending=\"1\" ref=\"B2:B4\"/></sortState>",
        "name=\"N\" dataCellStyle=\"Normal\"/>"}},
      {"rule", "xl/worksheets/sheet1.xml",
       {"<conditionalFormatting sqref=\"J1:J5\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"2\" operator=\"greaterThan\">"}},
      {"data bar", "xl/worksheets/sheet1.xml",
       {"<cfvo type=\"formula\" val=\"$J$1\"/>", "<x14:negativeFillColor rgb=\"FFFF0000\"/>",
        "<xm:f>$J$1</xm:f>"}},
      {"extension rule", "xl/worksheets/sheet1.xml",
       {"iconSet=\"3Stars\"", "<xm:sqref>K1:K5</xm:sqref></x14:conditionalFormatting>"}},
      {"sparkline group", "xl/worksheets/sheet1.xml",
       {"<x14:colorHigh rgb=\"FFAA0000\"/>", "<x14:sparkline><xm:f>S!J1:J5</xm:f><xm:sqref>M1</xm:sqref>"}},
      {"view", "xl/worksheets/sheet1.xml", {"zoomScale=\"90\"", "<pane xSplit=\"2400\" ySplit=\"1800\" topLeftCell=\"C4\""}},
      {"custom view", "xl/worksheets/sheet1.xml", {"topLeftCell=\"J3\"><selection activeCell=\"J4\" sqref=\"J4:J5\"/>"}},
      {"picture", "xl/drawings/drawing1.xml",
       {"name=\"Red Logo\"", "<xdr:from><xdr:col>6</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>5</xdr:row>"}},
      {"chart", "xl/charts/chart1.xml", {"<c:f>S!$J$1:$J$5</c:f>", "4472C4"}},
      {"note", "xl/comments1.xml", {"ref=\"C2\""}},
      {"note shape", "*.vml", {"fillcolor=\"#ccffcc\"", "<x:Row>1</x:Row><x:Column>2</x:Column>"}},
      {"PivotTable", "xl/pivotTables/pivotTable1.xml", {"<location ref=\"P20:Q25\""}},
      {"PivotTable cache", "xl/pivotCache/pivotCacheDefinition1.xml", {"<worksheetSource ref=\"D10:E14\" sheet=\"S\"/>"}},
  };
  return all;
}

// An edit road: its steps, and what each topic it moves says after it (the others as read).
struct Road {
  // Names the road in the failure trace.
  const char* what;
  // Each step becomes one `--cmd` of a single run, in this order: the cut comes before its paste,
  // the rename before anything that uses the new name.
  std::vector<std::string> steps;
  // Pairs of a topic's name and its full list of pieces after the road. The list replaces
  // `as_read` as a whole, so pieces that did not change are given again. A topic left out is
  // expected exactly as read, and an empty list asks for no piece at all.
  std::vector<std::pair<const char*, std::vector<std::string>>> moved = {};
  // Parts beside the topics' own that the road writes, with what they hold.
  std::vector<std::pair<const char*, std::vector<std::string>>> more = {};
};

// `range` includes the header row, `sorted` starts one row below it and `key` is the sorted column
// of that block: D12:E16, D13:E16 and D13:D16 after two rows go in above. All of it is one piece,
// so the filter column and its top-10 values must survive between the two ranges.
std::vector<std::string> autofilter(const char* range, const char* sorted, const char* key) {
  return {std::string("<autoFilter ref=\"") + range +
          "\"><filterColumn colId=\"1\"><top10 val=\"2\" filterVal=\"8\"/></filterColumn><sortState ref=\"" + sorted +
          "\"><sortCondition descending=\"1\" ref=\"" + key + "\"/></sortState></autoFilter>"};
}
// Two pieces, because the sort and the column's cell style stand in different places of the table
// part. The column is still called N here; the road that renames it spells its pieces out.
std::vector<std::string> table(const char* sorted, const char* key) {
  return {std::string("<sortState ref=\"") + sorted + "\"><sortCondition descending=\"1\" ref=\"" + key +
              "\"/></sortState>",
          "name=\"N\" dataCellStyle=\"Normal\"/>"};
}
// The piece runs on into the rule itself, so the range is accepted only together with the same
// `dxfId`, priority and operator as read.
std::vector<std::string> rule(const char* range) {
  return {std::string("<conditionalFormatting sqref=\"") + range +
          "\"><cfRule type=\"cellIs\" dxfId=\"0\" priority=\"2\" operator=\"greaterThan\">"};
}
// One reference is expected in both halves of the bar, the plain `cfvo` and the extension's
// formula. With two rows inserted above, both must say $J$3; a bar moved in one half only fails.
// The negative colour shows that the extension was kept at all.
std::vector<std::string> data_bar(const char* from) {
  return {std::string("<cfvo type=\"formula\" val=\"") + from + "\"/>", "<x14:negativeFillColor rgb=\"FFFF0000\"/>",
          std::string("<xm:f>") + from + "</xm:f>"};
}
// The range piece ends with the closing tag of its block, so it must be the last thing in that
// block.
std::vector<std::string> extension_rule(const char* range) {
  return {"iconSet=\"3Stars\"", std::string("<xm:sqref>") + range + "</xm:sqref></x14:conditionalFormatting>"};
}
// `source` is the range the line draws, with its sheet name, and `cell` is where it is drawn. They
// move apart: after the cut and paste the source is S!J31:J35 while the cell stays M1.
std::vector<std::string> sparkline(const char* source, const char* cell) {
  return {"<x14:colorHigh rgb=\"FFAA0000\"/>",
          std::string("<x14:sparkline><xm:f>") + source + "</xm:f><xm:sqref>" + cell + "</xm:sqref>"};
}
// The three addresses are in one piece, so the view's top left cell and its selection have to move
// together and stay next to each other.
std::vector<std::string> custom_view(const char* top, const char* active, const char* selected) {
  return {std::string("topLeftCell=\"") + top + "\"><selection activeCell=\"" + active + "\" sqref=\"" + selected + "\"/>"};
}
// Column then row, both counted from 0 as drawing anchors are: 6 and 5 mean cell G6, and two rows
// inserted above make the row 7.
std::vector<std::string> picture(int col, int row) {
  return {"name=\"Red Logo\"", "<xdr:from><xdr:col>" + std::to_string(col) + "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
                                   std::to_string(row) + "</xdr:row>"};
}
// The colour piece is the same on every road; it shows that the chart kept its look while its
// series reference moved.
std::vector<std::string> chart(const std::string& series) { return {"<c:f>" + series + "</c:f>", "4472C4"}; }
// Row then column, the other way round from `picture`, and also counted from 0: a note on C2 has a
// shape with row 1 and column 2. After two rows go in above, the note says C4 and its shape says
// row 3.
std::vector<std::string> note_shape(int row, int col) {
  return {"fillcolor=\"#ccffcc\"", "<x:Row>" + std::to_string(row) + "</x:Row><x:Column>" + std::to_string(col) + "</x:Column>"};
}
// Wraps a single piece, used for the note's `ref`.
std::vector<std::string> at(const std::string& text) { return {text}; }
// Stops after the closing quote of the range, so whatever attributes follow the PivotTable's
// location do not matter.
std::vector<std::string> location(const char* range) { return {std::string("<location ref=\"") + range + "\""}; }
// `on` is the sheet's name as the cache has it; the sheet's rename is the road that passes another
// one. The ranges are relative, without dollar signs, unlike the chart's.
std::vector<std::string> source(const char* range, const char* on = "S") {
  return {std::string("<worksheetSource ref=\"") + range + "\" sheet=\"" + on + "\"/>"};
}

// Every road starts again from the same base file, so the expected ranges never add up from one to
// the next. For whole lines the shift is plain: deleting row 12 turns D10:E14 into D10:E13 and
// lifts P20:Q25 to P19:Q24. Shifting cells touches only the columns named: C1:N1 pushed down moves
// the filter at D10 but not the table in A:B or the PivotTable at P. The picture also keeps its
// anchor when cells are shifted.
const std::vector<Road>& roads() {
  static const std::vector<Road> all = {
      {"insert lines before", {R"(home.insertRows={"sheet":"S","rows":"1:2"})"},
       {{"AutoFilter", autofilter("D12:E16", "D13:E16", "D13:D16")}, {"table", table("A4:B6", "B4:B6")},
        {"rule", rule("J3:J7")}, {"data bar", data_bar("$J$3")}, {"extension rule", extension_rule("K3:K7")}, {"sparkline group", sparkline("S!J3:J7", "M3")},
        {"custom view", custom_view("J5", "J6", "J6:J7")}, {"picture", picture(6, 7)}, {"chart", chart("S!$J$3:$J$7")},
        {"note", at("ref=\"C4\"")}, {"note shape", note_shape(3, 2)}, {"PivotTable", location("P22:Q27")},
        {"PivotTable cache", source("D12:E16")}}},
      {"insert lines inside", {R"(home.insertRows={"sheet":"S","rows":"3:3"})"},
       {{"AutoFilter", autofilter("D11:E15", "D12:E15", "D12:D15")}, {"table", table("A2:B5", "B2:B5")},
        {"rule", rule("J1:J6")}, {"extension rule", extension_rule("K1:K6")}, {"sparkline group", sparkline("S!J1:J6", "M1")},
        {"custom view", custom_view("J4", "J5", "J5:J6")}, {"picture", picture(6, 6)}, {"chart", chart("S!$J$1:$J$6")},
        {"PivotTable", location("P21:Q26")}, {"PivotTable cache", source("D11:E15")}}},
      {"delete lines inside", {R"(home.deleteRows={"sheet":"S","rows":"12:12"})"},
       {{"AutoFilter", autofilter("D10:E13", "D11:E13", "D11:D13")}, {"PivotTable", location("P19:Q24")},
        {"PivotTable cache", source("D10:E13")}}},
      {"delete lines after", {R"(home.deleteRows={"sheet":"S","rows":"40:40"})"}},
      {"insert columns before", {R"(home.insertColumns={"sheet":"S","cols":"A:A"})"},
       {{"AutoFilter", autofilter("E10:F14", "E11:F14", "E11:E14")}, {"table", table("B2:C4", "C2:C4")},
        {"rule", rule("K1:K5")}, {"data bar", data_bar("$K$1")}, {"extension rule", extension_rule("L1:L5")}, {"sparkline group", sparkline("S!K1:K5", "N1")},
        {"custom view", custom_view("K3", "K4", "K4:K5")}, {"picture", picture(7, 5)}, {"chart", chart("S!$K$1:$K$5")},
        {"note", at("ref=\"D2\"")}, {"note shape", note_shape(1, 3)}, {"PivotTable", location("Q20:R25")},
        {"PivotTable cache", source("E10:F14")}}},
      // The table's first column goes with the sheet's: the sort, by the second, goes along.
      {"delete columns through a table", {R"(home.deleteColumns={"sheet":"S","cols":"A:A"})"},
       {{"AutoFilter", autofilter("C10:D14", "C11:D14", "C11:C14")},
        {"table", {"<sortState ref=\"A2:A4\"><sortCondition descending=\"1\" ref=\"A2:A4\"/></sortState>",
                   "name=\"N\" dataCellStyle=\"Normal\"/>"}},
        {"rule", rule("I1:I5")}, {"data bar", data_bar("$I$1")}, {"extension rule", extension_rule("J1:J5")}, {"sparkline group", sparkline("S!I1:I5", "L1")},
        {"custom view", custom_view("I3", "I4", "I4:I5")}, {"picture", picture(5, 5)}, {"chart", chart("S!$I$1:$I$5")},
        {"note", at("ref=\"B2\"")}, {"note shape", note_shape(1, 1)}, {"PivotTable", location("O20:P25")},
        {"PivotTable cache", source("C10:D14")}}},
      {"insert cells", {R"(home.insertCells={"sheet":"S","range":"C1:N1","shift":"down"})"},
       {{"AutoFilter", autofilter("D11:E15", "D12:E15", "D12:D15")}, {"rule", rule("J2:J6")}, {"data bar", data_bar("$J$2")},
        {"extension rule", extension_rule("K2:K6")}, {"sparkline group", sparkline("S!J2:J6", "M2")},
        {"custom view", custom_view("J4", "J5", "J5:J6")}, {"chart", chart("S!$J$2:$J$6")}, {"note", at("ref=\"C3\"")},
        {"note shape", note_shape(2, 2)}, {"PivotTable cache", source("D11:E15")}}},
      {"delete cells", {R"(home.deleteCells={"sheet":"S","range":"C6:N6","shift":"up"})"},
       {{"AutoFilter", autofilter("D9:E13", "D10:E13", "D10:D13")}, {"PivotTable cache", source("D9:E13")}}},
      {"move columns", {R"(sheet.moveColumns={"sheet":"S","cols":"J:K","before":0})"},
       {{"AutoFilter", autofilter("F10:G14", "F11:G14", "F11:F14")}, {"table", table("C2:D4", "D2:D4")},
        {"rule", rule("A1:A5")}, {"data bar", data_bar("$A$1")}, {"extension rule", extension_rule("B1:B5")}, {"sparkline group", sparkline("S!A1:A5", "M1")},
        {"custom view", custom_view("A3", "A4", "A4:A5")}, {"picture", picture(8, 5)}, {"chart", chart("S!$A$1:$A$5")},
        {"note", at("ref=\"E2\"")}, {"note shape", note_shape(1, 4)}, {"PivotTable cache", source("F10:G14")}}},
      // What stands on the cut cells is the paste's to carry; what names them follows.
      {"move cells by a paste", {R"(edit.cut={"range":"S!J1:K5"})", R"(edit.paste={"sheet":"S","at":"J31"})"},
       {{"sparkline group", sparkline("S!J31:J35", "M1")}, {"chart", chart("S!$J$31:$J$35")},
        {"data bar", data_bar("$J$31")}}},
      {"rename the sheet", {R"(sheet.rename={"sheet":"S","name":"Sheet S"})"},
       {{"sparkline group", sparkline("'Sheet S'!J1:J5", "M1")}, {"chart", chart("'Sheet S'!$J$1:$J$5")},
        {"PivotTable cache", source("D10:E14", "Sheet S")}}},
      // The copy's table is written over the source's part: its look and sort go along.
      {"copy the sheet", {R"(sheet.move={"sheet":"S","to":2,"copy":true})"}, {},
       {{"xl/tables/table2.xml",
         {"name=\"People2\"", "<sortState ref=\"A2:B4\"><sortCondition descending=\"1\" ref=\"B2:B4\"/></sortState>",
          "name=\"N\" dataCellStyle=\"Normal\"/>"}},
        {"xl/worksheets/sheet3.xml", {"<sortState ref=\"D11:E14\"><sortCondition descending=\"1\" ref=\"D11:D14\"/>"}}}},
      {"delete another sheet", {R"(home.deleteSheet={"sheet":"T"})"}},
      {"rename the table", {R"(table.rename={"table":"People","name":"Folk"})"}, {}, {{"xl/tables/table1.xml", {"name=\"Folk\""}}}},
      {"rename a table column", {R"(cell.set={"sheet":"S","cell":"B1","input":"Count"})"},
       {{"table", {"<sortState ref=\"A2:B4\"><sortCondition descending=\"1\" ref=\"B2:B4\"/></sortState>",
                   "name=\"Count\" dataCellStyle=\"Normal\"/>"}}}},
      // The table goes: its part with it.
      {"convert the table", {R"(table.convertToRange={"table":"People"})"}, {{"table", {}}}},
  };
  return all;
}

// What a part of the package holds: the part, or every part ending with a suffix.
std::string look(const std::string& bytes, const std::string& part) {
  // The star is cut off and the rest is taken as the suffix, so "*.vml" joins all parts ending in
  // ".vml".
  return part.starts_with("*") ? parts_ending(bytes, part.substr(1)) : part_of(bytes, part);
}

// Tries the interpreter found on the path, then the usual fixed place, by importing openpyxl in
// each. Gives an empty string when neither can, which the test takes as leave to go on without
// that check.
std::string python_with_openpyxl() {
  for (const char* p : {"python3", "/usr/bin/python3"})
    if (std::system((std::string(p) + " -c 'import openpyxl' >/dev/null 2>&1").c_str()) == 0) return p;
  return {};
}

// Builds one base workbook, then for each road edits it, saves it, saves the result once more
// without a change, and looks for every topic's pieces in both files. A run that fails ends the
// whole test, while a missing piece is noted and the other topics and roads still run.
TEST(KeptTravel, EveryRoadCarriesEveryKeptTopic) {
  const std::string dir = temp_path("travel") + "/";
  std::filesystem::create_directories(dir);
  {
    // The stream lives in its own block so that it is flushed and closed before the program opens
    // the file.
    std::ofstream f(dir + "kept.xlsx", std::ios::binary);
    f << test::zip_parts(travel_parts());
  }
  // A PivotTable of the AutoFilter's block, saved: read back, its parts are kept too.
  auto made = run_program({"run", "--quiet", "--in", dir + "kept.xlsx", "--cmd",
                           R"(insert.pivotTable={"source":"S!$D$10:$E$14","rows":["Item"],"values":["Qty"],"destination":"S!P20"})",
                           "--out", dir + "base.xlsx"});
  // Nothing below can be judged without this file: it holds the PivotTable and cache parts that
  // two of the topics look for.
  ASSERT_EQ(made.status, 0) << made.err;
  // Looked up once, before the roads, since each try starts a process.
  const std::string py = python_with_openpyxl();
  for (const Road& road : roads()) {
    SCOPED_TRACE(road.what);
    // Always the base file, never the previous road's result; `edited.xlsx` and `again.xlsx` are
    // written over on each turn.
    std::vector<std::string> args = {"run", "--quiet", "--in", dir + "base.xlsx"};
    for (const std::string& step : road.steps) {
      args.push_back("--cmd");
      args.push_back(step);
    }
    args.push_back("--out");
    args.push_back(dir + "edited.xlsx");
    auto edited = run_program(args);
    ASSERT_EQ(edited.status, 0) << edited.err;
    // The saved file read back by the program and saved again as it is.
    auto again = run_program({"run", "--quiet", "--in", dir + "edited.xlsx", "--out", dir + "again.xlsx"});
    ASSERT_EQ(again.status, 0) << again.err;
    // Both files must hold the same pieces. The first shows what the edit wrote, the second that
    // the program can read its own output and write the markup back without losing or shifting it.
    for (const char* file : {"edited.xlsx", "again.xlsx"}) {
      SCOPED_TRACE(file);
      const std::string bytes = slurp(dir + file);
      for (const Topic& topic : topics()) {
        // Starts from the text as read, so a topic the road does not mention is still checked, for
        // having stayed where it was.
        std::vector<std::string> want = topic.as_read;
        for (const auto& [name, now] : road.moved)
          if (std::string_view(name) == topic.name) want = now;
        const std::string text = look(bytes, topic.part);
        for (const std::string& piece : want) EXPECT_NE(text.find(piece), std::string::npos) << topic.name << ": " << piece << "\n" << text;
      }
      // These names go to `part_of` directly, so they must be exact part names; the "*" form works
      // for topics only. A part the road failed to write reads as empty and fails on its first
      // piece.
      for (const auto& [part, pieces] : road.more)
        for (const std::string& piece : pieces)
          EXPECT_NE(part_of(bytes, part).find(piece), std::string::npos) << part << ": " << piece;
    }
    // Only the second reader is left out; the checks on the package above have already run for
    // this road.
    if (py.empty()) continue;
    // openpyxl reads the sort states and the filter where the program wrote them.
    const std::string script = dir + "read.py";
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before Python is started. For the filter it prints the range and the sorted range on one
    // line, parted by a space, which is the form compared below.
    std::ofstream(script) << "import openpyxl, sys\n"
                             "wb = openpyxl.load_workbook(sys.argv[1])\n"
                             "ws = wb.worksheets[0]\n"
                             "print(ws.auto_filter.ref, ws.auto_filter.sortState.ref if ws.auto_filter.sortState else '-')\n"
                             "for t in ws.tables.values():\n"
                             "    print(t.ref, t.autoFilter.sortState.ref if t.autoFilter and t.autoFilter.sortState else "
                             "(t.sortState.ref if t.sortState else '-'))\n";
    const std::string out = dir + "read.txt";
    // Errors go into the same file as the output, so a failed load shows Python's own message.
    // Warnings are silenced to keep them out of the text that is searched.
    ASSERT_EQ(std::system((py + " -W ignore " + script + " " + dir + "edited.xlsx > " + out + " 2>&1").c_str()), 0)
        << slurp(out);
    const std::string read = slurp(out);
    // The same choice as for the topics above: the filter as read, unless this road moved it.
    std::vector<std::string> af = topics()[0].as_read;
    for (const auto& [name, now] : road.moved)
      if (std::string_view(name) == "AutoFilter") af = now;
    // "<autoFilter ref="X">...<sortState ref="Y">": openpyxl names X and Y.
    const std::string& a = af.at(0);
    // The first `ref` in the string is the filter's own; 5 is the length of `ref="`, so this is
    // where the range begins.
    const std::size_t r1 = a.find("ref=\"") + 5;
    // The 16 is the length of `<sortState ref="`. The longer marker is needed because a plain
    // search for `ref` would stop at the filter's range again.
    const std::size_t r2 = a.find("<sortState ref=\"") + 16;
    // Each range runs up to its closing quote. For two rows inserted above, the line becomes
    // "D12:E16 D13:E16".
    const std::string line = a.substr(r1, a.find('"', r1) - r1) + " " + a.substr(r2, a.find('"', r2) - r2);
    EXPECT_NE(read.find(line), std::string::npos) << line << "\n" << read;
  }
  // Comes last so that every road has had its package checks by then; the skip only reports that
  // the openpyxl half did not run.
  if (py.empty()) GTEST_SKIP() << "openpyxl is not installed";
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane

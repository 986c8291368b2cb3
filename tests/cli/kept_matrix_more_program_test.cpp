// Kept content through every structural edit, through `run` and `mcp`: a consolidation whose only
// source is on another sheet, with a scenario and watches beside it; the same book with a query
// table of the sheet's own; a custom view's places; and an edit, its undo and a save through the
// MCP server's tools, saved as `run` saves them; and the matrix's checks, given a file doctored to
// show each fault as users met it, fail on it.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "kept_matrix_books.h"
#include "kept_matrix_run.h"
#include "program.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace kept_matrix;

// Expected where nothing of S2!A1:B5 is left, either because rows 1 to 5 go or because S2 itself
// does. Deleting only part of the source carries no message: without row 1 it is S2!A1:B4.
constexpr const char* source_dropped = "the consolidation source S2!A1:B5 named cells the edit deleted and was dropped";

// The edits sit on the edges of A1:B5, where shifting and stretching differ. A row inserted at 1
// shifts the source to A2:B6, while two inserted at 3 stretch it to A1:B7; deleting rows 3 and 4
// leaves A1:B3. The name R&D's <x> needs its apostrophe doubled inside a quoted sheet name and its
// & and < escaped in XML.
const auto consolidate_cases = ::testing::Values(
    Case{"plain save", {}},
    Case{"a row inserted at the source's first row", {ins_rows("S2", 1)}},
    Case{"rows inserted inside the source", {ins_rows("S2", 3, 2)}},
    Case{"the source's first row deleted", {del_rows("S2", 1)}},
    Case{"rows deleted inside the source", {del_rows("S2", 3, 2)}},
    Case{"the source's rows deleted", {del_rows("S2", 1, 5)}, source_dropped},
    Case{"a column inserted at the source's first column", {ins_cols("S2", 1)}},
    Case{"a column inserted inside the source", {ins_cols("S2", 2)}},
    Case{"the source's first column deleted", {del_cols("S2", 1)}},
    Case{"a column deleted inside the source", {del_cols("S2", 2)}},
    Case{"rows inserted on the consolidation's sheet", {ins_rows("Sheet", 1, 2)}},
    Case{"the source's sheet renamed", {rename("S2", "Src")}},
    Case{"the source's sheet renamed to a name written quoted", {rename("S2", "R&D's <x>")}},
    Case{"the consolidation's sheet renamed", {rename("Sheet", "Sum")}},
    Case{"the consolidation's sheet copied", {copy("Sheet", "Sheet (2)", 2)}},
    Case{"the source's sheet copied", {copy("S2", "S2 (2)", 2)}},
    Case{"the source's sheet deleted", {drop("S2")}, source_dropped},
    Case{"the consolidation's sheet deleted", {drop("Sheet")}},
    Case{"the source's sheet moved first", {move("S2", 0)}});

// The empty subclass gives these cases a suite of their own. Instantiated on KeptMatrix itself, a
// list of cases would run against every TEST_P written on that fixture.
class ConsolidateOne : public KeptMatrix {};
TEST_P(ConsolidateOne, TheConsolidationFollowsItsSource) { check(consolidate_one()); }
// GoogleTest needs the names name_of yields to be unique within one instantiation.
INSTANTIATE_TEST_SUITE_P(Edits, ConsolidateOne, consolidate_cases, name_of);

// ---- The same book, S2 with a query table of its own (no table's): it stays with its sheet; a
// copy of the sheet goes without it, and says so.

std::string query_book() {
  // The static is filled by its lambda on the first call, so the book is built once per process
  // and the later cases reuse its path.
  static const std::string path = [] {
    const std::string bytes = test::read_file(path_of("consolidate_one.xlsx"));
    test::Parts parts;
    for (auto& [name, text] : parts_of(bytes)) {
      std::string t = text;
      // The Override gives the new part its query table type. Were the closing tag not found,
      // insert would throw on npos, so a changed book stops the test instead of passing without
      // its query table.
      if (name == "[Content_Types].xml")
        t.insert(t.find("</Types>"),
                 "<Override PartName=\"/xl/queryTables/queryTable1.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.queryTable+xml\"/>");
      parts.emplace_back(name, std::move(t));
    }
    // This relationship is what makes the query table S2's own; its target is relative to
    // xl/worksheets. The part is added, not merged, so consolidate_one.xlsx must hold no
    // relationships for sheet2.xml, or the package would have two parts of one name.
    parts.emplace_back("xl/worksheets/_rels/sheet2.xml.rels", test::rels_xml({{"rId1", "queryTable", "../queryTables/queryTable1.xml"}}));
    parts.emplace_back("xl/queryTables/queryTable1.xml", std::string("<queryTable xmlns=\"") + test::ns_main +
                                                             "\" name=\"Web_1\" connectionId=\"1\" autoFormatId=\"16\"/>");
    const std::string out = cli::testing::temp_path("kept_matrix_query.xlsx");
    test::write_file(out, test::zip_parts(parts));
    return out;
  }();
  return path;
}

// Keeps the consolidation, scenario and watches among the features, so each case checks them
// beside the query table. That is why deleting S2 still expects source_dropped.
Book query() {
  Book b = consolidate_one(query_book());
  // Web_1 holds no cell reference, so it is expected unchanged when rows move on S2.
  b.features.push_back(
      Feature{"the query table", "S2", "queryTable", "", "<queryTable ", 0, ">", " name=\"", "\"", Kind::Formula, "Web_1"}
          .not_copied());
  return b;
}

class SheetQuery : public KeptMatrix {};
TEST_P(SheetQuery, TheQueryStaysWithItsSheetAndACopyTellsOfIt) { check(query()); }
// Only copying S2 expects the message about query tables, since Sheet has none to leave behind.
// When S2 is deleted its query table goes with it, and the message expected is the
// consolidation's.
INSTANTIATE_TEST_SUITE_P(
    Edits, SheetQuery,
    ::testing::Values(Case{"plain save", {}},
                      Case{"rows inserted on its sheet", {ins_rows("S2", 1)}},
                      Case{"its sheet renamed", {rename("S2", "Src")}},
                      Case{"its sheet copied", {copy("S2", "S2 (2)", 2)}, "sheet 'S2 (2)': the query tables of 'S2' were not copied"},
                      Case{"another sheet copied", {copy("Sheet", "Sheet (2)", 2)}},
                      Case{"its sheet deleted", {drop("S2")}, source_dropped}),
    name_of);

// ---- kept_x with a custom view of Form: its top-left cell, its frozen pane's and its selection
// follow their cells, a view's places staying on the line that took a deleted one's place.

std::string custom_view_book() {
  static const std::string path = [] {
    test::Parts parts;
    for (auto& [name, text] : parts_of(test::read_file(path_of("kept_x.xlsx")))) {
      std::string t = text;
      // The 18 is the length of </dataConsolidate>, so the views land straight after that element,
      // where the worksheet schema's fixed order of children wants them.
      if (name == "xl/worksheets/sheet2.xml")
        t.insert(t.find("</dataConsolidate>") + 18,
                 "<customSheetViews><customSheetView guid=\"{11111111-2222-3333-4444-666666666666}\" scale=\"100\" "
                 "topLeftCell=\"B20\"><pane ySplit=\"2\" topLeftCell=\"B22\" activePane=\"bottomLeft\" state=\"frozen\"/>"
                 "<selection pane=\"bottomLeft\" activeCell=\"B23\" sqref=\"B23:B24\"/></customSheetView></customSheetViews>");
      // The guid is the one given to the sheet's view above, which pairs the two. The
      // activeSheetId of 2 is a sheetId, not a position among the tabs.
      if (name == "xl/workbook.xml")
        t.insert(t.find("<oleSize"),
                 "<customWorkbookViews><customWorkbookView name=\"V\" guid=\"{11111111-2222-3333-4444-666666666666}\" "
                 "windowWidth=\"1200\" windowHeight=\"800\" activeSheetId=\"2\"/></customWorkbookViews>");
      parts.emplace_back(name, std::move(t));
    }
    const std::string out = cli::testing::temp_path("kept_matrix_view.xlsx");
    test::write_file(out, test::zip_parts(parts));
    return out;
  }();
  return path;
}

// Lists only the view's own places and not kept_x's features, though the book still holds them;
// the text about skipped extensions is therefore still named here.
Book custom_view() {
  // Each in its own tag: the view's, its pane's, its selection's (the sheet's own view holds a
  // selection too, of no pane).
  const auto view = [](std::string label, std::string tag, std::string open, std::string value) {
    // Places differ from Ranges when their cells go: with rows 23 and 24 deleted, B23:B24 becomes
    // B23, where a range would be gone. Ending at the first > keeps the search inside the one tag.
    return Feature{std::move(label), "Form", "", "", std::move(tag), 0, ">", std::move(open), "\"", Kind::Places,
                   std::move(value)};
  };
  return {custom_view_book(),
          {
              view("the view's top-left cell", "<customSheetView ", " topLeftCell=\"", "B20"),
              view("the view's pane", "<pane ", " topLeftCell=\"", "B22"),
              view("the view's active cell", "<selection pane=\"bottomLeft\"", " activeCell=\"", "B23"),
              view("the view's selection", "<selection pane=\"bottomLeft\"", " sqref=\"", "B23:B24"),
              // The workbook's view names Form by its sheetId, however the sheets are numbered.
              Feature{"the view's active sheet", "Form", "/xl/workbook.xml", "", "<customWorkbookView ", 0, ">",
                      " activeSheetId=\"", "\"", Kind::SheetId, "Form"}
                  .not_copied(),
          },
          {},
          {skipped}};
}

class CustomView : public KeptMatrix {};
TEST_P(CustomView, TheViewsPlacesFollowTheirCells) { check(custom_view()); }
// The rows are picked to part the places from each other. Inserting at 20 moves them all, B20 to
// B21 and B22 to B23; inserting at 21 leaves B20 and still moves the pane. Deleting row 20 keeps
// B20 and brings B22 to B21. Deleting or moving Data changes Form's position, which the view's
// sheetId must not follow.
INSTANTIATE_TEST_SUITE_P(Edits, CustomView,
                         ::testing::Values(Case{"plain save", {}},
                                           Case{"a row inserted above the view", {ins_rows("Form", 2)}},
                                           Case{"a row inserted at the view's top row", {ins_rows("Form", 20)}},
                                           Case{"a row inserted inside the view's pane", {ins_rows("Form", 21)}},
                                           Case{"the view's top row deleted", {del_rows("Form", 20)}},
                                           Case{"the selection's rows deleted", {del_rows("Form", 23, 2)}},
                                           Case{"a column inserted before the view", {ins_cols("Form", 1)}},
                                           Case{"the view's column deleted", {del_cols("Form", 2)}},
                                           Case{"the sheet renamed", {rename("Form", "Entry")}},
                                           Case{"the sheet copied", {copy("Form", "Form (2)", 3)}},
                                           Case{"another sheet deleted", {drop("Data")}},
                                           Case{"the sheet moved first", {move("Form", 0)}},
                                           Case{"another sheet moved last", {move("Data", 2)}}),
                         name_of);

// ---- Through `mcp`: an edit on the open workbook, saved; undone, saved again.

TEST(KeptMatrixMcp, AnEditAndItsUndoSaveAsRunSavesThem) {
  test::TempDir dir;  // the server's root: every path it is given lies inside
  const std::string in = dir.file("kept_x.xlsx");
  test::write_file(in, test::read_file(path_of("kept_x.xlsx")));
  const Book book = kept_x();
  // Each pass starts a new server and opens the untouched input again, so the edits do not add up.
  for (const Edit& e : {del_rows("Form", 1), ins_rows("Form", 7, 2), copy("Form", "Form (2)", 3)}) {
    const std::string cmd = command(e);
    SCOPED_TRACE(cmd);
    // The command reads as a name, =, and JSON parameters. Cutting at the first = leaves any later
    // one inside the parameters.
    const std::string name = cmd.substr(0, cmd.find('=')), params = cmd.substr(cmd.find('=') + 1);
    // One request to a line, as the server reads them from its input. The arguments are spliced in
    // raw, so they must already be a JSON object.
    const auto call = [](int id, const std::string& tool, const std::string& args) {
      return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" + tool +
             R"(","arguments":)" + args + "}}\n";
    };
    const std::string edited = dir.file("edited.xlsx"), undone = dir.file("undone.xlsx");
    // Output left by the previous edit would hide a save that wrote nothing.
    std::filesystem::remove(edited);
    std::filesystem::remove(undone);
    const std::string input = dir.file("requests");
    // The order matters: the first save must come before the undo and the second after it, as both
    // work on the one open workbook.
    test::write_file(input, call(1, "open_workbook", R"({"path":")" + in + "\"}") +
                                call(2, "execute_command", R"({"command":")" + name + R"(","params":)" + params + "}") +
                                call(3, "save_workbook", R"({"path":")" + edited + "\"}") + call(4, "undo", "{}") +
                                call(5, "save_workbook", R"({"path":")" + undone + "\"}"));
    // The shell is there for the redirection, and exec puts the program in its place, so the
    // status is the program's own. It must end with 0 once the requests run out.
    const auto r = cli::testing::run_executable(
        "/bin/sh", {"-c", std::string("exec '") + QV_CLI_PATH + "' mcp --root '" + dir.path() + "' < '" + input + "'"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::size_t replies = 0;
    for (std::size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1, ++replies)
      EXPECT_NE(r.out.substr(at, nl - at).find(R"("isError":false)"), std::string::npos) << r.out.substr(at, nl - at);
    // The loop above passes when a reply is missing, or when there are none; the count does not.
    EXPECT_EQ(replies, 5u) << r.out;
    {
      SCOPED_TRACE("edited");
      // Saved is filled by hand because the server wrote this file, not run_edits; the same checks
      // then judge it.
      expect_saved(book, {e}, Saved{parts_of(test::read_file(edited)), "", 0});
    }
    // Undone, the workbook saves as the plain save of `run` writes it.
    const Saved plain = run_edits(in, {}, dir.file("plain.xlsx"));
    // Set against a plain save and not the input, so that what any save rewrites does not count as
    // a failed undo.
    expect_same_parts(parts_of(test::read_file(undone)), plain.parts);
  }
}

// ---- The checks catch the faults: each saved file doctored back to what a fault wrote.

// Replaces the first `was` in part `part` with `now`.
void doctor(Parts& parts, const std::string& part, const std::string& was, const std::string& now) {
  // An unknown part name makes an empty part here, which the search below then reports.
  std::string& t = parts[part];
  const std::size_t at = t.find(was);
  // ASSERT leaves only this function, and the caller goes on, but the failure is recorded. Without
  // it, a text the program no longer writes would leave the file undoctored.
  ASSERT_NE(at, std::string::npos) << part << ": " << was;
  t.replace(at, was.size(), now);
}

// Guards against checks that pass everything. Each file must pass as saved, then fail once
// doctored, and with the expected words.
TEST(KeptMatrixFaults, EachFaultAsUsersMetItFailsTheChecks) {
  struct Fault {
    const char* label;
    Book book;
    std::vector<Edit> edits;
    std::function<void(Saved&)> doctored;
    const char* failure;  // a piece of what the checks say
  };
  const std::string form = "xl/worksheets/sheet2.xml";
  const Fault faults[] = {
      {"the extension rule dropped with its first row", kept_x(), {del_rows("Form", 1)},
       [&](Saved& s) {
         const std::string& t = s.parts[form];
         const std::size_t from = t.find("<x14:conditionalFormatting "), to = t.find("</x14:conditionalFormatting>");
         ASSERT_LT(from, to);
         // The 28 is the length of the closing tag, so the whole element goes. substr makes a
         // copy, which matters because doctor changes the string that t refers to.
         doctor(s.parts, form, t.substr(from, to + 28 - from), "");
       },
       "the extension rule's cells on Form"},
      {"the rule naming the table by its old name", t1x(), {},
       [](Saved& s) { doctor(s.parts, "xl/worksheets/sheet1.xml", "<xm:f>COUNT(Table1[a])", "<xm:f>COUNT(T1[a])"); },
       "holds T1["},
      {"the list box stretched by rows inserted inside it", kept_x(), {ins_rows("Form", 7, 2)},
       [&](Saved& s) {
         // List Box 1 covers D5:E9 and moves without sizing, so two rows inserted at 7 leave its
         // last row at 8, counted from zero. Row 10 is where a sizing control would end.
         doctor(s.parts, form, "<to><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>8</xdr:row>",
                "<to><xdr:col>4</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>10</xdr:row>");
       },
       "control List Box 1 on Form"},
      {"a copy's drawing in a block another holds", ctl_note(), {copy("Sheet1", "Sheet1 (2)", 1)},
       [](Saved& s) {
         // The copy's drawing is found through its sheet's relationships, so the test does not
         // depend on the name the program gives the part.
         const std::string copy = related(s.parts, sheet_part(s.parts, "Sheet1 (2)"), "", "vmlDrawing");
         const std::string& t = s.parts[copy];
         const std::size_t at = t.find("data=\"") + 6;
         // The piece replaced runs from data=" to its closing quote: 6 characters before the value
         // and 1 after it make the 7. Block 1 is the one Sheet1's check box already holds.
         doctor(s.parts, copy, t.substr(at - 6, t.find('"', at) - at + 7), "data=\"1\"");
       },
       "listed again"},
      {"the consolidation left naming its deleted only source", consolidate_one(), {drop("S2")},
       [](Saved& s) {
         // S2's deletion removed the consolidation, so it is put back whole, naming a sheet that
         // is gone.
         doctor(s.parts, "xl/worksheets/sheet1.xml", "<pageMargins",
                "<dataConsolidate function=\"sum\"><dataRefs count=\"1\"><dataRef ref=\"A1:B5\" sheet=\"S2\"/></dataRefs>"
                "</dataConsolidate><pageMargins");
       },
       "the consolidation's sources on Sheet"},
      {"a kept rule dropped without a word", kept_x(), {del_cols("Form", 1)},
       [](Saved& s) {
         // Only the messages change; the saved parts stay right. Deleting column A takes the rule
         // on A1:A3, so its loss has to be told.
         for (std::size_t at; (at = s.err.find("was dropped")) != std::string::npos;) s.err.erase(at, 11);
       },
       "named cells the edit deleted and was dropped"},
      {"the warning saying kept rules were skipped", kept_x(), {},
       [](Saved& s) { s.err += "Warning: sheet \"Form\": some conditional format extensions were skipped\n"; },
       "extensions were skipped"},
      {"a prefix used where it is not declared", kept_x(), {},
       [&](Saved& s) { doctor(s.parts, form, " xmlns:xm=\"http://schemas.microsoft.com/office/excel/2006/main\">", ">"); },
       "prefix xm"},
      {"a text box squeezed to nothing by rows deleted under its bottom", kept_x(), {del_rows("Form", 5, 5)},
       [](Saved& s) {
         // The box spans rows 2 to 5 from zero. Deleting sheet rows 5 to 9 brings its bottom to 4;
         // writing 2 puts it level with the top, leaving no height.
         const std::string d = "xl/drawings/drawing1.xml";
         doctor(s.parts, d, "<xdr:row>4</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>",
                "<xdr:row>2</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>");
       },
       "text box 1 on Form"},
  };
  test::TempDir dir;
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.label);
    std::vector<std::string> cmds;
    for (const Edit& e : f.edits) cmds.push_back(command(e));
    Saved s = run_edits(path_of(f.book.file), cmds, dir.file("out.xlsx"));
    {
      SCOPED_TRACE("as saved");
      // Passing here first shows that the failure found below comes from the doctoring alone.
      expect_saved(f.book, f.edits, s);
    }
    // Runs before failures are intercepted, so a doctoring that finds nothing to replace fails the
    // test itself.
    f.doctored(s);
    ::testing::TestPartResultArray failures;
    {
      // While this object lives, failures on this thread go to the array and not to the test. Its
      // block must close before the EXPECT below, or that one would be swallowed too.
      const ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      expect_saved(f.book, f.edits, s);
    }
    // One doctoring may trip several checks, so all messages are joined and one match is enough;
    // with no failure the text is empty and the test fails. GoogleTest adds the traces to each
    // message, so a fault's label must not contain its expected words.
    std::string said;
    for (int i = 0; i < failures.size(); ++i) said += failures.GetTestPartResult(i).message() + std::string("\n");
    EXPECT_NE(said.find(f.failure), std::string::npos) << said;
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane

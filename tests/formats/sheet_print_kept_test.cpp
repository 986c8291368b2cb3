// What a save keeps of a sheet's printing and protection as a file gave them: no page setup element
// where the file had none, a scale that says nothing, fit to page without the element, every area
// of a print area, the rights a protection gave; merges of whole rows and columns written as cell
// ranges; and the sheet a lost reference named.
#include <gtest/gtest.h>

#include "formats/xlsx/workbook/workbook_names.h"
#include "rules_fixture.h"
#include "sheet_layout_fixture.h"
#include "test_files.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using Pages = std::optional<std::pair<std::uint16_t, std::uint16_t>>;

std::string saved_sheet(const Workbook& wb) { return test::part_of(test::save_book(wb), "xl/worksheets/sheet1.xml"); }
std::string saved_book(const Workbook& wb) { return test::part_of(test::save_book(wb), "xl/workbook.xml"); }

TEST(SheetPrintKept, PageSetupAsTheFileGaveIt) {
  struct Case {
    const char* what;
    std::string before, after;
    Pages fit;
    std::uint16_t scale;
    const char* saved;  // the saved page setup element, or "" for none
  } cases[] = {
      {"no page setup", "", "", Pages(), 100, ""},
      {"fit to page without page setup", "<sheetPr><pageSetUpPr fitToPage=\"1\"/></sheetPr>", "", Pages({1, 1}), 100, ""},
      {"a scale of 0", "", "<pageSetup scale=\"0\" orientation=\"portrait\"/>", Pages(), 100,
       "<pageSetup orientation=\"portrait\"/>"},
      {"a scale below 10", "", "<pageSetup scale=\"5\"/>", Pages(), 100, "<pageSetup orientation=\"portrait\"/>"},
      {"a scale above 400", "", "<pageSetup scale=\"900\"/>", Pages(), 100, "<pageSetup orientation=\"portrait\"/>"},
      {"a scale of 10", "", "<pageSetup scale=\"10\"/>", Pages(), 10, "<pageSetup scale=\"10\" orientation=\"portrait\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Workbook wb = test::open_book(test::layout_package(c.before, c.after));
    ASSERT_EQ(wb.sheets.size(), 1u);
    EXPECT_EQ(wb.sheet(0).print.fit_to, c.fit);
    EXPECT_EQ(wb.sheet(0).print.scale, c.scale);
    const std::string sheet = saved_sheet(wb);
    const std::size_t at = sheet.find("<pageSetup");
    EXPECT_EQ(at == std::string::npos ? "" : sheet.substr(at, sheet.find("/>", at) + 2 - at), c.saved) << sheet;
    EXPECT_EQ(sheet.find("<pageSetUpPr fitToPage=\"1\"/>") != std::string::npos, c.fit.has_value()) << sheet;
  }
  // What the missing element did not say comes back with it: a landscape page, another paper.
  Workbook wb = test::open_book(test::layout_package(""));
  wb.sheet_mut(0)->print.orientation = Orientation::Landscape;
  EXPECT_NE(saved_sheet(wb).find("<pageSetup orientation=\"landscape\"/>"), std::string::npos);
  wb.sheet_mut(0)->print.orientation = Orientation::Portrait;
  wb.sheet_mut(0)->print.paper = "A4";
  EXPECT_NE(saved_sheet(wb).find("<pageSetup paperSize=\"9\" orientation=\"portrait\"/>"), std::string::npos);
}

TEST(SheetPrintKept, EveryAreaOfAPrintArea) {
  struct Case {
    const char* text;
    std::vector<RangeRef> areas;
  } cases[] = {
      {"Sheet1!$A$1:$C$10,Sheet1!$E$1:$F$2", {RangeRef(0, 0, 9, 2), RangeRef(0, 4, 1, 5)}},
      {"'Sheet1, Sheet3'!$A$1:$H$17", {RangeRef(0, 0, 16, 7)}},
      {"'Bob''s, list'!$B$2,'Bob''s, list'!$1:$3,'Bob''s, list'!$C:$D",
       {RangeRef(1, 1, 1, 1), RangeRef::rows(0, 2), RangeRef::cols(2, 3)}},
      {" $A$1:$B$2 ", {RangeRef(0, 0, 1, 1)}},
      {"Sheet1!#REF!", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_print_areas(c.text), c.areas);
    EXPECT_EQ(parse_print_area(c.text), c.areas.empty() ? std::nullopt : std::optional<RangeRef>(c.areas.front()));
  }

  // Opened and saved, both areas stay; a new print area goes alone.
  const std::string names =
      "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">S!$A$1:$C$10,S!$E$1:$F$2</definedName>"
      "</definedNames>";
  Workbook wb = test::open_book(test::layout_package("", "", "", names));
  ASSERT_EQ(wb.sheets.size(), 1u);
  EXPECT_EQ(wb.sheet(0).print.print_areas.front(), RangeRef(0, 0, 9, 2));
  EXPECT_NE(saved_book(wb).find(">S!$A$1:$C$10,S!$E$1:$F$2</definedName>"), std::string::npos) << saved_book(wb);
  wb.sheet_mut(0)->print.print_areas = {RangeRef(0, 0, 3, 3)};
  EXPECT_NE(saved_book(wb).find(">S!$A$1:$D$4</definedName>"), std::string::npos) << saved_book(wb);
}

TEST(SheetPrintKept, ProtectionKeepsTheRightsTheFileGave) {
  const Workbook wb = test::open_book(test::layout_package(
      "", "<sheetProtection sheet=\"1\" objects=\"0\" insertHyperlinks=\"0\" pivotTables=\"0\" formatCells=\"0\"/>"));
  ASSERT_TRUE(wb.sheet(0).protection);
  EXPECT_TRUE(wb.sheet(0).protection->format_cells);
  const std::string sheet = saved_sheet(wb);
  const std::size_t at = sheet.find("<sheetProtection");
  ASSERT_NE(at, std::string::npos) << sheet;
  EXPECT_EQ(sheet.substr(at, sheet.find("/>", at) + 2 - at),
            "<sheetProtection sheet=\"1\" objects=\"0\" insertHyperlinks=\"0\" pivotTables=\"0\" formatCells=\"0\"/>");
  // Without objects or scenarios the file protects neither, and neither does the save.
  const Workbook plain = test::open_book(test::layout_package("", "<sheetProtection sheet=\"1\"/>"));
  EXPECT_NE(saved_sheet(plain).find("<sheetProtection sheet=\"1\"/>"), std::string::npos);
  // A protection made anew protects objects and scenarios.
  Workbook fresh = plain;
  fresh.sheet_mut(0)->protection = SheetProtection{};
  EXPECT_NE(saved_sheet(fresh).find("<sheetProtection sheet=\"1\" objects=\"1\" scenarios=\"1\"/>"), std::string::npos);
}

// The protection owns its verifier. A second one the file wrote beside it (a legacy verifier beside
// a modern hash; a password guarding only the workbook's windows lock) goes back while the
// protection is as read and goes once it changed, so that the old password opens nothing; the
// rights and locks the model does not hold stay either way.
TEST(SheetPrintKept, AVerifierTheModelDidNotTakeGoesOnceTheProtectionChanged) {
  const PasswordHash changed(PasswordHash::Iterated{"SHA-512", "bmV3", "c2FsdA==", 100000});
  const std::string hash =
      " algorithmName=\"SHA-512\" hashValue=\"aGFzaA==\" saltValue=\"c2FsdA==\" spinCount=\"100000\"";
  const std::string book_locks =
      "<workbookProtection workbookPassword=\"CC3D\" lockWindows=\"1\" lockRevision=\"1\" revisionsPassword=\"ABCD\"/>";
  Workbook wb = test::open_book(test::layout_package(
      "", "<sheetProtection sheet=\"1\" password=\"CC3D\"" + hash + " objects=\"1\"/>", "", book_locks));
  ASSERT_TRUE(wb.sheet(0).protection);
  const auto element = [](const std::string& text, const std::string& name) {
    const std::size_t at = text.find("<" + name);
    return at == std::string::npos ? std::string("(none)") : text.substr(at, text.find("/>", at) + 2 - at);
  };
  EXPECT_EQ(element(saved_sheet(wb), "sheetProtection"),
            "<sheetProtection sheet=\"1\" password=\"CC3D\" objects=\"1\"" + hash + "/>");
  EXPECT_EQ(element(saved_book(wb), "workbookProtection"), book_locks);

  wb.sheet_mut(0)->protection->password = changed;
  wb.sheet_mut(0)->protection->sort = true;
  EXPECT_EQ(element(saved_sheet(wb), "sheetProtection"),
            "<sheetProtection sheet=\"1\" objects=\"1\" sort=\"0\" algorithmName=\"SHA-512\" hashValue=\"bmV3\" "
            "saltValue=\"c2FsdA==\" spinCount=\"100000\"/>");
  wb.protected_structure = true;
  wb.structure_password = changed;
  EXPECT_EQ(element(saved_book(wb), "workbookProtection"),
            "<workbookProtection workbookAlgorithmName=\"SHA-512\" workbookHashValue=\"bmV3\" "
            "workbookSaltValue=\"c2FsdA==\" workbookSpinCount=\"100000\" lockWindows=\"1\" lockRevision=\"1\" "
            "revisionsPassword=\"ABCD\" lockStructure=\"1\"/>");
  // A file whose structure was locked, unlocked: its password goes with the lock.
  Workbook locked = test::open_book(test::layout_package(
      "", "", "", "<workbookProtection workbookPassword=\"CC3D\" lockStructure=\"1\" lockWindows=\"1\"/>"));
  ASSERT_TRUE(locked.protected_structure);
  EXPECT_EQ(element(saved_book(locked), "workbookProtection"),
            "<workbookProtection workbookPassword=\"CC3D\" lockWindows=\"1\" lockStructure=\"1\"/>");
  locked.protected_structure = false;
  locked.structure_password.reset();
  EXPECT_EQ(element(saved_book(locked), "workbookProtection"), "<workbookProtection lockWindows=\"1\"/>");
}

TEST(SheetPrintKept, MergesOfWholeRowsAndColumnsAreCellRanges) {
  Workbook wb = test::book_with([](Sheet& s) { s.merges = {RangeRef::rows(2, 2), RangeRef::cols(1, 1)}; });
  const std::string bytes = test::save_book(wb);
  const std::string sheet = test::part_of(bytes, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<mergeCell ref=\"A3:XFD3\"/><mergeCell ref=\"B1:B1048576\"/>"), std::string::npos) << sheet;
  EXPECT_EQ(test::open_book(bytes).sheet(0).merges, wb.sheet(0).merges);

  // Other readers open the file: openpyxl refuses "3:3". The system's Python may be the one that has it.
  std::string python;
  for (const char* p : {"python3", "/usr/bin/python3"})
    if (python.empty() && test::run(std::string(p) + " -c 'import openpyxl' 2>/dev/null").status == 0) python = p;
  if (python.empty()) GTEST_SKIP() << "no openpyxl";
  test::TempDir dir;
  test::write_file(dir.file("merged.xlsx"), bytes);
  const test::Run r = test::run(python + " -c 'import openpyxl,sys; wb=openpyxl.load_workbook(sys.argv[1]); "
                                "print(sorted(str(m) for m in wb.active.merged_cells.ranges))' " +
                                dir.file("merged.xlsx") + " 2>&1");
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(r.out, "['A3:XFD3', 'B1:B1048576']\n");
}

TEST(SheetPrintKept, LostReferencesKeepTheirSheet) {
  const std::string cells =
      "<sheetData><row r=\"1\"><c r=\"A1\"><f>SUM(Sheet2!#REF!)</f><v>0</v></c></row></sheetData>"
      "<dataValidations count=\"1\"><dataValidation type=\"list\" sqref=\"B1\"><formula1>Model!#REF!</formula1>"
      "</dataValidation></dataValidations>";
  test::Parts p = test::layout_package("", "", "",
                                       "<definedNames><definedName name=\"Old\">'Old sheet'!#REF!</definedName>"
                                       "</definedNames>");
  for (auto& [name, text] : p)
    if (name == "xl/worksheets/sheet1.xml") text.replace(text.find("<sheetData/>"), 12, cells);
  const Workbook wb = test::open_book(p);
  ASSERT_EQ(wb.sheets.size(), 1u);
  const Cell* a1 = wb.sheet(0).cell(0, 0);
  ASSERT_TRUE(a1 && a1->formula);
  EXPECT_EQ(a1->formula->text(), "SUM(Sheet2!#REF!)");
  ASSERT_EQ(wb.sheet(0).validations.size(), 1u);
  EXPECT_EQ(wb.sheet(0).validations[0].f1, "=Model!#REF!");
  ASSERT_EQ(wb.names.size(), 1u);
  EXPECT_EQ(wb.names[0].formula, "'Old sheet'!#REF!");

  const std::string bytes = test::save_book(wb);
  const std::string sheet = test::part_of(bytes, "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<f>SUM(Sheet2!#REF!)</f>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<formula1>Model!#REF!</formula1>"), std::string::npos) << sheet;
  EXPECT_NE(test::part_of(bytes, "xl/workbook.xml").find(">'Old sheet'!#REF!</definedName>"), std::string::npos);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane

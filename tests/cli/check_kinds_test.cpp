// The kinds of content a save did not write back, counted in a package read and a package
// written: what counts as content, how kinds are named, and told against untold.
#include <gtest/gtest.h>

#include "cli/check.h"
#include "dropped_books.h"

namespace quorvane::check {
namespace {

using dropped_books::book;
using dropped_books::Extra;
using dropped_books::office_rels;
using dropped_books::package_rels;

std::vector<std::string> kinds(const std::vector<DroppedKind>& dropped) {
  std::vector<std::string> out;
  for (const DroppedKind& d : dropped) out.push_back(d.kind + " " + std::to_string(d.read) + "→" +
                                                     std::to_string(d.written) + (d.told ? " told" : ""));
  return out;
}

TEST(CheckKinds, ContentTheWrittenPackageLacksIsListedByKind) {
  const std::string source = book({
      .root_rels = {{"rId5", package_rels + "/metadata/thumbnail", "docProps/thumbnail.jpeg"}},
      .cells = "<c r=\"B1\"><f t=\"dataTable\" ref=\"B1:C1\" dt2D=\"0\" dtr=\"1\" r1=\"A1\"/><v>5</v></c>",
      .sheet_tail = "<printOptions gridLines=\"false\" gridLinesSet=\"true\"/>"  // defaults only
                    "<sheetProtection objects=\"0\" selectLockedCells=\"1\"/>"  // the sheet is not protected
                    "<sortState/>"                                             // says nothing
                    "<phoneticPr fontId=\"1\" type=\"noConversion\"/>"
                    "<sheetCalcPr fullCalcOnLoad=\"1\"/>"
                    "<drawing r:id=\"rId3\"/>"  // compared by its relationship
                    "<extLst><ext uri=\"{0000-AB}\"><x:thing xmlns:x=\"urn:x\" a=\"1\"/></ext></extLst>",
      .parts = {{"docProps/thumbnail.jpeg", "jpeg"}},
  });
  // A written package with more of a kind, or an element spelled out with nothing in it, loses nothing.
  const std::string written = book({.sheet_tail = "<printOptions/><sortState/><sheetProtection/>"});
  EXPECT_EQ(kinds(dropped_kinds(source, written, {"cell:dataTable"})),
            (std::vector<std::string>{"cell:dataTable 1→0 told", "ext:{0000-AB} 1→0", "rel:metadata/thumbnail 1→0",
                                      "sheet:phoneticPr 1→0", "sheet:sheetCalcPr 1→0"}));
  EXPECT_TRUE(dropped_kinds(written, source, {}).empty());
  EXPECT_TRUE(dropped_kinds(source, source, {}).empty());

  // Only the untold kinds are differences, each with its counts.
  const Category untold = untold_category(dropped_kinds(source, written, {"cell:dataTable"}), 2);
  EXPECT_EQ(untold.name, "untold");
  EXPECT_EQ(untold.diffs, 4u);
  EXPECT_EQ(untold.examples, (std::vector<std::string>{"ext:{0000-AB}: 1 → 0", "rel:metadata/thumbnail: 1 → 0"}));
}

TEST(CheckKinds, MarksOfTheSavingApplicationAndOtherFormsAreNoLoss) {
  // The application's build and ids, the folder it saved in, a drawing placing nothing, and the
  // core properties under their misspelt relationship name.
  Extra x{.root_rels = {{"rId6", office_rels + "/meatadata/core-properties", "docProps/core.xml"}},
          .sheet_tail = "<drawing r:id=\"rId3\"/>",
          .parts = {{"xl/drawings/drawing1.xml", "<wsDr xmlns=\"urn:d\"/>"},
                    {"xl/worksheets/_rels/sheet1.xml.rels",
                     dropped_books::rels_part({{"rId3", office_rels + "/drawing", "../drawings/drawing1.xml"}})},
                    {"docProps/core.xml", "<coreProperties/>"}}};
  const std::string source = book(x);
  Extra y;
  y.root_rels = {{"rId6", package_rels + "/metadata/core-properties", "docProps/core.xml"}};
  y.parts = {{"docProps/core.xml", "<coreProperties/>"}};
  EXPECT_EQ(kinds(dropped_kinds(source, book(y), {})), std::vector<std::string>{});
  // A drawing that places something is content.
  x.parts[0].second = "<wsDr xmlns=\"urn:d\"><oneCellAnchor/></wsDr>";
  EXPECT_EQ(kinds(dropped_kinds(book(x), book(y), {})), std::vector<std::string>{"rel:drawing 1→0"});
}

TEST(CheckKinds, OnlyWorkbookPackagesCompare) {
  EXPECT_TRUE(dropped_kinds("not a package", book({}), {}).empty());
  EXPECT_EQ(round_trip_name("a/b.XLSM"), "roundtrip.xlsm");
  EXPECT_EQ(round_trip_name("b.xltx"), "roundtrip.xltx");
  EXPECT_EQ(round_trip_name("x.xlsm/b"), "roundtrip.xlsx");
  EXPECT_EQ(round_trip_name("b.ods"), "roundtrip.xlsx");
}

}  // namespace
}  // namespace quorvane::check

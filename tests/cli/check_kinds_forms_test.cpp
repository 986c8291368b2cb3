// Content a save writes in another form, or that says nothing, is no drop: cell metadata no cell
// names, and a relationship that no part can name.
#include <gtest/gtest.h>

#include "cli/check.h"
#include "dropped_books.h"

namespace quorvane::check {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using dropped_books::book;
using dropped_books::Extra;
using dropped_books::office_rels;

std::vector<std::string> kinds(const std::vector<DroppedKind>& dropped) {
  std::vector<std::string> out;
  for (const DroppedKind& d : dropped) out.push_back(d.kind + " " + std::to_string(d.read) + "→" + std::to_string(d.written));
  return out;
}

TEST(CheckKindsForms, CellMetadataCountsOnlyWhileACellNamesIt) {
  Extra x{.book_rels = {{"rId5", office_rels + "/sheetMetadata", "metadata.xml"}},
          .parts = {{"xl/metadata.xml", "<metadata xmlns=\"" + dropped_books::main_ns + "\"/>"}}};
  const std::string plain = book({});
  // A dynamic array's mark left after the array went: nothing names it.
  EXPECT_EQ(kinds(dropped_kinds(book(x), plain, {})), std::vector<std::string>{});
  // A cell naming it (a dynamic array, a rich value) makes it content.
  for (const std::string cell : {"<c r=\"B1\" cm=\"1\"><f>A1</f><v>1</v></c>", "<c r=\"B1\" t=\"e\" vm=\"1\"><v>#VALUE!</v></c>"}) {
    x.cells = cell;
    EXPECT_EQ(kinds(dropped_kinds(book(x), plain, {})), std::vector<std::string>{"rel:sheetMetadata 1→0"}) << cell;
  }
}

TEST(CheckKindsForms, ARelationshipWithoutIdOrTargetLeadsNowhere) {
  const std::string rels = "<Relationships xmlns=\"" + dropped_books::package_rels + "\">"
                           "<Relationship Type=\"" + office_rels + "/externalLinkPath\" TargetMode=\"External\"/>"
                           "<Relationship Id=\"\" Type=\"" + office_rels + "/externalLinkPath\" Target=\"a.xlsx\" TargetMode=\"External\"/>"
                           "<Relationship Id=\"rId2\" Type=\"" + office_rels + "/hyperlink\" TargetMode=\"External\"/>"
                           "</Relationships>";
  const std::string source = book({.parts = {{"xl/worksheets/_rels/sheet1.xml.rels", rels}}});
  EXPECT_EQ(kinds(dropped_kinds(source, book({}), {})), std::vector<std::string>{});
  // With both, it counts.
  const std::string named = book({.parts = {{"xl/worksheets/_rels/sheet1.xml.rels",
                                             dropped_books::rels_part({{"rId1", office_rels + "/hyperlink", "http://x/"}})}}});
  EXPECT_EQ(kinds(dropped_kinds(named, book({}), {})), std::vector<std::string>{"rel:hyperlink 1→0"});
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::check

// What `check` counts of a sheet's drawings: the blocks of alternative content they hold (an
// equation offered with a plain text box for other readers), and the drawings of one sheet as the
// one drawing a save writes for it.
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
  for (const DroppedKind& d : dropped)
    out.push_back(d.kind + " " + std::to_string(d.read) + "→" + std::to_string(d.written) + (d.told ? " told" : ""));
  return out;
}

const std::string xdr = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";

// A sheet whose drawings (drawing1.xml, drawing2.xml, ...) hold the anchors given, each drawing
// relating the pictures given for it.
std::string drawn(const std::vector<std::string>& drawings, const std::vector<std::vector<std::string>>& pictures = {}) {
  Extra x;
  std::vector<dropped_books::Rel> sheet_rels;
  for (std::size_t i = 0; i < drawings.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    sheet_rels.push_back({"rId" + n, office_rels + "/drawing", "../drawings/drawing" + n + ".xml"});
    x.sheet_tail += "<drawing xmlns:r=\"" + office_rels + "\" r:id=\"rId" + n + "\"/>";
    x.parts.emplace_back("xl/drawings/drawing" + n + ".xml",
                         "<xdr:wsDr xmlns:xdr=\"" + xdr + "\">" + drawings[i] + "</xdr:wsDr>");
    if (i < pictures.size()) {
      std::vector<dropped_books::Rel> own;
      for (std::size_t k = 0; k < pictures[i].size(); ++k) {
        const std::string media = "xl/media/image" + n + "_" + std::to_string(k) + ".png";
        own.push_back({"rId" + std::to_string(k + 1), office_rels + "/image", "../media/" + media.substr(9)});
        x.parts.emplace_back(media, pictures[i][k]);
      }
      x.parts.emplace_back("xl/drawings/_rels/drawing" + n + ".xml.rels", dropped_books::rels_part(own));
    }
  }
  x.parts.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", dropped_books::rels_part(sheet_rels));
  return book(x);
}

const std::string anchor = "<xdr:oneCellAnchor><xdr:sp/></xdr:oneCellAnchor>";
const std::string offered =
    "<xdr:twoCellAnchor><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
    "<mc:Choice Requires=\"a14\"><xdr:sp/></mc:Choice><mc:Fallback><xdr:sp/></mc:Fallback></mc:AlternateContent>"
    "</xdr:twoCellAnchor>";

// An object offered in two forms, written as its fallback alone: as many objects, one block less.
TEST(CheckDrawingKinds, AlternativeContentWrittenAsItsFallbackIsADrop) {
  const std::string source = drawn({offered});
  const std::string fallback_only = drawn({"<xdr:twoCellAnchor><xdr:sp/></xdr:twoCellAnchor>"});
  EXPECT_EQ(kinds(dropped_kinds(source, fallback_only, {})), std::vector<std::string>{"drawing:AlternateContent 1→0"});
  EXPECT_EQ(kinds(dropped_kinds(source, fallback_only, {"drawing:AlternateContent"})),
            std::vector<std::string>{"drawing:AlternateContent 1→0 told"});
  EXPECT_TRUE(dropped_kinds(source, source, {}).empty());
}

// Two drawings of one sheet are the one drawing a save writes, holding both's objects; the pictures
// of both, by their bytes, its pictures.
TEST(CheckDrawingKinds, ASheetsDrawingsCountAsOne) {
  const std::string source = drawn({anchor, anchor + anchor}, {{"red"}, {"red", "blue"}});
  const std::string merged = drawn({anchor + anchor + anchor}, {{"red", "blue"}});
  EXPECT_TRUE(dropped_kinds(source, merged, {}).empty());
  // A picture lost is still one.
  const std::string lost = drawn({anchor + anchor}, {{"red"}});
  EXPECT_EQ(kinds(dropped_kinds(source, lost, {})), std::vector<std::string>{"rel:image 2→1"});
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::check

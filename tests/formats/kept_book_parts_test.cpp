// Another producer's cell pictures through open and save: the workbook relationship nothing here
// knows is kept with the parts it reaches, the cells' calls keep their "_xlfn." prefix, and
// pictures of one image, in a drawing or in the kept part, share one media part.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "formats/picture_book.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "kept_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using namespace test::kept;

const std::string cell_image_rel = "http://www.wps.cn/officeDocument/2020/cellImage";
const std::string ct_cell_images = "application/vnd.wps-officedocument.cellimage+xml";
const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x02\0\0\0\x02\x08\x02\0\0\0", 29) + "pixels";
const std::string other_png = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x03\0\0\0\x03\x08\x02\0\0\0", 29) + "more";

const std::string cell_images =
    "<etc:cellImages xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
    "xmlns:r=\"" + ns_r + "\" xmlns:a=\"" + test::chart_ns_a + "\" xmlns:etc=\"http://www.wps.cn/officeDocument/2017/etCustomData\">"
    "<etc:cellImage>" + test::picture_element(1, "ID_7F2A", "", "rId1") + "</etc:cellImage>"
    "<etc:cellImage>" + test::picture_element(2, "ID_9C10", "", "rId2") + "</etc:cellImage></etc:cellImages>";

// Sheet1 calls DISPIMG for the two cell pictures and holds a drawing of three pictures of one
// image: two reach it through one relationship each, the third through a copy of its bytes.
Pkg cell_picture_book(const std::vector<R>& extra_book_rels = {}) {
  const std::string sheet =
      "<worksheet xmlns=\"" + std::string(test::ns_main) + "\" xmlns:r=\"" + ns_r + "\"><sheetData><row r=\"1\">"
      "<c r=\"A1\" t=\"str\"><f>_xlfn.DISPIMG(\"ID_7F2A\",1)</f><v>=DISPIMG(\"ID_7F2A\",1)</v></c>"
      "<c r=\"B1\" t=\"str\"><f>_xlfn.DISPIMG(\"ID_9C10\",1)</f><v>=DISPIMG(\"ID_9C10\",1)</v></c></row></sheetData>"
      "<drawing r:id=\"rId1\"/></worksheet>";
  std::vector<R> book_rels{{"rId9", cell_image_rel, "cellimages.xml"}};
  book_rels.insert(book_rels.end(), extra_book_rels.begin(), extra_book_rels.end());
  Pkg p = workbook({{"Sheet1", sheet, {{"rId1", "drawing", "../drawings/drawing1.xml"}}}}, book_rels);
  p.defaults["png"] = "image/png";
  p.add("xl/cellimages.xml", cell_images, ct_cell_images);
  p.add("xl/_rels/cellimages.xml.rels", rels({{"rId1", "image", "media/image1.png"}, {"rId2", "image", "media/image4.png"}}));
  const std::string drawing =
      "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" xmlns:a=\"" +
      test::chart_ns_a + "\" xmlns:r=\"" + ns_r + "\">" +
      test::drawing_anchor(2, 0, test::picture_element(2, "Logo 1", "", "rId1")) +
      test::drawing_anchor(2, 3, test::picture_element(3, "Logo 2", "", "rId2")) +
      test::drawing_anchor(2, 6, test::picture_element(4, "Logo 3", "", "rId3")) + "</xdr:wsDr>";
  p.add("xl/drawings/drawing1.xml", drawing, "application/vnd.openxmlformats-officedocument.drawing+xml");
  p.add("xl/drawings/_rels/drawing1.xml.rels", rels({{"rId1", "image", "../media/image1.png"},
                                                     {"rId2", "image", "../media/image1.png"},
                                                     {"rId3", "image", "../media/image2.png"}}));
  p.add("xl/media/image1.png", png);
  p.add("xl/media/image2.png", png);  // the same bytes under a second name
  p.add("xl/media/image4.png", other_png);
  return p;
}

std::pair<Workbook, std::vector<std::string>> read(const std::string& bytes) {
  auto r = read_xlsx(bytes);
  EXPECT_TRUE(r.has_value());
  if (!r) return {};
  return {std::move(r->first), r->second.warnings()};
}

std::string save(const Workbook& book) {
  auto bytes = write_xlsx(book, XlsxKind::Workbook);
  EXPECT_TRUE(bytes.has_value());
  return bytes ? *bytes : std::string();
}

// The relationships of a part, as (type, target resolved to a part name).
std::vector<std::pair<std::string, std::string>> rels_of(Opened& o, const std::string& part) {
  const auto [folder, file] = package::split_dir(part);
  std::vector<std::pair<std::string, std::string>> out;
  const std::string text = o.parts[package::rels_part_name(part)];
  for (std::size_t at = text.find("<Relationship "); at != std::string::npos; at = text.find("<Relationship ", at + 1)) {
    const auto value = [&](const std::string& name) {
      const std::size_t from = text.find(name + "=\"", at) + name.size() + 2;
      return text.substr(from, text.find('"', from) - from);
    };
    out.emplace_back(value("Type"), package::resolve(folder, value("Target")));
  }
  return out;
}

std::set<std::string> media_parts(const Opened& o) {
  std::set<std::string> out;
  for (const auto& [name, bytes] : o.parts)
    if (name.starts_with("xl/media/")) out.insert(name);
  return out;
}

TEST(KeptBookParts, AnotherProducersCellPicturesSurviveASave) {
  auto [book, warnings] = read(cell_picture_book().zip());
  EXPECT_EQ(warnings, std::vector<std::string>{});
  Opened saved = open(save(book));
  ASSERT_TRUE(saved.ok);

  // The part comes back under its name, byte for byte, with its content type and relationship.
  EXPECT_EQ(saved.parts["xl/cellimages.xml"], cell_images);
  EXPECT_NE(saved.content_types.find("<Override PartName=\"/xl/cellimages.xml\" ContentType=\"" + ct_cell_images + "\"/>"),
            std::string::npos)
      << saved.content_types;
  const auto book_rels = rels_of(saved, "xl/workbook.xml");
  EXPECT_EQ(std::count(book_rels.begin(), book_rels.end(), std::pair{cell_image_rel, std::string("xl/cellimages.xml")}), 1)
      << saved.parts["xl/_rels/workbook.xml.rels"];

  // The cells still call the function behind its prefix.
  const std::string sheet = saved.parts["xl/worksheets/sheet1.xml"];
  EXPECT_NE(sheet.find("<f>_xlfn.DISPIMG(\"ID_7F2A\",1)</f>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("<f>_xlfn.DISPIMG(\"ID_9C10\",1)</f>"), std::string::npos) << sheet;

  // One part for the image the three pictures and the first cell picture show, one for the other.
  EXPECT_EQ(media_parts(saved).size(), 2u);
  std::set<std::string> png_targets;
  for (const auto& [type, target] : rels_of(saved, "xl/drawings/drawing1.xml")) png_targets.insert(target);
  const auto cell_rels = rels_of(saved, "xl/cellimages.xml");
  ASSERT_EQ(cell_rels.size(), 2u) << saved.parts["xl/_rels/cellimages.xml.rels"];
  png_targets.insert(cell_rels[0].second);
  ASSERT_EQ(png_targets.size(), 1u);
  EXPECT_EQ(saved.parts[*png_targets.begin()], png);
  EXPECT_EQ(saved.parts[cell_rels[1].second], other_png);
  const std::string drawing = saved.parts["xl/drawings/drawing1.xml"];
  for (const char* name : {"Logo 1", "Logo 2", "Logo 3"}) EXPECT_NE(drawing.find(name), std::string::npos) << name;

  // Saved again, the same.
  Opened again = open(save(read(save(book)).first));
  EXPECT_EQ(again.parts["xl/cellimages.xml"], cell_images);
  EXPECT_EQ(media_parts(again).size(), 2u);
}

TEST(KeptBookParts, TheKeptPartKeepsItsImageWhenThePicturesGo) {
  Workbook book = read(cell_picture_book().zip()).first;
  book.sheet_mut(0)->images.clear();
  Opened saved = open(save(book));
  const auto cell_rels = rels_of(saved, "xl/cellimages.xml");
  ASSERT_EQ(cell_rels.size(), 2u);
  EXPECT_EQ(saved.parts[cell_rels[0].second], png);
  EXPECT_EQ(saved.parts[cell_rels[1].second], other_png);
  EXPECT_EQ(media_parts(saved).size(), 2u);
}

// Which workbook relationships of kinds nothing here reads are kept, and what is said of those
// that are not.
TEST(KeptBookParts, AnUnknownRelationshipIsKeptOnlyWhereItReachesNothingTheModelWrites) {
  const std::string data = "<data xmlns=\"urn:example\"/>";
  struct Case {
    const char* what;
    R rel;
    std::vector<std::pair<std::string, std::string>> parts;  // name, bytes (content type application/xml)
    std::vector<R> part_rels;                                // of the relationship's part
    bool kept;
    std::vector<std::string> warnings;
  };
  const Case cases[] = {
      {"an XML map", {"rId20", "xmlMaps", "xmlMaps.xml"}, {{"xl/xmlMaps.xml", data}}, {}, true, {}},
      {"a part of another kind reaching a worksheet",
       {"rId20", "http://example.com/relationships/notes", "notes.xml"},
       {{"xl/notes.xml", data}},
       {{"rId1", "worksheet", "worksheets/sheet1.xml"}},
       false,
       {"notes part xl/notes.xml was dropped: it refers to worksheet"}},
      {"a part without a content type",
       {"rId20", "http://example.com/relationships/metadata", "metadata"},
       {{"xl/metadata", data}},
       {},
       false,
       {"metadata part xl/metadata was dropped: xl/metadata has no content type"}},
      {"an outside target", {"rId20", "http://example.com/relationships/site", "http://example.com/", true}, {}, {}, false, {}},
      {"a shared workbook's revision log", {"rId20", "revisionHeaders", "revisions/revisionHeaders.xml"},
       {{"xl/revisions/revisionHeaders.xml", data}}, {}, false,
       {"the shared workbook's revision log was dropped: it would no longer tell the history of the cells"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pkg p = cell_picture_book({c.rel});
    for (const auto& [name, bytes] : c.parts) p.add(name, bytes, name.ends_with(".xml") ? "application/xml" : "");
    if (!c.part_rels.empty()) p.add(package::rels_part_name(c.parts[0].first), rels(c.part_rels));
    auto [book, warnings] = read(p.zip());
    EXPECT_EQ(warnings, c.warnings);
    Opened saved = open(save(book));
    const auto book_rels = rels_of(saved, "xl/workbook.xml");
    const bool has_rel = std::any_of(book_rels.begin(), book_rels.end(), [&](const auto& r) {
      return r.first == (c.rel.type.find("://") == std::string::npos ? office + c.rel.type : c.rel.type);
    });
    EXPECT_EQ(has_rel, c.kept) << saved.parts["xl/_rels/workbook.xml.rels"];
    for (const auto& part : c.parts) {
      // Named, not bound: the lambda below takes `bytes`.
      const auto& name = part.first;
      const auto& bytes = part.second;
      const bool found = std::any_of(saved.parts.begin(), saved.parts.end(), [&](const auto& e) { return e.second == bytes; });
      EXPECT_EQ(found, c.kept) << name;
    }
    // The cell pictures' part stays whatever becomes of its neighbour.
    EXPECT_EQ(saved.parts["xl/cellimages.xml"], cell_images);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane

// Output collector and relationship lists: ids, types, escaping, content-type part.
#include "formats/package/write_out.h"

#include <gtest/gtest.h>

namespace quorvane::write {
namespace {

// Compares two package parts, the relationship list and the content-type list, with exact strings,
// so order and escaping count. Rels numbers its entries as they are added and either derives a
// type URI from a short name or takes one as given. Out collects default types by extension and
// the parts themselves, then lists them in one XML text. Each object is filled first and turned
// into XML last.
constexpr const char* decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";

TEST(RelsTest, IdsTypesAndText) {
  Rels r;
  EXPECT_EQ(r.add("worksheet", "worksheets/sheet1.xml"), "rId1");
  // Short names don't share one base URI: vbaProject gets a Microsoft one, while worksheet gets
  // the officeDocument one.
  EXPECT_EQ(r.add("vbaProject", "vbaProject.bin"), "rId2");
  // Ids run on across all the add methods, so this is rId3. An external target also gets
  // TargetMode="External".
  EXPECT_EQ(r.add_external("hyperlink", "https://x.test/?a=1&b=2"), "rId3");
  // The type is used as given, with only its ampersand escaped; false leaves out TargetMode.
  EXPECT_EQ(r.add_raw("urn:a&b", "kept.xml", false), "rId4");
  EXPECT_EQ(r.add_uri("http://schemas.microsoft.com/office/2017/10/relationships/person", "persons/person.xml"), "rId5");
  EXPECT_EQ(r.add("core-properties", "docProps/core.xml"), "rId6");
  EXPECT_EQ(r.xml(),
            std::string(decl) +
                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
                "<Relationship Id=\"rId2\" Type=\"http://schemas.microsoft.com/office/2006/relationships/vbaProject\" "
                "Target=\"vbaProject.bin\"/>"
                "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
                "hyperlink\" Target=\"https://x.test/?a=1&amp;b=2\" TargetMode=\"External\"/>"
                "<Relationship Id=\"rId4\" Type=\"urn:a&amp;b\" Target=\"kept.xml\"/>"
                "<Relationship Id=\"rId5\" Type=\"http://schemas.microsoft.com/office/2017/10/relationships/person\" "
                "Target=\"persons/person.xml\"/>"
                "<Relationship Id=\"rId6\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/"
                "metadata/core-properties\" Target=\"docProps/core.xml\"/>"
                "</Relationships>");
  // An empty list still gives a full document with separate opening and closing tags.
  EXPECT_EQ(Rels().xml(), std::string(decl) +
                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "</Relationships>");
}

TEST(OutTest, ContentTypes) {
  Out out;
  out.default_type("xml", "application/xml");
  out.default_type("rels", "application/vnd.openxmlformats-package.relationships+xml");
  out.default_type("png", "image/png");
  // The first type registered for an extension wins, so png stays image/png.
  out.default_type("png", "image/x-other");
  out.part("xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml", "<s/>");
  // Without a type of its own the part gets no Override and relies on the png default.
  out.part("xl/media/image1.png", std::nullopt, "png");
  ASSERT_EQ(out.parts.size(), 2u);
  EXPECT_EQ(out.parts[1].first, "xl/media/image1.png");
  // Defaults come out sorted by extension (png, rels, xml), not in the order added, and the
  // Override name gains a leading slash.
  EXPECT_EQ(out.content_types_xml(),
            std::string(decl) +
                "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "<Override PartName=\"/xl/styles.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
                "</Types>");
}

}  // namespace
}  // namespace quorvane::write

// Package: part names, relationship parts, optional parts and the warning list.
#include "formats/package/package.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <unordered_set>

#include "formats/package/zip.h"
#include "formats/xlsx/sheets/read_ctx.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "model/workbook.h"

namespace quorvane {
namespace {

// Returns the bytes of a ZIP archive with the entries in the given order, or an empty string if
// finishing fails. A refused entry is recorded by EXPECT, since ASSERT cannot be used in a
// function that returns a value.
std::string build(const std::vector<std::pair<std::string, std::string>>& entries) {
  ZipOut z;
  for (const auto& [name, bytes] : entries) EXPECT_TRUE(z.add(name, bytes));
  auto out = z.finish();
  return out ? *out : std::string();
}

TEST(PackageNames, Resolve) {
  struct Case {
    // The base is a folder, not a part. A leading slash in the target discards it, and each ..
    // removes one folder but stops at the root: xl/a with four of them still gives b.xml.
    // Backslashes turn into slashes, a fragment is cut off, and the case of the name stays.
    const char *base, *target, *want;
  } cases[] = {
      {"xl", "worksheets/sheet1.xml", "xl/worksheets/sheet1.xml"},
      {"xl/worksheets", "../drawings/drawing1.xml", "xl/drawings/drawing1.xml"},
      {"xl", "/xl/styles.xml", "xl/styles.xml"},
      {"", "../../a.xml", "a.xml"},
      {"xl/a", "../../../../b.xml", "b.xml"},
      {"xl", "", "xl"},
      {"xl", "#frag", "xl"},
      {"xl", "media\\Image1.PNG#x", "xl/media/Image1.PNG"},
      {"xl//x/", "./y//z.xml", "xl/x/y/z.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.base) + " + " + c.target);
    EXPECT_EQ(package::resolve(c.base, c.target), c.want);
  }
}

TEST(PackageNames, NormalizeSplitAndRelsPart) {
  // Gives the form used to compare names: lower case, forward slashes, no leading slash.
  EXPECT_EQ(package::normalize("/XL\\Worksheets\\Sheet1.XML"), "xl/worksheets/sheet1.xml");
  // Unlike resolve, this leaves a dot segment in place. The two bytes after it are an accented
  // capital in UTF-8 and stay as they are, so only ASCII letters are lowered.
  EXPECT_EQ(package::normalize("xl/./\xC3\x89.xml"), "xl/./\xC3\x89.xml");
  EXPECT_EQ(package::split_dir("/xl/worksheets/sheet1.xml"), std::make_pair(std::string("xl/worksheets"), std::string("sheet1.xml")));
  EXPECT_EQ(package::split_dir("book.xml"), std::make_pair(std::string(), std::string("book.xml")));
  EXPECT_EQ(package::rels_part_name("xl/workbook.xml"), "xl/_rels/workbook.xml.rels");
  // The empty name stands for the package itself, whose relationships lie in the root's _rels
  // folder.
  EXPECT_EQ(package::rels_part_name(""), "_rels/.rels");
  EXPECT_EQ(package::rels_part_name("xl/worksheets/sheet1.xml"), "xl/worksheets/_rels/sheet1.xml.rels");
}

// The kind is the last segment of Type, so different URI prefixes lead to the same short names.
// Internal targets are resolved against the source part's folder; external ones are only decoded,
// never joined to it.
TEST(PackageRels, ReadsKindsTargetsAndModes) {
  const std::string zip = build({
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
       "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/"
       "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
       "<Relationship Id=\"rId2\" Type=\"x/hyperlink\" Target=\"https://example.com/a?b&amp;c\" "
       "TargetMode=\"external\"/>"
       "<Relationship Type=\"x/styles\" Target=\"styles.xml\"/>"
       "<Relationship Id=\"rId4\" Target=\"/xl/theme/theme1.xml\"/></Relationships>"},
      {"xl/worksheets/_rels/sheet1.xml.rels",
       "<Relationships><Relationship Id=\"rId1\" Type=\"t/drawing\" Target=\"../drawings/drawing1.xml\"/>"
       "</Relationships>"},
  });
  auto pkg = Package::open(zip);
  ASSERT_TRUE(pkg);
  // One report serves every call below, so the final check covers them all.
  ReadReport report;
  auto root = pkg->rels("", report);
  ASSERT_TRUE(root);
  EXPECT_EQ(*root, (std::vector<Rel>{{"rId1", "officeDocument", "xl/workbook.xml", false}}));
  auto wb = pkg->rels("/xl/workbook.xml", report);
  ASSERT_TRUE(wb);
  // The styles relationship has no Id and is left out without a warning, while rId4 has no Type
  // and stays with an empty kind. The last field is the external flag, set here although
  // TargetMode is written in lower case.
  EXPECT_EQ(*wb, (std::vector<Rel>{{"rId1", "worksheet", "xl/worksheets/sheet1.xml", false},
                                   {"rId2", "hyperlink", "https://example.com/a?b&c", true},
                                   {"rId4", "", "xl/theme/theme1.xml", false}}));
  auto sheet = pkg->rels("xl/worksheets/sheet1.xml", report);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(*sheet, (std::vector<Rel>{{"rId1", "drawing", "xl/drawings/drawing1.xml", false}}));
  // A part without a relationship part has an empty list, not an error.
  auto none = pkg->rels("xl/styles.xml", report);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
  EXPECT_TRUE(report.warnings().empty());
}

// A broken relationship part does not fail the call: the caller gets an empty list, and the fault
// is told in the report.
TEST(PackageRels, MalformedRelationshipPartIsReported) {
  const std::string zip = build({{"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"rId1\""}});
  auto pkg = Package::open(zip);
  ASSERT_TRUE(pkg);
  ReadReport report;
  auto rels = pkg->rels("xl/workbook.xml", report);
  ASSERT_TRUE(rels);
  EXPECT_TRUE(rels->empty());
  // Byte 38 is the end of the text, not the start of the open tag: 15 bytes for the first tag plus
  // 23 for the cut one.
  EXPECT_EQ(report.warnings(),
            (std::vector<std::string>{"skipped xl/_rels/workbook.xml.rels: the file contains invalid XML: "
                                      "xl/_rels/workbook.xml.rels: unclosed start tag at byte 38"}));
}

TEST(PackageRead, XmlPartsAndOptionalParts) {
  const std::string zip = build({{"xl/styles.xml", "<styleSheet/>"}, {"xl/theme/theme1.xml", "<!-- none -->"}});
  auto pkg = Package::open(zip);
  ASSERT_TRUE(pkg);
  // Read directly, a part with only a comment is an error; read as an optional part below, the
  // same fault becomes a warning.
  auto bad = pkg->read_xml("xl/theme/theme1.xml");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().text(), "the file contains invalid XML: xl/theme/theme1.xml: no root element");

  // The package moves into the context, so pkg must not be used after this.
  read::Ctx ctx(std::move(*pkg));
  auto styles = ctx.optional_xml("xl/styles.xml");
  // Two levels: the result says whether the import may go on, and the value inside is empty when
  // the part was missing or skipped.
  ASSERT_TRUE(styles && *styles);
  EXPECT_EQ((*styles)->name, "styleSheet");
  // Asked for twice, yet the report below holds a single warning for the missing part.
  for (int i = 0; i < 2; ++i) {
    auto missing = ctx.optional_xml("xl/sharedStrings.xml");
    ASSERT_TRUE(missing);
    EXPECT_FALSE(*missing);
  }
  auto skipped = ctx.optional_xml("xl/theme/theme1.xml");
  ASSERT_TRUE(skipped);
  EXPECT_FALSE(*skipped);
  EXPECT_EQ(ctx.report.warnings(),
            (std::vector<std::string>{"missing part xl/sharedStrings.xml",
                                      "skipped xl/theme/theme1.xml: the file contains invalid XML: "
                                      "xl/theme/theme1.xml: no root element"}));
}

// Entries with one name: every read takes the first, and the reader says which entry it passed
// over, by name, in the open's warnings.
TEST(PackageRead, DuplicateEntryNamesAreNamedInAWarning) {
  // The writer refuses a name twice, so the second copy is written under another name of the
  // same length and renamed in the archive's bytes (the checksums cover the content only).
  std::string zip = build({{"a.xml", "<first/>"}, {"Q.xml", "<second/>"}, {"a.xmX", "<third/>"}});
  // Replaces each occurrence, since a ZIP entry's name stands both in its local header and in the
  // central directory. Both names must have one length: to.size() is also the number of bytes
  // removed, and a shift would break the archive's offsets. The search resumes at the same place,
  // which ends only because the new name does not contain the old one.
  const auto rename = [&](std::string_view from, std::string_view to) {
    for (std::size_t at = zip.find(from); at != std::string::npos; at = zip.find(from, at)) zip.replace(at, to.size(), to);
  };
  rename("Q.xml", "A.xml");
  rename("a.xmX", "a.xml");
  auto pkg = Package::open(zip);
  ASSERT_TRUE(pkg);
  // Names compare without case, so both later entries clash with the first a.xml. Each is listed
  // as it is spelled, in package order.
  EXPECT_EQ(pkg->duplicate_names(), (std::vector<std::string>{"A.xml", "a.xml"}));
  // The second entry has exactly this spelling, but the first match without case wins.
  EXPECT_EQ(**pkg->read("A.xml"), "<first/>");
  ReadReport report;
  pkg->warn_duplicates(report);
  EXPECT_EQ(report.warnings(),
            (std::vector<std::string>{
                "the package holds more than one entry named A.xml; the first was read, the others ignored",
                "the package holds more than one entry named a.xml; the first was read, the others ignored"}));

  // A workbook with a second copy of its sheet opens from the first, and says so.
  Workbook wb;
  wb.sheets.push_back(std::make_shared<const Sheet>("Sheet1"));
  // The saved sheet holds 1 and the added copy holds 2, so the value read back shows which of them
  // was used.
  wb.sheet_mut(0)->set_value(0, 0, Value::number(1));
  auto bytes = write_xlsx(wb, XlsxKind::Workbook);
  ASSERT_TRUE(bytes);
  auto saved = Package::open(*bytes);
  ASSERT_TRUE(saved);
  ZipOut twice;
  // The saved archive is rebuilt entry by entry so that one more can follow; the copy must come
  // last to be the one ignored.
  for (const std::string& name : saved->entry_names()) ASSERT_TRUE(twice.add(name, **saved->read(name)));
  ASSERT_TRUE(twice.add("XL/Worksheets/Sheet1.xmX",
                        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>2</v></c></row></sheetData></worksheet>"));
  // The rename lambda captured zip by reference, so the new archive has to be stored there first.
  zip = *twice.finish();
  rename("Sheet1.xmX", "Sheet1.xml");
  auto read = read_xlsx(zip);
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(read->first.sheet(0).value(0, 0), Value::number(1));
  const auto& warnings = read->second.warnings();
  // Looks for this one warning only, so others in the list do not fail the test.
  EXPECT_NE(std::find(warnings.begin(), warnings.end(),
                      "the package holds more than one entry named XL/Worksheets/Sheet1.xml; the first was read, "
                      "the others ignored"),
            warnings.end());
}

TEST(PackageRead, OptionalPartTooLargeFailsTheImport) {
  std::string zip = build({{"xl/big.xml", "<a/>"}});
  // Declare an expanded size over the 512 MiB cap in the central record.
  const std::size_t rec = zip.find("PK\x01\x02");
  // The cap is 512 * 1,048,576 = 536,870,912 bytes, which this exceeds.
  const std::uint32_t huge = 600000000;
  // In a central directory record the expanded size is the four bytes at offset 24 from the
  // signature. The content itself is still four bytes long, so the refusal rests on the declared
  // size.
  std::memcpy(zip.data() + rec + 24, &huge, 4);
  auto pkg = Package::open(zip);
  // Opening succeeds despite the declared size; the refusal comes when the part is read.
  ASSERT_TRUE(pkg);
  read::Ctx ctx(std::move(*pkg));
  auto r = ctx.optional_xml("xl/big.xml");
  // Unlike a missing or malformed optional part, this one is an error for the caller and leaves no
  // warning.
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text(), "the file is too large: xl/big.xml expands to 600000000 bytes");
  EXPECT_TRUE(ctx.report.warnings().empty());
}

TEST(ReadReportTest, DropsDuplicatesAndStopsAt1000) {
  ReadReport r;
  r.warn("a");
  r.warn(std::string_view("a"));
  r.warn(std::string("a"));
  for (int i = 0; i < 1100; ++i) r.warn("w" + std::to_string(i));
  ASSERT_EQ(r.warnings().size(), 1000u);
  EXPECT_EQ(r.warnings()[0], "a");
  // Index 0 is a, so w0 is at 1 and w998 fills the last place; w999 and later are dropped.
  EXPECT_EQ(r.warnings()[999], "w998");
}

// A warning that tells of a drop carries its kinds, one record per kind; a kind goes with its
// warning when the warning is undone, and a warning past the cap tells of nothing.
TEST(ReadReportTest, DropsCarryTheirKinds) {
  ReadReport r;
  r.drop("rel:revisionHeaders", "log dropped");
  // The same text with a new kind adds a record but no second warning; repeating both, as the next
  // call does, adds nothing.
  r.drop("rel:usernames", "log dropped");
  r.drop("rel:usernames", "log dropped");
  r.warn("plain");
  r.drop("cell:dataTable", "tables kept as values");
  EXPECT_EQ(r.warnings(), (std::vector<std::string>{"log dropped", "plain", "tables kept as values"}));
  EXPECT_EQ(r.dropped(), (std::vector<Dropped>{{"rel:revisionHeaders", "log dropped"},
                                              {"rel:usernames", "log dropped"},
                                              {"cell:dataTable", "tables kept as values"}}));
  // Keeps the first two warnings. Both remaining records belong to the first of them, as the plain
  // warning has no kind.
  r.truncate(2);
  EXPECT_EQ(r.dropped().size(), 2u);
  // Two warnings are left, so w0 to w997 bring the list to its cap of 1000 and the drop below
  // finds no room.
  for (int i = 0; i < 1000; ++i) r.warn("w" + std::to_string(i));
  r.drop("rel:xlMacrosheet", "past the cap");
  EXPECT_EQ(r.dropped().size(), 2u);
}

TEST(ContentTypesTest, OverrideThenDefault) {
  auto root = xml::parse(
      "<Types><Default Extension=\"XML\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/Workbook.xml\" ContentType=\"main\"/></Types>");
  ASSERT_TRUE(root);
  const auto ct = ContentTypes::from_xml(*root);
  // The Override is found although its name has a leading slash and a capital. The next part has
  // none and falls back to the Default for its extension, also matched without case.
  EXPECT_EQ(ct.of("xl/workbook.xml"), "main");
  EXPECT_EQ(ct.of("xl/styles.xml"), "application/xml");
  EXPECT_EQ(ct.of("xl/media/image1.png"), std::nullopt);
  // The dot belongs to the folder, so the part has no extension to look up.
  EXPECT_EQ(ct.of("xl.d/noext"), std::nullopt);
}

// The parts of one content type: those the Overrides name, in their order and as written, then
// the entries that have it by their extension, in package order; folders and parts of other types
// are left out.
TEST(ContentTypesTest, PartsOfATypeInThePackagesOrder) {
  auto root = xml::parse(
      "<Types><Default Extension=\"ws\" ContentType=\"W\"/><Default Extension=\"xml\" ContentType=\"X\"/>"
      "<Override PartName=\"/xl/worksheets/Sheet10.xml\" ContentType=\"w\"/>"
      "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"W\"/>"
      "<Override PartName=\"/xl/styles.xml\" ContentType=\"S\"/></Types>");
  ASSERT_TRUE(root);
  const auto ct = ContentTypes::from_xml(*root);
  // The first entry is the part an Override already names, despite its backslashes, so it is not
  // listed again. The name ending in a slash is a folder. The styles part has the xml extension,
  // but its Override decides its type.
  const std::vector<std::string> entries = {"xl\\worksheets\\sheet2.xml", "xl/a.ws", "xl/worksheets/Sheet10.xml",
                                            "xl/folder.ws/", "/xl/b.WS", "xl/styles.xml", "xl/c.xml"};
  // Type names match without case, so the Override written as w counts for W. Sheet10 precedes
  // sheet2 because the Overrides keep their own order.
  EXPECT_EQ(ct.parts_of("W", entries),
            (std::vector<std::string>{"xl/worksheets/Sheet10.xml", "xl/worksheets/sheet2.xml", "xl/a.ws", "xl/b.WS"}));
  EXPECT_EQ(ct.parts_of("S", entries), std::vector<std::string>{"xl/styles.xml"});
  EXPECT_EQ(ct.parts_of("none", entries), std::vector<std::string>{});
}

// Entries that name no part take the part in their own place when it is free, else the first free
// one; named entries, and entries left when the parts run out, get none.
TEST(PackageNames, PartsByPosition) {
  struct Case {
    std::string what;
    // One flag per entry; the result has one element for each of them as well.
    std::vector<bool> named;
    std::vector<std::string> typed;
    // Holds normalized names: xl/sheet1.xml here takes xl/Sheet1.xml out of the choice.
    std::unordered_set<std::string> claimed;
    std::vector<std::optional<std::string>> parts;
  };
  using P = std::optional<std::string>;
  // In the case of the claimed own place, entry 0 would get s1, finds it taken and moves on to s2,
  // the first free part.
  const std::vector<Case> cases = {
      {"all unnamed", {false, false}, {"s1", "s2"}, {}, {P("s1"), P("s2")}},
      {"one named between", {true, false, true}, {"s1", "s2", "s3"}, {"s1", "s3"}, {P(), P("s2"), P()}},
      {"own place claimed", {false, true}, {"s1", "s2"}, {"s1"}, {P("s2"), P()}},
      {"claimed by its lookup key", {false}, {"xl/Sheet1.xml", "xl/s2.xml"}, {"xl/sheet1.xml"}, {P("xl/s2.xml")}},
      {"more sheets than parts", {false, false, false}, {"s1", "s2"}, {}, {P("s1"), P("s2"), P()}},
      {"no parts", {false}, {}, {}, {P()}},
      {"nothing unnamed", {true, true}, {"s1", "s2"}, {}, {P(), P()}},
  };
  for (const Case& c : cases) EXPECT_EQ(package::parts_by_position(c.named, c.typed, c.claimed), c.parts) << c.what;
}

}  // namespace
}  // namespace quorvane

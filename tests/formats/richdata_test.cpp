// Pictures placed in cells: image headers, the rich-data parts written, and reading them back.
#include "formats/xlsx/richdata/richdata.h"

#include <gtest/gtest.h>

#include <functional>

#include "formats/xlsx/sheets/read_ctx.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "xlsx_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::Parts;

// The written parts are compared byte for byte, so this declaration has to match to the last
// character, including the newline that ends it.
const std::string decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const std::string rd_ns = "http://schemas.microsoft.com/office/spreadsheetml/2017/richdata";

// Writes the most significant byte first, the order both PNG fields need: 13 becomes 00 00 00 0D.
// The shift is a signed int because the loop ends when it falls from 0 to -8; an unsigned one
// would wrap and never end.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A PNG signature and header chunk, padded to `size` bytes: enough for everything that reads sizes.
std::vector<std::uint8_t> png(std::uint32_t w, std::uint32_t h, std::size_t size = 64) {
  std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  // The length of the IHDR data: four bytes each of width and height, then five single bytes. With
  // the 8 signature bytes, this length and the chunk name ahead of them, the width starts at
  // offset 16 and the height at offset 20.
  put32(b, 13);
  b.insert(b.end(), {'I', 'H', 'D', 'R'});
  put32(b, w);
  put32(b, h);
  // Bit depth 8, colour type 6 (RGB with alpha), then compression, filter and interlace methods,
  // all 0.
  b.insert(b.end(), {8, 6, 0, 0, 0});
  // The header takes 29 bytes, and the maximum keeps a smaller `size` from cutting into it. The
  // zeros also fill the place of the chunk's checksum, so these bytes can be measured but not
  // decoded as a picture.
  b.resize(std::max(size, b.size()), 0);
  return b;
}

// A JPEG start, then the given segments (marker and body; the length field is added), then the end.
std::vector<std::uint8_t> jpeg(const std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>>& segments) {
  std::vector<std::uint8_t> b = {0xFF, 0xD8};
  for (const auto& [marker, body] : segments) {
    b.push_back(0xFF);
    b.push_back(marker);
    // A JPEG segment length counts its own two bytes but not the marker. The 9-byte body from
    // frame() gives 11, written 00 0B. The field has 16 bits, so a body may hold at most 65533
    // bytes.
    const std::size_t len = body.size() + 2;
    b.push_back(static_cast<std::uint8_t>(len >> 8));
    b.push_back(static_cast<std::uint8_t>(len));
    b.insert(b.end(), body.begin(), body.end());
  }
  b.insert(b.end(), {0xFF, 0xD9});
  return b;
}

// The body of a frame header: sample precision, then height before width, each high byte first,
// then the component count and one component entry. For 640 x 480 the size bytes are 01 E0 02 80.
// Swapping the two would still parse, but with the sides exchanged.
std::vector<std::uint8_t> frame(std::uint16_t w, std::uint16_t h) {
  return {8, static_cast<std::uint8_t>(h >> 8), static_cast<std::uint8_t>(h), static_cast<std::uint8_t>(w >> 8),
          static_cast<std::uint8_t>(w), 3, 1, 0x22, 0};
}

// Each call makes a new object, even for equal content, and the sharing tests depend on that. The
// type is fixed to image/png whatever the bytes are, so a test that needs another type has to
// build its CellPicture itself.
std::shared_ptr<const CellPicture> picture(std::vector<std::uint8_t> data, std::string alt = "") {
  return std::make_shared<const CellPicture>(CellPicture{std::move(data), "image/png", std::move(alt)});
}

// Nothing fails here: a package that does not open gives no parts, and an entry that cannot be
// read gives an empty string. The comparison made later in the test is what reports the trouble.
Parts unzip(const std::string& bytes) {
  Parts out;
  auto pkg = Package::open(bytes);
  if (!pkg) return out;
  for (const std::string& name : pkg->entry_names()) {
    auto text = pkg->read(name);
    out.emplace_back(name, text && *text ? **text : std::string());
  }
  return out;
}

// Looks a part up by name and adds an empty one if there is none, so an absent part shows as a
// failed comparison with "" and not as a crash. The reference points into the vector: adding
// another part, here or by hand, can leave it dangling. Callers that go on to look up more parts
// either copy the text or are done with the reference.
std::string& part_of(Parts& parts, const std::string& name) {
  for (auto& [n, bytes] : parts)
    if (n == name) return bytes;
  parts.emplace_back(name, "");
  return parts.back().second;
}

// A failed save is recorded with its error text, and the test goes on with an empty string, which
// then fails to open as a package.
std::string saved(const Workbook& wb) {
  auto r = write_xlsx(wb, XlsxKind::Workbook);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  return r ? *r : std::string();
}

// A workbook whose first sheet shows `a` in A1 and B2 and `b` in C3.
Workbook two_pictures(std::shared_ptr<const CellPicture> a, std::shared_ptr<const CellPicture> b) {
  Workbook wb;
  // A new workbook already has its first sheet, so none is added here. Rows and columns count from
  // 0: (1, 1) is B2 and (2, 2) is C3.
  Sheet* s = wb.sheet_mut(0);
  s->set_picture(0, 0, a);
  s->set_picture(1, 1, a);
  s->set_picture(2, 2, b);
  return wb;
}

// What one reading gave. `pictures` has one slot for each value-metadata entry, null where the
// entry leads to no picture, and `error` stays empty when the reading succeeds.
struct Read {
  std::vector<std::shared_ptr<const CellPicture>> pictures;
  std::vector<std::string> warnings;
  std::string error;
};

// richdata::read over a package, with the workbook relationships it holds.
Read read_pictures(const Parts& parts) {
  Read out;
  const std::string bytes = test::zip_parts(parts);  // the package reads from these bytes
  auto pkg = Package::open(bytes);
  if (!pkg) {
    out.error = pkg.error().text();
    return out;
  }
  // The context takes the package over, but the package still reads from `bytes`, so that string
  // has to outlive the context. Declaring it first ensures this, as locals are destroyed in
  // reverse order.
  read::Ctx ctx(std::move(*pkg));
  auto rels = ctx.rels("xl/workbook.xml");
  if (!rels) {
    out.error = rels.error().text();
    return out;
  }
  auto r = richdata::read(ctx, *rels);
  if (r) out.pictures = std::move(*r);
  else out.error = r.error().text();
  // Taken after a failure as well, so that a test can see warnings raised before the error.
  out.warnings = ctx.report.warnings();
  return out;
}

TEST(RichData, ImageKindsAndSizes) {
  // The sizes sit on both sides of each limit. 8192 x 1953 is 15,998,976 pixels and passes; one
  // more row makes 16,007,168, over 16 million. 8193 x 1 has a tiny area and fails by its side
  // alone, while 8192 x 8192 has allowed sides and fails by its area. The JPEG whose segment
  // claims 0x20 bytes has just two left after the length field, and must be refused without
  // reading past the end.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    // Empty where image_type has to refuse the bytes; the expected mime is then not looked at.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size;
    std::string_view mime;
  } cases[] = {
      {"png", png(10, 20), std::pair{10u, 20u}, "image/png"},
      {"png at the area limit", png(8192, 1953), std::pair{8192u, 1953u}, "image/png"},
      {"png past the area limit", png(8192, 1954), std::nullopt, ""},
      {"png side too long", png(8193, 1), std::nullopt, ""},
      {"png without width", png(0, 5), std::nullopt, ""},
      {"png of 32 bytes", png(1, 1, 32), std::nullopt, ""},
      {"jpeg", jpeg({{0xE0, {'J', 'F', 'I', 'F', 0}}, {0xC0, frame(640, 480)}}), std::pair{640u, 480u}, "image/jpeg"},
      {"jpeg short frame passed over", jpeg({{0xC0, {1, 2, 3, 4, 5}}, {0xC2, frame(3, 4)}}), std::pair{3u, 4u},
       "image/jpeg"},
      {"jpeg without frame", jpeg({{0xE0, {0, 0}}}), std::nullopt, ""},
      {"jpeg segment past the end", {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x20, 1, 2}, std::nullopt, ""},
      {"jpeg too large", jpeg({{0xC0, frame(8192, 8192)}}), std::nullopt, ""},
      {"text", {'h', 'e', 'l', 'l', 'o'}, std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto t = richdata::image_type(std::span<const std::uint8_t>(c.bytes));
    // Once this holds, both sides are set or both are empty, so the one check that follows guards
    // both dereferences below.
    ASSERT_EQ(t.has_value(), c.size.has_value());
    if (!t) continue;
    EXPECT_EQ(t->mime, c.mime);
    // The extension goes into the name of the media part, and for JPEG it is "jpeg", not "jpg".
    EXPECT_EQ(t->extension, c.mime == "image/png" ? "png" : "jpeg");
    EXPECT_EQ(std::pair(t->width, t->height), *c.size);
  }
}

TEST(RichData, SharedPictureIsWrittenOnce) {
  // `a` is placed in two cells and `b` in one. The writer shares by object and not by content: the
  // two cells of `a` use one record, while `b`, though equal to it, gets a record and an image
  // part of its own.
  const auto a = picture(png(2, 2), "a<b");
  const auto b = picture(png(2, 2), "a<b");  // equal content, another object
  Parts p = unzip(saved(two_pictures(a, b)));
  // Every picture cell holds the error #VALUE! as its fallback, and `vm` points to the picture.
  // `vm` counts from 1, so A1 and B2 name the first value-metadata entry and C3 the second.
  EXPECT_NE(part_of(p, "xl/worksheets/sheet1.xml")
                .find("<sheetData><row r=\"1\"><c r=\"A1\" t=\"e\" vm=\"1\"><v>#VALUE!</v></c></row><row r=\"2\"><c "
                      "r=\"B2\" t=\"e\" vm=\"1\"><v>#VALUE!</v></c></row><row r=\"3\"><c r=\"C3\" t=\"e\" vm=\"2\"><v>"
                      "#VALUE!</v></c></row></sheetData>"),
            std::string::npos);
  // The values follow the key order of the structure: image identifier, CalcOrigin, Text. The
  // identifier is a position, counted from 0, in the list of richValueRel.xml, not a relationship
  // id. The text is escaped as XML.
  EXPECT_EQ(part_of(p, "xl/richData/rdrichvalue.xml"),
            decl + "<rvData xmlns=\"" + rd_ns + "\" count=\"2\"><rv s=\"0\"><v>0</v><v>5</v><v>a&lt;b</v></rv><rv s=\"0\">"
                   "<v>1</v><v>5</v><v>a&lt;b</v></rv></rvData>");
  // The order of these elements carries meaning: identifier 0 takes the first and identifier 1 the
  // second. Sorting or dropping one would give cells the wrong picture.
  EXPECT_EQ(part_of(p, "xl/richData/richValueRel.xml"),
            decl + "<richValueRels xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2022/richvaluerel\" "
                   "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><rel r:id=\"rId1\"/>"
                   "<rel r:id=\"rId2\"/></richValueRels>");
  // One structure serves both rich values, which name it with s="0". Its key order decides what
  // each value in rdrichvalue.xml means, so the two parts have to change together.
  EXPECT_EQ(part_of(p, "xl/richData/rdrichvaluestructure.xml"),
            decl + "<rvStructures xmlns=\"" + rd_ns + "\" count=\"1\"><s t=\"_localImage\"><k n=\"_rvRel:LocalImageIdentifier"
                   "\" t=\"i\"/><k n=\"CalcOrigin\" t=\"i\"/><k n=\"Text\" t=\"s\"/></s></rvStructures>");
  // Targets are relative to xl/richData, where the part owning these relationships lies, so
  // ../media leads to xl/media.
  EXPECT_EQ(part_of(p, "xl/richData/_rels/richValueRel.xml.rels"),
            decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship "
                   "Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                   "Target=\"../media/cellImage1.png\"/><Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org"
                   "/officeDocument/2006/relationships/image\" Target=\"../media/cellImage2.png\"/></Relationships>");
  // Stops just before the index, so that the expected text can add each rich value's number,
  // counted from 0.
  const std::string rvb = "<bk><extLst><ext uri=\"{3E2802C4-A4D2-4D8B-9148-E3BE6C30E623}\"><rv:rvb i=\"";
  // The whole path for C3: vm="2" takes the second valueMetadata entry; its t="1" is the first
  // metadata type, counted from 1, and v="1" the second futureMetadata entry, counted from 0; that
  // names rich value 1, whose first value 1 picks rId2, which leads to cellImage2.png. Mixing up
  // the two ways of counting shifts every picture by one.
  EXPECT_EQ(part_of(p, "xl/metadata.xml"),
            decl + "<metadata xmlns=\"" + main_ns + "\" xmlns:rv=\"" + rd_ns +
                "\" xmlns:xda=\"http://schemas.microsoft.com/office/spreadsheetml/2017/dynamicarray\"><metadataTypes "
                "count=\"1\"><metadataType name=\"XLRICHVALUE\" minSupportedVersion=\"120000\" copy=\"1\" pasteAll=\"1\" "
                "pasteValues=\"1\" merge=\"1\" splitFirst=\"1\" rowColShift=\"1\" clearFormats=\"1\" clearComments=\"1\" "
                "assign=\"1\" cellMeta=\"0\"/></metadataTypes><futureMetadata name=\"XLRICHVALUE\" count=\"2\">" + rvb +
                "0\"/></ext></extLst></bk>" + rvb + "1\"/></ext></extLst></bk></futureMetadata><valueMetadata "
                "count=\"2\"><bk><rc t=\"1\" v=\"0\"/></bk><bk><rc t=\"1\" v=\"1\"/></bk></valueMetadata></metadata>");
  // The image bytes go into the package as they were given, with no new encoding.
  EXPECT_EQ(part_of(p, "xl/media/cellImage1.png"), std::string(a->data.begin(), a->data.end()));
  const std::string types = part_of(p, "[Content_Types].xml");
  // Images get their content type through the file extension, while each XML part needs an
  // override under its full name.
  for (const char* t : {"<Default Extension=\"png\" ContentType=\"image/png\"/>",
                        "<Override PartName=\"/xl/richData/rdrichvalue.xml\" "
                        "ContentType=\"application/vnd.ms-rediz.rdRichValue+xml\"/>",
                        "<Override PartName=\"/xl/richData/rdrichvaluestructure.xml\" "
                        "ContentType=\"application/vnd.ms-rediz.rdRichValueStructure+xml\"/>",
                        "<Override PartName=\"/xl/richData/richValueRel.xml\" "
                        "ContentType=\"application/vnd.ms-rediz.richvaluerel+xml\"/>",
                        "<Override PartName=\"/xl/metadata.xml\" "
                        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheetMetadata+xml\"/>"}) {
    SCOPED_TRACE(t);
    EXPECT_NE(types.find(t), std::string::npos);
  }
  // Targets here are relative to xl/, the folder of the workbook part.
  const std::string wb_rels = part_of(p, "xl/_rels/workbook.xml.rels");
  for (const char* r : {"Type=\"http://schemas.microsoft.com/office/2017/06/relationships/rdRichValue\" "
                        "Target=\"richData/rdrichvalue.xml\"",
                        "Type=\"http://schemas.microsoft.com/office/2017/06/relationships/rdRichValueStructure\" "
                        "Target=\"richData/rdrichvaluestructure.xml\"",
                        "Type=\"http://schemas.microsoft.com/office/2022/10/relationships/richValueRel\" "
                        "Target=\"richData/richValueRel.xml\"",
                        "/relationships/sheetMetadata\" Target=\"metadata.xml\""}) {
    SCOPED_TRACE(r);
    EXPECT_NE(wb_rels.find(r), std::string::npos);
  }
}

TEST(RichData, DynamicArraysShareTheMetadataPart) {
  Workbook wb;
  Sheet* s = wb.sheet_mut(0);
  // A1 holds the formula and shows 1, its spill range is A1:A2, and A2 has the spilled 2. This
  // makes the save write dynamic-array metadata before there is any picture.
  Cell f = Cell::with_formula(Formula("SEQUENCE(2)"));
  f.value = Value::number(1);
  s->cells.set(0, 0, f);
  s->spill_ranges[CellRef{0, 0}] = RangeRef{CellRef{0, 0}, CellRef{1, 0}};
  s->spilled_values[CellRef{1, 0}] = Value::number(2);
  // Without pictures: the fixed text, its extension identifier in lower case.
  Parts only = unzip(saved(wb));
  EXPECT_EQ(part_of(only, "xl/metadata.xml"), richdata::dynamic_array_metadata_xml());
  EXPECT_NE(richdata::dynamic_array_metadata_xml().find("{bdbb8cdc-fa1e-496e-a857-3c3f30c029c3}"), std::string::npos);

  s->set_picture(5, 0, picture(png(1, 1)));
  Parts both = unzip(saved(wb));
  const std::string md = part_of(both, "xl/metadata.xml");
  // The dynamic-array type comes first, so it is type 1 and the rich-value type moves to 2. An
  // index fixed at 1 for pictures would now name the wrong type.
  EXPECT_NE(md.find("<metadataTypes count=\"2\"><metadataType name=\"XLDAPR\""), std::string::npos);
  // With pictures present the identifier is written in upper case, unlike in the fixed text
  // checked above. The search is case-sensitive, so both spellings are pinned.
  EXPECT_NE(md.find("<futureMetadata name=\"XLDAPR\" count=\"1\"><bk><extLst><ext "
                    "uri=\"{BDBB8CDC-FA1E-496E-A857-3C3F30C029C3}\"><xda:dynamicArrayProperties fDynamic=\"1\" "
                    "fCollapsed=\"0\"/></ext></extLst></bk></futureMetadata>"),
            std::string::npos);
  // Formula cells go through cellMetadata and picture cells through valueMetadata. Both records
  // have v="0" because that index counts within the futureMetadata block of the record's own type.
  EXPECT_NE(md.find("</futureMetadata><cellMetadata count=\"1\"><bk><rc t=\"1\" v=\"0\"/></bk></cellMetadata><valueMetadata "
                    "count=\"1\"><bk><rc t=\"2\" v=\"0\"/></bk></valueMetadata></metadata>"),
            std::string::npos);
  // Read back, the rich-value type is the second one and the picture is found through it.
  auto r = read_xlsx(saved(wb));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->second.warnings(), std::vector<std::string>{});
  ASSERT_EQ(r->first.sheet(0).cell_pictures.count(CellRef{5, 0}), 1u);
  ASSERT_NE(r->first.sheet(0).cell(0, 0), nullptr);
  EXPECT_NE(r->first.sheet(0).cell(0, 0)->formula, nullptr);
}

TEST(RichData, SaveRefusesPicturesItCannotWrite) {
  // Each case breaks one rule. The 17 MiB file has a good 10 x 10 header and fails by byte size
  // alone. The GIF bytes carry the label image/png, so the refusal has to come from the bytes and
  // not from the label. The last case is one row over the area limit.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::string error;
  } cases[] = {
      {"17 MiB", png(10, 10, 17 * 1024 * 1024),
       "the file is too large: cell pictures exceed the 16 MiB image or 128 MiB workbook limit"},
      {"not an image", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0},
       "the file is not a valid spreadsheet: cell pictures must be PNG/JPEG with at most 8192 pixels per side and 16 "
       "million pixels"},
      {"8192 x 1954", png(8192, 1954),
       "the file is not a valid spreadsheet: cell pictures must be PNG/JPEG with at most 8192 pixels per side and 16 "
       "million pixels"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Workbook wb;
    wb.sheet_mut(0)->set_picture(0, 0, picture(c.bytes));
    // Called directly, since saved() would record the expected refusal as a test failure.
    auto r = write_xlsx(wb, XlsxKind::Workbook);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text(), c.error);
  }
  // The largest height allowed at full width still saves, so the limit does not refuse one row too
  // early.
  Workbook wb;
  wb.sheet_mut(0)->set_picture(0, 0, picture(png(8192, 1953)));
  EXPECT_TRUE(write_xlsx(wb, XlsxKind::Workbook));
}

TEST(RichData, PicturesRoundTrip) {
  const auto a = picture(png(3, 4), "logo");
  // Built by hand because picture() would label it PNG. XML parsing turns a raw CR LF into a
  // single LF, so the text can come back equal only if the carriage return is written in an
  // escaped form; the ampersand tests ordinary escaping.
  const auto b = std::make_shared<const CellPicture>(
      CellPicture{jpeg({{0xC0, frame(5, 6)}}), "image/jpeg", "line\r\nbreak & more"});
  Workbook wb = two_pictures(a, b);
  Style bold;
  bold.font.bold = true;
  const StyleId sid = wb.styles.intern(bold);
  // B2 has both a picture and a style, and must come back with both. The plain number in A4 shows
  // that ordinary cells beside the pictures are left alone.
  wb.sheet_mut(0)->set_style(1, 1, sid);
  wb.sheet_mut(0)->cells.set(3, 0, Cell(Value::number(7)));
  const std::string bytes = saved(wb);
  // A zip archive stores entry names uncompressed, so the name can be looked for in the raw bytes.
  EXPECT_NE(bytes.find("cellImage2.jpeg"), std::string::npos);
  auto r = read_xlsx(bytes);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->second.warnings(), std::vector<std::string>{});
  const Sheet& s = r->first.sheet(0);
  ASSERT_EQ(s.cell_pictures.size(), 3u);
  const auto& pa = s.cell_pictures.at(CellRef{0, 0});
  const auto& pc = s.cell_pictures.at(CellRef{2, 2});
  // The pictures read back are new objects, so these two checks compare content, while the one
  // after them compares addresses.
  EXPECT_EQ(*pa, *a);
  EXPECT_EQ(*pc, *b);
  EXPECT_EQ(pa.get(), s.cell_pictures.at(CellRef{1, 1}).get());  // still one shared object
  const Cell* styled = s.cell(1, 1);
  ASSERT_NE(styled, nullptr);
  EXPECT_EQ(r->first.styles.get(styled->style).font.bold, true);
  EXPECT_EQ(s.value(3, 0), Value::number(7));
}

// The package of two_pictures with a given change, read by richdata::read.
Read read_changed(const std::function<void(Parts&)>& change, std::shared_ptr<const CellPicture> b = nullptr) {
  const auto a = picture(png(2, 2), "same");
  // The default second picture differs from `a` in both size and text, so the package has two
  // value-metadata entries: the first for A1 and B2, the second for C3. A test passes its own `b`
  // when the two should be alike.
  Parts p = unzip(saved(two_pictures(a, b ? b : picture(png(2, 3), "other"))));
  change(p);
  return read_pictures(p);
}

TEST(RichData, ReaderWarningsAndFallbacks) {
  // The structure as the writer makes it, except that the image identifier has type "s" instead of
  // "i". Both rich values use this one structure, so both pictures are lost.
  const std::string structures_with_s_id =
      "<rvStructures xmlns=\"" + rd_ns + "\" count=\"1\"><s t=\"_localImage\"><k n=\"_rvRel:LocalImageIdentifier\" "
      "t=\"s\"/><k n=\"CalcOrigin\" t=\"i\"/><k n=\"Text\" t=\"s\"/></s></rvStructures>";
  struct Case {
    const char* what;
    std::function<void(Parts&)> change;
    // Its length is checked too: {false, false} means two entries without a picture, while an
    // empty list means the reader gave no entries.
    std::vector<bool> found;  // which value-metadata entries give a picture
    std::vector<std::string> warnings;
  } cases[] = {
      {"as written", [](Parts&) {}, {true, true}, {}},
      {"no XLRICHVALUE type",
       [](Parts& p) {
         std::string& md = part_of(p, "xl/metadata.xml");
         // The search goes on to `" min` so that it hits the metadataType element and not the
         // futureMetadata block with the same name. A file without this type just has no cell
         // pictures, so no warning is expected.
         md.replace(md.find("XLRICHVALUE\" min"), 11, "XLOTHER");
       },
       {},
       {}},
      {"two XLRICHVALUE types",
       [](Parts& p) {
         std::string& md = part_of(p, "xl/metadata.xml");
         // The space after the name keeps the search from stopping at the enclosing metadataTypes
         // element. The copy leaves that element's count at 1, hence the count warning beside the
         // one about duplicates.
         const std::size_t at = md.find("<metadataType ");
         const std::size_t end = md.find("/>", at) + 2;
         md.insert(end, md.substr(at, end - at));
       },
       {},
       {"cell-picture metadataTypes count does not match its records",
        "duplicate XLRICHVALUE metadata types; cell pictures were not loaded"}},
      {"rvData count too high",
       [](Parts& p) {
         std::string& rv = part_of(p, "xl/richData/rdrichvalue.xml");
         // A wrong count alone costs nothing but a warning, as the records really present are
         // still read.
         rv.replace(rv.find("count=\"2\""), 9, "count=\"3\"");
       },
       {true, true},
       {"cell-picture rvData count does not match its records"}},
      {"image identifier typed as text",
       [&](Parts& p) { part_of(p, "xl/richData/rdrichvaluestructure.xml") = structures_with_s_id; },
       {false, false},
       {"some rich values are unsupported or malformed; their scalar fallbacks were retained (cell pictures may be "
        "missing)"}},
      {"value record of another type",
       [](Parts& p) {
         std::string& md = part_of(p, "xl/metadata.xml");
         // Type 7 does not exist in this package. The entry keeps its slot with no picture, so
         // later indexes do not move, and no warning is given.
         md.replace(md.find("<rc t=\"1\" v=\"1\"/>"), 17, "<rc t=\"7\" v=\"1\"/>");
       },
       {true, false},
       {}},
      {"missing image part",
       [](Parts& p) {
         // The relationship stays and now leads to nothing. The first picture must still load.
         std::erase_if(p, [](const auto& part) { return part.first == "xl/media/cellImage2.png"; });
       },
       {true, false},
       {"missing, damaged or oversized cell picture xl/media/cellImage2.png: ; kept its scalar fallback",
        "some rich values are unsupported or malformed; their scalar fallbacks were retained (cell pictures may be "
        "missing)"}},
      {"image part not an image",
       [](Parts& p) { part_of(p, "xl/media/cellImage2.png") = "\x01"; },
       {true, false},
       {"a cell picture is not a supported PNG/JPEG or exceeds 8192 pixels per side / 16 million pixels; kept its "
        "scalar fallback",
        "some rich values are unsupported or malformed; their scalar fallbacks were retained (cell pictures may be "
        "missing)"}},
      {"two values naming one unusable image",
       [](Parts& p) {
         std::string& rv = part_of(p, "xl/richData/rdrichvalue.xml");
         // The first match is in the second rich value, since the first one holds 0 and 5. Both
         // values then name image 0, and the complaint about that image is expected once, not once
         // per value.
         rv.replace(rv.find("<v>1</v>"), 8, "<v>0</v>");
         part_of(p, "xl/media/cellImage1.png") = "GIF89a";
       },
       {false, false},
       {"a cell picture is not a supported PNG/JPEG or exceeds 8192 pixels per side / 16 million pixels; kept its "
        "scalar fallback",
        "some rich values are unsupported or malformed; their scalar fallbacks were retained (cell pictures may be "
        "missing)"}},
      {"two image relationships with one id",
       [](Parts& p) {
         std::string& rels = part_of(p, "xl/richData/_rels/richValueRel.xml.rels");
         rels.replace(rels.find("Id=\"rId2\""), 10, "Id=\"rId1\"");
       },
       {false, false},
       {"xl/richData/_rels/richValueRel.xml.rels gives the relationship id rId1 to more than one part; only the first "
        "was read, and what the others lead to was dropped",
        "a cell picture has an external or invalid image relationship; kept its scalar fallback",
        "some rich values are unsupported or malformed; their scalar fallbacks were retained (cell pictures may be "
        "missing)"}},
      {"missing future metadata",
       [](Parts& p) {
         std::string& md = part_of(p, "xl/metadata.xml");
         // The type is still declared, but the block that leads from its records to the rich
         // values is gone, so no entry can be followed.
         md.replace(md.find("futureMetadata name=\"XLRICHVALUE\""), 33, "futureMetadata name=\"XLOTHER\"");
       },
       {},
       {"missing XLRICHVALUE future metadata; cell pictures were not loaded"}},
      {"no rich-value data relationship",
       [](Parts& p) {
         std::string& rels = part_of(p, "xl/_rels/workbook.xml.rels");
         // The closing quote in the search text keeps the rdRichValueStructure relationship from
         // matching.
         rels.replace(rels.find("/rdRichValue\""), 13, "/rdSomething\"");
       },
       {},
       {"missing rich-value data relationship; cell pictures were not loaded"}},
      {"damaged structure part",
       [](Parts& p) { part_of(p, "xl/richData/rdrichvaluestructure.xml") = "<other/>"; },
       {},
       {"invalid cell-picture part xl/richData/rdrichvaluestructure.xml"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Read r = read_changed(c.change);
    // None of these faults may fail the read: each costs pictures at most and is told through
    // warnings.
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.warnings, c.warnings);
    // Stops the test on a length mismatch, because the loop below indexes both lists.
    ASSERT_EQ(r.pictures.size(), c.found.size());
    for (std::size_t i = 0; i < c.found.size(); ++i) EXPECT_EQ(r.pictures[i] != nullptr, c.found[i]) << i;
  }
}

TEST(RichData, SameImageAndTextGiveOneSharedPicture) {
  // Point the second rich value at the first image.
  auto same_image = [](Parts& p) {
    std::string& rv = part_of(p, "xl/richData/rdrichvalue.xml");
    rv.replace(rv.find("<v>1</v>"), 8, "<v>0</v>");
  };
  // Two rich values with the same image and the same text come back as one object, though the
  // package lists them separately. With different texts they become two objects holding equal
  // image data.
  const Read same = read_changed(same_image, picture(png(2, 2), "same"));
  ASSERT_EQ(same.pictures.size(), 2u);
  // Needed before comparing addresses, since two null pointers would also compare equal.
  ASSERT_NE(same.pictures[0], nullptr);
  EXPECT_EQ(same.pictures[0].get(), same.pictures[1].get());
  const Read other_text = read_changed(same_image, picture(png(2, 2), "other"));
  ASSERT_EQ(other_text.pictures.size(), 2u);
  ASSERT_NE(other_text.pictures[1], nullptr);
  EXPECT_NE(other_text.pictures[0].get(), other_text.pictures[1].get());
  EXPECT_EQ(other_text.pictures[1]->alt, "other");
  EXPECT_EQ(other_text.pictures[1]->data, other_text.pictures[0]->data);
}

TEST(RichData, TooManyRecordsKeepTheFallbacks) {
  const auto a = picture(png(2, 2));
  // One picture in all three cells gives a single real record, and the 100,001 empty ones come
  // after it. They hold nothing wrong in themselves, so it is their number that is refused.
  Parts p = unzip(saved(two_pictures(a, a)));
  std::string& md = part_of(p, "xl/metadata.xml");
  std::string many;
  for (int i = 0; i < 100'001; ++i) many += "<bk/>";
  md.insert(md.find("</valueMetadata>"), many);
  const Read r = read_pictures(p);
  EXPECT_EQ(r.error, "the file is too large: too many cell-picture metadata records");
  // Reading pictures alone fails with an error, but reading the whole workbook turns the same
  // error into a warning. The file opens, and the picture cells keep #VALUE!. The second warning
  // comes from the cells, whose `vm` now finds no entry.
  auto book = read_xlsx(test::zip_parts(p));
  ASSERT_TRUE(book);
  EXPECT_EQ(book->second.warnings(),
            (std::vector<std::string>{"cell-picture data could not be read (the file is too large: too many cell-picture "
                                      "metadata records); scalar fallbacks were retained",
                                      "some cells have unsupported or missing value metadata; kept their scalar "
                                      "fallback (cell pictures may be missing)"}));
  EXPECT_TRUE(book->first.sheet(0).cell_pictures.empty());
  EXPECT_EQ(book->first.sheet(0).value(0, 0), Value::error(CellError::Value));
}

TEST(RichData, CellsWithUnknownValueMetadataKeepTheirValue) {
  Parts p = unzip(saved(two_pictures(picture(png(2, 2)), picture(png(2, 2)))));
  std::string& sheet = part_of(p, "xl/worksheets/sheet1.xml");
  // C3 now names entry 5 of two, and the next line gives A1, the first cell with vm="1", entry 0.
  // As `vm` counts from 1, neither names an entry. Two cells are affected, but one warning is
  // expected.
  sheet.replace(sheet.find("vm=\"2\""), 6, "vm=\"5\"");
  sheet.replace(sheet.find("vm=\"1\""), 6, "vm=\"0\"");
  auto r = read_xlsx(test::zip_parts(p));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->second.warnings(), (std::vector<std::string>{"some cells have unsupported or missing value metadata; kept "
                                                            "their scalar fallback (cell pictures may be missing)"}));
  const Sheet& s = r->first.sheet(0);
  EXPECT_EQ(s.cell_pictures.size(), 1u);  // only B2 keeps vm="1"
  EXPECT_EQ(s.value(0, 0), Value::error(CellError::Value));
  EXPECT_EQ(s.value(2, 2), Value::error(CellError::Value));
}

// #SPILL!, #CALC! and the other errors the cell format cannot hold stand as #VALUE! beside a rich
// value of the error kind: the reader takes the error the rich value names, for a formula's cell
// and a plain one alike; an error the engine does not have (#FIELD!) keeps the stand-in, with the
// warning that its rich value is not kept, and a cell whose value is not the stand-in keeps it.
TEST(RichData, ErrorsTheCellFormatCannotHold) {
  // The prefix here is xlrd where the writer uses rv. Both are bound to the same namespace, so the
  // reader must not depend on the prefix.
  const std::string rvb = "<bk><extLst><ext uri=\"{3E2802C4-A4D2-4D8B-9148-E3BE6C30E623}\"><xlrd:rvb i=\"";
  Parts p = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                       {{"rId1", "worksheet", "worksheets/sheet1.xml"},
                        {"rId2", "sheetMetadata", "metadata.xml"},
                        {"rId3", "rdRichValue", "richData/rdrichvalue.xml"},
                        {"rId4", "rdRichValueStructure", "richData/rdrichvaluestructure.xml"}});
  // A1 has a formula, B1 is plain, C1 names the #FIELD! value and E1 an unknown error type. D1
  // shares entry 1 with A1 but shows #N/A, so the rich value must not replace it.
  p.emplace_back("xl/worksheets/sheet1.xml",
                 test::sheet_xml("<row r=\"1\"><c r=\"A1\" t=\"e\" vm=\"1\"><f>B1:B2</f><v>#VALUE!</v></c>"
                                 "<c r=\"B1\" t=\"e\" vm=\"2\"><v>#VALUE!</v></c>"
                                 "<c r=\"C1\" t=\"e\" vm=\"3\"><v>#VALUE!</v></c>"
                                 "<c r=\"D1\" t=\"e\" vm=\"1\"><v>#N/A</v></c>"
                                 "<c r=\"E1\" t=\"e\" vm=\"4\"><v>#VALUE!</v></c></row>"));
  p.emplace_back("xl/metadata.xml",
                 "<metadata xmlns=\"" + main_ns + "\" xmlns:xlrd=\"" + rd_ns +
                     "\"><metadataTypes count=\"1\"><metadataType name=\"XLRICHVALUE\"/></metadataTypes>"
                     "<futureMetadata name=\"XLRICHVALUE\" count=\"4\">" + rvb + "0\"/></ext></extLst></bk>" + rvb +
                     "1\"/></ext></extLst></bk>" + rvb + "2\"/></ext></extLst></bk>" + rvb +
                     "3\"/></ext></extLst></bk></futureMetadata><valueMetadata count=\"4\"><bk><rc t=\"1\" v=\"0\"/>"
                     "</bk><bk><rc t=\"1\" v=\"1\"/></bk><bk><rc t=\"1\" v=\"2\"/></bk><bk><rc t=\"1\" v=\"3\"/></bk>"
                     "</valueMetadata></metadata>");
  // Taken in order by vm 1 to 4: error type 8 is read as #SPILL! and 13 as #CALC!, while 12 and 99
  // have no match in the engine. The third value uses structure 1, where errorType is the second
  // key, so the reader has to find it by name and not by position.
  p.emplace_back("xl/richData/rdrichvalue.xml",
                 "<rvData xmlns=\"" + rd_ns + "\" count=\"4\"><rv s=\"0\"><v>8</v></rv><rv s=\"0\"><v>13</v></rv>"
                 "<rv s=\"1\"><v>Name</v><v>12</v></rv><rv s=\"0\"><v>99</v></rv></rvData>");
  p.emplace_back("xl/richData/rdrichvaluestructure.xml",
                 "<rvStructures xmlns=\"" + rd_ns + "\" count=\"2\"><s t=\"_error\"><k n=\"errorType\" t=\"i\"/></s>"
                 "<s t=\"_error\"><k n=\"field\" t=\"s\"/><k n=\"errorType\" t=\"i\"/></s></rvStructures>");
  auto r = read_xlsx(test::zip_parts(p));
  ASSERT_TRUE(r) << r.error().text();
  const std::string field = "some cells hold errors this program does not have (#FIELD!, say): they stand as "
                            "#VALUE!, and the rich values naming them are not kept";
  EXPECT_EQ(r->second.warnings(), (std::vector<std::string>{"no styles part", field}));
  // The same message is recorded against each of the three workbook relationships that led to the
  // rich values.
  EXPECT_EQ(r->second.dropped(), (std::vector<Dropped>{{"rel:rdRichValue", field},
                                                       {"rel:rdRichValueStructure", field},
                                                       {"rel:sheetMetadata", field}}));
  const Sheet& s = r->first.sheet(0);
  EXPECT_EQ(s.value(0, 0), Value::error(CellError::Spill));
  ASSERT_NE(s.cell(0, 0), nullptr);
  EXPECT_NE(s.cell(0, 0)->formula, nullptr);
  EXPECT_EQ(s.value(0, 1), Value::error(CellError::Calc));
  EXPECT_EQ(s.value(0, 2), Value::error(CellError::Value));  // #FIELD!
  EXPECT_EQ(s.value(0, 3), Value::error(CellError::NA));
  EXPECT_EQ(s.value(0, 4), Value::error(CellError::Value));  // an unknown error type
  // The save writes the stand-in again, as the format requires, beside a rich value naming the
  // error; #FIELD! keeps its stand-in alone.
  const std::string again = saved(r->first);
  Parts out = unzip(again);
  const std::string sheet = part_of(out, "xl/worksheets/sheet1.xml");
  // The entries are numbered afresh on saving: A1 and B1 take the two that remain, and C1 loses
  // its `vm`.
  EXPECT_NE(sheet.find("<c r=\"B1\" t=\"e\" vm=\"2\"><v>#VALUE!</v></c><c r=\"C1\" t=\"e\"><v>#VALUE!</v></c>"),
            std::string::npos)
      << sheet;
  // The closing tag in the search text shows that nothing follows error 13, so types 12 and 99
  // were not carried over.
  EXPECT_NE(part_of(out, "xl/richData/rdrichvalue.xml").find("<rv s=\"0\"><v>8</v></rv><rv s=\"0\"><v>13</v></rv></rvData>"),
            std::string::npos);
}

}  // namespace
}  // namespace quorvane

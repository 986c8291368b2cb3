// Small packages holding content a save drops on purpose (a dialog sheet, a what-if data table, a
// digital signature, a shared workbook's revision log), for the tests of the warnings that tell
// of it and of the check that lists it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "formats/package/zip.h"

namespace quorvane::dropped_books {

// Builds workbook packages in memory, each made of a minimal one-sheet book plus one kind of
// content that a save leaves out. A fixture is described by an Extra, whose markup, relationships
// and parts book() splices into the plain package and returns as zip bytes. cases() pairs those
// bytes with the expected warning and the kind the check should list, so a test can loop over the
// list without knowing any fixture. The strings go in as they are, so markup in them must already
// be escaped and relationship ids must agree by hand.
inline const std::string main_ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
// Serves twice: as the namespace bound to the r: prefix, and as the base that a relationship type
// is built on by adding "/worksheet", "/theme" and so on.
inline const std::string office_rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// Also serves twice: as the namespace of every .rels part, and as the base of the signature and
// thumbnail types, which belong to the package and not to the workbook.
inline const std::string package_rels = "http://schemas.openxmlformats.org/package/2006/relationships";

// One entry of a .rels part. The type is the full URI, and the target is relative to the folder of
// the part that owns the relationships: "worksheets/sheet1.xml" seen from xl/workbook.xml is
// xl/worksheets/sheet1.xml.
struct Rel {
  std::string id, type, target;
};

// Ids only need to be unique within one returned part, which is why rId1 can turn up in several
// parts of the same package. The fields go into attributes unescaped, and an empty list gives a
// valid element with no entries.
inline std::string rels_part(const std::vector<Rel>& rels) {
  std::string out = "<Relationships xmlns=\"" + package_rels + "\">";
  for (const Rel& r : rels) out += "<Relationship Id=\"" + r.id + "\" Type=\"" + r.type + "\" Target=\"" + r.target + "\"/>";
  return out + "</Relationships>";
}

// What one fixture adds to the plain book: sheet elements of the workbook part, workbook and
// package relationships, the cells of sheet "S" after A1 = 1, elements after its cells, and parts.
struct Extra {
  // Follows sheet "S" inside the sheets element, so the first sheet added here has index 1. Its
  // r:id must match an entry in book_rels.
  std::string sheets;
  // Joined to the workbook's own rId1, which is taken by the worksheet, so these must use other
  // ids. Targets start from xl/, hence "../customXml/item1.xml" for a part at the package root.
  std::vector<Rel> book_rels;
  // Here too rId1 is taken, by the workbook part. Targets start from the package root.
  std::vector<Rel> root_rels;
  // Goes into row 1 straight after A1, so the cells must be of that row and start at B1 or later.
  std::string cells;
  // Markup using the r: prefix must declare it itself, since the worksheet element written by
  // book() binds only the default namespace.
  std::string sheet_tail;
  // Full part names without a leading slash, with their bytes. The package gets a
  // [Content_Types].xml only when a fixture lists one here. The four names that book() writes
  // itself must not be repeated.
  std::vector<std::pair<std::string, std::string>> parts;
  std::string names;  // the workbook part's elements after its sheets
};

// Writes four fixed parts (the package relationships, the workbook, its relationships and the one
// worksheet) and then the fixture's own, in the order given. With an empty Extra the result is a
// book whose sheet "S" holds just A1 = 1.
inline std::string book(const Extra& x) {
  ZipOut zip;
  std::vector<Rel> root{{"rId1", office_rels + "/officeDocument", "xl/workbook.xml"}};
  root.insert(root.end(), x.root_rels.begin(), x.root_rels.end());
  std::vector<Rel> book_rels{{"rId1", office_rels + "/worksheet", "worksheets/sheet1.xml"}};
  book_rels.insert(book_rels.end(), x.book_rels.begin(), x.book_rels.end());
  // From here on ok gathers the outcome of every add. Because && stops early, nothing more is
  // added after the first failure.
  bool ok = static_cast<bool>(zip.add("_rels/.rels", rels_part(root)));
  ok = ok && static_cast<bool>(zip.add("xl/workbook.xml", "<workbook xmlns=\"" + main_ns + "\" xmlns:r=\"" + office_rels +
                                                              "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/>" +
                                                              x.sheets + "</sheets>" + x.names + "</workbook>"));
  ok = ok && static_cast<bool>(zip.add("xl/_rels/workbook.xml.rels", rels_part(book_rels)));
  ok = ok && static_cast<bool>(zip.add("xl/worksheets/sheet1.xml",
                                       "<worksheet xmlns=\"" + main_ns + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>" +
                                           x.cells + "</row></sheetData>" + x.sheet_tail + "</worksheet>"));
  for (const auto& [name, bytes] : x.parts) ok = ok && static_cast<bool>(zip.add(name, bytes));
  auto done = zip.finish();
  // The && binds tighter than the ?:, so the bytes are returned only when every add and the finish
  // succeeded. A failure gives an empty string, which the caller has to tell apart from a package.
  return ok && done ? *done : std::string();
}

// One fixture with what is expected of it. The warning and the kind are tested by different means,
// and two cases may share one of them while differing in the other.
struct Case {
  std::string name;     // the fixture's file name
  // Empty if the package could not be built.
  std::string bytes;
  std::string warning;  // the warning that tells of the drop
  // For dropped relationships this is "rel:" plus the part of the type after its base URI, so the
  // thumbnail's type gives "rel:metadata/thumbnail". Other prefixes name where the content sat:
  // cell, ext, sheet or book.
  std::string kind;     // the kind the check lists as dropped and told
};

// Builds the list afresh on each call. The fixtures name just the Extra fields they need, and the
// rest stay empty; designated initializers must follow the order in which Extra declares its
// fields, so moving a field there breaks the build here.
inline std::vector<Case> cases() {
  std::vector<Case> out;
  // The second sheet entry leads through rId2 to a part whose relationship type is dialogsheet and
  // not worksheet. Sheet "S" stays, so the book still has a sheet to open.
  out.push_back({"dialog.xlsx",
                 book({.sheets = "<sheet name=\"Dialog1\" sheetId=\"2\" r:id=\"rId2\"/>",
                       .book_rels = {{"rId2", office_rels + "/dialogsheet", "dialogsheets/sheet1.xml"}},
                       .parts = {{"xl/dialogsheets/sheet1.xml", "<dialogsheet xmlns=\"" + main_ns + "\"/>"}}}),
                 "sheet \"Dialog1\" is a dialogsheet and was skipped", "rel:dialogsheet"});
  // Only B1 carries the table formula, whose ref spans B1:C1 with A1 as input; C1 holds just a
  // stored value. The values 5 and 6 are what the warning says is kept.
  out.push_back({"data_table.xlsx",
                 book({.cells = "<c r=\"B1\"><f t=\"dataTable\" ref=\"B1:C1\" dt2D=\"0\" dtr=\"1\" r1=\"A1\"/><v>5</v></c>"
                                "<c r=\"C1\"><v>6</v></c>"}),
                 "what-if data tables are not supported; kept their values", "cell:dataTable"});
  // The signature is reached in two steps: the package relationships lead to the origin part,
  // which is empty, and the origin's own .rels leads to sig1.xml. The kind names the origin, the
  // part where the chain starts.
  out.push_back({"signed.xlsx",
                 book({.root_rels = {{"rId9", package_rels + "/digital-signature/origin", "_xmlsignatures/origin.sigs"}},
                       .parts = {{"_xmlsignatures/origin.sigs", ""},
                                 {"_xmlsignatures/_rels/origin.sigs.rels",
                                  rels_part({{"rId1", package_rels + "/digital-signature/signature", "sig1.xml"}})},
                                 {"_xmlsignatures/sig1.xml", "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"/>"}}}),
                 "the digital signature was dropped: a saved copy is no longer the file that was signed",
                 "rel:digital-signature/origin"});
  // The log's revisions hang from its headers part: the warning tells of them too.
  out.push_back({"shared.xlsx",
                 book({.book_rels = {{"rId7", office_rels + "/revisionHeaders", "revisions/revisionHeaders.xml"},
                                     {"rId8", office_rels + "/usernames", "revisions/userNames.xml"}},
                       .parts = {{"xl/revisions/revisionHeaders.xml",
                                  "<headers xmlns=\"" + main_ns + "\" guid=\"{00000000-0000-0000-0000-000000000001}\"/>"},
                                 {"xl/revisions/_rels/revisionHeaders.xml.rels",
                                  rels_part({{"rId1", office_rels + "/revisionLog", "revisionLog1.xml"}})},
                                 {"xl/revisions/revisionLog1.xml",
                                  "<revisions xmlns=\"" + main_ns + "\"><rcc rId=\"1\" sId=\"1\"><nc r=\"A1\"><v>2</v>"
                                  "</nc></rcc></revisions>"},
                                 {"xl/revisions/userNames.xml", "<users xmlns=\"" + main_ns + "\" count=\"0\"/>"}}}),
                 "the shared workbook's revision log was dropped: it would no longer tell the history of the cells",
                 "rel:revisionHeaders"});
  // Base of the rich value relationship types, used by the rich_error fixture further down.
  const std::string office_2017 = "http://schemas.microsoft.com/office/2017/06/relationships";
  const std::string drawing_ns = "http://schemas.openxmlformats.org/drawingml/2006/main";
  // The picture fill's r:embed="rId1" is looked up in the theme's own .rels, not in the
  // workbook's, where rId1 is the worksheet. The kind is rel:image and not rel:theme because the
  // theme itself is saved, with its colours and fonts.
  out.push_back({"theme_picture.xlsx",
                 book({.book_rels = {{"rId4", office_rels + "/theme", "theme/theme1.xml"}},
                       .parts = {{"xl/theme/theme1.xml",
                                  "<a:theme xmlns:a=\"" + drawing_ns + "\" xmlns:r=\"" + office_rels +
                                      R"(" name="T"><a:themeElements><a:fmtScheme name="F"><a:bgFillStyleLst>)"
                                      R"(<a:blipFill><a:blip r:embed="rId1"/></a:blipFill></a:bgFillStyleLst>)"
                                      "</a:fmtScheme></a:themeElements></a:theme>"},
                                 {"xl/theme/_rels/theme1.xml.rels",
                                  rels_part({{"rId1", office_rels + "/image", "../media/image1.png"}})},
                                 {"xl/media/image1.png", "png"}}}),
                 "the theme's image parts (picture fills of its styles) are not kept; the theme is saved with its "
                 "colours and fonts only",
                 "rel:image"});
  // An extension entry of a sheet that nothing here knows, in a package that types its parts.
  out.push_back({"sheet_extension.xlsx",
                 book({.sheet_tail = "<extLst><ext uri=\"{0A1B2C3D-0000-4321-ABCD-000000000042}\" "
                                     "xmlns:q=\"urn:example:q\"><q:mark v=\"1\"/></ext></extLst>",
                       .parts = {{"[Content_Types].xml",
                                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"}}}),
                 "sheet \"S\": 1 extension entry this program does not know was dropped "
                 "({0A1B2C3D-0000-4321-ABCD-000000000042})",
                 "ext:{0A1B2C3D-0000-4321-ABCD-000000000042}"});
  // Printer settings a save cannot keep (a part of no content type): the custom view that named
  // them stays, the sheet's own page setup stays, and each says which settings went.
  const std::string types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"vml\" "
                            "ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/></Types>";
  // Shared by the two printer fixtures, which differ only in the markup that names the settings.
  // That markup must refer to rId2 and bind the r: prefix itself. The .dat extension is absent
  // from the types above, which list xml and vml, and this is what leaves the part without a
  // content type.
  const auto printer = [&](std::string tail) {
    return book({.sheet_tail = std::move(tail),
                 .parts = {{"[Content_Types].xml", types},
                           {"xl/worksheets/_rels/sheet1.xml.rels",
                            rels_part({{"rId2", office_rels + "/printerSettings", "../printerSettings/printerSettings1.dat"}})},
                           {"xl/printerSettings/printerSettings1.dat", std::string("DEVMODE\0", 8)}}});
  };
  // The settings are named from inside a custom view and not from the sheet's own page setup, so
  // the warning must speak of custom views.
  out.push_back({"view_printer.xlsx",
                 printer("<customSheetViews xmlns:r=\"" + office_rels + "\"><customSheetView guid=\"{6F2C1B7A-0000-"
                         "4000-8000-0000000000C1}\"><pageSetup orientation=\"landscape\" r:id=\"rId2\"/>"
                         "</customSheetView></customSheetViews>"),
                 "sheet \"S\": printer settings of custom views were dropped: xl/printerSettings/printerSettings1.dat "
                 "has no content type",
                 "rel:printerSettings"});
  // The same part as in view_printer.xlsx, now named by the sheet itself. The kind is the same in
  // both, so only the warning's words tell the two cases apart.
  out.push_back({"sheet_printer.xlsx",
                 printer("<pageSetup orientation=\"landscape\" r:id=\"rId2\" xmlns:r=\"" + office_rels + "\"/>"),
                 "sheet \"S\": printer settings were dropped: xl/printerSettings/printerSettings1.dat has no content type",
                 "rel:printerSettings"});
  // The header and footer pictures' drawing, whose picture is of no content type: it goes as a
  // kind of its own, no note's or control's drawing.
  out.push_back({"header_picture.xlsx",
                 book({.sheet_tail = "<headerFooter><oddHeader>&amp;L&amp;G</oddHeader></headerFooter><legacyDrawingHF "
                                     "xmlns:r=\"" + office_rels + "\" r:id=\"rId5\"/>",
                       .parts = {{"[Content_Types].xml", types},
                                 {"xl/worksheets/_rels/sheet1.xml.rels",
                                  rels_part({{"rId5", office_rels + "/vmlDrawing", "../drawings/vmlDrawingHF1.vml"}})},
                                 {"xl/drawings/vmlDrawingHF1.vml",
                                  "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:"
                                  "office:office\"><v:shape id=\"LH\" o:spid=\"_x0000_s1025\" style=\"width:20pt;"
                                  "height:20pt\"><v:imagedata o:relid=\"rId1\" o:title=\"logo\"/></v:shape></xml>"},
                                 {"xl/drawings/_rels/vmlDrawingHF1.vml.rels",
                                  rels_part({{"rId1", office_rels + "/image", "../media/image1.png"}})}}}),
                 "sheet \"S\": header and footer pictures were dropped: xl/media/image1.png has no content type",
                 "sheet:legacyDrawingHF"});
  // localSheetId counts sheets from 0, so the name belongs to "S". No AutoFilter is written in
  // that sheet, which leaves the hidden name on its own.
  out.push_back({"lone_filter_name.xlsx",
                 book({.names = R"(<definedNames><definedName name="_xlnm._FilterDatabase" localSheetId="0" )"
                                R"(hidden="1">S!$A$1:$B$9</definedName></definedNames>)"}),
                 "sheet \"S\": the hidden name of a filter range with no AutoFilter (_FilterDatabase) is not kept",
                 "book:definedNames"});
  // The error is found by following indexes: vm="1" on B1 selects the first valueMetadata entry,
  // whose rc names metadata type 1 and future entry 0; that entry's rvb i="0" selects the first
  // rv, and s="0" there selects the structure "_error". Each list holds a single entry, so
  // changing one index or count breaks the chain. The cell itself stores #VALUE!, which is what
  // stays after the save.
  out.push_back(
      {"rich_error.xlsx",
       book({.book_rels = {{"rId5", office_rels + "/sheetMetadata", "metadata.xml"},
                           {"rId6", office_2017 + "/rdRichValue", "richData/rdrichvalue.xml"},
                           {"rId7", office_2017 + "/rdRichValueStructure", "richData/rdrichvaluestructure.xml"}},
             .cells = "<c r=\"B1\" t=\"e\" vm=\"1\"><f>FIELDVALUE(A1,\"x\")</f><v>#VALUE!</v></c>",
             .parts = {{"xl/metadata.xml",
                        "<metadata xmlns=\"" + main_ns + "\" xmlns:xlrd=\"http://schemas.microsoft.com/office/"
                        "spreadsheetml/2017/richdata\"><metadataTypes count=\"1\"><metadataType name=\"XLRICHVALUE\" "
                        "minSupportedVersion=\"120000\"/></metadataTypes><futureMetadata name=\"XLRICHVALUE\" "
                        "count=\"1\"><bk><extLst><ext uri=\"{3e2802c4-a4d2-4d8b-9148-e3be6c30e623}\"><xlrd:rvb "
                        "i=\"0\"/></ext></extLst></bk></futureMetadata><valueMetadata count=\"1\"><bk><rc t=\"1\" "
                        "v=\"0\"/></bk></valueMetadata></metadata>"},
                       {"xl/richData/rdrichvalue.xml",
                        "<rvData xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2017/richdata\" "
                        "count=\"1\"><rv s=\"0\"><v>12</v><v>0</v></rv></rvData>"},
                       {"xl/richData/rdrichvaluestructure.xml",
                        "<rvStructures xmlns=\"http://schemas.microsoft.com/office/spreadsheetml/2017/richdata\" "
                        "count=\"1\"><s t=\"_error\"><k n=\"errorType\" t=\"i\"/><k n=\"field\" t=\"s\"/></s>"
                        "</rvStructures>"}}}),
       "some cells hold errors this program does not have (#FIELD!, say): they stand as #VALUE!, and the rich "
       "values naming them are not kept",
       "rel:rdRichValue"});
  // A dialog sheet's controls (a drawing, a VML drawing), its printer settings and its own
  // names go with it.
  const std::string sheet_drawing_ns = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
  // The warning is the one of dialog.xlsx, but the kind is the drawing, so the check must count
  // what hangs from a skipped sheet as told by the sheet's warning. The ids rId1 to rId3 belong to
  // the dialog sheet's own .rels. localSheetId="1" is Dialog1, since "S" is sheet 0.
  out.push_back(
      {"dialog_drawing.xlsx",
       book({.sheets = "<sheet name=\"Dialog1\" sheetId=\"2\" r:id=\"rId2\"/>",
             .book_rels = {{"rId2", office_rels + "/dialogsheet", "dialogsheets/sheet1.xml"}},
             .parts = {{"xl/dialogsheets/sheet1.xml",
                        "<dialogsheet xmlns=\"" + main_ns + "\" xmlns:r=\"" + office_rels +
                            "\"><pageSetup r:id=\"rId3\"/><drawing r:id=\"rId1\"/><legacyDrawing r:id=\"rId2\"/></dialogsheet>"},
                       {"xl/dialogsheets/_rels/sheet1.xml.rels",
                        rels_part({{"rId1", office_rels + "/drawing", "../drawings/drawing1.xml"},
                                   {"rId2", office_rels + "/vmlDrawing", "../drawings/vmlDrawing1.vml"},
                                   {"rId3", office_rels + "/printerSettings", "../printerSettings/printerSettings1.bin"}})},
                       {"xl/drawings/drawing1.xml", "<xdr:wsDr xmlns:xdr=\"" + sheet_drawing_ns + "\"><xdr:oneCellAnchor>"
                                                    "<xdr:from><xdr:col>1</xdr:col><xdr:row>1</xdr:row></xdr:from>"
                                                    "</xdr:oneCellAnchor></xdr:wsDr>"},
                       {"xl/drawings/vmlDrawing1.vml",
                        "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:x=\"urn:schemas-microsoft-com:office:"
                        "excel\"><v:shape id=\"_x0000_s1025\"><x:ClientData ObjectType=\"Button\"/></v:shape></xml>"},
                       {"xl/printerSettings/printerSettings1.bin", std::string("DEVMODE\0", 8)}},
             .names = "<definedNames><definedName name=\"_xlnm.Print_Area\" localSheetId=\"1\">Dialog1!$A$1:$B$2"
                      "</definedName></definedNames>"}),
       "sheet \"Dialog1\" is a dialogsheet and was skipped", "rel:drawing"});
  // A thumbnail the save cannot keep (a part of no content type).
  out.push_back({"thumbnail.xlsx",
                 book({.root_rels = {{"rId5", package_rels + "/metadata/thumbnail", "docProps/thumbnail.jpeg"}},
                       .parts = {{"[Content_Types].xml",
                                  "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                                  "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
                                 {"docProps/thumbnail.jpeg", "JFIF picture"}}}),
                 "thumbnail was dropped: docProps/thumbnail.jpeg has no content type", "rel:metadata/thumbnail"});
  // A Strict package keeps no custom XML: its warning names the item and the properties part
  // that hangs from it.
  const std::string strict_rels = "http://purl.oclc.org/ooxml/officeDocument/relationships";
  // Only the added relationships use the Strict base; those written by book() keep the usual one.
  // The properties part is reached through the item's own .rels, and its kind is the one expected
  // here, so a drop has to be followed past the item to what hangs from it.
  out.push_back(
      {"strict_custom_xml.xlsx",
       book({.book_rels = {{"rId6", strict_rels + "/customXml", "../customXml/item1.xml"}},
             .root_rels = {{"rId8", strict_rels + "/extendedProperties", "docProps/app.xml"}},
             .parts = {{"docProps/app.xml", "<Properties/>"},
                       {"customXml/item1.xml", "<budget><year>2024</year></budget>"},
                       {"customXml/_rels/item1.xml.rels",
                        rels_part({{"rId1", strict_rels + "/customXmlProps", "itemProps1.xml"}})},
                       {"customXml/itemProps1.xml",
                        "<ds:datastoreItem xmlns:ds=\"http://schemas.openxmlformats.org/officeDocument/2006/customXml\" "
                        "ds:itemID=\"{5B0C8F4E-0000-4000-8000-000000000001}\"/>"}}}),
       "unmodelled content of a Strict Open XML workbook (custom XML, links, controls…) is not kept on save",
       "rel:customXmlProps"});
  // The file names are all different, so a test can write the whole list into one folder; a new
  // fixture needs a name of its own.
  return out;
}

}  // namespace quorvane::dropped_books

// The parts a sheet's printing names, through the built program: a custom view's printer settings
// go back with the view (their relationship renumbered, the part's bytes as read, a copied sheet's
// views naming settings of their own); settings a save cannot keep leave the view, which stays,
// and the sheet says which went. The header and footer pictures' drawing goes back as read, or is
// told as a kind of its own. `check` then finds nothing dropped untold.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "../formats/chart_package.h"
#include "../formats/test_files.h"
#include "../formats/xlsx_fixture.h"
#include "formats/package/package.h"
#include "json/json_reader.h"
#include "program_parts.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using cli::testing::parts_of;
using cli::testing::run_program;

// The length is given because the text holds a NUL. Built from the bare literal, this string and
// the next would both stop at "DEVMODE", and a view given the sheet's settings by mistake would
// still compare equal. The count is 7 letters, the NUL and "view", so 12; "sheet" makes it 13.
const std::string printer_bytes = std::string("DEVMODE\0view", 12);
const std::string sheet_printer_bytes = std::string("DEVMODE\0sheet", 13);
// The eight-byte PNG signature followed by plain text. It is not a picture that decodes, so the
// tests that use it rest on its bytes and its part name.
const std::string png_bytes = std::string("\x89PNG\r\n\x1a\n", 8) + "picture";

// What one package adds to a workbook of one sheet "S": elements after its cells, its
// relationships (id, type, target), parts, and whether it is written in the Strict form.
struct Book {
  // Raw XML put straight after sheetData, so the caller must write the elements in the order the
  // worksheet schema wants: custom views, margins, page setup, header and footer, then
  // legacyDrawingHF.
  std::string tail;
  // Left empty, no relationships part is written for the sheet at all.
  std::vector<std::vector<std::string>> rels;
  // Parts get their content type from their extension alone: package() declares defaults for rels,
  // xml, bin, vml and png, so a part ending in .dat has none.
  test::Parts parts;
  bool strict = false;
};

// Replaces every occurrence, going on after the inserted text, so a replacement that contains the
// searched text is not replaced again. The searched text must not be empty, or the loop would
// never end.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

// Builds the whole workbook in memory and returns the zipped bytes, which the tests write to disk
// and hand to the program.
std::string package(const Book& b) {
  const std::string ct = "application/vnd.openxmlformats-officedocument.";
  // The workbook declares a custom view under the same guid that views() writes on the sheet; the
  // two must stay equal for the sheet's view to belong to a view of the workbook.
  test::Parts p = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets><customWorkbookViews>"
                             "<customWorkbookView name=\"Print\" guid=\"{6F2C1B7A-0000-4000-8000-0000000000C1}\" "
                             "windowWidth=\"800\" windowHeight=\"600\" activeSheetId=\"1\"/></customWorkbookViews>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.insert(p.begin(), {"[Content_Types].xml",
                       "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
                       "Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                       "<Default Extension=\"xml\" ContentType=\"application/xml\"/><Default Extension=\"bin\" "
                       "ContentType=\"" + ct + "spreadsheetml.printerSettings\"/><Default Extension=\"vml\" "
                       "ContentType=\"" + ct + "vmlDrawing\"/><Default Extension=\"png\" ContentType=\"image/png\"/>"
                       "<Override PartName=\"/xl/workbook.xml\" ContentType=\"" + ct + "spreadsheetml.sheet.main+xml\"/>"
                       "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"" + ct +
                       "spreadsheetml.worksheet+xml\"/></Types>"});
  p.emplace_back("xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" +
                                                 test::rel_ns + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c>"
                                                 "</row></sheetData>" + b.tail + "</worksheet>");
  // In the case of the missing relationship the list is empty, so the sheet names rId9 while it
  // has no relationships part either.
  if (!b.rels.empty()) p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", test::rels_xml(b.rels));
  for (const auto& part : b.parts) p.push_back(part);
  // The Strict form is made last, by rewriting namespaces in the finished text, so it reaches the
  // caller's tail and parts as well. Just .xml and .rels parts are touched; printer settings,
  // pictures and the VML drawing keep their bytes.
  if (b.strict)
    for (auto& [name, text] : p)
      if (name.ends_with(".xml") || name.ends_with(".rels")) {
        text = replaced(text, test::ns_main, "http://purl.oclc.org/ooxml/spreadsheetml/main");
        text = replaced(text, test::rel_ns, "http://purl.oclc.org/ooxml/officeDocument/relationships");
      }
  return test::zip_parts(p);
}

// One custom view of sheet S. The argument goes inside the view's pageSetup tag and so must begin
// with a space, as in " r:id=\"rId2\"". The selection on B2 is what the tests look for afterwards
// to see that the view itself came through and moved with an inserted row.
std::string views(const std::string& page_setup_attrs) {
  return "<customSheetViews><customSheetView guid=\"{6F2C1B7A-0000-4000-8000-0000000000C1}\" scale=\"90\"><selection "
         "activeCell=\"B2\" sqref=\"B2\"/><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" "
         "header=\"0.3\" footer=\"0.3\"/><pageSetup paperSize=\"9\" orientation=\"landscape\"" + page_setup_attrs +
         "/></customSheetView></customSheetViews>";
}

// The sheet's own margins, placed after the custom views and before any page setup of the sheet.
const std::string margins = "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>";

// Returns the text from the first opening mark through the first closing mark after it, both
// included, or an empty string when either is absent. Calls are nested to narrow the search: first
// the view, then the pageSetup inside it, so that the sheet's own pageSetup is not taken for the
// view's.
std::string between(const std::string& s, const std::string& from, const std::string& to) {
  const std::size_t a = s.find(from);
  if (a == std::string::npos) return {};
  const std::size_t b = s.find(to, a);
  return b == std::string::npos ? std::string() : s.substr(a, b + to.size() - a);
}

// Looks for a space, the name and =" in one piece, so that "id" does not match inside "r:id". The
// value starts three characters past the name's length: for r:id that is 4 + 3 = 7 characters
// after the space. Values must be in double quotes.
std::optional<std::string> attr_of(const std::string& tag, const std::string& name) {
  const std::size_t at = tag.find(" " + name + "=\"");
  if (at == std::string::npos) return std::nullopt;
  const std::size_t from = at + name.size() + 3;
  return tag.substr(from, tag.find('"', from) - from);
}

// The bytes of the part a saved sheet's relationship of that id leads to; none without one.
std::optional<std::string> related_bytes(const std::map<std::string, std::string>& parts, const std::string& sheet,
                                         const std::string& id) {
  // The sheet is given by file name, so "sheet1.xml" leads to xl/worksheets/_rels/sheet1.xml.rels.
  const auto rels = parts.find("xl/worksheets/_rels/" + sheet + ".rels");
  if (rels == parts.end()) return std::nullopt;
  // The closing quote is part of the search, so rId1 does not match rId10. The piece starts at the
  // Id attribute, so Target is seen just when it is written after Id. An unknown id gives an empty
  // piece, and then no Target and no bytes.
  const std::string rel = between(rels->second, "Id=\"" + id + "\"", "/>");
  const auto target = attr_of(" " + rel, "Target");
  if (!target) return std::nullopt;
  // A target with a leading slash counts from the package root, others from the sheet's folder.
  // "../printerSettings/printerSettings1.bin" becomes
  // "xl/worksheets/../printerSettings/printerSettings1.bin", and the replacement below turns that
  // into "xl/printerSettings/printerSettings1.bin". No other kind of relative path is resolved.
  const std::string name = target->starts_with("/") ? target->substr(1) : "xl/worksheets/" + *target;
  const auto part = parts.find(replaced(name, "xl/worksheets/../", "xl/"));
  if (part == parts.end()) return std::nullopt;
  return part->second;
}

// What `check` lists as dropped, by kind: whether each was told.
std::map<std::string, bool> dropped_by_check(const std::string& path) {
  // Keyed by kind, so when a kind is listed twice the later entry decides whether it counts as
  // told.
  std::map<std::string, bool> out;
  const auto r = run_program({"check", "--json", path});
  const auto doc = parse_json(r.out);
  // The function returns a value, so it cannot use ASSERT. It records a failure with the program's
  // output and returns an empty map; the recorded failure still fails a test that expected nothing
  // dropped.
  if (!doc) {
    ADD_FAILURE() << r.out << r.err;
    return out;
  }
  // One path was passed to the command, so the first entry of "files" is the one wanted.
  const Json& rt = *doc->get("files")->as_array()->at(0).get("roundTrip");
  for (const Json& d : *rt.get("dropped")->as_array()) out[*d.get("kind")->as_string()] = *d.get("told") == Json(true);
  return out;
}

struct ViewCase {
  const char* label;
  Book book;
  // Compared as a whole line after "Warning: ". When it is empty, the error output must not
  // mention printer settings at all.
  const char* warning;        // the one the open gives of the views' printer settings; "" for none
  std::optional<std::string> bytes;  // the view's settings as saved; none: the view names none
  // Where the part or the relationship is missing from the package this is empty, although the
  // open gives a warning; where the settings part is there but cannot be kept, its kind is listed.
  std::map<std::string, bool> dropped;  // what check lists (all told)
};

// Each case goes through a plain convert and through a run that inserts a row, since the view must
// survive both an untouched save and an edit that shifts its cells.
TEST(KeptPrintParts, ACustomViewKeepsItsPrinterSettingsOrSaysTheyWent) {
  test::TempDir dir;
  const std::string settings = "../printerSettings/printerSettings1.bin";
  const std::vector<std::string> view_rel = {"rId2", "printerSettings", settings};
  // In the cases with two settings parts the bytes differ, so a view that came back pointing at
  // the sheet's settings would be caught. In the case with shared settings both elements name
  // rId2.
  const std::vector<ViewCase> cases = {
      {"kept with their part", {views(" r:id=\"rId2\"") + margins, {view_rel}, {{"xl/printerSettings/printerSettings1.bin", printer_bytes}}},
       "", printer_bytes, {}},
      {"the sheet's own page setup names the same settings",
       {views(" r:id=\"rId2\"") + margins + "<pageSetup paperSize=\"9\" r:id=\"rId2\"/>", {view_rel},
        {{"xl/printerSettings/printerSettings1.bin", printer_bytes}}},
       "", printer_bytes, {}},
      {"the sheet's page setup names settings of its own",
       {views(" r:id=\"rId3\"") + margins + "<pageSetup paperSize=\"9\" r:id=\"rId2\"/>",
        {{"rId2", "printerSettings", "../printerSettings/printerSettings1.bin"},
         {"rId3", "printerSettings", "../printerSettings/printerSettings2.bin"}},
        {{"xl/printerSettings/printerSettings1.bin", sheet_printer_bytes},
         {"xl/printerSettings/printerSettings2.bin", printer_bytes}}},
       "", printer_bytes, {}},
      {"the part is missing", {views(" r:id=\"rId2\"") + margins, {view_rel}, {}},
       "sheet \"S\": printer settings of custom views were dropped: xl/printerSettings/printerSettings1.bin is missing",
       std::nullopt, {}},
      {"the relationship is missing", {views(" r:id=\"rId9\"") + margins, {}, {{"xl/printerSettings/printerSettings1.bin", printer_bytes}}},
       "sheet \"S\": printer settings of custom views were dropped: they refer to a missing relationship", std::nullopt,
       {}},
      {"the part has no content type",
       {views(" r:id=\"rId2\"") + margins, {{"rId2", "printerSettings", "../printerSettings/p.dat"}},
        {{"xl/printerSettings/p.dat", printer_bytes}}},
       "sheet \"S\": printer settings of custom views were dropped: xl/printerSettings/p.dat has no content type",
       std::nullopt, {{"rel:printerSettings", true}}},
      {"the relationship leads to a part the save makes itself",
       {views(" r:id=\"rId2\"") + margins, {{"rId2", "drawing", "../drawings/drawing1.xml"}},
        {{"xl/drawings/drawing1.xml",
          "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\"/>"}}},
       "sheet \"S\": printer settings of custom views were dropped: it refers to drawing", std::nullopt, {}},
      // No part of a Strict package is kept, which its warning says; the views stay.
      {"a Strict package",
       {views(" r:id=\"rId2\"") + margins, {view_rel}, {{"xl/printerSettings/printerSettings1.bin", printer_bytes}}, true},
       "unmodelled content of a Strict Open XML workbook (custom XML, links, controls…) is not kept on save",
       std::nullopt, {{"rel:printerSettings", true}}},
  };
  for (const ViewCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string in = dir.file("views.xlsx");
    test::write_file(in, package(c.book));
    for (const bool through_run : {false, true}) {
      SCOPED_TRACE(through_run ? "run" : "convert");
      const std::string out = dir.file("out.xlsx");
      const auto o = through_run ? run_program({"run", "--in", in, "--cmd", R"(home.insertRows={"rows":"1:1"})", "--out", out, "--quiet"})
                                 : run_program({"convert", in, out});
      ASSERT_EQ(o.status, 0) << o.err;
      // Tests the first character, which is the terminator for an empty warning.
      if (*c.warning) EXPECT_NE(o.err.find(std::string("Warning: ") + c.warning + "\n"), std::string::npos) << o.err;
      else EXPECT_EQ(o.err.find("printer settings"), std::string::npos) << o.err;
      // The colon and space before "custom views" matter: the expected warnings say "printer
      // settings of custom views were dropped", which must not match, while a message that the
      // views themselves went must.
      EXPECT_EQ(o.err.find(": custom views were dropped"), std::string::npos) << o.err;
      const auto parts = parts_of(test::read_file(out));
      // A missing sheet part becomes an empty string, so the assertion on the view fails with a
      // message where at() would throw.
      const std::string sheet = parts.count("xl/worksheets/sheet1.xml") ? parts.at("xl/worksheets/sheet1.xml") : "";
      // The view stays whatever became of its settings, on the cell it showed (B3 once a row
      // went in above it).
      const std::string view = between(sheet, "<customSheetView ", "</customSheetView>");
      ASSERT_FALSE(view.empty()) << sheet;
      EXPECT_NE(view.find(through_run ? "activeCell=\"B3\"" : "activeCell=\"B2\""), std::string::npos) << view;
      const std::string setup = between(view, "<pageSetup ", "/>");
      EXPECT_NE(setup.find("orientation=\"landscape\""), std::string::npos) << setup;
      // The id may be renumbered by the save, so it is not compared with the one in the input;
      // what counts is whether there is one and which bytes it leads to.
      const auto id = attr_of(setup, "r:id");
      EXPECT_EQ(id.has_value(), c.bytes.has_value()) << setup;
      if (id && c.bytes) EXPECT_EQ(related_bytes(parts, "sheet1.xml", *id), c.bytes) << *id;
    }
    // Run on the input, not on the saved copy, so it is the same for both routes and is done once
    // per case.
    EXPECT_EQ(dropped_by_check(in), c.dropped);
  }
}

// A copied sheet takes its views along, each with printer settings of its own.
TEST(KeptPrintParts, ACopiedSheetsViewsNameTheirPrinterSettings) {
  test::TempDir dir;
  const std::string in = dir.file("views.xlsx");
  // The view's rId3 leads to printer_bytes and the sheet's own rId2 to sheet_printer_bytes. The
  // different contents let the checks below tell the two references apart on both sheets.
  test::write_file(in, package({views(" r:id=\"rId3\"") + margins + "<pageSetup paperSize=\"9\" r:id=\"rId2\"/>",
                                {{"rId2", "printerSettings", "../printerSettings/printerSettings1.bin"},
                                 {"rId3", "printerSettings", "../printerSettings/printerSettings2.bin"}},
                                {{"xl/printerSettings/printerSettings1.bin", sheet_printer_bytes},
                                 {"xl/printerSettings/printerSettings2.bin", printer_bytes}}}));
  const std::string out = dir.file("out.xlsx");
  const auto o = run_program({"run", "--in", in, "--cmd", R"(sheet.move={"sheet":"S","to":1,"copy":true})", "--out", out, "--quiet"});
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(o.err.find("were not copied"), std::string::npos) << o.err;
  const auto parts = parts_of(test::read_file(out));
  for (const std::string sheet : {"sheet1.xml", "sheet2.xml"}) {
    SCOPED_TRACE(sheet);
    const std::string text = parts.count("xl/worksheets/" + sheet) ? parts.at("xl/worksheets/" + sheet) : "";
    const std::string setup = between(between(text, "<customSheetView ", "</customSheetView>"), "<pageSetup ", "/>");
    const auto id = attr_of(setup, "r:id");
    ASSERT_TRUE(id) << text;
    EXPECT_EQ(related_bytes(parts, sheet, *id), printer_bytes);
    // The search starts after the custom views because they come first in the sheet, and the first
    // pageSetup in the whole text would be the view's.
    const auto own = attr_of(between(text.substr(text.find("</customSheetViews>")), "<pageSetup ", "/>"), "r:id");
    ASSERT_TRUE(own) << text;
    // Each sheet's ids are resolved through its own relationships part, so a copy that had the
    // element but no relationship of its own would fail here.
    EXPECT_EQ(related_bytes(parts, sheet, *own), sheet_printer_bytes);
  }
}

struct HeaderCase {
  const char* label;
  // The relationship's target is fixed as xl/drawings/vmlDrawingHF1.vml, so an empty list here
  // means the drawing is missing.
  test::Parts parts;  // beside the sheet, which names rId5 by legacyDrawingHF
  std::string rel_type = "vmlDrawing";
  const char* warning;  // "" when the drawing is kept
  bool strict = false;
};

TEST(KeptPrintParts, HeaderAndFooterPicturesAreKeptOrToldAsTheirOwnKind) {
  test::TempDir dir;
  // The shape names its picture by rId1, which is resolved through the drawing's own relationships
  // part below, not the sheet's. Keeping the drawing therefore takes three parts: the VML, its
  // relationships and the picture.
  const std::string vml =
      "<xml xmlns:v=\"urn:schemas-microsoft-com:vml\" xmlns:o=\"urn:schemas-microsoft-com:office:office\"><o:shapelayout "
      "v:ext=\"edit\"><o:idmap v:ext=\"edit\" data=\"1\"/></o:shapelayout><v:shape id=\"LH\" o:spid=\"_x0000_s1025\" "
      "style=\"position:absolute;width:20pt;height:20pt\"><v:imagedata o:relid=\"rId1\" o:title=\"logo\"/></v:shape></xml>";
  const std::pair<std::string, std::string> drawing_rels = {
      "xl/drawings/_rels/vmlDrawingHF1.vml.rels", test::rels_xml({{"rId1", "image", "../media/image1.png"}})};
  const std::pair<std::string, std::string> picture = {"xl/media/image1.png", png_bytes};
  // Each failing case breaks one link of that chain: no drawing, no picture, drawing text that is
  // not well formed because of an undeclared entity, or a relationship of type image where a
  // drawing is expected.
  const std::vector<HeaderCase> cases = {
      {"kept as read", {{"xl/drawings/vmlDrawingHF1.vml", vml}, drawing_rels, picture}, "vmlDrawing", ""},
      {"the drawing is missing", {}, "vmlDrawing",
       "sheet \"S\": header and footer pictures were dropped: xl/drawings/vmlDrawingHF1.vml is missing"},
      {"its picture is missing", {{"xl/drawings/vmlDrawingHF1.vml", vml}, drawing_rels}, "vmlDrawing",
       "sheet \"S\": header and footer pictures were dropped: xl/media/image1.png is missing"},
      {"it names an entity it does not declare",
       {{"xl/drawings/vmlDrawingHF1.vml", replaced(vml, "o:title=\"logo\"", "o:title=\"&logo;\"")}, drawing_rels, picture},
       "vmlDrawing",
       "sheet \"S\": header and footer pictures were dropped: xl/drawings/vmlDrawingHF1.vml refers to the XML entity "
       "&logo;, which it does not declare"},
      {"the element names a picture, not a drawing", {{"xl/drawings/vmlDrawingHF1.vml", png_bytes}}, "image",
       "sheet \"S\": header and footer pictures were dropped: it has no drawing"},
      {"a Strict package", {{"xl/drawings/vmlDrawingHF1.vml", vml}, drawing_rels, picture}, "vmlDrawing",
       "unmodelled content of a Strict Open XML workbook (custom XML, links, controls…) is not kept on save", true},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string in = dir.file("header.xlsx");
    // The header text holds the codes &L and &G, the left section with a picture in it, escaped
    // for XML.
    test::write_file(in, package({"<headerFooter><oddHeader>&amp;L&amp;G</oddHeader></headerFooter><legacyDrawingHF r:id=\"rId5\"/>",
                                  {{"rId5", c.rel_type, "../drawings/vmlDrawingHF1.vml"}},
                                  c.parts, c.strict}));
    const std::string out = dir.file("out.xlsx");
    const auto o = run_program({"convert", in, out});
    ASSERT_EQ(o.status, 0) << o.err;
    const auto parts = parts_of(test::read_file(out));
    const std::string& sheet = parts.at("xl/worksheets/sheet1.xml");
    const std::string element = between(sheet, "<legacyDrawingHF ", "/>");
    // A kept drawing must come back byte for byte under whatever id the save gave it, with nothing
    // listed as dropped.
    if (!*c.warning) {
      EXPECT_EQ(o.err.find("header and footer"), std::string::npos) << o.err;
      const auto id = attr_of(element, "r:id");
      ASSERT_TRUE(id) << sheet;
      EXPECT_EQ(related_bytes(parts, "sheet1.xml", *id), vml);
      EXPECT_EQ(dropped_by_check(in), (std::map<std::string, bool>{}));
      continue;
    }
    EXPECT_NE(o.err.find(std::string("Warning: ") + c.warning + "\n"), std::string::npos) << o.err;
    // The element must go together with the drawing, or the saved sheet would name a relationship
    // that leads nowhere.
    EXPECT_TRUE(element.empty()) << sheet;
    // The drawing goes as the element's kind, told; no other drawing or picture is counted gone.
    EXPECT_EQ(dropped_by_check(in), (std::map<std::string, bool>{{"sheet:legacyDrawingHF", true}}));
  }
}

// A chart sheet's header and footer pictures are the same kind: kept with the sheet, or told.
TEST(KeptPrintParts, AChartSheetsHeaderPicturesAreKeptOrTold) {
  test::TempDir dir;
  for (const bool missing : {false, true}) {
    SCOPED_TRACE(missing ? "picture missing" : "picture there");
    const std::string in = dir.file("chart_sheet.xlsx");
    // The last argument leaves the picture out; the rest of the package is the same in both
    // rounds.
    test::write_file(in, test::chart_package(test::surface_chart, test::chart_sheet_data, test::formatted_chart,
                                             test::chart_style_part, true, missing));
    const std::string out = dir.file("out.xlsx");
    const auto o = run_program({"convert", in, out});
    ASSERT_EQ(o.status, 0) << o.err;
    // Compares two truth values, so the warning must appear when the picture is missing and must
    // not appear when it is there.
    EXPECT_EQ(o.err.find("header and footer pictures were dropped") != std::string::npos, missing) << o.err;
    std::map<std::string, bool> dropped;
    if (missing) dropped["sheet:legacyDrawingHF"] = true;
    EXPECT_EQ(dropped_by_check(in), dropped);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane

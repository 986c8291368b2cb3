// Each kept topic of a sheet read from a file against the commands that change it: opened, changed
// by the command, saved; the saved part holds the command's result (not the markup as read) and a
// second read gives it back, while a command that changes another topic leaves the markup as read.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/package/package.h"
#include "formats/package/xml.h"
#include "formats/sheet_layout_fixture.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "picture_fixture.h"
#include "sheet_fixture.h"

namespace quorvane::test {
namespace {

// D1 and E1 in a white-to-blue gradient; the window split; protection leaving objects, formats and
// sorting free; A4 with
// its dimensions; a table over A1:B3 whose part records a sort; a note in A2; the workbook's
// windows locked behind a password, its structure free.
const std::string gradient_styles =
    std::string("<styleSheet xmlns=\"") + ns_main +
    "\"><fonts count=\"1\"><font><sz val=\"11\"/><name val=\"Calibri\"/></font></fonts>"
    "<fills count=\"3\"><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>"
    "<fill><gradientFill degree=\"90\"><stop position=\"0\"><color rgb=\"FFFFFFFF\"/></stop>"
    "<stop position=\"1\"><color rgb=\"FF0000FF\"/></stop></gradientFill></fill></fills>"
    "<borders count=\"1\"><border/></borders><cellStyleXfs count=\"1\"><xf/></cellStyleXfs>"
    "<cellXfs count=\"2\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"2\" borderId=\"0\" applyFill=\"1\"/></cellXfs></styleSheet>";

// The recorded sort, descending by B2:B3, agrees with the sheet's rows, where B2 is 2 and B3 is 1.
// The table sort case orders by column A instead, after which this record would no longer be true.
const std::string table_part =
    std::string("<table xmlns=\"") + ns_main +
    "\" id=\"1\" name=\"People\" displayName=\"People\" ref=\"A1:B3\" totalsRowShown=\"0\">"
    "<autoFilter ref=\"A1:B3\"/><sortState ref=\"A2:B3\"><sortCondition descending=\"1\" ref=\"B2:B3\"/></sortState>"
    "<tableColumns count=\"2\"><tableColumn id=\"1\" name=\"Name\"/><tableColumn id=\"2\" name=\"N\"/></tableColumns>"
    "<tableStyleInfo name=\"TableStyleLight9\" showFirstColumn=\"0\" showLastColumn=\"0\" showRowStripes=\"1\" "
    "showColumnStripes=\"0\"/></table>";

// The sheet's XML has no element naming this part; the relationship of type comments is what leads
// to it.
const std::string notes_part = std::string("<comments xmlns=\"") + ns_main +
                               "\"><authors><author>Ann</author></authors><commentList><comment ref=\"A2\" "
                               "authorId=\"0\"><text><r><t>Old text</t></r></text></comment></commentList></comments>";

// A picture over G2:H5, its drawing written by another program (a name and a stretch the model
// does not hold).
const std::string drawing_part =
    "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
    "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" xmlns:r=\"" + std::string(rel_ns) +
    "\"><xdr:twoCellAnchor editAs=\"oneCell\"><xdr:from><xdr:col>6</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>1</xdr:row>"
    "<xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>8</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>5</xdr:row>"
    "<xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:pic><xdr:nvPicPr><xdr:cNvPr id=\"2\" name=\"Red Logo\"/><xdr:cNvPicPr/>"
    "</xdr:nvPicPr><xdr:blipFill><a:blip r:embed=\"rId1\"/><a:stretch><a:fillRect/></a:stretch></xdr:blipFill><xdr:spPr>"
    "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"1219200\" cy=\"762000\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/>"
    "</a:prstGeom></xdr:spPr></xdr:pic><xdr:clientData/></xdr:twoCellAnchor></xdr:wsDr>";

// Builds the one package both tests start from. Strings such as the pane's xSplit, the paper
// height and the protection attributes are searched for word for word in the saved parts, so a
// change to the markup here has to be repeated in those expectations.
Parts kept_package() {
  // The protection element is passed ahead of the sheets because the workbook schema puts it
  // there. It has lockWindows but no lockStructure, which leaves the structure free until a
  // command locks it.
  Parts p = book("<workbookProtection workbookPassword=\"CC3D\" lockWindows=\"1\"/>"
                 "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                 {{"rId1", "worksheet", "worksheets/sheet1.xml"}, {"rId2", "styles", "styles.xml"}});
  // The pane has no state attribute, and the format then takes it as split rather than frozen. In
  // sheetProtection a "0" means that the action is not locked, so objects, scenarios, cell formats
  // and sorting are free here. D1 and E1 use format 1, the second cellXfs entry, which names fill
  // 2, the gradient.
  p.emplace_back(
      "xl/worksheets/sheet1.xml",
      std::string("<worksheet xmlns=\"") + ns_main + "\" xmlns:r=\"" + rel_ns +
          "\"><sheetViews><sheetView workbookViewId=\"0\"><pane xSplit=\"2400\" ySplit=\"1800\" topLeftCell=\"C4\" "
          "activePane=\"bottomRight\"/><selection pane=\"bottomRight\" activeCell=\"C4\" sqref=\"C4\"/></sheetView>"
          "</sheetViews><sheetData>"
          "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>Name</t></is></c><c r=\"B1\" t=\"inlineStr\"><is><t>N</t></is></c>"
          "<c r=\"D1\" s=\"1\"/><c r=\"E1\" s=\"1\"/></row>"
          "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>b</t></is></c><c r=\"B2\"><v>2</v></c></row>"
          "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>a</t></is></c><c r=\"B3\"><v>1</v></c></row>"
          "</sheetData><sheetProtection sheet=\"1\" objects=\"0\" scenarios=\"0\" formatCells=\"0\" sort=\"0\"/>"
          "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/>"
          "<pageSetup paperSize=\"9\" paperHeight=\"297mm\" paperWidth=\"210mm\" blackAndWhite=\"1\" "
          "orientation=\"portrait\"/><drawing r:id=\"rIdD\"/><tableParts count=\"1\"><tablePart r:id=\"rIdT\"/></tableParts></worksheet>");
  p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                 rels_xml({{"rIdT", "table", "../tables/table1.xml"},
                           {"rIdC", "comments", "../comments1.xml"},
                           {"rIdD", "drawing", "../drawings/drawing1.xml"}}));
  // The drawing anchors the picture from column 6, row 1 to column 8, row 5, counted from zero.
  // Its stated size of 1219200 by 762000 EMU is 128 by 80 pixels at 9525 EMU a pixel.
  p.emplace_back("xl/drawings/drawing1.xml", drawing_part);
  p.emplace_back("xl/drawings/_rels/drawing1.xml.rels", rels_xml({{"rId1", "image", "../media/image1.png"}}));
  p.emplace_back("xl/media/image1.png", make_png(4, 4));
  p.emplace_back("xl/tables/table1.xml", table_part);
  p.emplace_back("xl/comments1.xml", notes_part);
  p.emplace_back("xl/styles.xml", gradient_styles);
  return p;
}

// Gives the tests the round trip: load() puts the package into the base's workbook, the test runs
// its commands, saved() writes the workbook and opens the result, and reread() reads those same
// bytes into a second workbook. The calls must come in that order, since reread() works on what
// the last saved() left behind.
class KeptTopics : public SheetBook {
 protected:
  // Returns void because the ASSERT macros cannot be used in a function that returns a value.
  // Calling it again replaces the workbook, which is how each case starts from the file as read.
  void load() {
    auto read = read_xlsx(zip_parts(kept_package()));
    ASSERT_TRUE(read);
    reload(std::move(read->first));
  }
  // The parts of a save of the workbook as it stands.
  std::optional<Package> saved() {
    // EXPECT and an explicit return stand here in place of ASSERT, which would not compile in a
    // function with a result. A caller has to check the optional before using it.
    auto bytes = write_xlsx(wb(), XlsxKind::Workbook);
    EXPECT_TRUE(bytes);
    if (!bytes) return std::nullopt;
    // The bytes are copied into the member so that reread() sees exactly this save, and the
    // package is opened from that copy rather than from the local result, which ends with this
    // call.
    saved_bytes_ = *bytes;
    auto pkg = Package::open(saved_bytes_);
    if (!pkg) return std::nullopt;
    return std::move(*pkg);
  }
  static std::string part(Package& pkg, const std::string& name) {
    // Two levels are tested: the read itself and the content inside its result. If either is empty
    // the text "(missing)" comes back, so a failed search prints the cause.
    auto text = pkg.read(name);
    return text && *text ? **text : std::string("(missing)");
  }
  Workbook reread() {
    // A failed read raises no test failure here but gives a default Workbook, so the caller has to
    // check the result before it relies on a sheet.
    auto read = read_xlsx(saved_bytes_);
    return read ? std::move(read->first) : Workbook();
  }
  // Written by saved() and read by reread(). load() does not clear it.
  std::string saved_bytes_;
};

// The fill element a saved cell's format names.
std::string fill_of_cell(const std::string& styles, const std::string& sheet, const std::string& cell) {
  // The closing quote is part of the search, so "D1" does not match D10. Each early return below
  // gives a different text in parentheses; none of them is an element name, so a comparison fails
  // and shows the step that stopped.
  const std::size_t at = sheet.find("r=\"" + cell + "\"");
  if (at == std::string::npos) return "(no cell)";
  // The leading space keeps the search from matching the end of a longer attribute name such as
  // "spans". The search runs forward from the reference, so the style has to come after r in the
  // tag.
  const std::size_t s = sheet.find(" s=\"", at);
  // Marks the end of this cell's tag. Without it a cell with no style would take the style of the
  // next cell that has one.
  const std::size_t end = sheet.find('>', at);
  // A cell without an s attribute uses format 0, so that is the starting value.
  std::uint32_t xf = 0;
  // Skips the four characters of the attribute's opening; stoul then stops at the closing quote,
  // so s="1" gives 1.
  if (s != std::string::npos && s < end) xf = static_cast<std::uint32_t>(std::stoul(sheet.substr(s + 4)));
  const auto root = xml::parse(styles);
  if (!root) return "(no styles)";
  const El* xfs = root->child("cellXfs");
  const El* fills = root->child("fills");
  if (!xfs || !fills) return "(no lists)";
  // The formats are gathered in a list because the cell's number is a position among the xf
  // elements of cellXfs, counted from zero. The fills below are handled the same way.
  std::vector<const El*> xs;
  for (const El& x : xfs->kids("xf")) xs.push_back(&x);
  if (xf >= xs.size()) return "(no xf)";
  const std::uint32_t fill = xs[xf]->attr_u32("fillId").value_or(0);
  std::vector<const El*> fs;
  for (const El& f : fills->kids("fill")) fs.push_back(&f);
  if (fill >= fs.size()) return "(no fill)";
  // The kind of fill is the name of the fill's first child: patternFill for a solid or pattern
  // fill, gradientFill for a gradient.
  return fs[fill]->children.empty() ? "(empty fill)" : fs[fill]->children.front().name;
}

// Runs a table of cases through load, commands, save and second read. Each case is judged twice:
// by strings that must or must not stand in one saved part, and by a check on the workbook read
// back. That catches both a save that writes the old markup and one whose new markup does not read
// back as the command's result.
TEST_F(KeptTopics, EachCommandReachesTheFileAndTheOtherTopicsStayAsRead) {
  struct Case {
    const char* name;
    // Command ids with their parameters as JSON text, run in this order. PICTURE in a text stands
    // for the id of the loaded picture.
    std::vector<std::pair<const char*, const char*>> commands;
    // The part in which the present and absent strings are searched; a check that needs another
    // part takes it from the package it is given.
    std::string part;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    std::function<void(const Workbook&, Package&)> check;
  };
  // The absent lists matter as much as the present ones, because they show that stale markup is
  // gone. In the paper case Legal is size 5 in place of 9, and the A4 height and width must go
  // with the old size since they would contradict it, while blackAndWhite, a setting the command
  // does not touch, has to stay.
  const std::vector<Case> cases = {
      {"fill",
       {{"home.fillColor", R"({"range":"D1","color":"#FFFFFF"})"}},
       "xl/styles.xml",
       {"<gradientFill"},
       {},
       [this](const Workbook& back, Package& pkg) {
         const std::string sheet = part(pkg, "xl/worksheets/sheet1.xml");
         const std::string styles = part(pkg, "xl/styles.xml");
         // D1 is solid white now; E1, which no command touched, keeps the gradient.
         EXPECT_EQ(fill_of_cell(styles, sheet, "D1"), "patternFill");
         EXPECT_EQ(fill_of_cell(styles, sheet, "E1"), "gradientFill");
         // style_id takes a zero-based row and column, so (0, 3) is D1 and (0, 4) is E1. Kept
         // markup must be gone from the recoloured cell's fill and still be there for its
         // neighbour, although both cells shared one format in the file.
         const Sheet& s = back.sheet(0);
         EXPECT_FALSE(back.styles.get(s.style_id(0, 3)).fill.kept_xml());
         EXPECT_TRUE(back.styles.get(s.style_id(0, 4)).fill.kept_xml());
       }},
      {"panes: unfreeze",
       {{"view.unfreezePanes", "{}"}},
       "xl/worksheets/sheet1.xml",
       {"<sheetView"},
       {"<pane"},
       [](const Workbook& back, Package&) { EXPECT_FALSE(back.sheet(0).kept_view.against(back.sheet(0).view).markup->split_pane.size()); }},
      {"panes: split twice",
       {{"view.split", "{}"}, {"view.split", "{}"}},
       "xl/worksheets/sheet1.xml",
       {"<sheetView"},
       {"<pane", "state=\"frozen\""},
       [](const Workbook& back, Package&) { EXPECT_FALSE(back.sheet(0).view.freeze); }},
      {"paper",
       {{"pageLayout.size", R"({"paper":"Legal"})"}},
       "xl/worksheets/sheet1.xml",
       {"paperSize=\"5\"", "blackAndWhite=\"1\""},
       {"paperHeight", "paperWidth", "paperSize=\"9\""},
       [](const Workbook& back, Package&) { EXPECT_EQ(back.sheet(0).print.paper, "Legal"); }},
      {"table sort",
       {{"review.unprotectSheet", "{}"}, {"data.sort", R"({"range":"A1:B3","header":true,"keys":[{"column":"A","order":"asc"}]})"}},
       "xl/tables/table1.xml",
       {"TableStyleLight9", "name=\"People\""},
       {"sortState"},
       [](const Workbook& back, Package&) {
         // (1, 0) is A2, which holds "b" in the file. Finding "a" there proves that rows 2 and 3
         // changed places.
         EXPECT_EQ(back.sheet(0).value(1, 0), Value::text("a"));
         ASSERT_EQ(back.sheet(0).tables.size(), 1u);
       }},
      {"protection",
       {{"review.unprotectSheet", "{}"}, {"review.protectSheet", R"({"sort":true})"}},
       "xl/worksheets/sheet1.xml",
       {"objects=\"1\"", "scenarios=\"1\"", "sort=\"0\""},
       {"objects=\"0\""},
       [](const Workbook& back, Package&) {
         // The model and the file state this the opposite way round: sort true in the model means
         // sorting is allowed, and the file writes that as sort="0". Objects and scenarios, free
         // in the file as read, are locked by the new protection because the command does not name
         // them.
         ASSERT_TRUE(back.sheet(0).protection);
         EXPECT_TRUE(back.sheet(0).protection->sort);
       }},
      {"protection: unprotect",
       {{"review.unprotectSheet", "{}"}},
       "xl/worksheets/sheet1.xml",
       {},
       {"<sheetProtection"},
       [](const Workbook& back, Package&) { EXPECT_FALSE(back.sheet(0).protection); }},
      // The structure locked with a new password: the password that guarded the windows lock goes
      // (one hash beside another would open the workbook to the old one), the windows lock stays.
      {"workbook protection",
       {{"review.protectWorkbook", R"({"on":true,"password":"pw"})"}},
       "xl/workbook.xml",
       {"workbookAlgorithmName=\"SHA-512\"", "lockWindows=\"1\"", "lockStructure=\"1\""},
       {"workbookPassword="},
       [](const Workbook& back, Package&) {
         EXPECT_TRUE(back.protected_structure);
         ASSERT_TRUE(back.structure_password);
         // The star reads the answer itself. Without it the line would test that verify() gave a
         // result, not that the password matches.
         EXPECT_TRUE(*back.structure_password->verify("pw"));
       }},
      {"note edit",
       {{"review.newNote", R"({"cell":"A2","text":"New text"})"}},
       "xl/comments1.xml",
       {"New text"},
       {"Old text"},
       [](const Workbook& back, Package&) {
         const auto& notes = back.sheet(0).comments;
         // The key is a zero-based row and column, so {1, 0} is A2. The count is asserted first so
         // that at() is reached with the key present.
         ASSERT_EQ(notes.count(CellRef{1, 0}), 1u);
         EXPECT_EQ(notes.at(CellRef{1, 0}).text, "New text");
       }},
      {"picture move and resize",
       {{"object.move", R"({"kind":"image","id":PICTURE,"at":"C7","width":200,"height":100})"}},
       "xl/drawings/drawing1.xml",
       {"<xdr:col>2</xdr:col>", "<xdr:row>6</xdr:row>"},
       {"<xdr:col>6</xdr:col>"},
       [](const Workbook& back, const Package&) {
         ASSERT_EQ(back.sheet(0).images.size(), 1u);
         const Anchor& a = back.sheet(0).images[0].anchor;
         // CellRef takes the row first, so {6, 2} is C7, the same place as column 2 and row 6 in
         // the saved anchor.
         EXPECT_EQ(a.cell, (CellRef{6, 2}));
         EXPECT_NEAR(a.width, 200.0, 1.0);
         EXPECT_NEAR(a.height, 100.0, 1.0);
       }},
      // Renaming the sheet changes no kept topic of it: each goes back as read.
      {"sheet rename",
       {{"sheet.rename", R"({"name":"Q1"})"}},
       "xl/worksheets/sheet1.xml",
       {"<pane xSplit=\"2400\"", "paperSize=\"9\"", "paperHeight=\"297mm\"", "objects=\"0\""},
       {},
       [this](const Workbook& back, Package& pkg) {
         EXPECT_EQ(back.sheet(0).name, "Q1");
         // Inside this lambda the local name hides the book() function that builds the package.
         const std::string book = part(pkg, "xl/workbook.xml");
         // The whole element is compared, so an added, dropped or reordered attribute would fail
         // here. The sort record and the old note text are looked for in their own parts, since
         // the case's strings cover just the sheet part.
         EXPECT_NE(book.find("<workbookProtection workbookPassword=\"CC3D\" lockWindows=\"1\"/>"), std::string::npos);
         EXPECT_NE(part(pkg, "xl/tables/table1.xml").find("<sortState"), std::string::npos);
         EXPECT_NE(part(pkg, "xl/comments1.xml").find("Old text"), std::string::npos);
       }},
  };
  // Every case loads the package afresh, so no case sees the changes of an earlier one and their
  // order does not matter. A failed ASSERT in this loop ends the test with the later cases not
  // run, while a failed EXPECT lets the loop go on.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    load();
    for (const auto& [id, text] : c.commands) {
      std::string params = text;
      // The picture's id is taken from the loaded workbook, so the parameters can be completed
      // only after load(). The 7 is the length of PICTURE. The word stands without quotes in the
      // JSON, so the id arrives as a number.
      if (const std::size_t at = params.find("PICTURE"); at != std::string::npos) {
        ASSERT_EQ(wb().sheet(0).images.size(), 1u);
        params.replace(at, 7, std::to_string(wb().sheet(0).images[0].id));
      }
      // The message after << is evaluated only on failure, so outcome() is not called for a
      // command that succeeded.
      ASSERT_TRUE(run(id, params)) << id << " " << outcome(id, params);
    }
    auto pkg = saved();
    ASSERT_TRUE(pkg);
    const std::string text = part(*pkg, c.part);
    for (const std::string& s : c.present) EXPECT_NE(text.find(s), std::string::npos) << s << "\n" << text;
    for (const std::string& s : c.absent) EXPECT_EQ(text.find(s), std::string::npos) << s << "\n" << text;
    const Workbook back = reread();
    // The checks index sheet(0), so this must hold before they run.
    ASSERT_EQ(back.sheets.size(), 1u);
    c.check(back, *pkg);
  }
}

// Without a command, every topic goes back as read.
TEST_F(KeptTopics, UnchangedTopicsGoBackAsRead) {
  load();
  auto pkg = saved();
  ASSERT_TRUE(pkg);
  const std::string sheet = part(*pkg, "xl/worksheets/sheet1.xml");
  // The whole element is spelled out, so an attribute added on saving would be noticed; for the
  // pane and the paper a telling fragment is enough.
  const std::string protection =
      "<sheetProtection sheet=\"1\" objects=\"0\" scenarios=\"0\" formatCells=\"0\" sort=\"0\"/>";
  const std::vector<std::string> as_read = {"<pane xSplit=\"2400\"", "paperSize=\"9\"", "paperHeight=\"297mm\"",
                                            protection};
  for (const std::string& s : as_read)
    EXPECT_NE(sheet.find(s), std::string::npos) << s << "\n" << sheet;
  EXPECT_NE(part(*pkg, "xl/tables/table1.xml").find("<sortState"), std::string::npos);
  EXPECT_NE(part(*pkg, "xl/workbook.xml").find("<workbookProtection workbookPassword=\"CC3D\" lockWindows=\"1\"/>"),
            std::string::npos);
  // The counterpart of the fill case: with no command run, D1 still leads to the gradient, so the
  // change seen there comes from the command and not from saving.
  EXPECT_EQ(fill_of_cell(part(*pkg, "xl/styles.xml"), sheet, "D1"), "gradientFill");
}

}  // namespace
}  // namespace quorvane::test

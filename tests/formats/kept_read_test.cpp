// Keeping at reading: closures, budgets, limits, Strict packages and the worksheet elements.
#include <gtest/gtest.h>

#include "formats/xlsx/comments/kept_vml.h"
#include "formats/xlsx/sheets/kept_read.h"
#include "formats/xlsx/xlsx_read.h"
#include "formats/xlsx/xlsx_write.h"
#include "kept_fixture.h"
#include "model/kept_content/content.h"

namespace quorvane {
namespace {

using namespace test::kept;

// Tests what reading a workbook holds on to from content it does not model, and what it drops with
// which warning. The KeptRead tests build a package with workbook(), read it with read_xlsx and
// look at the warnings and the kept content; some also save the result and open it again. The
// Keeping fixture drives KeptReader directly, so that its budgets can be lowered far enough to run
// out. The KeptHelpers tests call the text helpers on plain strings. Warning lists are often
// compared whole, so one more warning or a changed word fails the test.
std::string plain_sheet() { return test::sheet_xml(""); }

// A workbook relationship of kind customXml to a chain of `levels` parts below the first one.
Pkg chain(int levels) {
  // The target is relative to xl/workbook.xml, so "../customXml/item0.xml" leads to
  // customXml/item0.xml at the package root.
  Pkg p = workbook({{"S", plain_sheet(), {}}}, {{"rIdX", "customXml", "../customXml/item0.xml"}});
  // The bound is inclusive: chain(16) makes item0 to item16, which is 17 parts joined by 16 links.
  for (int i = 0; i <= levels; ++i) {
    const std::string n = std::to_string(i);
    p.add("customXml/item" + n + ".xml", "<i>" + n + "</i>");
    // The last part gets no relationships, which ends the chain; without this test it would point
    // at a part that does not exist.
    if (i < levels)
      p.add("customXml/_rels/item" + n + ".xml.rels", rels({{"rId1", "customXmlProps", "item" + std::to_string(i + 1) + ".xml"}}));
  }
  return p;
}

// Depth is counted in links below the first part. With 16 links all 17 parts are kept; with 17 the
// whole closure goes rather than only its deepest part, since a chain cut short would leave a
// relationship leading nowhere.
TEST(KeptRead, ClosureDepthSixteenKeptSeventeenDropped) {
  {
    auto r = read_xlsx(chain(16).zip());
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->second.warnings().empty());
    ASSERT_TRUE(r->first.kept);
    EXPECT_EQ(r->first.kept->parts.size(), 17u);
    // Parts are listed as the walk reaches them, so the deepest one comes last.
    EXPECT_EQ(r->first.kept->parts.back().name, "customXml/item16.xml");
  }
  auto r = read_xlsx(chain(17).zip());
  ASSERT_TRUE(r);
  // The warning names the part the workbook relates, item0, and not the one that lay too deep.
  EXPECT_EQ(r->second.warnings(), (std::vector<std::string>{
                                      "customXml part customXml/item0.xml was dropped: its relationships are nested too deeply"}));
  EXPECT_FALSE(r->first.kept);
}

TEST(KeptRead, StrictPackageKeepsNothingWithOneWarning) {
  // A full type, so rels() leaves it alone instead of putting the usual namespace before it.
  const std::string strict = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
  Pkg p = workbook({{"S", plain_sheet(), {{"rId1", strict + "printerSettings", "../printerSettings/p.bin"}}}},
                   {{"rIdX", strict + "customXml", "../customXml/item1.xml"}});
  // parts[0] is _rels/.rels because workbook() adds it first; a change of order there would break
  // this line. The worksheet and styles relationships keep their usual types, so the Strict types
  // in this package are officeDocument, customXml and printerSettings.
  p.parts[0].second = rels({{"rId1", strict + "officeDocument", "xl/workbook.xml"}});
  p.defaults["bin"] = "application/octet-stream";
  p.add("customXml/item1.xml", "<a/>");
  p.add("xl/printerSettings/p.bin", "x");
  auto r = read_xlsx(p.zip());
  ASSERT_TRUE(r);
  // The one warning, worded as always, tells each kind of what goes.
  const std::string told =
      "unmodelled content of a Strict Open XML workbook (custom XML, links, controls…) is not kept on save";
  EXPECT_EQ(r->second.warnings(), (std::vector<std::string>{told}));
  // One warning stands for everything lost, but dropped() still has an entry for each kind, both
  // with the same text. The workbook's customXml comes before the sheet's printerSettings.
  EXPECT_EQ(r->second.dropped(), (std::vector<Dropped>{{"rel:customXml", told}, {"rel:printerSettings", told}}));
  EXPECT_FALSE(r->first.kept);
  EXPECT_FALSE(r->first.sheet(0).kept);
}

// The sheet relates only the query table; the table is reached one step further, through the query
// table's own relationships. The refusal therefore depends on the walk looking at the kinds below
// the first part too, and it takes the query table with it.
TEST(KeptRead, QueryTableReachingATableIsDropped) {
  Pkg p = workbook({{"S", plain_sheet(), {{"rId1", "queryTable", "../queryTables/queryTable1.xml"}}}});
  p.add("xl/queryTables/queryTable1.xml", "<queryTable/>");
  p.add("xl/queryTables/_rels/queryTable1.xml.rels", rels({{"rId1", "table", "../tables/table1.xml"}}));
  p.add("xl/tables/table1.xml", "<table/>");
  auto r = read_xlsx(p.zip());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->second.warnings(),
            (std::vector<std::string>{"sheet \"S\": queryTable was dropped: it refers to table"}));
  EXPECT_FALSE(r->first.sheet(0).kept);
}

TEST(KeptRead, TenThousandAndOneRelationshipsMakeTheSheetsUnreadable) {
  for (const int count : {10'000, 10'001}) {
    SCOPED_TRACE(count);
    std::vector<R> many;
    // The condition i + 1 < count leaves room for the query table added below: 9,999 hyperlinks
    // and one query table make 10,000. The links are external, so they need no parts in the
    // package.
    for (int i = 0; i + 1 < count; ++i) many.push_back({"rId" + std::to_string(i + 1), "hyperlink", "https://e.example/" + std::to_string(i), true});
    many.push_back({"rIdQ", "queryTable", "../queryTables/q.xml"});
    Pkg p = workbook({{"S", plain_sheet(), many}});
    p.add("xl/queryTables/q.xml", "<queryTable/>");
    auto r = read_xlsx(p.zip());
    ASSERT_TRUE(r);
    // One exact warning is counted here instead of comparing the whole list, so other warnings do
    // not matter to this test.
    const auto& w = r->second.warnings();
    const std::string unreadable = "sheet \"S\": relationships could not be read (xl/worksheets/_rels/sheet1.xml.rels: "
                                   "too many relationships); unmodelled content was dropped";
    // The last relationship is the query table: kept at 10,000, lost with the rest at 10,001.
    EXPECT_EQ(std::count(w.begin(), w.end(), unreadable), count == 10'000 ? 0 : 1);
    // The limit is all or nothing: one relationship too many costs the sheet its query table as
    // well, although that entry is well formed and its part is there.
    EXPECT_EQ(static_cast<bool>(r->first.sheet(0).kept), count == 10'000);
  }
}

TEST(KeptRead, ControlsWithAMissingRelationshipLoseTheirDrawingToo) {
  // The control asks for rId99, which the sheet's relationships below do not hold. Its shapeId
  // 1025 does match the shape _x0000_s1025 in the drawing, so the relationship is the one thing
  // that fails.
  const std::string ws = "<worksheet xmlns=\"" + std::string(test::ns_main) + "\" xmlns:r=\"" + ns_r +
                         "\"><sheetData/><legacyDrawing r:id=\"rId1\"/><controls><control shapeId=\"1025\" "
                         "r:id=\"rId99\" name=\"B\"/></controls></worksheet>";
  // rId2 leads to a control part that exists, but nothing in the sheet names it, and the reader
  // does not put it in the place of rId99.
  Pkg p = workbook({{"S", ws, {{"rId1", "vmlDrawing", "../drawings/vmlDrawing1.vml"}, {"rId2", "ctrlProp", "../ctrlProps/c.xml"}}}});
  p.defaults["vml"] = ct_vml;
  p.add("xl/drawings/vmlDrawing1.vml", "<xml><v:shape id=\"_x0000_s1025\"></v:shape></xml>");
  p.add("xl/ctrlProps/c.xml", "<formControlPr/>");
  auto r = read_xlsx(p.zip());
  ASSERT_TRUE(r);
  // The drawing goes with the controls, and is named with its kind.
  EXPECT_EQ(r->second.warnings(), (std::vector<std::string>{
                                      "sheet \"S\": controls were dropped: it refers to a missing relationship",
                                      "sheet \"S\": the shapes of the VML drawing xl/drawings/vmlDrawing1.vml (other "
                                      "than notes and controls) were dropped"}));
  // With both the controls and the drawing gone nothing remains to keep, and the sheet then has no
  // kept content rather than an empty one.
  EXPECT_FALSE(r->first.sheet(0).kept);
}

TEST(KeptRead, ControlsWithoutDrawingDroppedBackgroundKept) {
  // There is no legacyDrawing element here. The control's relationship and part are both in order,
  // so the lack of a drawing is the only reason for it to go.
  const std::string ws = "<worksheet xmlns=\"" + std::string(test::ns_main) + "\" xmlns:r=\"" + ns_r +
                         "\"><sheetData/><picture r:id=\"rId3\"/><controls><control shapeId=\"1025\" r:id=\"rId2\"/></controls></worksheet>";
  Pkg p = workbook({{"S", ws, {{"rId2", "ctrlProp", "../ctrlProps/c.xml"}, {"rId3", "image", "../media/bg.png"}}}});
  p.defaults["png"] = "image/png";
  p.add("xl/ctrlProps/c.xml", "<formControlPr/>");
  p.add("xl/media/bg.png", "PNG");
  auto r = read_xlsx(p.zip());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->second.warnings(), (std::vector<std::string>{
                                      "sheet \"S\": controls and embedded objects were dropped: the sheet has no VML drawing"}));
  ASSERT_TRUE(r->first.sheet(0).kept);
  const KeptContent& k = *r->first.sheet(0).kept;
  EXPECT_TRUE(r->first.sheet(0).kept_background);
  // Dropping the controls must not touch the background, which needs no drawing.
  EXPECT_TRUE(k.ole_objects.empty() && k.controls.empty());
  EXPECT_FALSE(k.vml);
  // Just the picture is left: the control part c.xml was reachable only from the dropped controls
  // and goes with them.
  ASSERT_EQ(k.parts.size(), 1u);
  EXPECT_EQ(k.parts[0].name, "xl/media/bg.png");
}

TEST(KeptRead, FirstFragmentWinsLargeOnesAreLeftOut) {
  const std::string mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
  // This fragment comes first in the sheet and has to win over the bare oleObjects element after
  // it, which names shape 1026. The two are told apart by their shape numbers.
  const std::string first = "<mc:AlternateContent><mc:Choice Requires=\"x14\"><oleObjects><oleObject shapeId=\"1025\" "
                            "r:id=\"rIdO\"/></oleObjects></mc:Choice></mc:AlternateContent>";
  // The control's name is 5 << 20 = 5,242,880 characters long, which makes the controls fragment
  // too large to keep. The unused prefix q is bound to a value with a double quote inside, so
  // copying that declaration between double quotes without escaping would give broken markup.
  const std::string ws = "<worksheet xmlns=\"" + std::string(test::ns_main) + "\" xmlns:r=\"" + ns_r + "\" xmlns:mc=\"" + mc +
                         "\" xmlns:q='a\"b'><sheetData/><legacyDrawing r:id=\"rIdV\"/>" + first +
                         "<oleObjects><oleObject shapeId=\"1026\" r:id=\"rIdO\"/></oleObjects><controls><control r:id=\"rIdO\" "
                         "name=\"" + std::string(5 << 20, 'a') + "\"/></controls></worksheet>";
  Pkg p = workbook({{"S", ws, {{"rIdV", "vmlDrawing", "../drawings/d.vml"}, {"rIdO", "oleObject", "../embeddings/o.bin"}}}});
  p.defaults["bin"] = "application/vnd.openxmlformats-officedocument.oleObject";
  p.defaults["vml"] = ct_vml;
  p.add("xl/drawings/d.vml", "<xml></xml>");
  p.add("xl/embeddings/o.bin", "OLE");
  auto r = read_xlsx(p.zip());
  ASSERT_TRUE(r);
  // This is the whole list: neither the second oleObjects element nor the large controls fragment
  // adds a warning of its own.
  EXPECT_EQ(r->second.warnings(), (std::vector<std::string>{
                                      "sheet \"S\": embedded objects and form controls are not shown; they are kept for saving"}));
  ASSERT_TRUE(r->first.sheet(0).kept);
  const KeptContent& k = *r->first.sheet(0).kept;
  EXPECT_FALSE(!k.controls.empty() || r->first.sheet(0).kept_background);
  ASSERT_EQ(k.ole_objects.size(), 1u);
  // The fragment uses r and mc, both declared on the worksheet root, so the kept markup has to
  // carry the declarations itself. They go right after the element name, the rest follows as
  // written, and q is not added because the fragment does not use it.
  EXPECT_EQ(k.ole_objects.front().markup(), "<mc:AlternateContent xmlns:r=\"" + ns_r + "\" xmlns:mc=\"" + mc + "\"" +
                            first.substr(std::string("<mc:AlternateContent").size()));
}

TEST(KeptRead, DrawingShapesOfTheirOwnAreKeptNotesAlone) {
  const std::string ws = "<worksheet xmlns=\"" + std::string(test::ns_main) + "\" xmlns:r=\"" + ns_r +
                         "\"><sheetData/><legacyDrawing r:id=\"rId1\"/></worksheet>";
  // The prefixes v and x are used without being declared in this drawing; the reader then takes
  // them in their usual meaning, as DrawingsAreReadByNamespace also checks.
  const std::string note = "<v:shape id=\"_x0000_s1025\"><x:ClientData ObjectType=\"Note\"/></v:shape>";
  const std::string button = "<v:shape id=\"_x0000_s1026\"><x:ClientData ObjectType=\"Button\"><x:FmlaMacro>[0]!Go"
                             "</x:FmlaMacro></x:ClientData></v:shape>";
  // The first round has the note alone and expects nothing kept and no warning; the second adds a
  // button, which alone makes the drawing worth keeping.
  for (const bool with_button : {false, true}) {
    SCOPED_TRACE(with_button);
    Pkg p = workbook({{"S", ws, {{"rId1", "vmlDrawing", "../drawings/vmlDrawing1.vml"}}}});
    p.defaults["vml"] = ct_vml;
    p.add("xl/drawings/vmlDrawing1.vml", "<xml>" + note + (with_button ? button : std::string()) + "</xml>");
    auto r = read_xlsx(p.zip());
    ASSERT_TRUE(r);
    const auto& w = r->second.warnings();
    const std::string shown = "sheet \"S\": embedded objects and form controls are not shown; they are kept for saving";
    EXPECT_EQ(std::count(w.begin(), w.end(), shown), with_button ? 1 : 0);
    ASSERT_EQ(static_cast<bool>(r->first.sheet(0).kept), with_button);
    if (!with_button) continue;
    ASSERT_TRUE(r->first.sheet(0).kept->vml);
    // The note is cut out of the kept bytes and the button stays byte for byte. If the note were
    // left in, it could be written twice, here and by the note writer.
    EXPECT_EQ(*r->first.sheet(0).kept->vml->bytes, "<xml>" + button + "</xml>");
    auto saved = write_xlsx(r->first, XlsxKind::Workbook);
    ASSERT_TRUE(saved);
    const Opened o = open(*saved);
    // The name of the saved drawing depends on whether the sheet was read with comments: the
    // button joins the drawing written for the notes if there are any, and otherwise gets a kept
    // drawing of its own. The test asks the model which of the two applies.
    const bool notes = !r->first.sheet(0).comments.empty();
    const std::string name = notes ? "xl/drawings/vmlDrawing1.vml" : "xl/drawings/kept1.vml";
    ASSERT_TRUE(o.parts.contains(name));
    EXPECT_NE(o.parts.at(name).find(button), std::string::npos);
  }
}

TEST(KeptRead, NotesDrawnWithOtherShapesAreLeftToTheNoteWriterToo) {
  // A note may be drawn as a rectangle rather than a shape: it goes like any note, and the
  // button beside it stays.
  const std::string ws = "<worksheet xmlns=\"" + std::string(test::ns_main) + "\" xmlns:r=\"" + ns_r +
                         "\"><sheetData/><legacyDrawing r:id=\"rId1\"/></worksheet>";
  const std::string button = "<v:shape id=\"_x0000_s1026\"><x:ClientData ObjectType=\"Button\"/></v:shape>";
  Pkg p = workbook({{"S", ws, {{"rId1", "vmlDrawing", "../drawings/vmlDrawing1.vml"}}}});
  p.defaults["vml"] = ct_vml;
  p.add("xl/drawings/vmlDrawing1.vml", "<xml><v:rect o:spid=\"_x0000_s1025\"><x:ClientData ObjectType=\"Note\"/></v:rect>" +
                                        button + "</xml>");
  auto r = read_xlsx(p.zip());
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->first.sheet(0).kept);
  ASSERT_TRUE(r->first.sheet(0).kept->vml);
  // The rectangle is gone although it has no id attribute and carries its shape number in o:spid.
  EXPECT_EQ(*r->first.sheet(0).kept->vml->bytes, "<xml>" + button + "</xml>");
  EXPECT_EQ(r->second.warnings(), (std::vector<std::string>{
                                      "sheet \"S\": embedded objects and form controls are not shown; they are kept for saving"}));
}

TEST(KeptRead, PartNamesWithColonsOrControlCharactersAreDropped) {
  // The second name is split in two literals because a hex escape takes in as many hex digits as
  // follow: in one literal the e of em1 would become part of the escape.
  for (const std::string target : {"../customXml/it:em1.xml", "../customXml/it\x01" "em1.xml"}) {
    SCOPED_TRACE(target);
    Pkg p = workbook({{"S", plain_sheet(), {}}}, {{"rIdX", "customXml", target}});
    // substr(3) cuts the "../", since the target is relative to xl/ and add() takes names from the
    // package root.
    p.add(target.substr(3), "<a/>");
    auto r = read_xlsx(p.zip());
    ASSERT_TRUE(r);
    EXPECT_EQ(r->second.warnings(), (std::vector<std::string>{"customXml part " + target.substr(3) +
                                                              " was dropped: a part has an unusable name"}));
    EXPECT_FALSE(r->first.kept);
  }
}

// A part that declares entities, or points at an outside definition, in a <!DOCTYPE> is never kept,
// whichever part of a closure holds it, so a saved file cannot carry an entity bomb or an outside
// fetch to the next program that reads it; a bare declaration, or one that is only text, is kept.
TEST(KeptRead, PartsDeclaringEntitiesAreNotKept) {
  // A small bomb: a is 8 characters and b names it three times, so &b; stands for 24. Its XML
  // declaration is the first 21 characters, which one case below cuts off with substr(21) to put
  // long_prolog() in front, as such a declaration may stand only at the very start.
  const std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]><r>&b;</r>";
  // UTF-16 in little-endian order: the two bytes of the mark, then each ASCII character followed
  // by a zero byte. A search for "<!DOCTYPE" in the raw bytes finds nothing here, so the part has
  // to be decoded before it is judged.
  std::string utf16 = "\xFF\xFE";
  for (char c : std::string("<!DOCTYPE r[<!ENTITY a \"x\">]><r>&a;</r>")) utf16 += std::string{c, '\0'};
  const struct {
    std::string item;   // customXml/item1.xml
    std::string props;  // customXml/itemProps1.xml, which the item reaches
    bool kept;
  } cases[] = {
      {bomb, "<p/>", false},
      {"<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r/>", "<p/>", false},
      {"<!-- note -->\n<!DOCTYPE r PUBLIC \"-//x//y\" \"http://example.invalid/r.dtd\"><r/>", "<p/>", false},
      {utf16, "<p/>", false},
      {"<i/>", bomb, false},
      {test::long_prolog() + bomb.substr(21), "<p/>", false},
      {"<?xml version=\"1.0\"?>" + test::long_prolog() + "<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><r>&x;</r>", "<p/>", false},
      {"<?xml version=\"1.0\"?><!DOCTYPE r><r/>", "<p/>", true},
      {"<r><![CDATA[<!DOCTYPE r [<!ENTITY a \"x\">]>]]></r>", "<p/>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.item + " | " + c.props);
    Pkg p = workbook({{"S", plain_sheet(), {}}}, {{"rIdX", "customXml", "../customXml/item1.xml"}});
    p.add("customXml/item1.xml", c.item);
    p.add("customXml/_rels/item1.xml.rels", rels({{"rId1", "customXmlProps", "itemProps1.xml"}}));
    p.add("customXml/itemProps1.xml", c.props);
    auto r = read_xlsx(p.zip());
    ASSERT_TRUE(r);
    // An ASSERT rather than an EXPECT, because the checks below branch on c.kept and make sense
    // only if the reader agreed.
    ASSERT_EQ(static_cast<bool>(r->first.kept), c.kept);
    auto saved = write_xlsx(r->first, XlsxKind::Workbook);
    ASSERT_TRUE(saved);
    const Opened o = open(*saved);
    if (c.kept) {
      EXPECT_TRUE(r->second.warnings().empty());
      // A kept part comes back with the same bytes, its bare <!DOCTYPE> or CDATA text included.
      EXPECT_EQ(o.parts.at("customXml/item1.xml"), c.item);
      continue;
    }
    // The warning names two parts: the item the workbook relates, and after the colon the one that
    // holds the declaration. They differ in the single case where the properties part carries the
    // bomb; even there the whole closure is dropped.
    const std::string part = c.props == bomb ? "customXml/itemProps1.xml" : "customXml/item1.xml";
    EXPECT_EQ(r->second.warnings(),
              (std::vector<std::string>{"customXml part customXml/item1.xml was dropped: " + part +
                                        " declares XML entities or an outside definition in a <!DOCTYPE>"}));
    EXPECT_FALSE(o.parts.contains("customXml/item1.xml"));
    // The search goes through all saved parts, in case the text was carried along under another
    // name.
    for (const auto& [name, text] : o.parts) {
      EXPECT_EQ(text.find("<!ENTITY"), std::string::npos) << name;
      EXPECT_EQ(text.find("<!DOCTYPE"), std::string::npos) << name;
    }
  }
}

// A part that refers to an entity it does not declare is no XML a saved file may carry: it is
// dropped, with the reference named; references in comments and CDATA, character references and
// the five predefined entities are no such reference.
TEST(KeptRead, PartsReferringToUndeclaredEntitiesAreNotKept) {
  const struct {
    std::string item;
    // The name expected in the warning; no value means that the part is kept. The nbsp case counts
    // as undeclared because a bare <!DOCTYPE r> declares nothing and XML predefines only amp, lt,
    // gt, quot and apos.
    std::optional<std::string> entity;
  } cases[] = {
      {"<r>&e;</r>", "e"},
      {"<r a=\"x&ext;\"/>", "ext"},
      {"<?xml version=\"1.0\"?>" + test::long_prolog() + "<!DOCTYPE r><r>&nbsp;</r>", "nbsp"},
      {"<r a=\"&amp;&lt;&#10;\">&gt;&quot;&apos;&#x41;<!-- &e; --><![CDATA[&e;]]><?pi &e;?></r>", std::nullopt},
      // A name of a megabyte is named by its start: the warning stays a line.
      {"<r>&" + std::string(std::size_t{1} << 20, 'n') + ";</r>", std::string(64, 'n') + "\u2026"},
  };
  for (const auto& c : cases) {
    // Cut to 80 characters because one case is over a megabyte long and would fill the log on a
    // failure.
    SCOPED_TRACE(c.item.substr(0, 80));
    Pkg p = workbook({{"S", plain_sheet(), {}}}, {{"rIdX", "customXml", "../customXml/item1.xml"}});
    p.add("customXml/item1.xml", c.item);
    auto r = read_xlsx(p.zip());
    ASSERT_TRUE(r);
    auto saved = write_xlsx(r->first, XlsxKind::Workbook);
    ASSERT_TRUE(saved);
    const Opened o = open(*saved);
    if (!c.entity) {
      EXPECT_TRUE(r->second.warnings().empty()) << testing::PrintToString(r->second.warnings());
      EXPECT_EQ(o.parts.at("customXml/item1.xml"), c.item);
      continue;
    }
    // item1.xml appears twice by design: first as the part the workbook relates, then as the part
    // at fault, which here are the same. For the long name &*c.entity is 64 letters and an
    // ellipsis, not the 1,048,576 letters of the input.
    EXPECT_EQ(r->second.warnings(),
              (std::vector<std::string>{"customXml part customXml/item1.xml was dropped: customXml/item1.xml refers to "
                                        "the XML entity &" + *c.entity + ";, which it does not declare"}));
    EXPECT_FALSE(o.parts.contains("customXml/item1.xml"));
  }
}

TEST(KeptRead, ExternalReferenceToAnotherKindDropsAllLinks) {
  // The second externalReference names rIdX, a relationship that exists but is of kind customXml.
  // That one wrong reference costs the good one too: the list is kept whole or not at all.
  Pkg p = workbook({{"S", plain_sheet(), {}}},
                   {{"rIdE", "externalLink", "externalLinks/externalLink1.xml"}, {"rIdX", "customXml", "../customXml/i.xml"}},
                   "<externalReferences><externalReference r:id=\"rIdE\"/><externalReference r:id=\"rIdX\"/></externalReferences>");
  p.add("xl/externalLinks/externalLink1.xml", "<externalLink/>");
  p.add("customXml/i.xml", "<i/>");
  auto r = read_xlsx(p.zip());
  ASSERT_TRUE(r);
  EXPECT_EQ(r->second.warnings(),
            (std::vector<std::string>{"links to external workbooks were dropped: a link has no part"}));
  ASSERT_TRUE(r->first.kept);
  // No reference list is left, and the part count below shows that externalLink1.xml went with it.
  EXPECT_FALSE(r->first.kept->external_references);
  ASSERT_EQ(r->first.kept->parts.size(), 1u);  // the custom XML item still stays
}

// The closure copier on its own, with budgets lowered to reach them.
struct Keeping : ::testing::Test {
  std::string bytes;  // the package reads from these
  // Both are optional because they can be made only once a package is open. Members are destroyed
  // in reverse order, so the reader goes before the context, and the context before the bytes.
  std::optional<read::Ctx> ctx;
  std::optional<KeptReader> reader;
  // Inside the fixture's tests this hides the open() of the kept_fixture helpers. It returns void
  // because the ASSERT macros need that.
  void open(const Pkg& p) {
    bytes = p.zip();
    auto pkg = Package::open(bytes);
    ASSERT_TRUE(pkg);
    // The context has to be filled first: the package is moved into it, and the reader is then
    // made from the context's package rather than from the emptied local one.
    ctx.emplace(std::move(*pkg));
    reader.emplace(ctx->pkg);
  }
  // The target is a full name from the package root such as "customXml/a.xml", already resolved,
  // unlike the relative targets given to rels().
  static KeptRel rel(std::string id, std::string kind, std::string target) {
    return KeptRel{std::move(id), office + kind, std::move(target), false};
  }
};

// Each part holds 10 bytes, so the byte budgets can be followed by hand: a leads to b, and c
// stands alone.
TEST_F(Keeping, PartAndByteBudgets) {
  Pkg p = workbook({{"S", plain_sheet(), {}}});
  p.add("customXml/a.xml", "0123456789");
  p.add("customXml/_rels/a.xml.rels", rels({{"rId1", "x", "b.xml"}}));
  p.add("customXml/b.xml", "0123456789");
  p.add("customXml/c.xml", "0123456789");
  open(p);
  ASSERT_TRUE(reader->enabled());
  EXPECT_EQ(reader->part_budget(), 4096u);
  // The default is 256 MiB: 256 * 1024 * 1024 = 268,435,456.
  EXPECT_EQ(reader->byte_budget(), 268'435'456u);
  {
    // Bytes come first, then parts: 1,000 bytes and 2 parts. Keeping a and b uses both parts and
    // 20 bytes, which leaves 0 and 980.
    reader->set_budgets(1000, 2);
    KeptContent dest;
    KeptReader::Known known;
    ASSERT_TRUE(reader->keep(*ctx, dest, {rel("r1", "customXml", "customXml/a.xml")}, known));
    EXPECT_EQ(dest.parts.size(), 2u);
    EXPECT_EQ(reader->part_budget(), 0u);
    EXPECT_EQ(reader->byte_budget(), 980u);
    // The same destination and known set are passed again, so this also checks that a refused call
    // leaves earlier content alone: still two parts, and r2 is not added to the relationships.
    auto again = reader->keep(*ctx, dest, {rel("r2", "customXml", "customXml/c.xml")}, known);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "it has too many parts");
    EXPECT_EQ(dest.parts.size(), 2u);
    EXPECT_EQ(dest.rels.size(), 1u);
  }
  {
    // 15 bytes are enough for one part but not for two. c is walked first and takes 10, leaving 5,
    // and a then fails on its 10.
    reader->set_budgets(15, 100);
    KeptContent dest;
    KeptReader::Known known;
    auto big = reader->keep(*ctx, dest, {rel("r1", "customXml", "customXml/c.xml"), rel("r2", "customXml", "customXml/a.xml")}, known);
    ASSERT_FALSE(big);
    EXPECT_EQ(big.error(), "it is too large");
    // A call keeps all its relationships or none: c had fitted, yet it is taken back from both the
    // destination and the known set. If it stayed in known, a later call would take it as copied
    // when it is not.
    EXPECT_TRUE(dest.parts.empty());
    EXPECT_TRUE(known.empty());
    // The walk that finished before the failure stays charged.
    EXPECT_EQ(reader->byte_budget(), 5u);
    EXPECT_EQ(reader->part_budget(), 99u);
  }
}

TEST_F(Keeping, SharedPartsOncePerOwnerAndReasons) {
  Pkg p = workbook({{"S", plain_sheet(), {}}});
  p.add("customXml/a.xml", "a");
  // a has one relationship to a part and one to an outside address, and b leads to the same shared
  // part.
  p.add("customXml/_rels/a.xml.rels", rels({{"rId1", "x", "shared.xml"}, {"rId2", "hyperlink", "https://e.example", true}}));
  p.add("customXml/b.xml", "b");
  p.add("customXml/_rels/b.xml.rels", rels({{"rId1", "x", "shared.xml"}}));
  p.add("customXml/shared.xml", "s");
  p.add("customXml/noext", "n");
  p.add("customXml/c.xml", "c");
  // The part this names does not exist in the package. The expected reason further down is the
  // kind and not a missing part, so the kind is judged before the target is looked up.
  p.add("customXml/_rels/c.xml.rels", rels({{"rId1", "Comments", "../xl/comments1.xml"}}));
  open(p);
  KeptContent dest;
  KeptReader::Known known;
  ASSERT_TRUE(reader->keep(*ctx, dest, {rel("r1", "customXml", "customXml/a.xml"), rel("r2", "customXml", "customXml/b.xml"),
                                        KeptRel{"r3", office + "hyperlink", "https://x.example", true}},
                           known));
  // Three parts and not four: shared.xml is reached from a and again from b, and the known set
  // lets the second visit pass. It stands before b because each relationship is walked to its end
  // before the next one starts.
  ASSERT_EQ(dest.parts.size(), 3u);
  EXPECT_EQ(dest.parts[0].name, "customXml/a.xml");
  EXPECT_EQ(dest.parts[1].name, "customXml/shared.xml");
  EXPECT_EQ(dest.parts[2].name, "customXml/b.xml");
  // The outside link stays in the list of a's relationships although it brings no part.
  EXPECT_EQ(dest.parts[0].rels.size(), 2u);
  // No override was given for this part, so its type is the package default for the xml extension.
  EXPECT_EQ(dest.parts[0].content_type, "application/xml");
  // All three are kept, r3 too, which leads to an address and adds nothing to the parts.
  EXPECT_EQ(dest.rels.size(), 3u);
  // Another owner gets its own copy.
  KeptContent other;
  // A fresh known set is what makes this a new owner. With the first one passed in, b and shared
  // would count as copied already and be absent from the other content.
  KeptReader::Known other_known;
  ASSERT_TRUE(reader->keep(*ctx, other, {rel("r1", "customXml", "customXml/b.xml")}, other_known));
  EXPECT_EQ(other.parts.size(), 2u);

  // One relationship that must be refused and the exact reason given for it, without the name of
  // the sheet or kind that a full warning adds.
  struct Case {
    KeptRel r;
    std::string reason;
  };
  const Case cases[] = {
      // A custom XML item left untyped is typed as the format types it; a connection is not.
      {rel("r", "connections", "customXml/noext"), "customXml/noext has no content type"},
      {rel("r", "customXml", "customXml/gone.xml"), "customXml/gone.xml is missing"},
      {rel("r", "customXml", "customXml/c.xml"), "it refers to Comments"},
      {rel("r", "vmlDrawing", "customXml/c.xml"), "it refers to vmlDrawing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // A new destination and known set for each case, so a part met in an earlier case cannot
    // change the outcome.
    KeptContent d;
    KeptReader::Known k;
    auto r = reader->keep(*ctx, d, {c.r}, k);
    ASSERT_FALSE(r);
    // The reason repeats the kind as the package spells it, "Comments" with a capital, although
    // kinds are compared without regard to case. The vmlDrawing case uses the same c.xml and gets
    // its own kind as the reason, so a relationship is judged before those of its part.
    EXPECT_EQ(r.error(), c.reason);
  }
}

TEST(KeptHelpers, KindTests) {
  // The kind is the last piece of the type, compared without regard to case; the address before it
  // plays no role here, as the made-up host shows.
  const KeptRel lower_custom{"r", "http://x/customxml", "a", false};
  EXPECT_TRUE(kept::is_kind(lower_custom, {"customXml"}));
  EXPECT_TRUE(kept::rewritten(KeptRel{"r", "http://x/COMMENTS", "a", false}));
  // An external relationship leads to no part, so there is nothing for the writer to make, even
  // when its kind is one the writer makes otherwise.
  EXPECT_FALSE(kept::rewritten(KeptRel{"r", "http://x/comments", "a", true}));
  EXPECT_FALSE(kept::rewritten(lower_custom));
  // The workbook's data model is no part the writer makes: it is kept as read.
  EXPECT_FALSE(kept::rewritten(KeptRel{"r", "http://x/powerPivotData", "a", false}));
}

TEST(KeptHelpers, RelIdWalk) {
  // What counts is the namespace of an attribute and not its prefix: q is bound to the Strict
  // relationships namespace and its embed is an id, while the plain id="keep" has no namespace and
  // is none. The x attribute is there to test quoting.
  const std::string in = "<a xmlns:r=\"" + ns_r + "\" x='1\"2'><!-- c --><b r:id=\"rId1\" id=\"keep\">t &amp; u</b>"
                         "<c xmlns:q=\"http://purl.oclc.org/ooxml/officeDocument/relationships\" q:embed=\"rId2\"/></a>";
  std::vector<std::string> seen;
  // The callback notes the ids in the order of the walk and gives back each with an n in front.
  auto out = kept::map_rel_ids(in, [&](std::string_view id) -> std::optional<std::string> {
    seen.emplace_back(id);
    return "n" + std::string(id);
  });
  ASSERT_TRUE(out);
  EXPECT_EQ(seen, (std::vector<std::string>{"rId1", "rId2"}));
  // Only the two ids change in meaning. Attributes are written again between double quotes, so the
  // quote inside x turns into &quot;, while the comment and the &amp; in the text stay as they
  // were.
  EXPECT_EQ(*out, "<a xmlns:r=\"" + ns_r + "\" x=\"1&quot;2\"><!-- c --><b r:id=\"nrId1\" id=\"keep\">t &amp; u</b>"
                  "<c xmlns:q=\"http://purl.oclc.org/ooxml/officeDocument/relationships\" q:embed=\"nrId2\"/></a>");
  // One id without a new name makes the whole call fail, rather than giving back text with some
  // ids changed and others not.
  EXPECT_FALSE(kept::map_rel_ids(in, [](std::string_view) -> std::optional<std::string> { return std::nullopt; }));
  // The byte FF cannot occur in UTF-8, so this text is refused even though it has no relationship
  // id at all.
  EXPECT_FALSE(kept::map_rel_ids("<a b=\"\xFF\"/>", [](std::string_view s) { return std::string(s); }));
  std::string deep;
  // 257 start tags, each inside the one before and none closed; the call gives no result for them.
  for (int i = 0; i < 257; ++i) deep += "<a>";
  EXPECT_FALSE(kept::map_rel_ids(deep, [](std::string_view s) { return std::string(s); }));
  // This helper gets only the attribute text of a tag, with no declarations to go by, so here the
  // written r: prefix decides.
  EXPECT_EQ(kept::rel_id_attr(" orientation=\"portrait\" r:id=\"rId7\""), "rId7");
  EXPECT_FALSE(kept::rel_id_attr(" id=\"x\""));
}

TEST(KeptHelpers, StripNotesKeepsOtherShapes) {
  // A note is told by the ObjectType of its ClientData; the shape c below has no ClientData at all
  // and must therefore stay.
  const std::string note = "<v:shape id=\"a\"><x:ClientData ObjectType=\"Note\"/></v:shape>";
  const std::string ctrl = "<v:shape id=\"b\"><x:ClientData ObjectType=\"Button\"/></v:shape>";
  const std::string empty = "<v:shape id=\"c\"/>";
  const std::string text = "<xml><v:shapetype id=\"t\"/>" + note + " " + ctrl + "<v:group>" + note + empty + "</v:group></xml>";
  // The four are the note, the button, the note inside the group and the empty shape. The
  // shapetype is not counted, although its name begins with the same letters.
  EXPECT_EQ(kept::shape_spans(text).size(), 4u);
  // Only the notes go: the space that stood after the first one stays, and so does the group, with
  // its other shape still inside.
  EXPECT_EQ(kept::strip_notes(text), "<xml><v:shapetype id=\"t\"/> " + ctrl + "<v:group>" + empty + "</v:group></xml>");
  // Names are split at spaces, sX is passed over because no number follows the s, and leading
  // zeros do not count: 0002049 gives 2049.
  EXPECT_EQ(kept::shape_numbers("_x0000_s1025 _x0000_sX _x0000_s0002049"), (std::vector<std::uint64_t>{1025, 2049}));
}

// A drawing is read by the namespaces its prefixes stand for: notes are found, stripped and bound
// to their cells whatever prefixes (or default namespace) the drawing declares, and a note's shape
// is kept under the prefixes the save's drawing declares.
TEST(KeptHelpers, DrawingsAreReadByNamespace) {
  const std::string v = "urn:schemas-microsoft-com:vml", o = "urn:schemas-microsoft-com:office:office",
                    x = "urn:schemas-microsoft-com:office:excel";
  struct Case {
    const char* what;
    std::string decls;             // on the root
    // Each prefix includes its colon, so an empty one gives a plain element name when the tags are
    // put together below.
    std::string sv, so, sx;        // the prefixes written, "" for none
  } cases[] = {
      {"usual prefixes", " xmlns:v=\"" + v + "\" xmlns:o=\"" + o + "\" xmlns:x=\"" + x + "\"", "v:", "o:", "x:"},
      {"other prefixes", " xmlns:vml=\"" + v + "\" xmlns:oo=\"" + o + "\" xmlns:xvml=\"" + x + "\"", "vml:", "oo:", "xvml:"},
      {"VML as the default namespace", " xmlns=\"" + v + "\" xmlns:o=\"" + o + "\" xmlns:e=\"" + x + "\"", "", "o:", "e:"},
      {"nothing declared", "", "v:", "o:", "x:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A note drawn as a rounded rectangle, tied to row 4 and column 2, with a fill that names a
    // picture. It declares no prefixes of its own, which matters once it is cut out of the
    // drawing.
    const std::string note = "<" + c.sv + "roundrect id=\"n\" " + c.so + "spid=\"_x0000_s1025\"><" + c.sv +
                             "fill " + c.so + "relid=\"rId1\"/><" + c.sx + "ClientData ObjectType=\"Note\"><" + c.sx +
                             "Row>4</" + c.sx + "Row><" + c.sx + "Column>2</" + c.sx + "Column></" + c.sx + "ClientData></" +
                             c.sv + "roundrect>";
    const std::string button = "<" + c.sv + "shape id=\"b\"><" + c.sx + "ClientData ObjectType=\"Button\"/></" + c.sv + "shape>";
    // A shape of another namespace is no VML shape, whatever its local name.
    const std::string foreign = "<w:shape xmlns:w=\"urn:other\"><" + c.sx + "ClientData ObjectType=\"Note\"/></w:shape>";
    const std::string text = "<xml" + c.decls + ">" + note + button + (c.sv.empty() ? "" : foreign) + "</xml>";
    // The names are read once from the whole drawing and passed on, because the declarations sit
    // on its root and the note taken out below no longer shows what its prefixes stand for.
    const auto names = kept::VmlNames::of(text);
    const auto spans = kept::note_spans(text, names);
    // The foreign shape also holds a ClientData marked Note, so matching by local name alone would
    // give two spans here, in the cases that include it.
    ASSERT_EQ(spans.size(), 1u);
    // A span is a pair of offsets, the start and one past the end, and it covers the element from
    // its start tag through its end tag.
    EXPECT_EQ(text.substr(spans[0].first, spans[0].second - spans[0].first), note);
    EXPECT_EQ(kept::shape_spans(text).size(), 1u);  // the button: a note drawn as a rectangle is no v:shape
    EXPECT_EQ(kept::strip_notes(text), "<xml" + c.decls + ">" + button + (c.sv.empty() ? "" : foreign) + "</xml>");
    const auto cell = kept::note_cell(note, names);
    ASSERT_TRUE(cell);
    // The row and column come back as the numbers written in the drawing, with no shift.
    EXPECT_EQ(cell->row, 4u);
    EXPECT_EQ(cell->col, 2u);
    // All four ways of writing the note give this same text. In the default namespace case an
    // element without a prefix gains v:, so the note can go into a drawing that binds only the
    // usual prefixes.
    EXPECT_EQ(kept::with_usual_prefixes(note, names),
              "<v:roundrect id=\"n\" o:spid=\"_x0000_s1025\"><v:fill o:relid=\"rId1\"/>"
              "<x:ClientData ObjectType=\"Note\"><x:Row>4</x:Row><x:Column>2</x:Column></x:ClientData></v:roundrect>");
    EXPECT_EQ(kept::rel_ids(kept::with_usual_prefixes(note, names)), std::vector<std::string>{"rId1"});
  }
  // A prefix of another namespace inside a kept shape comes with its declaration.
  const std::string text = "<xml xmlns:v=\"" + v + "\" xmlns:w=\"urn:other\"><v:shape id=\"n\" w:mark=\"1\"/></xml>";
  // The declaration of w is taken from the drawing's root and put right after the element name.
  // None is added for v, which the drawing that receives the shape declares itself.
  EXPECT_EQ(kept::with_usual_prefixes("<v:shape id=\"n\" w:mark=\"1\"/>", kept::VmlNames::of(text)),
            "<v:shape xmlns:w=\"urn:other\" id=\"n\" w:mark=\"1\"/>");
  // A drawing takes the usual prefixes on its root where it does not bind them, and refuses
  // where it binds one of them to another namespace.
  EXPECT_EQ(kept::declaring_usual_prefixes("<xml xmlns:vv=\"" + v + "\"><vv:shape/></xml>"),
            "<xml xmlns:v=\"" + v + "\" xmlns:o=\"" + o + "\" xmlns:x=\"" + x + "\" xmlns:vv=\"" + v + "\"><vv:shape/></xml>");
  // With all three bound already the text comes back unchanged; a second xmlns:v in the same tag
  // would not be well-formed XML.
  EXPECT_EQ(kept::declaring_usual_prefixes("<xml xmlns:v=\"" + v + "\" xmlns:o=\"" + o + "\" xmlns:x=\"" + x + "\"/>"),
            "<xml xmlns:v=\"" + v + "\" xmlns:o=\"" + o + "\" xmlns:x=\"" + x + "\"/>");
  EXPECT_FALSE(kept::declaring_usual_prefixes("<xml xmlns:x=\"urn:other\"/>"));
}

// The relationship ids a note's shape names, read from its tags as text: VML repeats attributes,
// quotes with apostrophes, and may hold anything in its text.
TEST(KeptHelpers, RelationshipIdsOfAShape) {
  struct Case {
    const char* what;
    std::string shape;
    // Each id once, in the order of first appearance: rId2 comes before rId1 in the picture data
    // case, and the fill that repeats rId1 three times gives it once.
    std::vector<std::string> ids;
    std::string renamed;  // rId1 -> rId9, rId2 -> rId8
  };
  // An id is a relid or id attribute with a prefix, whichever prefix that is. A plain id or relid,
  // r:ids and text between tags do not count, and a > inside quotes does not end the tag. A tag
  // cut short gives no ids and is left as it is.
  const Case cases[] = {
      {"a fill naming its picture three times", "<v:fill o:relid=\"rId1\" o:relid=\"rId1\" o:relid='rId1'/>", {"rId1"},
       "<v:fill o:relid=\"rId9\" o:relid=\"rId9\" o:relid='rId9'/>"},
      {"picture data and another prefix", "<v:imagedata r:id=\"rId2\" x:relid = \"rId1\" o:title=\"a>b\"/>",
       {"rId2", "rId1"}, "<v:imagedata r:id=\"rId8\" x:relid = \"rId9\" o:title=\"a>b\"/>"},
      {"text and other attributes are not ids",
       "<v:shape id=\"rId1\" style='x'><div>o:relid=\"rId2\"</div><v:fill relid=\"rId1\" r:ids=\"rId2\"/></v:shape>", {},
       "<v:shape id=\"rId1\" style='x'><div>o:relid=\"rId2\"</div><v:fill relid=\"rId1\" r:ids=\"rId2\"/></v:shape>"},
      {"cut short", "<v:fill o:relid=\"rId1", {}, "<v:fill o:relid=\"rId1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(kept::rel_ids(c.shape), c.ids);
    // Every repeat of an id is renamed, also where rel_ids lists it once, and quotes and spaces
    // around the value stay as written, as in x:relid = "rId9".
    EXPECT_EQ(kept::with_rel_ids(c.shape, {{"rId1", "rId9"}, {"rId2", "rId8"}}), c.renamed);
  }
}

}  // namespace
}  // namespace quorvane

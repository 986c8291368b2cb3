// Content a save writes in another form, or that says nothing, is no drop: cell metadata no cell
// names, a relationship that no part can name, an empty part, a second relationship to the same
// picture, a merge of one cell, a relationship no element names, a link to nowhere, a link's
// relationship to a place written as the place; and parts are found as the reader finds them.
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
  // The part holds a record: an empty one would say nothing whoever named it.
  Extra x{.book_rels = {{"rId5", office_rels + "/sheetMetadata", "metadata.xml"}},
          .parts = {{"xl/metadata.xml", "<metadata xmlns=\"" + dropped_books::main_ns +
                                            "\"><cellMetadata count=\"1\"><bk><rc t=\"1\" v=\"0\"/></bk>"
                                            "</cellMetadata></metadata>"}}};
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
  // With both, it counts (named by a link of the sheet: one that no element names leads nowhere).
  const std::string named = book({.sheet_tail = "<hyperlinks><hyperlink ref=\"A1\" r:id=\"rId1\"/></hyperlinks>",
                                  .parts = {{"xl/worksheets/_rels/sheet1.xml.rels",
                                             dropped_books::rels_part({{"rId1", office_rels + "/hyperlink", "http://x/"}})}}});
  EXPECT_EQ(kinds(dropped_kinds(named, book({}), {})),
            (std::vector<std::string>{"rel:hyperlink 1→0", "sheet:hyperlinks 1→0"}));
}

// A part that holds nothing (a root without children, text or attributes that say anything) is no
// content; the same part holding something is.
TEST(CheckKindsForms, AnEmptyPartIsNoContent) {
  const std::string person_type = "http://schemas.microsoft.com/office/2017/10/relationships/person";
  const std::string threaded = "http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments";
  struct Case {
    std::string name, part;
    std::vector<std::string> dropped;
  };
  const std::vector<Case> cases = {
      {"empty person list", "<personList xmlns=\"" + threaded + "\" xmlns:x=\"" + dropped_books::main_ns + "\"/>", {}},
      {"open and closed", "<?xml version=\"1.0\"?>\n<personList xmlns=\"" + threaded + "\">\n  </personList>", {}},
      {"a default attribute", "<personList xmlns=\"" + threaded + "\" count=\"0\"/>", {}},
      {"one person",
       "<personList xmlns=\"" + threaded + "\"><person displayName=\"A\" id=\"{1}\" userId=\"a\" providerId=\"None\"/>"
       "</personList>",
       {"rel:person 1→0"}},
      {"an attribute that says something", "<personList xmlns=\"" + threaded + "\" v=\"2\"/>", {"rel:person 1→0"}},
  };
  for (const Case& c : cases) {
    const std::string source = book({.book_rels = {{"rId5", person_type, "persons/person.xml"}},
                                     .parts = {{"xl/persons/person.xml", c.part}}});
    EXPECT_EQ(kinds(dropped_kinds(source, book({}), {})), c.dropped) << c.name;
  }
}

// Elements whose attributes say only what a reader assumes without them are no content; one
// attribute that says otherwise makes them content.
TEST(CheckKindsForms, DefaultsAloneAreNoContent) {
  struct Case {
    std::string tail;
    std::vector<std::string> dropped;
  };
  const std::vector<Case> cases = {
      {"<sheetPr><outlinePr summaryBelow=\"1\" summaryRight=\"true\" showOutlineSymbols=\"1\"/><pageSetUpPr/></sheetPr>", {}},
      {"<sheetPr><outlinePr summaryBelow=\"0\"/></sheetPr>", {"sheet:sheetPr 1→0"}},
      {"<printOptions gridLinesSet=\"1\" headings=\"0\"/>", {}},
      {"<printOptions headings=\"1\"/>", {"sheet:printOptions 1→0"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kinds(dropped_kinds(book({.sheet_tail = c.tail}), book({}), {})), c.dropped) << c.tail;
  const std::string view = "<bookViews><workbookView visibility=\"visible\" showSheetTabs=\"1\" "
                           "showHorizontalScroll=\"1\" showVerticalScroll=\"1\" autoFilterDateGrouping=\"1\"/></bookViews>";
  EXPECT_EQ(kinds(dropped_kinds(book({.names = view}), book({}), {})), std::vector<std::string>{});
}

// A drawing whose two pictures show the same bytes through two relationships: a save stores the
// image once, with one relationship, and loses nothing. Two different images are two.
TEST(CheckKindsForms, PicturesOfOneImageCountOnce) {
  const std::string drawing_ns = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
  const auto drawn = [&](const std::vector<std::pair<std::string, std::string>>& images) {
    std::vector<dropped_books::Rel> rels;
    std::vector<std::pair<std::string, std::string>> parts;
    std::string anchors;
    for (std::size_t i = 0; i < images.size(); ++i) {
      const std::string id = "rId" + std::to_string(i + 1);
      rels.push_back({id, office_rels + "/image", "../media/" + images[i].first});
      parts.emplace_back("xl/media/" + images[i].first, images[i].second);
      anchors += "<xdr:oneCellAnchor/>";
    }
    parts.emplace_back("xl/worksheets/_rels/sheet1.xml.rels",
                       dropped_books::rels_part({{"rId1", office_rels + "/drawing", "../drawings/drawing1.xml"}}));
    parts.emplace_back("xl/drawings/drawing1.xml", "<xdr:wsDr xmlns:xdr=\"" + drawing_ns + "\">" + anchors + "</xdr:wsDr>");
    parts.emplace_back("xl/drawings/_rels/drawing1.xml.rels", dropped_books::rels_part(rels));
    return book({.parts = parts});
  };
  const std::string stored_once = drawn({{"image1.png", "PNG-A"}});
  EXPECT_EQ(kinds(dropped_kinds(drawn({{"image1.png", "PNG-A"}, {"image2.png", "PNG-A"}}), stored_once, {})),
            std::vector<std::string>{});
  EXPECT_EQ(kinds(dropped_kinds(drawn({{"image1.png", "PNG-A"}, {"image2.png", "PNG-B"}}), stored_once, {})),
            std::vector<std::string>{"rel:image 2→1"});
}

// Targets written with backslashes name the same parts; a sheet listed without a relationship id
// is found by its place among the worksheet parts, so that what its save drops is listed.
TEST(CheckKindsForms, PartsFoundAsTheReaderFindsThem) {
  const std::string drawing_ns = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";
  const std::pair<std::string, std::string> drawing{
      "xl/drawings/drawing1.xml", "<xdr:wsDr xmlns:xdr=\"" + drawing_ns + "\"><xdr:oneCellAnchor/></xdr:wsDr>"};
  const std::string backslashed =
      book({.sheet_tail = "<drawing r:id=\"rId1\"/>",
            .parts = {{"xl/worksheets/_rels/sheet1.xml.rels",
                       dropped_books::rels_part({{"rId1", office_rels + "/drawing", "..\\drawings\\drawing1.xml"}})},
                      drawing}});
  EXPECT_EQ(kinds(dropped_kinds(backslashed, book({}), {})), std::vector<std::string>{"rel:drawing 1→0"});

  const std::string types = "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                            "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/"
                            "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
                            "<Override PartName=\"/xl/worksheets/sheet2.xml\" ContentType=\"application/"
                            "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>";
  const auto with_second = [&](const std::string& sheet_element, const std::string& tail) {
    return book({.sheets = sheet_element,
                 .book_rels = {{"rId2", office_rels + "/worksheet", "worksheets/sheet2.xml"}},
                 .parts = {{"[Content_Types].xml", types},
                           {"xl/worksheets/sheet2.xml", "<worksheet xmlns=\"" + dropped_books::main_ns +
                                                            "\"><sheetData/>" + tail + "</worksheet>"}}});
  };
  const std::string protection = "<sheetProtection sheet=\"1\"/>";
  EXPECT_EQ(kinds(dropped_kinds(with_second("<sheet name=\"T\" sheetId=\"2\"/>", protection),
                                with_second("<sheet name=\"T\" sheetId=\"2\" r:id=\"rId2\"/>", ""), {})),
            std::vector<std::string>{"sheet:sheetProtection 1→0"});
}

// What holds nothing is no drop: a merge of one cell, a relationship of the sheet that only an
// element reaches and no element names, a link that leads nowhere and shows no screen tip. The
// same holding something is.
TEST(CheckKindsForms, WhatHoldsNothingIsNoDrop) {
  const std::string r = " xmlns:r=\"" + office_rels + "\"";
  const auto sheet_rels = [](std::vector<dropped_books::Rel> rels) {
    return std::pair<std::string, std::string>("xl/worksheets/_rels/sheet1.xml.rels", dropped_books::rels_part(rels));
  };
  const auto printer = sheet_rels({{"rId1", office_rels + "/printerSettings", "../printerSettings/p1.bin"}});
  const std::pair<std::string, std::string> printer_part{"xl/printerSettings/p1.bin", std::string("DEVMODE\0", 8)};
  const auto picture = sheet_rels({{"rId1", office_rels + "/image", "../media/image1.png"}});
  const std::pair<std::string, std::string> picture_part{"xl/media/image1.png", "PNG"};
  struct Case {
    std::string label;
    Extra source;
    std::vector<std::string> dropped;
  };
  const std::vector<Case> cases = {
      {"merges of one cell",
       {.sheet_tail = "<mergeCells count=\"2\"><mergeCell ref=\"A1\"/><mergeCell ref=\"B2:B2\"/></mergeCells>"},
       {}},
      {"a merge of two cells",
       {.sheet_tail = "<mergeCells count=\"2\"><mergeCell ref=\"A1\"/><mergeCell ref=\"B2:C2\"/></mergeCells>"},
       {"sheet:mergeCells 1→0"}},
      {"printer settings no element names", {.parts = {printer, printer_part}}, {}},
      {"printer settings the page setup names",
       {.sheet_tail = "<pageSetup r:id=\"rId1\"" + r + "/>", .parts = {printer, printer_part}},
       {"rel:printerSettings 1→0", "sheet:pageSetup 1→0"}},
      {"a picture no element names", {.parts = {picture, picture_part}}, {}},
      {"the sheet's background picture",
       {.sheet_tail = "<picture r:id=\"rId1\"" + r + "/>", .parts = {picture, picture_part}},
       {"rel:image 1→0", "sheet:picture 1→0"}},
      {"a link no element names", {.parts = {sheet_rels({{"rId1", office_rels + "/hyperlink", "http://x/"}})}}, {}},
      {"links to nowhere",
       {.sheet_tail = "<hyperlinks" + r + "><hyperlink ref=\"A1\"/><hyperlink ref=\"A2\" r:id=\"rId1\"/><hyperlink "
                      "ref=\"A3\" r:id=\"rId9\"/><hyperlink ref=\"A4\" location=\"#\" display=\"here\"/></hyperlinks>",
        .parts = {sheet_rels({{"rId1", office_rels + "/hyperlink", ""}})}},
       {}},
      {"a link showing a screen tip", {.sheet_tail = "<hyperlinks><hyperlink ref=\"A1\" tooltip=\"Totals\"/></hyperlinks>"},
       {"sheet:hyperlinks 1→0"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(kinds(dropped_kinds(book(c.source), book({}), {})), c.dropped) << c.label;
}

// A link whose relationship leads to a place in the workbook ("#Sheet2!B3") is kept when the save
// writes it as that place on its cell, without a relationship; written on another cell or to
// another place, it is not.
TEST(CheckKindsForms, ALinkToAPlaceWrittenAsThePlaceIsKept) {
  const std::string r = " xmlns:r=\"" + office_rels + "\"";
  const auto links = [&](const std::string& inner, std::vector<dropped_books::Rel> rels) {
    return book({.sheet_tail = "<hyperlinks" + r + ">" + inner + "</hyperlinks>",
                 .parts = {{"xl/worksheets/_rels/sheet1.xml.rels", dropped_books::rels_part(rels)}}});
  };
  const std::string hyperlink = office_rels + "/hyperlink";
  const std::string source =
      links("<hyperlink ref=\"A3:B3\" r:id=\"rId1\"/><hyperlink ref=\"A4\" r:id=\"rId2\"/>",
            {{"rId1", hyperlink, "#Sheet2!B3"}, {"rId2", hyperlink, "http://x/"}});
  const std::string address = "<hyperlink ref=\"A4\" r:id=\"rId1\"/>";
  const std::vector<dropped_books::Rel> written_rels{{"rId1", hyperlink, "http://x/"}};
  EXPECT_EQ(kinds(dropped_kinds(source, links("<hyperlink ref=\"A3\" location=\"Sheet2!B3\"/><hyperlink ref=\"B3\" "
                                               "location=\"Sheet2!B3\"/>" + address, written_rels), {})),
            std::vector<std::string>{});
  EXPECT_EQ(kinds(dropped_kinds(source, links("<hyperlink ref=\"A5\" location=\"Sheet2!B3\"/>" + address, written_rels), {})),
            std::vector<std::string>{"rel:hyperlink 2→1"});
  EXPECT_EQ(kinds(dropped_kinds(source, links("<hyperlink ref=\"A3\" location=\"Sheet2!C9\"/>" + address, written_rels), {})),
            std::vector<std::string>{"rel:hyperlink 2→1"});
  EXPECT_EQ(kinds(dropped_kinds(source, links(address, written_rels), {})), std::vector<std::string>{"rel:hyperlink 2→1"});
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::check

// The built program on workbooks holding kinds of content a plain save once lost without a word
// (tests/cli/fixtures/kept_untold, made by make_books.py there): the rich values behind errors the
// cell format cannot hold, a pivot cache no PivotTable uses, a data model, custom XML items the
// package left untyped, a chart's style and colour parts, a sheet's second drawing, core
// properties, a print area of #N/A and an equation in a text box. `convert`, `run` (through an
// edit) and the MCP server keep each as read, and `check` lists no untold drop.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "formats/ns_well_formed.h"
#include "formats/package/package.h"
#include "formats/test_files.h"
#include "json/json_reader.h"
#include "program.h"

namespace quorvane::cli {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using testing::Outcome;
using testing::run_program;

std::string fixture(const std::string& name) {
  return std::string(QV_SOURCE_DIR) + "/tests/cli/fixtures/kept_untold/" + name;
}

std::string bytes_of(Package& pkg, const std::string& part) {
  auto text = pkg.read(part);
  return text && *text ? **text : std::string("(missing)");
}

// One fixture and, by saved part, the texts the part holds once saved.
struct Case {
  std::string file;
  std::map<std::string, std::vector<std::string>> holds;
};

const std::string office_2017 = "http://schemas.microsoft.com/office/2017/06/relationships";

std::vector<Case> cases() {
  return {
      // The spill error keeps what its rich value said of it (the spill range, why it is blocked),
      // the empty array's #CALC! its own.
      {"rich_errors.xlsx",
       {{"xl/worksheets/sheet1.xml",
         {"<c r=\"A1\" cm=\"1\" t=\"e\" vm=\"1\"><f t=\"array\" ref=\"A1\">_xlfn.SEQUENCE(3)</f><v>#VALUE!</v></c>",
          "<c r=\"C1\" cm=\"1\" t=\"e\" vm=\"2\">"}},
        {"xl/richData/rdrichvalue.xml", {"<rv s=\"0\"><v>0</v><v>8</v><v>2</v><v>1</v></rv><rv s=\"1\"><v>13</v><v>1</v></rv>"}},
        {"xl/richData/rdrichvaluestructure.xml",
         {"<s t=\"_error\"><k n=\"colOffset\" t=\"i\"/><k n=\"errorType\" t=\"i\"/><k n=\"rwOffset\" t=\"i\"/><k "
          "n=\"subType\" t=\"i\"/></s><s t=\"_error\"><k n=\"errorType\" t=\"i\"/><k n=\"subType\" t=\"i\"/></s>"}},
        {"xl/metadata.xml", {"<valueMetadata count=\"2\"><bk><rc t=\"2\" v=\"0\"/></bk><bk><rc t=\"2\" v=\"1\"/></bk>"}},
        {"xl/_rels/workbook.xml.rels", {office_2017 + "/rdRichValue\"", office_2017 + "/rdRichValueStructure\""}}}},
      // Listed again, with its connection, under the number the save gives it.
      {"olap_cache.xlsx",
       {{"xl/workbook.xml", {"<pivotCaches><pivotCache cacheId=\"1\" r:id=\""}},
        {"xl/pivotCache/pivotCacheDefinition1.xml",
         {"<cacheSource type=\"external\" connectionId=\"1\"/>", "<cacheHierarchy uniqueName=\"[Measures].[Amount]\""}},
        {"xl/connections.xml", {"<olapPr sendLocale=\"1\" rowDrillCount=\"1000\"/>"}}}},
      // Under the name its readers look for, with the list of its tables.
      {"power_pivot.xlsx",
       {{"xl/model/item.data", {"STREAM_STORAGE_SIGNATURE_"}},
        {"xl/_rels/workbook.xml.rels",
         {"Type=\"http://schemas.microsoft.com/office/2007/relationships/powerPivotData\" Target=\"/xl/model/item.data\""}},
        {"xl/workbook.xml", {"<x15:modelTable id=\"Sales_1\" name=\"Sales\" connection=\"ThisWorkbookDataModel\"/>"}},
        {"[Content_Types].xml", {"<Override PartName=\"/xl/model/item.data\""}}}},
      // Typed as the format types them, from the package and from the workbook.
      {"custom_xml_signed.xlsx",
       {{"customXml/item1.xml", {"<Owner xmlns=\"urn:example:library\">Lee</Owner>"}},
        {"customXml/item2.xml", {"signer=\"Lee\""}},
        {"customXml/itemProps2.xml", {"urn:example:signature-settings"}},
        {"[Content_Types].xml",
         {"<Override PartName=\"/customXml/item1.xml\" ContentType=\"application/xml\"/>",
          "<Override PartName=\"/customXml/itemProps2.xml\" "
          "ContentType=\"application/vnd.openxmlformats-officedocument.customXmlProperties+xml\"/>"}},
        {"_rels/.rels", {"relationships/customXml\" Target=\"/customXml/item2.xml\""}}}},
      // The first chart goes back whole; the second, which cannot, is written from the model with
      // the style and colour parts it was read with.
      {"chart_styles.xlsx",
       {{"xl/charts/_rels/chart1.xml.rels", {"relationships/chartStyle\"", "relationships/chartColorStyle\""}},
        {"xl/charts/_rels/chart2.xml.rels", {"relationships/chartStyle\"", "relationships/chartColorStyle\""}},
        {"xl/charts/kept3.xml", {"id=\"202\""}},
        {"xl/charts/kept4.xml", {"id=\"11\""}},
        {"[Content_Types].xml", {"ContentType=\"application/vnd.ms-office.chartstyle+xml\""}}}},
      // One drawing holding the three pictures of both; the red one in one part.
      {"two_drawings.xlsx",
       {{"xl/drawings/drawing1.xml", {"name=\"Picture 1\"", "<xdr:col>6</xdr:col>", "<xdr:row>10</xdr:row>"}},
        {"xl/drawings/_rels/drawing1.xml.rels", {"Id=\"rId2\""}}}},
      {"core_props.xlsx",
       {{"docProps/core.xml",
         {"<dc:title>Budget</dc:title><dc:creator>Lee</dc:creator><cp:lastModifiedBy>Kim</cp:lastModifiedBy>",
          "<cp:category>Finance</cp:category><cp:contentStatus>Final</cp:contentStatus><cp:revision>7</cp:revision>",
          "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2023-01-02T08:00:00Z</dcterms:created>"}}}},
      {"print_area_na.xlsx",
       {{"xl/workbook.xml", {"<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">#N/A</definedName>"}}}},
      // The math and the text box of the readers without it, both.
      {"equation_box.xlsx",
       {{"xl/drawings/drawing1.xml",
         {"<mc:Choice xmlns:a14=\"http://schemas.microsoft.com/office/drawing/2010/main\" Requires=\"a14\">",
          "<a14:m><m:oMathPara", "<mc:Fallback>", "<a:t>E=mc^2</a:t>"}}}},
  };
}

void expect_holds(const std::string& saved, const Case& c) {
  auto back = Package::open(saved);
  ASSERT_TRUE(back);
  for (const auto& [part, texts] : c.holds) {
    const std::string text = bytes_of(*back, part);
    for (const std::string& t : texts) EXPECT_NE(text.find(t), std::string::npos) << part << ": " << text;
  }
}

TEST(KeptUntoldProgram, APlainSaveKeepsWhatEachFixtureHolds) {
  test::TempDir dir;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.file);
    const std::string out = dir.file("saved.xlsx");
    const Outcome o = run_program({"convert", fixture(c.file), out});
    ASSERT_EQ(o.status, 0) << o.err;
    // Nothing is lost, so nothing is told.
    EXPECT_EQ(o.err.find("Warning:"), std::string::npos) << o.err;
    const std::string saved = test::read_file(out);
    EXPECT_EQ(test::ns_faults(saved), (std::map<std::string, std::string>{}));
    expect_holds(saved, c);
  }
}

// Through an edit that names none of them (a value typed far off), each stays; saved again, the
// copy keeps it too.
TEST(KeptUntoldProgram, AnEditAndASecondSaveKeepThem) {
  test::TempDir dir;
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.file);
    const std::string once = dir.file("once.xlsx"), twice = dir.file("twice.xlsx");
    Outcome o = run_program({"run", "--in", fixture(c.file), "--out", once, "--quiet", "--cmd",
                             R"(cell.set={"cell":"K40","input":"7"})"});
    ASSERT_EQ(o.status, 0) << o.err;
    expect_holds(test::read_file(once), c);
    o = run_program({"convert", once, twice});
    ASSERT_EQ(o.status, 0) << o.err;
    expect_holds(test::read_file(twice), c);
  }
}

TEST(KeptUntoldProgram, CheckListsNoUntoldDrop) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.file);
    const Outcome r = run_program({"check", "--json", fixture(c.file)});
    EXPECT_EQ(r.status, 0) << r.out;
    const auto doc = parse_json(r.out);
    ASSERT_TRUE(doc) << r.out << r.err;
    const Json& rt = *doc->get("files")->as_array()->at(0).get("roundTrip");
    EXPECT_TRUE(rt.get("dropped")->as_array()->empty()) << rt.dump();
    EXPECT_TRUE(rt.get("differing")->as_array()->empty()) << rt.dump();
  }
}

// Set by a command, a property the model holds is written over the part as read, the others stay;
// a print area set replaces the #N/A, and one cleared leaves none.
TEST(KeptUntoldProgram, CommandsWriteOverWhatIsKept) {
  test::TempDir dir;
  const std::string out = dir.file("set.xlsx");
  Outcome o = run_program({"run", "--in", fixture("core_props.xlsx"), "--out", out, "--quiet", "--cmd",
                           R"(file.properties={"title":"Plan & forecast","author":"","subject":"Q3"})"});
  ASSERT_EQ(o.status, 0) << o.err;
  std::string core = test::read_file(out);
  {
    auto back = Package::open(core);
    ASSERT_TRUE(back);
    core = bytes_of(*back, "docProps/core.xml");
  }
  EXPECT_NE(core.find("<dc:title>Plan &amp; forecast</dc:title>"), std::string::npos) << core;
  EXPECT_EQ(core.find("<dc:creator>"), std::string::npos) << core;
  EXPECT_NE(core.find("<dc:subject xmlns:dc=\"http://purl.org/dc/elements/1.1/\">Q3</dc:subject>"), std::string::npos)
      << core;
  EXPECT_NE(core.find("<cp:category>Finance</cp:category>"), std::string::npos) << core;
  EXPECT_NE(core.find("<cp:lastModifiedBy>Kim</cp:lastModifiedBy>"), std::string::npos) << core;

  const auto names_after = [&](const std::string& cmd) {
    const Outcome r = run_program({"run", "--in", fixture("print_area_na.xlsx"), "--out", out, "--quiet", "--cmd", cmd});
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string saved = test::read_file(out);
    auto back = Package::open(saved);
    return back ? bytes_of(*back, "xl/workbook.xml") : std::string();
  };
  std::string book = names_after(R"(pageLayout.printArea={"range":"A1:B2"})");
  EXPECT_NE(book.find("<definedName name=\"_xlnm.Print_Area\" localSheetId=\"0\">S!$A$1:$B$2</definedName>"),
            std::string::npos)
      << book;
  EXPECT_EQ(book.find("#N/A"), std::string::npos) << book;
  book = names_after(R"(pageLayout.printArea={"clear":true})");
  EXPECT_EQ(book.find("Print_Area"), std::string::npos) << book;
}

// An error's details go back with its cell while it stays where it was read; moved by an edit, the
// cell is written with the error's type alone, as a spill error made here is.
TEST(KeptUntoldProgram, AnErrorMovedOrMadeHereKeepsItsKind) {
  test::TempDir dir;
  const std::string out = dir.file("errors.xlsx");
  Outcome o = run_program({"run", "--in", fixture("rich_errors.xlsx"), "--out", out, "--quiet", "--cmd",
                           R"(home.insertRows={"rows":"1:1"})"});
  ASSERT_EQ(o.status, 0) << o.err;
  std::string saved = test::read_file(out);
  auto back = Package::open(saved);
  ASSERT_TRUE(back);
  EXPECT_NE(bytes_of(*back, "xl/worksheets/sheet1.xml").find("<c r=\"A2\" cm=\"1\" t=\"e\" vm=\"1\">"), std::string::npos)
      << bytes_of(*back, "xl/worksheets/sheet1.xml");
  EXPECT_NE(bytes_of(*back, "xl/richData/rdrichvalue.xml").find("<rv s=\"0\"><v>8</v></rv><rv s=\"0\"><v>13</v></rv>"),
            std::string::npos)
      << bytes_of(*back, "xl/richData/rdrichvalue.xml");
  o = run_program({"run", "--out", out, "--quiet", "--cmd", R"j(cell.set={"cell":"A1","input":"=SEQUENCE(2)"})j", "--cmd",
                   R"(cell.set={"cell":"A2","input":"x"})", "--print", "A1"});
  ASSERT_EQ(o.status, 0) << o.err;
  saved = test::read_file(out);
  back = Package::open(saved);
  ASSERT_TRUE(back);
  EXPECT_NE(bytes_of(*back, "xl/worksheets/sheet1.xml").find("t=\"e\" vm=\"1\">"), std::string::npos);
  EXPECT_NE(bytes_of(*back, "xl/richData/rdrichvaluestructure.xml").find("<s t=\"_error\"><k n=\"errorType\" t=\"i\"/></s>"),
            std::string::npos);
  // Read back, the cell shows the error its rich value names.
  const Outcome shown = run_program({"cat", out, "--range", "A1"});
  EXPECT_NE(shown.out.find("#SPILL!"), std::string::npos) << shown.out << shown.err;
}

// Over MCP: opened, edited and saved, each fixture keeps what it holds.
TEST(KeptUntoldProgram, OverMcpTheSaveKeepsThem) {
  test::TempDir dir;  // the server's root: every path it is given lies inside
  const auto call = [](int id, const std::string& tool, const std::string& args) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" + tool +
           R"(","arguments":)" + args + "}}\n";
  };
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.file);
    const std::string in = dir.file("in.xlsx"), out = dir.file("out.xlsx"), requests = dir.file("requests");
    test::write_file(in, test::read_file(fixture(c.file)));
    test::write_file(requests,
                     call(1, "open_workbook", R"({"path":")" + in + "\"}") +
                         call(2, "execute_command", R"({"command":"cell.set","params":{"cell":"K40","input":"7"}})") +
                         call(3, "save_workbook", R"({"path":")" + out + "\"}"));
    const auto r = testing::run_executable(
        "/bin/sh", {"-c", std::string("exec '") + QV_CLI_PATH + "' mcp --root '" + dir.path() + "' < '" + requests + "'"});
    ASSERT_EQ(r.status, 0) << r.err;
    std::size_t replies = 0;
    for (std::size_t at = 0, nl; (nl = r.out.find('\n', at)) != std::string::npos; at = nl + 1, ++replies)
      EXPECT_NE(r.out.substr(at, nl - at).find(R"("isError":false)"), std::string::npos) << r.out.substr(at, nl - at);
    EXPECT_EQ(replies, 3u) << r.out;
    expect_holds(test::read_file(out), c);
  }
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::cli

// Reading inside the budgets of the work that opens a file: a cancel, the time limit and the
// memory budget stop every reader with the budget's own message, and content that is only skipped
// or kept as bytes costs no tree.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/work_budget.h"
#include "formats/ods/ods_import.h"
#include "formats/package/zip.h"
#include "formats/read_workbook.h"
#include "formats/xls/records.h"
#include "formats/xlsb/records.h"
#include "formats/xlsx/sheets/sheet_io.h"
#include "formats/xlsx/workbook/workbook_names.h"
#include "formats/xlsx/xlsx_read.h"
#include "ods_fixture.h"
#include "rules_fixture.h"
#include "xls_fixture.h"
#include "xlsb_fixture.h"
#include "xlsx_fixture.h"

namespace quorvane {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

using test::Parts;

// For one test, the memory budget `headroom` bytes above what the process holds now.
class Headroom {
 public:
  // Measured from what is alive: the heap first gives back what it holds unused, as the budget
  // does before it refuses anything.
  explicit Headroom(std::uint64_t headroom) {
    memory_budget::release_unused();
    memory_budget::set_limit(memory_budget::in_use() + headroom);
  }
  ~Headroom() { memory_budget::set_limit(0); }
  Headroom(const Headroom&) = delete;
  Headroom& operator=(const Headroom&) = delete;
};

std::string repeat(std::string_view piece, std::size_t n) {
  std::string s;
  s.reserve(piece.size() * n);
  for (std::size_t i = 0; i < n; ++i) s += piece;
  return s;
}

// One sheet "S" with a number; `inner` goes into the workbook part after the sheet list, and
// `extra` adds parts and relationships of the sheet.
Parts workbook(const std::string& inner, const Parts& extra = {}, const std::string& sheet_tail = "",
               const std::vector<std::vector<std::string>>& sheet_rels = {}, const std::string& wb_inner = "") {
  Parts p = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>" + wb_inner + inner,
                       {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.emplace_back("xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" +
                                                 test::rel_ns + "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>7</v></c>"
                                                 "</row></sheetData>" + sheet_tail + "</worksheet>");
  if (!sheet_rels.empty()) p.emplace_back("xl/worksheets/_rels/sheet1.xml.rels", test::rels_xml(sheet_rels));
  p.insert(p.end(), extra.begin(), extra.end());
  return p;
}

// A PivotTable over S!A1:A3 whose definition holds `n` row items.
Parts pivot_with_row_items(std::size_t n) {
  const std::string cache = std::string("<pivotCacheDefinition xmlns=\"") + test::ns_main +
                            "\"><cacheSource type=\"worksheet\"><worksheetSource ref=\"A1:A3\" sheet=\"S\"/>"
                            "</cacheSource><cacheFields count=\"1\"><cacheField name=\"N\"><sharedItems/></cacheField>"
                            "</cacheFields></pivotCacheDefinition>";
  const std::string table = std::string("<pivotTableDefinition xmlns=\"") + test::ns_main +
                            "\" name=\"P\" cacheId=\"1\" dataCaption=\"Values\"><location ref=\"C1:C2\" firstHeaderRow=\"1\""
                            " firstDataRow=\"1\" firstDataCol=\"1\"/><pivotFields count=\"1\"><pivotField dataField=\"1\"/>"
                            "</pivotFields><rowItems count=\"" + std::to_string(n) + "\">" + repeat("<i><x/></i>", n) +
                            "</rowItems><dataFields count=\"1\"><dataField fld=\"0\"/></dataFields></pivotTableDefinition>";
  Parts p = workbook("", {{"xl/pivotTables/pivotTable1.xml", table},
                          {"xl/pivotTables/_rels/pivotTable1.xml.rels",
                           test::rels_xml({{"rId1", "pivotCacheDefinition", "../pivotCache/pivotCacheDefinition1.xml"}})},
                          {"xl/pivotCache/pivotCacheDefinition1.xml", cache}},
                     "", {{"rId1", "pivotTable", "../pivotTables/pivotTable1.xml"}});
  return p;
}

bool ends_with(const std::string& text, std::string_view tail) { return text.ends_with(tail); }

TEST(ReadBudget, ContentOnlySkippedCostsNoTreeAndTheRestStopsAtTheMemoryBudget) {
  constexpr std::size_t n = 2'000'000;  // as a tree, several hundred megabytes
  const std::string many = repeat("<z/>", n);
  const std::string table = std::string("<table xmlns=\"") + test::ns_main +
                            "\" id=\"1\" name=\"T\" displayName=\"T\" ref=\"A1:A2\"><tableColumns count=\"1\">"
                            "<tableColumn id=\"1\" name=\"a\"/></tableColumns>" + many + "</table>";
  struct Case {
    const char* what;
    Parts parts;
    bool opens;
  } cases[] = {
      {"the workbook's extension list", workbook("<extLst>" + many + "</extLst>"), true},
      {"an extension no reader reads, kept as bytes",
       workbook("<extLst><ext uri=\"{00000000-0000-0000-0000-000000000001}\">" + many + "</ext></extLst>"), true},
      {"a pivot definition's row items", pivot_with_row_items(n), true},
      {"a table part", workbook("", {{"xl/tables/table1.xml", table}}, "<tableParts count=\"1\"><tablePart r:id=\"rId1\"/></tableParts>",
                                {{"rId1", "table", "../tables/table1.xml"}}),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = test::zip_parts(c.parts);
    WorkBudget budget(0);
    WorkScope scope(budget);
    const Headroom room(std::uint64_t{96} << 20);
    auto r = read_xlsx(bytes);
    if (c.opens) {
      ASSERT_TRUE(r) << r.error().text();
      EXPECT_EQ(budget.stopped(), StopReason::None);
      EXPECT_EQ(r->first.sheet(0).cells.len(), 1u);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().kind, IoError::Stopped);
      EXPECT_TRUE(r.error().text().starts_with("reading stopped after ")) << r.error().text();
      EXPECT_TRUE(ends_with(r.error().text(), " MB was reached (--max-memory)")) << r.error().text();
      EXPECT_EQ(budget.stopped(), StopReason::Memory);
    }
  }
  // The pivot table itself is read, without its laid-out items.
  auto pivot = read_xlsx(test::zip_parts(pivot_with_row_items(3)));
  ASSERT_TRUE(pivot) << pivot.error().text();
  EXPECT_EQ(pivot->first.sheet(0).pivots.size(), 1u);
}

TEST(ReadBudget, AFormulaOfManyMegabytesStopsAtTheMemoryBudgetWhereverItStands) {
  // Eight million elements of an array constant: a few megabytes packed, gigabytes as a tree.
  const std::string formula = "{" + repeat("1,", 8'000'000) + "1}";
  const std::string cell = "<row r=\"2\"><c r=\"A2\"><f>" + formula + "</f><v>1</v></c></row>";
  const std::string sheet_head = std::string("<worksheet xmlns=\"") + test::ns_main + "\" xmlns:r=\"" + test::rel_ns +
                                 "\"><sheetData><row r=\"1\"><c r=\"A1\"><v>7</v></c></row>";
  const auto with_sheet = [&](const std::string& rows, const std::string& tail, const std::string& names) {
    Parts p = test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>" + names,
                         {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
    p.emplace_back("xl/worksheets/sheet1.xml", sheet_head + rows + "</sheetData>" + tail + "</worksheet>");
    return p;
  };
  const struct {
    const char* what;
    Parts parts;
  } cases[] = {
      {"a cell", with_sheet(cell, "", "")},
      {"a shared formula",
       with_sheet("<row r=\"2\"><c r=\"A2\"><f t=\"shared\" ref=\"A2:A3\" si=\"0\">" + formula +
                      "</f></c><c r=\"A3\"><f t=\"shared\" si=\"0\"/></c></row>",
                  "", "")},
      {"a defined name", with_sheet("", "", "<definedNames><definedName name=\"Big\">" + formula + "</definedName></definedNames>")},
      {"a conditional format's rule",
       with_sheet("", "<conditionalFormatting sqref=\"A1\"><cfRule type=\"expression\" priority=\"1\"><formula>" + formula +
                          "</formula></cfRule></conditionalFormatting>",
                  "")},
      {"a validation",
       with_sheet("", "<dataValidations count=\"1\"><dataValidation type=\"whole\" sqref=\"A1\"><formula1>" + formula +
                          "</formula1></dataValidation></dataValidations>",
                  "")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bytes = test::zip_parts(c.parts);
    WorkBudget budget(0);
    WorkScope scope(budget);
    const Headroom room(std::uint64_t{160} << 20);
    auto r = read_xlsx(bytes);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, IoError::Stopped);
    EXPECT_TRUE(ends_with(r.error().text(), " MB was reached (--max-memory)")) << r.error().text();
    EXPECT_EQ(budget.stopped(), StopReason::Memory);
  }
}

// A part read whole (the styles part, say) is held at its size, and counted when it is read; what
// the tree read builds from a token of it is counted as it is added, whatever kind of token it is:
// an entity reference no reader knows (kept as written), an attribute value kept raw for the
// reference in it, a text, a CDATA section.
TEST(ReadBudget, ALongTokenOfAPartReadWholeStopsAtTheMemoryBudget) {
  const std::size_t n = std::size_t{40} << 20;
  const std::string many(n, 'a');
  const struct {
    const char* what;
    std::string part;
  } cases[] = {
      {"an unknown entity reference", "<styleSheet><x>&" + many + ";</x></styleSheet>"},
      {"an attribute value holding one",
       "<styleSheet><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"" + many + "&e;\"/></numFmts></styleSheet>"},
      {"a text", "<styleSheet><x>" + many + "</x></styleSheet>"},
      {"a CDATA section", "<styleSheet><x><![CDATA[" + many + "]]></x></styleSheet>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorkBudget budget(0);
    WorkScope scope(budget);
    const Headroom room(n / 2);
    auto r = xml::parse(c.part);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().kind, IoError::Stopped) << r.error().text();
    EXPECT_TRUE(ends_with(r.error().text(), " MB was reached (--max-memory)")) << r.error().text();
    EXPECT_EQ(budget.stopped(), StopReason::Memory);
  }
}

TEST(ReadBudget, ACancelStopsEveryReader) {
  namespace biff = test::biff;
  constexpr std::uint32_t rows = 10'000;  // more steps than the countdown between two checks
  std::string xls_cells, xlsb_cells, ods_rows, xlsx_rows;
  for (std::uint32_t r = 0; r < rows; ++r) {
    xls_cells += biff::number(static_cast<std::uint16_t>(r), 0, 15, r);
    xlsb_cells += xlsb_test::row(r) + xlsb_test::real(0, r);
    ods_rows += "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1\"/></table:table-row>";
    xlsx_rows += "<row r=\"" + std::to_string(r + 1) + "\"><c><v>1</v></c></row>";
  }
  struct Case {
    const char* what;
    std::string name;
    std::string bytes;
  } cases[] = {
      {"xlsx", "a.xlsx", test::zip_parts(test::book("<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                                                    {{"rId1", "worksheet", "worksheets/sheet1.xml"}}))},
      {"xls", "a.xls", biff::one_sheet(xls_cells)},
      {"xlsb", "a.xlsb", xlsb_test::one_sheet(xlsb_cells)},
      {"ods", "a.ods", test::ods_package(test::ods_content(test::ods_table(ods_rows)))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(read_workbook(c.bytes, c.name, std::nullopt));
    WorkBudget budget(0);
    budget.cancel();
    WorkScope scope(budget);
    auto r = read_workbook(c.bytes, c.name, std::nullopt);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().cause, IoError::Stopped);
    EXPECT_TRUE(ends_with(r.error().text, "s: the request was cancelled")) << r.error().text;
  }

  // The record and markup loops look at the budget themselves, not only the package reads.
  WorkBudget budget(0);
  budget.cancel();
  WorkScope scope(budget);
  const std::string xls_stream = biff::stream(biff::default_xfs(), {{"S", xls_cells}});
  xls::Records xls_records(xls_stream, 0);
  xls::Record record;
  xls::IoResult<bool> more = true;
  while (more && *more) more = xls_records.next_record(record);
  ASSERT_FALSE(more);
  EXPECT_EQ(more.error().kind, IoError::Stopped);

  ReadReport report;
  const std::string part = repeat(xlsb_test::real(0, 1), rows);
  xlsb::Records xlsb_records(part, report);
  Result<std::optional<xlsb::Record>, IoError> next = std::optional<xlsb::Record>();
  do next = xlsb_records.next();
  while (next && *next);
  ASSERT_FALSE(next);
  EXPECT_EQ(next.error().kind, IoError::Stopped);

  ods::Import import;
  auto parsed = import.parse(test::ods_content(test::ods_table(ods_rows)));
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().kind, IoError::Stopped);
}

TEST(ReadBudget, TheClockStopsATreeRead) {
  const std::string doc = "<r>" + repeat("<e a=\"1\"/>", 100'000) + "</r>";
  WorkBudget budget(1e-9);
  WorkScope scope(budget);
  auto r = xml::parse(doc);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, IoError::Stopped);
  EXPECT_TRUE(ends_with(r.error().text(), "s: it reached its time limit of 0.0 s (--max-seconds)")) << r.error().text();
}

// The phases that apply a worksheet's elements after its rows (rules, validations, merged ranges,
// links) and the workbook's names look at the budget as they go, weighed by the formulas they
// read: a stop met there ends the read with the budget's message, the rest passed over.
TEST(ReadBudget, ThePhasesAfterTheRowsStopAtTheBudget) {
  constexpr int n = 3'000;  // far more steps than one look takes
  std::string refs;
  for (int i = 1; i <= 100; ++i) refs += (i > 1 ? "+A" : "A") + std::to_string(i);
  std::string rules, validations, merges, links, names;
  for (int i = 0; i < n; ++i) {
    const std::string cell = "B" + std::to_string(i + 1);
    rules += "<conditionalFormatting sqref=\"" + cell + "\"><cfRule type=\"expression\" priority=\"" +
             std::to_string(i + 1) + "\"><formula>" + refs + "</formula></cfRule></conditionalFormatting>";
    validations += "<dataValidation type=\"custom\" sqref=\"" + cell + "\"><formula1>" + refs + "</formula1></dataValidation>";
    names += "<definedName name=\"n" + std::to_string(i) + "\">S!" + refs + "</definedName>";
  }
  for (int i = 0; i < 10 * n; ++i) {
    const std::string row = std::to_string(i + 1);
    merges += "<mergeCell ref=\"C" + row + ":D" + row + "\"/>";
    links += "<hyperlink ref=\"E" + row + "\" location=\"S!A1\"/>";
  }
  const struct {
    const char* what;
    std::string tail;
    std::size_t (*read)(const Sheet&);
    std::size_t all;
  } cases[] = {
      {"rules", rules, [](const Sheet& s) { return s.cond_formats.size(); }, n},
      {"validations", "<dataValidations>" + validations + "</dataValidations>",
       [](const Sheet& s) { return s.validations.size(); }, n},
      {"merged ranges", "<mergeCells>" + merges + "</mergeCells>", [](const Sheet& s) { return s.merges.size(); }, 10 * n},
      {"links", "<hyperlinks>" + links + "</hyperlinks>", [](const Sheet& s) { return s.hyperlinks.size(); }, 10 * n},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const El root = test::parse_el(std::string("<worksheet xmlns=\"") + test::ns_main + "\">" + c.tail + "</worksheet>");
    for (const bool cancelled : {true, false}) {
      test::ReadEnv env;
      Sheet sheet("S");
      read::SheetIn in{env.imp, sheet, "xl/worksheets/sheet1.xml", {}};
      WorkBudget budget(0);
      if (cancelled) budget.cancel();
      WorkScope scope(budget);
      const work::Doing doing("reading");
      read::apply_sheet_elements(in, root);
      if (!cancelled) {
        EXPECT_FALSE(in.fatal);
        EXPECT_EQ(c.read(sheet), c.all);
        continue;
      }
      ASSERT_TRUE(in.fatal);
      EXPECT_EQ(in.fatal->kind, IoError::Stopped);
      EXPECT_TRUE(in.fatal->text().starts_with("reading stopped after ")) << in.fatal->text();
      EXPECT_TRUE(ends_with(in.fatal->text(), "s: the request was cancelled")) << in.fatal->text();
      EXPECT_LT(c.read(sheet), c.all);
    }
  }

  const El book_root = test::parse_el("<workbook><definedNames>" + names + "</definedNames></workbook>");
  const std::optional<std::size_t> positions[] = {0};
  for (const bool cancelled : {true, false}) {
    Workbook book;
    WorkBudget budget(0);
    if (cancelled) budget.cancel();
    WorkScope scope(budget);
    read_defined_names(book_root, positions, book);
    EXPECT_EQ(budget.stopped(), cancelled ? StopReason::Cancelled : StopReason::None);
    if (cancelled) EXPECT_LT(book.names.size(), std::size_t{n});
    else EXPECT_EQ(book.names.size(), std::size_t{n});
  }
}

// Slices asked for before the stop, by the test below.
int slices_left = 0;
bool stop_after_slices() { return slices_left-- <= 0; }

TEST(ReadBudget, APartReadWholeCanBeStoppedBetweenSlices) {
  // Larger than the first room a read reserves, so it is inflated in slices.
  const std::string text(3 * ZipReader::inflate_slice + 5, 'a');
  const std::string bytes = test::zip_parts({{"big.xml", text}});
  auto zip = ZipReader::open(bytes, Package::max_entries);
  ASSERT_TRUE(zip);
  auto data = zip->open_entry(0);
  ASSERT_TRUE(data);
  struct Case {
    const char* what;
    int slices;  // allowed before the stop; -1: never stopped
    bool (*stop)();
  } cases[] = {
      {"no stop", -1, nullptr},
      {"a stop that never comes", 1000, stop_after_slices},
      {"stopped before the first slice", 0, stop_after_slices},
      {"stopped after two slices", 2, stop_after_slices},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    slices_left = c.slices;
    auto r = zip->inflate(0, *data, text.size() + 1, Package::max_reserve, c.stop);
    if (c.slices < 0 || c.slices == 1000) {
      ASSERT_TRUE(r) << r.error();
      EXPECT_TRUE(*r == text);
    } else {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error(), ZipReader::stopped_text);
    }
  }
}

TEST(ReadBudget, APartReadWholeAsksForItsRoomFirst) {
  const std::string bytes = test::zip_parts({{"big.xml", std::string(std::size_t{64} << 20, ' ')}});
  auto pkg = Package::open(bytes);
  ASSERT_TRUE(pkg);
  const Headroom room(std::uint64_t{16} << 20);
  auto r = pkg->read("big.xml");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().kind, IoError::Stopped);
  EXPECT_TRUE(r.error().text().starts_with("the memory budget of ")) << r.error().text();
  EXPECT_EQ(pkg->total(), 0u);
}

}  // namespace
}  // namespace quorvane

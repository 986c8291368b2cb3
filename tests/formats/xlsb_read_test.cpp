// Reading small built XLSB workbooks: structure, values, skipped content and refusals.
#include "formats/xlsb/xlsb.h"

#include <gtest/gtest.h>

#include "formats/sniff.h"
#include "xlsb_fixture.h"

namespace quorvane {
namespace {

using namespace xlsb_test;
using namespace std::string_literals;

// Whole workbooks are built in memory, read through read_xlsb and compared with the values,
// warnings or error text expected. Most tests describe a workbook with a BookSpec and let the
// fixture write the package; the tests of the workbook part itself write the package by hand. The
// accepting tests come mainly first and show what is kept, skipped or warned about. The refusing
// ones are tables in which the full message is compared, so each case also fixes which check
// speaks first. The last test covers telling such files from XLSX.
constexpr std::string_view data_only =
    "XLSB data-only import: formulas become their saved results and will not recalculate. Formatting, charts, "
    "images, macros and other features are not imported; dates, currency and percentages may display as numbers. "
    "Save a new .xlsx file; XLSB saving is not supported.";

// Returns "(read)" for a workbook that was accepted, so a refusal table that meets one shows it as
// a mismatch.
std::string error_text(const std::string& bytes) {
  auto r = read_xlsb(bytes);
  return r ? std::string("(read)") : r.error().text();
}

TEST(XlsbRead, ValuesOfEveryCellKind) {
  // Columns must rise within a row, so each cell here takes the next one. In an RK number bit 1
  // marks an integer and bit 0 a division by 100: 1234 with both set is 12.34.
  std::string data = row(0) + rk(0, (1234u << 2) | 3) + real(1, -2.5) + text(2, "plain") + shared(3, 1) +
                     rec(4, cell_at(4).u8(1)) + rec(3, cell_at(5).u8(0x2A)) + formula_number(6, 3) + blank(7);
  // Formula records start with the saved result, and formula_tail adds what follows it. The import
  // keeps the result.
  Fields s = cell_at(8).str("formula text");
  data += rec(8, formula_tail(s));
  Fields e = cell_at(9).u8(0x07);
  data += rec(11, formula_tail(e));
  // Flag 1 announces formatting runs after the text: a count of one and then its four bytes. They
  // must be read past, although only the text is kept.
  data += rec(62, cell_at(10).u8(1).str("rich").u32(1).u32(0));
  // Rows may leave gaps, as from 0 to 5 here, but may not go back.
  data += row(5) + rk(0, 0x3FF00000) + shared(1, 1);  // the upper 30 bits of 1.0
  BookSpec b{.sheets = {{.name = "Values", .part = sheet_part(data)}}, .sst = sst_part(2, {"zero", "one"})};
  auto r = read_xlsb(book(b));
  ASSERT_TRUE(r) << r.error().text();
  const Workbook& wb = r->first;
  ASSERT_EQ(wb.sheets.size(), 1u);
  const Sheet& sh = *wb.sheets[0];
  EXPECT_EQ(sh.name, "Values");
  // A missing cell reads as empty, so a comparison fails with a value shown instead of following a
  // null pointer.
  auto at = [&](std::uint32_t row, std::uint32_t col) {
    const Cell* c = sh.cells.get(row, col);
    return c ? c->value : Value::empty();
  };
  EXPECT_EQ(at(0, 0), Value::number(12.34));
  EXPECT_EQ(at(0, 1), Value::number(-2.5));
  EXPECT_EQ(at(0, 2), Value::text("plain"));
  EXPECT_EQ(at(0, 3), Value::text("one"));
  EXPECT_EQ(at(0, 4), Value::boolean(true));
  EXPECT_EQ(at(0, 5), Value::error(CellError::NA));
  EXPECT_EQ(at(0, 6), Value::number(3));
  EXPECT_EQ(at(0, 8), Value::text("formula text"));
  EXPECT_EQ(at(0, 9), Value::error(CellError::Div0));
  EXPECT_EQ(at(0, 10), Value::text("rich"));
  EXPECT_EQ(at(5, 0), Value::number(1));
  // Row 0 has columns 0 to 10 without the blank in 7, which is ten cells, and row 5 adds two. The
  // blank is not stored.
  EXPECT_EQ(sh.cells.len(), 12u);
  // Imported cells carry neither formula nor style, whatever record they came from.
  sh.cells.for_each([](CellRef, const Cell& c) {
    EXPECT_FALSE(c.formula);
    EXPECT_EQ(c.style, 0u);
  });
  // Cells that refer to one shared string hold one text between them.
  EXPECT_EQ(sh.cells.get(0, 3)->value.text_ptr(), sh.cells.get(5, 1)->value.text_ptr());
  // Dropped formulas are covered by the general notice and add no warning of their own.
  EXPECT_EQ(r->second.warnings(), std::vector<std::string>{std::string(data_only)});
}

TEST(XlsbRead, RkNumbers) {
  // The upper 30 bits are a signed integer when bit 1 is set: 0xFFFFFFFE shifted right by two is
  // -1, and 0x1FFFFFFF = 536870911 is the largest value. Otherwise they are the top of a double,
  // so 0x3FF00000 is 1, and with bit 0 set it is 0.01.
  struct Case {
    std::uint32_t rk;
    double want;
  } cases[] = {
      {(1234u << 2) | 3, 12.34}, {(1234u << 2) | 2, 1234},        {0xFFFFFFFEu, -1},
      {0x3FF00000u, 1},          {0x3FF00000u | 1, 0.01},         {(0x1FFFFFFFu << 2) | 2, 536870911},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rk);
    auto r = read_xlsb(one_sheet(row(0) + rk(0, c.rk)));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->first.sheets[0]->cells.get(0, 0)->value, Value::number(c.want));
  }
  // An exponent of all ones with no fraction is infinity, which must not reach a cell.
  EXPECT_EQ(error_text(one_sheet(row(0) + rk(0, 0x7FF00000u))),
            "the file is not a valid spreadsheet: XLSB: nonfinite RK number");
  EXPECT_EQ(error_text(one_sheet(row(0) + real(0, std::numeric_limits<double>::infinity()))),
            "the file is not a valid spreadsheet: XLSB: nonfinite numeric value");
}

TEST(XlsbRead, SheetsVisibilityAndSkippedKinds) {
  const std::string cell = sheet_part(row(0) + rk(0, (7u << 2) | 2));
  // Skipped and kept sheets alternate, so the test also shows that the kept ones close up to
  // indexes 0 and 1 with their own visibility.
  BookSpec b{.sheets = {{.name = "First", .visibility = 1, .part = cell},
                        {.name = "Chart", .kind = "chartsheet"},
                        {.name = "Second", .visibility = 2, .part = cell},
                        {.name = "Module", .visibility = 2, .kind = "module"}}};
  auto r = read_xlsb(book(b));
  ASSERT_TRUE(r) << r.error().text();
  const Workbook& wb = r->first;
  ASSERT_EQ(wb.sheets.size(), 2u);
  EXPECT_EQ(wb.sheets[0]->name, "First");
  EXPECT_EQ(wb.sheets[1]->name, "Second");
  EXPECT_EQ(wb.sheets[0]->visibility, Visibility::Hidden);
  EXPECT_EQ(wb.sheets[1]->visibility, Visibility::VeryHidden);
  EXPECT_EQ(wb.active_sheet, 0u);  // none is visible
  // Modules have a warning apart from other skipped sheets, and each comes once.
  EXPECT_EQ(r->second.warnings(), (std::vector<std::string>{std::string(data_only),
                                                            "XLSB non-worksheet sheets were skipped.",
                                                            "XLSB module sheets were skipped."}));

  // A visible worksheet now takes the chart's place between the two hidden ones, so the active
  // sheet moves to the first visible one, index 1.
  b.sheets[1] = {.name = "Shown", .part = cell};
  auto shown = read_xlsb(book(b));
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->first.active_sheet, 1u);
}

TEST(XlsbRead, DateSystem) {
  // Only bit 0 chooses the 1904 system; 0x20 is set alone and with it to show that another bit has
  // no effect.
  for (const std::uint32_t flags : {0u, 1u, 0x20u, 0x21u}) {
    SCOPED_TRACE(flags);
    BookSpec b{.sheets = {{.name = "S", .part = sheet_part("")}}, .wb_flags = flags};
    auto r = read_xlsb(book(b));
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->first.date_system, (flags & 1) ? DateSystem::D1904 : DateSystem::D1900);
  }
}

TEST(XlsbRead, MergedRanges) {
  // Arguments are first row, last row, first column, last column. Three of the five are invalid:
  // one ends before it starts, one reaches column 16384 and one row 1048576, each one past the
  // last index. The single-cell range at the end is valid.
  const std::string merges = merge(0, 1, 0, 2) + merge(5, 4, 0, 0) + merge(0, 0, 3, 16'384) + merge(2, 1'048'576, 0, 0) +
                             merge(7, 7, 1, 1);
  auto r = read_xlsb(one_sheet(row(0) + rk(0, 2), merges));
  ASSERT_TRUE(r) << r.error().text();
  const auto& got = r->first.sheets[0]->merges;
  EXPECT_EQ(got, (std::vector<RangeRef>{RangeRef(0, 0, 1, 2), RangeRef(7, 1, 7, 1)}));
  // Three ranges were skipped under one warning.
  EXPECT_EQ(r->second.warnings().back(), "Invalid XLSB merged ranges were skipped.");
  // Merged ranges do not create cells; only the number in A1 is stored.
  EXPECT_EQ(r->first.sheets[0]->cells.len(), 1u);
}

TEST(XlsbRead, ExtensionBlocksAreSkipped) {
  // Cells inside either kind of block are dropped, and the row stays open across them, so the cell
  // in column 1 between the blocks still lands in row 0.
  auto r = read_xlsb(one_sheet(row(0) + future_block(rk(0, 6)) + rk(1, 10) +
                               rec(37, Fields().u16(2).u32(0).u32(0)) + rk(2, 6) + rec(38)));
  ASSERT_TRUE(r) << r.error().text();
  const Sheet& sh = *r->first.sheets[0];
  EXPECT_EQ(sh.cells.len(), 1u);
  EXPECT_TRUE(sh.cells.get(0, 1));
  EXPECT_EQ(r->second.warnings(),
            (std::vector<std::string>{std::string(data_only),
                                      "Unsupported XLSB future-record and alternate-content blocks were skipped."}));
}

TEST(XlsbRead, Refusals) {
  const std::string p = "the file is not a valid spreadsheet: XLSB: ";
  const std::string big = "the file is too large: ";
  BookSpec xlsx_main{.sheets = {{.name = "S", .part = sheet_part("")}},
                     .main_type = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"};
  // A module sheet is skipped when it is very hidden (2). With visibility 1 the same sheet is
  // refused, because it is then taken for a worksheet without a relationship.
  BookSpec module_only{.sheets = {{.name = "M", .visibility = 2, .kind = "module"}}};
  BookSpec hidden_module{.sheets = {{.name = "M", .visibility = 1, .kind = "module"}}};
  // The first argument is the announced count and the list is what the part really holds: three
  // against two here, then one against two.
  BookSpec short_sst{.sheets = {{.name = "S", .part = sheet_part("")}}, .sst = sst_part(3, {"a", "b"})};
  BookSpec long_sst{.sheets = {{.name = "S", .part = sheet_part("")}}, .sst = sst_part(1, {"a", "b"})};
  // Two strings have the indexes 0 and 1, so 2 is the first one out of range.
  BookSpec bad_index{.sheets = {{.name = "S", .part = sheet_part(row(0) + shared(0, 2))}}, .sst = sst_part(2, {"a", "b"})};
  // The names differ only in case, which counts as the same name.
  BookSpec same_names{.sheets = {{.name = "S", .part = sheet_part("")}, {.name = "s", .part = sheet_part("")}}};
  BookSpec bad_name{.sheets = {{.name = "a/b", .part = sheet_part("")}}};
  BookSpec after_book{.sheets = {{.name = "S", .part = sheet_part("")}}};
  // Most cases break one rule of order, range or length in an otherwise good sheet. Columns must
  // strictly rise, and a blank counts for that although it is not stored. Grid cases use the first
  // index past the end, 16384 for columns and 1048576 for rows. Counts such as 32768 runs come
  // without the runs, since the count itself must be refused.
  struct Case {
    const char* what;
    std::string bytes;
    std::string want;
  } cases[] = {
      {"XLSX main part", book(xlsx_main), p + "wrong or missing content type for xl/workbook.bin"},
      {"only a module sheet", book(module_only), p + "no supported worksheets"},
      {"module sheet not very hidden", book(hidden_module), p + "worksheet relationship is null"},
      {"repeated column", one_sheet(row(0) + rk(3, 2) + rk(3, 2)), p + "column is out of bounds or unordered"},
      {"column after a blank", one_sheet(row(0) + blank(4) + rk(2, 2)), p + "column is out of bounds or unordered"},
      {"column past the grid", one_sheet(row(0) + rk(16'384, 2)), p + "column is out of bounds or unordered"},
      {"rows out of order", one_sheet(row(4) + row(3)), p + "row is out of bounds or unordered"},
      {"row past the grid", one_sheet(row(1'048'576)), p + "row is out of bounds or unordered"},
      {"cell before a row", one_sheet(rk(0, 2)), p + "cell before row header"},
      {"cell outside the data", one_sheet("", row(0)), p + "row outside worksheet data"},
      {"merge inside the data", one_sheet(merge(0, 1, 0, 1)), p + "merge inside worksheet data"},
      {"three strings announced, two held", book(short_sst), p + "shared-string count does not match records"},
      {"more strings than announced", book(long_sst), p + "too many shared-string items"},
      {"shared-string index", book(bad_index), p + "shared-string index is out of bounds"},
      {"unknown error code", one_sheet(row(0) + rec(3, cell_at(0).u8(0x08))), p + "unknown cell error code"},
      {"boolean above 1", one_sheet(row(0) + rec(4, cell_at(0).u8(2))), p + "invalid boolean value"},
      {"bytes after a cell", one_sheet(row(0) + rec(2, cell_at(0).u32(2).u8(0))), p + "unexpected bytes after record payload"},
      {"short cell", one_sheet(row(0) + rec(2, cell_at(0).u16(2))), p + "truncated record or string"},
      {"unpaired surrogate", one_sheet(row(0) + rec(6, cell_at(0).units(u"a\xD800"))), p + "invalid UTF-16 string"},
      {"lone low surrogate", one_sheet(row(0) + rec(6, cell_at(0).units(u"\xDC00"))), p + "invalid UTF-16 string"},
      {"formula without tokens", one_sheet(row(0) + rec(9, cell_at(0).f64(1).u16(0).u32(0).u32(0))),
       p + "invalid formula token length"},
      {"same sheet name", book(same_names), p + "That name is already taken. Try a different one."},
      {"forbidden sheet name", book(bad_name), p + "A sheet name can't contain any of these characters: : \\ / ? * [ ]"},
      {"text longer than its record", one_sheet(row(0) + rec(6, cell_at(0).u32(32'768))), p + "truncated record or string"},
      {"null text", one_sheet(row(0) + rec(6, cell_at(0).u32(0xFFFFFFFF))), big + "XLSB string length exceeds its limit"},
      {"nested blocks", one_sheet(future_block(rec(37, Fields().u16(0)) + rec(38))),
       p + "empty alternate-content version list"},
      {"mismatched block end", one_sheet(rec(35, Fields().u32(0)) + rec(38)), p + "mismatched extension block end"},
      {"unterminated block", book({.sheets = {{.name = "S", .part = rec(129) + rec(35, Fields().u32(0))}}}),
       p + "unterminated extension block"},
      {"65 open blocks", one_sheet([] {
         std::string nested;
         // None of the 65 blocks is closed, yet the depth is reported, because it is checked as
         // each block opens and before the missing ends can be noticed.
         for (int i = 0; i < 65; ++i) nested += rec(35, Fields().u32(0));
         return nested;
       }()),
       p + "extension blocks nested too deeply"},
      {"17 row spans", one_sheet(rec(0, Fields().u32(0).zeros(9).u32(17).zeros(17 * 8))), p + "too many row spans"},
      {"bytes after a row", one_sheet(rec(0, Fields().u32(0).zeros(9).u32(1).zeros(9))),
       p + "unexpected bytes after record payload"},
      {"rich-text runs", one_sheet(row(0) + rec(62, cell_at(0).u8(1).str("a").u32(32'768))), p + "too many rich-text runs"},
      {"phonetic runs", one_sheet(row(0) + rec(62, cell_at(0).u8(2).str("a").str("b").u32(32'768))),
       p + "too many phonetic runs"},
      {"shared strings without begin", book({.sheets = {{.name = "S", .part = sheet_part("")}}, .sst = rec(160)}),
       p + "missing shared-string begin record"},
      {"shared strings without end", book({.sheets = {{.name = "S", .part = sheet_part("")}}, .sst = rec(159, Fields().u32(0).u32(0))}),
       p + "missing shared-string end record"},
      {"other shared-string record",
       book({.sheets = {{.name = "S", .part = sheet_part("")}}, .sst = rec(159, Fields().u32(0).u32(0)) + rec(1) + rec(160)}),
       p + "unexpected shared-string record"},
      {"not a zip", "PK\x03\x04 nothing", "the file is not a valid zip package: invalid Zip archive: could not find central directory end"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_text(c.bytes), c.want);
  }
}

TEST(XlsbRead, PartEnds) {
  const std::string p = "the file is not a valid spreadsheet: XLSB: ";
  // Types 129 and 130 open and close the part, and 145 and 146 its data. Begin and end records
  // must be empty. In "\x85\x00" a second type byte is announced but is zero, which is refused as
  // a needless long form. "\x01\x05\x00" promises five bytes of payload where one is left.
  struct Case {
    const char* what;
    std::string part;
    std::string want;
  } cases[] = {
      {"record after the end", sheet_part("") + rec(0), p + "records after part end"},
      {"end with a payload", rec(129) + rec(145) + rec(146) + rec(130, "x"), p + "records after part end"},
      {"no end record", rec(129) + rec(145) + rec(146), p + "missing worksheet end record"},
      {"no begin record", rec(145) + rec(146) + rec(130), p + "missing part begin record"},
      {"begin with a payload", rec(129, "x") + rec(145) + rec(146) + rec(130), p + "missing part begin record"},
      {"no sheet data", rec(129) + rec(130), p + "incomplete worksheet data"},
      {"open sheet data", rec(129) + rec(145) + rec(130), p + "incomplete worksheet data"},
      {"second sheet data", rec(129) + rec(145) + rec(146) + rec(145) + rec(146) + rec(130), p + "duplicate worksheet data"},
      {"data end without begin", rec(129) + rec(146) + rec(130), p + "unexpected worksheet data end"},
      {"two-byte type of zero", rec(129) + "\x85\x00\x00"s, p + "invalid two-byte record type"},
      {"size past the part", rec(129) + "\x01\x05\x00"s, p + "truncated record or string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The damaged sheet sits in a complete workbook, so the error has come up through the whole
    // read.
    EXPECT_EQ(error_text(book({.sheets = {{.name = "S", .part = c.part}}})), c.want);
  }
}

TEST(XlsbRead, WorkbookPartRefusals) {
  const std::string p = "the file is not a valid spreadsheet: XLSB: ";
  BookSpec after{.sheets = {{.name = "S", .part = sheet_part("")}}};
  // Packs the given bytes as the workbook part, with a valid type and package relationship around
  // them. The workbook's own relationships are empty, so a sheet that passes every check of its
  // record still fails for lack of a relationship.
  auto with_book = [](const std::string& book) {
    ZipOut z;
    EXPECT_TRUE(z.add("[Content_Types].xml",
                      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default "
                      "Extension=\"bin\" ContentType=\"" + std::string(xlsb::ct_main) + "\"/></Types>"));
    EXPECT_TRUE(z.add("_rels/.rels",
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/officeDocument\" Target=\"xl/workbook.bin\"/></Relationships>"));
    EXPECT_TRUE(z.add("xl/workbook.bin", book));
    EXPECT_TRUE(z.add("xl/_rels/workbook.bin.rels",
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>"));
    return *z.finish();
  };
  // The fields are visibility, sheet ID, relationship ID and name, in that order.
  const std::string sheet = rec(156, Fields().u32(0).u32(1).str("rId1").str("S"));
  // Several parts simply stop after the offending record, since the refusal comes there and not at
  // the end. IDs must lie in 1 to 65535, so the cases use 0 and 65536. A name may have 31 units,
  // so 32 is one too many, and it is reported as too large rather than invalid.
  struct Case {
    const char* what;
    std::string book;
    std::string want;
  } cases[] = {
      {"no sheet list", rec(131) + rec(132), p + "incomplete worksheet list"},
      {"open sheet list", rec(131) + rec(143) + rec(132), p + "incomplete worksheet list"},
      {"two sheet lists", rec(131) + rec(143) + rec(144) + rec(143), p + "duplicate worksheet list"},
      {"list end alone", rec(131) + rec(144), p + "unexpected worksheet list end"},
      {"sheet outside the list", rec(131) + sheet, p + "worksheet outside the worksheet list"},
      {"no end record", rec(131) + rec(143) + rec(144), p + "missing workbook end record"},
      {"end record with a payload", rec(131) + rec(143) + rec(144) + rec(132, "x"), p + "records after part end"},
      {"record after the end", rec(131) + rec(143) + rec(144) + rec(132) + rec(1), p + "records after part end"},
      {"visibility 3", rec(131) + rec(143) + rec(156, Fields().u32(3).u32(1).str("r").str("S")),
       p + "invalid sheet visibility"},
      {"sheet id 0", rec(131) + rec(143) + rec(156, Fields().u32(0).u32(0).str("r").str("S")), p + "invalid worksheet ID"},
      {"sheet id 65536", rec(131) + rec(143) + rec(156, Fields().u32(0).u32(65'536).str("r").str("S")),
       p + "invalid worksheet ID"},
      {"no relationship", rec(131) + rec(143) + sheet + rec(144) + rec(132), p + "worksheet relationship is missing"},
      {"no sheet", rec(131) + rec(143) + rec(144) + rec(132), p + "no supported worksheets"},
      {"name of 32 units", rec(131) + rec(143) + rec(156, Fields().u32(0).u32(1).str("r").str(std::string(32, 'n'))),
       "the file is too large: XLSB string length exceeds its limit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(error_text(with_book(c.book)), c.want);
  }
}

// Saved files hold 6 bytes per phonetic run and a 4-byte block after the runs.
TEST(XlsbRead, RichStringsWithPhoneticText) {
  // Flags 3 mean runs and phonetic text. After the text come one 4-byte run, the phonetic string,
  // a count of 2 with 2 x 6 = 12 bytes, and the closing block of two 16-bit values.
  const std::string phonetic = cell_at(0).u8(3).str("漢字").u32(1).u32(0).str("かんじ").u32(2).zeros(12).u16(1).u16(0x35);
  // Flag 2 alone, so no run count follows the text. The phonetic string is empty with no runs, but
  // the closing block is still there.
  const std::string plain = cell_at(1).u8(2).str("x").str("").u32(0).u16(1).u16(0x35);
  // The shared string takes the same form with 3 x 6 = 18 bytes of runs. A wrong size for the runs
  // or the block would leave bytes over or run short, and both are refused.
  BookSpec b{.sheets = {{.name = "S", .part = sheet_part(row(0) + rec(62, phonetic) + rec(62, plain) + shared(2, 0))}},
             .sst = rec(159, Fields().u32(1).u32(1)) + rec(19, Fields().u8(2).str("sst").str("ph").u32(3).zeros(18).u32(0)) +
                    rec(160)};
  auto r = read_xlsb(book(b));
  ASSERT_TRUE(r) << r.error().text();
  const Sheet& sh = *r->first.sheets[0];
  // Only the base text is kept; the phonetic reading does not reach the cell.
  EXPECT_EQ(sh.cells.get(0, 0)->value, Value::text("漢字"));
  EXPECT_EQ(sh.cells.get(0, 1)->value, Value::text("x"));
  EXPECT_EQ(sh.cells.get(0, 2)->value, Value::text("sst"));
}

TEST(XlsbRead, SheetNamesCountUtf16Units) {
  std::string fifteen, sixteen;
  // This character takes two UTF-16 units and four UTF-8 bytes. Fifteen make 30 units, within the
  // limit of 31, although they are 60 bytes; sixteen make 32 and are refused.
  for (int i = 0; i < 15; ++i) fifteen += "\U0001F600";
  sixteen = fifteen + "\U0001F600";
  auto r = read_xlsb(book({.sheets = {{.name = fifteen, .part = sheet_part("")}}}));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->first.sheets[0]->name, fifteen);
  EXPECT_EQ(error_text(book({.sheets = {{.name = sixteen, .part = sheet_part("")}}})),
            "the file is too large: XLSB string length exceeds its limit");
}

TEST(XlsbDetect, MainPartContentType) {
  BookSpec b{.sheets = {{.name = "S", .part = sheet_part("")}}};
  EXPECT_TRUE(is_xlsb(book(b)));
  EXPECT_EQ(sniff(book(b)), Sniffed::Xlsb);
  // Only the main part's content type changes, and the same binary package is now taken for XLSX:
  // detection goes by that type, not by the part names or their content.
  b.main_type = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml";
  EXPECT_FALSE(is_xlsb(book(b)));
  EXPECT_EQ(sniff(book(b)), Sniffed::Xlsx);
  // Input that is empty, or just the four signature bytes of a zip, is answered with false like
  // any other file that is not XLSB.
  EXPECT_FALSE(is_xlsb(""));
  EXPECT_FALSE(is_xlsb("PK\x03\x04"));
}

}  // namespace
}  // namespace quorvane

// read_xls on small built workbooks: the globals (formats, sheet kinds, names, date system),
// cell records and their values, sizes, merges, warnings and the refusals.
#include "formats/xls/xls_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "formats/sniff.h"
#include "formats/xlsx/styles/styles_read.h"
#include "xls_fixture.h"

namespace quorvane {
namespace {

using namespace test::biff;

using Read = Result<std::pair<Workbook, ReadReport>, IoError>;

// A successful read has no error to ask for, so it yields a marker text; a test expecting a
// refusal then fails with a readable difference.
std::string error_of(const Read& r) { return r ? std::string("<opened>") : r.error().text(); }

// The reference points into the result, so the result must outlive it. Call this after asserting
// that the read succeeded; with no sheets, at() throws.
const Sheet& first(const Read& r) { return *r->first.sheets.at(0); }

// The whole text must match, so rewording a warning in the reader breaks these tests. The result
// must hold a workbook, since the report is part of it.
bool has_warning(const Read& r, std::string_view w) {
  for (const std::string& x : r->second.warnings())
    if (x == w) return true;
  return false;
}

// Each case is a complete file with its expected message. Where the file is built by the fixture's
// helpers, the container around the stream is sound, so the refusal comes from the stream's name
// or its records.
TEST(XlsRead, Refusals) {
  // This stream is readable BIFF8, so in the cases that store it under another name, the name
  // alone decides the outcome.
  const std::string ok = stream(default_xfs(), {{"Sheet1", number(0, 0, 15, 1)}});
  struct Case {
    const char* what;
    std::string file;
    std::string want;
  } cases[] = {
      {"Book stream only", file(ok, "Book"),
       "the file is not a valid spreadsheet: XLS: this is an Rediz 5.0/95 (BIFF5) workbook, which Quorvane can't "
       "open; save it in a newer format (.xlsx, or Rediz 97-2003 .xls) in Rediz and try again."},
      {"BIFF5 version", file(bof(5, 0x0500) + eof()),
       "the file is not a valid spreadsheet: XLS: this is an Rediz 5.0/95 (BIFF5) workbook, which Quorvane can't "
       "open; save it in a newer format (.xlsx, or Rediz 97-2003 .xls) in Rediz and try again."},
      {"other stream", file(ok, "WordDocument"),
       "the file is not a valid spreadsheet: XLS: the file has no Workbook stream, so it is not an Rediz workbook"},
      {"not a container", "hello", "the file is not a valid spreadsheet: XLS: damaged compound file: missing signature"},
      {"empty stream", file(""), "the file is not a valid spreadsheet: XLS: empty Workbook stream"},
      {"no BOF", file(eof()), "the file is not a valid spreadsheet: XLS: a substream does not start with a BOF record"},
      {"BIFF7", file(bof(5, 0x0700) + eof()),
       "the file is not a valid spreadsheet: XLS: unsupported BIFF version (only Rediz 97-2003 BIFF8 files are "
       "read)"},
      {"worksheet first", file(bof(0x10) + eof()),
       "the file is not a valid spreadsheet: XLS: the Workbook stream does not start with the workbook globals"},
      {"encrypted", file(stream(rec(0x002F, u16(1) + std::string(52, '\0')), {{"Sheet1", ""}})),
       "the file is encrypted: this .xls workbook is password-protected. Quorvane can't open encrypted .xls "
       "files; remove the password in Rediz and try again."},
      {"duplicate sheet names", file(stream(default_xfs(), {{"Data", ""}, {"data", ""}})),
       "the file is not a valid spreadsheet: XLS: "},
      {"no worksheet", file(stream(default_xfs(), {{"Chart1", "", 2}})),
       "the file is not a valid spreadsheet: XLS: the workbook has no worksheets Quorvane can read"},
      // The globals' last record, cut short, leaves no sheet to read.
      {"truncated record", file(bof(5) + u16(0x0085) + u16(40) + "short"),
       "the file is not a valid spreadsheet: XLS: the workbook has no worksheets Quorvane can read"},
      {"too many shared strings", file(stream(rec(0x00FC, u32(0) + u32(4'000'001)), {{"S", ""}})),
       "the file is too large: XLS: too many shared strings"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string got = error_of(read_xls(c.file));
    // Just the beginning is compared, which lets a case give a prefix when the end of the message
    // is made elsewhere.
    EXPECT_EQ(got.substr(0, c.want.size()), c.want);
    // The duplicate name case lists the common prefix alone, so this makes sure that a reason
    // follows it.
    if (std::string(c.what) == "duplicate sheet names") EXPECT_GT(got.size(), c.want.size());
  }
  // The sniffer still calls a Book-only file a legacy workbook.
  EXPECT_EQ(sniff(file(ok, "Book")), Sniffed::Xls);
  // Two sheets at one position.
  std::string twice = bof(5) + default_xfs();
  const std::string sheet = bof(0x10) + eof();
  const std::uint32_t pos = static_cast<std::uint32_t>(twice.size() + 2 * (4 + 12) + 4);
  // The records are written by hand because stream() gives every sheet a position of its own, and
  // here both must carry the same one.
  for (const char* n : {"A", "B"}) twice += rec(0x0085, u32(pos) + u8(0) + u8(0) + u8(1) + u8(0) + n);
  twice += eof() + sheet;
  EXPECT_EQ(error_of(read_xls(file(twice))),
            "the file is not a valid spreadsheet: XLS: two sheets point at the same substream");
}

// Damage that other readers open through: the last record cut short by the end of the stream
// (the cells before it are read, the record's own as far as it goes), and a sheet whose substream
// lacks its BOF but goes on as a worksheet. A substream that starts with anything else is refused.
TEST(XlsRead, DamagedSheetsThatOpen) {
  // A NUMBER record takes 18 bytes, 4 of header and 14 of body, and the sheet ends with a 4-byte
  // EOF; the cuts below are counted back from the end with these sizes.
  const std::string whole = stream(default_xfs(), {{"Sheet1", number(0, 0, 15, 1) + number(1, 0, 15, 2)}});
  // No EOF, and the last NUMBER record holds 8 of its 14 bytes.
  const std::string cut = whole.substr(0, whole.size() - eof().size() - 6);
  auto r = read_xls(file(cut));
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(first(r).value(0, 0), Value::number(1));
  // The 8 bytes left hold the row, column, format and two bytes of the double. No value can be
  // made from that, so no cell appears, not even an empty one.
  EXPECT_EQ(first(r).cell(1, 0), nullptr);
  EXPECT_TRUE(has_warning(r, "Sheet 'Sheet1' ends inside a record (the file is cut short); the cells before it were read."));
  // Cut inside the last record's header.
  auto header = read_xls(file(whole.substr(0, whole.size() - eof().size() - 16)));
  // Taking 16 of the record's 18 bytes leaves its type without its length, and the outcome is the
  // same warning as for a cut body.
  ASSERT_TRUE(header) << header.error().text();
  EXPECT_EQ(first(header).value(0, 0), Value::number(1));
  EXPECT_TRUE(has_warning(header, "Sheet 'Sheet1' ends inside a record (the file is cut short); the cells before it were read."));

  // The sheet's BOF replaced by a record of the same length: an INDEX goes on as a worksheet.
  const std::string sheet_bof = bof(0x10);
  // The globals' BOF has type 5 and this one 0x10, so the search text cannot match the globals'
  // record. The sheet is the last substream, hence the search from the end.
  const std::size_t at = whole.rfind(sheet_bof);
  ASSERT_NE(at, std::string::npos);
  auto with_first = [&](std::uint16_t type) {
    std::string s = whole;
    // Keeping the length at 20 bytes matters: the records behind it stay in place, and the sheet
    // list's position still points at the start of the substream.
    s.replace(at, sheet_bof.size(), rec(type, std::string(sheet_bof.size() - 4, '\0')));
    return file(s);
  };
  // Both cells are expected below, so the record standing in for the BOF must not cost the sheet
  // the records after it.
  auto no_bof = read_xls(with_first(0x020B));
  ASSERT_TRUE(no_bof) << no_bof.error().text();
  EXPECT_EQ(first(no_bof).value(0, 0), Value::number(1));
  EXPECT_EQ(first(no_bof).value(1, 0), Value::number(2));
  EXPECT_TRUE(has_warning(no_bof, "Sheet 'Sheet1' does not start with a BOF record; it was read as a worksheet."));
  // Type 0x0042 is not accepted as the start of a worksheet, so the whole file is refused instead
  // of being opened with a warning.
  EXPECT_EQ(error_of(read_xls(with_first(0x0042))),
            "the file is not a valid spreadsheet: XLS: a substream does not start with a BOF record");
}

TEST(XlsRead, ValuesAndCellRecords) {
  const double inf = std::numeric_limits<double>::infinity();
  // In an RK word bit 0 means divide by 100 and bit 1 means integer: (123 << 2) | 3 is 123 / 100 =
  // 1.23, and 0x3FF00000 with both bits clear is the upper half of the double 1.0. The multi-cell
  // record names row 2 and first column 3, then three format and value pairs, then last column 5.
  // In a 0x0205 record the second byte tells an error (1) from a boolean (0).
  const std::string body = number(0, 0, 15, inf) + number(0, 1, 15, -0.0) + rk(1, 0, 15, 3) +
                           rk(1, 1, 15, (123u << 2) | 3) + rk(1, 2, 15, 0x3FF00000u) +  // 1.0 as a double
                           rec(0x00BD, u16(2) + u16(3) + u16(15) + u32((7u << 2) | 2) + u16(15) + u32((8u << 2) | 2) +
                                           u16(15) + u32((9u << 2) | 2) + u16(5)) +
                           rec(0x0205, u16(3) + u16(0) + u16(15) + u8(1) + u8(0)) +
                           rec(0x0205, u16(3) + u16(1) + u16(15) + u8(0x07) + u8(1)) +
                           rec(0x0205, u16(3) + u16(2) + u16(15) + u8(0x99) + u8(1)) + label(4, 0, "plain") +
                           label(4, 1, "") + number(5, 256, 15, 1) + number(5, 300, 15, 1);
  auto r = read_xls(one_sheet(body));
  ASSERT_TRUE(r) << r.error().text();
  const Sheet& s = first(r);
  // A cell cannot hold an infinite number, so it becomes the #NUM! error instead of spreading into
  // calculations.
  EXPECT_EQ(s.value(0, 0), Value::error(CellError::Num));
  EXPECT_EQ(s.value(0, 1), Value::number(0));
  // Negative zero compares equal to zero, so the check above cannot see the sign; this one shows
  // that it was dropped.
  EXPECT_FALSE(std::signbit(s.value(0, 1).as_number()));
  EXPECT_EQ(s.value(1, 0), Value::number(0));
  EXPECT_EQ(s.value(1, 1), Value::number(1.23));
  EXPECT_EQ(s.value(1, 2), Value::number(1));
  EXPECT_EQ(s.value(2, 3), Value::number(7));
  EXPECT_EQ(s.value(2, 4), Value::number(8));
  EXPECT_EQ(s.value(2, 5), Value::number(9));
  EXPECT_EQ(s.value(3, 0), Value::boolean(true));
  EXPECT_EQ(s.value(3, 1), Value::error(CellError::Div0));
  // The code 0x99 belongs to no known error, and the cell falls back to #N/A rather than failing
  // the read.
  EXPECT_EQ(s.value(3, 2), Value::error(CellError::NA));
  EXPECT_EQ(s.value(4, 0), Value::text("plain"));
  ASSERT_NE(s.cell(4, 1), nullptr);  // an empty text is a value
  EXPECT_EQ(s.value(4, 1), Value::text(""));
  // Columns run from 0 to 255, so 256 and 300 are both outside. They are counted together in one
  // warning.
  EXPECT_TRUE(has_warning(r, "2 cells outside the grid were skipped."));
  // An rfind limited to position 0 that returns 0 is a test for a prefix; the general note comes
  // first in the list.
  EXPECT_EQ(r->second.warnings().at(0).rfind("Imported from an Rediz 97-2003 (.xls) workbook: values, formulas", 0), 0u);
}

TEST(XlsRead, SharedStringsAndFormats) {
  // The string table declares 10 entries but holds 3. The default formats take XF 0 to 15, so the
  // five added here are XF 16 to 20, with number formats 164, 165, 14, 200 and 164.
  const std::string globals = sst({"a", "b", "c"}, 10) + format(164, "0.000") + format(164, "0.0") +
                              format(165, "GENERAL") + default_xfs() + xf(164) + xf(165) + xf(14) + xf(200) + xf(164);
  // String index 3 is the first one past the table, and 5 is missing although it is below the
  // declared 10. Row 1 uses XF 16 to 20 in column order.
  const std::string body = label_sst(0, 0, 2) + label_sst(0, 1, 5) + label_sst(0, 2, 3) + number(1, 0, 16, 1.5) +
                           number(1, 1, 17, 2) + number(1, 2, 18, 3) + number(1, 3, 19, 4) + number(1, 4, 20, 5) +
                           blank(2, 0, 15) + blank(2, 1, 16);
  auto r = read_xls(one_sheet(body, globals));
  ASSERT_TRUE(r) << r.error().text();
  const Sheet& s = first(r);
  const StyleTable& st = r->first.styles;
  EXPECT_EQ(s.value(0, 0), Value::text("c"));
  EXPECT_EQ(s.cell(0, 1), nullptr);
  EXPECT_EQ(s.cell(0, 2), nullptr);
  const auto& w = r->second.warnings();
  // Two cells lack their string, yet the warning is given once, so a badly damaged file does not
  // flood the report.
  EXPECT_EQ(std::count(w.begin(), w.end(), "Some cells refer to missing shared strings and were left empty."), 1);
  EXPECT_EQ(st.get(s.cell(1, 0)->style).num_fmt.text(), "0.0");  // the later FORMAT wins
  EXPECT_EQ(s.cell(1, 1)->style, 0u);                          // "GENERAL" is General
  EXPECT_EQ(st.get(s.cell(1, 2)->style).num_fmt.text(), "m/d/yyyy");
  EXPECT_EQ(s.cell(1, 3)->style, 0u);  // neither defined nor built in
  // XF 16 and XF 20 both use format 164, and equal styles share one entry in the style table.
  EXPECT_EQ(s.cell(1, 4)->style, s.cell(1, 0)->style);
  EXPECT_EQ(s.cell(2, 0), nullptr);  // a blank in the default style is nothing
  ASSERT_NE(s.cell(2, 1), nullptr);
  EXPECT_TRUE(s.cell(2, 1)->value.is_empty());
  // A blank cell is kept when its style differs from the default, since the formatting is all it
  // has to lose.
  EXPECT_EQ(s.cell(2, 1)->style, s.cell(1, 0)->style);
}

// FORMAT records whose text runs past their end (a damaged file that other readers open): a
// built-in number keeps its built-in code, any other the characters there are, and the file opens.
TEST(XlsRead, FormatsRunningPastTheirRecords) {
  // Format 164 claims 10 characters and holds 4; format 165 claims 4 two-byte characters and holds
  // a single byte. The cells reach formats 164, 44 and 165 through XF 16, 17 and 18.
  const std::string globals = rec(0x041E, u16(164) + u16(10) + u8(0) + "0.00") +
                              rec(0x041E, u16(44) + u16(0) + u8(0x3A) + "_(\"$\"") +
                              rec(0x041E, u16(165) + u16(4) + u8(1) + "0") + default_xfs() + xf(164) + xf(44) + xf(165);
  const std::string body = number(0, 0, 16, 1.5) + number(0, 1, 17, 2) + number(0, 2, 18, 3);
  auto r = read_xls(one_sheet(body, globals));
  ASSERT_TRUE(r) << r.error().text();
  const Sheet& s = first(r);
  const StyleTable& st = r->first.styles;
  EXPECT_EQ(s.value(0, 0), Value::number(1.5));
  // The four characters present are used as the code, although the record announces ten.
  EXPECT_EQ(st.get(s.cell(0, 0)->style).num_fmt.text(), "0.00");
  // The expected code comes from the built-in table itself, so the record's own characters must
  // have been ignored.
  EXPECT_EQ(st.get(s.cell(0, 1)->style).num_fmt.text(), *builtin_format(44));
  EXPECT_EQ(s.cell(0, 2)->style, 0u);  // nothing of a two-byte character is there
  EXPECT_TRUE(has_warning(r, "Some number formats run past the end of their records (the file is damaged); built-in "
                             "formats were used for them, or what the records hold."));
}

TEST(XlsRead, DateSystemSheetKindsAndActiveSheet) {
  // The value 1 selects the 1904 system; 2 and 0 both give 1900, so the reader must not treat just
  // any nonzero value as 1904.
  for (const auto& [mode, want] : {std::pair{1u, DateSystem::D1904}, {2u, DateSystem::D1900}, {0u, DateSystem::D1900}}) {
    auto r = read_xls(file(stream(rec(0x0022, u16(mode)) + default_xfs(), {{"S", ""}})));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->first.date_system, want);
  }
  // The numbers after a sheet's records are its kind, its state and its BOF type. Chart, Macro and
  // VBA keep a worksheet BOF, so their kind alone gets them skipped; Dialog has a worksheet's
  // kind, and its BOF type 0x0020 gives it away.
  auto r = read_xls(file(stream(default_xfs(), {{"Chart", "", 2}, {"Macro", "", 1}, {"Hidden", "", 0, 1},
                                                {"Shown", label(0, 0, "x")}, {"Dialog", "", 0, 0, 0x0020},
                                                {"VBA", "", 6}})));
  ASSERT_TRUE(r) << r.error().text();
  const Workbook& wb = r->first;
  // Hidden and Shown remain. A hidden worksheet is still imported, with its state.
  ASSERT_EQ(wb.sheets.size(), 2u);
  EXPECT_EQ(wb.sheets[0]->name, "Hidden");
  EXPECT_EQ(wb.sheets[0]->visibility, Visibility::Hidden);
  // The index counts the sheets that were kept, not those in the file: Shown is fourth in the list
  // but second here. The hidden sheet before it is passed over.
  EXPECT_EQ(wb.active_sheet, 1u);
  // The first entry is compared with itself, so the general note may say anything, while the
  // number, texts and order of the other warnings are fixed.
  EXPECT_EQ(r->second.warnings(),
            (std::vector<std::string>{r->second.warnings()[0], "Chart sheets in .xls files are not imported yet and were skipped.",
                                      "Rediz 4.0 macro sheets were skipped.",
                                      "Dialog sheets and unreadable sheets were skipped.",
                                      "VBA modules and other non-worksheet sheets were skipped."}));
}

TEST(XlsRead, RowsColumnsAndMerges) {
  // Heights are in twentieths of a point. In the options 0x40 marks a custom height, 0x20 a hidden
  // row and 0x10 a collapsed one, and the low three bits hold the outline level, so 0x20 | 0x12 is
  // hidden, collapsed and level 2.
  const auto row = [](std::uint16_t r, std::uint16_t twips, std::uint32_t options) {
    return rec(0x0208, u16(r) + u16(0) + u16(1) + u16(twips) + u32(0) + u32(options | 0x100));
  };
  // Widths are in 1/256 of a character, first and last column are inclusive, and option bit 0
  // hides them.
  const auto col = [](std::uint16_t a, std::uint16_t b, std::uint16_t width, std::uint16_t options) {
    return rec(0x007D, u16(a) + u16(b) + u16(width) + u16(15) + u16(options) + u16(0));
  };
  // The merge record holds a count of 4, then first row, last row, first column and last column of
  // each range: A1:B2, a single cell, one reaching column 256, and one whose last row 4 comes
  // before its first row 5.
  const std::string body = row(0, 300, 0x40) + row(1, 300, 0) + row(2, 10000, 0x40) + row(3, 300, 0x20 | 0x12) +
                           col(0, 0, 2560, 0) + col(1, 2, 0, 1) + col(3, 3, 2340, 0) + col(300, 400, 2560, 0) +
                           rec(0x00E5, u16(4) + u16(0) + u16(1) + u16(0) + u16(1) + u16(2) + u16(2) + u16(2) + u16(2) +
                                           u16(3) + u16(4) + u16(250) + u16(256) + u16(5) + u16(4) + u16(0) + u16(0));
  auto r = read_xls(one_sheet(body));
  ASSERT_TRUE(r) << r.error().text();
  const Sheet& s = first(r);
  ASSERT_TRUE(s.rows.count(0));
  // 300 / 20 = 15 points, and at 96 pixels to 72 points that is 20 pixels.
  EXPECT_FLOAT_EQ(*s.rows.at(0).size, 20.0f);  // 15 pt, custom
  EXPECT_TRUE(s.rows.at(0).custom);
  EXPECT_EQ(s.rows.count(1), 0u);              // 15 pt, not custom, the default
  // 10000 / 20 would be 500 points; the cap of 409.5 points gives 409.5 * 96 / 72 = 546 pixels.
  EXPECT_FLOAT_EQ(*s.rows.at(2).size, 546.0f);  // capped at 409.5 pt
  EXPECT_TRUE(s.rows.at(3).hidden);
  EXPECT_TRUE(s.rows.at(3).collapsed);
  EXPECT_EQ(s.rows.at(3).outline, 2);
  // 2560 / 256 = 10 characters, at 7 pixels each.
  EXPECT_FLOAT_EQ(*s.cols.at(0).size, 70.0f);
  EXPECT_FLOAT_EQ(*s.cols.at(1).size, 0.0f);
  EXPECT_TRUE(s.cols.at(2).hidden);
  // 2340 / 256 * 7 is 63.98, which rounds to the default width, so no entry is stored for the
  // column.
  EXPECT_EQ(s.cols.count(3), 0u);  // 64 pixels: the default
  // The record for columns 300 to 400 lies wholly past the last column, 255, and must not leave
  // entries outside the grid.
  EXPECT_EQ(s.cols.count(300), 0u);
  ASSERT_EQ(s.merges.size(), 1u);  // one-cell, past-the-grid and backwards groups are dropped
  EXPECT_EQ(s.merges[0], (RangeRef{CellRef{0, 0}, CellRef{1, 1}}));
}

TEST(XlsRead, MergeLimitAndEmbeddedSubstreams) {
  // Each range covers columns A and B of one row, so none is dropped as a single cell. Rows are
  // written with 16 bits and start again at 0 after 65535.
  auto merges = [](std::uint32_t from, std::uint32_t n) {
    std::string body = u16(n);
    for (std::uint32_t i = 0; i < n; ++i) body += u16(from + i) + u16(from + i) + u16(0) + u16(1);
    return rec(0x00E5, body);
  };
  std::string many;
  // A record's length has 16 bits, so the ranges are spread over 100 records; 1000 ranges take 2 +
  // 8000 bytes. The limit thus has to count across records.
  for (std::uint32_t k = 0; k < 100'000; k += 1000) many += merges(k, 1000);
  auto ok = read_xls(one_sheet(many));
  ASSERT_TRUE(ok) << ok.error().text();
  // Exactly 100000 ranges are still accepted, and repeated rows count like the others.
  EXPECT_EQ(first(ok).merges.size(), 100'000u);
  // One range above the limit refuses the whole file instead of dropping the surplus.
  EXPECT_EQ(error_of(read_xls(one_sheet(many + merges(200'000, 1)))),
            "the file is too large: XLS: too many merged ranges");
  // An embedded chart's records neither end the sheet nor are read.
  auto r = read_xls(one_sheet(number(0, 0, 15, 1) + bof(0x20) + number(0, 1, 15, 2) + rec(0x00EC, "x") + eof() +
                              number(0, 2, 15, 3) + rec(0x001C, "note")));
  ASSERT_TRUE(r);
  // This number stands between the inner BOF and EOF, so it belongs to the chart and not to the
  // sheet.
  EXPECT_EQ(first(r).cell(0, 1), nullptr);
  // The cell after the inner EOF is read, which shows that this EOF closed the chart and not the
  // worksheet.
  EXPECT_EQ(first(r).value(0, 2), Value::number(3));
  EXPECT_TRUE(has_warning(r, "Cell comments in .xls files are not imported yet."));
  // The drawing record 0x00EC is inside the chart's substream and is passed over with it, so it
  // raises no warning; the note record after the chart does.
  EXPECT_FALSE(has_warning(r, "Pictures, charts and shapes in .xls files are not imported yet."));
}

TEST(XlsRead, FormulaResultsAndStrings) {
  // This hides the fixture's function of the same name, because these cases need to set the eight
  // bytes of the saved result themselves instead of passing a number.
  const auto formula = [](std::uint16_t row, std::uint16_t col, std::string cached) {
    // The explicit length is needed: the bytes contain a zero, at which a plain C string would
    // end.
    const std::string rgce("\x1E\x01\x00", 3);  // the integer 1
    return rec(0x0006, u16(row) + u16(col) + u16(15) + cached + u16(0) + u32(0) + u16(3) + rgce);
  };
  // A result ending in FF FF is not a number. Its first byte gives the kind, 0 for text in a
  // following record, 1 boolean, 2 error, 3 empty text, and its third byte the boolean or error
  // code, so 0x17 below is #REF!.
  const std::string text = std::string("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8);
  const std::string boolean = std::string("\x01\x00\x01\x00\x00\x00\xFF\xFF", 8);
  const std::string error = std::string("\x02\x00\x17\x00\x00\x00\xFF\xFF", 8);
  const std::string empty_text = std::string("\x03\x00\x00\x00\x00\x00\xFF\xFF", 8);
  const std::string body = formula(0, 0, f64(2.5)) + formula(1, 0, text) + rec(0x0207, str16("later")) +
                           formula(2, 0, boolean) + formula(3, 0, error) + formula(4, 0, empty_text) +
                           formula(5, 0, text) + number(9, 9, 15, 1) + rec(0x0207, str16("ignored")) +
                           formula(6, 256, f64(1));
  auto r = read_xls(one_sheet(body));
  ASSERT_TRUE(r) << r.error().text();
  const Sheet& s = first(r);
  EXPECT_EQ(s.value(0, 0), Value::number(2.5));
  // The text comes from the STRING record right after the formula, not from the formula record
  // itself.
  EXPECT_EQ(s.value(1, 0), Value::text("later"));
  EXPECT_EQ(s.value(2, 0), Value::boolean(true));
  EXPECT_EQ(s.value(3, 0), Value::error(CellError::Ref));
  EXPECT_EQ(s.value(4, 0), Value::text(""));
  // A NUMBER record stands between this formula and the STRING record, so the text is not attached
  // to it, and the value stays empty rather than taking a text of uncertain origin.
  EXPECT_TRUE(s.value(5, 0).is_empty());
  EXPECT_TRUE(has_warning(r, "1 cells outside the grid were skipped."));
  // A formula whose token length runs past its record.
  const std::string bad = rec(0x0006, u16(0) + u16(0) + u16(15) + f64(1) + u16(0) + u32(0) + u16(50) + "x");
  // The record announces 50 bytes of tokens and holds one. Unlike tokens that cannot be decoded, a
  // length that contradicts its record refuses the file.
  EXPECT_EQ(error_of(read_xls(one_sheet(bad))),
            "the file is not a valid spreadsheet: XLS: formula runs past the end of its record");
}

// The first FONT record is the workbook's default font: every cell shows it, the cells of a number
// format too, since the fonts of cell formats are not read.
TEST(XlsRead, FirstFontIsTheDefault) {
  // The height is in twentieths of a point, so 200 is 10 points. Flag 0x0002 is italic, weight 700
  // is bold and underline 1 is single.
  const auto font = [](std::uint16_t height, std::uint16_t flags, std::uint16_t weight, std::uint8_t underline,
                       const std::string& name) {
    return rec(0x0031, u16(height) + u16(flags) + u16(0x7FFF) + u16(weight) + u16(0) + u8(underline) + u8(0) + u8(0) +
                           u8(0) + u8(static_cast<std::uint32_t>(name.size())) + u8(0) + name);
  };
  // The second font differs from the first in size, weight, slant, underline and name, so taking
  // the wrong record would show in the comparison.
  const std::string globals =
      font(200, 0x0002, 700, 1, "Arial") + font(240, 0, 400, 0, "Tahoma") + default_xfs() + format(164, "0.00%") + xf(164);
  auto r = read_xls(one_sheet(number(0, 0, 15, 1) + number(1, 0, 16, 0.5), globals));
  ASSERT_TRUE(r) << r.error().text();
  const Workbook& wb = r->first;
  Font want;
  want.name = "Arial";
  want.size = 10.0f;
  want.bold = true;
  want.italic = true;
  want.underline = Underline::Single;
  // Style 0 is the style of cells without formatting of their own, so placing the font there makes
  // it the workbook's default.
  EXPECT_EQ(wb.styles.get(0).font, want);
  // The default cell format maps to style 0 and does not create a second style that merely repeats
  // the font.
  EXPECT_EQ(wb.sheet(0).cells.get(0, 0)->style, 0u);
  const Style& percent = wb.styles.get(wb.sheet(0).cells.get(1, 0)->style);
  // A style made for a number format has to start from the default font; otherwise formatted cells
  // would show a different face from their neighbours.
  EXPECT_EQ(percent.font, want);
  EXPECT_EQ(percent.num_fmt.text(), "0.00%");

  // A font record too short to name a face leaves the built-in default.
  auto cut = read_xls(one_sheet(number(0, 0, 15, 1), rec(0x0031, u16(200) + u16(0)) + default_xfs()));
  ASSERT_TRUE(cut) << cut.error().text();
  // The short record ends after its height and flags. Style 0 must equal an untouched Style, so
  // nothing is taken over from a font that cannot be read to its name.
  EXPECT_EQ(cut->first.styles.get(0), Style{});
}

}  // namespace
}  // namespace quorvane

// The ODS reader on small built documents: cell values, text, repeats, spans, names and refusals.
#include "formats/ods/ods_read.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "core/date.h"
#include "ods_fixture.h"

namespace quorvane {
namespace {

using test::ods_content;
using test::ods_error;
using test::ods_one_row;
using test::ods_package;
using test::ods_table;

// The tests compare this sentence whole, as the first entry of the warnings list, so a changed
// word in the reader's notice has to be changed here as well.
const std::string data_only =
    "ODS data-only import: formulas become their saved results and will not recalculate. Source formatting, "
    "charts, images and other features are not imported. Save a new .xlsx file; ODS saving is not supported.";
// Expected as the second warning, after the data-only notice, when at least one cell could not be
// read by its declared type. CellValuesAndFormats and FallbackWarningComesOnce both rely on that
// position.
const std::string fallback =
    "Some ODS values or formula caches were unsupported or missing; their displayed text (or raw value) was kept "
    "as text. A formula without either is marked [Unavailable ODS formula result].";
// SheetNames looks for this at index 1 of exactly two warnings, so its documents must hold no cell
// that would bring in the fallback warning too.
const std::string renamed = "Some ODS sheet names were shortened or renamed to valid, unique XLSX sheet names.";

// Reads a document that is expected to import. A failed import is recorded without ending the
// test, and the caller gets a workbook with no sheets. The result is a local pair reached through
// a dereference, which the language does not move by itself, hence the explicit move instead of a
// copy of the whole workbook.
std::pair<Workbook, ReadReport> must_read(const std::string& bytes) {
  auto r = read_ods(bytes);
  EXPECT_TRUE(r) << (r ? "" : r.error().text());
  if (!r) return {Workbook::without_sheets(), ReadReport()};
  return std::move(*r);
}

// Day number in the 1900 date system, for example 45351 for 2024-02-29. The result is unwrapped
// without a check, so pass only days that exist; the case for 2023-02-29 expects text and does not
// come through here.
double serial(int y, int m, int d) { return *serial_from_ymd(DateSystem::D1900, y, m, d); }

// Reads each cell alone as A1 of a one-row document and checks four things together: the value,
// the absence of a formula, the number format and the exact list of warnings. A case that changes
// one of them has to state all of them.
TEST(OdsRead, CellValuesAndFormats) {
  struct Case {
    const char* name;
    std::string cell;
    Value want;
    std::string format;  // "" for the default style
    bool warns;          // the fallback warning
  };
  // When a value does not parse as its type, the paragraph text is taken first (" 3" shown as 3
  // gives the text 3), then the raw attribute (1e400 stays as written), and last a marker, whose
  // wording differs for cells with and without a formula. Times are fractions of a day: 13:30:00.5
  // is 13 * 3600 + 30 * 60 + 0.5 = 48,600.5 seconds of 86,400, PT36H is 1.5 and -PT6H is -0.25. A
  // number too small for a double becomes 0 without a warning, while one too large falls back.
  const Case cases[] = {
      {"float", R"(<table:table-cell office:value-type="float" office:value="-2.5e3"><text:p>x</text:p></table:table-cell>)",
       Value::number(-2500), "", false},
      {"currency ignores its code", R"(<table:table-cell office:value-type="currency" office:currency="EUR" office:value="1.25"/>)",
       Value::number(1.25), "", false},
      {"underflow is zero", R"(<table:table-cell office:value-type="float" office:value="1e-400"/>)", Value::number(0), "", false},
      {"overflow falls back to the raw value", R"(<table:table-cell office:value-type="float" office:value="1e400"/>)",
       Value::text("1e400"), "", true},
      {"spaces around a number fall back", R"(<table:table-cell office:value-type="float" office:value=" 3"><text:p>3</text:p></table:table-cell>)",
       Value::text("3"), "", true},
      {"percentage", R"(<table:table-cell office:value-type="percentage" office:value="0.125"/>)", Value::number(0.125), "0.00%", false},
      {"formula keeps its saved result", R"(<table:table-cell table:formula="of:=1+2" office:value-type="float" office:value="3"><text:p>3</text:p></table:table-cell>)",
       Value::number(3), "", false},
      {"date", R"(<table:table-cell office:value-type="date" office:date-value="2024-02-29"/>)", Value::number(serial(2024, 2, 29)),
       "yyyy-mm-dd", false},
      {"no such day", R"(<table:table-cell office:value-type="date" office:date-value="2023-02-29"><text:p>2023-02-29</text:p></table:table-cell>)",
       Value::text("2023-02-29"), "", true},
      {"date and time", R"(<table:table-cell office:value-type="date" office:date-value="2024-01-05T13:30:00.5"/>)",
       Value::number(serial(2024, 1, 5) + 48'600.5 / 86'400), "yyyy-mm-dd hh:mm:ss.000", false},
      {"time zone falls back", R"(<table:table-cell office:value-type="date" office:date-value="2024-01-05T13:30:00Z"/>)",
       Value::text("2024-01-05T13:30:00Z"), "", true},
      {"duration", R"(<table:table-cell office:value-type="time" office:time-value="PT36H00M00S"/>)", Value::number(1.5),
       "[h]:mm:ss.000", false},
      {"negative duration", R"(<table:table-cell office:value-type="time" office:time-value="-PT6H"/>)", Value::number(-0.25),
       "[h]:mm:ss.000", false},
      {"true", R"(<table:table-cell office:value-type="boolean" office:boolean-value="true"/>)", Value::boolean(true), "", false},
      {"false as 0", R"(<table:table-cell office:value-type="boolean" office:boolean-value="0"/>)", Value::boolean(false), "", false},
      {"boolean letter case", R"(<table:table-cell office:value-type="boolean" office:boolean-value="TRUE"/>)", Value::text("TRUE"), "", true},
      {"string value wins over the paragraph", R"(<table:table-cell office:value-type="string" office:string-value="v"><text:p>p</text:p></table:table-cell>)",
       Value::text("v"), "", false},
      {"string from paragraphs", R"(<table:table-cell office:value-type="string"><text:p>a</text:p><text:p>b</text:p></table:table-cell>)",
       Value::text("a\nb"), "", false},
      {"string formula without a result", R"(<table:table-cell table:formula="of:=A1" office:value-type="string"/>)",
       Value::text("[Unavailable ODS formula result]"), "", true},
      {"error cell keeps its shown text", R"(<table:table-cell table:formula="of:=1/0" office:value-type="float" office:value="0" calcext:value-type="error"><text:p>#DIV/0!</text:p></table:table-cell>)",
       Value::text("#DIV/0!"), "", true},
      {"unknown type without text", R"(<table:table-cell office:value-type="mystery"/>)", Value::text("[Unsupported ODS value]"), "", true},
      {"type names are case-sensitive", R"(<table:table-cell office:value-type="Float" office:value="4"/>)", Value::text("4"), "", true},
      {"untyped text", R"(<table:table-cell><text:p>plain</text:p></table:table-cell>)", Value::text("plain"), "", false},
      {"formula without a type", R"(<table:table-cell table:formula="of:=[.A2]"/>)", Value::text("[Unavailable ODS formula result]"), "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [wb, report] = must_read(ods_one_row(c.cell));
    ASSERT_EQ(wb.sheets.size(), 1u);
    // The lookup gives a pointer that is null for a cell with nothing stored, so the assertion
    // after it must stay ahead of the dereferences below.
    const Cell* got = wb.sheet(0).cell(0, 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->value, c.want);
    // Holds for the cells with a table:formula too: "of:=1+2" with a saved 3 becomes the constant
    // 3.
    EXPECT_EQ(got->formula, nullptr);
    // Style 0 reports its format as "General", so the empty string in the table is translated
    // before the comparison.
    EXPECT_EQ(wb.styles.get(got->style).num_fmt.text(), c.format.empty() ? "General" : c.format);
    // Checked in both directions: a cell without a format of its own must stay on the shared
    // default style, and a date, duration or percentage must have moved off it. A fallback to text
    // therefore also has to leave the format behind.
    EXPECT_EQ(got->style == 0, c.format.empty());
    ASSERT_FALSE(report.warnings().empty());
    EXPECT_EQ(report.warnings()[0], data_only);
    // The count is exact, so a case with no fallback fails if any second warning turns up.
    EXPECT_EQ(report.warnings().size(), c.warns ? 2u : 1u);
    // The count check above does not stop the test when it fails, so the size is tested again
    // before index 1 is read.
    if (c.warns && report.warnings().size() == 2) {
      EXPECT_EQ(report.warnings()[1], fallback);
    }
  }
}

// A cell with no content, one typed void and one holding only white space must not be stored, yet
// each still takes up its column.
TEST(OdsRead, EmptyCellsStoreNothing) {
  for (const std::string cell : {R"(<table:table-cell/>)", R"(<table:table-cell office:value-type="void"/>)",
                                 R"(<table:table-cell><text:p>   </text:p></table:table-cell>)"}) {
    SCOPED_TRACE(cell);
    // The number after the empty cell shows where the reader's column position stands: it has to
    // land in B1, and a skipped column would put it in A1.
    auto [wb, report] = must_read(ods_one_row(cell + R"(<table:table-cell office:value-type="float" office:value="1"/>)"));
    EXPECT_EQ(wb.sheet(0).cells.len(), 1u);
    EXPECT_EQ(wb.sheet(0).value(0, 1), Value::number(1));
  }
}

// Covers how the content of a string cell turns into one text: which elements add characters,
// which are looked through, and which hide everything inside them.
TEST(OdsRead, ParagraphText) {
  struct Case {
    const char* name;
    std::string inner;
    std::string want;
  };
  // Runs of white space shrink to one space and vanish at the ends of a paragraph, but text:s adds
  // its count in full. In "x " followed by a count of 2, the space after x is still held back when
  // text:s arrives, and is written first, giving 1 + 2 = 3 spaces. Paragraphs are joined by a line
  // feed even if the second is empty, so "a" and an empty one give "a" plus a line feed. An
  // unknown element hides even the text:p inside it, while a space inside a span survives the
  // span's end.
  const Case cases[] = {
      {"two paragraphs", "<text:p>a</text:p><text:p>b</text:p>", "a\nb"},
      {"white space collapses", "<text:p>  x   y  </text:p>", "x y"},
      {"text:s", R"(<text:p>x<text:s text:c="3"/>y</text:p>)", "x   y"},
      {"text:s without a count", "<text:p>x<text:s/>y</text:p>", "x y"},
      {"pending space before text:s", R"(<text:p>x <text:s text:c="2"/>y</text:p>)", "x   y"},
      {"tab and line break", "<text:p>a<text:tab/>b<text:line-break/>c</text:p>", "a\tb\nc"},
      {"spans are transparent", "<text:p>a<text:span>b <text:a>c</text:a></text:span></text:p>", "ab c"},
      {"annotation left out", "<office:annotation><text:p>note</text:p></office:annotation><text:p>shown</text:p>", "shown"},
      {"unknown elements hide their text", "<text:p>a<text:note><text:note-body><text:p>n</text:p></text:note-body></text:note>b</text:p>", "ab"},
      {"references and CDATA", "<text:p>&lt;&amp;&#65;&#x42;<![CDATA[<c>]]></text:p>", "<&AB<c>"},
      {"empty second paragraph", "<text:p>a</text:p><text:p/>", "a\n"},
      {"text outside paragraphs dropped", "stray<text:p>kept</text:p>", "kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto [wb, report] = must_read(ods_one_row("<table:table-cell office:value-type=\"string\">" + c.inner + "</table:table-cell>"));
    EXPECT_EQ(wb.sheet(0).value(0, 0), Value::text(c.want));
  }
}

// Three cells that all fall back must add one warning between them. The whole list is compared, so
// both a repeated entry and a changed order fail.
TEST(OdsRead, FallbackWarningComesOnce) {
  const std::string err = R"(<table:table-cell office:value-type="float" calcext:value-type="error"><text:p>#N/A</text:p></table:table-cell>)";
  auto [wb, report] = must_read(ods_one_row(err + err + err));
  EXPECT_EQ(wb.sheet(0).value(0, 2), Value::text("#N/A"));
  EXPECT_EQ(report.warnings(), (std::vector<std::string>{data_only, fallback}));
}

// Repeat counts must move the position without storing the empty cells they cover; here one empty
// row stands for 1,048,000 rows of 16,384 columns.
TEST(OdsRead, RepeatsAreAppliedArithmetically) {
  const std::string rows =
      R"(<table:table-row table:number-rows-repeated="2">)"
      R"(<table:table-cell table:number-columns-repeated="3" office:value-type="float" office:value="7"/>)"
      R"(<table:table-cell table:number-columns-repeated="2"/>)"
      R"(<table:table-cell office:value-type="string"><text:p>z</text:p></table:table-cell></table:table-row>)"
      R"(<table:table-row table:number-rows-repeated="1048000"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>)"
      R"(<table:table-row><table:table-cell office:value-type="float" office:value="9"/></table:table-row>)";
  auto [wb, report] = must_read(ods_package(ods_content(ods_table(rows))));
  const Sheet& s = wb.sheet(0);
  // Each of the first two rows stores three sevens and one z, 2 * 4 = 8 cells, and the last row
  // adds the ninth.
  EXPECT_EQ(s.cells.len(), 9u);
  for (std::uint32_t r = 0; r < 2; ++r) {
    for (std::uint32_t c = 0; c < 3; ++c) EXPECT_EQ(s.value(r, c), Value::number(7));
    // Columns 0 to 2 hold the sevens and the empty pair takes 3 and 4, which puts z in column 5.
    EXPECT_EQ(s.value(r, 5), Value::text("z"));
  }
  // Rows count from 0: the two filled rows are 0 and 1, the empty ones run from 2 to 1,048,001, so
  // the 9 is in row 1,048,002.
  EXPECT_EQ(s.value(1'048'002, 0), Value::number(9));
}

// A sheet has 1,048,576 rows and 16,384 columns. Empty cells and rows may run past those edges, as
// the position alone does no harm; the import is refused once a value or a merge would land
// outside.
TEST(OdsRead, SheetBounds) {
  struct Case {
    const char* name;
    std::string rows;
    std::string error;  // "" when the document is accepted
  };
  const std::string value = R"(<table:table-cell office:value-type="float" office:value="1"/>)";
  // Uses up every row except the last, so whatever follows it sits in row index 1,048,575, and one
  // more row is already outside.
  const std::string full_height = R"(<table:table-row table:number-rows-repeated="1048575"><table:table-cell/></table:table-row>)";
  // Several cases come in pairs on both sides of a limit. 1,000 rows of 1,000 cells are the
  // million allowed, and 1,001 rows make 1,001,000. 4,000,000,000 still fits in 32 bits and passes
  // on an empty cell, but 4,294,967,296 does not fit and is an invalid count. A repeat of 0 is a
  // well-formed number and gets the bounds message, while -1 or a leading space gets the
  // invalid-count one. A merge is measured from its own cell: 16,383 columns before it plus a span
  // of 2 reach 16,385, one too many.
  const Case cases[] = {
      {"empty last row repeated over the whole sheet", "<table:table-row>" + value + "</table:table-row>" +
       R"(<table:table-row table:number-rows-repeated="1048576"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>)", ""},
      {"the same row holding a value", "<table:table-row>" + value + "</table:table-row>" +
       R"(<table:table-row table:number-rows-repeated="1048576">)" + value + "</table:table-row>",
       "the file is too large: ODS exceeds worksheet height"},
      {"a value in the last row fits", full_height + "<table:table-row>" + value + "</table:table-row>", ""},
      {"a value past the last row", full_height + "<table:table-row/><table:table-row>" + value + "</table:table-row>",
       "the file is too large: ODS exceeds worksheet height"},
      {"empty cells past the last column", "<table:table-row>" + value +
       R"(<table:table-cell table:number-columns-repeated="4000000000"/></table:table-row>)", ""},
      {"a value past the last column", R"(<table:table-row><table:table-cell table:number-columns-repeated="16384"/>)" + value +
       "</table:table-row>", "the file is too large: ODS row exceeds worksheet width"},
      {"a repeated value past the last column", R"(<table:table-row><table:table-cell table:number-columns-repeated="16385" office:value-type="float" office:value="1"/></table:table-row>)",
       "the file is too large: ODS row exceeds worksheet width"},
      {"a million and one cells", R"(<table:table-row table:number-rows-repeated="1001"><table:table-cell table:number-columns-repeated="1000" office:value-type="float" office:value="1"/></table:table-row>)",
       "the file is too large: ODS expands beyond the import limit (1 million cells, 100000 merges or 64 MiB of text)"},
      {"a million cells exactly", R"(<table:table-row table:number-rows-repeated="1000"><table:table-cell table:number-columns-repeated="1000" office:value-type="float" office:value="1"/></table:table-row>)", ""},
      {"repeat 0", R"(<table:table-row><table:table-cell table:number-columns-repeated="0"/></table:table-row>)",
       "the file is too large: ODS repeat or span exceeds worksheet bounds"},
      {"repeat -1", R"(<table:table-row><table:table-cell table:number-columns-repeated="-1"/></table:table-row>)",
       "the file is not a valid spreadsheet: invalid ODS repeat or span count"},
      {"repeat past 32 bits", R"(<table:table-row table:number-rows-repeated="4294967296"/>)",
       "the file is not a valid spreadsheet: invalid ODS repeat or span count"},
      {"repeat with a space", R"(<table:table-row table:number-rows-repeated=" 2"/>)",
       "the file is not a valid spreadsheet: invalid ODS repeat or span count"},
      {"span past the last column", R"(<table:table-row><table:table-cell table:number-columns-spanned="16385"/></table:table-row>)",
       "the file is too large: ODS repeat or span exceeds worksheet bounds"},
      {"span inside a repeat", R"(<table:table-row><table:table-cell table:number-columns-repeated="2" table:number-columns-spanned="2"/></table:table-row>)",
       "the file is not a valid spreadsheet: repeated ODS cells have overlapping merges"},
      {"row span inside a row repeat", R"(<table:table-row table:number-rows-repeated="2"><table:table-cell table:number-rows-spanned="2"/></table:table-row>)",
       "the file is not a valid spreadsheet: repeated ODS cells have overlapping merges"},
      {"span off the right edge", R"(<table:table-row><table:table-cell table:number-columns-repeated="16383"/><table:table-cell table:number-columns-spanned="2"/></table:table-row>)",
       "the file is too large: ODS merged cell exceeds worksheet bounds"},
      {"span off the bottom", full_height + R"(<table:table-row><table:table-cell table:number-rows-spanned="2"/></table:table-row>)",
       "the file is too large: ODS merged cell exceeds worksheet bounds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = ods_package(ods_content(ods_table(c.rows)));
    if (c.error.empty()) {
      auto r = read_ods(bytes);
      EXPECT_TRUE(r) << (r ? "" : r.error().text());
    } else {
      // The whole message is compared, which also tells a limit ("too large") from a document that
      // contradicts itself ("not a valid spreadsheet"). ods_error adds a failure of its own when
      // the import succeeds.
      EXPECT_EQ(ods_error(bytes), c.error);
    }
  }
}

// Spans turn into ranges given as first row, first column, last row, last column. In the second
// row two covered cells take columns 0 and 1, so the covered cell with the 4 stands in column 2,
// and its span of 5 must produce no third range.
TEST(OdsRead, SpansBecomeMergedRanges) {
  const std::string rows =
      R"(<table:table-row><table:table-cell table:number-columns-spanned="2" table:number-rows-spanned="2" office:value-type="string"><text:p>m</text:p></table:table-cell>)"
      R"(<table:covered-table-cell/><table:table-cell table:number-columns-spanned="3"/></table:table-row>)"
      R"(<table:table-row><table:covered-table-cell table:number-columns-repeated="2"/>)"
      R"(<table:covered-table-cell table:number-columns-spanned="5" office:value-type="float" office:value="4"/></table:table-row>)";
  auto [wb, report] = must_read(ods_package(ods_content(ods_table(rows))));
  const Sheet& s = wb.sheet(0);
  ASSERT_EQ(s.merges.size(), 2u);
  // Two columns by two rows from A1 end at row 1, column 1, as both ends belong to the range.
  EXPECT_EQ(s.merges[0], RangeRef(0, 0, 1, 1));
  EXPECT_EQ(s.merges[1], RangeRef(0, 2, 0, 4));  // an empty spanned cell still merges
  EXPECT_EQ(s.value(0, 0), Value::text("m"));
  EXPECT_EQ(s.value(1, 2), Value::number(4));  // a covered cell keeps its value, never its span
  // Only "m" and the 4 are stored; the empty cell that starts the second merge leaves a range but
  // no cell.
  EXPECT_EQ(s.cells.len(), 2u);
}

TEST(OdsRead, MergeLimit) {
  // 1,000 rows of 100 cells that each span two columns: 100,000 merged ranges, the most allowed.
  std::string row = "<t:table-row>";
  // No covered cells are written between the spans, so each cell starts one column after the last
  // and cell i merges columns i and i + 1. The short prefix keeps the document small.
  for (int i = 0; i < 100; ++i) row += R"(<t:table-cell t:number-columns-spanned="2"/>)";
  row += "</t:table-row>";
  std::string body;
  body.reserve(row.size() * 1'001);
  for (int i = 0; i < 1'000; ++i) body += row;
  auto ok = read_ods(ods_package(ods_content(ods_table(body))));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->first.sheet(0).merges.size(), 100'000u);
  // The last cell of the last row is i = 99 in row 999, so its range covers columns 99 and 100.
  EXPECT_EQ(ok->first.sheet(0).merges.back(), RangeRef(999, 99, 999, 100));
  const std::string one_more = R"(<t:table-row><t:table-cell t:number-columns-spanned="2"/></t:table-row>)";
  // One more merge makes 100,001, and the import as a whole is refused instead of dropping the
  // extra range.
  EXPECT_EQ(ods_error(ods_package(ods_content(ods_table(body + one_more)))),
            "the file is too large: ODS expands beyond the import limit (1 million cells, 100000 merges or 64 MiB of text)");
}

// Separates three limits: what one cell keeps, what one attribute may hold and what all cells of a
// file may hold together. Too much paragraph text in a cell is cut with a warning; the other two
// refuse the file.
TEST(OdsRead, TextLimits) {
  // Exactly 1,048,576 bytes, so one character more is the first length past 1 MiB.
  const std::string mib(1'048'576, 'a');
  const auto cell = [](const std::string& inner) {
    return ods_one_row("<table:table-cell office:value-type=\"string\">" + inner + "</table:table-cell>");
  };
  // What a cell's text holds past 1 MiB is passed over rather than refusing the workbook: the
  // reader cuts every text to what a cell holds anyway, with a warning naming its whole length.
  for (const std::string& inner : {"<text:p>" + mib + "</text:p>", "<text:p>" + mib + "b</text:p>",
                                   "<text:p>" + mib + "</text:p><text:p/>",
                                   std::string(R"(<text:p>a<text:s text:c="1048577"/></text:p>)"),
                                   std::string(R"(<text:p>a<text:s text:c="1048576"/></text:p>)"),
                                   "<text:p>" + mib.substr(1) + "\xC3\xA9</text:p>"}) {
    // The texts are about 1 MiB long, so only their last 20 bytes go into the trace.
    SCOPED_TRACE(inner.substr(inner.size() - 20));
    auto r = read_ods(cell(inner));
    ASSERT_TRUE(r) << r.error().text();
    const std::string& text = r->first.sheet(0).cells.get(0, 0)->value.as_text();
    // 32,767 is the most characters a cell keeps. The cut falls inside the run of a's or spaces in
    // each case, so bytes and characters agree here.
    EXPECT_EQ(text.size(), 32'767u);
    EXPECT_EQ(text.back() == 'a' || text.back() == ' ', true);
    ASSERT_FALSE(r->second.warnings().empty());
    // The full lengths run from 1,048,576 to 1,048,578 and share the digits 10485, so one check
    // serves every case without fixing the exact figure.
    EXPECT_NE(r->second.warnings().back().find("the text of A1 (10485"), std::string::npos) << r->second.warnings().back();
  }
  // A negative count of spaces is an error in the XML and not a fallback; only the start of the
  // message is fixed here.
  EXPECT_EQ(ods_error(cell(R"(<text:p>a<text:s text:c="-1"/></text:p>)")).rfind("the file contains invalid XML: ODS: ", 0), 0u);
  // Unlike paragraph text, an attribute past 1 MiB is refused outright, here by a single byte.
  EXPECT_EQ(ods_error(ods_one_row("<table:table-cell office:value-type=\"string\" office:string-value=\"" + mib + "b\"/>")),
            "the file is too large: ODS attribute exceeds 1 MiB");
  // 65 cells of 1 MiB pass the 64 MiB of text a file may hold, whether repeated or written
  // out; the row is refused before it is held whole.
  const std::string spaced = R"(<table:table-cell office:value-type="string"><text:p>x<text:s text:c="1048575"/></text:p></table:table-cell>)";
  std::string row;
  // Each cell holds the x and 1,048,575 spaces, exactly 1 MiB, so 64 of them fill the limit to the
  // byte and are accepted; the 65th goes over.
  for (int i = 0; i < 64; ++i) row += spaced;
  EXPECT_TRUE(read_ods(ods_one_row(row)));
  EXPECT_EQ(ods_error(ods_one_row(row + spaced)),
            "the file is too large: ODS expands beyond the import limit (1 million cells, 100000 merges or 64 MiB of text)");
  // The attribute itself is exactly 1 MiB and therefore allowed. It is the repeat that breaks the
  // limit, since every one of the 65 copies counts towards the total although the file holds the
  // text once.
  EXPECT_EQ(ods_error(ods_one_row(R"(<table:table-cell table:number-columns-repeated="65" office:value-type="string" office:string-value=")" + mib + "\"/>")),
            "the file is too large: ODS expands beyond the import limit (1 million cells, 100000 merges or 64 MiB of text)");
}

// Sheet names are brought to what XLSX accepts, and any change must be reported with the renaming
// warning.
TEST(OdsRead, SheetNames) {
  const std::string row = "<table:table-row><table:table-cell office:value-type=\"float\" office:value=\"1\"/></table:table-row>";
  struct Case {
    const char* name;
    std::vector<std::string> tables;
    std::vector<std::string> want;
    bool warns;
  };
  // A name that is already taken gets a number, and the comparison ignores letter case, so "A"
  // after "a" becomes "A (2)". Forbidden characters are removed and not replaced: "x/y?" turns
  // into "xy". 40 letters are cut to the 31 allowed. A reserved or empty name gives way to a
  // generated one, Sheet1 for the first sheet.
  const Case cases[] = {
      {"kept", {"Data", "Other"}, {"Data", "Other"}, false},
      {"apostrophes stripped", {"'Data'"}, {"Data"}, true},
      {"second A", {"A", "A"}, {"A", "A (2)"}, true},
      {"letter case counts as equal", {"a", "A"}, {"a", "A (2)"}, true},
      {"forbidden characters", {"x/y?"}, {"xy"}, true},
      {"too long", {std::string(40, 'n')}, {std::string(31, 'n')}, true},
      {"reserved", {"History"}, {"Sheet1"}, true},
      {"empty", {""}, {"Sheet1"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string tables;
    for (const auto& t : c.tables) tables += ods_table(row, t);
    auto [wb, report] = must_read(ods_package(ods_content(tables)));
    std::vector<std::string> names;
    for (const auto& s : wb.sheets) names.push_back(s->name);
    EXPECT_EQ(names, c.want);
    // The size is tested first so that index 1 is read only if it exists; the result must then
    // match the flag both ways, which keeps an untouched name from being reported.
    EXPECT_EQ(report.warnings().size() == 2 && report.warnings()[1] == renamed, c.warns);
  }
}

// A table without rows counts as a sheet too, so 1,024 empty elements named S0 to S1023 reach the
// limit and one more unnamed table is refused.
TEST(OdsRead, SheetLimit) {
  std::string tables;
  for (int i = 0; i < 1'024; ++i) tables += "<table:table table:name=\"S" + std::to_string(i) + "\"/>";
  auto ok = read_ods(ods_package(ods_content(tables)));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->first.sheets.size(), 1'024u);
  EXPECT_EQ(ok->first.sheets.back()->name, "S1023");
  EXPECT_EQ(ods_error(ods_package(ods_content(tables + "<table:table/>"))),
            "the file is too large: ODS contains more than 1024 sheets");
}

// A table inside a cell must add neither a sheet nor cells to the sheet around it, while the
// elements that group rows must be looked through.
TEST(OdsRead, OnlyTopLevelTablesAreSheets) {
  const std::string nested =
      R"(<table:table-row><table:table-cell office:value-type="string"><text:p>outer</text:p>)"
      R"(<table:table table:name="Inner"><table:table-row><table:table-cell office:value-type="float" office:value="5"/></table:table-row></table:table>)"
      R"(</table:table-cell></table:table-row>)";
  const std::string grouped =
      R"(<table:table-column table:number-columns-repeated="3"/><table:table-header-rows><table:table-row><table:table-cell office:value-type="float" office:value="1"/></table:table-row></table:table-header-rows>)"
      R"(<table:table-row-group><table:table-rows><table:table-row><table:table-cell office:value-type="float" office:value="2"/></table:table-row></table:table-rows></table:table-row-group>)";
  auto [wb, report] = must_read(ods_package(ods_content(ods_table(nested, "N") + ods_table(grouped, "G"))));
  ASSERT_EQ(wb.sheets.size(), 2u);
  // Only "outer" is stored; the 5 of the inner table would make it two cells, or overwrite A1.
  EXPECT_EQ(wb.sheet(0).cells.len(), 1u);
  EXPECT_EQ(wb.sheet(0).value(0, 0), Value::text("outer"));
  EXPECT_EQ(wb.sheet(1).value(0, 0), Value::number(1));
  // Row numbers run on across the groups: the header row is row 0, and the row inside the nested
  // group follows as row 1.
  EXPECT_EQ(wb.sheet(1).value(1, 0), Value::number(2));
}

// Elements and attributes are recognised by namespace URI and local name, so the prefix a writer
// chose has no say.
TEST(OdsRead, NamespacesMatchByUri) {
  // Other prefixes, a default namespace and a redeclaration inside the table all resolve alike.
  const std::string content =
      R"(<d:document-content xmlns:d="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:x="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:t="urn:oasis:names:tc:opendocument:xmlns:table:1.0">)"
      R"(<d:body><d:spreadsheet><table name="unprefixed attributes have no namespace" t:name="One"><table-row><table-cell d:value-type="string"><x:p>a</x:p></table-cell>)"
      R"(<q:table-cell xmlns:q="urn:oasis:names:tc:opendocument:xmlns:table:1.0" q:number-columns-repeated="2" d:value-type="float" d:value="2"/></table-row>)"
      R"(<table-row xmlns:d="urn:example:other"><table-cell d:value-type="float" d:value="9"><x:p>shown</x:p></table-cell></table-row>)"
      R"(</table></d:spreadsheet></d:body></d:document-content>)";
  auto [wb, report] = must_read(ods_package(content));
  const Sheet& s = wb.sheet(0);
  // The table also carries a plain name attribute. A default namespace does not apply to
  // attributes, so only t:name names the sheet.
  EXPECT_EQ(s.name, "One");
  EXPECT_EQ(s.value(0, 0), Value::text("a"));
  // The cell declares its own prefix on its own tag and repeats twice, filling columns 1 and 2.
  // The second copy is the one checked, so the repeat count must have been found through that
  // prefix as well.
  EXPECT_EQ(s.value(0, 2), Value::number(2));
  // "d" means another namespace in the second row, so the cell has no value type of its own.
  EXPECT_EQ(s.value(1, 0), Value::text("shown"));
}

// The same document in UTF-8, in UTF-8 with a byte-order mark and in UTF-16 must give the same two
// cells.
TEST(OdsRead, EncodingsAndAttributeValues) {
  // A byte-order mark, UTF-16 and attribute values normalised as XML prescribes.
  const std::string content = ods_content(ods_table(
      "<table:table-row><table:table-cell office:value-type=\"string\" office:string-value=\"a\r\nb&#9;c &amp; \xC3\xA9\"/>"
      "<table:table-cell office:value-type=\"string\"><text:p>\xE2\x82\xAC\r\n x</text:p></table:table-cell></table:table-row>"));
  // The byte-order mark of little-endian UTF-16, which is why the loop below writes the low byte
  // of each unit first.
  std::string utf16 = "\xFF\xFE";
  // Decodes the UTF-8 text to code points and writes each as one 16-bit unit. The bytes E2 82 AC
  // give 0x20AC and are written as AC 20; C3 A9 gives 0xE9, written as E9 00. Characters above
  // U+FFFF would need two units, so the document must not contain any.
  for (std::size_t i = 0; i < content.size();) {
    // Every character of the document is ASCII or one of the two-byte and three-byte ones above.
    const auto b = static_cast<unsigned char>(content[i]);
    char32_t cp = b;
    std::size_t len = 1;
    // Lead bytes of three-byte sequences are also at or above 0xC0, so this test has to come
    // before the two-byte one.
    if (b >= 0xE0) {
      cp = ((b & 0x0F) << 12) | ((content[i + 1] & 0x3F) << 6) | (content[i + 2] & 0x3F);
      len = 3;
    } else if (b >= 0xC0) {
      cp = ((b & 0x1F) << 6) | (content[i + 1] & 0x3F);
      len = 2;
    }
    utf16 += static_cast<char>(cp & 0xFF);
    utf16 += static_cast<char>(cp >> 8);
    i += len;
  }
  // The UTF-16 copy still carries the declaration encoding="UTF-8" in its first line, so the
  // byte-order mark must win over what the document says about itself.
  for (const std::string& bytes : {content, "\xEF\xBB\xBF" + content, utf16}) {
    auto [wb, report] = must_read(ods_package(bytes));
    // The carriage return and line feed in the attribute count as one line end and become one
    // space, not two.
    EXPECT_EQ(wb.sheet(0).value(0, 0).display(), "a b\tc & \xC3\xA9");  // a character reference is kept as written
    // In a paragraph the line end and the space after it form one run of white space and collapse
    // to a single space.
    EXPECT_EQ(wb.sheet(0).value(0, 1).display(), "\xE2\x82\xAC x");
  }
}

// Each broken document must fail with its own message, compared in full, so the cases also fix
// which check speaks first when several could.
TEST(OdsRead, DocumentStructureErrors) {
  const std::string ns = test::ods_ns;
  struct Case {
    const char* name;
    std::string content;
    std::string error;
  };
  // A text document has the right root, so it fails only at the end, when no spreadsheet was
  // found. An empty root element gets another message than a root with a start tag, and a second
  // root written as an empty element gets that same one. The byte offsets count the wrapper: the
  // declarations in ods_ns take 329 bytes, so the wrong end tag stands at 24 + 329 + 1 + 13 = 367.
  // Editing ods_ns or ods_content shifts 367, 425 and 486.
  const Case cases[] = {
      {"text body", "<office:document-content" + ns + "><office:body><office:text><text:p>hi</text:p></office:text></office:body></office:document-content>",
       "the file contains invalid XML: ODS: incomplete ODS document"},
      {"wrong root", "<office:document" + ns + "/>", "the file contains invalid XML: ODS: expected office:document-content with a spreadsheet"},
      {"wrong root with content", "<office:document-styles" + ns + "></office:document-styles>",
       "the file contains invalid XML: ODS: expected one office:document-content root"},
      {"root in no namespace", "<document-content><body><spreadsheet/></body></document-content>",
       "the file contains invalid XML: ODS: expected one office:document-content root"},
      {"second root", ods_content(ods_table("")) + "<office:document-content" + ns + "/>",
       "the file contains invalid XML: ODS: expected office:document-content with a spreadsheet"},
      {"unclosed", "<office:document-content" + ns + "><office:body><office:spreadsheet>",
       "the file contains invalid XML: ODS: incomplete ODS document"},
      {"stray end tag", ods_content("") + "</x>", "the file contains invalid XML: ODS: unexpected closing element"},
      {"mismatched end tag", "<office:document-content" + ns + "><office:body></office:spreadsheet></office:document-content>",
       "the file contains invalid XML: ODS: closing tag </office:spreadsheet> does not match <office:body> at byte 367"},
      {"text outside", ods_content("") + "junk", "the file contains invalid XML: ODS: text outside the document"},
      {"doctype", "<!DOCTYPE x [<!ENTITY e \"boom\">]>" + ods_content(""), "the file contains invalid XML: ODS: DOCTYPE is not supported"},
      {"unknown entity", ods_content("<table:table><table:table-row><table:table-cell><text:p>&e;</text:p></table:table-cell></table:table-row></table:table>"),
       "the file contains invalid XML: ODS: unsupported XML entity"},
      {"two spreadsheets", "<office:document-content" + ns + "><office:body><office:spreadsheet/><office:spreadsheet/></office:body></office:document-content>",
       "the file contains invalid XML: ODS: multiple spreadsheets in one document"},
      {"no tables", ods_content(""), "the file is not a valid spreadsheet: ODS contains no worksheets"},
      {"bad UTF-8 text", ods_content("<table:table><table:table-row><table:table-cell><text:p>\xC3(</text:p></table:table-cell></table:table-row></table:table>"),
       "the file contains invalid XML: ODS: cannot decode input using UTF-8: invalid utf-8 sequence of 1 bytes from index 0"},
      {"malformed attribute", ods_content("<table:table table:name=x/>"), "the file contains invalid XML: malformed attribute in the tag at byte 425"},
      {"unclosed tag", ods_content("") + "<a", "the file contains invalid XML: ODS: unclosed start tag at byte 486"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ods_error(ods_package(c.content)), c.error);
  }
}

TEST(OdsRead, NestingLimit) {
  // Puts the nested elements beside an empty table, because a spreadsheet without any table would
  // be refused for that instead of its depth.
  const auto nested = [](int depth, const std::string& inside) {
    std::string open, close;
    for (int i = 0; i < depth; ++i) open += "<x>", close = "</x>" + close;
    return ods_package(ods_content(ods_table("") + open + inside + close));
  };
  // 3 elements above the table's level: 256 open in all, and an empty element never stays open.
  EXPECT_TRUE(read_ods(nested(253, "<y/>")));
  // The same 253 levels with a start tag inside: y would be the 257th element open at once, which
  // is one too many even though it closes right away.
  EXPECT_EQ(ods_error(nested(253, "<y></y>")), "the file contains invalid XML: ODS: XML nested too deeply");
}

// Checks on the package before and around its content: the mimetype, the optional manifest and the
// presence of content.xml. The other tests build packages without a manifest, so it is only here
// that one is read.
TEST(OdsRead, PackageChecks) {
  const std::string content = ods_content(ods_table("<table:table-row><table:table-cell/></table:table-row>"));
  const std::string manifest_ns = " xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"";
  // The content is valid in each of these packages, so a refusal can come only from the manifest.
  const auto with_manifest = [&](const std::string& m) {
    return test::ods_zip({{"mimetype", test::ods_mime}, {"META-INF/manifest.xml", m}, {"content.xml", content}});
  };
  // `n` nested elements, closed again.
  const auto deep = [](int n) {
    // All elements share one name, so appending the end tags in any order still closes them
    // correctly.
    std::string open, close;
    for (int i = 0; i < n; ++i) open += "<a>", close += "</a>";
    return open + close;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string error;  // "" when accepted
  };
  // The manifest root counts as a level: with 255 elements inside there are 256 open, which is
  // accepted, and with 256 there are 257. That refused case leaves out the root's end tag, as the
  // depth must be reported before the end is reached. One encryption-data element under a file
  // entry is enough to refuse the file as encrypted.
  const Case cases[] = {
      {"plain manifest", with_manifest("<manifest:manifest" + manifest_ns + "><manifest:file-entry manifest:full-path=\"/\"/></manifest:manifest>"), ""},
      {"encrypted entry", with_manifest("<manifest:manifest" + manifest_ns + "><manifest:file-entry><manifest:encryption-data/></manifest:file-entry></manifest:manifest>"),
       "the file is not a valid spreadsheet: encrypted ODS files are not supported"},
      {"manifest doctype", with_manifest("<!DOCTYPE m><manifest:manifest" + manifest_ns + "/>"),
       "the file contains invalid XML: ODS: DOCTYPE is not supported"},
      {"manifest root", with_manifest("<manifest" + manifest_ns + "/>"), "the file contains invalid XML: ODS: expected one manifest:manifest root"},
      {"second manifest root", with_manifest("<manifest:manifest" + manifest_ns + "/><manifest:manifest" + manifest_ns + "/>"),
       "the file contains invalid XML: ODS: expected one manifest:manifest root"},
      {"manifest end tag", with_manifest("<manifest:manifest" + manifest_ns + "/></x>"),
       "the file contains invalid XML: ODS: unexpected manifest closing element"},
      {"manifest cut short", with_manifest("<manifest:manifest" + manifest_ns + "><manifest:file-entry>"),
       "the file contains invalid XML: ODS: incomplete manifest"},
      {"manifest nesting", with_manifest("<manifest:manifest" + manifest_ns + ">" + deep(256)),
       "the file contains invalid XML: ODS: manifest nested too deeply"},
      {"manifest at the nesting limit", with_manifest("<manifest:manifest" + manifest_ns + ">" + deep(255) + "</manifest:manifest>"), ""},
      {"no mimetype", test::ods_zip({{"content.xml", content}}), "the file is not a valid spreadsheet: missing or invalid ODS mimetype"},
      {"text mimetype", test::ods_zip({{"mimetype", "application/vnd.oasis.opendocument.text"}, {"content.xml", content}}),
       "the file is not a valid spreadsheet: missing or invalid ODS mimetype"},
      {"no content", test::ods_zip({{"mimetype", test::ods_mime}}), "the file is not a valid spreadsheet: ODS content.xml is missing"},
      {"not a zip", "plain text", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = read_ods(c.bytes);
    // This case has an empty error like the accepted ones, so it must be picked out before that
    // test. Only the kind of error is checked, not its text. The name is wrapped in a string_view
    // because comparing a char pointer with a literal would compare addresses.
    if (std::string_view(c.name) == "not a zip") {
      ASSERT_FALSE(r);
      EXPECT_EQ(r.error().kind, IoError::Zip);
    } else if (c.error.empty()) {
      EXPECT_TRUE(r) << (r ? "" : r.error().text());
    } else {
      EXPECT_EQ(ods_error(c.bytes), c.error);
    }
  }
}

}  // namespace
}  // namespace quorvane

// A legacy workbook's AutoFilter: buttons and criteria from the sheet's records, the range from
// the sheet's _FilterDatabase name.
#include "formats/xls/xls_read.h"

#include <gtest/gtest.h>

#include "rules_fixture.h"
#include "xls_fixture.h"

namespace quorvane {
namespace {

using namespace test::biff;

using Custom = FilterCriterion::Custom;
using Cond = std::pair<std::string, std::string>;

// The conditions of an AUTOFILTER record, by value type.
std::string text_cond(std::uint8_t op, std::size_t chars) {
  return u8(6) + u8(op) + u32(0) + u8(static_cast<std::uint32_t>(chars)) + u8(0) + u16(0);
}
std::string number_cond(std::uint8_t op, double x) { return u8(4) + u8(op) + f64(x); }
std::string rk_cond(std::uint8_t op, std::uint32_t word) { return u8(2) + u8(op) + u32(word) + u32(0); }
std::string bool_err_cond(std::uint8_t op, std::uint8_t code, bool error) {
  return u8(8) + u8(op) + u8(code) + u8(error ? 1 : 0) + std::string(6, '\0');
}
std::string bare_cond(std::uint8_t kind, std::uint8_t op = 0) { return u8(kind) + u8(op) + std::string(8, '\0'); }
std::string unused() { return bare_cond(0); }
std::string chars8(const std::string& s) { return u8(0) + s; }

std::string autofilter(std::uint16_t col, std::uint16_t flags, const std::string& a, const std::string& b,
                       const std::string& strings = "") {
  return rec(0x009E, u16(col) + u16(flags) + a + b + strings);
}
std::string buttons(std::uint16_t n) { return rec(0x009D, u16(n)); }

// One sheet "Data" after the globals that let names point at it.
std::string globals_with(const std::string& names) {
  return default_xfs() + rec(0x01AE, u16(1) + u16(0x0401)) + rec(0x0017, u16(1) + u16(0) + u16(0) + u16(0)) + names;
}
// The hidden built-in _FilterDatabase name of sheet 1 over rows r1 to r2, columns c1 to c2.
std::string filter_database(std::uint16_t r1, std::uint16_t r2, std::uint16_t c1, std::uint16_t c2) {
  return name_rec(0x21, std::string(1, '\x0D'), 1, u8(0x3B) + u16(0) + u16(r1) + u16(r2) + u16(c1) + u16(c2));
}

Result<std::pair<Workbook, ReadReport>, IoError> read_sheet(const std::string& names, const std::string& body) {
  return read_xls(file(stream(globals_with(names), {{"Data", body}})));
}

TEST(XlsAutoFilter, CriteriaOfEveryKind) {
  const std::string two_byte = u8(1) + std::string("\xE9\x00", 2);  // é in two-byte characters
  const std::string body =
      buttons(11) +
      autofilter(0, 0x01 | 0x04 | 0x08, text_cond(2, 1), rk_cond(2, 5 << 2 | 2), chars8("b")) +  // picked: b or 5
      autofilter(1, 0x00, number_cond(6, 2), number_cond(1, 10.5)) +                             // >= 2 and < 10.5
      autofilter(2, 0x10 | 0x40 | 7 << 7, unused(), unused()) +                                    // bottom 7 percent
      autofilter(3, 0x04, bare_cond(12, 2), unused()) +                                            // the empty cells
      autofilter(4, 0x00, bare_cond(14, 5), unused()) +                                            // the others
      autofilter(5, 0x01, bool_err_cond(2, 7, true), bool_err_cond(5, 1, false)) +                 // #DIV/0! or <> TRUE
      autofilter(6, 0x00, unused(), unused()) +  // kept in a record of later versions
      autofilter(7, 0x00, text_cond(2, 2), unused(), chars8("a*")) +
      autofilter(8, 0x05, text_cond(2, 1), bare_cond(12, 2), two_byte) +  // picked é and the empty cells
      autofilter(9, 0x10 | 0x20 | 3 << 7, unused(), unused()) +         // top 3 items
      autofilter(10, 0x00, text_cond(2, 40), unused(), chars8("cut")) +  // runs past its record
      autofilter(0, 0x10, unused(), unused()) +                          // a second record for column A
      autofilter(300, 0x10, unused(), unused()) +                        // no such column
      rec(0x009E, u16(11));                                               // no flags
  auto r = read_sheet(filter_database(1, 20, 2, 13), body);
  ASSERT_TRUE(r) << r.error().text();
  const Sheet& s = *r->first.sheets.at(0);
  ASSERT_TRUE(s.autofilter);
  EXPECT_EQ(s.autofilter->range, *RangeRef::parse("C2:N21"));
  const std::vector<FilterEntry> want = {
      {0, FilterCriterion::Values{{"b", "5"}, false}},
      {1, Custom{{">=", "2"}, Cond{"<", "10.5"}, true}},
      {2, FilterCriterion::Top10{true, true, 7}},
      {3, FilterCriterion::Values{{}, true}},
      {4, Custom{{"<>", ""}, std::nullopt, false}},
      {5, Custom{{"=", "#DIV/0!"}, Cond{"<>", "TRUE"}, false}},
      {6, FilterCriterion::Dynamic{}},
      {7, Custom{{"=", "a*"}, std::nullopt, false}},
      {8, FilterCriterion::Values{{"\xC3\xA9"}, true}},
      {9, FilterCriterion::Top10{false, false, 3}},
      {10, FilterCriterion::Dynamic{}},
      {11, FilterCriterion::Dynamic{}},
  };
  EXPECT_EQ(s.autofilter->criteria, want);
}

// The buttons alone make an AutoFilter without criteria; the name alone (an advanced filter's)
// or the buttons without a name make none, and names of other sheets place nothing.
TEST(XlsAutoFilter, NeedsBothButtonsAndName) {
  struct Case {
    const char* what;
    std::string names;
    std::string body;
    std::optional<AutoFilter> want;
  };
  const Case cases[] = {
      {"buttons and name", filter_database(0, 9, 0, 1), buttons(2), AutoFilter{*RangeRef::parse("A1:B10"), {}}},
      {"name only", filter_database(0, 9, 0, 1), number(0, 0, 15, 1), std::nullopt},
      {"buttons only", "", buttons(2), std::nullopt},
      {"criteria only", "", autofilter(0, 0x10, unused(), unused()), std::nullopt},
      {"workbook-scoped name",
       name_rec(0x21, std::string(1, '\x0D'), 0, u8(0x3B) + u16(0) + u16(0) + u16(9) + u16(0) + u16(1)), buttons(2),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = read_sheet(c.names, c.body);
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->first.sheets.at(0)->autofilter, c.want);
    EXPECT_TRUE(r->first.names.empty());  // the built-in name is no defined name
  }
}

// What the legacy file filters goes to an XLSX save: the rows it hid stay filtered there too.
TEST(XlsAutoFilter, SavedAsXlsx) {
  const std::string hidden_row = rec(0x0208, u16(2) + u16(0) + u16(2) + u16(300) + u32(0) + u32(0x20 | 0x100));
  const std::string body = number(1, 1, 15, 1) + number(2, 1, 15, 2) + hidden_row + buttons(2) +
                           autofilter(1, 0x04, number_cond(2, 1), unused()) + autofilter(0, 0x00, unused(), unused());
  auto r = read_sheet(filter_database(0, 3, 0, 1), body);
  ASSERT_TRUE(r) << r.error().text();
  const std::string sheet = test::part_of(test::save_book(r->first), "xl/worksheets/sheet1.xml");
  EXPECT_NE(sheet.find("<autoFilter ref=\"A1:B4\"><filterColumn colId=\"1\"><filters><filter val=\"1\"/></filters>"
                       "</filterColumn><filterColumn colId=\"0\"/></autoFilter>"),
            std::string::npos)
      << sheet;
  const Workbook back = test::round_trip(r->first);
  EXPECT_TRUE(back.sheet(0).is_row_filtered(2));
}

}  // namespace
}  // namespace quorvane

// What the formula oracle learns of the program that saved a file: the Macintosh edition from a
// legacy file's summary information, and the time the file was saved, as of which its cached
// values were computed.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "../formats/xls_fixture.h"
#include "check_fixture.h"
#include "cli/check.h"

namespace quorvane::check {
namespace QV_UNITY_ID {  // unnamed; a jumbo build names it per file

namespace biff = test::biff;

// 2020-05-15 12:00 UTC, as a file time (100-nanosecond steps from 1601).
constexpr std::uint64_t may_2020 = (1'589'544'000ULL + 11'644'473'600ULL) * 10'000'000ULL;

std::string summary(const std::optional<std::string>& application, std::optional<std::uint64_t> saved) {
  return test::summary_stream(application, saved);
}

// A legacy file with one sheet of the given records and, when given, a summary information stream.
std::string legacy(const std::string& body, const std::optional<std::string>& info) {
  const std::string workbook = biff::stream(biff::default_xfs(), {{"Sheet1", body}});
  if (!info) return test::build_cfb({{"Workbook", workbook}}).bytes;
  return test::build_cfb({{"Workbook", workbook}, {"\x05SummaryInformation", *info}}).bytes;
}

// A PtgStr token of an ASCII text.
std::string ptg_text(const std::string& s) { return biff::u8(0x17) + biff::u8(static_cast<std::uint32_t>(s.size())) + biff::u8(0) + s; }

FileReport run_legacy(const std::string& bytes) { return check_bytes("book.xls", bytes, 1e-9, 20); }

// CODE("x") saved as 0: the Macintosh edition's character codes have no oracle; any other
// writer's values are compared, named or not.
TEST(CheckProducer, LegacySummaryNamesTheProducer) {
  const std::string body = biff::formula(0, 0, ptg_text("x") + biff::u8(0x21) + biff::u16(121), 0) +
                           biff::formula(0, 1, biff::u8(0x1E) + biff::u16(2), 2);  // =2, saved 2
  struct Case {
    const char* what;
    std::optional<std::string> info;
    u64 no_oracle, checked, mismatched;
  } cases[] = {
      {"Macintosh edition", summary("Rediz for Macintosh", may_2020), 1, 1, 0},
      {"named producer", summary("Rediz", may_2020), 0, 2, 1},
      {"no application name", summary(std::nullopt, may_2020), 0, 2, 1},
      {"no summary information", std::nullopt, 0, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileReport r = run_legacy(legacy(body, c.info));
    ASSERT_FALSE(r.error) << *r.error;
    EXPECT_EQ(r.calc.noOracle, c.no_oracle);
    EXPECT_EQ(r.calc.checked, c.checked);
    EXPECT_EQ(r.calc.mismatched, c.mismatched);
  }
}

// A date typed without its year falls in the year the file was saved: DATEVALUE("Feb-01") saved
// in May 2020 is 1 February 2020 (43862), from a legacy file's summary information or a
// package's core properties.
TEST(CheckProducer, ComputedAsOfTheSavedTime) {
  const std::string body = biff::formula(0, 0, ptg_text("Feb-01") + biff::u8(0x21) + biff::u16(140), 43862);
  FileReport r = run_legacy(legacy(body, summary("Rediz", may_2020)));
  ASSERT_FALSE(r.error) << *r.error;
  EXPECT_EQ(r.calc.checked, 1u);
  EXPECT_EQ(r.calc.matched, 1u);

  test::Parts p = test::book("<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>",
                             {{"rId1", "worksheet", "worksheets/sheet1.xml"}});
  p.insert(p.begin(), {"[Content_Types].xml", testing::content_types});
  p.emplace_back("xl/worksheets/sheet1.xml",
                 test::sheet_xml("<row r=\"1\">" + testing::fcell("A1", "DATEVALUE(\"Feb-01\")", "43862") + "</row>"));
  p.emplace_back("docProps/core.xml",
                 "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
                 "xmlns:dcterms=\"http://purl.org/dc/terms/\"><dcterms:modified>2020-05-15T12:00:00Z"
                 "</dcterms:modified></cp:coreProperties>");
  FileReport x = check_bytes("book.xlsx", test::zip_parts(p), 1e-9, 20);
  ASSERT_FALSE(x.error) << *x.error;
  EXPECT_EQ(x.calc.checked, 1u);
  EXPECT_EQ(x.calc.matched, 1u);
}

}  // namespace QV_UNITY_ID
}  // namespace quorvane::check

// The binary-workbook reader's limits: each refusal is a too-large error with its text alone.
#include <gtest/gtest.h>

#include "formats/xlsb/parts.h"
#include "formats/xlsb/records.h"
#include "formats/xlsb/xlsb.h"
#include "xlsb_fixture.h"

namespace quorvane {
namespace {

using namespace xlsb_test;
using namespace std::string_literals;

// Each test drives one limit of the reader from both sides where it can: input exactly at the
// limit is accepted, and one more is refused as too large with a fixed text. Budgets that count
// cells and text across parts are started just below their maximum, so a tiny part is enough to
// cross it. The functions for single parts are called directly, without a package around them. The
// refusals all go through this check, apart from the truncated strings, which are a different
// error.
void expect_too_large(const IoError& e, std::string_view text) {
  EXPECT_EQ(e.kind, IoError::TooLarge);
  EXPECT_EQ(e.detail, text);
}

TEST(XlsbLimits, RecordsPerPart) {
  // Type 100 is no record the reader knows, so each one is skipped but still counted.
  std::string part(2 * xlsb::max_records, '\0');
  // Each record is two bytes, type 0x64 = 100 and size 0, so the part holds exactly max_records of
  // them.
  for (std::size_t i = 0; i < part.size(); i += 2) part[i] = '\x64';
  ReadReport report;
  {
    // This reader's scope ends before part grows below, since appending may move the string's
    // buffer.
    xlsb::Records records(part, report);
    std::uint64_t n = 0;
    for (;;) {
      auto r = records.next();
      ASSERT_TRUE(r);
      // A successful result without a record is the end of the part, as distinct from an error.
      if (!*r) break;
      ++n;
    }
    EXPECT_EQ(n, xlsb::max_records);
  }
  // The s suffix keeps the zero size byte; a plain literal would end before it.
  part += "\x64\x00"s;
  xlsb::Records records(part, report);
  for (;;) {
    auto r = records.next();
    if (!r) {
      expect_too_large(r.error(), "XLSB part contains too many records");
      break;
    }
    ASSERT_TRUE(*r) << "the part ended without the limit";
  }
}

TEST(XlsbLimits, SheetsInTheWorkbook) {
  // All n sheets share the ID 1, the relationship "r" and the name "S". The list of 1024 is
  // accepted all the same, so this step does not compare them.
  auto list = [](std::size_t n) {
    std::string part = rec(131) + rec(143);
    for (std::size_t i = 0; i < n; ++i) part += rec(156, Fields().u32(0).u32(1).str("r").str("S"));
    return part + rec(144) + rec(132);
  };
  ReadReport report;
  Workbook wb = Workbook::without_sheets();
  auto ok = xlsb::workbook(list(1024), wb, report);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->size(), 1024u);
  auto over = xlsb::workbook(list(1025), wb, report);
  ASSERT_FALSE(over);
  expect_too_large(over.error(), "XLSB exceeds 1024 sheets");
}

TEST(XlsbLimits, SharedStringCounts) {
  ReadReport report;
  struct Case {
    // One past a million, more unique strings than uses in total (3 against 2), and the largest
    // 32-bit count all give the same refusal. No string follows, so the count alone is enough.
    std::uint32_t total, unique;
  } cases[] = {{1'000'001, 1'000'001}, {2, 3}, {0xFFFFFFFF, 0xFFFFFFFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unique);
    xlsb::Budget budget;
    auto r = xlsb::shared_strings(rec(159, Fields().u32(c.total).u32(c.unique)) + rec(160), budget, report);
    ASSERT_FALSE(r);
    expect_too_large(r.error(), "invalid or oversized shared-string count");
  }
}

TEST(XlsbLimits, DecodedText) {
  ReadReport report;
  const std::string sst = sst_part(2, {"ab", "\xE2\x82\xAC"});  // 2 + 3 bytes of UTF-8
  {
    // Five bytes of room for five bytes of text: a budget that ends exactly at the maximum is
    // still accepted.
    xlsb::Budget budget{.cells = 0, .text_bytes = xlsb::max_text_bytes - 5};
    ASSERT_TRUE(xlsb::shared_strings(sst, budget, report));
    EXPECT_EQ(budget.text_bytes, xlsb::max_text_bytes);
  }
  // Four bytes of room, so the second string goes one byte over.
  xlsb::Budget budget{.cells = 0, .text_bytes = xlsb::max_text_bytes - 4};
  auto r = xlsb::shared_strings(sst, budget, report);
  ASSERT_FALSE(r);
  expect_too_large(r.error(), "XLSB decoded text exceeds 64 MiB");

  // In-cell texts count as well, after the shared strings.
  xlsb::Budget cells{.cells = 0, .text_bytes = xlsb::max_text_bytes - 1};
  // "x" takes the last free byte and "y" is refused.
  auto sheet = xlsb::worksheet(sheet_part(row(0) + text(0, "x") + text(1, "y")), "S", {}, cells, report);
  ASSERT_FALSE(sheet);
  expect_too_large(sheet.error(), "XLSB decoded text exceeds 64 MiB");
}

TEST(XlsbLimits, CellsOfTheWorkbook) {
  ReadReport report;
  // Two numbers and two blanks. With room for two cells the part fits, and with room for one the
  // second number is refused.
  const std::string part = sheet_part(row(0) + rk(0, 2) + blank(1) + rk(2, 2) + row(1) + blank(0));
  {
    xlsb::Budget budget{.cells = xlsb::max_cells - 2, .text_bytes = 0};
    auto sheet = xlsb::worksheet(part, "S", {}, budget, report);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(budget.cells, xlsb::max_cells);  // blank cells are not counted
  }
  xlsb::Budget budget{.cells = xlsb::max_cells - 1, .text_bytes = 0};
  auto sheet = xlsb::worksheet(part, "S", {}, budget, report);
  ASSERT_FALSE(sheet);
  expect_too_large(sheet.error(), "XLSB exceeds 1 million imported cells");
}

TEST(XlsbLimits, MergesOfASheet) {
  ReadReport report;
  auto merges = [](std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
      const auto r = static_cast<std::uint32_t>(i);
      // Each merge covers columns 0 to 1 of its own row, so no two overlap.
      out += merge(r, r, 0, 1);
    }
    return out;
  };
  xlsb::Budget budget;
  // The extra merge ends at row 1 before it starts at row 3. It is skipped and does not count, so
  // the sheet stays at the limit.
  auto ok = xlsb::worksheet(sheet_part("", merges(xlsb::max_merges) + merge(3, 1, 0, 0)), "S", {}, budget, report);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->merges.size(), xlsb::max_merges);
  auto over = xlsb::worksheet(sheet_part("", merges(xlsb::max_merges + 1)), "S", {}, budget, report);
  ASSERT_FALSE(over);
  expect_too_large(over.error(), "XLSB exceeds 100000 merges");
}

TEST(XlsbLimits, StringLengths) {
  ReadReport report;
  xlsb::Budget budget;
  // A count its record does not hold is a truncated record; the null count where none is
  // allowed is past every length.
  struct Case {
    const char* what;
    std::string part;
    std::string want;
  } cases[] = {
      {"cell text", sheet_part(row(0) + rec(6, cell_at(0).u32(32'768))), "truncated record or string"},
      {"rich text", sheet_part(row(0) + rec(62, cell_at(0).u8(0).u32(40'000))), "truncated record or string"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto r = xlsb::worksheet(c.part, "S", {}, budget, report);
    ASSERT_FALSE(r);
    // Both records announce a string and then end, so they fail on the missing bytes before any
    // limit on length matters.
    EXPECT_EQ(r.error().detail, "XLSB: " + c.want);
  }
  auto null = xlsb::worksheet(sheet_part(row(0) + rec(6, cell_at(0).u32(0xFFFFFFFF))), "S", {}, budget, report);
  ASSERT_FALSE(null);
  expect_too_large(null.error(), "XLSB string length exceeds its limit");
  // Texts are read whole however long their records are: the read of the workbook cuts them to
  // what a cell holds, with a warning, and keeps the rest of the workbook.
  for (const std::size_t n : {std::size_t{32'767}, std::size_t{32'768}, std::size_t{40'000}}) {
    SCOPED_TRACE(n);
    const std::string longest(n, 'x');
    auto r = xlsb::worksheet(sheet_part(row(0) + text(0, longest)), "S", {}, budget, report);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->cells.get(0, 0)->value, Value::text(longest));
  }
}

}  // namespace
}  // namespace quorvane
